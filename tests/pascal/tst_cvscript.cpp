/*
 * Drives TCvScript with small Pascal sources and checks its messages, its timing and what the
 * scripts did. The usual path is setScript(), CompileScript(), then ExecuteScript(), with
 * Messages() read after each step because compiling and running each start a new list. Scripts
 * reach the test through routines registered by a handler during the compile; their callbacks fill
 * lists and counters local to the case. Cases that need a timer to fire during a run also install
 * a pump, which lets Qt handle events while the script holds the thread.
 */
#include "actions/uCvScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Each case builds its own script object, directly or through run(), so a case can be run alone.
// They share only m_home and the environment variable that points to it.
class tst_CvScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultScriptCompilesAndRuns();
    void failedCompileLeavesNothingToRun();
    void runtimeErrorIsReported();
    void abortWhileIdleSilencesTheNextRun();
    void abortFromThePumpStopsAnEndlessLoop();
    void sleepPumpsAndEndsOnAbort();
    void builtinTypesAndConstants_data();
    void builtinTypesAndConstants();
    void pathFunctions_data();
    void pathFunctions();
    void findFirstAddsOneSeparator();
    void fileRoutines();
    void refusedRegistrationIsReportedAndLeftOut();
    void compileDuringARunIsRefused();
    void batchOverAFolder();

private:
    QStringList run(const QString &declarations, const QString &body, QStringList *messages = nullptr);

    // Takes what the scripts move to the trash, and is deleted with the test object.
    QTemporaryDir m_home;
};

namespace {

// Comments and an empty body: the smallest text here that is expected to compile and run.
const QStringList defaultScript = {
    QStringLiteral("//Ecrivez un script entre begin et end."),
    QStringLiteral("//N'oubliez pas de finir chaque commande par ;"),
    QString(),
    QStringLiteral("begin"),
    QString(),
    QStringLiteral("end."),
};

// Gives scripts a WriteLn that appends to output. The list is held by reference, so it must
// outlive the script's runs. Registration sits in OnCompile because it is refused outside a
// compile.
void addWriteLn(TCvScript &script, QStringList &output)
{
    script.OnCompile = [&output](TCvScript &s) {
        s.registerRoutine(QStringLiteral("procedure WriteLn(const s: string);"),
                          [&output](pascal::ScriptCall &c) { output << c.stringArg(0); });
    };
}

}

void tst_CvScript::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Keeps the trash of the file routines' test away from the real one.
    qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
}

// Compiles and runs a body given as one line and returns what it wrote. The optional list receives
// the compile messages followed by those of the run. The run is tried even after a failed compile,
// which then shows in the messages and as missing output.
QStringList tst_CvScript::run(const QString &declarations, const QString &body, QStringList *messages)
{
    TCvScript script;
    QStringList output;
    addWriteLn(script, output);
    script.setScript({QStringLiteral("var ") + declarations, QStringLiteral("begin"), body, QStringLiteral("end.")});
    if (declarations.isEmpty())
        script.script().removeFirst();
    script.CompileScript();
    // Read before the run, which starts a new message list.
    if (messages)
        *messages = script.Messages();
    script.ExecuteScript();
    if (messages)
        *messages += script.Messages();
    return output;
}

void tst_CvScript::defaultScriptCompilesAndRuns()
{
    TCvScript script;
    script.setScript(defaultScript);
    script.CompileScript();
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Compilation succeeded ***")});
    QVERIFY(script.Compiled());
    script.ExecuteScript();
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Successfully Executed ***")});
}

// A failed compile must also drop the program compiled before it; otherwise the old one would run
// in place of the text now set. The object then answers like one that was never compiled.
void tst_CvScript::failedCompileLeavesNothingToRun()
{
    TCvScript script;
    script.setScript(defaultScript);
    script.CompileScript();
    QVERIFY(script.Compiled());

    script.setScript({});
    script.CompileScript();
    // The extra parentheses keep the macro from taking the comma between the strings as the end of
    // an argument.
    QCOMPARE(script.Messages(), (QStringList{QStringLiteral("[Error] (1:1): 'begin' expected but end of file found"),
                                             QStringLiteral("### Compilation Failed")}));
    QVERIFY(!script.Compiled());
    script.ExecuteScript();
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("### Compilation not Ready")});

    TCvScript fresh;
    fresh.ExecuteScript();
    QCOMPARE(fresh.Messages(), QStringList{QStringLiteral("### Compilation not Ready")});
}

// The script divides by a variable it never sets, so this also relies on variables starting at
// zero. Position (3:10) is the "div" on the third line, not the start of the statement.
void tst_CvScript::runtimeErrorIsReported()
{
    TCvScript script;
    script.setScript({QStringLiteral("var a: Integer;"), QStringLiteral("begin"),
                      QStringLiteral("  a := 1 div a;"), QStringLiteral("end.")});
    script.CompileScript();
    script.ExecuteScript();
    QCOMPARE(script.Messages(),
             QStringList{QStringLiteral("### Error while executing: [Runtime Error] (3:10): Division by zero")});
}

// An abort with no run in progress does not stop the next run: Mark is still called, but the run
// leaves no message. The flag lasts until the next compile, which clears it, and the run after
// that reports success again.
void tst_CvScript::abortWhileIdleSilencesTheNextRun()
{
    TCvScript script;
    int marks = 0;
    script.OnCompile = [&marks](TCvScript &s) {
        s.registerRoutine(QStringLiteral("procedure Mark;"), [&marks](pascal::ScriptCall &) { ++marks; });
    };
    script.setScript({QStringLiteral("begin Mark; end.")});
    script.CompileScript();
    script.AbortScript();
    QVERIFY(script.Aborted());
    // The abort adds its line to the compile messages instead of starting a new list.
    QCOMPARE(script.Messages(), (QStringList{QStringLiteral("*** Compilation succeeded ***"),
                                             QStringLiteral("*** Execution Aborted by user ***")}));
    script.ExecuteScript();
    QCOMPARE(marks, 1);
    QCOMPARE(script.Messages(), QStringList{});

    script.CompileScript();
    QVERIFY(!script.Aborted());
    script.ExecuteScript();
    QCOMPARE(marks, 2);
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Successfully Executed ***")});
}

void tst_CvScript::abortFromThePumpStopsAnEndlessLoop()
{
    TCvScript script;
    // The loop body is empty and calls no routine, so the engine itself has to call the pump while
    // looping.
    script.setScript({QStringLiteral("begin"), QStringLiteral("  while True do ;"), QStringLiteral("end.")});
    script.CompileScript();
    QVERIFY(script.Compiled());
    // Without this the timer below could not fire, since ExecuteScript() does not return to an
    // event loop.
    script.setPump([] { QCoreApplication::processEvents(); });
    // Armed before the run. The script object is the timer's context, so the call is dropped if
    // the object goes first.
    QTimer::singleShot(50, &script, [&script] { script.AbortScript(); });
    QElapsedTimer timer;
    timer.start();
    script.ExecuteScript();
    // A wide limit for slow machines; the abort is due after 50 ms.
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(script.wasStopped());
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Execution Aborted by user ***")});
}

// sleep must wait its full time yet stay open to events. The first script checks the length and
// the number of pump calls, the second that an abort cuts a long wait short.
void tst_CvScript::sleepPumpsAndEndsOnAbort()
{
    TCvScript script;
    int pumps = 0;
    script.setPump([&pumps] {
        ++pumps;
        QCoreApplication::processEvents();
    });
    script.setScript({QStringLiteral("begin sleep(150); end.")});
    script.CompileScript();
    QElapsedTimer timer;
    timer.start();
    script.ExecuteScript();
    QVERIFY(timer.elapsed() >= 150);
    // At least 5 calls in 150 ms, which means one every 30 ms or so on average.
    QVERIFY2(pumps >= 5, qPrintable(QString::number(pumps)));
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Successfully Executed ***")});

    // Ten minutes, so ending within the limit can only come from the abort. The pump set above
    // still serves after the new script and compile.
    script.setScript({QStringLiteral("begin sleep(600000); end.")});
    script.CompileScript();
    QTimer::singleShot(50, &script, [&script] { script.AbortScript(); });
    timer.restart();
    script.ExecuteScript();
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Execution Aborted by user ***")});
}

void tst_CvScript::builtinTypesAndConstants_data()
{
    // The declarations follow "var" and may be empty; the body must write exactly one line, which
    // is compared with expected.
    QTest::addColumn<QString>("declarations");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // System colours count up from -16777216, which is FF000000 in 32 bits: number 11 gives
    // -16777205 and number 24, the last, -16777192.
    QTest::newRow("first system colour") << "" << "WriteLn(IntToStr(clScrollBar));" << "-16777216";
    QTest::newRow("system colour 11") << "" << "WriteLn(IntToStr(clInactiveBorder));" << "-16777205";
    QTest::newRow("last system colour") << "" << "WriteLn(IntToStr(clInfoBk));" << "-16777192";
    // Red is the lowest byte and blue the highest of three: clRed is 255, clCream is F0FBFF in
    // hexadecimal, and clBlue further down is FF0000, or 16711680.
    QTest::newRow("fixed colour") << "" << "WriteLn(IntToStr(clRed) + ' ' + IntToStr(clCream));" << "255 15793151";
    QTest::newRow("clNone and clDefault") << "" << "WriteLn(IntToStr(clNone) + ' ' + IntToStr(clDefault));"
                                          << "536870911 536870912";
    // 86400000 div 86400.
    QTest::newRow("time constants") << "" << "WriteLn(IntToStr(MSecPerDay div SecsPerDay));" << "1000";
    QTest::newRow("TColor holds colours") << "c: TColor;" << "c := clBlue; WriteLn(IntToStr(c));" << "16711680";
    // The capitals are deliberate input: names have to match whatever their case.
    QTest::newRow("set of font styles") << "s: TFONTSTYLES;"
                                        << "s := [FSBOLD, FSSTRIKEOUT]; if (FSSTRIKEOUT in s) and not (FSITALIC in s) then WriteLn('yes');"
                                        << "yes";
    // High gives 7, so D4 has eight elements, counted from 0, and each can hold 255.
    QTest::newRow("TGUID array field") << "g: TGUID;" << "g.D4[7] := 255; WriteLn(IntToStr(High(g.D4)) + ' ' + IntToStr(g.D4[7]));" << "7 255";
    // Assigning between the two type names works only if they stand for the same record.
    QTest::newRow("record alias copies") << "c: TCLSID; g: TGUID;" << "g.D1 := 7; c := g; WriteLn(IntToStr(c.D1));" << "7";
    QTest::newRow("TRect fields") << "r: TRect;" << "r.Left := 1; r.Bottom := 4; WriteLn(IntToStr(r.Left + r.Bottom));" << "5";
    QTest::newRow("TPoint lower-case fields") << "p: TPoint;" << "p.x := -3; WriteLn(IntToStr(p.x));" << "-3";
    QTest::newRow("enumeration alias") << "b: TBorderStyle;" << "b := bsSizeable; WriteLn(IntToStr(Ord(b)));" << "2";
    // 16 bits without a sign, so 65535 plus 1 wraps to 0.
    QTest::newRow("TSHORTCUT is a word") << "k: TSHORTCUT;" << "k := 65535; Inc(k); WriteLn(IntToStr(k));" << "0";
    QTest::newRow("enumeration written with spaces") << "" << "WriteLn(IntToStr(Ord(tlBottom)));" << "2";
    // Ordinals count from 0, so 12 shows that twelve states come before this one.
    QTest::newRow("last owner-draw state") << "s: TOwnerDrawState;" << "s := [odComboBoxEdit]; WriteLn(IntToStr(Ord(odComboBoxEdit)));" << "12";
    QTest::newRow("saving modes") << "m: TSavePreferences;" << "m := spNone; WriteLn(IntToStr(Ord(m)));" << "2";
}

void tst_CvScript::builtinTypesAndConstants()
{
    QFETCH(QString, declarations);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QStringList messages;
    QCOMPARE(run(declarations, body, &messages), QStringList{expected});
    // The messages are compared in full, so a warning about a refused built-in declaration would
    // fail the row too.
    QCOMPARE(messages, (QStringList{QStringLiteral("*** Compilation succeeded ***"),
                                    QStringLiteral("*** Successfully Executed ***")}));
}

void tst_CvScript::pathFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file name") << "extractfilename('/videos/film.mkv')" << "film.mkv";
    QTest::newRow("file name of a bare name") << "extractfilename('film.mkv')" << "film.mkv";
    // The path keeps its final slash, so a file name can be appended directly.
    QTest::newRow("file path keeps its separator") << "extractfilepath('/videos/film.mkv')" << "/videos/";
    QTest::newRow("file path of a bare name") << "extractfilepath('film.mkv')" << "";
    // Only the part from the last dot counts, and the dot belongs to it.
    QTest::newRow("extension") << "extractfileext('/videos/a.b.mkv')" << ".mkv";
    // A dot in a folder's name must not be taken for the start of an extension.
    QTest::newRow("dotted folder, no extension") << "extractfileext('/vid.eos/film')" << "";
    QTest::newRow("change extension") << "changefileext('/videos/film.mkv', '.txt')" << "/videos/film.txt";
    QTest::newRow("change adds to a dotted folder's file") << "changefileext('/vid.eos/film', '.txt')" << "/vid.eos/film.txt";
    QTest::newRow("change to nothing") << "changefileext('/videos/film.mkv', '')" << "/videos/film";
}

void tst_CvScript::pathFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // For an empty result the list still holds one empty string, so the script must have reached
    // WriteLn.
    QCOMPARE(run(QString(), QStringLiteral("WriteLn(%1);").arg(expression)), QStringList{expected});
}

// findfirst joins folder and pattern with a single slash, whether or not the folder already ends
// in one, and returns full paths. The pattern ignores case, as B.MKV matches *.mkv. An empty
// string marks the end of the matches.
void tst_CvScript::findFirstAddsOneSeparator()
{
    QTemporaryDir dir;
    for (const char *name : {"a.mkv", "B.MKV", "c.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.d")));
    // The last WriteLn calls findnext after findclose; it must give an empty string, seen as [],
    // instead of an error or an old match.
    const QString loop = QStringLiteral(
        "f := findfirst('%1', '%2'); while f <> '' do begin WriteLn(f); f := findnext; end; findclose; WriteLn('[' + findnext + ']');");

    QCOMPARE(run(QStringLiteral("f: widestring;"), loop.arg(dir.path(), QStringLiteral("*.mkv"))),
             (QStringList{dir.path() + QStringLiteral("/a.mkv"), dir.path() + QStringLiteral("/B.MKV"),
                          QStringLiteral("[]")}));

    // With a slash already at the end and the pattern *, the result also includes ".", ".." and
    // the subfolder, so a script that wants files only has to filter them.
    const QStringList all = run(QStringLiteral("f: widestring;"), loop.arg(dir.path() + QLatin1Char('/'), QStringLiteral("*")));
    QCOMPARE(all, (QStringList{dir.path() + QStringLiteral("/."), dir.path() + QStringLiteral("/.."),
                               dir.path() + QStringLiteral("/a.mkv"), dir.path() + QStringLiteral("/B.MKV"),
                               dir.path() + QStringLiteral("/c.txt"), dir.path() + QStringLiteral("/sub.d"),
                               QStringLiteral("[]")}));

    // With no match findfirst is empty at once and the loop body is never entered.
    QCOMPARE(run(QStringLiteral("f: widestring;"), loop.arg(dir.path(), QStringLiteral("*.avi"))),
             QStringList{QStringLiteral("[]")});
}

// The order inside the script matters: the folders are made first, as x.txt is then moved into one
// of them. Renaming a file that does not exist must pass without a runtime error, or the two
// WriteLn calls after it would not be reached.
void tst_CvScript::fileRoutines()
{
    QTemporaryDir dir;
    for (const char *name : {"x.txt", "z.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString d = dir.path();
    const QStringList output = run(QString(), QStringLiteral(
        "forcedirectories('%1/a/b/c');"
        "renamefile('%1/x.txt', '%1/a/y.txt');"
        "renamefile('%1/nothing.txt', '%1/a/w.txt');"
        "if deletefiletorecyclebin('%1/z.txt') then WriteLn('trashed');"
        "if not deletefiletorecyclebin('%1/missing.txt') then WriteLn('missing refused');").arg(d));
    QCOMPARE(output, (QStringList{QStringLiteral("trashed"), QStringLiteral("missing refused")}));
    QVERIFY(QFileInfo(d + QStringLiteral("/a/b/c")).isDir());
    QVERIFY(QFileInfo::exists(d + QStringLiteral("/a/y.txt")));
    QVERIFY(!QFileInfo::exists(d + QStringLiteral("/x.txt")));
    QVERIFY(!QFileInfo::exists(d + QStringLiteral("/z.txt")));

    QStringList messages;
    run(QString(), QStringLiteral("forcedirectories('');"), &messages);
    QCOMPARE(messages.last(), QStringLiteral("### Error while executing: [Runtime Error] (2:1): Cannot create directory"));
}

void tst_CvScript::refusedRegistrationIsReportedAndLeftOut()
{
    TCvScript script;
    // Outside a compile, routines, types and constants are each turned down with false.
    QVERIFY(!script.registerRoutine(QStringLiteral("procedure Later;"), [](pascal::ScriptCall &) {}));
    QVERIFY(!script.registerType(QStringLiteral("TLater"), QStringLiteral("integer")));
    QVERIFY(!script.registerConstant(QStringLiteral("Later"), QStringLiteral("Integer"), 1));

    // Starts as true, so the check below also proves that the handler was called.
    bool accepted = true;
    script.OnCompile = [&accepted](TCvScript &s) {
        // The name is already taken by a built-in, which shows that the built-ins are registered
        // before this handler runs.
        accepted = s.registerRoutine(QStringLiteral("procedure sleep(a: Integer);"), [](pascal::ScriptCall &) {});
    };
    script.setScript({QStringLiteral("begin Later; end.")});
    script.CompileScript();
    QVERIFY(!accepted);
    // The refused declaration is a warning and the compile goes on to the source. Later is unknown
    // there, so the refused attempt before the compile left nothing behind.
    QCOMPARE(script.Messages(),
             (QStringList{QStringLiteral("[Warning] Declaration 'procedure sleep(a: Integer);' refused: Duplicate identifier 'sleep'"),
                          QStringLiteral("[Error] (1:7): Unknown identifier 'Later'"),
                          QStringLiteral("### Compilation Failed")}));
}

// The script asks for its own compile in each of three rounds. Every request must be turned down
// without harming the program in progress: Mark still runs three times and the run ends with
// success.
void tst_CvScript::compileDuringARunIsRefused()
{
    TCvScript script;
    int marks = 0;
    script.OnCompile = [&marks](TCvScript &s) {
        // s refers to the script object itself, so it is still valid when the routine is called
        // long after this handler has returned.
        s.registerRoutine(QStringLiteral("procedure Recompile;"), [&s](pascal::ScriptCall &) { s.CompileScript(); });
        s.registerRoutine(QStringLiteral("procedure Mark;"), [&marks](pascal::ScriptCall &) { ++marks; });
    };
    script.setScript({QStringLiteral("var i: Integer;"), QStringLiteral("begin"),
                      QStringLiteral("  for i := 1 to 3 do begin Recompile; Mark; end;"), QStringLiteral("end.")});
    script.CompileScript();
    script.ExecuteScript();
    QCOMPARE(marks, 3);
    QVERIFY(script.Messages().contains(QStringLiteral("[Error] A script is running; it cannot be compiled now")));
    QCOMPARE(script.Messages().last(), QStringLiteral("*** Successfully Executed ***"));
}

// What a user's batch looks like: every film of a folder opened and repaired by the actions'
// procedures, which an action list registers through the compile chain after the built-ins.
void tst_CvScript::batchOverAFolder()
{
    QTemporaryDir dir;
    for (const char *name : {"one.mkv", "two.mkv", "notes.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TCvScript script;
    QStringList opened;
    QStringList shown;
    int fixes = 0;
    // Collects the texts of showmessage in a list, so the case can compare them.
    script.SetShowMessageHook([&shown](const QString &text) { shown << text; });
    // Setting a handler replaces the present one, so that one is kept and called first. Without it
    // findfirst, findnext and showmessage would be unknown to the script.
    const pascal::ScriptEngine::CompileHandler builtins = script.compileHandler();
    script.setCompileHandler([&, builtins](pascal::ScriptEngine &engine) {
        builtins(engine);
        engine.registerRoutine(QStringLiteral("procedure OpenFile(const aWidestring:widestring);"),
                               [&opened](pascal::ScriptCall &c) { opened << c.stringArg(0); });
        engine.registerRoutine(QStringLiteral("procedure Fix;"), [&fixes](pascal::ScriptCall &) { ++fixes; });
    });
    script.setScript({
        QStringLiteral("var f: widestring; n: Integer;"),
        QStringLiteral("begin"),
        QStringLiteral("  n := 0;"),
        QStringLiteral("  f := findfirst('%1', '*.mkv');").arg(dir.path()),
        QStringLiteral("  while f <> '' do"),
        QStringLiteral("  begin"),
        QStringLiteral("    OpenFile(f);"),
        QStringLiteral("    Fix;"),
        QStringLiteral("    n := n + 1;"),
        QStringLiteral("    f := findnext;"),
        QStringLiteral("  end;"),
        QStringLiteral("  findclose;"),
        QStringLiteral("  showmessage(IntToStr(n) + ' fichiers réparés');"),
        QStringLiteral("end."),
    });
    script.CompileScript();
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Compilation succeeded ***")});
    script.ExecuteScript();
    QCOMPARE(script.Messages(), QStringList{QStringLiteral("*** Successfully Executed ***")});
    // The script passes the paths on just as findfirst and findnext return them, in order of name,
    // and notes.txt is left out by the pattern.
    QCOMPARE(opened, (QStringList{dir.filePath(QStringLiteral("one.mkv")), dir.filePath(QStringLiteral("two.mkv"))}));
    QCOMPARE(fixes, 2);
    // The accented letters must come through the script source and the hook unchanged.
    QCOMPARE(shown, QStringList{QStringLiteral("2 fichiers réparés")});
}

// The QCoreApplication made here is what lets processEvents() and the timers of the abort cases
// work.
QTEST_GUILESS_MAIN(tst_CvScript)
#include "tst_cvscript.moc"
