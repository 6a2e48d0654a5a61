/*
 * Tests the translation from the source files to the visible windows. The Linguist file is
 * compared with what lupdate extracts, each locale is checked for the language it gives, and
 * action names are compared between a French and an English form. The last test takes one form
 * through its pages and error cases, and FrenchTexts() gathers whatever still reads as French. In
 * each test that uses a form, InstallTranslations() comes before the form is built, and cleanup()
 * puts French back afterwards. The run needs the source directory in the environment, and lupdate
 * and ffmpeg as programs.
 */
#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/TimelinePicture.h"
#include "controls/uLinkEdit.h"
#include "i18n/Translations.h"
#include "shell/uCvAppliMan.h"
#include "workflow/uMain.h"

#include "EbmlWriter.h"
#include "controls/uTimeline.h"
#include "shell/uOptionsFrame.h"
#include "shell/uScriptFrame.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// The English translation: every text of the interface has one, it is shown under an English
// locale only, and it changes no preference key and no switch.
class tst_Translations : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this static function before it creates the application object, which is the
    // last moment to change the environment that Qt and the form start from.
    static void initMain();

private slots:
    void cleanup();
    void everyTextTranslated();
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void sameKeysAndSwitches();
    void noFrenchUnderEnglish();

private:
    // Static because initMain() runs before there is a test object.
    static QTemporaryDir *FHome;
};

QTemporaryDir *tst_Translations::FHome = nullptr;

namespace {

QString SourceDir()
{
    // The test run has to set this variable; both the committed translation file and lupdate's
    // working directory depend on it.
    return qEnvironmentVariable("TIMEWELD_SOURCE_DIR");
}

// Messages of a Linguist file that have no finished translation, as "context: source".
QStringList Untranslated(const QString &tsFile, int &messages)
{
    // A file that cannot be opened is reported as an entry of the result, so it fails a test just
    // as a missing translation does. `messages` is then left untouched, so callers give it a
    // starting value.
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + tsFile};
    QXmlStreamReader xml(&file);
    QStringList untranslated;
    QString context;
    QString source;
    messages = 0;
    while (!xml.atEnd()) {
        // Only start tags matter. The format puts a context's name before its messages and each
        // source before its translation, so `context` and `source` always belong to the
        // translation being read.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            // Texts may contain child elements; without this option readElementText() would raise
            // an error on them.
            source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            // The type is read first, because readElementText() moves the reader past the element.
            // A finished translation has no type, so any value, such as "unfinished", counts as
            // untranslated.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (!type.isEmpty() || xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty())
                untranslated << context + QStringLiteral(": ") + source;
        }
    }
    // A parse error also ends the loop, so it is added to the result; otherwise a truncated file
    // could look complete.
    if (xml.hasError())
        untranslated << xml.errorString();
    return untranslated;
}

// Writes each typed action as name=script name/switch, for example "waOpenFile=OpenFile/o", which
// is what must not vary with the language. Actions of other types are skipped. The last test
// splits these strings again, so the separators must stay the same in both places.
QStringList ActionNames(const TForm1 &form)
{
    QStringList names;
    // The casts give both lists one common pointer type, which the braced list in the loop needs.
    for (const TCustomCvActionList *list : {static_cast<const TCustomCvActionList *>(form.al),
                                            static_cast<const TCustomCvActionList *>(form.am)}) {
        for (QAction *action : list->Actions()) {
            if (auto *typed = qobject_cast<TCustomAbstractAction *>(action))
                names << typed->objectName() + QLatin1Char('=') + typed->ScriptName + QLatin1Char('/') + typed->Switch;
        }
    }
    return names;
}

// Words and letters that only French writes; a path or a name given by the user holds none here.
const QRegularExpression French(QStringLiteral(
    "[éèêàçùûôîœÉÈÀÇ]|\\b(le|la|les|des|du|une|est|sont|avec|pour|sans|aucun|aucune|fichier|fichiers|"
    "dossier|réparer|ouvrir|quitter|coller|enregistrer|arrêter|gap trouvé|il y a|vous)\\b"),
    QRegularExpression::CaseInsensitiveOption);

void Collect(QStringList &found, const QString &where, const QString &text)
{
    QString plain = text;
    // Tags are removed before the search so that their names and attributes are not taken for
    // words: "<Size 10>Open" is searched as "Open".
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // Common short words are matched as whole words only, so "les" is not found in "files"; an
    // accented letter counts anywhere.
    if (plain.contains(French))
        found << where + QStringLiteral(": ") + plain.left(200);
}

// Every text a person can read in a window and its children: captions, tips, titles, contents,
// the actions of its menus. The help's lists name the commands by their script names, which
// are the scripts' words in every language and are left out.
QStringList FrenchTexts(QWidget *root, const QStringList &scriptNames)
{
    QStringList found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() leaves out the widget it is called on, and the window's own title and actions
    // must be read too.
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        // The class and object name go in front of each text, so that a failure tells which widget
        // to look at.
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        Collect(found, where + QStringLiteral(" tip"), widget->toolTip());
        Collect(found, where + QStringLiteral(" status tip"), widget->statusTip());
        // A child widget may hold a window title that nobody sees, so only real windows are asked
        // for it.
        if (widget->isWindow())
            Collect(found, where + QStringLiteral(" title"), widget->windowTitle());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            Collect(found, where, button->text());
        else if (auto *label = qobject_cast<QLabel *>(widget))
            Collect(found, where, label->text());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            Collect(found, where, group->title());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            Collect(found, where, plain->toPlainText());
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            Collect(found, where, rich->toPlainText());
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            Collect(found, where, line->text());
        else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                Collect(found, where, combo->itemText(i));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                Collect(found, where + QStringLiteral(" tab"), tabs->tabText(i));
        } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                // Skips an entry by its first word: one that begins with a script name is left out
                // together with the rest of its text.
                if (!scriptNames.contains(list->item(i)->text().section(QLatin1Char(' '), 0, 0)))
                    Collect(found, where, list->item(i)->text());
            }
        } else if (auto *timeline = qobject_cast<TTimeline *>(widget)) {
            // The timeline paints its texts instead of using child widgets, so they are taken from
            // its shapes.
            for (const TTimelineShape &shape : timeline->Shapes())
                Collect(found, where, shape.Text);
        }
        // Read for every widget, outside the chain above, since a widget of any kind can carry
        // actions.
        for (QAction *action : widget->actions()) {
            Collect(found, where + QStringLiteral(" action"), action->text());
            Collect(found, where + QStringLiteral(" action tip"), action->toolTip());
        }
    }
    // A widget can give the same text twice, for instance as an action's caption and again in
    // another widget of the same name; one report is enough.
    found.removeDuplicates();
    return found;
}

} // namespace

void tst_Translations::initMain()
{
    FHome = new QTemporaryDir;
    // Home and configuration folders point to a temporary directory, so preferences and recent
    // files kept there start out empty and those of the person running the tests are left alone.
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
}

// QTest calls this after every test and every data row, even a failed one, so no language carries
// over into the next.
void tst_Translations::cleanup()
{
    InstallTranslations(QLocale(QLocale::French, QLocale::France));
}

void tst_Translations::everyTextTranslated()
{
    // lupdate adds every text marked in the sources that the file lacks, unfinished; the file in
    // the repository must come out of it with nothing left to translate and nothing dropped.
    QTemporaryDir work;
    const QString committed = SourceDir() + QStringLiteral("/i18n/timeweld_en.ts");
    const QString updated = work.filePath(QStringLiteral("timeweld_en.ts"));
    // lupdate rewrites the file it is given, so it works on a copy and the source tree stays
    // unchanged.
    QVERIFY(QFile::copy(committed, updated));
    int before = 0;
    // The committed file must be complete on its own; its message count is kept for the comparison
    // at the end.
    QCOMPARE(Untranslated(committed, before), QStringList());

    QProcess lupdate;
    // The include path "." and the directories passed below are relative to the source tree.
    lupdate.setWorkingDirectory(SourceDir());
    lupdate.start(QStringLiteral(LUPDATE_EXECUTABLE),
                  QStringList{"-silent", "-I", ".", "-no-obsolete", "-locations", "none"}
                      + QStringLiteral(TRANSLATED_DIRS).split(QLatin1Char(','))
                      + QStringList{"-ts", updated});
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    int after = 0;
    const QStringList untranslated = Untranslated(updated, after);
    // A text added to the sources but not to the committed file turns up here as unfinished.
    QVERIFY2(untranslated.isEmpty(), qPrintable(QStringLiteral("not translated:\n") + untranslated.join('\n')));
    // The opposite case shows only in the count: -no-obsolete removes messages whose text has left
    // the sources, so a stale entry makes `after` smaller than `before`.
    QCOMPARE(after, before);
}

// The language decides and not the country: fr_CA gets French like fr_FR. Any locale tried here
// that is not French gets English.
void tst_Translations::languageFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    QTest::newRow("American English") << "en_US" << true;
    QTest::newRow("British English") << "en_GB" << true;
    QTest::newRow("French") << "fr_FR" << false;
    QTest::newRow("Canadian French") << "fr_CA" << false;
    QTest::newRow("German falls back to English") << "de_DE" << true;
    QTest::newRow("Spanish falls back to English") << "es_ES" << true;
    QTest::newRow("C falls back to English") << "C" << true;
}

void tst_Translations::languageFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, english);
    InstallTranslations(QLocale(locale));

    // Qt's own dialogs and buttons speak the same language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
             english ? QStringLiteral("Cancel") : QStringLiteral("Annuler"));

    TForm1 form;
    form.show();
    QCOMPARE(form.MainBtn->text(), english ? QStringLiteral("Open...") : QStringLiteral("Ouvrir..."));
    QCOMPARE(form.StatusPanel->text(),
             english ? QStringLiteral("Visit Corvell's web site") : QStringLiteral("Visitez le site web de Corvell"));
    QVERIFY(form.leComment->RichText().startsWith(english ? QStringLiteral("<Size 10>Open a <i>.mkv</i> file")
                                                          : QStringLiteral("<Size 10>Ouvrez un fichier")));
    // The tip has several parts separated by carriage returns, and only the first is compared.
    QCOMPARE(form.naFix->toolTip().section(QLatin1Char('\r'), 0, 0),
             english ? QStringLiteral("Repairs the .mkv file that was analysed, with the settings given in SaveFolder and SameFolder")
                     : QStringLiteral("Répare le fichier .mkv qui a été analysé en utilisant les paramètres donnés dans "
                                      "SaveFolder et SameFolder"));
    // The menu is filled by this call. With no file opened yet in the temporary home, it holds a
    // single line saying so.
    form.FillRecentMenu();
    QCOMPARE(form.RecentMenu->actions().first()->text(),
             english ? QStringLiteral("No recent file") : QStringLiteral("Aucun fichier récent"));
    // The third time in the text is worked out from the other two: 2500 - 1000 = 1500 ms.
    QCOMPARE(TimelineHoleText({1000, 2500}),
             english ? QStringLiteral("Gap from 0:00:01.000 to 0:00:02.500, lasting 0:00:01.500")
                     : QStringLiteral("Gap de 0:00:01.000 à 0:00:02.500, durée 0:00:01.500"));
}

void tst_Translations::sameKeysAndSwitches()
{
    InstallTranslations(QLocale(QStringLiteral("fr_FR")));
    // This form is built while French is installed and keeps its texts when English comes next, so
    // both languages exist side by side.
    const TForm1 french;
    InstallTranslations(QLocale(QStringLiteral("en_US")));
    const TForm1 english;
    // Shows that the two forms really differ in language; without it, equal names would prove
    // nothing.
    QVERIFY(english.naFix->text() != french.naFix->text());
    QCOMPARE(ActionNames(english), ActionNames(french));
    // Two empty lists would also compare equal, so one known entry is required.
    QVERIFY(ActionNames(english).contains(QStringLiteral("waOpenFile=OpenFile/o")));
}

// Under an English locale no page, report, message or menu that a person can reach shows French.
void tst_Translations::noFrenchUnderEnglish()
{
    // German has no translation of its own, so this also covers the fallback to English.
    InstallTranslations(QLocale(QStringLiteral("de_DE")));
    QTemporaryDir media;
    QTemporaryDir work;
    const auto write = [&media](const QString &name, const QByteArray &content) {
        QFile file(media.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // The times leap from 40 to 2000 and from 2040 to 5000, which gives the step "report with
    // gaps" something to report.
    write(QStringLiteral("gaps.mkv"), ebml::oneFramePerCluster({0, 40, 2000, 2040, 5000}));
    // Taking off the last two bytes makes the file end before its last element is complete.
    write(QStringLiteral("cut.mkv"), ebml::oneFramePerCluster({0, 2000}).chopped(2));
    write(QStringLiteral("notes.txt"), "not a video\n");
    const QString film = media.filePath(QStringLiteral("film.mkv"));
    QProcess ffmpeg;
    // This step needs a real video because it will be repaired. It lasts four seconds at 25 frames
    // a second, and frames from second 2 on are moved 20 seconds later, so the frame at 2 s lands
    // at 22 s and leaves a gap. "-g 25" puts a key frame at least once a second.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                                            "-vf", "setpts='if(gte(T,2),PTS+20/TB,PTS)'", "-c:v", "libx264", "-preset",
                                            "ultrafast", "-g", "25", film});
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);

    TForm1 form;
    form.show();
    // Both folders lie outside the media directory, so what the repair writes stays apart from the
    // samples.
    form.waTempFolder->SetValue(work.path() + QLatin1Char('/'));
    form.waSaveFolder->SetValue(work.path());
    form.baSameFolder->SetValue(false);
    QStringList scriptNames;
    for (const QString &name : ActionNames(form))
        scriptNames << name.section(QLatin1Char('='), 1).section(QLatin1Char('/'), 0, 0);
    QStringList found;
    // Call this after each step: it handles pending events first so the windows are up to date,
    // then reads the form and every other visible window. The step's name goes in front of each
    // finding, and nothing fails yet.
    const auto look = [&](const QString &step) {
        QCoreApplication::processEvents();
        form.applicationActivate();
        form.FillRecentMenu();
        for (const QString &text : FrenchTexts(&form, scriptNames))
            found << step + QStringLiteral(" | ") + text;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // The form has been read just above, and hidden windows show nothing to a person.
            if (window != &form && window->isVisible()) {
                for (const QString &text : FrenchTexts(window, scriptNames))
                    found << step + QStringLiteral(" | ") + text;
            }
        }
    };
    look(QStringLiteral("welcome"));
    QTest::keyClick(&form, Qt::Key_F2);
    look(QStringLiteral("F2 without a file"));
    form.OpenFile(media.filePath(QStringLiteral("missing.mkv")));
    look(QStringLiteral("missing file"));
    form.OpenFile(media.path());
    look(QStringLiteral("folder"));
    form.OpenFile(media.filePath(QStringLiteral("notes.txt")));
    look(QStringLiteral("not a video"));
    form.OpenFile(media.filePath(QStringLiteral("cut.mkv")));
    look(QStringLiteral("cut off, no gap"));
    form.OpenFile(media.filePath(QStringLiteral("gaps.mkv")));
    look(QStringLiteral("report with gaps"));
    form.DropFiles({media.filePath(QStringLiteral("notes.txt")), media.filePath(QStringLiteral("cut.mkv"))});
    look(QStringLiteral("refused drop"));
    form.OpenFile(film);
    form.naFix->Execute();
    // Makes sure the repair really succeeded; otherwise the two next steps would read the wrong
    // messages.
    QCOMPARE(form.State(), TForm1::stRepaired);
    look(QStringLiteral("repaired"));
    // The same film is asked for a second time, to bring up the answer given when the work is
    // already done.
    form.naFix->Execute();
    look(QStringLiteral("already repaired"));
    // The folder "nowhere" is never created, so no program can be found at this path.
    form.waFichiermkvmerge->SetValue(work.filePath(QStringLiteral("nowhere/mkvmerge")));
    form.OpenFile(media.filePath(QStringLiteral("gaps.mkv")));
    look(QStringLiteral("no muxer"));
    form.RequestRepair();
    look(QStringLiteral("repair refused"));
    // Checking each of these actions brings up its page, and the action's object name serves as
    // the step's name.
    for (TCheckAction *page : {form.caOptions, form.caScript, form.caAbout, form.caHelp}) {
        page->SetChecked(true);
        look(page->objectName());
    }
    QTabWidget *options = form.OptionsFrame->TntPageControl1;
    for (int i = 0; i < options->count(); ++i) {
        options->setCurrentIndex(i);
        look(QStringLiteral("options tab %1").arg(i));
    }
    // The texts shown while recording exist only between the two button calls, so they are read
    // before BitBtn2Click().
    form.am->ScriptFrame()->BitBtn1Click();
    look(QStringLiteral("recording"));
    form.am->ScriptFrame()->BitBtn2Click();
    form.am->ScriptFrame()->ExecuteBtnClick();
    look(QStringLiteral("script run"));
    // The only check on the texts comes at the end, so that one run lists every French text from
    // every step.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
