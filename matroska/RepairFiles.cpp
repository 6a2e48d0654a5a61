#include "matroska/RepairFiles.h"

#include "workflow/CvSnippets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The longest file name, in bytes, that the usual file systems take.
constexpr int LongestName = 255;

int lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
}

}

QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, bool webm)
{
    const int separator = lastSeparator(analysedFile);
    const QString name = analysedFile.mid(separator + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString folder = analysedFile.left(separator + 1);
    // Without a save folder the name alone would land at the file system's root.
    if (sameFolder || saveFolder.trimmed().isEmpty())
        suffix = webm ? QStringLiteral("_fixed.webm") : QStringLiteral("_fixed.mkv");
    else
        folder = WithTrailingSeparator(saveFolder);
    // Room for the suffix.
    while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > LongestName)
        stem.chop(1);
    return UniqueFileName(folder + stem + suffix);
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
