#pragma once

#include <QString>

// The files a run makes for itself (hidden partial outputs, timestamp files) that a crash or a
// SIGKILL would leave behind. A run notes each one before making it and forgets it once it is
// renamed or removed; the list of a run lives in the user's private temporary folder. The next
// start of the window or of the command-line tool removes what the lists of dead runs name.
namespace platform {

// Adds the path to this process's list. Empty paths are ignored.
void NoteLeftover(const QString &path);
// Takes the path off this process's list; the list goes when it is empty.
void ForgetLeftover(const QString &path);

// Removes the files that the lists of runs no longer alive name (a process gone, or its number
// taken by a later process), then those lists. Only regular files owned by this user are removed,
// never through a symbolic link; a folder of the user's goes with the regular files in it, and
// stays when anything else is left in it. Returns how many entries were removed.
int RemoveStaleLeftovers();

// The folder of the lists, with its trailing separator; empty when there is no private folder.
QString LeftoverListFolder();

}
