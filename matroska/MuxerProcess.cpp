#include "matroska/MuxerProcess.h"

#include "platform/ChildProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// How long the runner waits for output before it looks at the job's control again.
constexpr int PollMs = 15;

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
        if (control && control->Cancelled()) {
            process.kill();
            process.waitForFinished(-1);
            run.Cancelled = true;
            run.Crashed = true;
            return run;
        }
        process.waitForReadyRead(PollMs);
        drain();
    }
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
    if (percent <= at + label.size())
        return -1;
    bool ok = false;
    const int value = chunk.mid(at + label.size(), percent - at - label.size()).trimmed().toInt(&ok);
    return ok ? value : -1;
}
