#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// A file name is bytes; most are UTF-8, but names written under a Latin-1 locale (old disks,
// shares) are not, and Qt reads each such byte as U+FFFD, which names another file. Here a name
// keeps them: each byte that is no part of valid UTF-8 becomes the lone surrogate U+DC00 + byte
// (U+DC80 to U+DCFF), as Python's surrogateescape does. Valid UTF-8 decodes as Qt decodes it, and any bytes go
// to text and back unchanged.
QString fileNameFromBytes(const QByteArray &bytes);
QByteArray fileNameBytes(const QString &name);

// The name holds such bytes: Qt's file functions, which encode text as UTF-8, cannot reach it.
bool hasRawBytes(const QString &name);

// The longest file name, in bytes, that the usual file systems take.
constexpr int LongestFileName = 255;

// stem + suffix in at most that many bytes: the stem shortened from its end by whole characters
// (both halves of a pair, or one raw byte, at a time), the suffix kept whole. When the suffix alone
// is longer, the stem goes entirely and the suffix comes back as it is.
QString fittedFileName(const QString &stem, const QString &suffix = QString(), int bytes = LongestFileName);

// The file name of a path without its extension ("a.b.mkv" gives "a.b").
QString FileBaseName(const QString &path);

// The extension of the path's file name, from its last full stop, dot included; empty when it has
// none.
QString FileExtension(const QString &path);

// The folder with a separator at its end, ready for a file name. Empty text stays empty: with a
// separator it would name the root.
QString WithTrailingSeparator(const QString &folder);

// The path itself when no directory entry is there (a dangling symbolic link counts as one),
// else the first free "name_001.ext", "name_002.ext"..., the name shortened before its counter
// where the counter would take it past the file system's limit. The path may hold raw bytes.
QString UniqueFileName(const QString &path);
// The byte that the name's character at i stands for, or -1 when it is (part of) a character.
int rawByteAt(const QString &name, qsizetype i);

// The path made absolute from the current folder, whatever bytes either holds, and cleaned of
// "." and "..". Empty stays empty.
QString absoluteFileName(const QString &path);

// The path leads to a folder (through symbolic links), whatever bytes it holds.
bool isFolder(const QString &path);

// The path leads to a regular file (through symbolic links), whatever bytes it holds.
bool isFile(const QString &path);

// The name as a person reads it: each raw byte shown as U+FFFD, as Qt draws a lone surrogate.
// Only for showing: the text names no file.
QString displayFileName(const QString &name);

// The local file an address names, the bytes that its escapes encode kept (QUrl::toLocalFile reads
// each byte that is not UTF-8 as U+FFFD). Empty for an address that is no local file.
QString fileNameFromUrl(const QUrl &url);
// The file: address of the path, its own bytes escaped; QUrl::fromLocalFile would escape the
// lone surrogates of raw bytes as text and address another file.
QUrl fileUrl(const QString &path);

// The name that a path read through Qt's decoding stood for: each part of it that holds U+FFFD is
// given the bytes of the one entry of its folder that decodes to it, so that a name typed on the
// command line, chosen in Qt's dialog or copied opens the file it was read from. The path itself
// when no part needs that; empty when a part reads as several entries, which cannot be told apart.
QString recoveredFileName(const QString &path);

// The files in the folder that can be read, hidden ones too, each as the folder's path joined to
// its name; with recursive, those of its subfolders too, where a subfolder reached through a
// symbolic link is not entered. A link to a file counts as a file. Unsorted.
QStringList readableFilesIn(const QString &folder, bool recursive);

// A way in, through a name that Qt and mkvmerge can take, to a file or folder whose path holds raw
// bytes: a symbolic link to it in a folder of our own in the private temporary folder, removed
// with this object. For any other path, the path itself. The link is named after the path's last
// part, each raw byte written as "_", so that names derived from it (timestamp files) keep the
// same length and most of their meaning.
class TStandIn
{
public:
    explicit TStandIn(const QString &path);
    ~TStandIn();

    TStandIn(const TStandIn &) = delete;
    TStandIn &operator=(const TStandIn &) = delete;

    // The link; the path itself when it needs none, or when no link could be made (opening it
    // then fails as the raw name would through Qt).
    const QString &path() const { return FPath; }
    bool linked() const { return !FFolder.isEmpty(); }

private:
    QString FPath;
    QString FFolder;
};

}
