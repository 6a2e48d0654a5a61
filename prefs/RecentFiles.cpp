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
    // Asked by the name's own bytes: Qt's file functions cannot reach a name that is not UTF-8.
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
        Add(prefs->ReadString(Key(i), QString()));
    DropMissing();
}

void TRecentFiles::SaveToPrefs(TCorvellPreferences *prefs) const
{
    // Every slot is written, so an entry forgotten since the last run does not come back.
    for (int i = 0; i < Limit; ++i)
        prefs->WriteString(Key(i), FItems.value(i));
}
