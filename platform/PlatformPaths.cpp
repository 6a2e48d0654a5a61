#include "platform/PlatformPaths.h"

#include "platform/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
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

// The fallback folder of this run, removed when the program ends.
class FallbackFolder
{
public:
    ~FallbackFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
    QString path;
};

#ifdef Q_OS_UNIX
// The mode of an own real folder, or nothing.
std::optional<mode_t> ownFolderMode(const QString &path)
{
    QString bare = path;
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    struct stat st;
    if (bare.isEmpty() || lstat(QFile::encodeName(bare).constData(), &st) != 0)
        return std::nullopt;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::nullopt;
    return st.st_mode;
}
#endif

}

bool isPrivateFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    const std::optional<mode_t> mode = ownFolderMode(path);
    return mode && (*mode & 077) == 0;
#else
    return QFileInfo(path).isDir();
#endif
}

bool isSafeParentFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    const std::optional<mode_t> mode = ownFolderMode(path);
    return mode && (*mode & (S_IWGRP | S_IWOTH)) == 0;
#else
    return QFileInfo(path).isDir();
#endif
}

bool makePrivateFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    if (!QDir().mkpath(parent))
        return false;
#ifdef Q_OS_UNIX
    if (mkdir(QFile::encodeName(QDir::cleanPath(path)).constData(), 0700) != 0 && errno != EEXIST)
        return false;
#else
    QDir().mkpath(path);
#endif
    return isPrivateFolder(path);
}

QString newFolderIn(const QString &parent, const QString &prefix)
{
#ifdef Q_OS_UNIX
    QByteArray pattern = QFile::encodeName(QDir::cleanPath(parent) + QLatin1Char('/') + prefix) + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return QString();
    return withSeparator(QFile::decodeName(pattern));
#else
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = QDir(parent).filePath(prefix + QString::number(n));
        if (QDir().mkdir(candidate))
            return withSeparator(candidate);
    }
    return QString();
#endif
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    const QByteArray source = fileNameBytes(from);
    const QByteArray target = fileNameBytes(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link never replaces either.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
#else
    return !QFileInfo::exists(to) && QFile::rename(from, to);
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
    if (makePrivateFolder(folder))
        return withSeparator(folder);
    // Someone else holds the usual name (or it is not a private folder): take a fresh one of our
    // own for the rest of the run rather than falling back to the shared folder itself.
    static FallbackFolder fresh;
    if (fresh.path.isEmpty()) {
        QByteArray pattern = QFile::encodeName(folder) + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            fresh.path = QFile::decodeName(pattern);
    }
    return fresh.path.isEmpty() || !isPrivateFolder(fresh.path) ? QString() : withSeparator(fresh.path);
#else
    return withSeparator(system);
#endif
}

}
