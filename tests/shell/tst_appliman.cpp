/*
 * Drives the application manager inside a shown main window and checks what reaches the pages, the
 * macro recorder and the desktop. Apart from the last test, each one builds a fresh Window,
 * triggers actions or calls link handlers directly, then compares visible pages, recorded script
 * lines or captured addresses. AddressCatcher and FakeOpener stand between the program and the
 * desktop, so they are created before the Window and outlive it. Results that depend on the window
 * system or on an outside opener are polled with the QTRY macros.
 */
#include "shell/uCvAppliMan.h"
#include "shell/uOptionsFrame.h"

#include "actions/uCvScript.h"
#include "actions/uSuperAction.h"
#include "platform/PlatformLauncher.h"

#include "FakeOpener.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

// Takes the addresses that the program hands to the desktop instead of a browser or mail program.
class AddressCatcher : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices calls the handler by its slot name, which is why open() is a slot taking a
    // QUrl. The "file" scheme is caught as well, so that a local file handed over by mistake shows
    // up in the list instead of going unnoticed.
    AddressCatcher()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // The handlers are registered for the whole process, so they are taken back here to leave
    // later tests with the normal handling.
    ~AddressCatcher() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Addresses in order of arrival. They are stored fully encoded, so a test can compare escapes
    // such as %20 literally.
    QStringList opened;
    // Without xdg-open on the PATH the addresses go through Qt's services, caught here.
    FakeOpener noOpener{FakeOpener::Missing};

public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

namespace {

// A main window set up as the program's: the manager with its built-in actions, the options page,
// and a list of its own with one action of each typed class, bound to the options page the way
// the window binds them.
struct Window
{
    // The window gets its central widget before SetWinControl, since the page panel is expected as
    // a child of that widget. The fixture's own list is then tied to the manager's script and
    // switch, which puts its actions into the same macro as the built-in ones.
    Window()
    {
        window.resize(725, 466);
        window.setCentralWidget(new QWidget);
        options = new TOptionsFrame(&window);
        am = new TCvAppliMan(&window);
        am->CreateDefaultActions();
        am->Loaded();
        am->SetWinControl(&window);
        options->resize(697, 361);
        am->SetOptionsFrame(options);
        am->SetOptionsCloseVisible(true);
        // Titles and addresses are paired by position: the first title links to the first address.
        // Tests that need other pairs set both lists again.
        am->SetTitreUses({QStringLiteral("mkvmerge")});
        am->SetUrlUses({DefaultMuxerDownloadPage()});

        al = new TCvActionList(&window);
        ping = new TNopeAction(QStringLiteral("naPing"), al);
        ping->ScriptName = QStringLiteral("Ping");
        // Counting the calls lets a test tell that the action was applied, since this action has
        // no value to look at.
        ping->OnApply = [this] { ++pings; };
        folder = new TWidestringAction(QStringLiteral("waSaveFolder"), al);
        folder->ScriptName = QStringLiteral("SaveFolder");
        tolerance = new TIntegerAction(QStringLiteral("iaTolerance"), al);
        tolerance->ScriptName = QStringLiteral("Tolerance");
        // One half of a two-way binding: a value set by a script or a switch is written to the
        // field. The other half is the EdToleranceExit connection below, which passes what was
        // typed back to the action.
        tolerance->OnApply = [this](int value) { options->EdTolerance->setText(QString::number(value)); };
        enchainer = new TBooleanAction(QStringLiteral("baEnchainer"), al);
        enchainer->ScriptName = QStringLiteral("Enchainer");
        enchainer->OnApply = [this](bool value) { options->cbEnchainer->setChecked(value); };
        al->SetPascalScript(am->GetScript());
        al->SetSwitch(am->GetSwitch());
        QObject::connect(options, &TOptionsFrame::EdToleranceExit, options, [this] {
            bool ok = false;
            const int value = options->EdTolerance->text().toInt(&ok);
            // Text that is not a whole number, an empty field included, falls back to 500: "250"
            // gives 250, "abc" gives 500.
            tolerance->SetValue(ok ? value : 500);
        });
        // Connected to clicked, which setChecked() does not emit. When OnApply above sets the box,
        // nothing comes back to SetValue, so the two directions cannot call each other in a loop.
        QObject::connect(options->cbEnchainer, &QCheckBox::clicked, options,
                         [this](bool checked) { enchainer->SetValue(checked); });

        window.show();
    }
    // Ends a recording that is still running, as pageToggling leaves one. The destructor's body
    // runs before the members are destroyed, so the window and the script page still exist at this
    // point.
    ~Window() { am->ScriptFrame()->BitBtn2Click(); }

    // Returns the calls of a recording in progress by skipping its two opening lines, the dated
    // comment and "begin". With nothing recorded mid(2) gives an empty list. After BitBtn2Click
    // the text also has a final "end.", which this function would return as a call.
    QStringList RecordedCalls() const
    {
        const QStringList lines = am->ScriptFrame()->Editor->toPlainText().split(QLatin1Char('\n'));
        return lines.mid(2);
    }

    // Held by value, while the objects below are raw pointers that receive this window, or the
    // list al, when they are created. Window deletes none of them itself.
    QMainWindow window;
    TOptionsFrame *options;
    TCvAppliMan *am;
    TCvActionList *al;
    TNopeAction *ping;
    TWidestringAction *folder;
    TIntegerAction *tolerance;
    TBooleanAction *enchainer;
    int pings = 0;
};

} // namespace

class TestAppliMan : public QObject
{
    Q_OBJECT

private slots:
    void applicationStrings();
    void builtInActions();
    void pagesFillTheWindow();
    void pageToggling_data();
    void pageToggling();
    void aboutText_data();
    void aboutText();
    void linkHints_data();
    void linkHints();
    void openingAddresses_data();
    void openingAddresses();
    void eMail();
    void unconfiguredPagesHaveNoLink_data();
    void unconfiguredPagesHaveNoLink();
    void linksReachTheDesktop_data();
    void linksReachTheDesktop();
    void failureToOpenIsReported_data();
    void failureToOpenIsReported();
    void windowBounds();
    void quitClosesTheWindow();
    void macroRecordedAndReplayed();
    void ownerThatIsNoWindow();
};

// The title is the name, the version and the language joined by spaces. A new version number also
// has to be entered in aboutText, in the mail subjects of eMail and in the title expected here.
void TestAppliMan::applicationStrings()
{
    Window w;
    QCOMPARE(VersionNumber, QStringLiteral("2.4.4"));
    QCOMPARE(LanguageCode, QStringLiteral("Fr"));
    QCOMPARE(FullTitle, QStringLiteral("Timeweld 2.4.4 Fr"));
    // The build's own day, not a fixed one.
    const QDate built = QDate::fromString(ReleaseDate, Qt::ISODate);
    // The date must be in ISO form, year-month-day. Only its range is checked: from 2024 up to
    // today.
    QVERIFY2(built.isValid(), qPrintable(ReleaseDate));
    QVERIFY(built <= QDate::currentDate());
    QVERIFY(built.year() >= 2024);
}

void TestAppliMan::builtInActions()
{
    Window w;
    // One row for each built-in action, found through the manager's own pointer. An empty key
    // sequence means that the action must have no shortcut.
    struct Expected { TCustomAbstractAction *action; const char *script; const char *caption; QKeySequence key; };
    const Expected table[] = {
        {w.am->caScript, "Script", "Script", QKeySequence(Qt::Key_F12)},
        {w.am->caHelp, "Help", "Aide", QKeySequence(Qt::Key_F1)},
        {w.am->caAbout, "About", "A propos", QKeySequence(Qt::Key_F11)},
        {w.am->caOptions, "Options", "Options", QKeySequence(Qt::Key_F10)},
        {w.am->caCustom, "Custom", "Frame Personnalisée", QKeySequence(Qt::ALT | Qt::Key_F10)},
        {w.am->naQuit, "Quit", "Quitter", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {w.am->naEMail, "EMail", "E-mail", QKeySequence(Qt::ALT | Qt::Key_F5)},
        {w.am->naHomePage, "HomePage", "Homepage", QKeySequence(Qt::ALT | Qt::Key_F6)},
        {w.am->raFormSave, "FormSave", "", QKeySequence()},
    };
    for (const Expected &e : table) {
        QVERIFY(e.action);
        QCOMPARE(e.action->ScriptName, QLatin1String(e.script));
        // The captions hold accented letters and are read as UTF-8; the script names are plain
        // ASCII, for which Latin-1 is enough.
        QCOMPARE(e.action->Caption(), QString::fromUtf8(e.caption));
        QCOMPARE(e.action->shortcut(), e.key);
        // The saved window bounds are the one built-in value applied at loading; the other eight
        // actions must have the flag off.
        QCOMPARE(e.action->ApplyWhenLoad, e.action == w.am->raFormSave);
    }
    // Counts the switches that belong to the manager itself. The table is shared with the
    // fixture's list, so entries of that list, and entries without an action, add 0. The total
    // equals the number of rows in the table above.
    int switches = 0;
    for (const TCvSwitch::TSwitchEntry &entry : w.am->GetSwitch()->SwitchTable)
        switches += entry.Action && entry.Action->ActionList() == w.am;
    QCOMPARE(switches, 9);
    QCOMPARE(w.am->GetScript(), w.am->ScriptFrame()->CvScript);
}

// Checks the layout rules of the pages after a resize. The panel covers the central widget, the
// script page covers the panel, the about page keeps its size and is centred, and the options page
// keeps a margin of 16 pixels.
void TestAppliMan::pagesFillTheWindow()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QWidget *central = w.window.centralWidget();
    QCOMPARE(w.am->PagePanel()->parentWidget(), central);
    QCOMPARE(w.am->PagePanel()->geometry(), central->rect());
    QVERIFY(w.am->PagePanel()->isHidden());

    w.window.resize(1000, 700);
    // Polled because the panel follows the window only once the resize has been processed. The
    // sizes below are read after this, so they belong to the new layout.
    QTRY_COMPARE(w.am->PagePanel()->geometry(), central->rect());
    const QSize panel = w.am->PagePanel()->size();
    TAboutFrame *about = w.am->AboutFrame();
    QCOMPARE(about->pos(), QPoint((panel.width() - about->width()) / 2, (panel.height() - about->height()) / 2));
    // The width loses 32, twice the margin of 16: a panel of 1000 by 700 gives an options page of
    // 968 by 668.
    QCOMPARE(w.options->geometry(), QRect(16, 16, panel.width() - 32, panel.height() - 32));
    QCOMPARE(w.am->ScriptFrame()->geometry(), QRect(QPoint(0, 0), panel));
    // The link measures 180 by 40 and stays 16 pixels from the right and bottom edges, hence 196
    // and 56. On a page of 968 by 668 it starts at 772, 612.
    QCOMPARE(w.am->OptionsCloseLink()->geometry(),
             QRect(w.options->width() - 196, w.options->height() - 56, 180, 40));
    // QRect's bottomRight() is the last pixel inside the rectangle, so one is added to each
    // coordinate to get the edge itself.
    QCOMPARE(about->leClose->geometry().bottomRight() + QPoint(1, 1),
             QPoint(about->width() - 16, about->height() - 16));
}

// A step is the internal id of an action, "link:" followed by the name of a custom link, or
// "closeHelp". The visible column lists page names separated by spaces, and the recorded column
// holds macro lines with their indent of four spaces.
void TestAppliMan::pageToggling_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QStringList>("recorded");

    // The script page gives way to the options page, and its own toggling is not recorded: two
    // steps leave a single line.
    QTest::newRow("F10 over the script page") << QStringList{"caScript", "caOptions"} << "options"
                                              << QStringList{"    setOptions(True);"};
    QTest::newRow("F10 again uncovers the window") << QStringList{"caScript", "caOptions", "caOptions"} << ""
                                                   << QStringList{"    setOptions(True);", "    setOptions(False);"};
    // Here the options page is hidden because the script page replaces it, not by its own action,
    // so no setOptions(False) follows.
    QTest::newRow("F12 over the options page") << QStringList{"caOptions", "caScript"} << "script"
                                               << QStringList{"    setOptions(True);"};
    QTest::newRow("F12 twice leaves no line") << QStringList{"caScript", "caScript"} << "" << QStringList{};
    // Help is a window of its own and does not take the place of a page, so both stay visible.
    QTest::newRow("F1 over the about page") << QStringList{"caAbout", "caHelp"} << "about help"
                                            << QStringList{"    setAbout(True);", "    setHelp(True);"};
    QTest::newRow("F11 twice") << QStringList{"caAbout", "caAbout"} << ""
                               << QStringList{"    setAbout(True);", "    setAbout(False);"};
    QTest::newRow("about close link") << QStringList{"caAbout", "link:closeAbout"} << ""
                                      << QStringList{"    setAbout(True);", "    setAbout(False);"};
    QTest::newRow("options close link") << QStringList{"caOptions", "link:closeOptions"} << ""
                                        << QStringList{"    setOptions(True);", "    setOptions(False);"};
    // The manager has no link of this name; the page stays open and nothing is added to the macro.
    QTest::newRow("unknown link does nothing") << QStringList{"caAbout", "link:closeScript"} << "about"
                                               << QStringList{"    setAbout(True);"};
    QTest::newRow("help close box") << QStringList{"caHelp", "closeHelp"} << ""
                                    << QStringList{"    setHelp(True);", "    setHelp(False);"};
}

void TestAppliMan::pageToggling()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, visible);
    QFETCH(QStringList, recorded);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Recording has to start before the first step, otherwise RecordedCalls() would have no lines
    // to compare.
    w.am->ScriptFrame()->BitBtn1Click();
    for (const QString &step : steps) {
        // mid(5) cuts off the prefix: "link:closeAbout" becomes "closeAbout". A step that is
        // neither a link nor "closeHelp" must be the id of an existing action, since the result of
        // the lookup is used directly.
        if (step.startsWith(QLatin1String("link:")))
            w.am->CustomLinkClick(step.mid(5));
        else if (step == QLatin1String("closeHelp"))
            w.am->HelpForm()->close();
        else
            w.am->FindByInternalId(step)->trigger();
    }
    const QStringList shown = visible.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(w.am->ScriptFrame()->isVisible(), shown.contains(QLatin1String("script")));
    QCOMPARE(w.am->AboutFrame()->isVisible(), shown.contains(QLatin1String("about")));
    QCOMPARE(w.options->isVisible(), shown.contains(QLatin1String("options")));
    QCOMPARE(w.am->HelpForm()->isVisible(), shown.contains(QLatin1String("help")));
    // The panel is shown exactly when one of its three pages is. Help is left out because it opens
    // outside the panel.
    QCOMPARE(w.am->PagePanel()->isVisible(), shown.contains(QLatin1String("script"))
                                                 || shown.contains(QLatin1String("about"))
                                                 || shown.contains(QLatin1String("options")));
    // Each action's checked state must agree with its page however the page was closed, by key, by
    // link or by the window's close box. If they differed, the next key press would toggle the
    // wrong way.
    QCOMPARE(w.am->caScript->Checked(), shown.contains(QLatin1String("script")));
    QCOMPARE(w.am->caAbout->Checked(), shown.contains(QLatin1String("about")));
    QCOMPARE(w.am->caOptions->Checked(), shown.contains(QLatin1String("options")));
    QCOMPARE(w.am->caHelp->Checked(), shown.contains(QLatin1String("help")));
    QCOMPARE(w.RecordedCalls(), recorded);
}

// The expected text is put together from a fixed head and tail with the sentence about used
// programs between them. The mark %date% is replaced in aboutText() by the release date, which
// differs from build to build.
void TestAppliMan::aboutText_data()
{
    QTest::addColumn<QStringList>("titres");
    QTest::addColumn<QString>("expected");
    const QString tail = QStringLiteral(
        "Sa dernière mise à jour a été faite le %date%. <br><br>Pour avoir de l'aide sur son utilisation ou "
        "obtenir des mises à jour, visitez la <url https://corvell.example/timeweld/>homepage</url> ou parcourez "
        "la <url https://corvell.example/timeweld/documentation/>documentation</url> de Timeweld. Pour signaler "
        "des bugs ou faire des suggestions, intervenez sur le <url https://corvell.example/forum/timeweld/>forum "
        "</url>de Timeweld.</Font>");
    const QString head = QStringLiteral("<Arial>Le Programme Timeweld a été écrit par <b>Corvell</b>. ");
    // aboutText() supplies two addresses for every row, so this row also shows that the number of
    // titles decides how many links appear; the second address is ignored.
    QTest::newRow("one program used")
        << QStringList{QStringLiteral("mkvmerge")}
        << head + QStringLiteral("Il utilise <url https://mkvtoolnix.download/downloads.html>mkvmerge</url>.<br><br>")
               + tail;
    // The percent sign in the second title must come through unchanged, whatever placeholders are
    // used to build the sentence.
    QTest::newRow("two programs used")
        << QStringList{QStringLiteral("mkvmerge"), QStringLiteral("100%")}
        << head + QStringLiteral("Il utilise <url https://mkvtoolnix.download/downloads.html>mkvmerge</url>, "
                                 "<url https://corvell.example/percent>100%</url>.<br><br>")
               + tail;
    // Without titles the line breaks disappear along with the sentence, so the tail follows the
    // head directly.
    QTest::newRow("no uses sentence") << QStringList{} << head + tail;
}

void TestAppliMan::aboutText()
{
    QFETCH(QStringList, titres);
    QFETCH(QString, expected);
    Window w;
    // These values replace what the fixture has already set, so the page must be built from the
    // current values and not from those present at start-up.
    w.am->SetHomePageUrl("https://corvell.example/timeweld/");
    w.am->SetDocumentationUrl("https://corvell.example/timeweld/documentation/");
    w.am->SetForumUrl("https://corvell.example/forum/timeweld/");
    w.am->SetTitreUses(titres);
    w.am->SetUrlUses({DefaultMuxerDownloadPage(), QStringLiteral("https://corvell.example/percent")});
    w.am->caAbout->trigger();
    TAboutFrame *about = w.am->AboutFrame();
    QCOMPARE(about->leInfos->RichText(), expected.replace(QStringLiteral("%date%"), ReleaseDate));
    QCOMPARE(about->labTitre->text(), QStringLiteral("Timeweld 2.4.4 Fr"));
    QCOMPARE(about->leClose->RichText(),
             QStringLiteral("Tapez F11 pour quitter cette page ou <link closeAbout>cliquez ici</link>."));
    QCOMPARE(w.am->OptionsCloseLink()->RichText(),
             QStringLiteral("Tapez F10 pour quitter cette page ou <link closeOptions>cliquez ici</link>."));
}

void TestAppliMan::linkHints_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hint");
    const QString close = QStringLiteral("Cliquez pour fermer cette page\r\net retourner à l'application");
    QTest::newRow("web") << "url" << "https://corvell.example/" << "Ouvrir le site web https://corvell.example/";
    QTest::newRow("mail") << "mail" << "a@corvell.example" << "Envoyer un e-mail à a@corvell.example";
    QTest::newRow("close about") << "link" << "closeAbout" << close;
    QTest::newRow("close options") << "link" << "closeOptions" << close;
    QTest::newRow("other custom link") << "link" << "fix" << "";
}

// Calls the hint callbacks as the link controls would. They answer through the string passed in,
// which starts empty, so an unknown link must leave it empty.
void TestAppliMan::linkHints()
{
    QFETCH(QString, kind);
    QFETCH(QString, link);
    QFETCH(QString, hint);
    Window w;
    QString given;
    if (kind == QLatin1String("url"))
        w.am->AboutFrame()->leInfos->OnUrlHint(link, given);
    else if (kind == QLatin1String("mail"))
        w.am->AboutFrame()->leInfos->OnMailHint(link, given);
    else
        w.am->OptionsCloseLink()->OnCustomLinkHint(link, given);
    QCOMPARE(given, hint);
}

// Only web addresses may be passed on by a click on a url link. A program path or a file address
// is dropped without being opened, which an empty list expresses.
void TestAppliMan::openingAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("web page") << "https://corvell.example/timeweld/"
                              << QStringList{"https://corvell.example/timeweld/"};
    QTest::newRow("final copyright sign dropped") << QStringLiteral("http://corvell.example/a\u00A9")
                                                  << QStringList{"http://corvell.example/a"};
    QTest::newRow("local program is not run") << "/usr/bin/xterm" << QStringList{};
    QTest::newRow("file address is not opened") << "file:///etc/passwd" << QStringList{};
}

void TestAppliMan::openingAddresses()
{
    QFETCH(QString, address);
    QFETCH(QStringList, opened);
    AddressCatcher catcher;
    Window w;
    w.am->AboutFrame()->leInfos->OnUrlClick(address);
    // Compared without waiting: with no opener on the PATH, the address goes through Qt to the
    // catcher's slot during the click itself.
    QCOMPARE(catcher.opened, opened);
}

// Sends one mail from the action and one from a link, then opens the home page, and compares the
// three addresses in that order. The subject carries the full program title.
void TestAppliMan::eMail()
{
    AddressCatcher catcher;
    Window w;
    w.am->SetHomePageUrl("https://corvell.example/timeweld/");
    w.am->naEMail->trigger();
    // The question mark and the equals signs belong to the address here and must be encoded as %3F
    // and %3D. Left as they are, "cc" would be read as a separate field of the mail.
    w.am->AboutFrame()->leInfos->OnMailClick(QStringLiteral("x@corvell.example?cc=y@corvell.example"));
    w.am->naHomePage->trigger();
    QCOMPARE(catcher.opened,
             (QStringList{"mailto:timeweld@corvell.example?subject=A%20propos%20de%20Timeweld%202.4.4%20Fr&body=",
                          "mailto:x@corvell.example%3Fcc%3Dy@corvell.example?subject=A%20propos%20de%20Timeweld"
                          "%202.4.4%20Fr&body=",
                          "https://corvell.example/timeweld/"}));
    // Reserved characters in subject and body are escaped so that they cannot split the fields: a
    // space gives %20, "&" gives %26, "=" gives %3D, "é" gives its two UTF-8 bytes %C3%A9 and a
    // line feed gives %0A.
    QCOMPARE(TCvAppliMan::MailUrl(QStringLiteral("a@b.example"), QStringLiteral("x & y=é"), QStringLiteral("l1\nl2"))
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("mailto:a@b.example?subject=x%20%26%20y%3D%C3%A9&body=l1%0Al2"));
}

// Lists what the about page says when some addresses are missing. The documentation is always
// offered: without an address, or with a local path, it becomes the custom link "doc" instead of a
// web link. The phrases about the home page and the forum are left out when they have no address.
void TestAppliMan::unconfiguredPagesHaveNoLink_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("documentation");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("help");

    const QString ask = QStringLiteral("Pour avoir de l'aide sur son utilisation ou obtenir des mises à jour, ");
    QTest::newRow("nothing configured") << "" << "" << ""
        << ask + "parcourez la <link doc>documentation</link> de Timeweld.</Font>";
    QTest::newRow("installed manual") << "" << "/usr/share/doc/timeweld/README.md" << ""
        << ask + "parcourez la <link doc>documentation</link> de Timeweld.</Font>";
    QTest::newRow("home page only") << "https://timeweld.example.org/" << "" << ""
        << ask + "visitez la <url https://timeweld.example.org/>homepage</url> ou parcourez la "
                 "<link doc>documentation</link> de Timeweld.</Font>";
    QTest::newRow("forum only") << "" << "" << "https://forum.example.org/"
        << ask + "parcourez la <link doc>documentation</link> de Timeweld. Pour signaler des bugs ou faire des "
                 "suggestions, intervenez sur le <url https://forum.example.org/>forum </url>de Timeweld.</Font>";
}

void TestAppliMan::unconfiguredPagesHaveNoLink()
{
    QFETCH(QString, home);
    QFETCH(QString, documentation);
    QFETCH(QString, forum);
    QFETCH(QString, help);

    Window w;
    w.am->SetHomePageUrl(home);
    w.am->SetDocumentationUrl(documentation);
    w.am->SetForumUrl(forum);
    const QString text = w.am->AboutText();
    // Only the end of the text is compared, because its beginning holds the release date and the
    // used programs, which aboutText() covers.
    QVERIFY2(text.endsWith(help), qPrintable(text));
    QVERIFY(!text.contains("<url >"));
    // The home page action, its switch and the status bar's link go with the address.
    QCOMPARE(w.am->naHomePage->isEnabled(), !home.isEmpty());

    QString hint;
    // The hint tells where the link will lead: to the configured document, or to the help page
    // when there is none.
    w.am->AboutFrame()->leInfos->OnCustomLinkHint("doc", hint);
    QCOMPARE(hint, documentation.isEmpty() ? QStringLiteral("Afficher la page d'aide")
                                           : "Ouvrir la documentation " + documentation);
}

void TestAppliMan::linksReachTheDesktop_data()
{
    QTest::addColumn<QString>("documentation");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("opened");
    // True where the click must open the program's own help page instead of handing an address to
    // the desktop.
    QTest::addColumn<bool>("helpShown");

    QTest::newRow("mkvmerge's download page") << "" << "url" << DefaultMuxerDownloadPage()
        << QStringList{"https://mkvtoolnix.download/downloads.html"} << false;
    QTest::newRow("installed manual") << "/usr/share/doc/timeweld/README.md" << "link" << "doc"
        << QStringList{"/usr/share/doc/timeweld/README.md"} << false;
    QTest::newRow("documentation on the web") << "https://timeweld.example.org/doc/" << "url"
        << "https://timeweld.example.org/doc/" << QStringList{"https://timeweld.example.org/doc/"} << false;
    // With no documentation configured, the same "doc" link falls back to the help page and
    // nothing may reach the opener.
    QTest::newRow("no manual: the help page") << "" << "link" << "doc" << QStringList{} << true;
}

void TestAppliMan::linksReachTheDesktop()
{
    QFETCH(QString, documentation);
    QFETCH(QString, kind);
    QFETCH(QString, link);
    QFETCH(QStringList, opened);
    QFETCH(bool, helpShown);

    // This opener accepts what it is given and keeps a record of it. It is created before the
    // Window and is therefore still in place while the window is destroyed.
    FakeOpener opener(FakeOpener::Opens);
    Window w;
    w.am->SetDocumentationUrl(documentation);
    w.am->caAbout->trigger();
    // The link clicked is the one the about page shows.
    QVERIFY(w.am->AboutText().contains((kind == "url" ? "<url " : "<link ") + link + ">"));
    if (kind == "url")
        w.am->AboutFrame()->leInfos->OnUrlClick(link);
    else
        w.am->AboutFrame()->leInfos->OnCustomLinkClick(link);
    // Polled, as the opener may not have recorded the address yet when the click handler returns.
    QTRY_COMPARE(opener.Opened(), opened);
    QCOMPARE(w.am->caHelp->Checked(), helpShown);
}

// Separates an opener that runs and fails from one that cannot be found at all. Both must lead to
// the same report, as the first and last rows show. The launcher column names the kind of program
// that the user is told about.
void TestAppliMan::failureToOpenIsReported_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("launcher");
    QTest::addColumn<QString>("target");

    QTest::newRow("no browser") << int(FakeOpener::Fails) << "web" << int(platform::Launcher::Browser)
                                << "https://mkvtoolnix.download/downloads.html";
    QTest::newRow("no mail program") << int(FakeOpener::Fails) << "mail" << int(platform::Launcher::MailProgram)
                                     << "timeweld@corvell.example";
    QTest::newRow("nothing opens the manual") << int(FakeOpener::Fails) << "doc" << int(platform::Launcher::Viewer)
                                              << "/usr/share/doc/timeweld/README.md";
    QTest::newRow("no opener at all") << int(FakeOpener::Missing) << "web" << int(platform::Launcher::Browser)
                                      << "https://mkvtoolnix.download/downloads.html";
}

void TestAppliMan::failureToOpenIsReported()
{
    QFETCH(int, opener);
    QFETCH(QString, what);
    QFETCH(int, launcher);
    QFETCH(QString, target);

    FakeOpener fake(static_cast<FakeOpener::Kind>(opener));
    QStringList reports;
    // Each failure becomes one string made of the launcher's number, a space and the target. The
    // list comparison at the end thus checks both parts and the number of reports.
    platform::setLaunchFailedHandler([&](platform::Launcher l, const QString &t) {
        reports << QString::number(int(l)) + ' ' + t;
    });
    // The handler is global and refers to the local list, so it has to be removed before that list
    // goes away. Locals are destroyed in reverse order: the window first, then this guard, then
    // the list.
    const auto reset = qScopeGuard([] { platform::setLaunchFailedHandler(nullptr); });
    Window w;
    w.am->SetDocumentationUrl("/usr/share/doc/timeweld/README.md");
    if (what == "web")
        w.am->AboutFrame()->leInfos->OnUrlClick(DefaultMuxerDownloadPage());
    else if (what == "mail")
        w.am->naEMail->trigger();
    else
        w.am->AboutFrame()->leInfos->OnCustomLinkClick("doc");
    QTRY_COMPARE(reports, QStringList{QString::number(launcher) + ' ' + target});
}

// Checks the rectangle that the action stores: left, top, left plus width, top plus height. This
// is not QRect's own reading, whose last column is left plus width minus one. The corners 30, 40
// and 630, 440 therefore mean a window of 600 by 400.
void TestAppliMan::windowBounds()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TRectAction *bounds = w.am->raFormSave;

    QRect rect;
    bounds->InternalDefault(rect);
    const QRect screen = w.window.screen()->geometry();
    // The default centres the window on its screen, with integer division: a width of 725 on a
    // screen of 1920 gives a left edge of 597 and a right value of 1322.
    const int left = (screen.width() - w.window.width()) / 2;
    const int top = (screen.height() - w.window.height()) / 2;
    QCOMPARE(rect, QRect(QPoint(left, top), QPoint(left + w.window.width(), top + w.window.height())));

    bounds->SetValue(QRect(QPoint(30, 40), QPoint(630, 440)));
    QTRY_COMPARE(w.window.geometry(), QRect(30, 40, 600, 400));
    // Reading the bounds back for saving must return the corners that were set; otherwise the
    // window would grow or shrink with every session.
    bounds->InternalBeforeSave(rect);
    QCOMPARE(rect, QRect(QPoint(30, 40), QPoint(630, 440)));

    // A stored rectangle without area leaves the window as it is.
    bounds->SetValue(QRect(QPoint(0, 0), QPoint(0, 0)));
    // By the rule above this rectangle measures 0 by 0, although QRect counts it as one pixel wide
    // and high and does not report it as empty.
    QCOMPARE(w.window.geometry(), QRect(30, 40, 600, 400));
}

void TestAppliMan::quitClosesTheWindow()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.am->naQuit->trigger();
    QVERIFY(!w.window.isVisible());
}

// Records one call of each kind, compares the macro text, changes every recorded state, then runs
// the text and expects the recorded states to return. This covers the way from action to script
// line and back.
void TestAppliMan::macroRecordedAndReplayed()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TScriptFrame *page = w.am->ScriptFrame();
    w.am->caScript->trigger();
    page->BitBtn1Click();
    w.am->caHelp->trigger();
    w.ping->trigger();
    w.folder->SetValue(QStringLiteral("/films/l'été/"));
    w.options->EdTolerance->setText(QStringLiteral("250"));
    // setText() does not make the field lose the focus, so the signal is sent by hand. It runs the
    // fixture's connection, which passes 250 to the action and so gets it recorded.
    emit w.options->EdToleranceExit();
    w.options->cbEnchainer->click();
    w.am->raFormSave->SetValue(QRect(QPoint(50, 60), QPoint(750, 560)));
    // Leaving the script page is no more recorded than opening it was, so no line for it is
    // expected below.
    w.am->caScript->trigger();
    page->BitBtn2Click();

    const QStringList lines = page->Editor->toPlainText().split(QLatin1Char('\n'));
    QVERIFY(lines.at(0).startsWith(QStringLiteral("//Macro enregistrée le ")));
    // Text becomes a Pascal string, in which an apostrophe is written twice: l'été is recorded as
    // l''été.
    QCOMPARE(lines.mid(1), (QStringList{"begin", "    setHelp(True);", "    Ping;",
                                        QStringLiteral("    SaveFolder('/films/l''été/');"), "    Tolerance(250);",
                                        "    Enchainer(True);", "    FormSave(Rect(50,60,750,560));", "end."}));

    // Every state is moved away from its recorded value first. Without this the checks after the
    // replay would pass even if the script did nothing.
    w.am->caHelp->SetChecked(false);
    w.pings = 0;
    w.folder->Value.clear();
    w.tolerance->SetValue(500);
    w.enchainer->SetValue(false);
    w.window.setGeometry(10, 10, 500, 400);

    page->ExecuteBtnClick();
    QCOMPARE(page->Memo->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("*** Successfully Executed ***"));
    QVERIFY(w.am->HelpForm()->isVisible());
    QCOMPARE(w.pings, 1);
    QCOMPARE(w.folder->Value, QStringLiteral("/films/l'été/"));
    // Looking at the field and the check box, not at the actions' values, shows that the replay
    // went through OnApply to the options page.
    QCOMPARE(w.options->EdTolerance->text(), QStringLiteral("250"));
    QVERIFY(w.options->cbEnchainer->isChecked());
    QTRY_COMPARE(w.window.geometry(), QRect(50, 60, 700, 500));
}

// With a plain QObject as owner and no window set, the manager has no page panel and no script.
// Its actions must still exist, and triggering one must change its state without needing a page.
void TestAppliMan::ownerThatIsNoWindow()
{
    QObject owner;
    TCvAppliMan am(&owner);
    am.CreateDefaultActions();
    am.Loaded();
    QVERIFY(!am.PagePanel());
    QVERIFY(!am.GetScript());
    am.caAbout->trigger();
    QVERIFY(am.caAbout->Checked());
}

QTEST_MAIN(TestAppliMan)
#include "tst_appliman.moc"
