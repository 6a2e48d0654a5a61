/*
 * Exercises a small tag language for text with links: stripping the tags, laying the text out as
 * runs with attributes, finding the link at a position, looking up colour names and escaping
 * foreign names. Rows of markup go in, and the visible text, runs or link target that come out are
 * compared with hand-worked values. Two ways of counting run through the tests: a line break takes
 * two characters, CR LF, in the visible text but one position in the document, and link lookup
 * uses the document count.
 */
#include "controls/LinkMarkup.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <functional>

// QTest::addColumn and QFETCH pass row values through the meta-type system, so the project's own
// types need these declarations before they serve as columns.
Q_DECLARE_METATYPE(TLinkAttributes)
Q_DECLARE_METATYPE(TLinkKind)
Q_DECLARE_METATYPE(TLineAlignment)

namespace {

// The link text starts at 4 + 12 = 16 in the visible text and at 2 + 12 = 14 in document
// positions, as the two breaks count two characters or one position each. The expected numbers in
// workedExampleRuns and linkAt_data depend on this exact wording.
const QString WorkedExample = QStringLiteral("<br><br>Cliquez sur <link fix>Réparer</link> pour le corriger.");

// A control font that differs from every default, so that the closing tags show where they go.
TLinkMarkupContext Context()
{
    TLinkMarkupContext context;
    context.font.color = QColor(10, 20, 30);
    context.font.size = 13;
    context.font.face = QStringLiteral("Liberation Sans");
    // The link colours differ from one another, from the font colour and from black, so a run's
    // colour tells which kind of link set it.
    context.urlColor = QColor(1, 1, 1);
    context.mailColor = QColor(2, 2, 2);
    context.linkColor = QColor(3, 3, 3);
    return context;
}

TLinkAttributes With(std::function<void(TLinkAttributes &)> change)
{
    // Starting from the context's font lets a row name just the fields that differ; the others are
    // still compared, with the font's values.
    TLinkAttributes attributes = Context().font;
    change(attributes);
    return attributes;
}

} // namespace

// QTest calls each slot ending in _data before its namesake and then runs the namesake once per
// row, so the two names must stay in step.
class TestLinkMarkup : public QObject
{
    Q_OBJECT

private slots:
    void visibleText_data();
    void visibleText();
    void attributes_data();
    void attributes();
    void workedExampleRuns();
    void runsCoverTheTextInOrder();
    void lineAlignment_data();
    void lineAlignment();
    void linkAt_data();
    void linkAt();
    void colourTable_data();
    void colourTable();
    void escapedNames_data();
    void escapedNames();
};

void TestLinkMarkup::visibleText_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("visible");

    QTest::newRow("no tags, spaces kept") << "a  b > c" << "a  b > c";
    QTest::newRow("tags show nothing") << "<b>gras</b> <color red>rouge</color>" << "gras rouge";
    QTest::newRow("line break tag gives CR LF") << "un<br>deux<br center>trois" << "un\r\ndeux\r\ntrois";
    QTest::newRow("BR with any argument breaks") << "a<BR whatever>b" << "a\r\nb";
    QTest::newRow("BRX is no line break") << "a<brx>b" << "ab";
    // The name is what stands before the first space, so a leading space leaves it empty: no break
    // results, yet the tag is still hidden.
    QTest::newRow("content starting with a space has no name") << "a< br>b" << "ab";
    QTest::newRow("unknown tag") << "<Arial>Timeweld" << "Timeweld";
    // A bare less-than sign would open a tag, so a tag containing just that sign stands for the
    // character. A greater-than sign outside a tag needs no such form, as the first row shows.
    QTest::newRow("less-than sign") << "1 <<> 2" << "1 < 2";
    QTest::newRow("less-than inside a tag is not content") << "<b<>x" << "<x";
    QTest::newRow("unclosed tag hides the rest") << "avant<b après" << "avant";
    // The string goes on after the zero character, so its size does not tell where the shown text
    // ends; the <br> behind the zero must add no break.
    QTest::newRow("NUL ends the text") << QStringLiteral("vu") + QChar(0) + QStringLiteral("caché<br>") << "vu";
    QTest::newRow("worked example") << WorkedExample << "\r\n\r\nCliquez sur Réparer pour le corriger.";
}

void TestLinkMarkup::visibleText()
{
    QFETCH(QString, markup);
    QFETCH(QString, visible);
    // Two entry points apply the same tag rules. A tag handled differently by one of them fails on
    // one of these two lines.
    QCOMPARE(LinkMarkupVisibleText(markup), visible);
    QCOMPARE(LayoutLinkMarkup(markup, Context().font, Context()).text, visible);
}

void TestLinkMarkup::attributes_data()
{
    QTest::addColumn<TLinkAttributes>("start");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<TLinkAttributes>("after");

    const TLinkAttributes font = Context().font;
    const auto bold = With([](TLinkAttributes &a) { a.bold = true; });
    const auto boldRed = With([](TLinkAttributes &a) { a.bold = true; a.color = Qt::red; });

    QTest::newRow("name before the first space, stripped") << font << "<B >" << bold;
    QTest::newRow("styles on") << font << "<b><i><u><s>"
                               << With([](TLinkAttributes &a) { a.bold = a.italic = a.underline = a.strikeOut = true; });
    QTest::newRow("styles off") << With([](TLinkAttributes &a) { a.bold = a.italic = a.underline = a.strikeOut = true; })
                                << "</B></i></U></s>" << font;
    QTest::newRow("tags that take no argument ignore it") << font << "<b extra>" << bold;
    QTest::newRow("colour names ignore case") << font << "<color Green>" << With([](TLinkAttributes &a) { a.color = QColor(0, 128, 0); });
    // Colours are not stacked: after red and green, one closing tag gives the context font's (10,
    // 20, 30), not red.
    QTest::newRow("closing colour returns to the font, not the previous colour")
        << font << "<color red><color Green></COLOR>" << font;
    // Starting from red instead of the font colour tells a colour left alone apart from one reset
    // to the font.
    QTest::newRow("unknown colour leaves the colour") << boldRed << "<color chartreuse>" << boldRed;
    QTest::newRow("colour without name leaves the colour") << boldRed << "<color>" << boldRed;
    QTest::newRow("size in points") << font << "<size 8>" << With([](TLinkAttributes &a) { a.size = 8; });
    // An argument that is no number still changes the size, to 0, whereas an unknown colour name
    // changes nothing.
    QTest::newRow("size with letters is 0") << font << "<Size dix>" << With([](TLinkAttributes &a) { a.size = 0; });
    QTest::newRow("size without argument is 0") << font << "<size>" << With([](TLinkAttributes &a) { a.size = 0; });
    QTest::newRow("closing size returns to the font") << font << "<size 30></size>" << font;
    QTest::newRow("face is upper-cased") << font << "<font Courier New>" << With([](TLinkAttributes &a) { a.face = "COURIER NEW"; });
    QTest::newRow("closing face returns to the font") << font << "<font Courier></font>" << font;
    QTest::newRow("unknown tag changes nothing") << boldRed << "<Arial>< b><brx>" << boldRed;
    // A closing link tag brings back the whole state from before the opening one, so the bold set
    // in between ends although no </b> came.
    QTest::newRow("bold inside a link ends with it") << font << "<url x><b>site</url>" << font;
    QTest::newRow("colour inside a link ends with it") << boldRed << "<mail x><color blue>m</mail>" << boldRed;
    // The kinds need not match for the attributes, but they must for link lookup: linkAt_data
    // expects no target for <url w>x</link>.
    QTest::newRow("any closing link tag restores") << boldRed << "<link a>x</url>" << boldRed;
    // With no earlier state to go back to, bold and underline are cleared and the colour becomes
    // black, not the font's (10, 20, 30), while the size stays 20.
    QTest::newRow("closing link without an opening one gives black, no style")
        << With([](TLinkAttributes &a) { a.bold = a.underline = true; a.color = Qt::red; a.size = 20; })
        << "</link>" << With([](TLinkAttributes &a) { a.color = Qt::black; a.size = 20; });
    QTest::newRow("an open link is coloured and underlined")
        << bold << "<mail a>" << With([](TLinkAttributes &a) { a.bold = a.underline = true; a.color = QColor(2, 2, 2); });
}

void TestLinkMarkup::attributes()
{
    QFETCH(TLinkAttributes, start);
    QFETCH(QString, markup);
    QFETCH(TLinkAttributes, after);
    // The start state is what earlier text carried in, and the context holds the font that closing
    // tags return to. They are separate arguments because they may differ, as in the rows that
    // start bold and red.
    const TMarkupLayout layout = LayoutLinkMarkup(markup, start, Context());
    QCOMPARE(layout.finalState.bold, after.bold);
    QCOMPARE(layout.finalState.italic, after.italic);
    QCOMPARE(layout.finalState.underline, after.underline);
    QCOMPARE(layout.finalState.strikeOut, after.strikeOut);
    QCOMPARE(layout.finalState.color, after.color);
    QCOMPARE(layout.finalState.size, after.size);
    QCOMPARE(layout.finalState.face, after.face);
    // The last run has to carry the final state even when the markup is tags alone, such as "<B
    // >". So the layout must yield at least one run there, which constLast() also needs.
    QCOMPARE(layout.runs.constLast().attributes, after);
}

// Each run is shown with the attributes in force after the tags before it, and the rebuild's
// count gives a line break two positions while the document gives it one.
void TestLinkMarkup::workedExampleRuns()
{
    const TLinkMarkupContext context = Context();
    // Size 10 against the font's 13 shows whether the end of the link restores the carried state
    // or falls back to the font.
    const TLinkAttributes carried = With([](TLinkAttributes &a) { a.size = 10; });
    const TMarkupLayout layout = LayoutLinkMarkup(WorkedExample, carried, context);

    QCOMPARE(layout.text.size(), 41);
    struct Expected { int start, end, docStart, docEnd; bool lineBreak; };
    // Each break is a run of its own here, two characters wide but one position in the document.
    // From then on the document count stays 2 behind: 16 becomes 14, 23 becomes 21 and 41 becomes
    // 39.
    const QVector<Expected> expected = {
        {0, 2, 0, 1, true}, {2, 4, 1, 2, true}, {4, 16, 2, 14, false}, {16, 23, 14, 21, false}, {23, 41, 21, 39, false},
    };
    // QCOMPARE leaves the test when it fails, so a wrong number of runs ends here and at(i) below
    // stays within both lists.
    QCOMPARE(layout.runs.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const TMarkupRun &run = layout.runs.at(i);
        QCOMPARE(run.start, expected.at(i).start);
        QCOMPARE(run.end, expected.at(i).end);
        QCOMPARE(run.docStart, expected.at(i).docStart);
        QCOMPARE(run.docEnd, expected.at(i).docEnd);
        QCOMPARE(run.lineBreak, expected.at(i).lineBreak);
    }
    QCOMPARE(layout.text.mid(16, 7), QStringLiteral("Réparer"));
    QCOMPARE(layout.runs.at(2).attributes, carried);
    QCOMPARE(layout.runs.at(3).attributes.color, context.linkColor);
    QVERIFY(layout.runs.at(3).attributes.underline);
    QCOMPARE(layout.runs.at(3).attributes.size, 10.0);
    QCOMPARE(layout.runs.at(4).attributes, carried);
    QCOMPARE(layout.finalState, carried);
}

void TestLinkMarkup::runsCoverTheTextInOrder()
{
    // The visible text is "abc", CR LF, "d<e", CR LF, "fg", which makes 12 characters or 10
    // document positions. The escaped sign and the unknown tag are there because they must not
    // upset either count.
    const QString markup = QStringLiteral("a<b>bc<br center>d<<>e<Arial><br>f<link x>g</link>");
    const TMarkupLayout layout = LayoutLinkMarkup(markup, Context().font, Context());
    int position = 0;
    int docPosition = 0;
    for (const TMarkupRun &run : layout.runs) {
        QCOMPARE(run.start, position);
        QCOMPARE(run.docStart, docPosition);
        // Empty runs are allowed, but a run may not go backwards. Together with the two checks
        // above, this rules out gaps and overlaps.
        QVERIFY(run.end >= run.start);
        position = run.end;
        docPosition = run.docEnd;
    }
    QCOMPARE(position, layout.text.size());
    QCOMPARE(docPosition, layout.text.size() - 2);
}

void TestLinkMarkup::lineAlignment_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<TLineAlignment>("alignment");

    QTest::newRow("plain") << "<br>" << laControl;
    QTest::newRow("center") << "<br center>" << laCenter;
    QTest::newRow("right, any case") << "<BR Right>" << laRight;
    QTest::newRow("left") << "<br left>" << laLeft;
    // A word that is no known alignment falls back to the same value as a plain break, and the
    // break itself still happens.
    QTest::newRow("another word") << "<br middle>" << laControl;
}

void TestLinkMarkup::lineAlignment()
{
    QFETCH(QString, tag);
    QFETCH(TLineAlignment, alignment);
    const TMarkupLayout layout = LayoutLinkMarkup("titre " + tag + "suite", Context().font, Context());
    // The break belongs to the run it ends, so "titre " and its CR LF form one run and "suite" the
    // next. The alignment is therefore found on the run before the break, not after it.
    QCOMPARE(layout.runs.size(), 2);
    QVERIFY(layout.runs.at(0).lineBreak);
    QCOMPARE(layout.runs.at(0).alignment, alignment);
    QCOMPARE(layout.text.mid(layout.runs.at(0).start, layout.runs.at(0).end - layout.runs.at(0).start),
             QStringLiteral("titre \r\n"));
    QVERIFY(!layout.runs.at(1).lineBreak);
}

void TestLinkMarkup::linkAt_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("target");
    QTest::addColumn<TLinkKind>("kind");

    QTest::newRow("worked example, before the link") << WorkedExample << 13 << "" << lkNone;
    QTest::newRow("worked example, first letter") << WorkedExample << 14 << "fix" << lkCustom;
    QTest::newRow("worked example, last letter") << WorkedExample << 20 << "fix" << lkCustom;
    QTest::newRow("worked example, after the link") << WorkedExample << 21 << "" << lkNone;
    QTest::newRow("web link") << "<url http://x>site</url>" << 0 << "http://x" << lkUrl;
    QTest::newRow("mail link") << "ecrire <mail a@b.c>ici</mail>" << 8 << "a@b.c" << lkMail;
    QTest::newRow("target keeps its case") << "<LINK Open>Ouvrir</LINK>" << 2 << "Open" << lkCustom;
    QTest::newRow("small letters") << "<link open>Ouvrir</link>" << 2 << "open" << lkCustom;
    QTest::newRow("target is stripped") << "<link \t esc >Echap</link>" << 0 << "esc" << lkCustom;
    QTest::newRow("less-than shifts the link") << "<<><link a>x</link>" << 1 << "a" << lkCustom;
    QTest::newRow("less-than shifts the link, before it") << "<<><link a>x</link>" << 0 << "" << lkNone;
    QTest::newRow("raw line feed counts one") << "a\nb<link a>x</link>" << 3 << "a" << lkCustom;
    // The kind alone does not mean there is something to open: this link reports lkCustom with an
    // empty target, so the target has to be looked at too.
    QTest::newRow("empty target is inert") << "<link>x</link>" << 0 << "" << lkCustom;
    QTest::newRow("nested: inner link answers") << "<url w><link c>in</link>out</url>" << 1 << "c" << lkCustom;
    // One opening link is pending at a time. Here <link c> has replaced <url w>, so </url> finds
    // no opening tag of its own kind, and "out", at positions 2 to 4, gets no target.
    QTest::newRow("nested: outer closing never answers") << "<url w><link c>in</link>out</url>" << 3 << "" << lkNone;
    QTest::newRow("closing tag of another kind") << "<url w>x</link>" << 0 << "" << lkNone;
    QTest::newRow("opening link replaces the pending one") << "<link a>x<link b>y</link>" << 0 << "" << lkNone;
    QTest::newRow("replacing link answers from its start") << "<link a>x<link b>y</link>" << 1 << "b" << lkCustom;
    // Closing a link does not forget it. The second </link> matches the same opening tag again, so
    // y at position 1 answers "a" although it stands after the first closing tag.
    QTest::newRow("a closed link stays pending") << "<link a>x</link>y</link>" << 1 << "a" << lkCustom;
    QTest::newRow("unclosed link") << "<link a>x" << 0 << "" << lkNone;
    QTest::newRow("NUL ends the text") << QStringLiteral("<link a>x") + QChar(0) + QStringLiteral("</link>") << 0 << "" << lkNone;
}

void TestLinkMarkup::linkAt()
{
    QFETCH(QString, markup);
    QFETCH(int, position);
    QFETCH(QString, target);
    QFETCH(TLinkKind, kind);
    const TLinkHit hit = GetLinkAt(markup, position);
    QCOMPARE(hit.target, target);
    // Rows expecting lkNone check just that the target is empty. The empty-target row expects
    // lkCustom, so its kind is compared as well.
    if (!target.isEmpty() || kind != lkNone)
        QCOMPARE(hit.kind, kind);
}

void TestLinkMarkup::colourTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("red") << "RED" << true << QColor(255, 0, 0);
    QTest::newRow("green is half") << "GREEN" << true << QColor(0, 128, 0);
    QTest::newRow("dark grey is grey") << "DKGRAY" << true << QColor(128, 128, 128);
    QTest::newRow("grey") << "GRAY" << true << QColor(128, 128, 128);
    QTest::newRow("light grey is silver") << "LTGRAY" << true << QColor(192, 192, 192);
    QTest::newRow("medium grey") << "MEDGRAY" << true << QColor(160, 160, 164);
    QTest::newRow("money green") << "MONEYGREEN" << true << QColor(192, 220, 192);
    QTest::newRow("cream") << "CREAM" << true << QColor(255, 251, 240);
    QTest::newRow("sky blue") << "SKYBLUE" << true << QColor(166, 202, 240);
    QTest::newRow("maroon") << "MAROON" << true << QColor(128, 0, 0);
    // Read from the palette at run time because the value depends on the desktop. The application
    // object has to exist by then, which QTEST_MAIN takes care of.
    QTest::newRow("button face follows the system") << "BTNFACE" << true << QGuiApplication::palette().color(QPalette::Button);
    QTest::newRow("unknown") << "CHARTREUSE" << false << QColor();
    // The table matches upper-case names exactly, so <color Green> works only if the layout
    // upper-cases the argument before the lookup.
    QTest::newRow("names are looked up upper-cased") << "red" << false << QColor();
}

void TestLinkMarkup::colourTable()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QColor, colour);
    QColor found;
    QCOMPARE(LinkMarkupColor(name, found), known);
    // For an unknown name just the return value is checked; what happens to the colour passed in
    // is left open.
    if (known)
        QCOMPARE(found, colour);
}

void TestLinkMarkup::escapedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder with a bold tag") << QStringLiteral("/films/x<b>y/film.mkv");
    QTest::newRow("file with a link tag") << QStringLiteral("/films/a<link fix>b.mkv");
    QTest::newRow("closing tag and line break") << QStringLiteral("a</link><br>b.mkv");
    QTest::newRow("lone brackets") << QStringLiteral("<<a>>.mkv<");
    QTest::newRow("plain") << QStringLiteral("film.mkv");
}

// A name from outside shows as it is, in the attributes around it, and holds no link.
void TestLinkMarkup::escapedNames()
{
    QFETCH(QString, name);
    // "Le fichier " is 11 characters long, which is the 11 in the offsets below; change one and
    // the other must follow.
    const QString before = QStringLiteral("<b>Le fichier ");
    const QString markup = before + EscapeLinkMarkup(name) + QStringLiteral("</b> <link dest>ici</link>");
    QCOMPARE(LinkMarkupVisibleText(markup), QStringLiteral("Le fichier ") + name + QStringLiteral(" ici"));

    const TMarkupLayout layout = LayoutLinkMarkup(markup, Context().font, Context());
    for (const TMarkupRun &run : layout.runs) {
        // A tag inside the name that took effect would show here: the </link> in the third row,
        // for example, would clear the bold as it has no opening tag.
        if (run.start >= 11 && run.end <= 11 + name.size())
            QVERIFY2(run.attributes.bold, qPrintable(layout.text.mid(run.start, run.end - run.start)));
    }
    // No name in the rows holds a real line break, so offsets in the visible text and document
    // positions are equal here.
    for (int i = 0; i < 11 + name.size(); ++i)
        QCOMPARE(GetLinkAt(markup, i).kind, lkNone);
    // The name is followed by a space, so the + 1 lands on the first letter of "ici". Its link
    // must still work, which shows that escaping leaves the markup after the name intact.
    QCOMPARE(GetLinkAt(markup, 11 + int(name.size()) + 1).target, QStringLiteral("dest"));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included below, after the
// class.
QTEST_MAIN(TestLinkMarkup)
#include "tst_linkmarkup.moc"
