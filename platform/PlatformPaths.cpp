#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QDir::toNativeSeparators(path);
}

#ifdef Q_OS_UNIX
bool isPrivateFolder(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}
#endif

}

QString privateTempFolder()
{
    const QString system = QDir::tempPath();
    // Qt gives an empty path when TMPDIR names a folder that does not exist.
    if (system.isEmpty() || !QFileInfo(system).isDir())
        return QString();
#ifdef Q_OS_UNIX
    const QString folder = system + QStringLiteral("/timeweld-") + QString::number(getuid());
    const QByteArray encoded = QFile::encodeName(folder);
    if ((mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(folder))
        return withSeparator(folder);
    // Someone else holds the usual name (or it is not a private folder): take a fresh one of our
    // own for the rest of the run rather than falling back to the shared folder itself.
    static const QString fresh = [&] {
        QByteArray pattern = encoded + "-XXXXXX";
        return mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
    }();
    return fresh.isEmpty() || !isPrivateFolder(fresh) ? QString() : withSeparator(fresh);
#else
    return withSeparator(system);
#endif
}

}
