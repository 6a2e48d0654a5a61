#include "prefs/RecentFiles.h"

#include "platform/FileNames.h"
#include "prefs/uPreferences.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Key(int index)
{
    return QStringLiteral("RecentFile%1").arg(index + 1);
}

// A name whose bytes are not UTF-8 cannot be held as text by the settings store: it is kept as
// its bytes in base64 behind this mark, which no absolute path starts with.
const QString RawNameMark = QStringLiteral("bytes:");

QString Stored(const QString &file)
{
    if (!platform::hasRawBytes(file))
        return file;
    return RawNameMark + QString::fromLatin1(platform::fileNameBytes(file).toBase64());
}

QString Read(const QString &stored)
{
    if (!stored.startsWith(RawNameMark))
        return stored;
    return platform::fileNameFromBytes(QByteArray::fromBase64(stored.mid(RawNameMark.size()).toLatin1()));
}

// One spelling per file, so that the same file opened by two paths is listed once.
QString SameFile(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

void TRecentFiles::Add(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString file = SameFile(path);
    FItems.removeAll(file);
    FItems.prepend(file);
    while (FItems.size() > Limit)
        FItems.removeLast();
}

bool TRecentFiles::DropMissing()
{
    return FItems.removeIf([](const QString &file) { return !platform::isFile(file); }) > 0;
}

QString TRecentFiles::LastFolder() const
{
    for (const QString &file : FItems) {
        if (platform::isFile(file))
            return QFileInfo(file).absolutePath();
    }
    return QString();
}

void TRecentFiles::LoadFromPrefs(TCorvellPreferences *prefs)
{
    FItems.clear();
    // Read from the oldest, so that each entry goes in front of the older ones.
    for (int i = Limit - 1; i >= 0; --i)
        Add(Read(prefs->ReadString(Key(i), QString())));
    DropMissing();
}

void TRecentFiles::SaveToPrefs(TCorvellPreferences *prefs) const
{
    // Every slot is written, so an entry forgotten since the last run does not come back.
    for (int i = 0; i < Limit; ++i)
        prefs->WriteString(Key(i), Stored(FItems.value(i)));
}
