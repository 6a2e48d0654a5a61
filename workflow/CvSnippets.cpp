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

bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
#else
    return c == QLatin1Char('/');
#endif
}

int fileNameStart(const QString &path)
{
    int start = path.size();
    while (start > 0 && !isPathSeparator(path.at(start - 1)))
        --start;
    return start;
}


bool isMuxerProgram(const QString &fileName)
{
    return fileName == QLatin1String("mkvmerge") || fileName == QLatin1String("mkvmerge.exe");
}

const int versionTimeoutMs = 3000;

// Any directory entry: a dangling symbolic link takes a name as much as a file does. The name may
// hold raw bytes, which Qt's own test would not reach.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(platform::fileNameBytes(path).constData(), &st) == 0;
}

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

QString FileBaseName(const QString &path)
{
    const QString name = path.mid(fileNameStart(path));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString FileExtension(const QString &path)
{
    const int start = fileNameStart(path);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < start ? QString() : path.mid(dot);
}

QString WithTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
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

QString UniqueFileName(const QString &path)
{
    if (!entryExists(path))
        return path;
    const QString extension = FileExtension(path);
    const QString stem = path.left(path.size() - extension.size());
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::asprintf("_%.3d", n) + extension;
        if (!entryExists(candidate))
            return candidate;
    }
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
