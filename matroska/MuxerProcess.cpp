/*
 * Runs a muxer program as a child process and turns its output into plain values. RunMuxer does
 * the running: it starts the process, passes its output to a callback in short turns and looks at
 * the job's control between them. MuxerAnswer collects that output into one array and drops it
 * when the run failed, and MuxerVersionText builds on MuxerAnswer with a control of its own that
 * adds a time limit. MuxerProgress stands apart and reads a percentage out of a chunk such as the
 * callback receives.
 */
#include "matroska/MuxerProcess.h"

#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// How long the runner waits for output before it looks at the job's control again.
constexpr int PollMs = 15;
constexpr int VersionTimeoutMs = 3000;

bool isMuxerProgram(const QString &fileName)
{
    return fileName == QLatin1String("mkvmerge") || fileName == QLatin1String("mkvmerge.exe");
}

}

TMuxerRun RunMuxer(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   const std::function<void(const QByteArray &chunk)> &onOutput, const TRunControl *control)
{
    TMuxerRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    // Translated messages would hide the prefix that tells an error line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // gettext reads LANGUAGE ahead of LC_ALL and LANG, so a value inherited from the user could
    // still bring translated messages back.
    environment.insert(QStringLiteral("LANGUAGE"), QString());
    process.setProcessEnvironment(environment);
    // A muxer outliving a killed tool would go on writing a file nobody will look at.
    platform::endWithParent(process);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return run;
    run.Started = true;
    const auto drain = [&] {
        const QByteArray chunk = process.readAll();
        if (!chunk.isEmpty() && onOutput)
            onOutput(chunk);
    };
    while (process.state() != QProcess::NotRunning) {
        // Looked at on each turn, before the wait, so a cancelled job is noticed after about one
        // PollMs even when the program prints nothing.
        if (control && control->Cancelled()) {
            process.kill();
            // Waits without limit for the killed process to end, so it no longer writes to its
            // files once the caller goes on to clean up.
            process.waitForFinished(-1);
            run.Cancelled = true;
            run.Crashed = true;
            return run;
        }
        process.waitForReadyRead(PollMs);
        drain();
    }
    // Takes what came in between the last turn of the loop and the end of the process.
    drain();
    run.Crashed = process.exitStatus() != QProcess::NormalExit;
    run.ExitCode = process.exitCode();
    return run;
}

QByteArray MuxerAnswer(const QString &program, const QStringList &arguments, const TRunControl *control)
{
    QByteArray answer;
    const TMuxerRun run = RunMuxer(program, arguments, QString(), [&answer](const QByteArray &chunk) { answer += chunk; }, control);
    if (!run.Started || run.Crashed || run.ExitCode > 1)
        return QByteArray();
    return answer;
}

int MuxerProgress(const QByteArray &chunk)
{
    static const QByteArray label("Progress:");
    const qsizetype at = chunk.lastIndexOf(label);
    const qsizetype percent = at < 0 ? -1 : chunk.indexOf('%', at);
    // Covers three cases at once: no label, no percent sign after the last label (a chunk cut in
    // the middle), and nothing between the two. In "Progress: 42%" the label is at 0 and the sign
    // at 12, past the label's 9 characters, so the 3 characters " 42" are trimmed and give 42.
    if (percent <= at + label.size())
        return -1;
    bool ok = false;
    const int value = chunk.mid(at + label.size(), percent - at - label.size()).trimmed().toInt(&ok);
    return ok ? value : -1;
}

QByteArray MuxerVersionText(const QString &program, const TRunControl *control)
{
    const QFileInfo file(program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program));
    // Only the muxer is asked: running any other file to learn its version could run anything.
    if (!file.isFile() || !isMuxerProgram(file.fileName()))
        return QByteArray();
    QElapsedTimer clock;
    clock.start();
    TRunControl bounded;
    // Cancelled() calls Pump before it reads Cancel, so a limit passed here stops the run in that
    // same check. The killed run counts as crashed, and MuxerAnswer then gives an empty answer.
    bounded.Pump = [&] {
        if (clock.elapsed() > VersionTimeoutMs || (control && control->Cancelled()))
            bounded.Cancel = true;
    };
    const QByteArray answer = MuxerAnswer(file.absoluteFilePath(), {QStringLiteral("--version")}, &bounded);
    static const QRegularExpression version(QStringLiteral("\\bv(\\d+)\\.(\\d+)\\.(\\d+)\\b"));
    const QRegularExpressionMatch match = version.match(QString::fromUtf8(answer));
    if (!match.hasMatch())
        return QByteArray();
    return QByteArray::number(match.captured(1).toInt()) + '.' + QByteArray::number(match.captured(2).toInt())
        + '.' + QByteArray::number(match.captured(3).toInt()) + ".0";
}
