#include "platform/PlatformShell.h"

#include "platform/FileNames.h"
#include "platform/PlatformPaths.h"
#include "platform/PlatformLauncher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QDateTime>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

bool fileManagerReachable(const QDBusConnection &bus)
{
    const QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(fileManagerService))
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(fileManagerService);
}

QString existingFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return QDir::toNativeSeparators(folder);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Names of the files kept in the trash: the longest file name is 255 bytes, and the info file
// adds ".trashinfo" and a counter to it.
constexpr int TrashNameBytes = LongestFileName - 10 - 4;
constexpr int TrashAttempts = 100;

QString trashName(const QString &name, int attempt)
{
    return fittedFileName(name, attempt == 0 ? QString() : QStringLiteral(".%1").arg(attempt), TrashNameBytes);
}

// The home trash of the desktop's trash specification, and only that one: a file that cannot
// go there (another file system, a trash that cannot be written) stays where it is and the
// answer is false. No trash folder is ever made at the top of another file system.
bool moveToHomeTrash(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return false;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString trash = QDir(dataHome).filePath(QStringLiteral("Trash"));
    for (const QString &folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
            return false;
    }
    const QByteArray source = QFile::encodeName(file.absoluteFilePath());
    const QByteArray info = "[Trash Info]\nPath="
        + QUrl::toPercentEncoding(file.absoluteFilePath(), "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    for (int attempt = 0; attempt < TrashAttempts; ++attempt) {
        const QString name = trashName(file.fileName(), attempt);
        const QByteArray infoPath = QFile::encodeName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        if (written && renameWithoutReplacing(QFile::decodeName(source), trash + QStringLiteral("/files/") + name))
            return true;
        const int error = errno;
        ::unlink(infoPath.constData());
        if (!written || error != EEXIST)
            return false;
    }
    return false;
}
#else
bool moveToHomeTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}
#endif

}

bool selectInFileManager(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerReachable(bus))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService,
        QStringLiteral("/org/freedesktop/FileManager1"), fileManagerService,
        QStringLiteral("ShowItems"));
    // The address of the name's own bytes: Qt's would lead a name that is not UTF-8 elsewhere.
    const QString uri = fileUrl(path).toString();
    call << QStringList{uri} << QString();
    // Sent without waiting: the file manager may take seconds to start, and its answer changes
    // nothing for us.
    return bus.send(call);
}

void openFolder(const QString &folder)
{
    // The address of the folder's own bytes, as for the file manager's call above.
    launch(fileUrl(folder), Launcher::FileManager);
}

QString userVideosFolder()
{
    return existingFolder(QStandardPaths::MoviesLocation);
}

QString userDocumentsFolder()
{
    return existingFolder(QStandardPaths::DocumentsLocation);
}

bool moveToTrash(const QString &path)
{
    return moveToHomeTrash(path);
}

}
