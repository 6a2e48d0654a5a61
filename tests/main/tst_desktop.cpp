/*
 * Drives the real main window through Qt Test and checks what a desktop user would see and type.
 * Each window test gets its own TForm1 from newForm, which sets the palette first; cleanup then
 * destroys the window and puts the starting palette back, so tests do not depend on each other's
 * window. The recordings they open are small files written to FMedia, two of them once at the
 * start. For the colour checks, shownTexts renders a page, pairs each text colour with the colour
 * behind it, and pagesReadable measures the contrast. The last test needs no window and runs a
 * recording job directly.
 */
#include "EbmlWriter.h"

#include "controls/ReadableColors.h"
#include "controls/uLinkEdit.h"
#include "controls/uTimeline.h"
#include "prefs/uPreferences.h"
#include "shell/uCvAppliMan.h"
#include "shell/uOptionsFrame.h"
#include "shell/uScriptFrame.h"
#include "workflow/JobReport.h"
#include "workflow/uMain.h"
#include "workflow/uReportPane.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The window as a desktop user meets it: its colours under a light and a dark palette, its keys,
// its title, its menus and its smallest size.
class tst_Desktop : public QObject
{
    Q_OBJECT

public:
    // Static because QTEST_MAIN calls it before the application object and the test object exist.
    static void initMain();

private slots:
    void initTestCase();
    void cleanup();

    void pagesReadable_data();
    void pagesReadable();
    void readableColour_data();
    void readableColour();
    void quitKeyOnEveryPage_data();
    void quitKeyOnEveryPage();
    void optionsKeys();
    void titleNamesTheFile();
    void tabFollowsTheReadingOrder();
    void returnRunsTheButton();
    void smallestWindowFitsAtTwiceTheScale();
    void menusHaveMnemonicsAndTheFolderEntry();
    void openDialogFilters();
    void interruptedRepairKeepsTheReport();
    void notARecordingSaysWhy();
    void pastedTextPath();
    void timelineLegendAndKeys();
    void scriptOutputInItsPane();
    void numbersInTheInterfaceLanguage_data();
    void numbersInTheInterfaceLanguage();

private:
    TForm1 *newForm(const QPalette &palette);
    QString write(const QString &name, const QByteArray &content);

    // Stands in for the user's home. It is static so that initMain can fill it without an
    // instance.
    static QTemporaryDir *FHome;
    // Shared by the tests, so one that leaves a new file beside a recording changes what later
    // ones find there.
    QTemporaryDir FMedia;
    QTemporaryDir FWork;
    // Owns the window of the running test. The pointer newForm returns is borrowed from here and
    // dangles once cleanup has run.
    std::unique_ptr<TForm1> FForm;
    // The application's palette before a test changed it. It serves as the light theme and is what
    // cleanup restores.
    QPalette FLight;
};

QTemporaryDir *tst_Desktop::FHome = nullptr;

namespace {

constexpr quint64 Video = 1;
// Nanoseconds: one second divided by 25 frames is 40,000,000, or 40 ms a frame.
constexpr quint64 FrameOf25 = 40000000;

// A dark theme as the GTK platform theme gives Adwaita-dark.
QPalette darkPalette()
{
    // setColor without a colour group sets the active, inactive and disabled groups alike, so an
    // inactive window keeps these colours too.
    QPalette p;
    const QColor text(238, 238, 236);
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(45, 45, 45));
    p.setColor(QPalette::AlternateBase, QColor(60, 60, 60));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(58, 58, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(21, 83, 158));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(53, 132, 228));
    p.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return p;
}

// The colour most of an area is painted with: what the text in it stands on.
QColor dominant(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() within the image when a widget reaches past the page. If nothing is
    // left, the loops count no pixel and the result is black.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    // Starting below zero lets the first colour counted win. On a tie the colour met first stays,
    // and QHash gives no fixed order.
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor::fromRgb(most);
}

// Gathers a colour for each visible run of text, from two places: the formats stored in the
// document, and those laid over it by a syntax highlighter. The same colour may come back several
// times.
QList<QColor> documentColours(const QTextDocument *document, const QColor &plain)
{
    QList<QColor> colours;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment without a foreground of its own is drawn in the widget's text colour,
            // which the caller passes as plain.
            const QTextCharFormat format = it.fragment().charFormat();
            if (it.fragment().text().trimmed().isEmpty())
                continue;
            colours << (format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : plain);
        }
        // QSyntaxHighlighter puts its colours in the block's layout and not in the fragments, so
        // without this loop highlighted words would be judged by the plain colour only.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                colours << range.format.foreground().color();
        }
    }
    return colours;
}

// One text with the two colours to compare. A document gives one entry for each colour found in
// it.
struct TShownText
{
    // Only identifies the text in a failure message: class name, object name and, for most
    // widgets, the text or its first 40 characters.
    QString what;
    QColor colour;
    QColor background;
};

// Every enabled text of a page with its colour and the colour it is drawn on, read from the
// page rendered as it shows.
QList<TShownText> shownTexts(QWidget *page)
{
    // The page is rendered once and each widget's area is looked up in that image, so a background
    // painted by a parent counts for the child above it.
    const QImage image = page->grab().toImage();
    const auto backgroundOf = [&](QWidget *widget) {
        return dominant(image, QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()));
    };
    QList<TShownText> texts;
    QList<QWidget *> widgets = page->findChildren<QWidget *>();
    // findChildren leaves out the widget it is called on, and the page may itself be one that
    // shows text.
    widgets.prepend(page);
    for (QWidget *widget : widgets) {
        // Visibility is asked relative to the page, so children hidden inside it are skipped.
        // Areas under 4 pixels on a side hold too little to tell a background from.
        if (!widget->isVisibleTo(page) || !widget->isEnabled() || widget->width() < 4 || widget->height() < 4)
            continue;
        const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            // The viewport is measured rather than the whole editor, whose frame and scroll bars
            // would add pixels that no text stands on.
            const QColor background = backgroundOf(edit->viewport());
            for (const QColor &colour : documentColours(edit->document(), edit->palette().color(QPalette::Text)))
                texts.append({name + QLatin1Char(' ') + edit->toPlainText().left(40), colour, background});
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            const QColor background = backgroundOf(plain->viewport());
            for (const QColor &colour : documentColours(plain->document(), plain->palette().color(QPalette::Text)))
                texts.append({name + QLatin1Char(' ') + plain->toPlainText().left(40), colour, background});
        } else if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
            // foregroundRole is asked because a label can be set to draw with another role than
            // WindowText; its palette then gives the colour in use.
            texts.append({name + QLatin1Char(' ') + label->text().left(40), label->palette().color(label->foregroundRole()), backgroundOf(label)});
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()
                   && !qobject_cast<QToolButton *>(widget)) {
            // A tool button fails this branch's condition and matches none of the later ones, so
            // its caption is not collected.
            texts.append({name + QLatin1Char(' ') + button->text(), button->palette().color(button->foregroundRole()), backgroundOf(button)});
        } else if (auto *line = qobject_cast<QLineEdit *>(widget); line && !line->text().isEmpty()) {
            texts.append({name + QLatin1Char(' ') + line->text(), line->palette().color(QPalette::Text), backgroundOf(line)});
        } else if (auto *list = qobject_cast<QListWidget *>(widget); list && list->count() > 0) {
            // A list counts as one text, in its palette's colour, however many rows it has.
            texts.append({name, list->palette().color(QPalette::Text), backgroundOf(list->viewport())});
        }
    }
    return texts;
}

} // namespace

void tst_Desktop::initMain()
{
    // The variables must be set before QApplication is built, since paths and settings may be read
    // from then on. With them, the tests work in a throwaway folder instead of the user's own
    // configuration.
    FHome = new QTemporaryDir;
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
    qputenv("TMPDIR", FHome->path().toLocal8Bit());
}

void tst_Desktop::initTestCase()
{
    // Taken before the first newForm call, which may replace the application's palette.
    FLight = QApplication::palette();
    // Frame times 40 apart except for one jump: after 80 the next frame is due at 120 but comes at
    // 2000. That single hole is the "Gap 1" other tests look for, so changing the list changes
    // what they expect.
    QList<quint64> gap{0, 40, 80, 2000, 2040};
    write("onegap.mkv", ebml::oneFramePerCluster(gap));
    // Has a recording's extension but plain text inside, so it gets as far as the analysis and
    // fails there.
    write("notes.mkv", "not a video at all\n");
}

void tst_Desktop::cleanup()
{
    // Qt Test calls this after each test and each data row, failed ones included. The window goes
    // first, so it is not repainted when the palette changes back.
    FForm.reset();
    QApplication::setPalette(FLight);
}

QString tst_Desktop::write(const QString &name, const QByteArray &content)
{
    // An existing file of that name is replaced. The file closes when the function returns, so the
    // caller can open the returned path at once.
    QFile file(FMedia.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return file.fileName();
}

TForm1 *tst_Desktop::newForm(const QPalette &palette)
{
    // Set before the window is built, so that colours worked out in its constructor already come
    // from this palette.
    QApplication::setPalette(palette);
    FForm = std::make_unique<TForm1>();
    FForm->gp->SetMode(spNone);
    SkipSavePrompt = true;
    FForm->show();
    // Lets the events queued by show() be handled before a test starts to use the window.
    QCoreApplication::processEvents();
    FForm->waTempFolder->SetValue(FWork.path() + QLatin1Char('/'));
    return FForm.get();
}

// ---------------------------------------------------------------------------------------------

void tst_Desktop::pagesReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("page");
    // Two palettes times six pages give twelve rows, with names such as "dark, options".
    for (const bool dark : {false, true}) {
        for (const char *page : {"welcome", "report", "about", "options", "script", "help"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(dark ? "dark" : "light", page))) << dark << QString::fromLatin1(page);
    }
}

// Each text of each page stands out from what it is drawn on at least as the guidelines ask.
void tst_Desktop::pagesReadable()
{
    QFETCH(bool, dark);
    QFETCH(QString, page);
    TForm1 *form = newForm(dark ? darkPalette() : FLight);
    form->resize(1000, 700);
    // The welcome and report rows keep the whole window as the page to read; the other branches
    // narrow it to the page they open.
    QWidget *shown = form;
    if (page == QLatin1String("report")) {
        form->OpenFile(FMedia.filePath("onegap.mkv"));
        QCOMPARE(form->State(), TForm1::stReport);
    } else if (page == QLatin1String("about")) {
        form->caAbout->SetChecked(true);
        shown = form->am->AboutFrame();
    } else if (page == QLatin1String("options")) {
        form->caOptions->SetChecked(true);
        shown = form->OptionsFrame;
    } else if (page == QLatin1String("script")) {
        form->caScript->SetChecked(true);
        shown = form->am->ScriptFrame();
    } else if (page == QLatin1String("help")) {
        form->caHelp->SetChecked(true);
        shown = form->am->HelpForm();
    }
    // A page just opened may still have layout events waiting, and grabbing it before they ran
    // would measure a half-arranged page.
    QCoreApplication::processEvents();
    QVERIFY(shown->isVisible());
    const QList<TShownText> texts = shownTexts(shown);
    // Without this, a page from which nothing was collected would pass, as the loop below would
    // have nothing to check.
    QVERIFY(texts.size() > 1);
    for (const TShownText &text : texts) {
        const double ratio = ContrastRatio(text.colour, text.background);
        QVERIFY2(ratio >= MinimumTextContrast,
                 qPrintable(QStringLiteral("%1: %2 on %3, %4:1").arg(text.what, text.colour.name(), text.background.name()).arg(ratio, 0, 'f', 2)));
    }
}

void tst_Desktop::readableColour_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    // True means the wanted colour must come back untouched, false that it must come back changed.
    // Both directions matter: a colour adjusted without need fails as well.
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("maroon on light grey stays") << QColor(128, 0, 0) << QColor(240, 240, 240) << true;
    QTest::newRow("maroon on dark grey lightens") << QColor(128, 0, 0) << QColor(53, 53, 53) << false;
    QTest::newRow("navy on dark grey lightens") << QColor(0, 0, 128) << QColor(45, 45, 45) << false;
    QTest::newRow("pure red on white darkens") << QColor(255, 0, 0) << QColor(255, 255, 255) << false;
    QTest::newRow("black on black turns white") << QColor(0, 0, 0) << QColor(0, 0, 0) << false;
    QTest::newRow("yellow on white darkens") << QColor(255, 255, 0) << QColor(255, 255, 255) << false;
}

// A colour keeps its hue and only moves as far as reading needs.
void tst_Desktop::readableColour()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(bool, unchanged);
    const QColor shown = ReadableOn(wanted, background);
    QVERIFY2(ContrastRatio(shown, background) >= MinimumTextContrast, qPrintable(shown.name()));
    QCOMPARE(shown == wanted, unchanged);
    // Greys, black and white have no hue (hslHue gives -1), so the comparison is made only when
    // both colours have some saturation; the black on black row skips it. Two degrees are left for
    // rounding to 8-bit channels.
    if (wanted.hslSaturation() > 0 && shown.hslSaturation() > 0)
        QVERIFY(qAbs(shown.hslHue() - wanted.hslHue()) <= 2);
}

void tst_Desktop::quitKeyOnEveryPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("main page") << "main";
    QTest::newRow("script page") << "script";
    QTest::newRow("options page") << "options";
}

// Ctrl+Q quits from every page, with one action behind it.
void tst_Desktop::quitKeyOnEveryPage()
{
    QFETCH(QString, page);
    // When two enabled actions share a key, Qt prints this warning and triggers neither. Failing
    // on it names the cause, and it has to be set before the window creates its actions.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut")));
    TForm1 *form = newForm(FLight);
    // The key is sent to a text field of the page under test, because an editor with the focus
    // sees a key first and could keep it from the window's shortcut.
    QWidget *focus = form->leComment;
    if (page == QLatin1String("script")) {
        form->caScript->SetChecked(true);
        focus = form->am->ScriptFrame()->Editor;
    } else if (page == QLatin1String("options")) {
        form->caOptions->SetChecked(true);
        focus = form->OptionsFrame->EdTolerance;
    }
    form->activateWindow();
    // Qt matches window shortcuts only in the active window, so a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(form));
    focus->setFocus();
    QSignalSpy quit(form->naQuit, &QAction::triggered);
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 1);
    // Retried for a while, since the window may close only once the event loop has run.
    QTRY_VERIFY(!form->isVisible());
}

// Ctrl+, and F10 open the options; Esc leaves them, and the about page too.
void tst_Desktop::optionsKeys()
{
    TForm1 *form = newForm(FLight);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->leComment->setFocus();
    QTest::keyClick(form->leComment, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(form->OptionsFrame->isVisible());
    // The focus widget is looked up again before each key: opening or leaving a page can move the
    // focus, and a key sent to a widget now hidden would prove nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form->OptionsFrame->isVisible());
    // The action's check mark has to follow the page when Esc closes it; otherwise the next key
    // press would switch it the wrong way.
    QVERIFY(!form->caOptions->Checked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(form->OptionsFrame->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(!form->OptionsFrame->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QVERIFY(form->am->AboutFrame()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form->am->AboutFrame()->isVisible());
}

void tst_Desktop::titleNamesTheFile()
{
    TForm1 *form = newForm(FLight);
    QCOMPARE(form->windowTitle(), FullTitle);
    form->OpenFile(FMedia.filePath("onegap.mkv"));
    QCOMPARE(form->windowTitle(), QStringLiteral("onegap.mkv — ") + FullTitle);
    // A file that fails its analysis is named too, and its name replaces the previous one instead
    // of being added to it.
    form->OpenFile(FMedia.filePath("notes.mkv"));
    QCOMPARE(form->windowTitle(), QStringLiteral("notes.mkv — ") + FullTitle);
}

// From the tool bar's left end to the buttons under the report, the report and its timeline on
// the way.
void tst_Desktop::tabFollowsTheReadingOrder()
{
    TForm1 *form = newForm(FLight);
    form->OpenFile(FMedia.filePath("onegap.mkv"));
    QCOMPARE(form->State(), TForm1::stReport);
    QVERIFY(form->secondBtn->isVisible());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->tbOpen->setFocus();
    QList<QWidget *> visited{QApplication::focusWidget()};
    // Twenty steps are meant to go past the last button and round to the start again, which the
    // final check needs. More focusable widgets in the window may call for more steps.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    // The order counts, not adjacency: other widgets may take the focus between two of these.
    const QList<QWidget *> expected{form->tbOpen, form->tbQuit, form->leComment, form->Timeline, form->secondBtn, form->MainBtn};
    int last = -1;
    for (QWidget *widget : expected) {
        // Searching from just after the previous hit means a widget reached too early does not
        // count. One that is missing gives -1, which is not above last and fails.
        const int at = int(visited.indexOf(widget, last + 1));
        QVERIFY2(at > last, qPrintable(widget->objectName() + QStringLiteral(" not reached in order")));
        last = at;
    }
    QCOMPARE(visited.at(visited.indexOf(form->MainBtn) + 1), form->tbOpen);
}

// Return runs the main button wherever the focus is, unless it is on another button.
void tst_Desktop::returnRunsTheButton()
{
    TForm1 *form = newForm(FLight);
    form->OpenFile(FMedia.filePath("onegap.mkv"));
    // A path to a program that does not exist.
    form->waFichiermkvmerge->SetValue(FMedia.filePath("nowhere/mkvmerge"));
    // Nothing may run: the main button opens another file, whose dialog goes at once.
    form->OpenFile(FMedia.filePath("notes.mkv"));
    QCOMPARE(form->MainAction(), form->waOpenFile);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QSignalSpy main(form->MainBtn, &QPushButton::clicked);
    // Armed before the key is sent: the click opens a dialog that would otherwise wait for a user,
    // and the timer dismisses it as soon as events are handled again.
    QTimer::singleShot(0, form->od, &QDialog::reject);
    form->leComment->setFocus();
    QTest::keyClick(form->leComment, Qt::Key_Return);
    QCOMPARE(main.count(), 1);
}

// 1280x800 at twice the scale leaves 640x400, the title bar in it.
void tst_Desktop::smallestWindowFitsAtTwiceTheScale()
{
    TForm1 *form = newForm(FLight);
    // The explicit minimum and the layout's own are combined, the larger in each direction,
    // because either can stop the window from shrinking.
    const QSize smallest = form->minimumSize().expandedTo(form->minimumSizeHint());
    // Of the 640x400 available, this leaves 20 pixels in width and 30 in height for the frame and
    // the title bar.
    QVERIFY2(smallest.width() <= 620 && smallest.height() <= 370,
             qPrintable(QStringLiteral("%1x%2").arg(smallest.width()).arg(smallest.height())));
    form->resize(smallest);
    QCoreApplication::processEvents();
    // The button's right edge is turned into window coordinates, so it must end within the width;
    // the next check does the same for the main button's lower edge.
    QVERIFY(form->tbQuit->mapTo(form, QPoint(form->tbQuit->width(), 0)).x() <= form->width());
    QVERIFY(form->MainBtn->mapTo(form, QPoint(0, form->MainBtn->height())).y() <= form->height());
    // A page drawn larger than the window scrolls into view rather than lose its edges.
    auto *panel = qobject_cast<QScrollArea *>(form->am->PagePanel());
    QVERIFY(panel);
    for (TCheckAction *page : {form->caOptions, form->caAbout, form->caScript}) {
        page->SetChecked(true);
        QCoreApplication::processEvents();
        QWidget *sheet = form->am->PageSheet();
        // Only direct children are taken, as their geometry is in the sheet's own coordinates;
        // that of deeper widgets is relative to another parent.
        for (QWidget *shown : sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (shown->isVisible())
                QVERIFY2(sheet->rect().contains(shown->geometry()), qPrintable(page->objectName()));
        }
        // At the smallest size each of these pages must have something to scroll to in at least
        // one direction.
        QVERIFY(panel->horizontalScrollBar()->maximum() > 0 || panel->verticalScrollBar()->maximum() > 0);
    }
    // The options are opened afresh at a normal size, where the page must fit whole: both scroll
    // ranges are then zero.
    form->caScript->SetChecked(false);
    form->resize(1000, 700);
    QCoreApplication::processEvents();
    form->caOptions->SetChecked(true);
    QCoreApplication::processEvents();
    QCOMPARE(panel->verticalScrollBar()->maximum(), 0);
    QCOMPARE(panel->horizontalScrollBar()->maximum(), 0);
}

void tst_Desktop::menusHaveMnemonicsAndTheFolderEntry()
{
    TForm1 *form = newForm(FLight);
    for (QMenu *menu : {form->FileMenu, form->EditMenu, form->ToolsMenu, form->HelpMenu}) {
        // Emitted by hand so that whatever the menu does just before opening takes place without a
        // real popup on screen.
        emit menu->aboutToShow();
        // One set for each menu: a letter may serve again in another menu but not twice in the
        // same one.
        QSet<QChar> letters;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            // The shortcut follows a tab in the entry's text, so "&Open\tCtrl+O" is cut down to
            // "&Open".
            const QString text = entry->text().section(QLatin1Char('\t'), 0, 0);
            // A doubled ampersand is how Qt writes a literal one, hence the second character of
            // the pattern. In "E&xit" the match is at 1 and the letter is x.
            const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            QVERIFY2(at >= 0, qPrintable(text));
            // Mnemonics ignore case, so "&Copy" and "s&cript" in one menu would clash.
            const QChar letter = text.at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text));
            letters.insert(letter);
        }
    }
    QVERIFY(form->FileMenu->actions().contains(form->OpenFolderAction));
    QCOMPARE(form->OpenFolderAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // An entry stands for its action and shows its shortcut; the action keeps its caption.
    QAction *quit = form->FileMenu->actions().constLast();
    // The menu entry is a separate QAction that carries its original in the "source" property.
    // That is why the entry can have a mnemonic and a shortcut in its text while the original's
    // caption stays plain.
    QCOMPARE(quit->property("source").value<QAction *>(), form->naQuit);
    QVERIFY(quit->text().endsWith(QLatin1Char('\t') + QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText)));
    QCOMPARE(form->naQuit->text(), QStringLiteral("Quitter"));
    QSignalSpy quitting(form->naQuit, &QAction::triggered);
    quit->trigger();
    QCOMPARE(quitting.count(), 1);
}

// Every recording first, each pattern once.
void tst_Desktop::openDialogFilters()
{
    TForm1 *form = newForm(FLight);
    const QStringList filters = form->od->nameFilters();
    QCOMPARE(filters.size(), 4);
    for (const char *pattern : {"*.mkv", "*.mka", "*.mk3d", "*.webm", "*.ts", "*.m2ts", "*.mts"})
        QVERIFY2(filters.first().contains(QLatin1String(pattern)), pattern);
    for (const QString &filter : filters) {
        // Takes the patterns out of the parentheses: "Tous les fichiers (*)" becomes "*)", then
        // "*", a list of one.
        const QStringList patterns = filter.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
        // A set drops duplicates, so the sizes differ as soon as a pattern is listed twice.
        QCOMPARE(QSet<QString>(patterns.begin(), patterns.end()).size(), patterns.size());
        QCOMPARE(filter.count(QLatin1Char('(')), 1);
    }
    QCOMPARE(filters.last(), QStringLiteral("Tous les fichiers (*)"));
}

// Stopped before its end, a repair leaves the report as it was and offers itself again.
void tst_Desktop::interruptedRepairKeepsTheReport()
{
    TForm1 *form = newForm(FLight);
    form->OpenFile(FMedia.filePath("onegap.mkv"));
    QCOMPARE(form->State(), TForm1::stReport);
    if (!MkvmergeFound)
        QSKIP("no mkvmerge");
    // Cancelling from the hook, before the job gets going, makes the interruption certain instead
    // of a race against a repair of a tiny file.
    form->OnJobStarting = [](TRecordingJob &job) { job.Control.Cancel = true; };
    form->naFix->Execute();
    QCOMPARE(form->State(), TForm1::stRepairInterrupted);
    // The notice comes at the head of the pane, and the gap list of the earlier report must still
    // follow it.
    QVERIFY(form->leComment->toPlainText().startsWith(QStringLiteral("La réparation a été interrompue par l'utilisateur.")));
    QVERIFY(form->leComment->toPlainText().contains(QStringLiteral("Gap 1 : ")));
    QVERIFY(form->Timeline->isVisible());
    QCOMPARE(form->MainAction(), form->naFix);
    QVERIFY(form->MainBtn->isVisible());
    QVERIFY(form->naFix->isEnabled());
    // No output may remain beside the source, where it could be taken for a finished repair.
    QVERIFY(!QFileInfo::exists(FMedia.filePath("onegap_fixed.mkv")));
}

// The analysis's own reason shows under the window's sentence.
void tst_Desktop::notARecordingSaysWhy()
{
    TForm1 *form = newForm(FLight);
    form->OpenFile(FMedia.filePath("notes.mkv"));
    QCOMPARE(form->State(), TForm1::stAnalysisError);
    const QString detail = form->FJob->ErrorDetail();
    // Checked first, because with an empty detail the comparison below would only look for the
    // line breaks.
    QVERIFY(!detail.isEmpty());
    QVERIFY2(form->leComment->RichText().endsWith(QStringLiteral("<br><br>") + EscapeLinkMarkup(detail)),
             qPrintable(form->leComment->RichText()));
}

// A path copied as text pastes as a copied file does.
void tst_Desktop::pastedTextPath()
{
    TForm1 *form = newForm(FLight);
    const QString film = FMedia.filePath("onegap.mkv");
    QGuiApplication::clipboard()->setText(film);
    // Runs on every way out, a failed check or the skip included, so the test's path does not stay
    // on the clipboard.
    const auto cleared = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
    // Some sessions do not let a program use the clipboard; reading the text back tells that apart
    // from a failure of the window.
    if (QGuiApplication::clipboard()->text() != film)
        QSKIP("no clipboard in this session");
    // Called directly, as the window has no real change of focus here to make it look at the
    // clipboard again.
    form->applicationActivate();
    QVERIFY(form->naPasteFile->isEnabled());
    form->naPasteFile->Execute();
    QCOMPARE(form->State(), TForm1::stReport);
    QCOMPARE(form->FJob->FileName(), film);
    // A text that names no file, or no recording, is not pasted.
    for (const QString &text : {QStringLiteral("hello"), FMedia.filePath("missing.mkv"), FMedia.path()}) {
        // Three refusals: a plain word, a path with the right extension but no file, and a folder
        // that does exist.
        QGuiApplication::clipboard()->setText(text);
        form->applicationActivate();
        QVERIFY2(!form->naPasteFile->isEnabled(), qPrintable(text));
    }
}

// The legend names each colour the strip shows; Left and Right walk the gaps from the keyboard.
void tst_Desktop::timelineLegendAndKeys()
{
    TForm1 *form = newForm(FLight);
    form->OpenFile(FMedia.filePath("onegap.mkv"));
    QLabel *legend = form->ReportPane->Legend;
    QVERIFY(legend->isVisible());
    for (TTimelineShape::TKind kind : {TTimelineShape::skRecording, TTimelineShape::skHole})
        QVERIFY(legend->text().contains(TimelineColor(kind)));
    // Kinds this recording does not contain must stay out of the legend.
    for (TTimelineShape::TKind kind : {TTimelineShape::skKeptHole, TTimelineShape::skJump, TTimelineShape::skIncomplete})
        QVERIFY(!legend->text().contains(TimelineColor(kind)));
    QVERIFY(legend->text().contains(QStringLiteral("gap retiré")));
    QSignalSpy gaps(form->Timeline, &TTimeline::HoleClicked);
    QTest::keyClick(form->Timeline, Qt::Key_Right);
    QTest::keyClick(form->Timeline, Qt::Key_Right);
    QCOMPARE(gaps.count(), 2);
    // The recording has one gap, so the second Right has nowhere else to go and reports index 0
    // again. Indexes start at 0 while the report numbers from 1, hence "Gap 1" below.
    QCOMPARE(gaps.at(1).at(0).toInt(), 0);
    QVERIFY(form->leComment->textCursor().selectedText().startsWith(QStringLiteral("Gap 1 : ")));
    form->OpenFile(FMedia.filePath("notes.mkv"));
    QVERIFY(!legend->isVisible());
}

// A window program has no terminal to write to: WriteLn shows under the editor.
void tst_Desktop::scriptOutputInItsPane()
{
    TForm1 *form = newForm(FLight);
    form->caScript->SetChecked(true);
    TScriptFrame *frame = form->am->ScriptFrame();
    // Write leaves the line open and WriteLn ends it, so the first two calls share a line; the
    // third shows that a number is turned into text. The result is "one two", a line break, then
    // "3" and another.
    frame->Editor->setPlainText(QStringLiteral("begin\n  Write('one ');\n  WriteLn('two');\n  WriteLn(3);\nend."));
    frame->ExecuteBtnClick();
    const QString shown = frame->Memo->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("one two\n3\n")), qPrintable(shown));
}

void tst_Desktop::numbersInTheInterfaceLanguage_data()
{
    QTest::addColumn<bool>("english");
    // The opening parenthesis and the closing space pin the whole number: "(1,500 " would not
    // match 11,500 or 1,5000.
    QTest::addColumn<QString>("bytes");
    QTest::newRow("English") << true << "(1,500 ";
    QTest::newRow("French") << false << "(1.500 ";
}

// Every number of the report groups its thousands as the interface's language does.
void tst_Desktop::numbersInTheInterfaceLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, bytes);
    using namespace ebml;
    // Two frames of 40 ms, at 0 and 40, with 1500 zero bytes between their clusters. The frames
    // follow on without a hole, so the damage is the only thing wrong, and its size is large
    // enough to need a thousands separator.
    const QString damaged = write("garbage.mkv", header() + segment(info(1000000, 80.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                                 + cluster(0, simpleBlock(Video, 0)) + QByteArray(1500, char(0))
                                                                 + cluster(40, simpleBlock(Video, 0))));
    TRecordingJob job(damaged, TJobSettings());
    // Set before Analyse, so that the job already has the test's folder when it starts.
    job.Settings.TempFolder = FWork.path() + QLatin1Char('/');
    QVERIFY(job.Analyse());
    // Pins the count to exactly the bytes inserted, so a failure below concerns the formatting and
    // not the analysis.
    QCOMPARE(job.Analysis()->SkippedBytes, int64_t(1500));
    // The language is passed as an argument, so both rows run without switching that of the
    // interface.
    const QString report = AnalysisMarkup(job, english, QString());
    QVERIFY2(report.contains(bytes), qPrintable(report));
}

QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
