/*
 * Turns link markup into visible text, attribute runs and link targets. WalkMarkup is the single
 * scanner: it hands visible characters and parsed tags to callbacks, and the text, layout and link
 * lookup functions each supply their own, so they agree on what is a tag. The layout feeds every
 * tag to TAttributeState, which holds the attributes in force. Positions need care, because a line
 * break takes two characters in the produced text but counts one in the control's numbering.
 */
#include "controls/LinkMarkup.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace {

struct TTag
{
    QString name;       // upper case
    QString argument;   // stripped, in the case in which it was written
};

// Trims every character up to code 32, control characters included, from both ends and leaves the
// inside alone. A text made only of such characters comes out empty.
QString StripControls(const QString &text)
{
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// Splits at the first space: "color Red" gives the name COLOR and the argument "Red". A tag that
// starts with a space gets an empty name, which matches no known tag.
TTag ParseTag(const QString &content)
{
    const int space = content.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {StripControls(content).toUpper(), QString()};
    return {StripControls(content.left(space)).toUpper(), StripControls(content.mid(space + 1))};
}

// Reads a markup up to its end or its first NUL: visible(QChar) for every visible character,
// tag(TTag) at the ">" of every tag. A "<" inside a tag is a visible less-than sign.
template <typename Visible, typename Tag>
void WalkMarkup(const QString &markup, Visible visible, Tag tag)
{
    bool inTag = false;
    QString content;
    for (const QChar c : markup) {
        if (c.unicode() == 0)
            break;
        if (!inTag) {
            if (c == QLatin1Char('<')) {
                inTag = true;
                content.clear();
            } else {
                visible(c);
            }
        } else if (c == QLatin1Char('>')) {
            inTag = false;
            tag(ParseTag(content));
        } else if (c == QLatin1Char('<')) {
            visible(c);
        } else {
            // Held back until the ">" arrives. If the markup ends first, the tag callback is not
            // called and these characters are not shown.
            content += c;
        }
    }
}

TLinkKind OpeningLinkKind(const QString &name)
{
    if (name == QLatin1String("URL"))
        return lkUrl;
    if (name == QLatin1String("MAIL"))
        return lkMail;
    if (name == QLatin1String("LINK"))
        return lkCustom;
    return lkNone;
}

// Drops the slash and asks OpeningLinkKind, so opening and closing names cannot drift apart:
// "/URL" gives lkUrl and "/B" gives lkNone.
TLinkKind ClosingLinkKind(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? OpeningLinkKind(name.mid(1)) : lkNone;
}

TLineAlignment LineAlignment(const QString &argument)
{
    const QString upper = argument.toUpper();
    if (upper == QLatin1String("LEFT"))
        return laLeft;
    if (upper == QLatin1String("RIGHT"))
        return laRight;
    if (upper == QLatin1String("CENTER"))
        return laCenter;
    // A missing or unknown argument leaves the line at the control's own alignment.
    return laControl;
}

// The colour and style that a link saves when it opens and gives back when it closes.
struct TLinkSlot
{
    // These defaults take effect when a closing link tag comes with no link opened before it: the
    // text then turns black and plain.
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// The attributes in force while a markup is read, changed tag by tag. The context is held by
// reference and must outlive this object.
class TAttributeState
{
public:
    TAttributeState(const TLinkAttributes &start, const TLinkMarkupContext &context)
        : FState(start), FContext(context)
    {
    }

    const TLinkAttributes &State() const { return FState; }

    // Unknown tags, and BR, change nothing here. Closing tags do not go back to an outer tag's
    // value: after "<color red><color blue>x</color>" the colour is that of the control's font,
    // not red. A SIZE argument that is no whole number becomes 0, which shows at the control's own
    // size.
    void Apply(const TTag &tag)
    {
        const QString &name = tag.name;
        if (name == QLatin1String("B"))
            FState.bold = true;
        else if (name == QLatin1String("/B"))
            FState.bold = false;
        else if (name == QLatin1String("I"))
            FState.italic = true;
        else if (name == QLatin1String("/I"))
            FState.italic = false;
        else if (name == QLatin1String("U"))
            FState.underline = true;
        else if (name == QLatin1String("/U"))
            FState.underline = false;
        else if (name == QLatin1String("S"))
            FState.strikeOut = true;
        else if (name == QLatin1String("/S"))
            FState.strikeOut = false;
        else if (name == QLatin1String("COLOR"))
            LinkMarkupColor(tag.argument.toUpper(), FState.color);
        else if (name == QLatin1String("/COLOR"))
            FState.color = FContext.font.color;
        else if (name == QLatin1String("SIZE"))
            FState.size = tag.argument.toInt();
        else if (name == QLatin1String("/SIZE"))
            FState.size = FContext.font.size;
        else if (name == QLatin1String("FONT"))
            FState.face = tag.argument.toUpper();
        else if (name == QLatin1String("/FONT"))
            FState.face = FContext.font.face;
        else if (const TLinkKind kind = OpeningLinkKind(name); kind != lkNone)
            OpenLink(kind);
        else if (ClosingLinkKind(name) != lkNone)
            CloseLink();
    }

private:
    void OpenLink(TLinkKind kind)
    {
        // There is one slot, not a stack, so a link opened inside another saves the outer link's
        // look over what was saved before. Size and face are not saved, and a change made to them
        // inside a link outlasts it.
        FSlot = {FState.color, FState.bold, FState.italic, FState.underline, FState.strikeOut};
        FState.color = kind == lkUrl ? FContext.urlColor
                     : kind == lkMail ? FContext.mailColor
                                      : FContext.linkColor;
        FState.underline = true;
    }

    // Serves every kind of closing link tag. Bold or italic switched inside the link is undone
    // here, because the whole saved style comes back.
    void CloseLink()
    {
        FState.color = FSlot.color;
        FState.bold = FSlot.bold;
        FState.italic = FSlot.italic;
        FState.underline = FSlot.underline;
        FState.strikeOut = FSlot.strikeOut;
    }

    TLinkAttributes FState;
    const TLinkMarkupContext &FContext;
    TLinkSlot FSlot;
};

// Two characters in the produced text; LayoutLinkMarkup takes one off per break to get the
// control's positions.
const QLatin1String LineBreak("\r\n");

} // namespace

bool TLinkAttributes::operator==(const TLinkAttributes &other) const
{
    return bold == other.bold && italic == other.italic && underline == other.underline
        && strikeOut == other.strikeOut && color == other.color && size == other.size
        && face == other.face;
}

bool LinkMarkupColor(const QString &upperName, QColor &color)
{
    // Built once, on the first call. The keys are upper case and the lookup is exact, so callers
    // convert the name first, as Apply does.
    static const QHash<QString, QColor> table = {
        {QStringLiteral("RED"), QColor(255, 0, 0)},
        {QStringLiteral("GREEN"), QColor(0, 128, 0)},
        {QStringLiteral("YELLOW"), QColor(255, 255, 0)},
        {QStringLiteral("BLUE"), QColor(0, 0, 255)},
        {QStringLiteral("BLACK"), QColor(0, 0, 0)},
        {QStringLiteral("WHITE"), QColor(255, 255, 255)},
        {QStringLiteral("AQUA"), QColor(0, 255, 255)},
        {QStringLiteral("DKGRAY"), QColor(128, 128, 128)},
        {QStringLiteral("OLIVE"), QColor(128, 128, 0)},
        {QStringLiteral("PURPLE"), QColor(128, 0, 128)},
        {QStringLiteral("FUCHSIA"), QColor(255, 0, 255)},
        {QStringLiteral("GRAY"), QColor(128, 128, 128)},
        {QStringLiteral("LIME"), QColor(0, 255, 0)},
        {QStringLiteral("MAROON"), QColor(128, 0, 0)},
        {QStringLiteral("NAVY"), QColor(0, 0, 128)},
        {QStringLiteral("LTGRAY"), QColor(192, 192, 192)},
        {QStringLiteral("MEDGRAY"), QColor(160, 160, 164)},
        {QStringLiteral("SILVER"), QColor(192, 192, 192)},
        {QStringLiteral("TEAL"), QColor(0, 128, 128)},
        {QStringLiteral("MONEYGREEN"), QColor(192, 220, 192)},
        {QStringLiteral("CREAM"), QColor(255, 251, 240)},
        {QStringLiteral("SKYBLUE"), QColor(166, 202, 240)},
    };
    // The two system colours follow the user's display settings, so they are read each time.
    if (upperName == QLatin1String("BTNFACE")) {
        color = QGuiApplication::palette().color(QPalette::Button);
        return true;
    }
    if (upperName == QLatin1String("APPWORKSPACE")) {
        color = QGuiApplication::palette().color(QPalette::Dark);
        return true;
    }
    const auto found = table.constFind(upperName);
    // The caller's colour stays untouched for an unknown name, so such a <color> tag keeps the
    // colour already in force.
    if (found == table.constEnd())
        return false;
    color = found.value();
    return true;
}

QString EscapeLinkMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // The first "<" opens a tag, the second is shown because it stands inside one, and ">"
        // closes a tag with an empty name, which has no effect. "a<b" becomes "a<<>b" and shows as
        // "a<b".
        if (c == QLatin1Char('<'))
            escaped += QStringLiteral("<<>");
        else if (c.unicode() != 0)
            escaped += c;
    }
    return escaped;
}

// Only BR adds to the text; the other tags vanish without a trace, so the result has the same
// characters as the text of LayoutLinkMarkup.
QString LinkMarkupVisibleText(const QString &markup)
{
    QString text;
    WalkMarkup(
        markup, [&](QChar c) { text += c; },
        [&](const TTag &tag) {
            if (tag.name == QLatin1String("BR"))
                text += LineBreak;
        });
    return text;
}

// Cuts the visible text into runs at each tag. The state is where the attributes start, while the
// context gives what closing tags return to, so the two may differ when an earlier text left a tag
// open.
TMarkupLayout LayoutLinkMarkup(const QString &markup, const TLinkAttributes &state,
                               const TLinkMarkupContext &context)
{
    TMarkupLayout layout;
    TAttributeState attributes(state, context);
    int lineBreaks = 0;
    TMarkupRun run;
    // Ends the current run where the visible text has got to; the next one starts there.
    const auto closeRun = [&] {
        run.end = int(layout.text.size());
        // For "a<br>b" the text is four characters long: the first run covers 0 to 3 and, in the
        // control's numbering, 0 to 2; the last covers 3 to 4 and 2 to 3.
        run.docEnd = run.end - lineBreaks;
        run.attributes = attributes.State();
        layout.runs.append(run);
        run.start = run.end;
        run.docStart = run.docEnd;
    };
    WalkMarkup(
        markup, [&](QChar c) { layout.text += c; },
        [&](const TTag &tag) {
            // Both fields are set at every tag, because the same run object is reused and would
            // otherwise carry the values of the tag before.
            run.lineBreak = tag.name == QLatin1String("BR");
            run.alignment = run.lineBreak ? LineAlignment(tag.argument) : laControl;
            if (run.lineBreak) {
                // Added before the run is closed, so the break belongs to the line that it ends,
                // and so does the alignment.
                layout.text += LineBreak;
                ++lineBreaks;
            }
            // The order matters: the run takes the attributes that were in force before this tag,
            // and only then does the tag change them for the next run.
            closeRun();
            attributes.Apply(tag);
        });
    // The text after the last tag ends without a break, so what that tag left in the run is
    // cleared. This run is added even when empty, and an empty markup therefore gives one empty
    // run.
    run.lineBreak = false;
    run.alignment = laControl;
    closeRun();
    layout.finalState = attributes.State();
    return layout;
}

// Counts visible characters up to each closing link tag and tests the stretch since the last
// opening one. In "ab<url x>cd</url>" the link starts at 2 and the count is 4 at its end, so
// positions 2 and 3 give the target "x" and position 4 gives none.
TLinkHit GetLinkAt(const QString &markup, int position)
{
    int count = 0;
    int pendingStart = 0;
    TLinkHit pending;
    TLinkHit answer;
    bool answered = false;
    WalkMarkup(
        markup, [&](QChar) { ++count; },
        [&](const TTag &tag) {
            // WalkMarkup cannot be stopped early, so tags after the answer are ignored and the
            // first matching link stands.
            if (answered)
                return;
            if (tag.name == QLatin1String("BR")) {
                // One and not two, to stay in the control's numbering.
                ++count;
            } else if (const TLinkKind kind = OpeningLinkKind(tag.name); kind != lkNone) {
                pendingStart = count;
                // A new opening tag replaces a link that is still open, and the target keeps the
                // case in which it was written.
                pending = {tag.argument, kind};
            } else if (const TLinkKind closing = ClosingLinkKind(tag.name); closing != lkNone) {
                // Decided only at the closing tag, which must be of the same kind: a link left
                // open, or closed by another kind, gives no hit. The end is exclusive.
                if (pendingStart <= position && position < count && pending.kind == closing) {
                    answer = pending;
                    answered = true;
                }
            }
        });
    // Still the default when nothing matched: an empty target and lkNone.
    return answer;
}
