#include "workflow/RecordingFiles.h"

#include "platform/FileNames.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QStringList RecordingPatterns()
{
    return {QStringLiteral("*.mkv"), QStringLiteral("*.mka"), QStringLiteral("*.mk3d"), QStringLiteral("*.webm"),
            QStringLiteral("*.ts"),  QStringLiteral("*.m2ts"), QStringLiteral("*.mts")};
}

bool IsRecordingName(const QString &path)
{
    // The extension after the last dot of the name, as "*.mkv" would match it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash || dot + 1 == path.size())
        return false;
    static const QStringList suffixes = [] {
        QStringList list = RecordingPatterns();
        for (QString &pattern : list)
            pattern.remove(0, 2);
        return list;
    }();
    const QStringView suffix = QStringView(path).mid(dot + 1);
    return std::any_of(suffixes.cbegin(), suffixes.cend(), [suffix](const QString &known) {
        return suffix.compare(known, Qt::CaseInsensitive) == 0;
    });
}

QString RepairedCopySource(const QString &path)
{
    // A copy's extension may differ from its source's (a transport stream gives .mkv): the stem
    // is what they share.
    static const QRegularExpression copy(QStringLiteral("^(.*[^/])_fixed(?:_\\d{3,})?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = copy.match(path.left(path.size() - platform::FileExtension(path).size()));
    return match.hasMatch() ? match.captured(1) : QString();
}

namespace {

// The extension is tested on the listed names rather than through name filters, which Qt
// compiles to regular expressions at every listing: a batch's start waits for them. The folder is
// read as bytes: a name that is not UTF-8 is listed as any other.
QStringList FolderRecordings(const QString &folder, bool recursive)
{
    QStringList found = platform::readableFilesIn(folder, recursive);
    found.removeIf([](const QString &file) { return !IsRecordingName(file); });
    QSet<QString> stems;
    for (const QString &file : found)
        stems.insert(file.left(file.size() - platform::FileExtension(file).size()));
    found.removeIf([&stems](const QString &file) { return stems.contains(RepairedCopySource(file)); });
    found.sort();
    return found;
}

}

QStringList RecordingFiles(const QStringList &paths, bool recursive)
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString &file) {
        const QString key = platform::absoluteFileName(file);
        if (!seen.contains(key)) {
            seen.insert(key);
            files << file;
        }
    };
    for (const QString &path : paths) {
        if (platform::isFolder(path)) {
            for (const QString &file : FolderRecordings(path, recursive))
                add(file);
        } else {
            add(path);
        }
    }
    return files;
}
