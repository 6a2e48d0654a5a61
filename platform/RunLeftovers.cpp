#include "platform/RunLeftovers.h"

#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

const QString ListSuffix = QStringLiteral(".leftovers");

QMutex gMutex;
QStringList gNoted;

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat), which
// tells a process apart from a later one given the same number; empty when there is none.
QByteArray startTimeOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 3 (the state) is the first after the name, so field 22 is at index 19.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// A list is named PID-STARTTIME.leftovers. Found once per process: runs note files by the
// hundred, from several threads.
QString ownListFile()
{
    static const QString fileName = [] {
        const QString folder = LeftoverListFolder();
        if (folder.isEmpty())
            return QString();
        const QString pid = QString::number(QCoreApplication::applicationPid());
        return folder + pid + QLatin1Char('-') + QString::fromLatin1(startTimeOf(pid)) + ListSuffix;
    }();
    return fileName;
}

// The list is a log, appended to and never rewritten (rewriting a file makes the file system
// write it out at once, and runs note files by the hundred): "+PATH" when a path is noted,
// "-PATH" when it is forgotten, each ended by a NUL, which no path holds. It stays open while it
// names anything, and every entry goes to the file as it is made, for a SIGKILL to find.
QFile gList;

void appendToList(char change, const QString &path)
{
    if (!gList.isOpen()) {
        const QString fileName = ownListFile();
        if (fileName.isEmpty())
            return;
        gList.setFileName(fileName);
        if (!gList.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
    }
    gList.write(change + QFile::encodeName(path) + '\0');
}

#ifdef Q_OS_LINUX
bool isAlive(const QString &listName)
{
    const QString stem = listName.chopped(ListSuffix.size());
    const QString pid = stem.section(QLatin1Char('-'), 0, 0);
    const QByteArray started = stem.section(QLatin1Char('-'), 1).toLatin1();
    const QByteArray current = startTimeOf(pid);
    return !current.isEmpty() && current == started;
}

bool isOwnedBy(const struct stat &st)
{
    return st.st_uid == getuid();
}

bool removeEntry(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || lstat(path.constData(), &st) != 0 || !isOwnedBy(st))
        return false;
    if (S_ISREG(st.st_mode))
        return unlink(path.constData()) == 0;
    if (S_ISDIR(st.st_mode)) {
        // A run's own folder goes with the files it wrote into it, and nothing else.
        QDir folder(QFile::decodeName(path));
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            removeEntry(QFile::encodeName(folder.filePath(name)));
        return rmdir(path.constData()) == 0;
    }
    return false;
}

bool isOwnRegularFile(const QString &fileName)
{
    struct stat st;
    return lstat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode) && isOwnedBy(st);
}
#endif

}

QString LeftoverListFolder()
{
    const QString temp = privateTempFolder();
    if (temp.isEmpty())
        return QString();
    const QString folder = temp + QStringLiteral("runs");
    return makePrivateFolder(folder) ? folder + QLatin1Char('/') : QString();
}

void NoteLeftover(const QString &path)
{
    if (path.isEmpty())
        return;
    const QMutexLocker lock(&gMutex);
    gNoted << path;
    appendToList('+', path);
}

void ForgetLeftover(const QString &path)
{
    const QMutexLocker lock(&gMutex);
    if (gNoted.removeAll(path) == 0)
        return;
    if (gNoted.isEmpty()) {
        gList.close();
        QFile::remove(ownListFile());
    } else {
        appendToList('-', path);
    }
}

int RemoveStaleLeftovers()
{
    int removed = 0;
#ifdef Q_OS_LINUX
    const QString folder = LeftoverListFolder();
    if (folder.isEmpty())
        return 0;
    // Told by their suffix here rather than by a name filter, which is compiled to a regular
    // expression each time: every start passes here before its first analysis.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!name.endsWith(ListSuffix))
            continue;
        const QString fileName = folder + name;
        if (isAlive(name) || !isOwnRegularFile(fileName))
            continue;
        QFile list(fileName);
        if (!list.open(QIODevice::ReadOnly))
            continue;
        // A folder named before the files in it is removed once they are gone. An entry without
        // a sign is a path noted.
        QList<QByteArray> paths;
        for (const QByteArray &entry : list.readAll().split('\0')) {
            if (entry.startsWith('-'))
                paths.removeAll(entry.mid(1));
            else if (!entry.isEmpty())
                paths << (entry.startsWith('+') ? entry.mid(1) : entry);
        }
        list.close();
        std::reverse(paths.begin(), paths.end());
        for (const QByteArray &path : std::as_const(paths))
            removed += removeEntry(path) ? 1 : 0;
        QFile::remove(fileName);
    }
#endif
    return removed;
}

}
