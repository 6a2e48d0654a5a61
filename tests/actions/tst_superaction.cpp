/*
 * Feeds command lines to a TCvSwitch and checks which actions were applied, in which order, and
 * whether the window closed. The Program fixture fills two action lists, registers them with the
 * switch, and has its handlers append text to one shared log that the tests compare. Parsing tests
 * stop at the request queue, while the ProcessCommandLine tests go on through applying the
 * requests, the reports and the close. The last tests emit the application's state signal by hand
 * to check when an activation starts a run. Expected lists depend on the order in which the
 * fixture creates and registers its actions.
 */
#include "actions/uCvActionList.h"
#include "actions/uSuperAction.h"
#include "controls/ErrorReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <stdexcept>

namespace {

// Logs its own closing, so a test can see where the close falls among the applied actions. It
// keeps a reference, so the log must outlive the window.
class MainWindow : public QWidget
{
public:
    explicit MainWindow(QStringList &log) : FLog(log) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        FLog << "close";
        event->accept();
    }

private:
    QStringList &FLog;
};

// The program's two lists and its switch component, each action writing what it applies.
struct Program
{
    // The actions come first and the lists are registered last, because the switch table holds
    // each switch as it was at registration. Registering am before al puts am's five actions at
    // table entries 0 to 4.
    Program()
    {
        Script = Check("Script", "s", am);
        Help = Check("Help", "h", am);
        Quitter = Nope("Quitter", "q", am);
        EMail = Nope("EMail", "em", am);
        // This action gets no switch, yet it still takes an entry in the table, with an empty
        // name; registerAndUnregister looks for it at index 4.
        FormSave = new TRectAction("raFormSave", &am);
        FormSave->ScriptName = "FormSave";
        OpenFile = Typed<TWidestringAction, QString>("OpenFile", "o", al);
        Abort = Nope("Abort", "esc", al);
        Fix = Nope("Fix", "x", al);
        SameFolder = Typed<TBooleanAction, bool>("SameFolder", "sf", al);
        Tolerance = Typed<TIntegerAction, int>("Tolerance", "tol", al);
        Enchainer = Typed<TBooleanAction, bool>("Enchainer", "e", al);
        // The empty switch doesn't make this action answer to "/": it gets requests only once a
        // test passes it to SetDefaultAction, or through a lookup that falls back to it.
        Default = Typed<TWidestringAction, QString>("Default", "", al);
        Switch.SetMainWindow(&window);
        am.SetSwitch(&Switch);
        al.SetSwitch(&Switch);
    }

    // The two handlers log different words, so the log shows which state the prefix led to: "+h"
    // gives "Help(True)", "-s" gives "Script(False)".
    TCheckAction *Check(const QString &name, const QString &sw, TCvActionList &list)
    {
        auto *a = new TCheckAction(name, &list);
        a->ScriptName = name;
        a->Switch = sw;
        // The name is captured by value because the parameter is gone when the handler runs. The
        // captured this ties the handlers to this very object, so a Program must not be copied or
        // moved.
        a->OnTrueApply = [this, name] { log << name + "(True)"; };
        a->OnFalseApply = [this, name] { log << name + "(False)"; };
        return a;
    }

    TNopeAction *Nope(const QString &name, const QString &sw, TCvActionList &list)
    {
        auto *a = new TNopeAction(name, &list);
        a->ScriptName = name;
        a->Switch = sw;
        a->OnApply = [this, name] { log << name; };
        return a;
    }

    // V has to be the type that A's OnApply passes. QVariant turns it into text, so a bool logs as
    // "true" or "false" and an int in decimal: "SameFolder(true)", "Tolerance(250)".
    template <class A, class V>
    A *Typed(const QString &name, const QString &sw, TCvActionList &list)
    {
        auto *a = new A(name, &list);
        a->ScriptName = name;
        a->Switch = sw;
        a->OnApply = [this, name](const V &v) { log << name + "(" + QVariant(v).toString() + ")"; };
        return a;
    }

    // Writes each queued request as name|mode|value. The expected rows show the modes: 0 for "+",
    // 1 for "-", 2 for "/" and 3 for an argument without a prefix, so "/tol=250" reads
    // "Tolerance|2|250".
    QStringList Requests() const
    {
        QStringList result;
        for (int i = 0; i < Switch.Requests.Count(); ++i) {
            const TActionEx *r = Switch.Requests.Items(i);
            result << r->Action->ScriptName + "|" + QString::number(r->RequestMode) + "|" + r->Value;
        }
        return result;
    }

    // The order of these members matters. The log is built first because the window binds to it,
    // and destruction runs backwards: the switch goes before the lists, the lists before the
    // window, and the log last.
    QStringList log;
    MainWindow window{log};
    TCvActionList am{&window};
    TCvActionList al{&window};
    TCvSwitch Switch{&window};
    TCheckAction *Script, *Help;
    TNopeAction *Quitter, *EMail, *Abort, *Fix;
    TRectAction *FormSave;
    TWidestringAction *OpenFile, *Default;
    TBooleanAction *SameFolder, *Enchainer;
    TIntegerAction *Tolerance;
};

} // namespace

class tst_SuperAction : public QObject
{
    Q_OBJECT

private slots:
    void parseArgument_data();
    void parseArgument();
    void emptyTableKnowsNothing();
    void firstSwitchWins();
    void registerAndUnregister();

    void commandLine_data();
    void commandLine();
    void noRequestRaisesNoCommandLine_data();
    void noRequestRaisesNoCommandLine();
    void firstFileArgumentOpens_data();
    void firstFileArgumentOpens();
    void everyFileArgumentKept();
    void quitClosesAfterTheLastRequest();
    void errorEndsTheRun();
    void errorGoesToTheReport();
    void asksToQuit_data();
    void asksToQuit();
    void unknownSwitchRunsNothing_data();
    void unknownSwitchRunsNothing();
    void fileThatBeginsLikeASwitch_data();
    void fileThatBeginsLikeASwitch();

    void firstActivationProcessesOnce();
    void failedActivationProcessesAgain();
    void activationDuringTheRunGoesToTheProgram();
};

// The requests column uses the name|mode|value form of Program::Requests. The quit column is apart
// because a quit raises a flag and queues no request.
void tst_SuperAction::parseArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("quit");

    QTest::newRow("value after =") << QStringList{"/tol=250"} << false << QStringList{"Tolerance|2|250"} << false;
    QTest::newRow("plus without value") << QStringList{"+h"} << false << QStringList{"Help|0|"} << false;
    // Only the name is matched without regard to case. The value must arrive as typed, since it
    // may be a path on a file system that tells "Film" from "film".
    QTest::newRow("name lower-cased, value kept") << QStringList{"/SF=Vrai", "-s"} << false
        << QStringList{"SameFolder|2|Vrai", "Script|1|"} << false;
    // The argument is split at the first "=", and later ones belong to the value: "/o=a=b" gives
    // the name "o" and the value "a=b".
    QTest::newRow("two = signs") << QStringList{"/o=a=b"} << false << QStringList{"OpenFile|2|a=b"} << false;
    QTest::newRow("path with spaces, case kept") << QStringList{"/O=/Films/Mon Film.MKV"} << false
        << QStringList{"OpenFile|2|/Films/Mon Film.MKV"} << false;
    // Names are compared whole. A match on the beginning would let "/em" or "/esc" reach
    // Enchainer, whose switch is "e".
    QTest::newRow("prefixes of each other stay apart") << QStringList{"/e", "/em", "/esc", "/s", "/sf=1"} << false
        << QStringList{"Enchainer|2|", "EMail|2|", "Abort|2|", "Script|2|", "SameFolder|2|1"} << false;
    QTest::newRow("quit") << QStringList{"/quit"} << false << QStringList{} << true;
    QTest::newRow("quit in any case and prefix") << QStringList{"-QuIt"} << true << QStringList{} << true;
    QTest::newRow("quit with a value") << QStringList{"+QUIT=now"} << false << QStringList{} << true;
    // Without a prefix the word is an ordinary argument; with no default action to take it, it is
    // dropped and the flag stays down.
    QTest::newRow("quit without prefix is bare") << QStringList{"quit"} << false << QStringList{} << false;
    QTest::newRow("bare quit goes to the default") << QStringList{"quit"} << true
        << QStringList{"Default|3|quit"} << false;
    QTest::newRow("unknown and bare dropped") << QStringList{"/media/a.mkv", "/zz=1"} << false
        << QStringList{} << false;
    // The default gets different values in the two cases: a bare argument is passed whole with
    // mode 3, while an unknown switch passes only what follows "=", so "/zz=1" arrives as "1" and
    // its name is lost.
    QTest::newRow("unknown and bare to the default") << QStringList{"D:\\a.mkv", "/zz=1"} << true
        << QStringList{"Default|3|D:\\a.mkv", "Default|2|1"} << false;
    QTest::newRow("slash alone") << QStringList{"/"} << true << QStringList{"Default|2|"} << false;
    QTest::newRow("plus, empty name, value") << QStringList{"+=texte"} << true
        << QStringList{"Default|0|texte"} << false;
    // FormSave and Default both have an empty switch in the table, but an empty name must not
    // match them, so nothing is queued here.
    QTest::newRow("empty name without default") << QStringList{"/", "-=x"} << false << QStringList{} << false;
    // An empty argument has no prefix, so it counts as bare and reaches the default with an empty
    // value.
    QTest::newRow("empty argument") << QStringList{""} << true << QStringList{"Default|3|"} << false;
}

// Calls ParseArgument alone, which queues requests without applying them, so the queue can still
// be read afterwards. ProcessCommandLine would leave it empty.
void tst_SuperAction::parseArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withDefault);
    QFETCH(QStringList, requests);
    QFETCH(bool, quit);

    Program p;
    if (withDefault)
        p.Switch.SetDefaultAction(p.Default);
    for (const QString &argument : arguments)
        p.Switch.ParseArgument(argument);
    QCOMPARE(p.Requests(), requests);
    QCOMPARE(p.Switch.QuitRequested, quit);
}

// With no list registered, switch names find nothing, even with a default action set, and "/quit"
// doesn't raise the flag either. A bare argument needs no lookup, so it still goes to the default.
void tst_SuperAction::emptyTableKnowsNothing()
{
    TNopeAction fallback(nullptr);
    // Declared after the fallback action, so the switch is destroyed first and never outlives the
    // action it was given.
    TCvSwitch sw;
    sw.SetDefaultAction(&fallback);
    QCOMPARE(sw.FindSwitch("quit"), nullptr);
    QCOMPARE(sw.FindSwitch(""), nullptr);
    QVERIFY(!sw.QuitRequested);
    sw.ParseArgument("/quit");
    sw.ParseArgument("/x");
    QVERIFY(!sw.QuitRequested);
    QCOMPARE(sw.Requests.Count(), 0);
    sw.ParseArgument("film.mkv");
    QCOMPARE(sw.Requests.Count(), 1);
    QCOMPARE(sw.Requests.Items(0)->Action.data(), &fallback);
}

void tst_SuperAction::firstSwitchWins()
{
    Program p;
    TCvActionList later;
    auto *other = new TNopeAction("naOther", &later);
    // The same switch as Fix's "x" but for its case, in a list registered third. The lookup
    // ignores case and returns the earliest registered entry, so Fix must win.
    other->Switch = "X";
    p.Switch.RegisterList(&later);
    QCOMPARE(p.Switch.FindSwitch("X"), p.Fix);
    QCOMPARE(p.Switch.FindSwitch("Tol"), p.Tolerance);
    QCOMPARE(p.Switch.FindSwitch("nothing"), nullptr);
    // Once a default is set, a name that isn't in the table yields that action instead of null. A
    // caller can't then tell an unknown switch by a null result.
    p.Switch.SetDefaultAction(p.Default);
    QCOMPARE(p.Switch.FindSwitch("nothing"), p.Default);
}

void tst_SuperAction::registerAndUnregister()
{
    Program p;
    // Every action has an entry, with or without a switch, in registration order: Script is at 0,
    // and FormSave, the last of am, at 4.
    QCOMPARE(p.Switch.SwitchTable.size(), p.am.Actions().size() + p.al.Actions().size());
    QCOMPARE(p.Switch.SwitchTable.at(0).Switch, QString("s"));
    QCOMPARE(p.Switch.SwitchTable.at(4).Action.data(), p.FormSave);
    QVERIFY(p.Switch.SwitchTable.at(4).Switch.isEmpty());

    // The table keeps the text it read at registration, so a switch changed later isn't found
    // until the list is registered again.
    p.Tolerance->Switch = "t";
    QCOMPARE(p.Switch.FindSwitch("t"), nullptr);

    // Taking one list away removes its entries and leaves the other's: "h" came from am and is
    // gone, "x" came from al and still answers.
    p.am.SetSwitch(nullptr);
    QCOMPARE(p.Switch.SwitchTable.size(), p.al.Actions().size());
    QCOMPARE(p.Switch.FindSwitch("h"), nullptr);
    QCOMPARE(p.Switch.FindSwitch("x"), p.Fix);
}

void tst_SuperAction::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("tolerance then help") << QStringList{"/tol=250", "+h"}
        << QStringList{"Tolerance(250)", "Help(True)"};
    // The minus applies False to a check action, while the typed action reads its value: "Vrai" is
    // taken as true.
    QTest::newRow("Vrai to same folder, script hidden") << QStringList{"/SF=Vrai", "-s"}
        << QStringList{"SameFolder(true)", "Script(False)"};
    // Script starts unchecked, so the first "/s" turns it on and the second turns it off. Were the
    // values read, "/s=0" would have given False first.
    QTest::newRow("slash toggles a check action, its value ignored") << QStringList{"/s=0", "/s=1"}
        << QStringList{"Script(True)", "Script(False)"};
    QTest::newRow("every prefix applies a no-value action") << QStringList{"+x", "-x", "/x=zz"}
        << QStringList{"Fix", "Fix", "Fix"};
    // A typed action takes its state from the value alone: "-e=vrai" still gives true, although a
    // minus would turn a check action off.
    QTest::newRow("prefix ignored for a typed action") << QStringList{"-e=vrai", "+tol=250"}
        << QStringList{"Enchainer(true)", "Tolerance(250)"};
    // The refusal is reported (on the standard error here) and nothing after it runs: a repair
    // asked next would be done with a tolerance nobody chose.
    QTest::newRow("a value that is no number ends the run") << QStringList{"/tol=abc", "-e=vrai", "/x"}
        << QStringList{};
    QTest::newRow("what came before a refused value is done") << QStringList{"/sf=1", "/tol=abc", "/x"}
        << QStringList{"SameFolder(true)"};
    // The test disables EMail before the run. A disabled action is passed over without ending the
    // run, unlike a refused value.
    QTest::newRow("disabled action skipped") << QStringList{"/em", "/tol=3"} << QStringList{"Tolerance(3)"};
    QTest::newRow("open, repair") << QStringList{"/o=/films/a b.mkv", "/x"}
        << QStringList{"OpenFile(/films/a b.mkv)", "Fix"};
}

void tst_SuperAction::firstFileArgumentOpens_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    // "%1" stands for the current folder.
    QTest::newRow("absolute path, as the desktop entry passes it") << QStringList{"/media/Mes films/a.mkv"}
        << QStringList{"OpenFile(/media/Mes films/a.mkv)"};
    // A bare relative name is completed with the current folder before it reaches the action. A
    // path given through "/o=" is passed as typed.
    QTest::newRow("relative name made whole") << QStringList{"film.mkv"} << QStringList{"OpenFile(%1/film.mkv)"};
    QTest::newRow("only the first one") << QStringList{"a.mkv", "/media/b.mkv", "c.mkv"}
        << QStringList{"OpenFile(%1/a.mkv)"};
    // "/media/a.mkv" begins with the switch prefix but is taken as a file here, and it opens in
    // its turn: after the tolerance, before Fix. The close comes after them all.
    QTest::newRow("in its place among the switches") << QStringList{"/tol=250", "/media/a.mkv", "/x", "/quit"}
        << QStringList{"Tolerance(250)", "OpenFile(/media/a.mkv)", "Fix", "close"};
    QTest::newRow("a switch with a path is still a switch") << QStringList{"/o=/media/b.mkv", "/tol=5"}
        << QStringList{"OpenFile(/media/b.mkv)", "Tolerance(5)"};
    QTest::newRow("switch names in any case") << QStringList{"/TOL=7", "/Quit"} << QStringList{"Tolerance(7)", "close"};
    // One unknown switch is enough to stop everything, so the log stays empty.
    QTest::newRow("unknown switch: nothing runs") << QStringList{"/zz=1", "-media/a.mkv"} << QStringList{};
    // The address is turned into a local path, which also decodes "%20" into a space.
    QTest::newRow("file address") << QStringList{"file:///media/a%20b.mkv"} << QStringList{"OpenFile(/media/a b.mkv)"};
}

void tst_SuperAction::everyFileArgumentKept()
{
    // Only the first opens; all are kept, in their order, for a front end that takes several.
    Program p;
    p.Switch.SetFileAction(p.OpenFile);
    // After "--" everything is a file, so "/x" doesn't run Fix and joins the kept files instead.
    // It is already absolute and stays unchanged, while "a.mkv" gets the current folder.
    p.Switch.ProcessCommandLine({"a.mkv", "/tol=250", "/media/films", "--", "/x"});
    QCOMPARE(p.log, (QStringList{"OpenFile(" + QDir::currentPath() + "/a.mkv)", "Tolerance(250)"}));
    QCOMPARE(p.Switch.FileArguments(), (QStringList{QDir::currentPath() + "/a.mkv", "/media/films", "/x"}));
    // Each run starts its own list of files: this one names none, so those of the run before must
    // be gone.
    p.Switch.ProcessCommandLine({"/tol=5"});
    QCOMPARE(p.Switch.FileArguments(), QStringList());
}

void tst_SuperAction::firstFileArgumentOpens()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    Program p;
    p.Switch.SetFileAction(p.OpenFile);
    p.Switch.ProcessCommandLine(arguments);
    QCOMPARE(p.log, expected.replaceInStrings("%1", QDir::currentPath()));

    // The next command line may name a file again (a quit, once asked, stays asked).
    p.log.clear();
    p.Switch.ProcessCommandLine({"b.mkv"});
    // Only the first entry is compared, because rows that contained a quit add another "close"
    // after it. value(0) gives an empty string for an empty log, so a missing entry fails the
    // comparison instead of asserting.
    QCOMPARE(p.log.value(0), "OpenFile(" + QDir::currentPath() + "/b.mkv)");
}

// Besides the log, this checks the state around a run: Executing is true while a request is
// applied and false afterwards, and the queue ends empty, also when a refused value cut the run
// short.
void tst_SuperAction::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    Program p;
    p.EMail->setEnabled(false);
    int noCommandLine = 0;
    // Every row holds at least one known switch, so this must not be called, even when the value
    // of the request was refused.
    p.Switch.OnNoCommandLine = [&](QObject *) { ++noCommandLine; };
    // Replaces the fixture's handler to look at Executing from inside the run. It logs the same
    // text, so the expected rows hold for both.
    p.Tolerance->OnApply = [&](int v) {
        QVERIFY(p.Switch.Executing());
        p.log << "Tolerance(" + QString::number(v) + ")";
    };
    p.Switch.ProcessCommandLine(arguments);
    QCOMPARE(p.log, expected);
    QCOMPARE(noCommandLine, 0);
    QVERIFY(!p.Switch.Executing());
    QVERIFY(p.Switch.Requests.IsEmpty());
}

void tst_SuperAction::noRequestRaisesNoCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("no arguments") << QStringList{} << QStringList{};
    // A quit isn't a request: the callback is still called and the window closes too.
    QTest::newRow("quit alone still closes") << QStringList{"/quit"} << QStringList{"close"};
    // This program has neither a file action nor a default, so the bare name is dropped and the
    // run ends up without any request.
    QTest::newRow("only unknown switches") << QStringList{"/zz", "film.mkv"} << QStringList{};
}

void tst_SuperAction::noRequestRaisesNoCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, log);

    Program p;
    QList<QObject *> senders;
    p.Switch.OnNoCommandLine = [&](QObject *sender) { senders << sender; };
    p.Switch.ProcessCommandLine(arguments);
    // One element means exactly one call, and its sender is null when ProcessCommandLine is called
    // directly.
    QCOMPARE(senders, QList<QObject *>{nullptr});
    QCOMPARE(p.log, log);
}

void tst_SuperAction::quitClosesAfterTheLastRequest()
{
    Program p;
    // The quit comes first among the arguments, yet it waits until the two requests after it are
    // applied. Closing at once would take the window away from them.
    p.Switch.ProcessCommandLine({"/QUIT", "/o=f.mkv", "/x"});
    QCOMPARE(p.log, (QStringList{"OpenFile(f.mkv)", "Fix", "close"}));
}

// With no OnError set, the exception reaches the caller. Enchainer, which follows the failing
// action, isn't applied, but the requested quit still closes the window.
void tst_SuperAction::errorEndsTheRun()
{
    Program p;
    p.Fix->OnApply = [&] {
        p.log << "Fix";
        throw std::runtime_error("échec");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             p.Switch.ProcessCommandLine({"/tol=1", "/x", "/e=1", "/quit"}));
    QCOMPARE(p.log, (QStringList{"Tolerance(1)", "Fix", "close"}));
    QVERIFY(!p.Switch.Executing());

    p.log.clear();
    p.Fix->OnApply = [&] { p.log << "Fix"; };
    // The failed run must leave nothing behind that stops the next one: Enchainer's dropped
    // request doesn't turn up here. The earlier quit stays asked, hence the second "close".
    p.Switch.ProcessCommandLine({"/x"});
    QCOMPARE(p.log, (QStringList{"Fix", "close"}));
}

// With a report, an error is told there, the requests after it are dropped, the state is reset
// and a requested quit still closes; the next run goes on as usual.
void tst_SuperAction::errorGoesToTheReport()
{
    Program p;
    QStringList reported;
    // The handler gets an exception_ptr, so it has to rethrow to learn the type and the text.
    p.Switch.OnError = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error &e) {
            reported << QString::fromUtf8(e.what());
        }
    };
    p.Fix->OnApply = [&] {
        p.log << "Fix";
        throw std::runtime_error("échec");
    };
    // No exception is expected here: once it has been told to the handler, ProcessCommandLine
    // returns normally.
    p.Switch.ProcessCommandLine({"/tol=1", "/x", "/e=1", "/quit"});
    QCOMPARE(reported, QStringList{"échec"});
    QCOMPARE(p.log, (QStringList{"Tolerance(1)", "Fix", "close"}));
    QVERIFY(!p.Switch.Executing());
    // -1 means that no request is being applied.
    QCOMPARE(p.Switch.CurrentRequest(), -1);
}

void tst_SuperAction::asksToQuit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quit");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("slash") << QStringList{"/pn", "/quit"} << true;
    QTest::newRow("any case, any prefix, a value") << QStringList{"+QuIt=now"} << true;
    QTest::newRow("a file named quit") << QStringList{"quit"} << false;
    // The whole name is compared, so a longer word that begins with "quit" doesn't count.
    QTest::newRow("another switch starting alike") << QStringList{"/quitter"} << false;
    QTest::newRow("the Quitter command") << QStringList{"/pn", "/q"} << true;
    QTest::newRow("the Quitter command in any case") << QStringList{"-Q"} << true;
    // The search ends at "--", since what follows is a file name even if it looks like a switch.
    QTest::newRow("a file after --") << QStringList{"/pn", "--", "/quit"} << false;
}

void tst_SuperAction::unknownSwitchRunsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("unknown");
    QTest::newRow("alone") << QStringList{"/bogus"} << QStringList{} << QStringList{"/bogus"};
    QTest::newRow("a quit still closes") << QStringList{"/bogus", "/quit"} << QStringList{"close"} << QStringList{"/bogus"};
    // The two good requests come before the unknown ones and still don't run, so the whole line is
    // judged before anything is applied. The unknown arguments are kept as typed, prefix and value
    // included, in their order.
    QTest::newRow("nothing before it runs either") << QStringList{"/o=a.mkv", "/x", "-zz=1", "+yy"}
        << QStringList{} << QStringList{"-zz=1", "+yy"};
    // The name is neither a switch nor an existing file, so it counts as an unknown switch. The
    // same kind of name is opened when the file exists.
    QTest::newRow("a missing file that begins with a dash") << QStringList{"-missing.mkv", "/x"}
        << QStringList{} << QStringList{"-missing.mkv"};
    QTest::newRow("known switches only") << QStringList{"/tol=5", "/x"} << QStringList{"Tolerance(5)", "Fix"}
        << QStringList{};
}

// A switch that names nothing is a mistake of the user's: it is reported as a usage error, and
// none of the command line runs.
void tst_SuperAction::unknownSwitchRunsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, log);
    QFETCH(QStringList, unknown);

    Program p;
    p.Switch.SetFileAction(p.OpenFile);
    // The counter runs on through the whole process, so the test compares it with its value before
    // the run, not with zero.
    const int refused = errorreport::UsageErrorCount();
    p.Switch.ProcessCommandLine(arguments);
    QCOMPARE(p.log, log);
    QCOMPARE(p.Switch.UnknownArguments, unknown);
    // One command line counts as one usage error however many switches are unknown: the row with
    // two of them also adds 1.
    QCOMPARE(errorreport::UsageErrorCount(), refused + (unknown.isEmpty() ? 0 : 1));
}

void tst_SuperAction::fileThatBeginsLikeASwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("log");
    // The current folder holds the files "-x.mkv", "+a.mkv" and "-x"; %1 stands for it.
    QTest::newRow("an existing file with a dash") << QStringList{"-x.mkv", "/x"}
        << QStringList{"OpenFile(%1/-x.mkv)", "Fix"};
    QTest::newRow("an existing file with a plus") << QStringList{"+a.mkv"} << QStringList{"OpenFile(%1/+a.mkv)"};
    QTest::newRow("a switch wins over a file of its name") << QStringList{"-x"} << QStringList{"Fix"};
    QTest::newRow("after --, a missing name is a file") << QStringList{"/tol=5", "--", "-y.mkv"}
        << QStringList{"Tolerance(5)", "OpenFile(%1/-y.mkv)"};
    // The path is already absolute, so no folder is put before it, and no "close" follows because
    // this isn't a quit.
    QTest::newRow("after --, a switch name is a file") << QStringList{"--", "/quit"} << QStringList{"OpenFile(/quit)"};
}

void tst_SuperAction::fileThatBeginsLikeASwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, log);

    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    // Declared after the temporary folder, so it runs first: the process leaves the folder before
    // the folder is deleted, also when a check below returns early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    for (const char *name : {"-x.mkv", "+a.mkv", "-x"})
        QVERIFY(QFile(QString::fromLatin1(name)).open(QIODevice::WriteOnly));

    Program p;
    p.Switch.SetFileAction(p.OpenFile);
    p.Switch.ProcessCommandLine(arguments);
    // The path is read back after the change of folder, not taken from folder.path(), because the
    // two can differ, for instance where a link is resolved.
    QCOMPARE(p.log, log.replaceInStrings("%1", QDir::currentPath()));
    QVERIFY(p.Switch.UnknownArguments.isEmpty());
    QVERIFY(!p.Switch.QuitRequested);
}

void tst_SuperAction::asksToQuit()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, quit);
    // Called on the class, with no lists registered, so the answer comes from the arguments alone.
    QCOMPARE(TCvSwitch::AsksToQuit(arguments), quit);
}

// The first change to active calls OnActivate and then processes the command line. Becoming
// inactive does nothing, and the next activation only calls OnActivate.
void tst_SuperAction::firstActivationProcessesOnce()
{
    Program p;
    p.Switch.OnActivate = [&](QObject *sender) {
        QCOMPARE(sender, qApp);
        p.log << "activate";
    };
    p.Switch.OnNoCommandLine = [&](QObject *) { p.log << "no command line"; };
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(p.log, (QStringList{"activate", "no command line", "activate"}));
}

void tst_SuperAction::failedActivationProcessesAgain()
{
    Program p;
    bool fail = true;
    p.Switch.OnActivate = [&](QObject *) {
        if (fail)
            throw std::runtime_error("échec");
    };
    p.Switch.OnNoCommandLine = [&](QObject *) { p.log << "no command line"; };
    // Called directly rather than through the signal, because Qt doesn't support an exception
    // leaving a slot. The throw comes before the command line is processed, so the log is still
    // empty.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, p.Switch.ApplicationActivate(qApp));
    QVERIFY(p.log.isEmpty());
    fail = false;
    // The failed attempt must not count as the first activation, or the command line would never
    // be processed.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(p.log, QStringList{"no command line"});
}

void tst_SuperAction::activationDuringTheRunGoesToTheProgram()
{
    Program p;
    p.Switch.OnActivate = [&](QObject *) { p.log << "activate"; };
    p.Fix->OnApply = [&] {
        p.log << "Fix";
        // The activation arrives while Fix is being applied. OnActivate is called at once, but no
        // second run starts inside the first, and the waiting Tolerance request follows
        // afterwards.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    };
    p.Switch.ProcessCommandLine({"/x", "/tol=5"});
    QCOMPARE(p.log, (QStringList{"Fix", "activate", "Tolerance(5)"}));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before the tests start, because several rows provoke refused values and usage errors
    // while nobody is there to answer.
    errorreport::SetUnattended(true);
    tst_SuperAction test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_superaction.moc"
