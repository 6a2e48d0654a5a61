#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"

#include "TestProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Repairs of a real file through the real mkvmerge, by the analyser and by timeweld-cli. The
// session speaks French with a locale that is not installed, as on a half-configured machine:
// a muxer that inherited it would not even start its work.
class tst_RealRepair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void repairTwiceAfterOneAnalysis();
    void commandLine_data();
    void commandLine();
    void commandLineInterrupted();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    // The largest step between two timestamps of a track of the file, in milliseconds.
    double largestStep(const QString &file, int track);
    QStringList tempTrackFiles(const QString &baseName) const;

    QTemporaryDir FDir;
    std::unique_ptr<QTemporaryDir> FWork;
    QString FTemp;
    QString FCli;
    QString FInput;
    QByteArray FInputHash;
};

namespace {

// Tools other than ours run in an English session.
bool make(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return testprocess::make(program, arguments, environment);
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

}

void tst_RealRepair::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());

    // Key frames every 2 s; video and audio jump 5 s forward at 10 s, on a key frame, so the
    // muxer opens a cluster there.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=12",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
        "-filter_complex", "[0:v]setpts='if(gte(T,10),PTS+5/TB,PTS)'[v];[1:a]asetpts='if(gte(T,10),PTS+5/TB,PTS)'[a]",
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-keyint_min", "50",
        "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", media("jump_ffmpeg.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("jump.mkv"), media("jump_ffmpeg.mkv")}));

    qputenv("HOME", QFile::encodeName(FDir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(media("data")));
    qputenv("LC_ALL", "fr_FR.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("LANGUAGE", "fr");
}

void tst_RealRepair::init()
{
    FWork = std::make_unique<QTemporaryDir>();
    QVERIFY(FWork->isValid());
    // A folder name the muxer reads only when it is told that names are UTF-8.
    const QString folder = FWork->filePath(QStringLiteral("films d'été"));
    FTemp = FWork->filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(FTemp));
    FInput = folder + QStringLiteral("/jump.mkv");
    QVERIFY(QFile::copy(media("jump.mkv"), FInput));
    FInputHash = fileHash(FInput);
    QVERIFY(!FInputHash.isEmpty());
}

double tst_RealRepair::largestStep(const QString &file, int track)
{
    const QString extracted = FWork->filePath(QStringLiteral("extracted.txt"));
    if (!make("mkvextract", {file, "timestamps_v2", QStringLiteral("%1:%2").arg(track).arg(extracted)}))
        return -1;
    QFile text(extracted);
    if (!text.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = text.readAll().trimmed().split('\n').mid(1);
    double largest = 0;
    for (int i = 1; i < lines.size(); ++i)
        largest = qMax(largest, lines.at(i).trimmed().toDouble() - lines.at(i - 1).trimmed().toDouble());
    return lines.size() > 100 ? largest : -1;
}

QStringList tst_RealRepair::tempTrackFiles(const QString &baseName) const
{
    return QDir(FTemp).entryList({baseName + QStringLiteral("_track*")}, QDir::Files);
}

void tst_RealRepair::repairTwiceAfterOneAnalysis()
{
    TAnalyseFichierMKV analyser(FInput);
    QVERIFY(!OpenFailed);
    OnGapFound = [&analyser](int64_t timecode, int64_t reference) { analyser.AddGap(timecode, reference); };
    const bool analysed = analyser.Analyse(FTemp, 500);
    OnGapFound = nullptr;
    QVERIFY2(analysed, qPrintable(analyser.FailureReason));
    QCOMPARE(analyser.Gaps.size(), size_t(1));
    QCOMPARE(tempTrackFiles(QStringLiteral("jump")).size(), 2);

    QByteArray output;
    OnMkvmergeOutput = [&output](const QByteArray &chunk) {
        output += chunk;
        return !chunk.contains("Error");
    };
    const QString first = RepairOutputFile(FInput, true, QString());
    QCOMPARE(first, QFileInfo(FInput).path() + QStringLiteral("/jump_fixed.mkv"));
    const bool repaired = analyser.Repair(first, FindMkvmerge());
    QVERIFY2(repaired, qPrintable(analyser.RepairFailureReason + QLatin1Char('\n') + QString::fromUtf8(output)));
    QVERIFY(output.contains("Progress: 100%"));
    QVERIFY(QFileInfo(first).size() > 0);
    QCOMPARE(fileHash(FInput), FInputHash);
    QCOMPARE(tempTrackFiles(QStringLiteral("jump")), QStringList());

    for (int track = 0; track < 2; ++track) {
        const double step = largestStep(first, track);
        QVERIFY2(step >= 0 && step <= 500, qPrintable(QStringLiteral("track %1: %2 ms").arg(track).arg(step)));
    }
    TAnalyseFichierMKV again(first);
    QVERIFY(again.Analyse(FTemp, 500));
    QCOMPARE(again.GapCount, 0);

    // The timestamp files are gone: the second run cuts by the part list alone.
    const QString second = RepairOutputFile(FInput, true, QString());
    QCOMPARE(second, QFileInfo(FInput).path() + QStringLiteral("/jump_fixed_001.mkv"));
    QVERIFY2(analyser.Repair(second, FindMkvmerge()), qPrintable(analyser.RepairFailureReason));
    QVERIFY(QFileInfo(second).size() > 0);
    QCOMPARE(fileHash(FInput), FInputHash);
    OnMkvmergeOutput = nullptr;
}

void tst_RealRepair::commandLine_data()
{
    // In the words, %1 is the input, %2 the work folder, %3 the temporary folder.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("trackFilesLeft");
    QTest::newRow("same folder")
        << QStringList{"repair", "%1", "--temp", "%3"} << 0 << "%2/films d'été/jump_fixed.mkv" << 0;
    QTest::newRow("save folder, named mkvmerge")
        << QStringList{"repair", "%1", "--save-folder", "%2", "--mkvmerge", "/usr/bin/mkvmerge", "--temp", "%3"}
        << 0 << "%2/jump.mkv" << 0;
    QTest::newRow("tolerance over the jump: nothing to repair")
        << QStringList{"repair", "%1", "--tolerance", "9000", "--temp", "%3"} << 0 << "" << 2;
    QTest::newRow("muxer missing")
        << QStringList{"repair", "%1", "--mkvmerge", "%2/mkvmerge", "--temp", "%3"} << 3 << "" << 2;
    // It ends well, so the timestamp files go; but no file was written.
    QTest::newRow("a program that writes nothing")
        << QStringList{"repair", "%1", "--mkvmerge", "/bin/true", "--temp", "%3"} << 3 << "" << 0;
    QTest::newRow("both folder choices")
        << QStringList{"repair", "%1", "--same-folder", "--save-folder", "%2"} << 64 << "" << 0;
    QTest::newRow("mkvmerge without its path")
        << QStringList{"repair", "%1", "--mkvmerge"} << 64 << "" << 0;
}

void tst_RealRepair::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(int, trackFilesLeft);
    const auto expand = [this](QString text) {
        return text.replace(QLatin1String("%1"), FInput).replace(QLatin1String("%2"), FWork->path())
            .replace(QLatin1String("%3"), FTemp);
    };
    for (QString &argument : arguments)
        argument = expand(argument);
    output = expand(output);

    const testprocess::Result result = testprocess::run(FCli, arguments);
    QCOMPARE(result.status, status);
    QCOMPARE(fileHash(FInput), FInputHash);
    const QStringList lines = result.out.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts);
    if (status == 64) {
        QCOMPARE(result.out, QString());
        return;
    }
    QVERIFY(result.out.startsWith(QStringLiteral("clusters: ")));
    if (output.isEmpty()) {
        QVERIFY(lines.filter(QRegularExpression("^output: ")).isEmpty());
        QCOMPARE(result.err.isEmpty(), status == 0);
        QCOMPARE(tempTrackFiles(QStringLiteral("jump")).size(), trackFilesLeft);
        return;
    }
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(lines.contains(QStringLiteral("gaps: 1")));
    QVERIFY(lines.contains(QStringLiteral("Progress: 100%")));
    QCOMPARE(lines.last(), QStringLiteral("output: ") + output);
    QVERIFY(QFileInfo(output).size() > 0);
    QCOMPARE(tempTrackFiles(QStringLiteral("jump")).size(), trackFilesLeft);
}

void tst_RealRepair::commandLineInterrupted()
{
    // A muxer slow enough to be caught in the middle of its work.
    const QString muxer = FWork->filePath(QStringLiteral("bin/mkvmerge"));
    QVERIFY(QDir().mkpath(QFileInfo(muxer).path()));
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n[ \"$1\" = --version ] && { echo 'mkvmerge v74.0.0'; exit 0; }\n"
                 "echo 'Progress: 10%'\nexec sleep 30\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    process.start(FCli, {"repair", FInput, "--mkvmerge", muxer, "--temp", FTemp});
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (!out.contains("Progress: 10%") && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    QVERIFY(out.contains("Progress: 10%"));
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(10000));
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(!process.readAllStandardOutput().contains("output: "));
}

QTEST_GUILESS_MAIN(tst_RealRepair)
#include "tst_realrepair.moc"
