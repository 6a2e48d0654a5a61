/*
 * Carries Linux file names, which are plain bytes, through QString without losing those that are
 * not UTF-8. fileNameFromBytes turns each such byte into a lone low surrogate and fileNameBytes
 * turns it back, so paths should pass through this pair on their way from and to system calls. The
 * other functions build on it: splitting and shortening names, finding free ones, listing folders,
 * converting URLs. For code that cannot take such a name, TStandIn offers a symbolic link with a
 * plain name for as long as it lives.
 */
#include "platform/FileNames.h"

#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Byte 0xE9 is kept as U+DCE9. Valid UTF-8 never decodes to a lone surrogate, so a kept byte
// cannot be mistaken for a real character.
constexpr char16_t RawBase = 0xDC00;

// The length of the valid UTF-8 sequence that starts at p, 0 when none does: no overlong forms,
// no surrogates, nothing past U+10FFFF.
int sequenceLength(const uchar *p, qsizetype left)
{
    const uchar lead = p[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    // The range allowed for the second byte; some lead bytes narrow it below.
    uchar low = 0x80;
    uchar high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so they are left out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a lower second byte would be overlong; after 0xED a higher one would be a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // 0xF0 needs 0x90 or more to pass U+FFFF, and 0xF4 stops at 0x8F, the end of Unicode.
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // The length is tested first, so p[1] is not read past the end.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
#else
    return c == QLatin1Char('/');
#endif
}

// Gives 3 for "/a/b.txt", 0 without a separator, and the full length when the path ends in one.
int fileNameStart(const QString &path)
{
    int start = path.size();
    while (start > 0 && !isPathSeparator(path.at(start - 1)))
        --start;
    return start;
}

// Any directory entry: a dangling symbolic link takes a name as much as a file does.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(fileNameBytes(path).constData(), &st) == 0;
}

// The last part of a path, each raw byte written as "_".
QString linkName(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (rawByteAt(name, i) >= 0)
            name[i] = QLatin1Char('_');
    }
    return name;
}

// Carries the folder twice: as bytes for opening it, and as a name for the results. A folder that
// cannot be opened is skipped silently.
void collectFiles(const QByteArray &folder, const QString &folderName, bool recursive, QStringList &found)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int handle = ::dirfd(dir);
    const QString prefix = folderName.endsWith(QLatin1Char('/')) ? folderName : folderName + QLatin1Char('/');
    // Walked only after closedir, so deep trees do not hold one open folder per level.
    QList<QByteArray> subfolders;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(handle, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(st.st_mode);
        // Replaces st with the link's target. A dangling link fails here and is skipped, a link to
        // a file is listed, and a link to a folder is not entered, which keeps the walk out of
        // loops.
        if (link && ::fstatat(handle, name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode) && ::faccessat(handle, name, R_OK, 0) == 0)
            found << prefix + fileNameFromBytes(QByteArray(name));
        else if (recursive && !link && S_ISDIR(st.st_mode))
            subfolders << QByteArray(name);
    }
    ::closedir(dir);
    const QByteArray folderPrefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray &name : subfolders)
        collectFiles(folderPrefix + name, prefix + fileNameFromBytes(name), recursive, found);
}

// The entries of the folder whose names Qt decodes as name: the one spelt so, and those whose
// bytes that are not UTF-8 it reads as the U+FFFD of name.
QList<QByteArray> entriesReadAs(const QByteArray &folder, const QString &name)
{
    QList<QByteArray> found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        // The decoding loses information, so several entries can match: "a" followed by byte 0xE8
        // or by 0xE9 reads the same.
        if (QString::fromUtf8(bytes) == name)
            found << bytes;
    }
    ::closedir(dir);
    return found;
}

}

QString fileNameFromBytes(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = sequenceLength(p + i, size - i);
        if (length == 0) {
            // Only one byte is consumed, so decoding picks up again at the next one.
            name += QChar(char16_t(RawBase + p[i]));
            ++i;
            continue;
        }
        // The mask keeps the lead byte's data bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // C3 A9, 3 << 6 | 0x29 gives U+00E9.
        char32_t code = length == 1 ? p[i] : p[i] & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (p[i + k] & 0x3F);
        if (QChar::requiresSurrogates(code)) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        i += length;
    }
    return name;
}

// Gives the byte kept at position i, from 0x80 to 0xFF, or -1 for an ordinary character.
int rawByteAt(const QString &name, qsizetype i)
{
    const char16_t c = name.at(i).unicode();
    // The low half of a pair is a character's, not a byte's.
    if (c < RawBase + 0x80 || c > RawBase + 0xFF || (i > 0 && name.at(i - 1).isHighSurrogate()))
        return -1;
    return c - RawBase;
}

bool hasRawBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (rawByteAt(name, i) >= 0)
            return true;
    }
    return false;
}

QString fittedFileName(const QString &stem, const QString &suffix, int bytes)
{
    QString fitted = stem;
    // The limit is in bytes, not characters: "éé" with ".txt" takes 8, so a limit of 7 leaves
    // "é.txt". The suffix is never cut, even if it alone is too long.
    while (!fitted.isEmpty() && fileNameBytes(fitted + suffix).size() > bytes) {
        const qsizetype size = fitted.size();
        // A pair is removed whole, as half of one is no character.
        const bool pair = size > 1 && fitted.at(size - 1).isLowSurrogate() && fitted.at(size - 2).isHighSurrogate();
        fitted.chop(pair ? 2 : 1);
    }
    return fitted + suffix;
}

QString FileBaseName(const QString &path)
{
    const QString name = path.mid(fileNameStart(path));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}

QString FileExtension(const QString &path)
{
    const int start = fileNameStart(path);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the name belongs to a folder, so "/a.d/file" has no extension. The result
    // includes the dot.
    return dot < start ? QString() : path.mid(dot);
}

QString WithTrailingSeparator(const QString &folder)
{
    // An empty folder stays empty, because a separator alone would mean the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

QString UniqueFileName(const QString &path)
{
    if (!entryExists(path))
        return path;
    const int start = fileNameStart(path);
    const QString extension = FileExtension(path);
    const QString stem = path.mid(start, path.size() - start - extension.size());
    for (int n = 1;; ++n) {
        // "clip.mp4" becomes "clip_001.mp4", then "clip_002.mp4". Where the name is too long the
        // stem is shortened, so the number and extension survive.
        const QString candidate = path.left(start) + fittedFileName(stem, QString::asprintf("_%.3d", n) + extension);
        if (!entryExists(candidate))
            return candidate;
    }
}

QByteArray fileNameBytes(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int raw = rawByteAt(name, i);
        if (raw < 0)
            continue;
        // The text between two raw bytes is encoded in one go, which keeps surrogate pairs
        // together. "a", U+DCE9, "b" gives the bytes 61 E9 62.
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += char(raw);
        start = i + 1;
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

QString absoluteFileName(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString full = path;
    if (!path.startsWith(QLatin1Char('/'))) {
        // getcwd allocates the buffer here, hence the free below. Its bytes are decoded by
        // fileNameFromBytes, so a working folder that is not UTF-8 survives.
        char *current = ::getcwd(nullptr, 0);
        const QString folder = current ? fileNameFromBytes(QByteArray(current)) : QDir::currentPath();
        std::free(current);
        full = path == QLatin1String(".") ? folder : folder + QLatin1Char('/') + path;
    }
    // As QFileInfo::absoluteFilePath gives it, a folder's trailing separator kept.
    QString cleaned = QDir::cleanPath(full);
    if (full.endsWith(QLatin1Char('/')) && !cleaned.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return cleaned;
}

bool isFolder(const QString &path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(fileNameBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const QString &path)
{
    struct stat st;
    return ::stat(fileNameBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString displayFileName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (rawByteAt(name, i) >= 0)
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString fileNameFromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    // The fully encoded path still holds every byte as %XX, so bytes that are not UTF-8 can be
    // read back from it.
    const QString name = fileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // Qt's answer, a host included, for any name it reads whole.
    if (!hasRawBytes(name))
        return url.toLocalFile();
    return url.host().isEmpty() ? name : QStringLiteral("//") + url.host() + name;
}

QUrl fileUrl(const QString &path)
{
    // Everything but unreserved characters and "/" is encoded, so a "#" or "?" in a name does not
    // end the path, and a raw byte 0xE9 becomes %E9.
    return QUrl::fromEncoded("file://" + fileNameBytes(absoluteFileName(path)).toPercentEncoding("/"));
}

QString recoveredFileName(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return path;
    const QStringList parts = absoluteFileName(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The path is resolved from the root one part at a time, since a part can be looked up only in
    // a folder whose true bytes are known.
    QByteArray folder("/");
    QString recovered;
    bool changed = false;
    for (const QString &part : parts) {
        QByteArray entry = fileNameBytes(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            const QList<QByteArray> found = entriesReadAs(folder, part);
            // Several entries fit, and nothing tells which was meant; the empty result says so.
            if (found.size() > 1)
                return QString();
            // With no match, or one that already has these bytes, the part stays as it is.
            if (found.size() == 1 && found.constFirst() != entry) {
                entry = found.constFirst();
                changed = true;
            }
        }
        recovered += QLatin1Char('/') + fileNameFromBytes(entry);
        folder += entry + '/';
    }
    // Without a change the caller's own spelling comes back, even if it is relative.
    return changed ? recovered : path;
}

QStringList readableFilesIn(const QString &folder, bool recursive)
{
    QStringList found;
    // Files come in the order the system lists them, unsorted, with a folder's own files before
    // those of its subfolders.
    collectFiles(fileNameBytes(folder), folder, recursive, found);
    return found;
}

TStandIn::TStandIn(const QString &path)
    : FPath(path)
{
    // An ordinary name needs no link: FPath stays the path itself.
    if (!hasRawBytes(path))
        return;
    const QString temp = privateTempFolder();
    const QString folder = temp.isEmpty() ? QString() : newFolderIn(temp, QStringLiteral("name-"));
    if (folder.isEmpty())
        return;
    // The target must be absolute, since a relative one would be resolved from the link's folder.
    QString target = absoluteFileName(path);
    // A trailing slash would leave linkName with nothing to return.
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const QString link = folder + linkName(target);
    // On failure the new folder is removed and FPath keeps the original path.
    if (::symlink(fileNameBytes(target).constData(), QFile::encodeName(link).constData()) != 0) {
        ::rmdir(QFile::encodeName(folder).constData());
        return;
    }
    FFolder = folder;
    FPath = link;
}

TStandIn::~TStandIn()
{
    // The link goes before its folder, as rmdir removes only an empty one; the file it points to
    // is untouched.
    if (!linked())
        return;
    ::unlink(QFile::encodeName(FPath).constData());
    ::rmdir(QFile::encodeName(FFolder).constData());
}

}
