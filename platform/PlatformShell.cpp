#include "platform/PlatformShell.h"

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
// QFile::moveToTrash does not stop when it cannot make the home trash: it then moves the file
// into "files" under the current folder and reports success. So the trash is made here first.
bool homeTrashReady()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QDir data(dataHome);
    const QString trash = data.filePath(QStringLiteral("Trash"));
    if (!QFileInfo::exists(trash))
        data.mkdir(QStringLiteral("Trash"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir();
}
#else
bool homeTrashReady()
{
    return true;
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
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    call << QStringList{uri} << QString();
    // Sent without waiting: the file manager may take seconds to start, and its answer changes
    // nothing for us.
    return bus.send(call);
}

void openFolder(const QString &folder)
{
    launch(QUrl::fromLocalFile(folder), Launcher::FileManager);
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
    return homeTrashReady() && QFile::moveToTrash(path);
}

}
