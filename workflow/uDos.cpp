/*
 * Runs one child process and holds the caller until it has ended and its output is read. Events
 * pumped meanwhile let TerminateConsoleProgram be called during the run: it finds the process
 * through runningProgram and sets terminateRequested, which the run reports once its loop ends. No
 * lock guards these two globals.
 */
#include "workflow/uDos.h"

#include "platform/ChildProcess.h"
#include "platform/EventPump.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

const qint64 chunkSize = 255;

QProcess *runningProgram = nullptr;
bool terminateRequested = false;

QProcessEnvironment childEnvironment(const QMap<QString, QString> &overrides)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

// Clears runningProgram on every way out, an exception from the callback included, so that it
// never outlives the process.
class RunGuard
{
public:
    explicit RunGuard(QProcess &process)
    {
        runningProgram = &process;
        terminateRequested = false;
    }
    ~RunGuard() { runningProgram = nullptr; }
};

}

bool RunConsoleProgram(const TConsoleCommand &command, const TConsoleOutputEvent &onOutput,
                       TConsoleRunStatus *status)
{
    TConsoleRunStatus ended;
    if (status)
        *status = ended;
    // A second run started from the pump would lose the first one's process to terminate.
    if (runningProgram)
        return false;

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(command.workingFolder);
    process.setProcessEnvironment(childEnvironment(command.environment));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    platform::endWithParent(process);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return false;
    ended.started = true;

    bool result = true;
    {
        const RunGuard guard(process);
        platform::ThrottledEventPump pump;
        for (;;) {
            pump();
            // Output goes before the state check, since an ended program may leave some buffered:
            // 600 bytes come as 255, 255 and 90.
            if (process.bytesAvailable() > 0) {
                const QByteArray chunk = process.read(chunkSize);
                if (!chunk.isEmpty() && onOutput && !onOutput(chunk))
                    result = false;
                continue;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            // The wait is bounded, so events are still served while the program is silent.
            process.waitForReadyRead(pump.Interval());
        }
        ended.terminated = terminateRequested;
    }
    ended.crashed = process.exitStatus() == QProcess::CrashExit;
    ended.exitCode = ended.crashed ? -1 : process.exitCode();
    if (status)
        *status = ended;
    return result;
}

void TerminateConsoleProgram()
{
    // A program that has already ended is not reported as terminated.
    if (!runningProgram || runningProgram->state() == QProcess::NotRunning)
        return;
    terminateRequested = true;
    runningProgram->kill();
}
