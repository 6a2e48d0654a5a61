#pragma once

#include <QString>

namespace platform {

// Asks the desktop's file manager to open the item's folder with the item selected. Returns
// false when no file manager answers on the session bus; the caller then falls back.
bool selectInFileManager(const QString &path);

// Opens a folder with the desktop's default handler; when none can be started, the
// launch-failed handler hears of it (PlatformLauncher.h).
void openFolder(const QString &folder);

// The user's folder for videos, or for documents, as the desktop names it; empty when the
// desktop names none or the folder does not exist.
QString userVideosFolder();
QString userDocumentsFolder();

// Moves a file to the user's home trash, in a bounded number of attempts. False when it cannot
// go there (another file system included); the file is then left as it was, never deleted
// outright.
bool moveToTrash(const QString &path);

}
