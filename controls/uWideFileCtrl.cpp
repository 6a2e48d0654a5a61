/*
 * Opens Qt's file and folder dialogs for the path edits and puts the answer back into them. The
 * file edit keeps one dialog and copies its own settings into it at each Browse(), so setters take
 * effect at the next opening; the folder edit goes through BrowseWideFolder(), which builds a new
 * dialog per call. Either way the chosen path is stored and shown before AfterDialog() runs, and a
 * cancel ends in AbortDialog().
 */
#include "controls/uWideFileCtrl.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The separator is added before comparing so that /data2 does not pass for a child of /data; a
// root of / already ends with one. The root must come in cleaned, as only path is cleaned here.
bool InsideTree(const QString &path, const QString &root)
{
    const QString clean = QDir::cleanPath(path);
    return clean == root || clean.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

bool BrowseWideFolder(const QString &caption, const QString &root, QString &folder, bool canCreateNew)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();

    // Qt's own dialog everywhere: the native ones cannot be kept inside a tree or be kept from
    // offering a new folder.
    QFileDialog dialog(QApplication::activeWindow(), caption);
    dialog.setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if (!canCreateNew)
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);

    if (!root.isEmpty()) {
        const QString rootPath = QDir::cleanPath(QDir(root).absolutePath());
        dialog.setDirectory(rootPath);
        dialog.setSidebarUrls({QUrl::fromLocalFile(rootPath)});
        // The sidebar is not the only way out of the tree, so a folder is checked once entered,
        // and one outside sends the dialog back to the root.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, rootPath](const QString &entered) {
            if (!InsideTree(entered, rootPath))
                dialog.setDirectory(rootPath);
        });
    }
    if (!folder.isEmpty()) {
        // Open on the folder's parent with the folder selected, so that confirming at once keeps it.
        const QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
        // The file system's root has no name and no parent to select it in, so it is opened
        // itself.
        if (info.fileName().isEmpty()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return true;
}

TWideFileEdit::TWideFileEdit(QWidget *parent)
    : TWideDialogEdit(parent), FDialog(new QFileDialog(this))
{
    FDialog->setAcceptMode(QFileDialog::AcceptOpen);
    FDialog->setFileMode(QFileDialog::ExistingFile);
    FDialogOptions = FDialog->options();
    FDefaultExt = FDialog->defaultSuffix();
    FFilter = FDialog->nameFilters().join(QStringLiteral(";;"));
}

void TWideFileEdit::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    ShowPath(fileName);
}

void TWideFileEdit::Browse()
{
    if (!FInitialDir.isEmpty())
        FDialog->setDirectory(FInitialDir);
    FDialog->setWindowTitle(DialogTitle());
    const QStringList filters = FFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    FDialog->setNameFilters(filters.isEmpty() ? QStringList{QStringLiteral("*")} : filters);
    // The index counts from 1: 2 picks the second filter. With an index outside the list no filter
    // is selected here.
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        FDialog->selectNameFilter(filters.at(FFilterIndex - 1));
    FDialog->setOptions(FDialogOptions);
    FDialog->setDefaultSuffix(FDefaultExt.startsWith(QLatin1Char('.')) ? FDefaultExt.mid(1) : FDefaultExt);

    if (FDialog->exec() == QDialog::Accepted && !FDialog->selectedFiles().isEmpty()) {
        SetFileName(QDir::toNativeSeparators(FDialog->selectedFiles().constFirst()));
        AfterDialog(FFileName);
    } else {
        AbortDialog(FFileName);
    }
}

TWideDirectoryEdit::TWideDirectoryEdit(QWidget *parent)
    : TWideDialogEdit(parent)
{
}

void TWideDirectoryEdit::SetFolder(const QString &folder)
{
    FFolder = folder;
    ShowPath(folder);
}

void TWideDirectoryEdit::Browse()
{
    // FFolder is passed by reference, so a folder that no longer exists is emptied even when the
    // dialog is cancelled.
    if (!BrowseWideFolder(DialogTitle(), FRoot, FFolder, FCanCreateNew)) {
        AbortDialog(FFolder);
        return;
    }
    if (!FFolder.endsWith(QDir::separator()))
        FFolder += QDir::separator();
    ShowPath(FFolder);
    AfterDialog(FFolder);
}
