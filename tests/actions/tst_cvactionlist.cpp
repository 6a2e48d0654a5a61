/*
 * Tests how a list of actions looks its members up, keeps their values in preferences, registers
 * them as script routines, ties them to switches and records them as macros. Small helpers push
 * words into a QStringList, so comparing one log proves both which handlers ran and in what order.
 * A list attached to an engine registers its actions when the engine compiles, and the running
 * script then reaches their handlers. The log is held by reference, so it is declared before the
 * objects that write to it.
 */
#include "actions/uCvActionList.h"
#include "actions/uCvScript.h"
#include "actions/uWndComponent.h"

#include "pascal/ScriptEngine.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// An engine that tells its lists when it goes, as the program's script component does.
class Engine : public QObject, public pascal::ScriptEngine
{
public:
    // QObject is the first base and therefore destroyed last: when destroyed() is emitted the
    // ScriptEngine part has already ended, so a receiver may forget the pointer but must not call
    // the engine through it.
    explicit Engine(QStringList &log)
    {
        // Installed before a list can attach, so "engine" at the head of a log shows that the
        // lists still call the handler they found.
        setCompileHandler([&log](pascal::ScriptEngine &) { log << "engine"; });
    }
};

// Writes its registration into the log before registering for real.
class LoggedNope : public TNopeAction
{
public:
    // The one name serves as both internal id and script name.
    LoggedNope(const QString &name, TCustomCvActionList *list, QStringList &log)
        : TNopeAction(name, list), FLog(log)
    {
        ScriptName = name;
        OnApply = [this] { FLog << ScriptName; };
    }

    bool RegisterInScript(pascal::ScriptEngine *engine) override
    {
        // Logged before the base class answers, so a refused registration would leave its entry
        // too.
        FLog << "register " + ScriptName;
        return TNopeAction::RegisterInScript(engine);
    }

private:
    QStringList &FLog;
};

// Logs each stage of a component's start. Loaded() runs the find and then the bind; creating the
// actions is a separate call that must come earlier, or there is nothing to find.
class Component : public TCvActionComponent
{
public:
    explicit Component(QStringList &log) : FLog(log) {}

    void CreateDefaultActions() override
    {
        FLog << "create";
        new TCheckAction("caHelp", this);
    }
    void FindDefaultActions() override
    {
        // The cast gives null both for an absent id and for an action of another type.
        Help = qobject_cast<TCheckAction *>(FindByInternalId("caHelp"));
        FLog << (Help ? "found" : "missing");
    }
    void BindActions() override
    {
        FLog << "bind";
        // Binding runs even when the find came back empty, so Help may be null here.
        if (Help)
            Help->InternalTrueApply = [this] { FLog << "help shown"; };
    }

    TCheckAction *Help = nullptr;

private:
    QStringList &FLog;
};

// Wraps the body in a program, compiles it and runs it. An empty list stands for success. A
// compile failure returns the engine's messages without executing, so no action's handler runs
// from that script.
QStringList Compile(pascal::ScriptEngine &engine, const QStringList &body)
{
    engine.setScript(QStringList{"begin"} + body + QStringList{"end."});
    if (!engine.compile())
        return engine.messageLines();
    // The braces build a list of one item, so a runtime failure differs from success even if its
    // text is empty.
    if (!engine.execute())
        return {engine.runtimeErrorText()};
    return {};
}

// Works for action types constructed from an internal id and a list. The internal id is what
// FindByInternalId looks for; the script name is what scripts call and recorded macro lines
// contain.
template <class Action>
Action *Named(TCvActionList &list, const char *internalId, const char *scriptName)
{
    auto *action = new Action(internalId, &list);
    action->ScriptName = scriptName;
    return action;
}

// Builds a rectangle from its edges, since QRect's four-number constructor takes a width and
// height instead. QRect counts the right edge as inside: Coords(-8, 0, 1920, 1080) has right()
// 1920 and width() 1929.
QRect Coords(int l, int t, int r, int b)
{
    QRect rect;
    rect.setCoords(l, t, r, b);
    return rect;
}

} // namespace

class tst_CvActionList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void findByInternalId();
    void loadAndSave();
    void noneModeAppliesDefaults();
    void failuresDoNotStopTheList();

    void registrationAnswers();
    void listsChainOnOneEngine();
    void detachingGivesTheHandlerBack();
    void engineDestroyedIsForgotten();
    void listDestroyedBeforeItsEngine();
    void switchAttachment();
    void componentFindsAndBinds();

    void recordedMacroReplays();

private:
    QTemporaryDir FDir;
};

// Qt Test runs this before the other slots, so the configuration folder already points into the
// temporary directory when the first preferences object is made.
void tst_CvActionList::initTestCase()
{
    QVERIFY(FDir.isValid());
    qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toLocal8Bit());
}

void tst_CvActionList::findByInternalId()
{
    TCvActionList list;
    // A plain QAction whose object name matches comes first in the list, yet the lookup must pass
    // over it.
    QAction plain;
    plain.setObjectName("caHelp");
    list.AddAction(&plain);
    auto *first = new TCheckAction("caHelp", &list);
    new TCheckAction("caHelp", &list);
    new TNopeAction("naQuit", &list);

    QCOMPARE(list.FindByInternalId("caHelp"), first);
    // The comparison is case-sensitive, and an unknown id gives null.
    QCOMPARE(list.FindByInternalId("cahelp"), nullptr);
    QCOMPARE(list.FindByInternalId("caScript"), nullptr);

    // Four actions were added, so three remain. The lookup then falls through to the second
    // "caHelp", which the first had hidden.
    delete first;
    QCOMPARE(list.Actions().size(), 3);
    QVERIFY(list.FindByInternalId("caHelp"));
}

void tst_CvActionList::loadAndSave()
{
    QVERIFY(QDir().mkpath(FDir.filePath("portable")));
    const QString exe = FDir.filePath("portable/tst_cvactionlist");
    QStringList log;
    TCvActionList list;
    auto *ia = Named<TIntegerAction>(list, "iaTolerance", "Tolerance");
    ia->DefaultValue = 500;
    ia->ApplyWhenLoad = true;
    ia->OnDefault = [&](int &) { log << "Tolerance default"; return true; };
    ia->OnApply = [&](int v) { log << "Tolerance " + QString::number(v); };
    ia->BeforeSave = [&](int &) { log << "Tolerance save"; return true; };
    auto *wa = Named<TWidestringAction>(list, "waOpenFile", "OpenFile");
    wa->OnDefault = [&](QString &) { log << "OpenFile default"; return true; };
    wa->OnApply = [&](const QString &) { log << "OpenFile applied"; };
    wa->BeforeSave = [&](QString &) { log << "OpenFile save"; return true; };
    auto *ca = Named<TCheckAction>(list, "caOptions", "Options");
    // Keeps this action out of both saving and loading: none of its handlers may appear in the
    // logs below, although ApplyWhenLoad is set.
    ca->IncludePrefs = false;
    ca->ApplyWhenLoad = true;
    ca->OnDefault = [&](bool &) { log << "Options default"; return true; };
    ca->OnTrueApply = ca->OnFalseApply = [&] { log << "Options applied"; };
    ca->BeforeSave = [&](bool &) { log << "Options save"; return true; };
    auto *na = new TNopeAction("naPasteFile", &list);
    na->ApplyWhenLoad = true;
    na->OnApply = [&] { log << "PasteFile applied"; };
    QAction plain;
    list.AddAction(&plain);
    list.OnLoadFromPrefs = [&](TCorvellPreferences *) { log << "list loaded"; return true; };
    list.OnSaveToPrefs = [&](TCorvellPreferences *) { log << "list saved"; return true; };

    {
        // Scoped so that this object is gone before a second one opens the same key; the load must
        // then get its values from storage.
        TCorvellPreferences gp(nullptr, exe);
        gp.settitre("tst_cvactionlist");
        gp.SetMode(spPortable);
        QVERIFY(gp.OpenKey("Form1"));
        ia->Value = 250;
        wa->Value = "/films/a.mkv";
        QVERIFY(list.SaveToPrefs(&gp));
        QCOMPARE(log, (QStringList{"Tolerance save", "OpenFile save", "list saved"}));
        // The action is unchecked, so a stored value would read false. Getting the fallback true
        // back proves that nothing was written.
        QCOMPARE(gp.ReadBool("Options", true), true);
    }

    log.clear();
    ia->Value = 0;
    wa->Value.clear();
    TCorvellPreferences gp(nullptr, exe);
    gp.settitre("tst_cvactionlist");
    gp.SetMode(spPortable);
    QVERIFY(gp.OpenKey("Form1"));
    QVERIFY(list.LoadFromPrefs(&gp));
    // Defaults come first, then the stored value replaces them: 500 gives way to 250 before
    // OnApply sees it. OpenFile is loaded but not applied, as its ApplyWhenLoad is unset. The
    // list's own event runs last.
    QCOMPARE(log, (QStringList{"Tolerance default", "Tolerance 250", "OpenFile default",
                               "PasteFile applied", "list loaded"}));
    QCOMPARE(wa->Value, QString("/films/a.mkv"));

    // A false answer from the event becomes the result of the load, but the values already loaded
    // stay.
    list.OnLoadFromPrefs = [](TCorvellPreferences *) { return false; };
    QVERIFY(!list.LoadFromPrefs(&gp));
    QCOMPARE(wa->Value, QString("/films/a.mkv"));
}

// With no mode set, loading still succeeds and puts the defaults in place, so Tolerance goes from
// 100 to 500, while saving reports false.
void tst_CvActionList::noneModeAppliesDefaults()
{
    TCorvellPreferences gp(nullptr, FDir.filePath("none/tst"));
    TCvActionList list;
    auto *ia = Named<TIntegerAction>(list, "iaTolerance", "Tolerance");
    ia->DefaultValue = 500;
    ia->Value = 100;
    ia->ApplyWhenLoad = true;
    auto *ba = Named<TBooleanAction>(list, "baSameFolder", "SameFolder");
    ba->DefaultValue = true;
    auto *wa = Named<TWidestringAction>(list, "waTempFolder", "TempFolder");
    wa->ApplyWhenLoad = true;
    // The handler receives the value by reference and can compute a default that replaces the
    // fixed one.
    wa->OnDefault = [](QString &v) { v = "/tmp"; return true; };
    QStringList applied;
    ia->OnApply = [&](int v) { applied << QString::number(v); };
    wa->OnApply = [&](const QString &v) { applied << v; };

    QVERIFY(list.LoadFromPrefs(&gp));
    QCOMPARE(ia->Value, 500);
    QCOMPARE(ba->Value, true);
    QCOMPARE(wa->Value, QString("/tmp"));
    QCOMPARE(applied, (QStringList{"500", "/tmp"}));
    QVERIFY(!list.SaveToPrefs(&gp));
}

void tst_CvActionList::failuresDoNotStopTheList()
{
    TCorvellPreferences gp(nullptr, FDir.filePath("none/tst"));
    TCvActionList list;
    auto *broken = new TIntegerAction("iaBroken", &list);
    broken->OnDefault = [](int &) -> bool { throw std::runtime_error("refus"); };
    auto *after = new TIntegerAction("iaAfter", &list);
    after->DefaultValue = 9;
    bool eventRan = false;
    list.OnLoadFromPrefs = [&](TCorvellPreferences *) { eventRan = true; return true; };
    // The exception from the first action makes the result false, yet the next action still gets
    // its 9 and the list's event still runs.
    QVERIFY(!list.LoadFromPrefs(&gp));
    QCOMPARE(after->Value, 9);
    QVERIFY(eventRan);

    // An exception in the list's event does not make the load fail, unlike one in an action or a
    // false answer from the event.
    list.OnLoadFromPrefs = [](TCorvellPreferences *) -> bool { throw std::runtime_error("refus"); };
    broken->OnDefault = nullptr;
    QVERIFY(list.LoadFromPrefs(&gp));
}

void tst_CvActionList::registrationAnswers()
{
    TCvScript engine;
    TCheckAction help(nullptr);
    help.ScriptName = "Help";
    help.Variables = "fDoTrue";
    TCheckAction twin(nullptr);
    twin.ScriptName = "Help";
    TIntegerAction tolerance(nullptr);
    tolerance.ScriptName = "Tolerance";
    // Outside a compilation there is nothing to register with, so the answer is false.
    QVERIFY(!tolerance.RegisterInScript(&engine));

    QList<bool> answers;
    engine.OnCompile = [&](TCvScript &e) {
        answers << help.RegisterInScript(&e) << twin.RegisterInScript(&e) << tolerance.RegisterInScript(&e);
    };
    engine.setScript({"begin", "  setHelp(True);", "  Help;", "  Tolerance(3);", "end."});
    engine.CompileScript();
    // The second action named Help is refused because the name is taken, and the compilation
    // succeeds all the same.
    QCOMPARE(answers, (QList<bool>{true, false, true}));
    QCOMPARE(engine.Messages().last(), QString("*** Compilation succeeded ***"));
    engine.ExecuteScript();
    // setHelp(True) followed by a bare Help leaves the action unchecked.
    QVERIFY(!help.Checked());
    QCOMPARE(tolerance.Value, 3);
}

void tst_CvActionList::listsChainOnOneEngine()
{
    QStringList log;
    Engine engine(log);
    TCvActionList am;
    TCvActionList al;
    new LoggedNope("Quitter", &am, log);
    new LoggedNope("EMail", &am, log);
    new LoggedNope("Fix", &al, log);

    am.SetPascalScript(&engine);
    al.SetPascalScript(&engine);
    // Attaching again to the same engine must not chain the list twice, hence a single "register
    // Fix" in the log.
    al.SetPascalScript(&engine);
    QCOMPARE(al.PascalScript(), &engine);

    QCOMPARE(Compile(engine, {"  Fix;", "  EMail;"}), QStringList{});
    // Handlers run in the order of attachment, the engine's own first; the calls then follow the
    // script's order, not that of registration.
    QCOMPARE(log, (QStringList{"engine", "register Quitter", "register EMail", "register Fix", "Fix", "EMail"}));
}

void tst_CvActionList::detachingGivesTheHandlerBack()
{
    QStringList log;
    Engine engine(log);
    TCvActionList am;
    TCvActionList al;
    new LoggedNope("Quitter", &am, log);
    new LoggedNope("Fix", &al, log);
    am.SetPascalScript(&engine);
    al.SetPascalScript(&engine);

    al.SetPascalScript(nullptr);
    QCOMPARE(al.PascalScript(), nullptr);
    // Fix is unknown once its list is detached, so compiling fails, while the other list still
    // registers its action.
    QVERIFY(!Compile(engine, {"  Fix;"}).isEmpty());
    QCOMPARE(log, (QStringList{"engine", "register Quitter"}));

    log.clear();
    am.SetPascalScript(nullptr);
    QVERIFY(!Compile(engine, {"  Quitter;"}).isEmpty());
    QCOMPARE(log, QStringList{"engine"});
}

void tst_CvActionList::engineDestroyedIsForgotten()
{
    QStringList log;
    TCvActionList list;
    new LoggedNope("Fix", &list, log);
    auto engine = std::make_unique<TCvScript>();
    list.SetPascalScript(engine.get());
    // The list must drop its pointer when the engine dies, or attaching to the next engine would
    // touch a dead object.
    engine.reset();
    QCOMPARE(list.PascalScript(), nullptr);

    Engine other(log);
    list.SetPascalScript(&other);
    QCOMPARE(Compile(other, {"  Fix;"}), QStringList{});
    QCOMPARE(log, (QStringList{"engine", "register Fix", "Fix"}));
}

void tst_CvActionList::listDestroyedBeforeItsEngine()
{
    QStringList log;
    Engine engine(log);
    TCvActionList am;
    new LoggedNope("Quitter", &am, log);
    am.SetPascalScript(&engine);
    auto al = std::make_unique<TCvActionList>();
    new LoggedNope("Fix", al.get(), log);
    al->SetPascalScript(&engine);
    // The list attached last goes first, and the handler beneath it must survive: Quitter still
    // registers and runs.
    al.reset();

    QCOMPARE(Compile(engine, {"  Quitter;"}), QStringList{});
    QCOMPARE(log, (QStringList{"engine", "register Quitter", "Quitter"}));
}

void tst_CvActionList::switchAttachment()
{
    TCvActionList list;
    auto *fix = new TNopeAction("naFix", &list);
    fix->Switch = "x";
    auto sw = std::make_unique<TCvSwitch>();
    list.SetSwitch(sw.get());
    // A repeated attachment adds no second entry to the table.
    list.SetSwitch(sw.get());
    QCOMPARE(sw->SwitchTable.size(), 1);
    QCOMPARE(sw->FindSwitch("x"), fix);

    TCvSwitch other;
    list.SetSwitch(&other);
    // Moving to another switch object takes the actions out of the former table.
    QVERIFY(sw->SwitchTable.isEmpty());
    QCOMPARE(other.FindSwitch("x"), fix);

    list.SetSwitch(sw.get());
    sw.reset();
    QCOMPARE(list.Switch(), nullptr);
    list.SetSwitch(&other);
    // The move back to the first switch emptied this table, so attaching once more leaves one
    // entry, not two.
    QCOMPARE(other.SwitchTable.size(), 1);
}

void tst_CvActionList::componentFindsAndBinds()
{
    QStringList log;
    // Declared before its child so that the child is destroyed first and leaves its parent;
    // otherwise the form would delete an object on the stack.
    QWidget form;
    Component designed(log);
    designed.setParent(&form);
    designed.CreateDefaultActions();
    designed.Loaded();
    QCOMPARE(log, (QStringList{"create", "found", "bind"}));
    // The action ends up under the form, although it was constructed with the component.
    QCOMPARE(designed.Help->parent(), &form);
    designed.Help->SetChecked(true);
    QCOMPARE(log.last(), QString("help shown"));

    log.clear();
    Component loaded(log);
    // Nothing was created for this one, which shows that Loaded() does not create default actions
    // itself.
    loaded.Loaded();
    QCOMPARE(log, (QStringList{"missing", "bind"}));
}

void tst_CvActionList::recordedMacroReplays()
{
    TCvScript engine;
    TCvActionList list;
    auto *wa = Named<TWidestringAction>(list, "waOpenFile", "OpenFile");
    auto *ia = Named<TIntegerAction>(list, "iaTolerance", "Tolerance");
    auto *ba = Named<TBooleanAction>(list, "baEnchainer", "Enchainer");
    auto *ra = Named<TRectAction>(list, "raFormSave", "FormSave");
    auto *second = Named<TRectAction>(list, "raSplitter", "Splitter");
    auto *ca = Named<TCheckAction>(list, "caHelp", "Help");
    auto *na = Named<TNopeAction>(list, "naFix", "Fix");
    int fixed = 0;
    na->OnApply = [&] { ++fixed; };
    list.SetPascalScript(&engine);

    TMacroLines recorded;
    MacroTarget = &recorded;
    // Single and doubled quotes, a backslash, an accent, a line break and a closing quote must all
    // survive being written as one script statement.
    wa->SetValue("C:\\l'été d''Anne\r\n'");
    ia->SetValue(-250);
    ba->SetValue(true);
    ra->SetValue(Coords(-8, 0, 1920, 1080));
    ca->SetChecked(true);
    na->Execute();
    wa->SetValue("");
    MacroTarget = nullptr;

    // Every value is changed away from the recorded one, so the checks after the replay can pass
    // only if the script set it.
    wa->Value = "x";
    ia->Value = 0;
    ba->Value = false;
    ra->Value = Coords(0, 0, 0, 0);
    ca->setChecked(false);
    fixed = 0;

    TMacroLines replayed;
    // Recording stays on during the replay, to compare what a running script records with what
    // direct calls recorded.
    MacroTarget = &replayed;
    engine.setScript(QStringList{"begin"} + recorded.Lines()
                     + QStringList{"  Splitter(Rect(1, 2, 3, 4));", "end."});
    engine.CompileScript();
    QCOMPARE(engine.Messages(), QStringList{"*** Compilation succeeded ***"});
    engine.ExecuteScript();
    MacroTarget = nullptr;
    QCOMPARE(engine.Messages(), QStringList{"*** Successfully Executed ***"});
    // Index 5 is the line from na->Execute(): run from a script, that action does its work, as the
    // counter shows, but is not recorded again. The other six lines come back unchanged, followed
    // by the Splitter call.
    QCOMPARE(replayed.Lines(), recorded.Lines().mid(0, 5) + recorded.Lines().mid(6)
                                   + QStringList{"    Splitter(Rect(1,2,3,4));"});
    QCOMPARE(wa->Value, QString());
    QCOMPARE(ia->Value, -250);
    QCOMPARE(ba->Value, true);
    QCOMPARE(ra->Value, Coords(-8, 0, 1920, 1080));
    QVERIFY(ca->Checked());
    QCOMPARE(fixed, 1);

    // The whole replay ended by emptying OpenFile, so the first line is run alone to check the
    // difficult string itself.
    engine.setScript({"begin", recorded.Lines().first(), "end."});
    engine.CompileScript();
    engine.ExecuteScript();
    QCOMPARE(engine.Messages(), QStringList{"*** Successfully Executed ***"});
    QCOMPARE(wa->Value, QString("C:\\l'été d''Anne\r\n'"));
}

QTEST_MAIN(tst_CvActionList)
#include "tst_cvactionlist.moc"
