#include "workflow/RecordingFiles.h"

#include "platform/FileNames.h"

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

namespace {

// The extension is tested on the listed names rather than through name filters, which Qt
// compiles to regular expressions at every listing: a batch's start waits for them. The folder is
// read as bytes: a name that is not UTF-8 is listed as any other.
QStringList FolderRecordings(const QString &folder, bool recursive)
{
    QStringList found = platform::readableFilesIn(folder, recursive);
    found.removeIf([](const QString &file) { return !IsRecordingName(file); });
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
