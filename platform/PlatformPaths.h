#pragma once

#include <QString>

namespace platform {

// The per-user private scratch folder under the system temporary folder (mode 0700, owned by the
// user, never a symbolic link), with its trailing separator. Falls back to a freshly made private
// folder of our own when that name is taken, removed with everything in it when the program
// ends; empty text when no private folder can be made.
QString privateTempFolder();

// The checks every temporary folder of ours passes each time it is used: a real folder (not a
// symbolic link), owned by this user, closed to everyone else.
bool isPrivateFolder(const QString &path);

// A folder where our own private folders may be made: a real folder (not a symbolic link),
// owned by this user, that nobody else can write. Others may read it (0755 is fine).
bool isSafeParentFolder(const QString &path);

// Makes the folder with its missing parents, the folder itself closed to others (0700). True when
// the folder then passes isPrivateFolder.
bool makePrivateFolder(const QString &path);

// A new folder of our own (0700, a name nobody else holds) inside parent, its name starting with
// prefix; with its trailing separator, or empty when none can be made.
QString newFolderIn(const QString &parent, const QString &prefix);

// Renames from to to unless any directory entry (a dangling symbolic link included) is at to;
// false then, and on any other failure.
bool renameWithoutReplacing(const QString &from, const QString &to);

}
