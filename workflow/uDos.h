#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a console program and hands its output, standard error included, to the host in chunks
// of at most 255 bytes as they arrive (NUL bytes included), pumping the application's events
// between reads. A chunk may end in the middle of a line.

// Called once per chunk; returning false marks the run as failed without stopping it.
using TConsoleOutputEvent = std::function<bool(const QByteArray &chunk)>;

struct TConsoleCommand
{
    QString program;
    // Handed to the program one by one; no shell ever sees them.
    QStringList arguments;
    QString workingFolder;
    // Set for the child only, over the runner's own environment.
    QMap<QString, QString> environment;
};

// How the program ended, for callers that judge its exit status.
struct TConsoleRunStatus
{
    bool started = false;
    // Ended by TerminateConsoleProgram.
    bool terminated = false;
    // Ended by a signal or a crash; a terminated program counts as crashed too.
    bool crashed = false;
    // The program's exit status; meaningful only when it ended on its own.
    int exitCode = -1;
};

// True when the program was started and no call of the callback returned false. One run at a
// time: a run asked for while another is in progress is refused with false.
bool RunConsoleProgram(const TConsoleCommand &command, const TConsoleOutputEvent &onOutput,
                       TConsoleRunStatus *status = nullptr);

// Ends the program of the run in progress at once; does nothing when none is running.
void TerminateConsoleProgram();
