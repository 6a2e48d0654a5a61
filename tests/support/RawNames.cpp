/*
 * Reads a folder through POSIX readdir, so names stay the bytes they are; a folder that cannot be
 * opened gives an empty list.
 */
#include "RawNames.h"

#include <algorithm>

#include <dirent.h>

QList<QByteArray> EntriesOf(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
