#include "EbmlWriter.h"
#include "TestProcess.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

// Real files made by ffmpeg and remuxed by mkvmerge, analysed by timeweld-cli; every track's
// timestamps must be those that mkvextract finds in the same file.
class tst_RealFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameTimestampsAsMkvextract_data();
    void sameTimestampsAsMkvextract();
    void toleranceOption();
    void toleranceRule_data();
    void toleranceRule();
    void noPrivateTemporaryFolder();
    void exitStatus_data();
    void exitStatus();
    void interruptedByCtrlC();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    QString FCli;
};

using testprocess::make;
using testprocess::run;

void tst_RealFiles::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());

    const QStringList quiet{"-v", "error", "-y"};
    const QStringList sources{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=%1",
                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%1"};
    const auto lasting = [&sources](int seconds) {
        QStringList out;
        for (const QString &s : sources)
            out << s.arg(seconds);
        return out;
    };
    const QStringList video{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "25"};

    // B-frames and AAC, and a jump of 40 s at 4 s: too far for a block's 16-bit relative
    // timestamp, so the muxer starts a new cluster at the jump.
    QVERIFY(make("ffmpeg", quiet + lasting(8) + QStringList{
        "-filter_complex",
        "[0:v]setpts='if(gte(T,4),PTS+40/TB,PTS)'[v];[1:a]asetpts='if(gte(T,4),PTS+40/TB,PTS)'[a]",
        "-map", "[v]", "-map", "[a]", "-force_key_frames", "4"} + video
        + QStringList{"-c:a", "aac", "-b:a", "64k", media("ffmpeg_gap.mkv")}));
    // MP3 audio, which mkvmerge laces.
    QVERIFY(make("ffmpeg", quiet + lasting(6) + video + QStringList{"-c:a", "libmp3lame", "-b:a", "64k", media("ffmpeg_mp3.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_simpleblocks.mkv"), media("ffmpeg_mp3.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "--engage", "no_simpleblocks", "-o", media("mkvmerge_blockgroups.mkv"), media("ffmpeg_mp3.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_gap.mkv"), media("ffmpeg_gap.mkv")}));

    QFile notes(media("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a video\n");
}

void tst_RealFiles::sameTimestampsAsMkvextract_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("gaps");
    QTest::addColumn<bool>("laced");
    QTest::newRow("ffmpeg: B-frames, AAC, jump") << "ffmpeg_gap.mkv" << 1 << false;
    QTest::newRow("ffmpeg: MP3") << "ffmpeg_mp3.mkv" << 0 << false;
    QTest::newRow("mkvmerge: SimpleBlocks, laced MP3") << "mkvmerge_simpleblocks.mkv" << 0 << true;
    QTest::newRow("mkvmerge: BlockGroups, laced MP3") << "mkvmerge_blockgroups.mkv" << 0 << true;
    QTest::newRow("mkvmerge: jump, laced AAC") << "mkvmerge_gap.mkv" << 1 << true;
}

void tst_RealFiles::sameTimestampsAsMkvextract()
{
    QFETCH(QString, file);
    QFETCH(int, gaps);
    QFETCH(bool, laced);
    QTemporaryDir temp;
    const testprocess::Result analysis = run(FCli, {"analyse", media(file), "--temp", temp.path()});
    QCOMPARE(analysis.status, 0);
    QCOMPARE(analysis.err, QString());

    const QStringList lines = analysis.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(QRegularExpression("^clusters: [1-9][0-9]*$").match(lines.value(0)).hasMatch());
    QCOMPARE(lines.value(1), QStringLiteral("gaps: %1").arg(gaps));
    const QStringList gapLines = lines.filter(QRegularExpression("^gap: "));
    QCOMPARE(gapLines.size(), gaps);
    for (const QString &gap : gapLines)
        QVERIFY2(QRegularExpression(R"(^gap: 00:00:0[0-3]\.\d{3}-00:00:44\.021 \*$)").match(gap).hasMatch(), qPrintable(gap));

    const QStringList trackLines = lines.mid(2 + gaps);
    QCOMPARE(trackLines.size(), 2);
    QStringList extractArguments{media(file), "timestamps_v2"};
    for (int i = 0; i < trackLines.size(); ++i) {
        QCOMPARE(trackLines.at(i), QStringLiteral("track %1: %2/%3_track%1.txt").arg(i).arg(temp.path(), QFileInfo(file).completeBaseName()));
        extractArguments << QStringLiteral("%1:%2/extracted%1.txt").arg(i).arg(temp.path());
    }
    QVERIFY(make("mkvextract", extractArguments));

    bool sawLace = false;
    for (int i = 0; i < trackLines.size(); ++i) {
        QFile ours(QStringLiteral("%1/%2_track%3.txt").arg(temp.path(), QFileInfo(file).completeBaseName()).arg(i));
        QFile theirs(QStringLiteral("%1/extracted%2.txt").arg(temp.path()).arg(i));
        QVERIFY(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
        const QByteArray ourText = ours.readAll();
        QVERIFY(ourText.startsWith("# timecode format v2\r\n"));
        QVERIFY(ourText.endsWith("\r\n"));
        QCOMPARE(ourText.count('\n'), ourText.count("\r\n"));
        const QList<QByteArray> ourValues = ourText.trimmed().split('\n').mid(1);
        const QList<QByteArray> theirValues = theirs.readAll().trimmed().split('\n').mid(1);
        // mkvextract adds the end of the last frame as a closing line.
        QCOMPARE(theirValues.size(), ourValues.size() + 1);
        for (int k = 0; k < ourValues.size(); ++k) {
            const QByteArray ourValue = ourValues.at(k).trimmed();
            const bool lace = ourValue.contains('.');
            sawLace = sawLace || lace;
            const double difference = qAbs(ourValue.toDouble() - theirValues.at(k).trimmed().toDouble());
            QVERIFY2(difference <= (lace ? 0.001 : 0.0),
                     qPrintable(QStringLiteral("track %1 line %2: %3 vs %4").arg(i).arg(k)
                                    .arg(QString::fromLatin1(ourValue), QString::fromLatin1(theirValues.at(k)))));
        }
    }
    QCOMPARE(sawLace, laced);
}

void tst_RealFiles::toleranceOption()
{
    QTemporaryDir temp;
    const testprocess::Result wide = run(FCli, {"analyse", "--tolerance", "50000", media("ffmpeg_gap.mkv"), "--temp", temp.path()});
    QCOMPARE(wide.status, 0);
    QVERIFY(wide.out.contains("\ngaps: 0\n"));
}

void tst_RealFiles::toleranceRule_data()
{
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("gaps");
    QTest::newRow("0 counts as 10") << "0" << 0 << "1";
    QTest::newRow("negative counts as 10") << "-5" << 0 << "1";
    QTest::newRow("10") << "10" << 0 << "1";
    QTest::newRow("20") << "20" << 0 << "0";
    QTest::newRow("not a whole number") << "4.5" << 64 << "";
}

// Frames of 40 ms in clusters that start 5 ms late, then 15 ms late: under the rule's smallest
// tolerance of 10 ms only the second one is a gap.
void tst_RealFiles::toleranceRule()
{
    QFETCH(QString, tolerance);
    QFETCH(int, status);
    QFETCH(QString, gaps);
    using namespace ebml;
    QByteArray clusters;
    for (quint64 timecode : {0, 45, 100, 140})
        clusters += cluster(timecode, simpleBlock(1, 0));
    QFile file(media("late.mkv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header() + segment(info(1000000, 180.0) + tracks({trackEntry(1, 1, 40000000)}) + clusters));
    file.close();

    QTemporaryDir temp;
    const testprocess::Result result = run(FCli, {"analyse", media("late.mkv"), "--tolerance", tolerance, "--temp", temp.path()});
    QCOMPARE(result.status, status);
    if (status == 0)
        QVERIFY2(result.out.contains("\ngaps: " + gaps + "\n"), qPrintable(result.out));
    else
        QVERIFY2(result.err.contains(tolerance), qPrintable(result.err));
}

void tst_RealFiles::noPrivateTemporaryFolder()
{
    // With no safe scratch folder to be had, nothing may be written into the shared one or the
    // working folder instead.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), FDir.filePath(QStringLiteral("no/such/tmp")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(FDir.path());
    process.start(FCli, {QStringLiteral("analyse"), media(QStringLiteral("ffmpeg_gap.mkv"))});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(QDir(FDir.path()).entryList({QStringLiteral("*_track*")}).isEmpty());
}

void tst_RealFiles::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("file missing") << QStringList{"analyse", "%1/missing.mkv"} << 1;
    QTest::newRow("not a Matroska file") << QStringList{"analyse", "%1/notes.txt"} << 2;
    QTest::newRow("temporary folder missing") << QStringList{"analyse", "%1/ffmpeg_gap.mkv", "--temp", "%1/no/such/folder"} << 2;
    QTest::newRow("unknown command") << QStringList{"mend", "%1/ffmpeg_gap.mkv"} << 64;
    QTest::newRow("tolerance not a number") << QStringList{"analyse", "%1/ffmpeg_gap.mkv", "--tolerance", "abc"} << 64;
    QTest::newRow("no file") << QStringList{"analyse"} << 64;
}

void tst_RealFiles::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    for (QString &argument : arguments)
        argument = argument.arg(FDir.path());
    const testprocess::Result result = run(FCli, arguments);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QString());
    QVERIFY(!result.err.isEmpty());
}

void tst_RealFiles::interruptedByCtrlC()
{
#ifdef Q_OS_UNIX
    // Through a pipe the walk waits for its first bytes after it has started, so the signal
    // lands in the middle of the analysis whatever the machine's speed.
    using namespace ebml;
    const QByteArray content = header() + segment(
        info(1000000, 1000.0) + tracks({trackEntry(1, 1, 40000000)})
        + cluster(0, simpleBlock(1, 0)) + cluster(40, simpleBlock(1, 0)));
    for (const bool interrupt : {false, true}) {
        QTemporaryDir temp;
        const QString pipe = temp.filePath(QStringLiteral("live.mkv"));
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QProcess process;
        process.start(FCli, {"analyse", pipe, "--temp", temp.path()});
        QVERIFY(process.waitForStarted());
        QFile writer(pipe);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QThread::msleep(300);
        if (interrupt)
            ::kill(pid_t(process.processId()), SIGINT);
        writer.write(content);
        writer.close();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), interrupt ? 130 : 0);
    }
#else
    QSKIP("needs a named pipe");
#endif
}

QTEST_GUILESS_MAIN(tst_RealFiles)
#include "tst_realfiles.moc"
