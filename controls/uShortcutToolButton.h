#pragma once

#include <QToolButton>

// A tool bar button whose tool tip names its action and the action's shortcut, "Ouvrir...
// (Ctrl+O)", above the action's own hint when it has one. It follows the action's changes.
class TShortcutToolButton : public QToolButton
{
public:
    TShortcutToolButton(QAction *action, QWidget *parent);

    static QString ToolTipOf(const QAction *action);

protected:
    void actionEvent(QActionEvent *event) override;
};
