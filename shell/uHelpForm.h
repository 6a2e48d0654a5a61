#pragma once

#include <QWidget>

#include <functional>

class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTextBrowser;
class TCustomAbstractAction;
class TCustomCvActionList;
class TLinkEdit;

// The help window: a short guide for users, and a reference that documents every action from
// the actions themselves: one tab per action list, and for the selected action its name and
// shortcut, hint, script declaration, switch syntax and comments. A double-click runs the action.
class THelpForm : public QWidget
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *parent = nullptr);

    QTabWidget *Pages;
    QTextBrowser *Guide;
    QWidget *Reference;
    QTabWidget *pc;
    TLinkEdit *leName;
    TLinkEdit *leHint;
    QPlainTextEdit *leSyntaxe;
    TLinkEdit *leSwitch;
    TLinkEdit *leCommentaire;

    // Raised when the user closes the window by its close box.
    std::function<void()> OnClose;

    // Builds the tab of that name, or refills it when it exists.
    void AddActionList(const QString &tabName, TCustomCvActionList *list);
    void FillList(QListWidget *lb, TCustomCvActionList *list);
    void ShowAction(QListWidget *lb);

    // The action behind a list entry; null when the action is gone.
    static TCustomAbstractAction *ActionOf(QListWidget *lb, int row);
    // "Help (F1)", or the bare script name without shortcut.
    static QString EntryLabel(TCustomAbstractAction *action);
    static QString ShortCutText(const TCustomAbstractAction *action);
    // The guide in the language of the interface.
    static QString GuideResource();
    void ShowGuide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QListWidget *ActiveList() const;
    void RunEntry(QListWidget *lb, int row);
    void ArrangeReference();
};
