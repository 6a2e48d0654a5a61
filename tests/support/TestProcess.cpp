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

}
