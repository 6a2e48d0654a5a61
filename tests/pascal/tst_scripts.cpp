/*
 * Turns a folder of Pascal files into one test row per file and checks each against the
 * expectations in its own leading comment. script() reads the file once and gives the same lines
 * to readExpectation() and to the engine, whose compile handler adds the host routines. Output
 * gathers in a list with one entry per WriteLn call. The checks follow the run: compile, output,
 * runtime error, then stop.
 */
#include "pascal/ScriptEngine.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Runs every scripts/*.pas file. Each file opens with a comment saying what it covers, followed by
// what must come out of it:
//   // expect-output:            then one "// " line per line the script writes
//   // expect-error: <line>      the compile's first message
//   // expect-runtime-error: <text>
//   // expect-stopped            the run ends through a stop request
// Scripts write with WriteLn(string) and reach the host through the routines registered below.
class tst_Scripts : public QObject
{
    Q_OBJECT

private slots:
    void script_data();
    void script();
};

namespace {

// The variable must name the source folder. When it is unset the path starts at /tests, and the
// check for an empty list in script_data() is what reports it.
QString scriptFolder()
{
    return qEnvironmentVariable("TIMEWELD_SOURCE_DIR") + QStringLiteral("/tests/pascal/scripts");
}

// An empty error text means that no such error is expected. The output is compared when a runtime
// error is expected too, but not after an expected compile error.
struct Expectation
{
    QStringList output;
    QString compileError;
    QString runtimeError;
    bool stopped = false;
};

Expectation readExpectation(const QStringList &lines)
{
    Expectation e;
    bool inOutput = false;
    for (const QString &line : lines) {
        // Expectations end at the first line that does not start with //, so an empty line ends
        // them as well.
        if (!line.startsWith(QLatin1String("//")))
            break;
        // Takes off one blank at most: "//   x" expects "  x" with its indent, and a bare "//"
        // expects an empty line.
        const QString body = line.mid(2).startsWith(QLatin1Char(' ')) ? line.mid(3) : line.mid(2);
        // Text after the colon on this line is dropped. The directives are tested before the
        // output lines, so expected output cannot begin with one of them.
        if (body.startsWith(QLatin1String("expect-output:"))) {
            inOutput = true;
        } else if (body.startsWith(QLatin1String("expect-error: "))) {
            inOutput = false;
            e.compileError = body.mid(14);
        } else if (body.startsWith(QLatin1String("expect-runtime-error: "))) {
            inOutput = false;
            e.runtimeError = body.mid(22);
        } else if (body.startsWith(QLatin1String("expect-stopped"))) {
            inOutput = false;
            e.stopped = true;
        } else if (inOutput) {
            e.output << body;
        }
    }
    return e;
}

void registerTestRoutines(pascal::ScriptEngine &engine, QStringList &output, int &ticks)
{
    engine.registerRoutine(QStringLiteral("procedure WriteLn(const s: string);"),
                           [&output](pascal::ScriptCall &c) { output << c.stringArg(0); });
    engine.registerRoutine(QStringLiteral("procedure StopScript;"),
                           [](pascal::ScriptCall &c) { c.engine().stop(); });
    engine.registerRoutine(QStringLiteral("procedure Fail(const why: widestring);"),
                           [](pascal::ScriptCall &c) { c.raiseError(c.stringArg(0)); });
    // Covers var parameters in both directions: 3 and 'ab' in the script's variables become 6 and
    // 'abab'.
    engine.registerRoutine(QStringLiteral("procedure Twice(var n: Integer; var s: string);"),
                           [](pascal::ScriptCall &c) {
                               c.setIntArg(0, c.intArg(0) * 2);
                               c.setStringArg(1, c.stringArg(1) + c.stringArg(1));
                           });
    // Counts before returning, so the first call gives 1. The counter lives in script() and starts
    // at 0 for every file.
    engine.registerRoutine(QStringLiteral("function Ticks: Integer;"),
                           [&ticks](pascal::ScriptCall &c) { c.setIntResult(++ticks); });
    engine.registerType(QStringLiteral("TSpot"), QStringLiteral("record X, Y: Integer; Name: string; end;"));
    engine.registerType(QStringLiteral("TMood"), QStringLiteral("(mdCalm, mdBusy, mdLate)"));
    engine.registerType(QStringLiteral("TMoods"), QStringLiteral("set of TMood"));
    engine.registerRoutine(QStringLiteral("function SpotText(const p: TSpot): string;"),
                           [](pascal::ScriptCall &c) {
                               // Asks for "name" where TSpot declares Name, so the field lookup
                               // has to ignore case.
                               c.setStringResult(QStringLiteral("%1 at %2,%3")
                                                     .arg(c.field(0, QStringLiteral("name"))->toString())
                                                     .arg(c.field(0, QStringLiteral("X"))->toInt())
                                                     .arg(c.field(0, QStringLiteral("Y"))->toInt()));
                           });
    engine.registerConstant(QStringLiteral("TheAnswer"), QStringLiteral("Integer"), 42);
}

}

void tst_Scripts::script_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(scriptFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), qPrintable(folder.path()));
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << folder.filePath(f);
}

void tst_Scripts::script()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const Expectation expected = readExpectation(lines);

    pascal::ScriptEngine engine;
    QStringList output;
    int ticks = 0;
    engine.setScript(lines);
    engine.setIncludeFolder(scriptFolder());
    engine.setCompileHandler([&](pascal::ScriptEngine &e) { registerTestRoutines(e, output, ticks); });

    const bool compiled = engine.compile();
    if (!expected.compileError.isEmpty()) {
        QVERIFY(!compiled);
        QVERIFY(!engine.messages().empty());
        QCOMPARE(engine.messages().front().toString(), expected.compileError);
        return;
    }
    QVERIFY2(compiled, qPrintable(engine.messageLines().join(QLatin1Char('\n'))));

    const bool ran = engine.execute();
    // Compared before the runtime error is looked at, so what the script wrote up to its failure
    // must match too.
    QCOMPARE(output, expected.output);
    if (!expected.runtimeError.isEmpty()) {
        QVERIFY(!ran);
        QCOMPARE(engine.runtimeErrorText(), expected.runtimeError);
        return;
    }
    // A run ended by stop() must still return true from execute(); wasStopped() tells it from a
    // normal end.
    QVERIFY2(ran, qPrintable(engine.runtimeErrorText()));
    QCOMPARE(engine.wasStopped(), expected.stopped);
}

QTEST_GUILESS_MAIN(tst_Scripts)
#include "tst_scripts.moc"
