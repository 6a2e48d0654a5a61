#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>

namespace platform {

namespace {

// The folder holds an entry that is not valid UTF-8 and reads as this name once decoded.
bool holdsLossyEntry(const QString &folder, const QString &name)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(QByteArray(entry->d_name));
        if (utf8.hasError() && decoded == name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}

bool lossyFileName(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return false;
    QString folder = QStringLiteral("/");
    const QStringList parts = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.contains(QChar::ReplacementCharacter) && holdsLossyEntry(folder, part))
            return true;
        folder = QDir(folder).filePath(part);
    }
    return false;
}

}
