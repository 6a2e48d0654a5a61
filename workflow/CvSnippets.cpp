#include "workflow/CvSnippets.h"

#include "platform/FileNames.h"
#include "platform/PlatformPaths.h"
#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

bool isMuxerProgram(const QString &fileName)
{
    return fileName == QLatin1String("mkvmerge") || fileName == QLatin1String("mkvmerge.exe");
}

const int versionTimeoutMs = 3000;

}

QString MillisecondsToText(int32_t value)
{
    // Integer division truncates toward zero, so each field keeps the sign of the value.
    const int32_t milliseconds = value % 1000;
    const int32_t totalSeconds = value / 1000;
    const int32_t seconds = totalSeconds % 60;
    const int32_t totalMinutes = totalSeconds / 60;
    const int32_t minutes = totalMinutes % 60;
    const int32_t hours = totalMinutes / 60;
    return QString::asprintf("%.2d:%.2d:%.2d.%.3d", hours, minutes, seconds, milliseconds);
}

QByteArray FormatThousands(int64_t value)
{
    // Through the unsigned magnitude so that the most negative value has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    QByteArray digits = QByteArray::number(static_cast<qulonglong>(magnitude));
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, '.');
    return value < 0 ? '-' + digits : digits;
}

QString ReadRegistryText(const QString &keyPath, const QString &valueName)
{
    return platform::usersettings::value(keyPath, valueName).value_or(QVariant()).toString();
}

QString GetTempFolder()
{
    return platform::privateTempFolder();
}

QByteArray GetFileVersionText(const QByteArray &path)
{
    // Only the muxer is asked: running any other file to learn its version could run anything.
    const QFileInfo program(QFile::decodeName(path));
    if (!program.isFile() || !isMuxerProgram(program.fileName()))
        return QByteArray();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program.absoluteFilePath(), {QStringLiteral("--version")}, QIODevice::ReadOnly);
    if (!process.waitForFinished(versionTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    static const QRegularExpression version(QStringLiteral("\\bv(\\d+)\\.(\\d+)\\.(\\d+)\\b"));
    const QRegularExpressionMatch match = version.match(QString::fromLocal8Bit(process.readAll()));
    if (!match.hasMatch())
        return QByteArray();
    return QByteArray::number(match.captured(1).toInt()) + '.' + QByteArray::number(match.captured(2).toInt())
        + '.' + QByteArray::number(match.captured(3).toInt()) + ".0";
}
