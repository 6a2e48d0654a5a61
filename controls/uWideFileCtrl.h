#pragma once

#include "controls/uWideDialogEdit.h"

#include <QFileDialog>

// Lets the user choose a folder; with a root the dialog stays inside that folder's tree, and
// with canCreateNew it offers a new-folder button. A starting folder that does not exist is
// emptied (in the caller's variable too). On true, folder holds the chosen path.
bool BrowseWideFolder(const QString &caption, const QString &root, QString &folder, bool canCreateNew);

// The chooser of one existing file, through an open dialog that lives as long as the control.
class TWideFileEdit : public TWideDialogEdit
{
    Q_OBJECT

public:
    explicit TWideFileEdit(QWidget *parent = nullptr);

    QFileDialog *TnTopenDialog() const { return FDialog; }

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &fileName);
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &dir) { FInitialDir = dir; }
    // Filters in the dialog's own form: "Programmes (*.exe);;Tous Fichiers (*)".
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter) { FFilter = filter; }
    // 1 for the first filter.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &ext) { FDefaultExt = ext; }
    QFileDialog::Options DialogOptions() const { return FDialogOptions; }
    void SetDialogOptions(QFileDialog::Options options) { FDialogOptions = options; }

    void Browse() override;

private:
    QFileDialog *FDialog;
    QString FFileName;
    QString FInitialDir;
    QString FFilter;
    int FFilterIndex = 1;
    QString FDefaultExt;
    QFileDialog::Options FDialogOptions;
};

// The chooser of a folder; a chosen folder always ends with a path separator.
class TWideDirectoryEdit : public TWideDialogEdit
{
    Q_OBJECT

public:
    explicit TWideDirectoryEdit(QWidget *parent = nullptr);

    QString Folder() const { return FFolder; }
    void SetFolder(const QString &folder);
    QString Root() const { return FRoot; }
    void SetRoot(const QString &root) { FRoot = root; }
    bool CanCreateNew() const { return FCanCreateNew; }
    void SetCanCreateNew(bool value) { FCanCreateNew = value; }

    void Browse() override;

private:
    QString FFolder;
    QString FRoot;
    bool FCanCreateNew = false;
};
