#include "controls/uShortcutToolButton.h"

#include <QAction>
#include <QActionEvent>

TShortcutToolButton::TShortcutToolButton(QAction *action, QWidget *parent)
    : QToolButton(parent)
{
    setDefaultAction(action);
    setToolTip(ToolTipOf(action));
}

QString TShortcutToolButton::ToolTipOf(const QAction *action)
{
    if (!action)
        return QString();
    QString tip = action->text();
    const QKeySequence shortcut = action->shortcut();
    if (!shortcut.isEmpty())
        tip += QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
    // Without a hint of its own, Qt's tool tip is the text again, without its dots.
    const QString hint = action->toolTip();
    if (!hint.isEmpty() && hint != action->text() && hint != action->iconText())
        tip += QLatin1Char('\n') + hint;
    return tip;
}

void TShortcutToolButton::actionEvent(QActionEvent *event)
{
    // The button takes its tool tip from the action on every change; ours goes over it.
    QToolButton::actionEvent(event);
    if (event->action() == defaultAction())
        setToolTip(ToolTipOf(defaultAction()));
}
