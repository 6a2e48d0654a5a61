/*
 * Shows link markup in a read-only text edit and passes hovers and clicks on its links to the
 * host's handlers. SetRichText has the markup laid out, and ApplyLayout writes the plain text and
 * then formats it run by run. The mouse handlers go from a point to a document position, and from
 * there to a link looked up in the stored markup. FState carries the text attributes from one text
 * to the next, until a new font or text colour resets it.
 */
#include "controls/uLinkEdit.h"

#include "controls/ReadableColors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace {

// The markup's colours are the design's; they are shown as the nearest readable on the page.
QTextCharFormat CharFormat(const TLinkAttributes &attributes, const QColor &background)
{
    QTextCharFormat format;
    format.setFontWeight(attributes.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(attributes.italic);
    format.setFontUnderline(attributes.underline);
    format.setFontStrikeOut(attributes.strikeOut);
    format.setForeground(ReadableOn(attributes.color, background));
    // A size of 0 has no size of its own and shows at the control's font size.
    if (attributes.size > 0)
        format.setFontPointSize(attributes.size);
    if (!attributes.face.isEmpty())
        format.setFontFamilies(QStringList{attributes.face});
    return format;
}

Qt::Alignment BlockAlignment(TLineAlignment alignment, Qt::Alignment own)
{
    switch (alignment) {
    case laLeft:
        return Qt::AlignLeft;
    case laRight:
        return Qt::AlignRight;
    case laCenter:
        return Qt::AlignHCenter;
    case laControl:
        break;
    }
    // Reached for laControl: the line follows the control's own alignment.
    return own;
}

// The document counts each line break as one position, so each line-break tag (CR LF in the
// visible text) and each raw CR or LF becomes one paragraph separator.
QString DocumentText(const TMarkupLayout &layout)
{
    QString text;
    for (const TMarkupRun &run : layout.runs) {
        QString piece = layout.text.mid(run.start, run.end - run.start);
        // The two characters cut off are the CR LF of the line-break tag. Left in, they would
        // become two separators besides the one added below, and every later docStart and docEnd
        // would point too early. A run "ab" with its break thus takes three positions.
        if (run.lineBreak)
            piece.chop(2);
        piece.replace(QLatin1Char('\r'), QChar::ParagraphSeparator);
        piece.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        text += piece;
        if (run.lineBreak)
            text += QChar::ParagraphSeparator;
    }
    return text;
}

} // namespace

TLinkEdit::TLinkEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Without tracking, move events arrive only while a button is down, and hovering would bring
    // up no hint.
    viewport()->setMouseTracking(true);
    // A context menu would take the right button's release away from the links.
    setContextMenuPolicy(Qt::PreventContextMenu);
    FState = FontAttributes();
    // Remembered so that changeEvent can tell a new text colour from other palette changes.
    FFontColor = FState.color;
}

TLinkAttributes TLinkEdit::FontAttributes() const
{
    const QFont f = font();
    TLinkAttributes attributes;
    attributes.bold = f.bold();
    attributes.italic = f.italic();
    attributes.underline = f.underline();
    attributes.strikeOut = f.strikeOut();
    attributes.color = palette().color(QPalette::Text);
    // A font set in pixels has no point size and reports -1, so its size is converted: 16 pixels
    // at 96 dpi make 12 points.
    attributes.size = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / logicalDpiY();
    attributes.face = f.family();
    return attributes;
}

void TLinkEdit::SetRichText(const QString &markup)
{
    // The earlier state is put back at the end, so a caller that had already switched updates off
    // keeps them off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    FRichText = markup;
    TLinkMarkupContext context;
    // Font and link colours are read here, once per text: a colour set later shows only from the
    // next call on.
    context.font = FontAttributes();
    context.urlColor = UrlColor();
    context.mailColor = MailColor();
    context.linkColor = LinkColor();
    const TMarkupLayout layout = LayoutLinkMarkup(markup, FState, context);
    ApplyLayout(layout);
    // The attributes in force at the end of this text are where the next one starts, so the order
    // of calls matters.
    FState = layout.finalState;
    setUpdatesEnabled(updates);
}

void TLinkEdit::ApplyLayout(const TMarkupLayout &layout)
{
    QTextDocument *doc = document();
    doc->clear();
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(FAlignment);
    doc->setDefaultTextOption(option);

    const QColor background = palette().color(QPalette::Base);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    // The whole text goes in before any formatting, because the runs' positions count in the
    // complete document.
    cursor.insertText(DocumentText(layout));
    for (const TMarkupRun &run : layout.runs) {
        cursor.setPosition(run.docStart);
        cursor.setPosition(run.docEnd, QTextCursor::KeepAnchor);
        cursor.setCharFormat(CharFormat(run.attributes, background));
        if (!run.lineBreak)
            continue;
        // The run ends just after its paragraph separator; only the line that it ends is aligned.
        const QTextBlock last = doc->findBlock(run.docEnd - 1);
        QTextBlockFormat format;
        format.setAlignment(BlockAlignment(run.alignment, FAlignment));
        // A run that holds a raw line break covers several paragraphs: "a", LF, "b" and a
        // line-break tag take positions 0 to 3, and both paragraphs get the alignment.
        for (QTextBlock block = doc->findBlock(run.docStart); block.isValid(); block = block.next()) {
            QTextCursor(block).mergeBlockFormat(format);
            if (block == last)
                break;
        }
    }
    cursor.endEditBlock();
}

void TLinkEdit::SetAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment;
    QTextOption option = document()->defaultTextOption();
    // This default holds for paragraphs without an alignment of their own; ApplyLayout reads
    // FAlignment for the others when a text is written.
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

TLinkHit TLinkEdit::GetLinkAt(int position) const
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::GetLinkAt(FRichText, position);
}

int TLinkEdit::CharacterAt(const QPoint &viewportPoint) const
{
    const QTextCursor cursor = cursorForPosition(viewportPoint);
    int position = cursor.position();
    // The nearest cursor position lies after a character whose right half is under the point.
    if (!cursor.atBlockStart() && viewportPoint.x() < cursorRect(cursor).x())
        --position;
    return position;
}

const TLinkHintEvent &TLinkEdit::HintEventOf(TLinkKind kind) const
{
    return kind == lkUrl ? OnUrlHint : kind == lkMail ? OnMailHint : OnCustomLinkHint;
}

const TLinkClickEvent &TLinkEdit::ClickEventOf(TLinkKind kind) const
{
    return kind == lkUrl ? OnUrlClick : kind == lkMail ? OnMailClick : OnCustomLinkClick;
}

void TLinkEdit::mouseMoveEvent(QMouseEvent *event)
{
    // The base class goes first, so that the pointer shape chosen here is the one that stays.
    QTextEdit::mouseMoveEvent(event);
    const TLinkHit hit = GetLinkAt(CharacterAt(event->position().toPoint()));
    if (hit.target.isEmpty()) {
        viewport()->setCursor(FUseInternalCursor ? Qt::ArrowCursor : Qt::IBeamCursor);
        SetHint(FHint, false);
        return;
    }
    if (FUseInternalCursor)
        viewport()->setCursor(Qt::PointingHandCursor);
    const TLinkHintEvent &handler = HintEventOf(hit.kind);
    if (!handler)
        return;
    viewport()->setCursor(Qt::PointingHandCursor);
    // The handler gets an empty string to fill; if it leaves it empty, SetHint hides the tool tip.
    QString hint;
    handler(hit.target, hint);
    SetHint(hint, true);
}

void TLinkEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const TLinkHit hit = GetLinkAt(CharacterAt(event->position().toPoint()));
    if (hit.target.isEmpty())
        return;
    const TLinkClickEvent &handler = ClickEventOf(hit.kind);
    if (handler)
        handler(hit.target);
}

void TLinkEdit::SetHint(const QString &hint, bool show)
{
    FHint = hint;
    FShowHint = show;
    // Only a tip already on screen is changed at once, as when the mouse goes from one link to the
    // next. The first showing waits for Qt's own delay and comes through viewportEvent.
    if (!QToolTip::isVisible())
        return;
    if (show && !hint.isEmpty())
        QToolTip::showText(QCursor::pos(), hint, viewport());
    else
        QToolTip::hideText();
}

bool TLinkEdit::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (FShowHint && !FHint.isEmpty())
            QToolTip::showText(help->globalPos(), FHint, viewport());
        else
            QToolTip::hideText();
        // Handled here in full: the base class does not see the event and cannot put up a tip of
        // its own.
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

void TLinkEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    const bool fontChanged = event->type() == QEvent::FontChange;
    const bool colorChanged = event->type() == QEvent::PaletteChange
                           && palette().color(QPalette::Text) != FFontColor;
    // Starting again from the control's font drops whatever earlier texts left in force. A palette
    // change that keeps the text colour leaves that state alone.
    if (fontChanged || colorChanged) {
        FState = FontAttributes();
        FFontColor = FState.color;
    }
}
