#pragma once

#include <QFrame>
#include <functional>

class QLineEdit;
class QToolButton;
class TWideDialogEdit;

// Sender and the chosen path (or, on cancel, the current one).
using TWideExecOpenDialogEvent = std::function<void(TWideDialogEdit *Sender, const QString &FileName)>;

// A read-only one-line edit with a browse button at its right end; the subclasses decide which
// dialog the button opens.
class TWideDialogEdit : public QFrame
{
    Q_OBJECT

public:
    explicit TWideDialogEdit(QWidget *parent = nullptr);

    QToolButton *TntSpeedButton() const { return FButton; }
    QLineEdit *TntEdit() const { return FEdit; }

    QString DialogTitle() const { return FDialogTitle; }
    void SetDialogTitle(const QString &title) { FDialogTitle = title; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int width);
    QString ButtonHint() const;
    void SetButtonHint(const QString &hint);
    // When true the selection is not shown while the edit has no focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);

    TWideExecOpenDialogEvent OnAfterDialog;
    TWideExecOpenDialogEvent OnAbortDialog;

    // What the button's click runs.
    virtual void Browse() = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void ShowPath(const QString &path);
    void AfterDialog(const QString &path);
    void AbortDialog(const QString &path);

private:
    void LayOut();
    void ApplySelectionPalette();

    QWidget *FClient;
    QToolButton *FButton;
    QLineEdit *FEdit;
    QString FDialogTitle;
    int FButtonWidth = 21;
    bool FHideSelection = true;
};
