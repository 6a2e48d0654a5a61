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
#include <sys/stat.h>
#include <unistd.h>

// Repairs of real files through the real mkvmerge, by the analyser and by timeweld-cli, checked
// with mkvextract. The session speaks French with a locale that is not installed, as on a
// half-configured machine: a muxer that inherited it would not even start its work.
class tst_RealRepair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void weldKeepsEveryFrame_data();
    void weldKeepsEveryFrame();
    void cutClosesTheHoles_data();
    void cutClosesTheHoles();
    void cutWithoutKeyFramesIsRefused();
    void repairTwiceAfterOneAnalysis();
    void commandLine_data();
    void commandLine();
    void commandLineNames_data();
    void commandLineNames();
    void commandLineSignal_data();
    void commandLineSignal();
    void concurrentRuns();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    // Every frame's timestamp of a track of the file, in milliseconds, by mkvextract, then the end
// of the last frame.
    QList<double> timestamps(const QString &file, int track);
    // Analyses the input in-process; the caller checks the outcome.
    std::unique_ptr<TAnalyseFichierMKV> analyse(const QString &file);
    QStringList entries(const QString &folder) const;

    QTemporaryDir FDir;
    std::unique_ptr<QTemporaryDir> FWork;
    QString FTemp;
    QString FCli;
    QString FFolder;
    QString FInput;
    QByteArray FInputHash;
};

namespace {

// Nanoseconds as the milliseconds the checks here count in.
double ms(int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

using testprocess::make;

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

double largestStep(const QList<double> &times)
{
    double largest = 0;
    for (int i = 1; i < times.size(); ++i)
        largest = qMax(largest, times.at(i) - times.at(i - 1));
    return largest;
}

// A jump of both streams by `seconds` at each of the given times, made with ffmpeg.
QString jumps(const QList<QPair<int, int>> &jumps)
{
    QString shift;
    for (const auto &jump : jumps)
        shift += QStringLiteral("+if(gte(T,%1),%2/TB,0)").arg(jump.first).arg(jump.second);
    return shift;
}

}

void tst_RealRepair::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());

    // One jump of 5 s at 10 s, on a key frame, as most recorders leave it.
    const QString one = jumps({{10, 5}});
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=12",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
        "-filter_complex", QStringLiteral("[0:v]setpts='PTS%1'[v];[1:a]asetpts='PTS%1'[a]").arg(one),
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-keyint_min", "50",
        "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", media("jump_ffmpeg.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("jump.mkv"), media("jump_ffmpeg.mkv")}));
    // Two jumps of 3 and 4 s inside clusters, with B-frames, as ffmpeg writes them.
    const QString two = jumps({{8, 3}, {19, 4}});
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=23",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=23",
        "-filter_complex", QStringLiteral("[0:v]setpts='PTS%1'[v];[1:a]asetpts='PTS%1'[a]").arg(two),
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-bf", "2",
        "-c:a", "aac", "-b:a", "64k", media("two_ffmpeg.mkv")}));
    // Two jumps of 3 and 4 s on key frames, a key frame every 2 s: ffmpeg leaves both inside a
    // cluster, mkvmerge opens a cluster at every key frame.
    const QString onKeys = jumps({{8, 3}, {18, 4}});
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=23",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=23",
        "-filter_complex", QStringLiteral("[0:v]setpts='PTS%1'[v];[1:a]asetpts='PTS%1'[a]").arg(onKeys),
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-keyint_min", "50",
        "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", media("keys_ffmpeg.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("keys.mkv"), media("keys_ffmpeg.mkv")}));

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
    FFolder = FWork->filePath(QStringLiteral("films d'été"));
    FTemp = FWork->filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(FFolder));
    QVERIFY(mkdir(QFile::encodeName(FTemp).constData(), 0700) == 0);
    FInput = FFolder + QStringLiteral("/jump.mkv");
    QVERIFY(QFile::copy(media("jump.mkv"), FInput));
    FInputHash = fileHash(FInput);
    QVERIFY(!FInputHash.isEmpty());
}

QList<double> tst_RealRepair::timestamps(const QString &file, int track)
{
    const QString extracted = FWork->filePath(QStringLiteral("extracted.txt"));
    if (!make("mkvextract", {file, "timestamps_v2", QStringLiteral("%1:%2").arg(track).arg(extracted)}))
        return {};
    QFile text(extracted);
    if (!text.open(QIODevice::ReadOnly))
        return {};
    QList<double> times;
    for (const QByteArray &line : text.readAll().trimmed().split('\n').mid(1))
        times << line.trimmed().toDouble();
    std::sort(times.begin(), times.end());
    return times;
}

std::unique_ptr<TAnalyseFichierMKV> tst_RealRepair::analyse(const QString &file)
{
    auto analyser = std::make_unique<TAnalyseFichierMKV>(file);
    if (!analyser->Opened())
        return analyser;
    const QString folder = analyser->MakeOwnFolder(FTemp);
    if (!folder.isEmpty())
        analyser->Analyse(folder, 500);
    return analyser;
}

QStringList tst_RealRepair::entries(const QString &folder) const
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void tst_RealRepair::weldKeepsEveryFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("holes");
    QTest::newRow("one jump at a cluster, remuxed by mkvmerge") << "jump.mkv" << 1;
    QTest::newRow("two jumps inside clusters, B-frames, ffmpeg") << "two_ffmpeg.mkv" << 2;
}

void tst_RealRepair::weldKeepsEveryFrame()
{
    QFETCH(QString, file);
    QFETCH(int, holes);
    const QString input = FFolder + QLatin1Char('/') + file;
    QFile::remove(input);
    QVERIFY(QFile::copy(media(file), input));
    const QByteArray hash = fileHash(input);
    const QList<double> video = timestamps(input, 0);
    const QList<double> audio = timestamps(input, 1);
    QVERIFY(largestStep(video) > 2500);

    auto analyser = analyse(input);
    QCOMPARE(int(analyser->Result().Gaps.size()), holes);
    double holesLength = 0;
    for (const TGap &gap : analyser->Result().Gaps)
        holesLength += ms(gap.Length());
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(output, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    // Only the time in which the sound stops too goes: at most the holes of the picture.
    const double removed = ms(analyser->LastRepair.RemovedTime);
    QVERIFY2(removed <= holesLength && removed >= holesLength - 100 * holes, qPrintable(QString::number(removed)));

    const QList<double> weldedVideo = timestamps(output, 0);
    const QList<double> weldedAudio = timestamps(output, 1);
    QCOMPARE(weldedVideo.size(), video.size());
    QCOMPARE(weldedAudio.size(), audio.size());
    QVERIFY2(largestStep(weldedVideo) <= 500, qPrintable(QString::number(largestStep(weldedVideo))));
    QVERIFY2(largestStep(weldedAudio) <= 500, qPrintable(QString::number(largestStep(weldedAudio))));
    // The recording lasts what it lasted, less the time removed, to a frame.
    const double lasted = video.last() - video.first();
    QVERIFY2(qAbs((weldedVideo.last() - weldedVideo.first()) - (lasted - removed)) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(weldedVideo.last() - weldedVideo.first()).arg(lasted - removed)));
    QCOMPARE(analyser->LastRepair.FramesAfter, analyser->LastRepair.FramesBefore);
    QVERIFY(qAbs(ms(analyser->LastRepair.RemovedTime) - removed) < 1);
    // The check's reading of the file written is kept for the window's strip: no hole, and the
    // recording ends where it ended, less the holes.
    QVERIFY(analyser->LastRepair.Checked);
    QVERIFY(analyser->LastRepair.Gaps.empty());
    QVERIFY(!analyser->LastRepair.Incomplete);
    QVERIFY2(qAbs(ms(analyser->LastRepair.EndTime) - (ms(analyser->Result().EndTime) - removed)) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(ms(analyser->LastRepair.EndTime)).arg(ms(analyser->Result().EndTime) - removed)));
    QCOMPARE(fileHash(input), hash);
    QVERIFY(entries(FFolder).contains(QFileInfo(output).fileName()));
    QCOMPARE(entries(FFolder).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
}

void tst_RealRepair::cutClosesTheHoles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("holes");
    QTest::newRow("one jump at a cluster, mkvmerge") << "jump.mkv" << 1;
    QTest::newRow("two jumps, mkvmerge") << "keys.mkv" << 2;
    QTest::newRow("two jumps inside clusters, ffmpeg") << "keys_ffmpeg.mkv" << 2;
}

void tst_RealRepair::cutClosesTheHoles()
{
    QFETCH(QString, file);
    QFETCH(int, holes);
    const QString input = FFolder + QLatin1Char('/') + file;
    QFile::remove(input);
    QVERIFY(QFile::copy(media(file), input));
    const QByteArray hash = fileHash(input);
    auto analyser = analyse(input);
    QCOMPARE(int(analyser->Result().Gaps.size()), holes);
    for (const TGap &gap : analyser->Result().Gaps)
        QVERIFY2(gap.ClusterStart > 0 && gap.ClusterStart < gap.Start, qPrintable(TimeText(gap.ClusterStart)));

    // What the cut drops: before each hole, from the first video frame of the cluster that holds
    // the last frame before it (the muxer splits at a key frame) to the hole; what follows a hole
    // moves back by the time dropped before it, in every track.
    QList<double> video = timestamps(input, 0);
    QList<QPair<double, double>> cuts;
    for (const TGap &gap : analyser->Result().Gaps) {
        const auto first = std::lower_bound(video.cbegin(), video.cend(), ms(gap.ClusterStart) - 0.5);
        QVERIFY(first != video.cend());
        cuts << qMakePair(*first, ms(gap.End));
    }
    const auto dropped = [&cuts](double time) {
        for (const auto &cut : cuts) {
            if (time > cut.first - 0.5 && time < cut.second - 0.5)
                return true;
        }
        return false;
    };
    const auto moved = [&cuts](double time) {
        double shift = 0;
        for (const auto &cut : cuts) {
            if (time >= cut.second - 0.5)
                shift += cut.second - cut.first;
        }
        return time - shift;
    };
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(output, FindMkvmerge(), TRepairMode::Cut), qPrintable(analyser->RepairFailureReason));

    int64_t lost = 0;
    QList<double> lastOffsets;
    for (int track = 0; track < 2; ++track) {
        // mkvextract ends each list with the end of the last frame.
        QList<double> before = timestamps(input, track);
        QList<double> after = timestamps(output, track);
        QVERIFY(!before.isEmpty() && !after.isEmpty());
        before.removeLast();
        after.removeLast();
        QVERIFY2(largestStep(after) <= 500, qPrintable(QStringLiteral("track %1: %2 ms").arg(track).arg(largestStep(after))));
        QList<double> kept;
        for (const double time : before) {
            if (!dropped(time))
                kept << moved(time);
        }
        QCOMPARE(after.size(), kept.size());
        lost += before.size() - kept.size();
        lastOffsets << after.last() - kept.last();
    }
    QVERIFY(lost > 0);
    QCOMPARE(analyser->LastRepair.FramesBefore - analyser->LastRepair.FramesAfter, lost);
    // Audio and video end where they should, by the same shift.
    QVERIFY2(qAbs(lastOffsets[0]) <= 40 && qAbs(lastOffsets[0] - lastOffsets[1]) <= 2,
             qPrintable(QStringLiteral("video %1 ms, audio %2 ms").arg(lastOffsets[0]).arg(lastOffsets[1])));
    QCOMPARE(fileHash(input), hash);
}

void tst_RealRepair::cutWithoutKeyFramesIsRefused()
{
    // No key frame between the cluster before a hole and the hole: the part runs on past it.
    const QString input = FFolder + QStringLiteral("/two_ffmpeg.mkv");
    QVERIFY(QFile::copy(media("two_ffmpeg.mkv"), input));
    const QByteArray hash = fileHash(input);
    auto analyser = analyse(input);
    QCOMPARE(analyser->Result().Gaps.size(), size_t(2));
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY(!analyser->Repair(output, FindMkvmerge(), TRepairMode::Cut));
    QVERIFY2(analyser->RepairFailureReason.startsWith(QStringLiteral("the file mkvmerge wrote still has a hole over the tolerance"))
                 && analyser->RepairFailureReason.endsWith(QStringLiteral("key frames, the weld closes every hole")),
             qPrintable(analyser->RepairFailureReason));
    QVERIFY(analyser->RepairFailureMessage.contains(QStringLiteral("Décochez l'option Couper")));
    QCOMPARE(entries(FFolder), (QStringList{"jump.mkv", "two_ffmpeg.mkv"}));
    QCOMPARE(fileHash(input), hash);
}

void tst_RealRepair::repairTwiceAfterOneAnalysis()
{
    auto analyser = analyse(FInput);
    QCOMPARE(analyser->Result().Gaps.size(), size_t(1));
    QByteArray output;
    analyser->OnMkvmergeOutput = [&output](const QByteArray &chunk) {
        output += chunk;
        return true;
    };
    const QString first = RepairOutputFile(FInput, true, QString());
    QCOMPARE(first, FFolder + QStringLiteral("/jump_fixed.mkv"));
    QVERIFY2(analyser->Repair(first, FindMkvmerge()), qPrintable(analyser->RepairFailureReason + QLatin1Char('\n') + QString::fromUtf8(output)));
    QVERIFY(output.contains("Progress: 100%"));
    const QString second = RepairOutputFile(FInput, true, QString());
    QCOMPARE(second, FFolder + QStringLiteral("/jump_fixed_001.mkv"));
    QVERIFY2(analyser->Repair(second, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    for (const QString &file : {first, second}) {
        const QList<double> video = timestamps(file, 0);
        QVERIFY(largestStep(video) <= 500);
        QCOMPARE(video.size(), timestamps(FInput, 0).size());
    }
    QCOMPARE(fileHash(FInput), FInputHash);
    // Only the analysis's own folder is left, empty, until the analyser goes.
    QCOMPARE(entries(FTemp).size(), 1);
    QCOMPARE(entries(FTemp + QLatin1Char('/') + entries(FTemp).value(0)), QStringList());
    analyser.reset();
    QCOMPARE(entries(FTemp), QStringList());
}

void tst_RealRepair::commandLine_data()
{
    // In the words, %1 is the input, %2 the work folder, %3 the temporary folder.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("same folder")
        << QStringList{"repair", "%1", "--temp", "%3"} << 0 << "%2/films d'été/jump_fixed.mkv" << "";
    QTest::newRow("save folder made, temporary folder made private")
        << QStringList{"repair", "%1", "--save-folder", "%2/new/out", "--mkvmerge", "/usr/bin/mkvmerge", "--temp", "%2/new/temp"}
        << 0 << "%2/new/out/jump.mkv" << "";
    QTest::newRow("cut")
        << QStringList{"repair", "%1", "--cut", "--temp", "%3"} << 0 << "%2/films d'été/jump_fixed.mkv" << "";
    QTest::newRow("tolerance over the jump: nothing to repair")
        << QStringList{"repair", "%1", "--tolerance", "9000", "--temp", "%3"} << 0 << "" << "";
    // The weld of a clean file rewrites a copy and runs no muxer; the cut always runs one.
    QTest::newRow("muxer missing")
        << QStringList{"repair", "%1", "--cut", "--mkvmerge", "%2/mkvmerge", "--temp", "%3"} << 3 << "" << "repair failed: mkvmerge could not be started";
    QTest::newRow("a program that writes nothing")
        << QStringList{"repair", "%1", "--cut", "--mkvmerge", "/bin/true", "--temp", "%3"} << 3 << ""
        << "repair failed: the file mkvmerge wrote cannot be read as Matroska";
    QTest::newRow("temporary folder open to others")
        << QStringList{"repair", "%1", "--temp", "/tmp"} << 2 << "" << "analysis failed: the temporary folder /tmp is not a private folder";
    QTest::newRow("both folder choices")
        << QStringList{"repair", "%1", "--same-folder", "--save-folder", "%2"} << 64 << "" << "";
    QTest::newRow("mkvmerge without its path")
        << QStringList{"repair", "%1", "--mkvmerge"} << 64 << "" << "";
}

void tst_RealRepair::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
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
    QVERIFY2(error.isEmpty() ? result.err.isEmpty() || status == 64 : result.err.startsWith(error), qPrintable(result.err));
    const QStringList lines = result.out.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts);
    // Nothing of the run stays in the temporary folder, nor beside the input but the output.
    QCOMPARE(entries(FTemp), QStringList());
    QCOMPARE(entries(FFolder).filter(QStringLiteral("fixed")), QStringList(output.contains(QStringLiteral("fixed")) ? QStringList{"jump_fixed.mkv"} : QStringList{}));
    if (status == 64) {
        QCOMPARE(result.out, QString());
        return;
    }
    if (output.isEmpty()) {
        QVERIFY(lines.filter(QRegularExpression("^output: ")).isEmpty());
        QCOMPARE(result.err.isEmpty(), status == 0);
        return;
    }
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(lines.contains(QStringLiteral("gaps: 1")));
    QVERIFY(lines.contains(QStringLiteral("Progress: 100%")));
    QCOMPARE(lines.last(), QStringLiteral("output: ") + output);
    QVERIFY(largestStep(timestamps(output, 0)) <= 500);
    if (arguments.contains(QStringLiteral("--cut"))) {
        QVERIFY(lines.filter(QRegularExpression("^frames: \\d+ kept, \\d+ cut$")).size() == 1);
    } else {
        // mkvextract ends each list with the end of the last frame.
        const int frames = timestamps(FInput, 0).size() - 1 + timestamps(FInput, 1).size() - 1;
        QVERIFY(lines.contains(QStringLiteral("frames: %1 kept, 0 lost").arg(frames)));
        QVERIFY(lines.filter(QRegularExpression("^removed: 00:00:0[45]\\.\\d{3}$")).size() == 1);
    }
    if (arguments.contains(QStringLiteral("%2/new/temp").replace(QLatin1String("%2"), FWork->path()))) {
        struct stat made;
        QVERIFY(::stat(QFile::encodeName(FWork->filePath(QStringLiteral("new/temp"))).constData(), &made) == 0);
        QCOMPARE(made.st_mode & 0777, mode_t(0700));
    }
}

void tst_RealRepair::commandLineNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");
    QTest::newRow("line feed, tab and backslash escaped") << QByteArray("a\nb\tc\\d.mkv") << 0 << "a\\nb\\tc\\\\d_fixed.mkv";
    // Printed as its bytes, which read as a replacement character here; written under its bytes.
    QTest::newRow("a name that is not UTF-8") << QByteArray("caf\xe9.mkv") << 0 << "caf\uFFFD_fixed.mkv";
    // The file system takes 255 bytes: the repaired name just fits, the scratch names are shortened.
    QTest::newRow("a 245-byte stem") << QByteArray(245, 'n') + ".mkv" << 0 << QString(245, QLatin1Char('n')) + "_fixed.mkv";
    QTest::newRow("a 251-byte stem: the repaired name shortened")
        << QByteArray(251, 'n') + ".mkv" << 0 << QString(245, QLatin1Char('n')) + "_fixed.mkv";
}

void tst_RealRepair::commandLineNames()
{
    QFETCH(QByteArray, name);
    QFETCH(int, status);
    QFETCH(QString, printed);
    const QByteArray input = QFile::encodeName(FFolder) + '/' + name;
    QVERIFY(::link(QFile::encodeName(FInput).constData(), input.constData()) == 0);
    // A neighbour named as a lossy reading of the name would be must never be taken for it.
    QVERIFY(QFile::copy(FInput, FFolder + QStringLiteral("/caf\uFFFD.mkv")));

    // The name's bytes reach the program as they are, through the inherited environment and a
    // shell.
    QProcess process;
    qputenv("TW_NAME", input);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" repair \"$TW_NAME\" --temp \"$1\""), FCli, FTemp});
    const bool finished = process.waitForFinished(120000);
    qunsetenv("TW_NAME");
    QVERIFY(finished);
    QCOMPARE(process.exitCode(), status);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    if (status != 0) {
        QVERIFY2(error.contains(QStringLiteral("not valid UTF-8")), qPrintable(error));
        QCOMPARE(lines, QStringList());
        QCOMPARE(entries(FFolder).filter(QStringLiteral("fixed")), QStringList());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^output: "))),
             QStringList{QStringLiteral("output: ") + FFolder + QLatin1Char('/') + printed});
    // The repair's timestamp files are gone when it ends: it names none.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^track \\d: "))), QStringList());
    const QByteArray repaired = QFile::encodeName(FFolder) + '/' + name.left(name.size() - 4) + "_fixed.mkv";
    QVERIFY(name.size() > 250 || ::access(repaired.constData(), F_OK) == 0);
}

void tst_RealRepair::commandLineSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_RealRepair::commandLineSignal()
{
    QFETCH(int, signal);
    // The real muxer writes the whole file under its temporary name, then lingers: caught there,
    // the run must leave nothing but the input. The cut runs the muxer on any file.
    const QString muxer = FWork->filePath(QStringLiteral("bin/mkvmerge"));
    QVERIFY(QDir().mkpath(QFileInfo(muxer).path()));
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n[ \"$1\" = --version ] && exec /usr/bin/mkvmerge --version\n"
                 "/usr/bin/mkvmerge \"$@\" >/dev/null || exit 2\necho 'Progress: 99%'\nexec sleep 30\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    process.start(FCli, {"repair", FInput, "--cut", "--mkvmerge", muxer, "--temp", FTemp});
    QByteArray out;
    while (!out.contains("Progress: 99%") && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput();
    QVERIFY(out.contains("Progress: 99%"));
    QVERIFY(entries(FFolder).size() == 2);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(!process.readAllStandardOutput().contains("output: "));
    QCOMPARE(entries(FFolder), QStringList{"jump.mkv"});
    QCOMPARE(entries(FTemp), QStringList());
    QCOMPARE(fileHash(FInput), FInputHash);
}

void tst_RealRepair::concurrentRuns()
{
    // Two different films of the same name, repaired at once with the same temporary folder.
    const QString otherFolder = FWork->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(otherFolder));
    const QString other = otherFolder + QStringLiteral("/jump.mkv");
    QVERIFY(make("mkvmerge", {"-q", "-o", other, "--split", "parts:00:00:00-00:00:16", media("jump.mkv")}));
    QProcess first;
    QProcess second;
    first.start(FCli, {"repair", FInput, "--temp", FTemp});
    second.start(FCli, {"repair", other, "--temp", FTemp});
    QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(timestamps(FFolder + QStringLiteral("/jump_fixed.mkv"), 0).size(), timestamps(FInput, 0).size());
    QCOMPARE(timestamps(otherFolder + QStringLiteral("/jump_fixed.mkv"), 0).size(), timestamps(other, 0).size());
    QCOMPARE(entries(FTemp), QStringList());
}

QTEST_GUILESS_MAIN(tst_RealRepair)
#include "tst_realrepair.moc"
