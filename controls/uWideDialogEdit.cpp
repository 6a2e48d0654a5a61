#include "controls/uWideDialogEdit.h"

#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

namespace {

// The "ouvrir" glyph: an open folder.
const char *const OpenXpm[] = {
    "16 16 5 1",
    "  c None",
    ". c #000000",
    "# c #FFF4C0",
    "+ c #E0B040",
    "@ c #F0D060",
    "                ",
    "         ...    ",
    "        .   . . ",
    "             .. ",
    " ...        ... ",
    ".###.......     ",
    ".#+#+#+#+#.     ",
    ".+#+#+#+#+.     ",
    ".#+#+#..........",
    ".+#+#.@@@@@@@@@.",
    ".#+#.@@@@@@@@@. ",
    ".+#.@@@@@@@@@.  ",
    ".#.@@@@@@@@@.   ",
    "..@@@@@@@@@.    ",
    "...........     ",
    "                "
};

} // namespace

TWideDialogEdit::TWideDialogEdit(QWidget *parent)
    : QFrame(parent), FClient(new QWidget(this)), FButton(new QToolButton(FClient)), FEdit(new QLineEdit(FClient))
{
    // The path is chosen with the button, never typed: the field is drawn as text on the page,
    // not as a box to type in.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    resize(185, 21);

    FButton->setAutoRaise(false);
    FButton->setIcon(QPixmap(OpenXpm));
    FButton->setFocusPolicy(Qt::StrongFocus);
    connect(FButton, &QToolButton::clicked, this, &TWideDialogEdit::Browse);

    FEdit->setFrame(false);
    FEdit->setReadOnly(true);
    FEdit->setBackgroundRole(QPalette::Window);
    ApplySelectionPalette();
    LayOut();
}

void TWideDialogEdit::SetButtonWidth(int width)
{
    FButtonWidth = width;
    LayOut();
}

QString TWideDialogEdit::ButtonHint() const
{
    return FButton->toolTip();
}

void TWideDialogEdit::SetButtonHint(const QString &hint)
{
    FButton->setToolTip(hint);
}

void TWideDialogEdit::SetHideSelection(bool value)
{
    FHideSelection = value;
    ApplySelectionPalette();
}

// An unfocused edit draws its selection with the inactive colours; making them those of plain
// text hides it.
void TWideDialogEdit::ApplySelectionPalette()
{
    QPalette p = palette();
    if (FHideSelection) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Window));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    }
    FEdit->setPalette(p);
}

void TWideDialogEdit::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    LayOut();
}

// The children live inside the border, which clips them: the edit, as tall as the whole control
// less two, would otherwise cover the bottom line of the border.
void TWideDialogEdit::LayOut()
{
    FClient->setGeometry(contentsRect());
    FEdit->setGeometry(0, 1, width() - FButtonWidth - 4, height() - 2);
    FButton->setGeometry(width() - FButtonWidth - 4, 1, FButtonWidth, height() - 4);
}

void TWideDialogEdit::ShowPath(const QString &path)
{
    FEdit->setText(path);
}

void TWideDialogEdit::AfterDialog(const QString &path)
{
    if (OnAfterDialog)
        OnAfterDialog(this, path);
}

void TWideDialogEdit::AbortDialog(const QString &path)
{
    if (OnAbortDialog)
        OnAbortDialog(this, path);
}
