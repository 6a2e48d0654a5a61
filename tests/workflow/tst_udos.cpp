/*
 * Runs a small helper program through RunConsoleProgram and checks what reaches the caller: the
 * output chunks, the return value and the TConsoleRunStatus. The helper's first argument selects
 * what it does, such as writing lines, crashing or hanging. A Recorder usually serves as the
 * output callback, keeping the chunks and refusing some on request. The return value reflects
 * whether the program started and the callback accepted its chunks, while exit code, crash and
 * termination are reported only in the status. RunConsoleProgram returns once the program has
 * ended, so terminating it has to come from the callback or from an event handled during the run.
 */
#include "workflow/uDos.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

TConsoleCommand helper(const QStringList &arguments)
{
    TConsoleCommand command;
    command.program = QStringLiteral(CONSOLE_HELPER);
    command.arguments = arguments;
    return command;
}

// Records every chunk; answers false for the chunks that contain `refuse`.
struct Recorder
{
    QList<QByteArray> chunks;
    // Left empty, no chunk is refused.
    QByteArray refuse;

    // The callback holds a pointer to this Recorder, so the Recorder must stay in place and
    // outlive the run.
    TConsoleOutputEvent callback()
    {
        return [this](const QByteArray &chunk) {
            // Stored before the answer is given, so a refused chunk still appears in all().
            chunks << chunk;
            return refuse.isEmpty() || !chunk.contains(refuse);
        };
    }
    QByteArray all() const { return chunks.join(); }
};

}

class tst_uDos : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void callbackRefusingOneChunk();
    void notStarted_data();
    void notStarted();
    void workingFolder();
    void environmentForTheChildOnly();
    void exitStatus_data();
    void exitStatus();
    void terminateFromCallback();
    void terminateFromPump();
    void terminateWithNothingRunning();
    void secondRunRefusedWhileOneRuns();
};

void tst_uDos::output_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("minimumChunks");

    QByteArray lines;
    for (int i = 1; i <= 100; ++i)
        lines += QByteArray("line ") + QByteArray::number(i).rightJustified(4, '0') + '\n';

    QTest::newRow("nothing written") << QStringList() << QByteArray() << 0;
    QTest::newRow("1000 bytes in chunks of 255 at most") << QStringList{"lines", "100"} << lines << 4;
    QTest::newRow("standard error only") << QStringList{"stderr", "on stderr\n"}
                                         << QByteArray("on stderr\n") << 1;
    // The length is given because the literal would otherwise end at the NUL: 6 bytes, the NUL and
    // 5 more make 12.
    QTest::newRow("bytes after a NUL are kept") << QStringList{"nul"} << QByteArray("before\0after", 12) << 1;
    // The helper prints each argument in brackets on its own line. Spaces, quotes, shell syntax
    // and an empty argument must all arrive as given, which shows that no shell or word splitting
    // comes between.
    QTest::newRow("arguments reach the program untouched")
        << QStringList{"args", "a b", "\"quoted\"", "$(touch x); echo |&", "", "été"}
        << QByteArray("[a b]\n[\"quoted\"]\n[$(touch x); echo |&]\n[]\n[") + QString("été").toLocal8Bit() + "]\n"
        << 1;
}

void tst_uDos::output()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    QFETCH(int, minimumChunks);

    Recorder recorder;
    TConsoleRunStatus status;
    QVERIFY(RunConsoleProgram(helper(arguments), recorder.callback(), &status));
    QCOMPARE(recorder.all(), expected);
    QVERIFY(recorder.chunks.size() >= minimumChunks);
    if (expected.isEmpty())
        QVERIFY(recorder.chunks.isEmpty());
    for (const QByteArray &chunk : recorder.chunks) {
        QVERIFY(!chunk.isEmpty());
        QVERIFY2(chunk.size() <= 255, QByteArray::number(chunk.size()).constData());
    }
    QVERIFY(status.started);
    QVERIFY(!status.crashed);
    QCOMPARE(status.exitCode, 0);
}

void tst_uDos::callbackRefusingOneChunk()
{
    Recorder recorder;
    recorder.refuse = "two";
    // One refusal makes the whole run return false, yet the program is read to its end: "three"
    // still arrives after "two" was refused.
    QVERIFY(!RunConsoleProgram(helper({"pieces", "one", "two", "three"}), recorder.callback()));
    QCOMPARE(recorder.all(), QByteArray("onetwothree"));
    // Tested with contains() because pieces written separately may arrive joined in one chunk.
    QVERIFY(recorder.chunks.last().contains("three"));
}

void tst_uDos::notStarted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("workingFolder");
    QTest::newRow("missing program") << "/nonexistent/timeweld-helper" << QString();
    QTest::newRow("missing working folder") << CONSOLE_HELPER << "/nonexistent/folder";
    // This source file exists but is not executable, so starting it fails in another way than a
    // missing path does.
    QTest::newRow("file that is not a program") << QFINDTESTDATA("tst_udos.cpp") << QString();
}

void tst_uDos::notStarted()
{
    QFETCH(QString, program);
    QFETCH(QString, workingFolder);

    TConsoleCommand command = helper({"lines", "3"});
    command.program = program;
    command.workingFolder = workingFolder;
    Recorder recorder;
    TConsoleRunStatus status;
    // Set to true beforehand, so the check below shows that a failed start resets it rather than
    // leaving it untouched.
    status.started = true;
    QVERIFY(!RunConsoleProgram(command, recorder.callback(), &status));
    QVERIFY(recorder.chunks.isEmpty());
    QVERIFY(!status.started);
}

void tst_uDos::workingFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TConsoleCommand command = helper({"cwd"});
    command.workingFolder = folder.path();
    Recorder recorder;
    QVERIFY(RunConsoleProgram(command, recorder.callback()));
    // The temporary path may lead through a symbolic link, while the child reports the resolved
    // folder, so the expected path is resolved too.
    QCOMPARE(QString::fromLocal8Bit(recorder.all()), QFileInfo(folder.path()).canonicalFilePath());
}

void tst_uDos::environmentForTheChildOnly()
{
    qputenv("TW_INHERITED", "kept");
    qputenv("TW_OVERRIDDEN", "parent");
    const auto childSees = [](const char *name) {
        TConsoleCommand command = helper({"env", name});
        // One variable replaces an inherited value and one is set to empty; TW_INHERITED is left
        // out and must still come through from the parent.
        command.environment = {{"TW_OVERRIDDEN", "child"}, {"TW_EMPTIED", ""}};
        Recorder recorder;
        RunConsoleProgram(command, recorder.callback());
        return recorder.all();
    };
    QCOMPARE(childSees("TW_OVERRIDDEN"), QByteArray("=child"));
    // The helper puts "=" before the value, so an empty variable still gives output to compare.
    QCOMPARE(childSees("TW_EMPTIED"), QByteArray("="));
    QCOMPARE(childSees("TW_INHERITED"), QByteArray("=kept"));
    // The parent's own environment must be as it was: the additions apply to the child alone.
    QCOMPARE(qgetenv("TW_OVERRIDDEN"), QByteArray("parent"));
    QVERIFY(!qEnvironmentVariableIsSet("TW_EMPTIED"));
}

void tst_uDos::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << QStringList{"exit", "0"} << false << 0;
    QTest::newRow("warnings") << QStringList{"exit", "1"} << false << 1;
    QTest::newRow("error") << QStringList{"exit", "2"} << false << 2;
    // A crash has no exit code of its own and is reported as -1.
    QTest::newRow("crash") << QStringList{"crash"} << true << -1;
}

void tst_uDos::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);

    Recorder recorder;
    TConsoleRunStatus status;
    // The status is the caller's to judge: the run itself only reports what the callback said.
    QVERIFY(RunConsoleProgram(helper(arguments), recorder.callback(), &status));
    QVERIFY(!recorder.chunks.isEmpty());
    QVERIFY(status.started);
    QVERIFY(!status.terminated);
    QCOMPARE(status.crashed, crashed);
    QCOMPARE(status.exitCode, exitCode);
}

void tst_uDos::terminateFromCallback()
{
    QByteArray output;
    TConsoleRunStatus status;
    QElapsedTimer clock;
    clock.start();
    const bool result = RunConsoleProgram(helper({"hang"}), [&output](const QByteArray &chunk) {
        output += chunk;
        // Looks at the output gathered so far, because "ready" could be split between two chunks.
        if (output.contains("ready"))
            TerminateConsoleProgram();
        return true;
    }, &status);
    QVERIFY(result);
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(output, QByteArray("ready\n"));
    // A run ended on request counts as both terminated and crashed, yet still returns true, so a
    // caller has to look at terminated first to tell it from a real crash.
    QVERIFY(status.terminated);
    QVERIFY(status.crashed);
}

void tst_uDos::terminateFromPump()
{
    // The program says nothing after its first line, so only the pump can deliver the timer.
    QTimer::singleShot(300, [] { TerminateConsoleProgram(); });
    Recorder recorder;
    // Should the program live long enough to write this, the refusal would turn the result false.
    recorder.refuse = "too late";
    TConsoleRunStatus status;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(RunConsoleProgram(helper({"hang"}), recorder.callback(), &status));
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(recorder.all(), QByteArray("ready\n"));
    QVERIFY(status.terminated);
}

void tst_uDos::terminateWithNothingRunning()
{
    TerminateConsoleProgram();
    // A run without a callback is allowed: the output is dropped and the result is true.
    QVERIFY(RunConsoleProgram(helper({"exit", "0"}), nullptr));
    // A request made between runs must not be remembered, or it would stop the next one.
    TerminateConsoleProgram();

    Recorder recorder;
    TConsoleRunStatus status;
    QVERIFY(RunConsoleProgram(helper({"pieces", "a", "b"}), recorder.callback(), &status));
    QCOMPARE(recorder.all(), QByteArray("ab"));
    QVERIFY(!status.terminated);
    QVERIFY(!status.crashed);
    QCOMPARE(status.exitCode, 0);
}

void tst_uDos::secondRunRefusedWhileOneRuns()
{
    Recorder inner;
    bool innerResult = true;
    Recorder outer;
    const TConsoleOutputEvent record = outer.callback();
    QVERIFY(RunConsoleProgram(helper({"pieces", "first", "second"}), [&](const QByteArray &chunk) {
        // True for the first chunk only, since record() adds to the list afterwards; the second
        // run is therefore tried once, while the first is still going.
        if (outer.chunks.isEmpty())
            innerResult = RunConsoleProgram(helper({"lines", "1"}), inner.callback());
        return record(chunk);
    }));
    // innerResult began as true, so false can only come from the refused call. The outer run goes
    // on and delivers all its output.
    QVERIFY(!innerResult);
    QVERIFY(inner.chunks.isEmpty());
    QCOMPARE(outer.all(), QByteArray("firstsecond"));
}

// These tests show no window, so this main function creates only a QCoreApplication, which
// provides the event loop the timer test needs.
QTEST_GUILESS_MAIN(tst_uDos)
#include "tst_udos.moc"
