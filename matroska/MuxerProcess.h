#pragma once

#include "matroska/Recording.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One run of an MKVToolNix program for one job: its own process, both channels merged, the
// arguments handed over one by one and never seen by a shell, its messages in English. It runs on
// the caller's thread, and ends as soon as the job's control is cancelled.

struct TMuxerRun
{
    bool Started = false;
    // Ended by a signal or a crash, or killed because the job was cancelled.
    bool Crashed = false;
    bool Cancelled = false;
    // The program's exit status; meaningful only when it ended on its own.
    int ExitCode = -1;
};

// Hands every chunk of the program's output to onOutput as it comes (may be empty).
TMuxerRun RunMuxer(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   const std::function<void(const QByteArray &chunk)> &onOutput, const TRunControl *control);

// The last "Progress: N%" of the muxer's output in a chunk (the weld that patches a copy tells its
// own progress so too); -1 when the chunk has none.
int MuxerProgress(const QByteArray &chunk);

// The whole output of a short run (mkvmerge -J, mkvextract), empty unless it ended with status 0
// or 1 (warnings).
QByteArray MuxerAnswer(const QString &program, const QStringList &arguments, const TRunControl *control);

// The muxer's version as four numbers ("74.0.0.0"), read from its --version answer; a name without
// a folder is the one on the PATH. Empty for any other program, when the answer has no version,
// and when it does not come within a few seconds or the job is cancelled first.
QByteArray MuxerVersionText(const QString &program, const TRunControl *control);
