/*
 * Checks how the program finds, loads, saves and moves its preferences between three modes: a
 * settings file per user that is used like a registry, an ini file beside the executable, and no
 * store. A test prepares the stores, builds a Program, shows its window, which makes the component
 * detect the mode and load, and closes it, which makes it ask or save. The handlers and the window
 * write into one log, so the order of events can be compared as a list. main() and init() give
 * each test an empty settings folder and a new executable folder.
 */
#include "controls/ErrorReport.h"
#include "platform/UserSettings.h"
#include "prefs/uPreferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace usersettings = platform::usersettings;

namespace {

const QString kRegistryKey = QStringLiteral("Software\\Corvell\\Timeweld");
const QString kVersion = QStringLiteral("Timeweld 2.4.4 Fr de Corvell");

// Logs its own show and close events next to the component's, which makes their order visible. It
// keeps a reference to the log, so the log must outlive it.
class TestWindow : public QWidget
{
public:
    explicit TestWindow(QStringList &log) : m_log(log) {}
    bool refuseClose = false;

protected:
    void showEvent(QShowEvent *) override { m_log << QStringLiteral("window show"); }
    void closeEvent(QCloseEvent *event) override
    {
        m_log << QStringLiteral("window close");
        // A refused event makes close() return false and leaves the window open, as a program with
        // unsaved work would.
        event->setAccepted(!refuseClose);
    }

private:
    QStringList &m_log;
};

// A main window with its preferences component, whose handlers keep one integer and one
// rectangle under the key Form1, as the program's action lists do.
struct Program
{
    // Handlers are set here, before show(), because showing the window is what triggers detection
    // and the first load.
    explicit Program(const QString &exeName)
        : window(log)
        , gp(new TCorvellPreferences(&window, exeName))
    {
        gp->settitre(QStringLiteral("Timeweld"));
        gp->setversion(kVersion);
        // The mode is logged as a number: spRegistre appears as "mode 0" and spPortable as "mode
        // 1".
        gp->OnChangeMode = [this](TSavePreferences mode) { log << QStringLiteral("mode %1").arg(mode); };
        gp->OnLoadPrefs = [this](TCorvellPreferences *prefs) {
            log << QStringLiteral("load");
            prefs->OpenKey(QStringLiteral("Form1"));
            // The default of 500 differs from the 250 and 300 that the helpers store, so the value
            // after loading tells which store was read.
            tolerance = prefs->ReadInteger(QStringLiteral("Tolerance"), 500);
            bounds = prefs->ReadRect(QStringLiteral("FormSave"), QRect(0, 0, 10, 10));
            prefs->CloseKey();
        };
        gp->OnSavePrefs = [this](TCorvellPreferences *prefs) {
            log << QStringLiteral("save");
            prefs->OpenKey(QStringLiteral("Form1"));
            prefs->WriteInteger(QStringLiteral("Tolerance"), tolerance);
            prefs->WriteRect(QStringLiteral("FormSave"), bounds);
            prefs->CloseKey();
        };
    }

    // The order of these members matters: window takes a reference to log, and gp is built on
    // window.
    QStringList log;
    TestWindow window;
    TCorvellPreferences *gp;
    // Starts at a value that no expected load gives, so a load that did not happen shows up.
    qint32 tolerance = 0;
    QRect bounds;
};

// Runs `answer` on the prompt once it is shown modally; counts the showings.
void whenPromptShows(TSavePrefsForm *prompt, int *shown, std::function<void()> answer)
{
    // The prompt is modal and blocks close() until it is answered, so the answer must come from a
    // timer started beforehand. If the prompt does not show, *shown stays as it was; the caller's
    // counter must stay alive while the timer runs.
    auto *timer = new QTimer(prompt);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, prompt, [=] {
        if (!prompt->isVisible())
            return;
        ++*shown;
        // One answer for each call: a test that expects a second prompt has to call this again.
        timer->deleteLater();
        answer();
    });
    timer->start();
}

QString iniText(const QString &fileName)
{
    // Joined with bars, an empty line between two sections shows as "||" in the expected texts.
    TIniPreferencesMan ini(fileName, false);
    return ini.Lines().join(QLatin1Char('|'));
}

}

class tst_CorvellPreferences : public QObject
{
    Q_OBJECT

public:
    explicit tst_CorvellPreferences(const QString &configHome) : m_configHome(configHome) {}

private slots:
    void initTestCase();
    void init();
    void detection_data();
    void detection();
    void makerKeyKeptForAnotherApplication();
    void promptChoices_data();
    void promptChoices();
    void promptCloseBoxKeepsWindowOpen();
    void skipSavePrompt();
    void normalModeSavesWithoutAsking();
    void saveTimeSeparators_data();
    void saveTimeSeparators();
    void refusedCloseStillSavesOnce();
    void portableToNormalDuringRun();
    void noneModeGivesDefaults();
    void iniWriteFailureIsReported();
    void modeOfTheRunKeepsTheStores();
    void portableChoiceWhereTheFolderCannotBeWritten();
    void unreadableStoreAtStart_data();
    void unreadableStoreAtStart();

private:
    void writeRegistryExe(const QString &exeName);
    void writeIni(const QStringList &lines);
    QString iniPath() const { return m_exeDir->filePath(QStringLiteral("Timeweld.ini")); }
    QString exeName() const { return m_exeDir->filePath(QStringLiteral("timeweld")); }

    // Given by main(), which has already pointed XDG_CONFIG_HOME to the same folder.
    QString m_configHome;
    // Replaced in init(), which also deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_exeDir;
};

void tst_CorvellPreferences::initTestCase()
{
    // Save times take their separators from the locale; a fixed one keeps the expected slashes and
    // colons independent of the machine.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

void tst_CorvellPreferences::init()
{
    // Data rows count as separate runs too: the settings folder is emptied and the executable's
    // folder replaced before each. SkipSavePrompt is global and would otherwise carry over from a
    // test that set it.
    QDir(m_configHome).removeRecursively();
    QDir().mkpath(m_configHome);
    m_exeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_exeDir->isValid());
    SkipSavePrompt = false;
}

void tst_CorvellPreferences::writeRegistryExe(const QString &exeName)
{
    // ExeName stands at the top of the program's key, and detection compares it with the running
    // executable. Tolerance goes under Form1, where the load handler of Program looks for it.
    TRegPreferencesMan registry(kRegistryKey, true);
    QVERIFY(registry.WriteString(QStringLiteral("ExeName"), exeName));
    QVERIFY(registry.OpenKey(QStringLiteral("Form1"), true));
    QVERIFY(registry.WriteInteger(QStringLiteral("Tolerance"), 250));
}

void tst_CorvellPreferences::writeIni(const QStringList &lines)
{
    TIniPreferencesMan ini(iniPath(), true);
    for (const QString &line : lines) {
        // A line without an equals sign opens a key, and the values after it go into that key:
        // "Form1" and "Tolerance=300" give Tolerance under Form1. The split is at the first equals
        // sign, so a value may contain others.
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        if (equal < 0)
            ini.OpenKey(line, true);
        else
            ini.WriteString(line.left(equal), line.mid(equal + 1));
    }
    ini.Save();
}

void tst_CorvellPreferences::detection_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QString>("registryExe");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint32>("tolerance");
    QTest::addColumn<bool>("registryAfter");

    QTest::newRow("nothing stored") << false << QString() << int(spNone) << 500 << false;
    // "=" stands for this executable and "=upper" for its path in capitals. The real path cannot
    // be written here: QtTest calls this function before init() makes the folder.
    QTest::newRow("registry naming this executable") << false << "=" << int(spRegistre) << 250 << true;
    QTest::newRow("ExeName differing only in case") << false << "=upper" << int(spRegistre) << 250 << true;
    // Another copy of the program keeps its preferences: only the user's choice removes them.
    QTest::newRow("registry naming another executable is kept") << false << "/moved/timeweld" << int(spNone) << 500 << true;
    QTest::newRow("ini beside the executable wins and the registry is kept") << true << "=" << int(spPortable) << 300 << true;
}

void tst_CorvellPreferences::detection()
{
    QFETCH(bool, ini);
    QFETCH(QString, registryExe);
    QFETCH(int, mode);
    QFETCH(qint32, tolerance);
    QFETCH(bool, registryAfter);

    if (registryExe == "=")
        registryExe = exeName();
    else if (registryExe == "=upper")
        registryExe = exeName().toUpper();
    if (!registryExe.isEmpty())
        writeRegistryExe(registryExe);
    if (ini)
        writeIni({"Form1", "Tolerance=300"});

    Program program(exeName());
    // Building the component detects nothing yet; the mode changes when the window is shown.
    QCOMPARE(program.gp->Mode(), spNone);
    program.window.show();
    QCOMPARE(int(program.gp->Mode()), mode);
    // Loading comes before the window's own show event, so the window already appears with its
    // stored values.
    QCOMPARE(program.log, (QStringList{QStringLiteral("mode %1").arg(mode), "load", "window show"}));
    QCOMPARE(program.tolerance, tolerance);
    QCOMPARE(usersettings::keyExists(kRegistryKey), registryAfter);
    // Detection must neither create nor remove the parent key, so it exists just when the
    // program's own key does.
    QCOMPARE(usersettings::keyExists("Software\\Corvell"), registryAfter);
    // Detection does not make an ini file either, nor remove the one it found.
    QCOMPARE(QFile::exists(iniPath()), ini);
}

void tst_CorvellPreferences::makerKeyKeptForAnotherApplication()
{
    writeRegistryExe(exeName());
    // A neighbour under the same parent key; the parent may be removed with the program's key only
    // when nothing else is in it.
    QVERIFY(usersettings::createKey("Software\\Corvell\\Other"));

    Program program(exeName());
    program.window.show();
    QCOMPARE(program.gp->Mode(), spRegistre);
    QVERIFY(program.gp->ChooseMode(spNone));
    QVERIFY(!usersettings::keyExists(kRegistryKey));
    // The program's own key is gone, the neighbour is untouched.
    QCOMPARE(usersettings::subKeyNames("Software\\Corvell"), QStringList{"Other"});

    // No settitre() here, so the component has no title to name its own key with. A choice that
    // clears the registry must still leave the parent key and the neighbour alone.
    TCorvellPreferences untitled(nullptr, exeName());
    QVERIFY(untitled.ChooseMode(spPortable));
    QCOMPARE(usersettings::subKeyNames("Software\\Corvell"), QStringList{"Other"});
}

void tst_CorvellPreferences::promptChoices_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");

    QTest::newRow("Normal") << "Normal" << int(spRegistre);
    QTest::newRow("Portable") << "Portable" << int(spPortable);
    QTest::newRow("Aucun") << "Aucun" << int(spNone);
}

void tst_CorvellPreferences::promptChoices()
{
    QFETCH(QString, button);
    QFETCH(int, mode);

    {
        // The block ends the program before the stores are read back below.
        Program program(exeName());
        program.window.show();
        QCOMPARE(program.gp->Mode(), spNone);
        program.tolerance = 42;
        // Built from corners, not from a size: right is 3 and bottom is 4, which is what the ini
        // text shows further down.
        program.bounds = QRect(QPoint(1, 2), QPoint(3, 4));
        // Preferences left by another run in both places.
        writeIni({"Form1", "Old=1"});
        // Both stores are written after show(), so detection has not seen them: the mode is still
        // spNone and closing has to ask.
        writeRegistryExe(QStringLiteral("/other/timeweld"));

        TSavePrefsForm *prompt = program.gp->Prompt();
        int shown = 0;
        QString caption;
        QString normalHint;
        whenPromptShows(prompt, &shown, [&] {
            caption = prompt->windowTitle();
            normalHint = prompt->NormalBtn->toolTip();
            QPushButton *choice = button == "Normal" ? prompt->NormalBtn
                : button == "Portable"               ? prompt->PortableBtn
                                                     : prompt->AucunBtn;
            QTest::mouseClick(choice, Qt::LeftButton);
        });
        // From here on the log holds the closing alone, without the entries of the start.
        program.log.clear();
        QVERIFY(program.window.close());
        QCOMPARE(shown, 1);
        QCOMPARE(caption, QStringLiteral("Enregistrement des préférences de Timeweld"));
        // The normal mode names the file that it writes.
        QVERIFY2(normalHint.startsWith(QStringLiteral("Enregistre les préférences dans le fichier ") + m_configHome
                                       + QStringLiteral("/Corvell/Timeweld.conf.\n")),
                 qPrintable(normalHint));
        QVERIFY(prompt->Confirmed());
        QCOMPARE(int(prompt->ChosenMode()), mode);
        QCOMPARE(int(program.gp->Mode()), mode);
        // The window handles its close event first, then the component switches and saves. With
        // Aucun the mode was spNone already, so neither a mode change nor a save follows.
        QStringList expected{"window close"};
        if (mode != spNone)
            expected << QStringLiteral("mode %1").arg(mode) << "save";
        QCOMPARE(program.log, expected);
    }

    // The choice also clears the places not chosen: each mode leaves its own store, and Aucun
    // leaves none.
    QCOMPARE(usersettings::keyExists(kRegistryKey), mode == spRegistre);
    QCOMPARE(QFile::exists(iniPath()), mode == spPortable);
    if (mode == spRegistre) {
        TRegPreferencesMan registry(kRegistryKey, false);
        QString value;
        QVERIFY(registry.ReadString("ExeName", value));
        // The key named another executable before; saving has put this one in its place, so the
        // next start will recognise it.
        QCOMPARE(value, exeName());
        QVERIFY(registry.ReadString("Version", value));
        QCOMPARE(value, kVersion);
        QVERIFY(registry.OpenKey("Form1", false));
        qint32 tolerance = 0;
        QVERIFY(registry.ReadInteger("Tolerance", tolerance));
        QCOMPARE(tolerance, 42);
        QRect bounds;
        QVERIFY(registry.ReadRect("FormSave", bounds));
        QCOMPARE(bounds, QRect(QPoint(1, 2), QPoint(3, 4)));
    }
    if (mode == spPortable) {
        const QString text = iniText(iniPath());
        // The save time changes from run to run, so the text is checked from both ends around it.
        // Old=1 is still there: saving adds to an existing ini file and does not start it anew.
        // The rectangle becomes a key of its own below Form1.
        QVERIFY2(text.startsWith("[]|Version=" + kVersion + "|Dernière Sauvegarde="), qPrintable(text));
        QVERIFY2(text.endsWith("|ExeName=" + exeName() + "||[Form1]|Old=1|Tolerance=42||[Form1\\FormSave]"
                               "|Left=1|Top=2|Right=3|Bottom=4"),
                 qPrintable(text));
    }
}

void tst_CorvellPreferences::promptCloseBoxKeepsWindowOpen()
{
    Program program(exeName());
    program.window.show();
    TSavePrefsForm *prompt = program.gp->Prompt();
    int shown = 0;

    // Closing the prompt without a choice cancels the closing of the window as well.
    whenPromptShows(prompt, &shown, [prompt] { prompt->close(); });
    QVERIFY(!program.window.close());
    QCOMPARE(shown, 1);
    QVERIFY(program.window.isVisible());
    QVERIFY(!prompt->Confirmed());
    QCOMPARE(program.gp->Mode(), spNone);

    // The first timer is used up, so the second prompt needs its own. The counter goes on from 1
    // to 2, which shows that the user is asked again.
    whenPromptShows(prompt, &shown, [prompt] { QTest::mouseClick(prompt->AucunBtn, Qt::LeftButton); });
    QVERIFY(program.window.close());
    QCOMPARE(shown, 2);
    QVERIFY(!program.log.contains("save"));
}

void tst_CorvellPreferences::skipSavePrompt()
{
    Program program(exeName());
    program.window.show();
    // Set after Program is built, because building the component clears the flag, as the end of
    // this test shows.
    SkipSavePrompt = true;
    int shown = 0;
    // Should the prompt appear after all, this closes it, and the test fails on the count instead
    // of waiting for an answer.
    whenPromptShows(program.gp->Prompt(), &shown, [&] { program.gp->Prompt()->close(); });
    QVERIFY(program.window.close());
    QCOMPARE(shown, 0);
    QVERIFY(!program.log.contains("save"));
    QVERIFY(!usersettings::keyExists(kRegistryKey));
    QVERIFY(!QFile::exists(iniPath()));

    // A new component starts with the flag cleared, so one skipped prompt does not silence the
    // next program.
    Program next(exeName());
    QVERIFY(!SkipSavePrompt);
}

void tst_CorvellPreferences::normalModeSavesWithoutAsking()
{
    writeRegistryExe(exeName());
    const QRegularExpression saveTime(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    // Two runs in a row: the first loads 250 and saves 251, the second must load that 251.
    for (int run = 0; run < 2; ++run) {
        {
            TRegPreferencesMan registry(kRegistryKey, false);
            // A text that is no date, so a match with the pattern afterwards proves that closing
            // wrote a new time.
            QVERIFY(registry.WriteString("Dernière Sauvegarde", "avant"));
        }
        Program program(exeName());
        program.window.show();
        QCOMPARE(program.gp->Mode(), spRegistre);
        QCOMPARE(program.tolerance, run == 0 ? 250 : 251);
        program.tolerance += 1;
        int shown = 0;
        whenPromptShows(program.gp->Prompt(), &shown, [&] { program.gp->Prompt()->close(); });
        QVERIFY(program.window.close());
        QCOMPARE(shown, 0);

        TRegPreferencesMan registry(kRegistryKey, false);
        QString value;
        // Names are found whatever their case: the value was written as "Dernière Sauvegarde".
        QVERIFY(registry.ReadString("dernière sauvegarde", value));
        QVERIFY2(saveTime.match(value).hasMatch(), qPrintable(value));
        // The program wrote this value as "ExeName".
        QVERIFY(registry.ReadString("exename", value));
        QCOMPARE(value, exeName());
    }
}

void tst_CorvellPreferences::saveTimeSeparators_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    // The locale gives the separators alone; day, month and year keep their order, so even the
    // American row expects 15/12 and not 12/15. Where a locale has no usable separator, the slash
    // or the colon takes its place, for the date and the time separately: Canadian French keeps
    // its dashes but gets colons.
    QTest::newRow("C: month name and space, so the usual separators") << QLocale::c() << "15/12/2026 09:05:07";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "15/12/2026 09:05:07";
    QTest::newRow("German dots") << QLocale(QLocale::German, QLocale::Germany) << "15.12.2026 09:05:07";
    QTest::newRow("Dutch dashes") << QLocale(QLocale::Dutch, QLocale::Netherlands) << "15-12-2026 09:05:07";
    QTest::newRow("Danish dotted time") << QLocale(QLocale::Danish, QLocale::Denmark) << "15.12.2026 09.05.07";
    QTest::newRow("American, AM/PM marker after the time")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "15/12/2026 09:05:07";
    QTest::newRow("Korean, dot and space; AM/PM marker first")
        << QLocale(QLocale::Korean, QLocale::SouthKorea) << "15/12/2026 09:05:07";
    QTest::newRow("Canadian French, hours spelt 'h'")
        << QLocale(QLocale::French, QLocale::Canada) << "15-12-2026 09:05:07";
}

void tst_CorvellPreferences::saveTimeSeparators()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // Day 15 cannot be taken for a month, and the hour, minute and second have one digit each, so
    // a missing leading zero would show.
    QCOMPARE(SaveTimeText(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)), locale), expected);
}

void tst_CorvellPreferences::refusedCloseStillSavesOnce()
{
    writeRegistryExe(exeName());
    Program program(exeName());
    program.window.refuseClose = true;
    program.window.show();
    program.log.clear();

    QVERIFY(!program.window.close());
    // The component saves although the window refused to close, and it does so after the window's
    // own handler has run.
    QCOMPARE(program.log, (QStringList{"window close", "save"}));
    QVERIFY(!program.window.close());
    // The second attempt reaches the window but does not save again.
    QCOMPARE(program.log, (QStringList{"window close", "save", "window close"}));
}

void tst_CorvellPreferences::portableToNormalDuringRun()
{
    writeIni({"Form1", "Tolerance=300"});
    Program program(exeName());
    program.window.show();
    QCOMPARE(program.gp->Mode(), spPortable);
    QCOMPARE(program.tolerance, 300);

    // ChooseMode() moves the preferences: the new store is made and the ini file deleted while the
    // program goes on.
    QVERIFY(program.gp->ChooseMode(spRegistre));
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(usersettings::keyExists(kRegistryKey));
    // Tolerance lies under Form1, so finding nothing here shows that no key is left open after the
    // switch.
    QCOMPARE(program.gp->ReadInteger("Tolerance", -1), -1);
    // Choosing the current mode again succeeds without a second change: "mode 0" stays at one
    // entry in the log.
    QVERIFY(program.gp->ChooseMode(spRegistre));
    QCOMPARE(program.log.count("mode 0"), 1);

    QVERIFY(program.window.close());
    TRegPreferencesMan registry(kRegistryKey, false);
    QVERIFY(registry.OpenKey("Form1", false));
    qint32 tolerance = 0;
    QVERIFY(registry.ReadInteger("Tolerance", tolerance));
    // The value loaded from the ini file has reached the registry by way of the save handler.
    QCOMPARE(tolerance, 300);
}

void tst_CorvellPreferences::noneModeGivesDefaults()
{
    writeRegistryExe(exeName());
    Program program(exeName());
    // The window is not shown in this test, so the mode stays spNone although the registry names
    // this executable.
    QCOMPARE(program.gp->Mode(), spNone);
    // Without a store, keys do not open, reads return the default passed in and writes report
    // false; callers need no check of the mode first.
    QVERIFY(!program.gp->OpenKey("Form1"));
    QVERIFY(!program.gp->CloseKey());
    QCOMPARE(program.gp->ReadInteger("Tolerance", 7), 7);
    QCOMPARE(program.gp->ReadString("ExeName", "d"), QStringLiteral("d"));
    QCOMPARE(program.gp->ReadBool("b", true), true);
    QVERIFY(!program.gp->WriteInteger("Tolerance", 1));
    QVERIFY(!program.gp->WriteString("s", "x"));
    QVERIFY(!program.gp->WriteBool("b", false));
    QVERIFY(!program.gp->WriteRect("r", QRect(1, 2, 3, 4)));

    // Opens the registry store directly, without detection; the values written by
    // writeRegistryExe() can be read at once.
    program.gp->SetMode(spRegistre);
    QCOMPARE(program.gp->ReadString("EXENAME", "d"), exeName());
    QVERIFY(program.gp->OpenKey("Form1"));
    QCOMPARE(program.gp->ReadInteger("Tolerance", 7), 250);
    QVERIFY(program.gp->OpenKey("FormSave"));
    QVERIFY(program.gp->WriteInteger("Left", 1));
    // Goes up a single level, from FormSave to Form1, so the ReadRect() below finds FormSave by
    // its short name.
    QVERIFY(program.gp->CloseKey());
    const QRect fallback(QPoint(5, 6), QPoint(7, 8));
    // Left is stored but the other three sides are not. An incomplete rectangle gives the whole
    // default, not a mix such as left 1 with top 6.
    QCOMPARE(program.gp->ReadRect("FormSave", fallback), fallback);
}

void tst_CorvellPreferences::iniWriteFailureIsReported()
{
    writeIni({"Form1", "Tolerance=300"});
    QString message;
    Program program(exeName());
    program.window.show();
    QCOMPARE(program.gp->Mode(), spPortable);
    // The folder disappears after loading, so the save at closing has nowhere to write its ini
    // file.
    QVERIFY(m_exeDir->remove());

    // The message box is modal and holds up close(), so a timer has to find it, keep its text and
    // dismiss it. The timer has no parent and deletes itself once that is done.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&message, timer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        message = box->text();
        box->close();
        timer->deleteLater();
    });
    timer->start();
    // A failed save is reported but does not keep the window open.
    QVERIFY(program.window.close());
    QVERIFY2(message.contains(iniPath()), qPrintable(message));
}

// A mode given for this run (a switch, a script) opens its store and removes no other.
void tst_CorvellPreferences::modeOfTheRunKeepsTheStores()
{
    writeRegistryExe(exeName());
    writeIni({"Form1", "Tolerance=300"});
    Program program(exeName());
    program.window.show();
    QCOMPARE(program.gp->Mode(), spPortable);
    // Unlike ChooseMode(), SetMode() changes the store in use and leaves the others in place,
    // which the last two checks confirm.
    program.gp->SetMode(spRegistre);
    QCOMPARE(program.gp->Mode(), spRegistre);
    program.gp->SetMode(spNone);
    // In mode spNone closing would ask, and nothing answers a prompt here.
    SkipSavePrompt = true;
    QVERIFY(program.window.close());
    QVERIFY(usersettings::keyExists(kRegistryKey));
    QVERIFY(iniText(iniPath()).contains("Tolerance=300"));
}

// The new store is written first: where it cannot be, the old one stays whole and the user is
// told. The executable's folder is a file here, which even root cannot write into.
void tst_CorvellPreferences::portableChoiceWhereTheFolderCannotBeWritten()
{
    // The executable's path runs through this file, so an ini file beside it would need a folder
    // where a plain file stands.
    QFile blocker(m_exeDir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString exe = m_exeDir->filePath("blocker/timeweld");
    writeRegistryExe(exe);

    // No timer dismisses a message box in this test; the failure is read from ErrorCount()
    // instead.
    errorreport::SetUnattended(true);
    Program program(exe);
    program.window.show();
    QCOMPARE(program.gp->Mode(), spRegistre);
    QCOMPARE(program.tolerance, 250);
    // Changed after loading, so the 260 found at the end must come from a save in this run and not
    // from the 250 stored before.
    program.tolerance = 260;
    const int errors = errorreport::ErrorCount();
    QVERIFY(!program.gp->ChooseMode(spPortable));
    QCOMPARE(errorreport::ErrorCount(), errors + 1);
    QCOMPARE(program.gp->Mode(), spRegistre);
    // The log shows the whole attempt: switch to portable, try to save, then back to the registry
    // mode.
    QCOMPARE(program.log.mid(program.log.size() - 3), (QStringList{"mode 1", "save", "mode 0"}));
    QVERIFY(program.window.close());
    errorreport::SetUnattended(false);

    TRegPreferencesMan registry(kRegistryKey, false);
    QVERIFY(registry.OpenKey("Form1", false));
    qint32 tolerance = 0;
    QVERIFY(registry.ReadInteger("Tolerance", tolerance));
    // The old store was kept and still works: closing has saved the new value into it.
    QCOMPARE(tolerance, 260);
}

void tst_CorvellPreferences::unreadableStoreAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ini that is a folder") << "folder";
    QTest::newRow("ini too large") << "large ini";
    QTest::newRow("settings file too large") << "large settings";
    // A device never ends and a pipe waits for a writer: neither is read.
    QTest::newRow("ini linked to /dev/zero") << "device ini";
    QTest::newRow("ini that is a named pipe") << "pipe ini";
    QTest::newRow("settings file linked to /dev/zero") << "device settings";
    QTest::newRow("settings file that is a named pipe") << "pipe settings";
}

// The store is reported and left as it is; the run starts from the defaults, fully loaded.
void tst_CorvellPreferences::unreadableStoreAtStart()
{
    QFETCH(QString, kind);
    QString stored;
    const QString settings = m_configHome + "/Corvell/Timeweld.conf";
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(iniPath()));
        stored = iniPath();
    } else if (kind.startsWith("device") || kind.startsWith("pipe")) {
        // The kind ends in "ini" or "settings", which picks the file that the link or the pipe
        // replaces.
        stored = kind.endsWith("ini") ? iniPath() : settings;
        QVERIFY(QDir().mkpath(QFileInfo(stored).path()));
        if (kind.startsWith("device"))
            QVERIFY(QFile::link("/dev/zero", stored));
        else
            QCOMPARE(mkfifo(QFile::encodeName(stored).constData(), 0600), 0);
    } else {
        if (kind == "large ini") {
            stored = iniPath();
        } else {
            // A valid store first, then padded: its size is the one thing wrong with it.
            writeRegistryExe(exeName());
            stored = m_configHome + "/Corvell/Timeweld.conf";
        }
        QFile file(stored);
        QVERIFY(file.open(QIODevice::Append));
        // The padding alone is one byte over the limit, so a new ini file has the smallest size
        // that must be refused.
        QVERIFY(file.write(QByteArray(MaxPreferencesFileSize + 1, '#')) == MaxPreferencesFileSize + 1);
    }
    const qint64 size = QFileInfo(stored).size();

    errorreport::SetUnattended(true);
    const int errors = errorreport::ErrorCount();
    Program program(exeName());
    program.window.show();
    // Exactly one report, not one for each attempt to read the store.
    QCOMPARE(errorreport::ErrorCount(), errors + 1);
    QCOMPARE(program.gp->Mode(), spNone);
    // The load handler still runs, so the program gets its defaults of 500 and the 10 by 10
    // rectangle and not the unset values it started with.
    QVERIFY(program.log.contains("load"));
    QCOMPARE(program.tolerance, 500);
    QCOMPARE(program.bounds, QRect(0, 0, 10, 10));
    // The mode is spNone and SkipSavePrompt is off, yet nothing here would answer a prompt: while
    // unattended, closing has to go through without one.
    QVERIFY(program.window.close());
    errorreport::SetUnattended(false);
    QVERIFY(QFileInfo::exists(stored));
    // An unchanged size shows that the run has neither emptied nor rewritten the store that it
    // could not read.
    QCOMPARE(QFileInfo(stored).size(), size);
}

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const QString configHome = temporary.path() + QStringLiteral("/config");
    // Set before the application object exists, so settings are looked up in the temporary folder
    // from the start and the user's own are left alone. The config folder itself is made by
    // init().
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    QApplication app(argc, argv);
    tst_CorvellPreferences test(configHome);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corvellpreferences.moc"
