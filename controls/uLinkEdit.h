#pragma once

#include "controls/LinkMarkup.h"

#include <QTextEdit>
#include <functional>

// Hint asked for a link under the mouse: linkhint is empty on entry and holds the hint on return.
using TLinkHintEvent = std::function<void(const QString &link, QString &linkhint)>;
// A mouse button released over a link.
using TLinkClickEvent = std::function<void(const QString &link)>;

// Read-only rich text written in the link markup. It never opens anything itself: its host's
// handlers decide what a link does.
class TLinkEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TLinkEdit(QWidget *parent = nullptr);

    QString RichText() const { return FRichText; }
    void SetRichText(const QString &markup);

    // The links take the palette's link colour unless a colour of their own is set.
    QColor UrlColor() const { return OwnOrPalette(FUrlColor); }
    void SetUrlColor(const QColor &color) { FUrlColor = color; }
    QColor MailColor() const { return OwnOrPalette(FMailColor); }
    void SetMailColor(const QColor &color) { FMailColor = color; }
    QColor LinkColor() const { return OwnOrPalette(FLinkColor); }
    void SetLinkColor(const QColor &color) { FLinkColor = color; }

    // When true, the hand pointer over every link and the arrow elsewhere.
    bool UseInternalCursor() const { return FUseInternalCursor; }
    void SetUseInternalCursor(bool value) { FUseInternalCursor = value; }

    // Alignment of the lines that a <br> without argument ends, and of the last line.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment alignment);

    // The tool tip that the mouse handling keeps up to date.
    QString Hint() const { return FHint; }
    bool ShowHint() const { return FShowHint; }

    // The attributes that the next text starts with: the control's font, then whatever the
    // tags of the texts written so far left in force.
    TLinkAttributes DefaultAttributes() const { return FState; }
    // The control's font as attributes; its colour is the palette's text colour.
    TLinkAttributes FontAttributes() const;

    TLinkHit GetLinkAt(int position) const;
    // The character under a point of the viewport, in the document's numbering.
    int CharacterAt(const QPoint &viewportPoint) const;

    TLinkHintEvent OnUrlHint;
    TLinkHintEvent OnMailHint;
    TLinkHintEvent OnCustomLinkHint;
    TLinkClickEvent OnUrlClick;
    TLinkClickEvent OnMailClick;
    TLinkClickEvent OnCustomLinkClick;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ApplyLayout(const TMarkupLayout &layout);
    void SetHint(const QString &hint, bool show);
    const TLinkHintEvent &HintEventOf(TLinkKind kind) const;
    const TLinkClickEvent &ClickEventOf(TLinkKind kind) const;
    QColor OwnOrPalette(const QColor &own) const { return own.isValid() ? own : palette().color(QPalette::Link); }

    QString FRichText;
    QColor FUrlColor;
    QColor FMailColor;
    QColor FLinkColor;
    bool FUseInternalCursor = false;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    QString FHint;
    bool FShowHint = false;
    TLinkAttributes FState;
    QColor FFontColor;
};
