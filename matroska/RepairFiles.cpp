#include "matroska/RepairFiles.h"

#include "workflow/CvSnippets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

int lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
}

}

QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder)
{
    const int separator = lastSeparator(analysedFile);
    QString output;
    // Without a save folder the name alone would land at the file system's root.
    if (sameFolder || saveFolder.trimmed().isEmpty()) {
        const int dot = analysedFile.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > separator ? analysedFile.left(dot) : analysedFile;
        output = stem + QStringLiteral("_fixed.mkv");
    } else {
        output = WithTrailingSeparator(saveFolder) + analysedFile.mid(separator + 1);
    }
    return UniqueFileName(output);
}

QString FindMkvmerge()
{
    for (const char *folder : {"/usr/bin", "/usr/local/bin"}) {
        const QFileInfo candidate(QDir(QString::fromLatin1(folder)), QStringLiteral("mkvmerge"));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("mkvmerge"));
}
