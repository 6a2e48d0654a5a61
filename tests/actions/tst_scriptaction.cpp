/*
 * Runs script actions of six kinds through execute, apply, load, save and text input, and compares
 * what they did with expected logs, values and macro lines. Most table tests build an action, set
 * its events to write into a local log, perform one operation, then compare the log and the value
 * left behind. Actions that record macro lines do so through the global MacroTarget, which a
 * fixture sets for its own lifetime. Tests that touch preferences use paths below one temporary
 * directory, or a preferences object whose mode has not been set.
 */
#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/ErrorReport.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// These overloads give one spelling per value type, so the templated wiring can log a string,
// number, Boolean or rectangle with the same call.
QString Text(const QString &v) { return v; }
QString Text(int v) { return QString::number(v); }
QString Text(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
// Prints the four edges rather than position and size. QRect counts its right and bottom edges as
// inside the rectangle, so a default QRect would print as 0,0,-1,-1.
QString Text(const QRect &v)
{
    return QStringLiteral("%1,%2,%3,%4").arg(v.left()).arg(v.top()).arg(v.right()).arg(v.bottom());
}

// Sets the edges directly, because the QRect constructor with four integers takes width and
// height. Coords(1, 2, 3, 4) prints as 1,2,3,4, while QRect(1, 2, 3, 4) would print as 1,2,3,5.
QRect Coords(int l, int t, int r, int b)
{
    QRect rect;
    rect.setCoords(l, t, r, b);
    return rect;
}

// Every event and hook of a typed action writes its name and the value it sees into the log;
// the prepare and default events each hand on a value of their own, so the log shows which one
// reached the next step.
template <class A, class V>
void WireTyped(A *a, QStringList &log, V prepared, V internalPrepared, V def, V internalDef,
               V saved, V internalSaved)
{
    // The lambdas hold the log by reference, so the log must outlive the action. Returning true
    // lets the execution go on; refusedPrepare covers the false case.
    a->OnPrepare = [&log, prepared](V &v) { log << "OnPrepare(" + Text(v) + ")"; v = prepared; return true; };
    a->InternalPrepare = [&log, internalPrepared](V &v) { log << "InternalPrepare(" + Text(v) + ")"; v = internalPrepared; return true; };
    // Returning false here does not stop a load: the value set by OnDefault still reaches
    // InternalDefault, and that one's value still reaches the apply events.
    a->OnDefault = [&log, def](V &v) { log << "OnDefault(" + Text(v) + ")"; v = def; return false; };
    a->InternalDefault = [&log, internalDef](V &v) { log << "InternalDefault(" + Text(v) + ")"; v = internalDef; return false; };
    // As with the defaults, a false return does not keep the changed value from the next hook:
    // InternalBeforeSave sees what BeforeSave wrote.
    a->BeforeSave = [&log, saved](V &v) { log << "BeforeSave(" + Text(v) + ")"; v = saved; return false; };
    a->InternalBeforeSave = [&log, internalSaved](V &v) { log << "InternalBeforeSave(" + Text(v) + ")"; v = internalSaved; return false; };
    a->OnApply = [&log](const V &v) { log << "OnApply(" + Text(v) + ")"; };
    a->InternalApply = [&log](const V &v) { log << "InternalApply(" + Text(v) + ")"; };
}

// Builds one action of the wanted kind with its events wired to the caller's log. Callers declare
// the log before the action, so that the action and its lambdas are destroyed first.
std::unique_ptr<TCustomAbstractAction> MakeWired(const QString &kind, QStringList &log)
{
    if (kind == "nope") {
        auto a = std::make_unique<TNopeAction>(nullptr);
        a->OnPrepare = [&log] { log << "OnPrepare"; return true; };
        a->InternalPrepare = [&log] { log << "InternalPrepare"; return true; };
        a->BeforeSave = [&log] { log << "BeforeSave"; return false; };
        a->InternalBeforeSave = [&log] { log << "InternalBeforeSave"; return false; };
        a->OnApply = [&log] { log << "OnApply"; };
        a->InternalApply = [&log] { log << "InternalApply"; };
        return a;
    }
    if (kind == "widestring") {
        auto a = std::make_unique<TWidestringAction>(nullptr);
        // A default that differs from the empty starting value shows in the log that a load begins
        // from DefaultValue.
        a->DefaultValue = "d";
        WireTyped<TWidestringAction, QString>(a.get(), log, "p", "ip", "od", "id", "bs", "ibs");
        return a;
    }
    if (kind == "integer") {
        auto a = std::make_unique<TIntegerAction>(nullptr);
        a->DefaultValue = 500;
        // Each stage has its own number, so a log entry tells where its value came from: 7 and 8
        // come from the prepares, 250 and 251 from the defaults, 9 and 10 from the save hooks.
        WireTyped<TIntegerAction, int>(a.get(), log, 7, 8, 250, 251, 9, 10);
        return a;
    }
    if (kind == "boolean") {
        auto a = std::make_unique<TBooleanAction>(nullptr);
        // With only two values to hand on, the pairs alternate, so the final result of a chain is
        // always the opposite of what its first event wrote: prepare gives false then true,
        // default true then false, save true then false.
        WireTyped<TBooleanAction, bool>(a.get(), log, false, true, true, false, true, false);
        return a;
    }
    if (kind == "rect") {
        auto a = std::make_unique<TRectAction>(nullptr);
        WireTyped<TRectAction, QRect>(a.get(), log, Coords(1, 2, 3, 4), Coords(5, 6, 7, 8),
                                      Coords(0, 0, 10, 10), Coords(1, 1, 11, 11),
                                      Coords(2, 2, 2, 2), Coords(3, 3, 3, 3));
        return a;
    }
    // Any kind not matched above ends here, so a misspelt kind in a data row gives a check action
    // instead of an error.
    auto a = std::make_unique<TCheckAction>(nullptr);
    // The prepares of a check action take no value, since executing it toggles the state and there
    // is nothing to hand on.
    a->OnPrepare = [&log] { log << "OnPrepare"; return true; };
    a->InternalPrepare = [&log] { log << "InternalPrepare"; return true; };
    a->OnDefault = [&log](bool &v) { log << "OnDefault(" + Text(v) + ")"; v = false; return false; };
    a->InternalDefault = [&log](bool &v) { log << "InternalDefault(" + Text(v) + ")"; v = true; return false; };
    // Inverting the value lets the log show that InternalBeforeSave receives the changed value,
    // while the action's own state can be compared separately.
    a->BeforeSave = [&log](bool &v) { log << "BeforeSave(" + Text(v) + ")"; v = !v; return false; };
    a->InternalBeforeSave = [&log](bool &v) { log << "InternalBeforeSave(" + Text(v) + ")"; return false; };
    a->OnTrueApply = [&log] { log << "OnTrueApply"; };
    a->InternalTrueApply = [&log] { log << "InternalTrueApply"; };
    a->OnFalseApply = [&log] { log << "OnFalseApply"; };
    a->InternalFalseApply = [&log] { log << "InternalFalseApply"; };
    return a;
}

// Reads the current value as text by trying each class in turn. An action without a value gives an
// empty string, which is what the nope rows expect.
QString ValueOf(TCustomAbstractAction *action)
{
    if (auto *a = qobject_cast<TWidestringAction *>(action))
        return a->Value;
    if (auto *a = qobject_cast<TIntegerAction *>(action))
        return Text(a->Value);
    if (auto *a = qobject_cast<TBooleanAction *>(action))
        return Text(a->Value);
    if (auto *a = qobject_cast<TRectAction *>(action))
        return Text(a->Value);
    if (auto *a = qobject_cast<TCheckAction *>(action))
        return Text(a->Checked());
    return QString();
}

// One action of every class, named as the program names them, recording into its own target.
struct Recording
{
    // Setting MacroTarget is what makes the actions record; it comes last, after the names are
    // given.
    Recording()
    {
        na.ScriptName = "Fix";
        wa.ScriptName = "OpenFile";
        ia.ScriptName = "Tolerance";
        ba.ScriptName = "Enchainer";
        ra.ScriptName = "FormSave";
        ca.ScriptName = "Help";
        caScript.ScriptName = "Script";
        MacroTarget = &lines;
    }
    // MacroTarget is global and would otherwise point at destroyed lines when a later test runs an
    // action.
    ~Recording() { MacroTarget = nullptr; }

    // Declared before the actions, so it is constructed first and destroyed after them.
    TMacroLines lines;
    TNopeAction na{nullptr};
    TWidestringAction wa{nullptr};
    TIntegerAction ia{nullptr};
    TBooleanAction ba{nullptr};
    TRectAction ra{nullptr};
    TCheckAction ca{nullptr};
    TCheckAction caScript{nullptr};
};

using Step = std::function<void(Recording &)>;

} // namespace

// Qt needs the type registered before a test table can have a Step column. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class tst_ScriptAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test runs the private slots in the order of declaration and calls a slot ending in _data
    // first, to fill the table for the test of the same name.
    void eventOrder_data();
    void eventOrder();
    void refusedPrepare_data();
    void refusedPrepare();

    void macroLines_data();
    void macroLines();

    void booleanText_data();
    void booleanText();
    void integerText_data();
    void integerText();
    void rectText_data();
    void rectText();
    void widestringTextIsKeptAsIs();

    void declarations_data();
    void declarations();
    void checkSwitchSyntaxLeavesVariables();

    void checkStateShows();
    void triggerFollowsAutoCheck();
    void clearBindingsKeepsEvents();

    void noneModeGivesDefaults();
    void valuesSurviveAStore();
    void checkBeforeSaveChangesOnlyTheCopy();
    void errorsStayInside();

    void makeUniqueName_data();
    void makeUniqueName();
    void renameFollowsName();
    void ownerAndList();
    void imageIndex();

private:
    // Shared by all tests and removed with the test object. Tests that store values use a
    // subdirectory of their own, so they do not read each other's settings.
    QTemporaryDir FDir;
};

// Runs before the first test. Pointing XDG_CONFIG_HOME into the temporary directory keeps code
// that follows that variable away from the user's real configuration.
void tst_ScriptAction::initTestCase()
{
    QVERIFY(FDir.isValid());
    qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toLocal8Bit());
}

void tst_ScriptAction::eventOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("value");

    QTest::newRow("nope execute") << "nope" << "execute"
        << QStringList{"OnPrepare", "InternalPrepare", "OnApply", "InternalApply"} << "";
    QTest::newRow("widestring execute: prepares hand on the value") << "widestring" << "execute"
        << QStringList{"OnPrepare()", "InternalPrepare(p)", "OnApply(ip)", "InternalApply(ip)"} << "ip";
    // The prepare starts at 0, receives 7, then 8, and 8 is both applied and kept as the value.
    QTest::newRow("integer execute starts from zero, not the value") << "integer" << "execute"
        << QStringList{"OnPrepare(0)", "InternalPrepare(7)", "OnApply(8)", "InternalApply(8)"} << "8";
    QTest::newRow("boolean execute") << "boolean" << "execute"
        << QStringList{"OnPrepare(False)", "InternalPrepare(False)", "OnApply(True)", "InternalApply(True)"} << "True";
    // The first entry is 0,0,0,0 and not 0,0,-1,-1, so the rectangle handed to the first prepare
    // is not a default-constructed QRect.
    QTest::newRow("rect execute") << "rect" << "execute"
        << QStringList{"OnPrepare(0,0,0,0)", "InternalPrepare(1,2,3,4)", "OnApply(5,6,7,8)", "InternalApply(5,6,7,8)"}
        << "5,6,7,8";
    // The state starts unchecked, so one execute makes it true and runs only the events of the
    // true side.
    QTest::newRow("check execute toggles") << "check" << "execute"
        << QStringList{"OnPrepare", "InternalPrepare", "OnTrueApply", "InternalTrueApply"} << "True";

    QTest::newRow("nope apply") << "nope" << "apply" << QStringList{"OnApply", "InternalApply"} << "";
    QTest::newRow("integer apply") << "integer" << "apply" << QStringList{"OnApply(0)", "InternalApply(0)"} << "0";
    QTest::newRow("check apply unchecked") << "check" << "apply"
        << QStringList{"OnFalseApply", "InternalFalseApply"} << "False";

    QTest::newRow("nope load applies") << "nope" << "load" << QStringList{"OnApply", "InternalApply"} << "";
    // The chain is d from DefaultValue, od from OnDefault, then id from InternalDefault, which is
    // what gets applied and kept.
    QTest::newRow("widestring load: defaults chain into the read") << "widestring" << "load"
        << QStringList{"OnDefault(d)", "InternalDefault(od)", "OnApply(id)", "InternalApply(id)"} << "id";
    QTest::newRow("integer load") << "integer" << "load"
        << QStringList{"OnDefault(500)", "InternalDefault(250)", "OnApply(251)", "InternalApply(251)"} << "251";
    QTest::newRow("boolean load") << "boolean" << "load"
        << QStringList{"OnDefault(False)", "InternalDefault(True)", "OnApply(False)", "InternalApply(False)"} << "False";
    QTest::newRow("rect load") << "rect" << "load"
        << QStringList{"OnDefault(0,0,0,0)", "InternalDefault(0,0,10,10)", "OnApply(1,1,11,11)", "InternalApply(1,1,11,11)"}
        << "1,1,11,11";
    // OnDefault writes false and InternalDefault then writes true, so the last hook decides that
    // the true side is applied.
    QTest::newRow("check load") << "check" << "load"
        << QStringList{"OnDefault(False)", "InternalDefault(False)", "OnTrueApply", "InternalTrueApply"} << "True";

    QTest::newRow("nope save") << "nope" << "save" << QStringList{"BeforeSave", "InternalBeforeSave"} << "";
    // The hooks work on the value itself: it goes from 0 to 9 to 10 and stays at 10 after the
    // save.
    QTest::newRow("integer save changes the value itself") << "integer" << "save"
        << QStringList{"BeforeSave(0)", "InternalBeforeSave(9)"} << "10";
    QTest::newRow("rect save") << "rect" << "save"
        << QStringList{"BeforeSave(0,0,0,0)", "InternalBeforeSave(2,2,2,2)"} << "3,3,3,3";
    // Unlike the typed actions, a check action hands its hooks a copy. BeforeSave turns false into
    // true for InternalBeforeSave, yet the action stays unchecked.
    QTest::newRow("check save keeps the state") << "check" << "save"
        << QStringList{"BeforeSave(False)", "InternalBeforeSave(True)"} << "False";
}

void tst_ScriptAction::eventOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);
    QFETCH(QString, value);

    QStringList log;
    std::unique_ptr<TCustomAbstractAction> action = MakeWired(kind, log);
    // Without this a load would set the value but not reach the apply events that the load rows
    // expect.
    action->ApplyWhenLoad = true;
    // No mode is set on these preferences, so they stay in spNone: a load then takes the defaults
    // and nothing is read from disk, which keeps the expected logs independent of stored values.
    TCorvellPreferences gp(nullptr, FDir.filePath("none/tst"));

    // Only the load result is verified. In this mode a save returns false for actions that have a
    // value, although its hooks still run, and the log is what matters here.
    if (operation == "execute")
        action->Execute();
    else if (operation == "apply")
        action->Apply();
    else if (operation == "load")
        QVERIFY(action->LoadFromPrefs(&gp));
    else
        action->SaveToPrefs(&gp);

    QCOMPARE(log, expected);
    QCOMPARE(ValueOf(action.get()), value);
}

void tst_ScriptAction::refusedPrepare_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refuser");
    QTest::addColumn<QStringList>("expected");

    // The expected log ends with the refusing event: no later prepare and no apply event may
    // follow it.
    QTest::newRow("nope, first refuses") << "nope" << "OnPrepare" << QStringList{"OnPrepare"};
    QTest::newRow("nope, hook refuses") << "nope" << "InternalPrepare"
        << QStringList{"OnPrepare", "InternalPrepare"};
    QTest::newRow("integer, first refuses") << "integer" << "OnPrepare" << QStringList{"OnPrepare(0)"};
    QTest::newRow("widestring, hook refuses") << "widestring" << "InternalPrepare"
        << QStringList{"OnPrepare()", "InternalPrepare(p)"};
    QTest::newRow("check, hook refuses") << "check" << "InternalPrepare"
        << QStringList{"OnPrepare", "InternalPrepare"};
    // An empty refuser means that both prepare events are removed instead of one being made to
    // refuse. For these kinds nothing is then applied, although the apply events are still wired.
    QTest::newRow("integer without prepare events does nothing") << "integer" << "" << QStringList{};
    QTest::newRow("rect without prepare events does nothing") << "rect" << "" << QStringList{};
}

void tst_ScriptAction::refusedPrepare()
{
    QFETCH(QString, kind);
    QFETCH(QString, refuser);
    QFETCH(QStringList, expected);

    QStringList log;
    std::unique_ptr<TCustomAbstractAction> action = MakeWired(kind, log);
    // Taken before the execution, because a refusal must leave the value, or the checked state,
    // exactly as it was.
    const QString before = ValueOf(action.get());
    // Both helpers log first and then refuse, so the refusing event appears in the log like any
    // other. The lambdas below copy the helpers, but the copies still refer to the local log.
    auto refuse = [&log](const QString &name) { log << name; return false; };
    auto refuseTyped = [&log](const QString &name, const QString &seen) { log << name + "(" + seen + ")"; return false; };

    // Clears both events, since one remaining prepare that returns true could let the execution go
    // on.
    if (refuser.isEmpty()) {
        if (auto *a = qobject_cast<TIntegerAction *>(action.get()))
            a->OnPrepare = a->InternalPrepare = nullptr;
        if (auto *a = qobject_cast<TRectAction *>(action.get()))
            a->OnPrepare = a->InternalPrepare = nullptr;
    } else if (auto *a = qobject_cast<TNopeAction *>(action.get())) {
        if (refuser == "OnPrepare")
            a->OnPrepare = [=] { return refuse("OnPrepare"); };
        else
            a->InternalPrepare = [=] { return refuse("InternalPrepare"); };
    } else if (auto *a = qobject_cast<TCheckAction *>(action.get())) {
        // For the check, integer and widestring kinds the replaced event is fixed and the refuser
        // column is not looked at. A row with another refuser for one of them needs its own case
        // here.
        a->InternalPrepare = [=] { return refuse("InternalPrepare"); };
    } else if (auto *a = qobject_cast<TIntegerAction *>(action.get())) {
        a->OnPrepare = [=](int &v) { return refuseTyped("OnPrepare", Text(v)); };
    } else if (auto *a = qobject_cast<TWidestringAction *>(action.get())) {
        a->InternalPrepare = [=](QString &v) { return refuseTyped("InternalPrepare", v); };
    }

    action->Execute();

    QCOMPARE(log, expected);
    QCOMPARE(ValueOf(action.get()), before);
}

void tst_ScriptAction::macroLines_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("expected");

    // A recorded line is a script statement: four spaces, the ScriptName, the arguments if there
    // are any, and a semicolon.
    QTest::newRow("nope execute") << Step([](Recording &r) { r.na.Execute(); }) << QStringList{"    Fix;"};
    // The line is written even though the prepare refuses, so for this class recording does not
    // depend on the action being applied.
    QTest::newRow("nope refused still leaves its line") << Step([](Recording &r) {
        r.na.OnPrepare = [] { return false; };
        r.na.Execute();
    }) << QStringList{"    Fix;"};
    // Only Execute records for this class; running it through Apply or ApplyText leaves no line.
    QTest::newRow("nope from a script or a switch records nothing") << Step([](Recording &r) {
        r.na.Apply();
        r.na.ApplyText("x");
    }) << QStringList{};
    QTest::newRow("widestring") << Step([](Recording &r) { r.wa.SetValue("C:/films/a b.mkv"); })
        << QStringList{"    OpenFile('C:/films/a b.mkv');"};
    // The value is written as a Pascal string literal, where an apostrophe inside the quotes is
    // written twice.
    QTest::newRow("widestring apostrophes are doubled") << Step([](Recording &r) { r.wa.SetValue("l'été d'Anne"); })
        << QStringList{"    OpenFile('l''été d''Anne');"};
    // Each control character closes the quotes and is written as its decimal code: a, then 13 and
    // 10, then b in new quotes, then 9. No empty pair of quotes follows a code at the end.
    QTest::newRow("widestring control characters as codes") << Step([](Recording &r) { r.wa.SetValue("a\r\nb\t"); })
        << QStringList{"    OpenFile('a'#13#10'b'#9);"};
    QTest::newRow("widestring empty") << Step([](Recording &r) { r.wa.ApplyText(""); })
        << QStringList{"    OpenFile('');"};
    // The recorded argument is the value the prepare event supplied, not the one the action held
    // before.
    QTest::newRow("widestring through execute") << Step([](Recording &r) {
        r.wa.OnPrepare = [](QString &v) { v = "f.mkv"; return true; };
        r.wa.Execute();
    }) << QStringList{"    OpenFile('f.mkv');"};
    // SetValue and ApplyText both record, so giving a value by text leaves the same kind of line
    // as setting it directly.
    QTest::newRow("integer") << Step([](Recording &r) { r.ia.SetValue(-5); r.ia.ApplyText("250"); })
        << QStringList{"    Tolerance(-5);", "    Tolerance(250);"};
    QTest::newRow("boolean") << Step([](Recording &r) { r.ba.SetValue(true); r.ba.SetValue(false); })
        << QStringList{"    Enchainer(True);", "    Enchainer(False);"};
    QTest::newRow("rect") << Step([](Recording &r) { r.ra.SetValue(Coords(10, -20, 30, 40)); })
        << QStringList{"    FormSave(Rect(10,-20,30,40));"};
    // Starting unchecked, the state goes to true, is toggled to false, executed to true and set by
    // the text 0 to false. Each line names the resulting state through the set form, so replaying
    // it does not depend on the state at that time.
    QTest::newRow("check set, toggle, execute, text") << Step([](Recording &r) {
        r.ca.SetChecked(true);
        r.ca.Toggle();
        r.ca.Execute();
        r.ca.ApplyText("0");
    }) << QStringList{"    setHelp(True);", "    setHelp(False);", "    setHelp(True);", "    setHelp(False);"};
    // A check action whose ScriptName is exactly Script is left out of the recording.
    QTest::newRow("check named Script records nothing") << Step([](Recording &r) {
        r.caScript.SetChecked(true);
        r.caScript.Toggle();
    }) << QStringList{};
    // The exclusion compares case, so the lower-case name is recorded like any other.
    QTest::newRow("check named script in lower case records") << Step([](Recording &r) {
        r.caScript.ScriptName = "script";
        r.caScript.SetChecked(true);
    }) << QStringList{"    setscript(True);"};
    // Loading, applying and setting a default change or use a value without adding a line, even
    // with a recording target in place.
    QTest::newRow("loading, applying and defaults record nothing") << Step([](Recording &r) {
        TCorvellPreferences gp(nullptr);
        r.ia.ApplyWhenLoad = true;
        r.ia.LoadFromPrefs(&gp);
        r.ia.Apply();
        r.ca.SetDefaultValue(true);
        r.ca.Apply();
        r.ca.LoadFromPrefs(&gp);
    }) << QStringList{};
}

void tst_ScriptAction::macroLines()
{
    QFETCH(Step, step);
    QFETCH(QStringList, expected);

    Recording recording;
    // The spy has to be connected before the step runs, or the signals of the first lines would be
    // missed.
    QSignalSpy added(&recording.lines, &TMacroLines::LineAdded);
    step(recording);
    QCOMPARE(recording.lines.Lines(), expected);
    // LineAdded must be sent once for each line, so the two counts agree even when nothing is
    // recorded.
    QCOMPARE(added.count(), expected.size());
}

void tst_ScriptAction::booleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // The true words are matched without regard to case, and blanks around them are ignored.
    QTest::newRow("vrai in capitals") << "VRAI" << true;
    QTest::newRow("t between spaces") << " t " << true;
    QTest::newRow("v") << "v" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("one") << "1" << true;
    // Any integer other than zero counts as true, not only 1.
    QTest::newRow("minus five") << "-5" << true;
    // The literal is split in two because a hexadecimal escape takes every hex digit that follows;
    // joined, the digit 1 would become part of the escape.
    QTest::newRow("control characters trimmed") << "\t\x01" "1\n" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("yes is not a word of ours") << "yes" << false;
    QTest::newRow("false") << "false" << false;
    // The number is above 2147483647, so it is not read as an integer and the text falls back to
    // false, like an unknown word.
    QTest::newRow("beyond 32 bits is no integer") << "99999999999" << false;
}

void tst_ScriptAction::booleanText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);

    TBooleanAction ba(nullptr);
    // Starting from the opposite value means the comparison below passes only if ApplyText really
    // wrote the result.
    ba.Value = !expected;
    int applied = 0;
    ba.OnApply = [&](bool v) { ++applied; QCOMPARE(v, expected); };
    ba.ApplyText(text);
    QCOMPARE(ba.Value, expected);
    // A text that is no known word is not refused: it gives false and is still applied once,
    // unlike the integer action, which rejects what it cannot read.
    QCOMPARE(applied, 1);

    // The check action must read the same texts in the same way, so it runs through the same
    // table.
    TCheckAction ca(nullptr);
    ca.setChecked(!expected);
    ca.ApplyText(text);
    QCOMPARE(ca.Checked(), expected);
}

void tst_ScriptAction::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<bool>("number");
    QTest::addColumn<int>("expected");
    // The smallest int serves as no minimum at all, since no value can lie below it.
    const int none = std::numeric_limits<int>::min();
    QTest::newRow("decimal") << "250" << none << true << 250;
    QTest::newRow("negative") << "-7" << none << true << -7;
    // A number below the minimum is raised to it and applied: -7 with a minimum of 10 gives 10.
    QTest::newRow("below the minimum") << "-7" << 10 << true << 10;
    QTest::newRow("at the minimum") << "10" << 10 << true << 10;
    QTest::newRow("not a number") << "abc" << none << false << 33;
    // The text is refused as a whole: neither its leading 12 nor the minimum is used, and the
    // value stays at 33.
    QTest::newRow("trailing letters") << "12abc" << 10 << false << 33;
    QTest::newRow("empty") << "" << none << false << 33;
    // One more than the largest 32-bit integer, so it is refused rather than wrapped or clamped.
    QTest::newRow("beyond 32 bits") << "2147483648" << none << false << 33;
}

// A text that is no number is refused with a message and changes nothing.
void tst_ScriptAction::integerText()
{
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(bool, number);
    QFETCH(int, expected);

    errorreport::SetUnattended(true);
    TIntegerAction ia(nullptr);
    ia.MinValue = minimum;
    // A starting value that no number in the table produces, so 33 afterwards means that nothing
    // was written.
    ia.Value = 33;
    QList<int> applied;
    ia.OnApply = [&](int v) { applied << v; };
    // The counter is cumulative over the program run, so the test compares the difference: one
    // more for a refused text, none for a number.
    const int errors = errorreport::UsageErrorCount();
    ia.ApplyText(text);
    QCOMPARE(ia.Value, expected);
    QCOMPARE(applied, number ? QList<int>{expected} : QList<int>{});
    QCOMPARE(errorreport::UsageErrorCount(), errors + (number ? 0 : 1));
}

void tst_ScriptAction::rectText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaced") << "(10, 20, 30, 40)" << true << "10,20,30,40";
    QTest::newRow("surrounded by blanks") << " (1,2,3,4)\t" << true << "1,2,3,4";
    QTest::newRow("negative") << "(-1,-2,3,4)" << true << "-1,-2,3,4";
    // Once the parentheses and commas are in place, pieces that cannot be read, including an empty
    // one, become 0 instead of causing a refusal.
    QTest::newRow("pieces that are no numbers give 0") << "(a,2,,4)" << true << "0,2,0,4";
    // The text is cut at the first three commas only. The fourth piece is therefore "4,5", which
    // is no number, and gives 0.
    QTest::newRow("fourth piece is all after the third comma") << "(1,2,3,4,5)" << true << "1,2,3,0";
    QTest::newRow("no parentheses") << "10,20,30,40" << false << "9,9,9,9";
    // Three commas are required. With fewer, or with a parenthesis missing, the text is ignored
    // and the action is not applied.
    QTest::newRow("two commas") << "(10,20,30)" << false << "9,9,9,9";
    QTest::newRow("unclosed") << "(10,20,30,40" << false << "9,9,9,9";
    QTest::newRow("empty") << "" << false << "9,9,9,9";
}

void tst_ScriptAction::rectText()
{
    QFETCH(QString, text);
    QFETCH(bool, applied);
    QFETCH(QString, expected);

    TRectAction ra(nullptr);
    // Marks the untouched state: no accepted row gives 9,9,9,9, so finding it afterwards shows
    // that the text was ignored.
    ra.Value = Coords(9, 9, 9, 9);
    int count = 0;
    ra.OnApply = [&](const QRect &) { ++count; };
    ra.ApplyText(text);
    QCOMPARE(Text(ra.Value), expected);
    QCOMPARE(count, applied ? 1 : 0);
}

// Blanks and tabs at either end are kept, unlike in the Boolean and rectangle texts, because they
// can be part of a file name.
void tst_ScriptAction::widestringTextIsKeptAsIs()
{
    TWidestringAction wa(nullptr);
    wa.ApplyText("  /home/a b/c.mkv \t");
    QCOMPARE(wa.Value, QString("  /home/a b/c.mkv \t"));
}

void tst_ScriptAction::declarations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("variablesAfter");

    QTest::newRow("nope") << "nope" << "" << "procedure Name;" << "/sw" << "";
    QTest::newRow("widestring") << "widestring" << ""
        << "procedure Name(const aWidestring:widestring);" << "/sw=aWidestring" << "aWidestring";
    QTest::newRow("integer") << "integer" << ""
        << "procedure Name(const aInteger:integer);" << "/sw=aInteger" << "aInteger";
    // A parameter name already in Variables is kept; the standard name is filled in only when
    // Variables is empty.
    QTest::newRow("integer keeps its own name") << "integer" << "ms"
        << "procedure Name(const ms:integer);" << "/sw=ms" << "ms";
    QTest::newRow("boolean") << "boolean" << ""
        << "procedure Name(const aBoolean:Boolean);" << "/sw=aBoolean" << "aBoolean";
    QTest::newRow("rect") << "rect" << "" << "procedure Name(const aRect:TRect);" << "/sw=aRect" << "aRect";
    // A check action declares two procedures, separated by a carriage return and line feed: a
    // setter that takes the state, and one without a parameter. Its switch has three forms, and
    // none of them takes a value.
    QTest::newRow("check") << "check" << ""
        << "procedure setName(const fisTrue:Boolean);\r\nprocedure Name;" << "/sw +sw -sw" << "fisTrue";
    QTest::newRow("check with its own name") << "check" << "fDoTrue"
        << "procedure setName(const fDoTrue:Boolean);\r\nprocedure Name;" << "/sw +sw -sw" << "fDoTrue";
}

void tst_ScriptAction::declarations()
{
    QFETCH(QString, kind);
    QFETCH(QString, variables);
    QFETCH(QString, declaration);
    QFETCH(QString, syntax);
    QFETCH(QString, variablesAfter);

    QStringList log;
    std::unique_ptr<TCustomAbstractAction> action = MakeWired(kind, log);
    action->ScriptName = "Name";
    action->Switch = "sw";
    action->Variables = variables;
    // The declaration is asked for first because it fills an empty Variables. The two comparisons
    // after it check that side effect and the syntax built from the same name.
    QCOMPARE(action->GetDeclaration(), declaration);
    QCOMPARE(action->Variables, variablesAfter);
    QCOMPARE(action->GetSwitchSyntax(), syntax);
}

// Asking a check action for its syntax leaves Variables empty, as the syntax mentions no
// parameter. For an integer action the same call fills in the standard name, so there it changes
// the object.
void tst_ScriptAction::checkSwitchSyntaxLeavesVariables()
{
    TCheckAction ca(nullptr);
    ca.Switch = "h";
    QCOMPARE(ca.GetSwitchSyntax(), QString("/h +h -h"));
    QVERIFY(ca.Variables.isEmpty());
    TIntegerAction ia(nullptr);
    ia.GetSwitchSyntax();
    QCOMPARE(ia.Variables, QString("aInteger"));
}

void tst_ScriptAction::checkStateShows()
{
    TCheckAction ca(nullptr);
    ca.TrueCaption = "Masquer";
    ca.FalseCaption = "Montrer";
    ca.TrueHint = "vrai";
    ca.FalseHint = "faux";
    ca.TrueImageIndex = 3;
    ca.FalseImageIndex = 4;
    QVERIFY(!ca.AutoCheck());
    int applied = 0;
    // Both sides share one counter, so any application is noticed whichever state it was for.
    ca.OnTrueApply = ca.OnFalseApply = [&] { ++applied; };

    // Setting the default also sets the state, caption, hint and image, but it runs no apply
    // event.
    ca.SetDefaultValue(true);
    QVERIFY(ca.Checked());
    QVERIFY(ca.DefaultValue());
    QCOMPARE(ca.Caption(), QString("Masquer"));
    QCOMPARE(ca.Hint(), QString("vrai"));
    QCOMPARE(ca.ImageIndex(), 3);
    QCOMPARE(applied, 0);

    // The inherited setChecked changes only the state. The caption stays that of the true state
    // until Apply runs the event and brings caption, hint and image up to date.
    ca.setChecked(false);
    QCOMPARE(ca.Caption(), QString("Masquer"));
    ca.Apply();
    QCOMPARE(applied, 1);
    QCOMPARE(ca.Caption(), QString("Montrer"));
    QCOMPARE(ca.Hint(), QString("faux"));
    QCOMPARE(ca.ImageIndex(), 4);
}

void tst_ScriptAction::triggerFollowsAutoCheck()
{
    TCheckAction ca(nullptr);
    int trueApplied = 0;
    ca.OnTrueApply = [&] { ++trueApplied; };
    // With AutoCheck off, triggering executes the action: the first trigger checks it and runs the
    // true event, the second unchecks it again.
    ca.trigger();
    QVERIFY(ca.Checked());
    QCOMPARE(trueApplied, 1);
    ca.trigger();
    QVERIFY(!ca.Checked());

    TBooleanAction ba(nullptr);
    // With AutoCheck on, triggering only flips the checked mark of the Qt action and OnApply is
    // not called.
    ba.SetAutoCheck(true);
    int applied = 0;
    ba.OnApply = [&](bool) { ++applied; };
    ba.trigger();
    QVERIFY(ba.isChecked());
    QCOMPARE(applied, 0);

    // With AutoCheck off again, Qt no longer flips the mark, so it stays as the previous trigger
    // left it.
    ba.SetAutoCheck(false);
    ba.trigger();
    QVERIFY(ba.isChecked());
}

void tst_ScriptAction::clearBindingsKeepsEvents()
{
    TIntegerAction ia(nullptr);
    ia.ScriptName = "Tolerance";
    ia.Category = "Corvell";
    ia.setShortcuts({QKeySequence("F2"), QKeySequence("Ctrl+T")});
    int events = 0;
    int hooks = 0;
    ia.OnApply = [&](int) { ++events; };
    ia.InternalApply = [&](int) { ++hooks; };
    ia.InternalPrepare = [](int &) { return true; };

    // Drops the script name, category, shortcuts and the hooks whose names begin with Internal,
    // but keeps the On events. The Apply below therefore counts one event and no hook.
    ia.ClearBindings();
    QVERIFY(ia.ScriptName.isEmpty());
    QVERIFY(ia.Category.isEmpty());
    QVERIFY(ia.shortcuts().isEmpty());
    QVERIFY(!ia.InternalPrepare);
    ia.Apply();
    QCOMPARE(events, 1);
    QCOMPARE(hooks, 0);
}

void tst_ScriptAction::noneModeGivesDefaults()
{
    TCorvellPreferences gp(nullptr, FDir.filePath("none/tst"));
    // Preferences on which SetMode was never called are in spNone, where a load succeeds by taking
    // defaults and saving a value fails.
    QCOMPARE(gp.Mode(), spNone);

    TIntegerAction ia(nullptr);
    ia.ScriptName = "Tolerance";
    ia.DefaultValue = 500;
    ia.Value = 42;
    ia.ApplyWhenLoad = true;
    // The event changes DefaultValue itself and not a copy: 500 becomes 250, and both the default
    // and the value read 250 afterwards.
    ia.OnDefault = [](int &v) { v = 250; return true; };
    QList<int> applied;
    ia.OnApply = [&](int v) { applied << v; };
    QVERIFY(ia.LoadFromPrefs(&gp));
    QCOMPARE(ia.Value, 250);
    QCOMPARE(ia.DefaultValue, 250);
    QCOMPARE(applied, QList<int>{250});
    QVERIFY(!ia.SaveToPrefs(&gp));

    TCheckAction ca(nullptr);
    ca.ScriptName = "Help";
    ca.SetDefaultValue(true);
    // Unchecked after the default was set to true, so the load has to bring the checked state
    // back.
    ca.setChecked(false);
    QVERIFY(ca.LoadFromPrefs(&gp));
    QVERIFY(ca.Checked());
    QVERIFY(!ca.SaveToPrefs(&gp));

    TNopeAction na(nullptr);
    // An action without a value has nothing to store, so its save succeeds even in this mode.
    QVERIFY(na.SaveToPrefs(&gp));
}

void tst_ScriptAction::valuesSurviveAStore()
{
    const QString exe = FDir.filePath("portable/tst_scriptaction");
    // The folder is created first because the portable store is kept for a program path inside it.
    QVERIFY(QDir().mkpath(FDir.filePath("portable")));
    auto gp = std::make_unique<TCorvellPreferences>(nullptr, exe);
    gp->settitre("tst_scriptaction");
    gp->SetMode(spPortable);
    QVERIFY(gp->OpenKey("Form1"));

    TWidestringAction wa(nullptr);
    wa.ScriptName = "OpenFile";
    // The apostrophe and the accented letter check that quoting and encoding survive the round
    // trip.
    wa.Value = "/films/l'été.mkv";
    TIntegerAction ia(nullptr);
    ia.ScriptName = "Tolerance";
    ia.Value = -3;
    TBooleanAction ba(nullptr);
    ba.ScriptName = "SameFolder";
    ba.Value = true;
    TRectAction ra(nullptr);
    ra.ScriptName = "FormSave";
    ra.Value = Coords(10, 20, 730, 486);
    TCheckAction ca(nullptr);
    ca.ScriptName = "Help";
    ca.setChecked(true);
    for (TCustomAbstractAction *a : std::initializer_list<TCustomAbstractAction *>{&wa, &ia, &ba, &ra, &ca})
        QVERIFY2(a->SaveToPrefs(gp.get()), qPrintable(a->ScriptName));
    // The first preferences object is destroyed before the second is opened, so the values must
    // come from what was stored and not from memory.
    gp.reset();

    // Path, title, mode and key must all repeat those used for writing, so that the second object
    // reads the same place.
    gp = std::make_unique<TCorvellPreferences>(nullptr, exe);
    gp->settitre("tst_scriptaction");
    gp->SetMode(spPortable);
    QVERIFY(gp->OpenKey("Form1"));
    // Fresh actions that share only the ScriptName with the saved ones, which shows that the name
    // is the key a value is stored under.
    TWidestringAction wa2(nullptr);
    wa2.ScriptName = "OpenFile";
    TIntegerAction ia2(nullptr);
    ia2.ScriptName = "Tolerance";
    TBooleanAction ba2(nullptr);
    ba2.ScriptName = "SameFolder";
    TRectAction ra2(nullptr);
    ra2.ScriptName = "FormSave";
    TCheckAction ca2(nullptr);
    ca2.ScriptName = "Help";
    for (TCustomAbstractAction *a : std::initializer_list<TCustomAbstractAction *>{&wa2, &ia2, &ba2, &ra2, &ca2})
        QVERIFY(a->LoadFromPrefs(gp.get()));
    QCOMPARE(wa2.Value, wa.Value);
    QCOMPARE(ia2.Value, -3);
    QCOMPARE(ba2.Value, true);
    QCOMPARE(Text(ra2.Value), QString("10,20,730,486"));
    QVERIFY(ca2.Checked());
}

void tst_ScriptAction::checkBeforeSaveChangesOnlyTheCopy()
{
    QVERIFY(QDir().mkpath(FDir.filePath("inverted")));
    TCorvellPreferences gp(nullptr, FDir.filePath("inverted/tst"));
    gp.settitre("tst_inverted");
    gp.SetMode(spPortable);

    TCheckAction ca(nullptr);
    ca.ScriptName = "Options";
    ca.setChecked(true);
    // Inverts what is written to the store; the action itself must stay checked afterwards.
    ca.BeforeSave = [](bool &v) { v = !v; return true; };
    QVERIFY(ca.SaveToPrefs(&gp));
    QVERIFY(ca.Checked());
    // The fallback passed to ReadBool is true, so a result of false can only come from the stored,
    // inverted value.
    QCOMPARE(gp.ReadBool("Options", true), false);
}

void tst_ScriptAction::errorsStayInside()
{
    TCorvellPreferences gp(nullptr, FDir.filePath("none/tst"));
    // The generic parameter lets one lambda fit events with different value types. The return type
    // must be stated, since a body that only throws would be deduced as void.
    auto fail = [](auto &) -> bool { throw std::runtime_error("refus"); };

    TIntegerAction ia(nullptr);
    ia.Value = 7;
    ia.OnDefault = fail;
    // An exception thrown by an event must not leave LoadFromPrefs: the call returns false, and
    // the value is still 7.
    QVERIFY(!ia.LoadFromPrefs(&gp));
    QCOMPARE(ia.Value, 7);
    // Removed so that the save hook is the only event left that throws.
    ia.OnDefault = nullptr;
    ia.InternalBeforeSave = fail;
    QVERIFY(!ia.SaveToPrefs(&gp));

    TCheckAction ca(nullptr);
    // Without this the load would never reach the apply event that throws.
    ca.ApplyWhenLoad = true;
    ca.InternalTrueApply = [] { throw std::runtime_error("refus"); };
    // Setting the default does not apply, so nothing is thrown yet. It makes the load choose the
    // true side, where the throwing hook sits.
    ca.SetDefaultValue(true);
    QVERIFY(!ca.LoadFromPrefs(&gp));

    TNopeAction na(nullptr);
    na.ApplyWhenLoad = true;
    na.OnApply = [] { throw std::runtime_error("refus"); };
    QVERIFY(!na.LoadFromPrefs(&gp));
}

void tst_ScriptAction::makeUniqueName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{"naFix"} << "iaTolerance";
    QTest::newRow("taken") << QStringList{"iaTolerance"} << "iaTolerance2";
    // Names are compared without regard to case, so two names that differ only in capitals count
    // as the same.
    QTest::newRow("taken in another case") << QStringList{"IATOLERANCE"} << "iaTolerance2";
    // An underscore at the end of an existing name is ignored in the comparison.
    QTest::newRow("taken with an underscore") << QStringList{"iaTolerance_"} << "iaTolerance2";
    // Counting starts at 2. The name with 2 is taken despite its underscore, 3 is taken as well,
    // so 4 is the first free number.
    QTest::newRow("counts on") << QStringList{"iaTolerance", "iaTolerance2_", "iaTolerance3"} << "iaTolerance4";
}

void tst_ScriptAction::makeUniqueName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    QObject owner;
    for (const QString &name : taken)
        (new QObject(&owner))->setObjectName(name);
    QCOMPARE(TCustomAbstractAction::MakeUniqueName(&owner, "iaTolerance"), expected);
}

void tst_ScriptAction::renameFollowsName()
{
    QWidget form;
    auto *ia = new TIntegerAction(&form);
    // Naming drops the leading "ia" for the caption and, as none was set, the script name, while
    // InternalId keeps the full name.
    ia->SetName("iaTolerance");
    QCOMPARE(ia->objectName(), QString("iaTolerance"));
    QCOMPARE(ia->Caption(), QString("Tolerance"));
    QCOMPARE(ia->ScriptName, QString("Tolerance"));
    QCOMPARE(ia->InternalId, QString("iaTolerance"));

    // A script name that was changed by hand survives a later rename; the caption and InternalId
    // still follow the new name.
    ia->ScriptName = "Ecart";
    ia->SetName("iaTol");
    QCOMPARE(ia->Caption(), QString("Tol"));
    QCOMPARE(ia->ScriptName, QString("Ecart"));
    QCOMPARE(ia->InternalId, QString("iaTol"));

    // The name is already used by another action of the same form, so a number is added, and the
    // script name derived from it carries the number too.
    auto *second = new TIntegerAction(&form);
    second->SetName("iaTol");
    QCOMPARE(second->objectName(), QString("iaTol2"));
    QCOMPARE(second->ScriptName, QString("Tol2"));
    // Giving an action the name it already has must not count as a clash with itself, or it would
    // gain a number each time.
    ia->SetName("iaTol");
    QCOMPARE(ia->objectName(), QString("iaTol"));
}

void tst_ScriptAction::ownerAndList()
{
    // Declared before the objects on the stack below it, so they are destroyed first. A parent
    // destroyed earlier would try to delete children that were not allocated with new.
    QWidget form;
    QObject component(&form);
    TCvActionList list(&component);

    // The owner passed in is not a widget, so the action is parented to the form that owns the
    // component.
    TNopeAction declared(&component);
    QCOMPARE(declared.parent(), &form);
    QCOMPARE(declared.ImageIndex(), -1);
    QVERIFY(declared.IncludePrefs);

    // Made with a list as owner, the action joins that list, takes its InternalId from the given
    // name and still ends up under the form, which deletes it.
    auto *made = new TCheckAction("caHelp", &list);
    QCOMPARE(made->parent(), &form);
    QCOMPARE(made->InternalId, QString("caHelp"));
    QCOMPARE(made->Category, QString("internal"));
    QCOMPARE(made->ActionList(), &list);
    QCOMPARE(list.Actions(), QList<QAction *>{made});
    QVERIFY(!made->AutoCheck());
    QCOMPARE(made->TrueImageIndex, -1);

    // With no widget above it, the owner itself remains the parent.
    QObject loose;
    TNopeAction orphan(&loose);
    QCOMPARE(orphan.parent(), &loose);
}

void tst_ScriptAction::imageIndex()
{
    TCvActionList list;
    QPixmap red(4, 4);
    red.fill(Qt::red);
    // Index 0 holds an empty icon and index 1 a real one, so the action's icon tells which index
    // was used.
    list.SetImages({QIcon(), QIcon(red)});

    TNopeAction na(nullptr);
    QList<int> changes;
    na.OnImageChanged = [&](const QList<QIcon> &images, int index) {
        QCOMPARE(images.size(), 2);
        changes << index;
    };
    // Without a list there are no images to hand over, so the event stays silent, but the index is
    // remembered.
    na.SetImageIndex(1);
    QVERIFY(changes.isEmpty());

    // Joining the list fetches the icon for the index set earlier.
    list.AddAction(&na);
    QVERIFY(!na.icon().isNull());
    // Setting the same index again is no change and must not call the event.
    na.SetImageIndex(1);
    QVERIFY(changes.isEmpty());
    // A real change calls the event once with the new index, and the icon becomes the empty one at
    // position 0.
    na.SetImageIndex(0);
    QCOMPARE(changes, QList<int>{0});
    QVERIFY(na.icon().isNull());
}

// Supplies a main function with an application object, which the widgets and pixmaps in these
// tests need. The moc output is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(tst_ScriptAction)
#include "tst_scriptaction.moc"
