/*
 * Starts a program, waits for its end and hands back its exit code and both output streams as
 * text; make builds on run and reduces that to success or failure, while film only puts together
 * arguments for such a call.
 */
#include "TestProcess.h"

#include <QDebug>
#include <QProcess>

namespace testprocess {

Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    Result result;
    // A timeout, a crash and a program that did not start all end here, with status still -1 and
    // both texts empty.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

bool make(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    const Result result = run(program, arguments, environment);
    if (result.status != 0)
        qWarning().noquote() << program << arguments.join(' ') << result.err;
    return result.status == 0;
}

QProcessEnvironment englishEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QStringList film(int seconds, int at, int jump, const QString &output)
{
    // Adds the jump, in time base units, to each timestamp from `at` on: film(8, 4, 3) gives
    // +if(gte(T,4),3/TB,0), so the frame at 4 s moves to 7 s.
    const QString shift = jump == 0 ? QString() : QStringLiteral("+if(gte(T,%1),%2/TB,0)").arg(at).arg(jump);
    return {"-v", "error", "-y",
            "-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
            "-filter_complex", QStringLiteral("[0:v]setpts='PTS%1'[v];[1:a]asetpts='PTS%1'[a]").arg(shift),
            "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
            "-c:a", "aac", "-b:a", "64k", output};
}

}
