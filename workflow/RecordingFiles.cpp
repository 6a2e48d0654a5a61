#include "workflow/RecordingFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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

// The extension is tested here rather than by the iterator's name filters, which are compiled
// to regular expressions at every listing: a batch's start waits for them.
QStringList FolderRecordings(const QString &folder, bool recursive)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Readable | QDir::Hidden,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString file = it.next();
        if (IsRecordingName(file))
            found << file;
    }
    found.sort();
    return found;
}

}

QStringList RecordingFiles(const QStringList &paths, bool recursive)
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString &file) {
        const QString key = QFileInfo(file).absoluteFilePath();
        if (!seen.contains(key)) {
            seen.insert(key);
            files << file;
        }
    };
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir()) {
            for (const QString &file : FolderRecordings(path, recursive))
                add(file);
        } else {
            add(path);
        }
    }
    return files;
}
