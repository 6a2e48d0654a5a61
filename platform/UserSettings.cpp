/*
 * Maps registry-like key paths onto folders, .conf files and QSettings groups. Each public
 * function starts with resolve, which splits the path, finds the stored spelling of its parts and
 * tells whether the key exists. Calls that touch values then open a fresh QSettings positioned on
 * that key, and those that change something report success only after a sync. No state is kept
 * between calls, so setValue succeeds only on a key that createKey, or an earlier run, has already
 * made.
 */
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform::usersettings {

namespace {

// QSettings keeps no empty groups, so every created key holds this value; it is never listed.
const QString kKeyMarker = QStringLiteral(".key");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the stored spelling, or an empty string when nothing matches. Callers read empty as "not
// found", which works for path parts because resolve skips empty ones.
QString findName(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (sameName(candidate, name))
            return candidate;
    }
    return QString();
}

bool isMarker(const QString &name)
{
    return sameName(name, kKeyMarker);
}

QString configRoot()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope,
                          QStringLiteral("maker"), QStringLiteral("application"));
    // Goes up two levels: <root>/maker/application.conf gives <root>/maker, then <root>. The
    // probe's two names only serve to form a path.
    return QFileInfo(QFileInfo(probe.fileName()).absolutePath()).absolutePath();
}

// A key path taken apart, with the names of the parts that exist spelled as stored.
struct Location
{
    QString maker;
    QString application;
    QStringList groups;
    // True only when every part of the path was found. The names are filled in either way, so
    // createKey can use them for a key still to be made.
    bool exists = false;

    // resolve always fills in the application when the path has a third part, found or not, so an
    // empty one means a maker key.
    bool isMaker() const { return application.isEmpty(); }
    QString makerFolder() const { return configRoot() + QLatin1Char('/') + maker; }
    QString groupPath() const { return groups.join(QLatin1Char('/')); }
    // The file QSettings keeps an application's key in, named without reading it.
    QString settingsFile() const { return makerFolder() + QLatin1Char('/') + application + QStringLiteral(".conf"); }
};

std::unique_ptr<QSettings> openSettings(const Location &location)
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                location.maker, location.application);
    // Without this, reads would also search the maker-wide and system-wide settings, and show
    // values that do not belong to this key.
    settings->setFallbacksEnabled(false);
    return settings;
}

std::unique_ptr<QSettings> openGroup(const Location &location)
{
    auto settings = openSettings(location);
    if (!location.groups.isEmpty())
        settings->beginGroup(location.groupPath());
    return settings;
}

// An application exists when its file does: Editor.conf is listed as Editor, the five characters
// of ".conf" being cut off.
QStringList applicationsOf(const QString &makerFolder)
{
    QStringList names;
    const QStringList files = QDir(makerFolder).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names << file.chopped(5);
    return names;
}

QStringList makers()
{
    return QDir(configRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Returns false only for a path that cannot be a key; a well-formed path to a missing key returns
// true with exists left false. Once one part is missing, the parts after it are not looked up and
// keep the caller's spelling.
bool resolve(const QString &path, Location &location)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || !sameName(parts.at(0), QStringLiteral("Software")))
        return false;
    for (const QString &part : parts) {
        // A slash separates folders and QSettings groups alike, so it would turn one name into two
        // levels; the dot names would point at another folder.
        if (part.contains(QLatin1Char('/')) || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }

    location.maker = findName(makers(), parts.at(1));
    bool exists = !location.maker.isEmpty();
    if (!exists)
        location.maker = parts.at(1);
    if (parts.size() == 2) {
        location.exists = exists;
        return true;
    }

    location.application = exists ? findName(applicationsOf(location.makerFolder()), parts.at(2)) : QString();
    exists = !location.application.isEmpty();
    if (!exists)
        location.application = parts.at(2);

    // The store is read only when groups are to be looked up in it.
    std::unique_ptr<QSettings> settings;
    if (exists && parts.size() > 3)
        settings = openSettings(location);
    // Each group found is entered, so childGroups lists the next level on the following turn. When
    // settings is null, exists is already false and it is not touched.
    for (int i = 3; i < parts.size(); ++i) {
        QString group = exists ? findName(settings->childGroups(), parts.at(i)) : QString();
        exists = !group.isEmpty();
        if (exists)
            settings->beginGroup(group);
        else
            group = parts.at(i);
        location.groups << group;
    }
    location.exists = exists;
    return true;
}

bool createFile(const QString &fileName)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QFile file(fileName);
    // Append mode creates a missing file but leaves the content of an existing one alone.
    return file.open(QIODevice::Append);
}

bool sync(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}

bool keyExists(const QString &path)
{
    Location location;
    return resolve(path, location) && location.exists;
}

QString shownFileName(const QString &path)
{
    Location location;
    if (!resolve(path, location) || location.isMaker())
        return QString();
    const QString file = location.settingsFile();
    const QString home = QDir::homePath();
    // The slash is part of the test so that a home of /home/ann does not match /home/anna. With
    // it, /home/ann/.config/M/A.conf becomes ~/.config/M/A.conf.
    if (file.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + file.mid(home.size());
    return file;
}

QString storeFileName(const QString &path)
{
    Location location;
    // Keeps the first three parts only, so Software\M\A\G is treated as Software\M\A and the store
    // is not read to look up groups.
    if (!resolve(path.section(QLatin1Char('\\'), 0, 2), location) || location.isMaker())
        return QString();
    return location.settingsFile();
}

bool createKey(const QString &path)
{
    Location location;
    if (!resolve(path, location))
        return false;
    if (location.exists)
        return true;
    if (location.isMaker())
        return QDir().mkpath(location.makerFolder());

    auto settings = openSettings(location);
    // An application key without values still needs its file, since applicationsOf finds keys by
    // their files.
    if (!QFileInfo::exists(settings->fileName()) && !createFile(settings->fileName()))
        return false;
    for (const QString &group : std::as_const(location.groups)) {
        // Only groups missing until now get the marker. The check must come before beginGroup,
        // while childGroups still lists the parent's level.
        const bool created = findName(settings->childGroups(), group).isEmpty();
        settings->beginGroup(group);
        if (created)
            settings->setValue(kKeyMarker, true);
    }
    return sync(*settings);
}

bool deleteKey(const QString &path)
{
    Location location;
    if (!resolve(path, location) || !location.exists || !subKeyNames(path).isEmpty())
        return false;
    // rmdir removes only an empty folder, so a folder holding other files stays and the call
    // returns false.
    if (location.isMaker())
        return QDir().rmdir(location.makerFolder());

    auto settings = openSettings(location);
    if (location.groups.isEmpty()) {
        // Empties the cached copy too, so that a key created again later starts empty.
        settings->clear();
        if (!sync(*settings))
            return false;
        return QFile::remove(settings->fileName());
    }
    // The settings are open at the top level here, so the full group path is needed; the marker
    // goes with the group.
    settings->remove(location.groupPath());
    return sync(*settings);
}

qint64 storeSize(const QString &path)
{
    Location location;
    if (!resolve(path.section(QLatin1Char('\\'), 0, 2), location) || !location.exists || location.isMaker())
        return 0;
    return QFileInfo(location.settingsFile()).size();
}

QStringList subKeyNames(const QString &path)
{
    Location location;
    if (!resolve(path, location) || !location.exists)
        return {};
    if (location.isMaker())
        return applicationsOf(location.makerFolder());
    auto settings = openGroup(location);
    return settings->childGroups();
}

QStringList valueNames(const QString &path)
{
    Location location;
    if (!resolve(path, location) || !location.exists || location.isMaker())
        return {};
    auto settings = openGroup(location);
    QStringList names = settings->childKeys();
    // The marker is hidden here, and value, setValue and deleteValue refuse its name in any case.
    names.removeIf(isMarker);
    return names;
}

std::optional<QVariant> value(const QString &path, const QString &name)
{
    if (isMarker(name))
        return std::nullopt;
    Location location;
    if (!resolve(path, location) || !location.exists || location.isMaker())
        return std::nullopt;
    auto settings = openGroup(location);
    const QString stored = findName(settings->childKeys(), name);
    if (stored.isEmpty())
        return std::nullopt;
    return settings->value(stored);
}

bool setValue(const QString &path, const QString &name, const QVariant &data)
{
    // QSettings would take a slash in the name as a group separator, and a backslash is not kept
    // as typed.
    if (name.isEmpty() || isMarker(name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    Location location;
    if (!resolve(path, location) || !location.exists || location.isMaker())
        return false;
    auto settings = openGroup(location);
    // Writing "width" when "Width" is stored updates "Width", so no second value differing only by
    // case appears.
    QString stored = findName(settings->childKeys(), name);
    if (stored.isEmpty())
        stored = name;
    settings->setValue(stored, data);
    return sync(*settings);
}

bool deleteValue(const QString &path, const QString &name)
{
    // Removing the marker would make an otherwise empty group disappear.
    if (isMarker(name))
        return false;
    Location location;
    if (!resolve(path, location) || !location.exists || location.isMaker())
        return false;
    auto settings = openGroup(location);
    const QString stored = findName(settings->childKeys(), name);
    if (stored.isEmpty())
        return false;
    settings->remove(stored);
    return sync(*settings);
}

}
