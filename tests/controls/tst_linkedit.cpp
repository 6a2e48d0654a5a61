/*
 * Writes markup into a TLinkEdit and checks what the user would get from it: the formats of the
 * document's characters, the alignment of lines, and the hints, cursors and clicks of links. The
 * tests find characters by their position in the document, where a line break counts as one. Mouse
 * tests turn such a position into a point of the viewport, send an event there and look at what
 * the control's callbacks recorded. Most tests work on a shown Pane, because the points come from
 * a laid-out document.
 */
#include "controls/uLinkEdit.h"

#include "controls/ReadableColors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// A cursor reports the format of the character before it, so it's placed one further on to read
// the character at the given position.
QTextCharFormat FormatAt(const TLinkEdit &edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// A point of the viewport over the left half of the character at a document position.
QPoint PointAt(const TLinkEdit &edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect rect = edit.cursorRect(cursor);
    // Two pixels to the right of the character's left edge lies inside it. On the edge itself the
    // point could count for the character before.
    return QPoint(rect.x() + 2, rect.center().y());
}

// Sends the event to the viewport, where a scroll area gets its mouse events. On a release the
// button is no longer among those held down, so that argument is empty. sendEvent returns after
// the event has been handled, so callers can check the result at once.
void SendMouse(TLinkEdit &edit, QEvent::Type type, const QPoint &point, Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, point, edit.viewport()->mapToGlobal(point), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(edit.viewport(), &event);
}

// A shown pane with a known font, as the main window sets up its message pane.
struct Pane
{
    // The font is set before any text is written, since setting it resets the attributes. The
    // width keeps the short test lines from wrapping.
    Pane()
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(17);
        edit.setFont(font);
        edit.resize(600, 300);
        edit.show();
    }
    TLinkEdit edit;
};

} // namespace

class TestLinkEdit : public QObject
{
    Q_OBJECT

private slots:
    void newControl();
    void formatsAfterAWrite();
    void attributesCarryIntoTheNextText_data();
    void attributesCarryIntoTheNextText();
    void settingTheFontResetsTheState();
    void lineAlignment();
    void hintsAndCursor();
    void hintHandlerOfAnotherKind();
    void clicks_data();
    void clicks();
    void rightButtonOverALinkOpensNoMenu();
    void coloursReadOnTheBackground_data();
    void coloursReadOnTheBackground();
};

void TestLinkEdit::newControl()
{
    TLinkEdit edit;
    QVERIFY(edit.isReadOnly());
    QVERIFY(edit.RichText().isEmpty());
    // The palette's link colour until the host sets one.
    const QColor link = edit.palette().color(QPalette::Link);
    QCOMPARE(edit.UrlColor(), link);
    QCOMPARE(edit.MailColor(), link);
    QCOMPARE(edit.LinkColor(), link);
    // The three link colours are separate: a new colour for custom links leaves those for web and
    // mail addresses alone.
    edit.SetLinkColor(QColor(0, 0, 128));
    QCOMPARE(edit.LinkColor(), QColor(0, 0, 128));
    QCOMPARE(edit.UrlColor(), link);
    QVERIFY(!edit.UseInternalCursor());
    QCOMPARE(edit.DefaultAttributes(), edit.FontAttributes());
}

void TestLinkEdit::formatsAfterAWrite()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    edit.SetLinkColor(QColor(0, 128, 0));
    // The positions follow from this text: two line breaks at 0 and 1, "Cliquez sur " at 2-13, the
    // link at 14-20, " pour le " at 21-29, the bold word at 30-37, "." at 38, a space at 39, then
    // "x", "<" and "y" at 40-42. The doubled "<<" gives one "<".
    const QString markup = QStringLiteral("<br><br>Cliquez sur <link fix>Réparer</link> pour le <b>corriger</b>. <size 20><color red>x<<>y");
    edit.SetRichText(markup);
    QCOMPARE(edit.RichText(), markup);
    QCOMPARE(edit.toPlainText(), QStringLiteral("\n\nCliquez sur Réparer pour le corriger. x<y"));

    const QColor black = edit.palette().color(QPalette::Text);
    QCOMPARE(FormatAt(edit, 2).foreground().color(), black);         // "C"
    QVERIFY(!FormatAt(edit, 13).fontUnderline());                     // the space before the link
    // The whole link is checked, and the characters just before and after it, so a format that
    // starts or ends one character off is found.
    for (int position = 14; position <= 20; ++position) {
        QCOMPARE(FormatAt(edit, position).foreground().color(), QColor(0, 128, 0));
        QVERIFY(FormatAt(edit, position).fontUnderline());
    }
    QCOMPARE(FormatAt(edit, 21).foreground().color(), black);
    QVERIFY(!FormatAt(edit, 21).fontUnderline());
    QCOMPARE(FormatAt(edit, 30).fontWeight(), int(QFont::Bold));      // "corriger"
    QCOMPARE(FormatAt(edit, 37).fontWeight(), int(QFont::Bold));
    QCOMPARE(FormatAt(edit, 38).fontWeight(), int(QFont::Normal));    // "."
    // Pure red is too light on white to read: the nearest red that reads shows.
    const QColor red = FormatAt(edit, 40).foreground().color();
    QCOMPARE(red, ReadableOn(QColor(Qt::red), edit.palette().color(QPalette::Base)));
    QCOMPARE(red.hslHue(), 0);
    QVERIFY(ContrastRatio(red, edit.palette().color(QPalette::Base)) >= MinimumTextContrast);
    QCOMPARE(FormatAt(edit, 40).fontPointSize(), 20.0);
    QCOMPARE(FormatAt(edit, 41).foreground().color(), red); // the less-than sign
    // Size and colour are never closed, so they hold to the end of the text, past the escaped
    // sign.
    QCOMPARE(FormatAt(edit, 42).fontPointSize(), 20.0);
}

void TestLinkEdit::attributesCarryIntoTheNextText_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<qreal>("size");

    // A size of 0.0 in this column stands for the control's own font size. Here the first text
    // leaves its size open, so the second is shown at 10 points too.
    QTest::newRow("unclosed size, as after the welcome text") << "<Size 10>Ouvrez un fichier"
                                                           << "<br><br>Veuillez patienter" << false << 10.0;
    QTest::newRow("unclosed bold") << "<b>gras" << "suite" << true << 0.0;
    QTest::newRow("closed tags leave nothing") << "<b><size 30>x</size></b>" << "suite" << false << 0.0;
}

void TestLinkEdit::attributesCarryIntoTheNextText()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, bold);
    QFETCH(qreal, size);
    Pane pane;
    TLinkEdit &edit = pane.edit;
    // Read before anything is written, as the size to expect where no size tag is left open.
    const qreal fontSize = edit.FontAttributes().size;
    edit.SetRichText(first);
    edit.SetRichText(second);
    // The count includes the separator that ends the last paragraph, so the last visible character
    // is at the count less 2: "suite" counts 6 and ends at position 4.
    const int last = edit.document()->characterCount() - 2;
    for (const int position : {0, last}) {
        QCOMPARE(FormatAt(edit, position).fontWeight(), int(bold ? QFont::Bold : QFont::Normal));
        QCOMPARE(FormatAt(edit, position).fontPointSize(), size > 0 ? size : fontSize);
    }
}

void TestLinkEdit::settingTheFontResetsTheState()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    // Both tags stay open on purpose. Without the reset by setFont, the next text would be bold at
    // 30 points.
    edit.SetRichText(QStringLiteral("<b><size 30>gras"));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(11);
    edit.setFont(font);
    QCOMPARE(edit.DefaultAttributes().size, 11.0);
    QVERIFY(!edit.DefaultAttributes().bold);
    // The text ends with a closing tag that nothing opened; what stands before it must still show
    // the plain values of the new font.
    edit.SetRichText(QStringLiteral("plain</font>"));
    QCOMPARE(FormatAt(edit, 0).fontWeight(), int(QFont::Normal));
    QCOMPARE(FormatAt(edit, 0).fontPointSize(), 11.0);
}

void TestLinkEdit::lineAlignment()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    edit.SetAlignment(Qt::AlignRight);
    // The word in a "br" tag aligns the line that the tag ends, not the one it begins: "br center"
    // centres "Titre ". A tag with no word, or with an unknown one such as "nowhere", gives the
    // control's own alignment, here right. The first tag also shows that capitals and a space
    // before ">" are accepted.
    edit.SetRichText(QStringLiteral("<B ><Size 16><color Maroon>Titre</color></size></b> <br center>un<br>deux<br left>trois<br nowhere>fin"));
    QTextBlock block = edit.document()->begin();
    const QVector<QPair<QString, Qt::Alignment>> expected = {
        {QStringLiteral("Titre "), Qt::AlignHCenter}, {QStringLiteral("un"), Qt::AlignRight},
        {QStringLiteral("deux"), Qt::AlignLeft}, {QStringLiteral("trois"), Qt::AlignRight},
    };
    for (const auto &line : expected) {
        QCOMPARE(block.text(), line.first);
        // The mask drops the vertical bits, which would otherwise upset the comparison.
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, line.second);
        block = block.next();
    }
    // The last line, ended by no tag, keeps the control's own alignment.
    QCOMPARE(block.text(), QStringLiteral("fin"));
    // With no alignment of its own, the block follows the document's default text option, which
    // the next line checks.
    QVERIFY(!block.blockFormat().hasProperty(QTextFormat::BlockAlignment));
    QCOMPARE(edit.document()->defaultTextOption().alignment(), Qt::AlignRight);

    const QTextCharFormat title = FormatAt(edit, 0);
    QCOMPARE(title.fontWeight(), int(QFont::Bold));
    QCOMPARE(title.fontPointSize(), 16.0);
    QCOMPARE(title.foreground().color(), QColor(128, 0, 0));
}

void TestLinkEdit::hintsAndCursor()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    QStringList asked;
    // The hint comes in empty at every call, so text from an earlier link can't show up on another
    // one.
    edit.OnCustomLinkHint = [&](const QString &link, QString &hint) {
        QVERIFY(hint.isEmpty());
        asked << link;
        hint = "aide " + link;
    };
    edit.SetRichText(QStringLiteral("<br><link open>Ouvrir</link> ou <link paste>coller</link> <link>rien</link>"));
    // Positions: line break 0, "Ouvrir" 1-6, " ou " 7-10, "coller" 11-16, " " 17, "rien" 18-21.
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 3));
    QCOMPARE(asked, QStringList{"open"});
    QVERIFY(edit.ShowHint());
    QCOMPARE(edit.Hint(), QStringLiteral("aide open"));
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::PointingHandCursor);

    // Plain text between two links turns the hint off again and brings back the text cursor.
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 8));
    QVERIFY(!edit.ShowHint());
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::IBeamCursor);

    // Position 16 is the last letter of "coller", so the link must reach to its very end.
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 16));
    QCOMPARE(asked, (QStringList{"open", "paste"}));
    QCOMPARE(edit.Hint(), QStringLiteral("aide paste"));

    // A link without a target is inert.
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 19));
    QCOMPARE(asked.size(), 2);
    QVERIFY(!edit.ShowHint());

    // The internal cursor replaces the text cursor over plain text with an arrow.
    edit.SetUseInternalCursor(true);
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 8));
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::ArrowCursor);
}

// Over a link whose kind has no hint handler the hint state stays as it was; the hand shows
// there only with the internal cursor.
void TestLinkEdit::hintHandlerOfAnotherKind()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    edit.OnCustomLinkHint = [](const QString &, QString &hint) { hint = QStringLiteral("aide"); };
    // Positions: "lien" 0-3, the space 4, "site" 5-8. Only the custom link has a hint handler; the
    // web link has none.
    edit.SetRichText(QStringLiteral("<link a>lien</link> <url http://x>site</url>"));
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 1));
    QVERIFY(edit.ShowHint());
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 6));
    QVERIFY(edit.ShowHint());
    // The text is still that of the first link, because the mouse went to the web link without a
    // handler to change it.
    QCOMPARE(edit.Hint(), QStringLiteral("aide"));

    // Goes over the space first, which sets the text cursor; the move to the web link then has to
    // leave it.
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 4));
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::IBeamCursor);
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 6));
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::IBeamCursor);
    edit.SetUseInternalCursor(true);
    SendMouse(edit, QEvent::MouseMove, PointAt(edit, 6));
    QCOMPARE(edit.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

void TestLinkEdit::clicks_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Qt::MouseButton>("button");
    // The prefix names the handler that was called, so a link reported to the wrong one also
    // fails. An empty string means that no handler may be called.
    QTest::addColumn<QString>("clicked");

    // "<br>" 0, "Web" 1-3, " " 4, "Mail" 5-8, " " 9, "Fix" 10-12, " " 13, "Rien" 14-17
    QTest::newRow("web link, left button") << 2 << Qt::LeftButton << "url:http://x";
    QTest::newRow("mail link") << 6 << Qt::LeftButton << "mail:a@b.c";
    QTest::newRow("custom link, right button") << 11 << Qt::RightButton << "custom:fix";
    // Any of the three buttons follows a link; these rows use a different one each for the custom
    // link and the left one elsewhere.
    QTest::newRow("custom link, middle button") << 12 << Qt::MiddleButton << "custom:fix";
    QTest::newRow("plain text") << 9 << Qt::LeftButton << "";
    QTest::newRow("link without target") << 15 << Qt::LeftButton << "";
}

void TestLinkEdit::clicks()
{
    QFETCH(int, position);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, clicked);
    Pane pane;
    TLinkEdit &edit = pane.edit;
    QStringList calls;
    edit.OnUrlClick = [&](const QString &link) { calls << "url:" + link; };
    edit.OnMailClick = [&](const QString &link) { calls << "mail:" + link; };
    edit.OnCustomLinkClick = [&](const QString &link) { calls << "custom:" + link; };
    edit.SetRichText(QStringLiteral("<br><url http://x>Web</url> <mail a@b.c>Mail</mail> <LINK fix>Fix</LINK> <link>Rien</link>"));
    // Where the button went down does not matter: only its release is sent.
    SendMouse(edit, QEvent::MouseButtonRelease, PointAt(edit, position), button);
    // Compares the whole list, so a handler called twice for one release fails as well.
    QCOMPARE(calls, clicked.isEmpty() ? QStringList() : QStringList{clicked});
}

// On this platform a right press brings up a context menu, which would take the release away
// from the link.
void TestLinkEdit::rightButtonOverALinkOpensNoMenu()
{
    Pane pane;
    TLinkEdit &edit = pane.edit;
    QStringList calls;
    edit.OnCustomLinkClick = [&](const QString &link) { calls << link; };
    edit.SetRichText(QStringLiteral("<br><link fix>Réparer</link>"));
    const QPoint point = PointAt(edit, 3);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, edit.viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(edit.viewport(), &menuEvent);
    // A menu that opened would now be the active popup. It's closed before the check, because a
    // failing QVERIFY leaves the function and the popup would stay open for the tests that follow.
    QWidget *popup = QApplication::activePopupWidget();
    if (popup)
        popup->close();
    QVERIFY(!popup);
    // With no menu in the way, the release still reaches the link and counts as a click.
    SendMouse(edit, QEvent::MouseButtonRelease, point, Qt::RightButton);
    QCOMPARE(calls, QStringList{"fix"});
}

// The macro needs just the class declaration above, so the remaining test bodies may follow it.
QTEST_MAIN(TestLinkEdit)
void TestLinkEdit::coloursReadOnTheBackground_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("white page") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("light grey page") << QColor(240, 240, 240) << QColor(Qt::black);
    QTest::newRow("dark grey page") << QColor(45, 45, 45) << QColor(238, 238, 236);
    QTest::newRow("black page") << QColor(Qt::black) << QColor(Qt::white);
}

// The design's named colours and the links show as colours that read on the control's page.
void TestLinkEdit::coloursReadOnTheBackground()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    Pane pane;
    TLinkEdit &edit = pane.edit;
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    // Navy is readable on the light pages but not on the dark ones, so the link colour itself has
    // to be adjusted there.
    palette.setColor(QPalette::Link, QColor(0, 0, 128));
    // The palette is in place before the text is written, so the colours are chosen for this page.
    edit.setPalette(palette);
    // Makes one character per colour, a to h at positions 0 to 7, with "h" in the plain text
    // colour. On every page some of the colours can't be read as given: white on white, black on
    // black.
    edit.SetRichText(QStringLiteral("<color Navy>a</color><color Maroon>b</color><link x>c</link><color Black>d</color>"
                                    "<color White>e</color><color red>f</color><color Green>g</color>h"));
    for (int position = 0; position < 8; ++position) {
        const QColor shown = FormatAt(edit, position).foreground().color();
        // The message gives the position and the colour shown, so a failure at 0 points to Navy
        // and one at 2 to the link.
        QVERIFY2(ContrastRatio(shown, base) >= MinimumTextContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(position).arg(shown.name())));
    }
}

#include "tst_linkedit.moc"
