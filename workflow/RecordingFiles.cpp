#include "workflow/RecordingFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

QStringList RecordingPatterns()
{
    return {QStringLiteral("*.mkv"), QStringLiteral("*.mka"), QStringLiteral("*.mk3d"), QStringLiteral("*.webm"),
            QStringLiteral("*.ts"),  QStringLiteral("*.m2ts"), QStringLiteral("*.mts")};
}

bool IsRecordingName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && RecordingPatterns().contains(QStringLiteral("*.") + suffix);
}

namespace {

QStringList FolderRecordings(const QString &folder, bool recursive)
{
    QStringList found;
    QDirIterator it(folder, RecordingPatterns(), QDir::Files | QDir::Readable | QDir::Hidden,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        found << it.next();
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
