#pragma once

#include <QStringList>

class TCorvellPreferences;

// The files opened last, the most recent first. A file opened again moves to the front; files
// that no longer exist are forgotten.
class TRecentFiles
{
public:
    static constexpr int Limit = 8;

    QStringList Items() const { return FItems; }
    void Add(const QString &path);
    // Forgets the files that no longer exist; true when one was forgotten.
    bool DropMissing();
    // The folder of the most recent file that still exists, or empty.
    QString LastFolder() const;

    // One value per entry under the preferences' current key, "RecentFile1" first.
    void LoadFromPrefs(TCorvellPreferences *prefs);
    void SaveToPrefs(TCorvellPreferences *prefs) const;

private:
    QStringList FItems;
};
