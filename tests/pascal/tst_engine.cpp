/*
 * Drives pascal::ScriptEngine from the host's side with short scripts held in string literals. The
 * helper run() sets the output callback and the script, compiles, executes and returns the output;
 * a failure is put into that same text, so it shows up in the caller's comparison. The test of
 * repeated runs makes these calls itself, because it executes one compiled program twice. The
 * callbacks refer to local variables, which have to outlive the runs that use them.
 */
#include "pascal/ScriptEngine.h"

#include <QThread>
#include <QtTest>

// The engine as a host uses it: output and input callbacks, exit codes, runs repeated on one
// compiled program, and host routines called from deep in a script's recursion.
class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void writeAndReadGoThroughTheHost();
    void haltEndsNormallyWithItsCode_data();
    void haltEndsNormallyWithItsCode();
    void eachRunStartsFromTheDeclaredConstants();
    void hostRoutinesRunOnTheHostThreadAtAnyDepth();
};

namespace {

// ok is written after execute() alone: a failed compile leaves it as it was, so the caller has to
// initialise it. The output callback refers to a local variable here, so the engine needs a new
// one through setOutput() before it runs again.
QString run(pascal::ScriptEngine &engine, const QString &source, bool *ok = nullptr)
{
    QString output;
    engine.setOutput([&output](const QString &text) { output += text; });
    engine.setScript(source.split(QLatin1Char('\n')));
    if (!engine.compile())
        return QStringLiteral("compile: ") + engine.messageLines().join(QLatin1Char('\n'));
    const bool ran = engine.execute();
    if (ok)
        *ok = ran;
    return ran ? output : output + QStringLiteral("runtime: ") + engine.runtimeErrorText();
}

}

void tst_Engine::writeAndReadGoThroughTheHost()
{
    pascal::ScriptEngine engine;
    QStringList lines{QStringLiteral("12 2.5 the rest"), QStringLiteral("second")};
    engine.setInput([&lines] { return lines.isEmpty() ? QString() : lines.takeFirst(); });
    // ReadLn(n, d, s) takes 12, then 2.5, then the rest of the line without the blank before it;
    // ReadLn(t) gets the second line. d:0:2 writes 2.50, and 7:4 pads the 7 to four places.
    const QString out = run(engine, QStringLiteral(
        "var n: Integer; d: Double; s, t: string;\n"
        "begin\n"
        "  ReadLn(n, d, s);\n"
        "  ReadLn(t);\n"
        "  Write(n * 2, ' ', d:0:2, ' [', s, ']');\n"
        "  WriteLn(' ', t, ' ', True, 7:4);\n"
        "end."));
    QCOMPARE(out, QStringLiteral("24 2.50 [the rest] second TRUE   7\n"));
}

void tst_Engine::haltEndsNormallyWithItsCode_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    QTest::newRow("no halt") << QStringLiteral("WriteLn('a');") << 0 << QStringLiteral("a\n");
    QTest::newRow("halt with a code") << QStringLiteral("WriteLn('a'); Halt(3); WriteLn('b');") << 3 << QStringLiteral("a\n");
    // Halt leaves without running the finally part: no cleanup line is expected, yet code 4 still
    // arrives.
    QTest::newRow("halt inside try/finally")
        << QStringLiteral("try Halt(4) finally WriteLn('cleanup') end; WriteLn('b');") << 4 << QString();
}

void tst_Engine::haltEndsNormallyWithItsCode()
{
    QFETCH(QString, body);
    QFETCH(int, code);
    QFETCH(QString, output);
    pascal::ScriptEngine engine;
    bool ok = false;
    QCOMPARE(run(engine, QStringLiteral("begin\n") + body + QStringLiteral("\nend."), &ok), output);
    // Halt(3) still counts as a successful execute(), and it is not a stop request, so
    // wasStopped() stays false.
    QVERIFY(ok);
    QCOMPARE(engine.exitCode(), code);
    QVERIFY(!engine.wasStopped());
}

void tst_Engine::eachRunStartsFromTheDeclaredConstants()
{
    pascal::ScriptEngine engine;
    engine.setScript(QStringLiteral(
        "const Base: array of Integer = (1, 2, 3);\n"
        "var Grid: array[0..1] of Integer = (5, 6);\n"
        "begin\n"
        "  Base[0] := Base[0] + 10;\n"
        "  Grid[1] := Grid[1] * 2;\n"
        "  WriteLn(Base[0], ' ', Grid[1]);\n"
        "end.").split(QLatin1Char('\n')));
    QString output;
    engine.setOutput([&output](const QString &text) { output += text; });
    QVERIFY(engine.compile());
    QVERIFY(engine.execute());
    // Values kept from the first run would make this one write 21 24, from 11 + 10 and 12 * 2.
    QVERIFY(engine.execute());
    QCOMPARE(output, QStringLiteral("11 12\n11 12\n"));
}

void tst_Engine::hostRoutinesRunOnTheHostThreadAtAnyDepth()
{
    pascal::ScriptEngine engine;
    QThread *const host = QThread::currentThread();
    int calls = 0;
    bool sameThread = true;
    int pumps = 0;
    engine.setPump([&pumps] { ++pumps; }, 0);
    engine.setCompileHandler([&](pascal::ScriptEngine &e) {
        e.registerRoutine(QStringLiteral("procedure Touch;"), [&](pascal::ScriptCall &) {
            ++calls;
            sameThread = sameThread && QThread::currentThread() == host;
        });
    });
    const QString out = run(engine, QStringLiteral(
        "function Down(n: Integer): Integer;\n"
        "begin\n"
        "  if n mod 10000 = 0 then Touch;\n"
        "  if n = 0 then Result := 0 else Result := Down(n - 1) + 1;\n"
        "end;\n"
        "begin\n"
        "  WriteLn(Down(50000));\n"
        "end."));
    QCOMPARE(out, QStringLiteral("50000\n"));
    // Touch is called at n = 50000, 40000, 30000, 20000, 10000 and 0, the last time 50000 calls
    // deeper than the first.
    QCOMPARE(calls, 6);
    QVERIFY(sameThread);
    QVERIFY(pumps > 0);
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
