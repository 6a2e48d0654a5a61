/*
 * Names the program that could not be started in a translated sentence, and wraps platform calls
 * for the file manager, the clipboard, the trash and the user's folders. Where a call can fail or
 * answer empty, a fallback follows: the videos folder gives way to the documents folder, and that
 * one to the home folder.
 */
#include "workflow/CvSnippets.h"

#include "platform/FileNames.h"
#include "platform/PlatformClipboard.h"
#include "platform/PlatformShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The snippets that reach the desktop (clipboard, file manager, trash), apart from the others so
// that a program without a desktop, such as the command-line tool, links none of it.

QString LaunchFailedText(platform::Launcher launcher, const QString &target)
{
    switch (launcher) {
    case platform::Launcher::Browser:
        return QCoreApplication::translate("TForm1", "Aucun navigateur web n'a pu être lancé pour ouvrir %1.").arg(target);
    case platform::Launcher::MailProgram:
        return QCoreApplication::translate("TForm1", "Aucun programme de courrier n'a pu être lancé pour écrire à %1.").arg(target);
    case platform::Launcher::FileManager:
        return QCoreApplication::translate("TForm1", "Aucun gestionnaire de fichiers n'a pu être lancé pour ouvrir %1.").arg(target);
    // Viewer takes the general sentence below, as does a value outside the enumeration.
    case platform::Launcher::Viewer:
        break;
    }
    return QCoreApplication::translate("TForm1", "Aucun programme n'a pu être lancé pour ouvrir %1.").arg(target);
}

void ShowInExplorer(const QString &path)
{
    // When the item cannot be selected, its parent folder is opened; absolutePath() drops the
    // item's own name.
    if (!platform::selectInFileManager(path))
        platform::openFolder(QFileInfo(path).absolutePath());
}

bool GetClipboardFile(const QString &extension, QString &path)
{
    // Cleared first, so that a false return never leaves the caller's earlier path in place.
    path.clear();
    const QString wanted = extension.toLower();
    for (const QString &file : platform::clipboardFiles()) {
        if (wanted.isEmpty() || platform::FileExtension(file).toLower() == wanted) {
            path = file;
            return true;
        }
    }
    return false;
}

bool DeleteToRecycleBin(const QString &path)
{
    return platform::moveToTrash(path);
}

QString GetVideoFolder()
{
    const QString folder = platform::userVideosFolder();
    return folder.isEmpty() ? GetDocumentsFolder() : folder;
}

QString GetDocumentsFolder()
{
    const QString folder = platform::userDocumentsFolder();
    // Qt gives the home path with forward slashes, hence the conversion.
    return folder.isEmpty() ? QDir::toNativeSeparators(QDir::homePath()) : folder;
}
