#include "EbmlWriter.h"
#include "TestProcess.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

// timeweld-cli as a process: what it says with nothing to do, and the muxer it starts, which
// must not outlive it.
class tst_CliProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noArgumentsPrintsTheUsage();
    void killedToolTakesTheMuxerAlong();
    void startRemovesWhatAKilledRunLeft();

private:
    QString path(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    QString FCli;
};

namespace {

constexpr quint64 Video = 1;
constexpr quint64 FrameOf25 = 40000000;

// Two seconds of frames, a jump to 10 s, two seconds more.
QByteArray recordingWithJump()
{
    using namespace ebml;
    QByteArray clusters;
    for (quint64 start : {quint64(0), quint64(10000)}) {
        for (quint64 t = start; t < start + 2000; t += 40)
            clusters += cluster(t, simpleBlock(Video, 0));
    }
    return header() + segment(info(1000000, 12000) + tracks({trackEntry(Video, 1, FrameOf25)}) + clusters);
}

// A process that is gone, or a zombie waiting for whoever adopted it.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

void tst_CliProcess::initTestCase()
{
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());
    QFile file(path("jump.mkv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordingWithJump());
}

void tst_CliProcess::noArgumentsPrintsTheUsage()
{
    const testprocess::Result result = testprocess::run(FCli, {});
    QCOMPARE(result.status, 64);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("usage: timeweld-cli analyse FILE"), qPrintable(result.err));
    QVERIFY(!result.err.contains("unknown command"));
}

// SIGKILL gives the tool no chance to stop the muxer itself; the system must. The muxer here
// tells its process number, then waits as a long mux would.
void tst_CliProcess::killedToolTakesTheMuxerAlong()
{
    QVERIFY(QDir(FDir.path()).mkpath("mux"));
    QVERIFY(QDir(FDir.path()).mkpath("out"));
    const QString muxer = path("mux/mkvmerge");
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "if [ \"$1\" = --version ]; then echo \"mkvmerge v80.0 ('x') 64-bit\"; exit 0; fi\n"
                 "if [ \"$1\" = -J ]; then exit 2; fi\n"
                 "echo $$ > \"$(dirname \"$0\")/pid.tmp\" && mv \"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"\n"
                 "exec sleep 60\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QTemporaryDir tmp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(FCli, {"repair", path("jump.mkv"), "--mkvmerge", muxer, "--save-folder", path("out"),
                      "--temp", path("temp")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path("mux/pid")) || tool.state() == QProcess::NotRunning, 60000);
    QVERIFY2(tool.state() == QProcess::Running, tool.readAllStandardError().constData());
    QFile pidFile(path("mux/pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0 && running(pid));

    QCOMPARE(::kill(pid_t(tool.processId()), SIGKILL), 0);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
    QTRY_VERIFY_WITH_TIMEOUT(!running(pid), 10000);

    // What the killed run made is gone at the next start: the hidden output, the timestamp files
    // and the analysis's folder.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(path("out")).entryList(all).size(), 1);
    QCOMPARE(QDir(path("temp")).entryList(all).size(), 1);
    QCOMPARE(testprocess::run(FCli, {}, environment).status, 64);
    QCOMPARE(QDir(path("out")).entryList(all), QStringList());
    QCOMPARE(QDir(path("temp")).entryList(all), QStringList());
}

// A run that was killed left its list of files in the private temporary folder; the next
// start, whatever it is asked, removes them.
void tst_CliProcess::startRemovesWhatAKilledRunLeft()
{
    QTemporaryDir tmp;
    const QString runs = tmp.path() + QStringLiteral("/timeweld-%1/runs").arg(getuid());
    QVERIFY(QDir().mkpath(runs));
    for (const QString &folder : {QFileInfo(runs).path(), runs})
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString partial = path(".jump_fixed.mkv.partial");
    QVERIFY(QFile(partial).open(QIODevice::WriteOnly));
    // No process has the number 0; the start time keeps the name apart from other test runs.
    QFile list(runs + QStringLiteral("/0-%1.leftovers").arg(getpid()));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(partial) + '\0');
    list.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    QCOMPARE(testprocess::run(FCli, {}, environment).status, 64);
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!list.exists());
}

QTEST_GUILESS_MAIN(tst_CliProcess)
#include "tst_cliprocess.moc"
