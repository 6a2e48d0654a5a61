#pragma once

class QProcess;

namespace platform {

// Makes a program started by this QProcess end with us: when our process dies, even by SIGKILL,
// the system kills the child too, so no muxer goes on writing for a run that is gone. Call it
// before start(). Does nothing where the system has no such signal.
void endWithParent(QProcess &process);

}
