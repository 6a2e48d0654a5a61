#pragma once

#include <QColor>
#include <QString>
#include <QVector>

// Reading of the link markup: plain text with tags in angle brackets (<b>, <color red>,
// <size 10>, <font arial>, <br center>, <url x>...</url>, <mail x>...</mail>, <link x>...</link>).
// No widget is involved here; TLinkEdit applies the result to its document.

enum TLinkKind { lkNone, lkUrl, lkMail, lkCustom };

// How a line ended by a line-break tag is aligned; laControl is the control's own alignment.
enum TLineAlignment { laControl, laLeft, laRight, laCenter };

// One set of character attributes: what a run of text is shown with.
struct TLinkAttributes
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    qreal size = 0;       // points; 0 shows at the control's own size
    QString face;

    bool operator==(const TLinkAttributes &other) const;
    bool operator!=(const TLinkAttributes &other) const { return !(*this == other); }
};

// What the closing tags and the link tags read from the control that shows the text.
struct TLinkMarkupContext
{
    TLinkAttributes font;   // the control's font: target of </color>, </size> and </font>
    QColor urlColor = QColor(0, 0, 128);
    QColor mailColor = QColor(0, 0, 128);
    QColor linkColor = QColor(0, 0, 128);
};

// The stretch of visible text between two tags, with the attributes in force after the first.
// Positions come in two numberings: the rebuild's, where a line-break tag counts two (CR LF),
// and the control's, where it counts one.
struct TMarkupRun
{
    int start = 0;
    int end = 0;
    int docStart = 0;
    int docEnd = 0;
    TLinkAttributes attributes;
    bool lineBreak = false;          // the run ends with the line break of a <br> tag
    TLineAlignment alignment = laControl;
};

struct TMarkupLayout
{
    QString text;                    // visible text, CR LF for each line-break tag
    QVector<TMarkupRun> runs;        // one per tag, then the text after the last tag
    TLinkAttributes finalState;      // the attributes the last tag leaves in force
};

struct TLinkHit
{
    QString target;                  // empty when there is no link
    TLinkKind kind = lkNone;
};

// A text from outside (a file name, a path) written so that the markup shows it as it is: each
// "<" becomes a tag that holds only a visible "<", so no tag and no link can start inside it.
// A NUL, which would end the markup, is dropped.
QString EscapeLinkMarkup(const QString &text);

// The visible text of a markup: CR LF for each line-break tag.
QString LinkMarkupVisibleText(const QString &markup);

// Both passes of a rebuild, starting from the attributes that the previous text left in force.
TMarkupLayout LayoutLinkMarkup(const QString &markup, const TLinkAttributes &state,
                               const TLinkMarkupContext &context);

// The link whose visible text holds a position of the control's numbering (a line-break tag
// counts one).
TLinkHit GetLinkAt(const QString &markup, int position);

// The colour of an upper-case colour name of the <color> tag; false when the name is unknown.
bool LinkMarkupColor(const QString &upperName, QColor &color);
