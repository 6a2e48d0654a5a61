/*
 * Builds a set of Matroska files once, then runs the command line tool on them as a separate
 * process and judges it by its exit status, its output and the files it writes. The main test
 * works out the expected timestamps and gaps from mkvextract's output, so that the tool is
 * measured against an independent reader. Other tests cover a damaged copy, the tolerance option,
 * bad arguments and input, and an interruption. They share the media folder and the tool's path,
 * both of which have to be set up before the first of them runs.
 */
#include "EbmlWriter.h"
#include "TestProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

// Real files made by ffmpeg and remuxed by mkvmerge, analysed by timeweld-cli. Every track's
// timestamps must be those that mkvextract finds in the same file, and the gaps reported exactly
// the holes of mkvextract's timestamps of the first video track (the first audio track without
// video).
class tst_RealFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the test functions and runs none of them if it fails.
    void initTestCase();
    void sameTimestampsAndHolesAsMkvextract_data();
    void sameTimestampsAndHolesAsMkvextract();
    void damagedCopy();
    void toleranceOption();
    void toleranceRule_data();
    void toleranceRule();
    void noPrivateTemporaryFolder();
    void exitStatus_data();
    void exitStatus();
    void interruptedByCtrlC();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    bool cut(const QString &from, const QString &to, double fraction);

    // Holds the media files for the whole run and is deleted with the test object. Tests send the
    // tool's output to folders of their own, because noPrivateTemporaryFolder() expects to find no
    // track files here.
    QTemporaryDir FDir;
    QString FCli;
};

using testprocess::make;
using testprocess::run;

namespace {

// In milliseconds. The main comparison runs the tool without --tolerance, so this has to agree
// with what the tool uses by default.
constexpr int Tolerance = 500;

// One "timestamp format v2" file as mkvextract writes it: its values as text, without the
// header. The last line is the end of the last frame, which mkvextract adds.
QList<QByteArray> extractedLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming first removes the final line break, which would otherwise give an empty last value.
    // A file with nothing but the header gives an empty list, as does one that cannot be opened;
    // the caller treats both as a failure.
    QList<QByteArray> lines = file.readAll().trimmed().split('\n').mid(1);
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

QString timeText(double milliseconds)
{
    // Rounded before it is split up, so that a carry reaches the seconds: 999.6 becomes
    // 00:00:01.000. Likewise 3723004.6 becomes 3723005, which is 1 h, 2 min, 3 s and 5 ms, or
    // 01:02:03.005.
    const qint64 value = qRound64(milliseconds);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(value / 3600000, 2, 10, QLatin1Char('0'))
        .arg(value / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(value / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(value % 1000, 3, 10, QLatin1Char('0'));
}

// The holes of a track: a frame that starts more than the tolerance after the end of the one
// before, a frame lasting the usual distance between frames.
QStringList holesOf(QList<double> times)
{
    // With B-frames the file holds frames in decoding order, for example 0, 120, 40, 80. Unsorted,
    // such a step forward could pass for a hole. The list is a copy, so the caller's order stays
    // as it was.
    std::sort(times.begin(), times.end());
    QList<double> steps;
    // Frames with equal timestamps give no step, as zeros would pull the usual distance down.
    for (int i = 1; i < times.size(); ++i) {
        if (times.at(i) > times.at(i - 1))
            steps << times.at(i) - times.at(i - 1);
    }
    std::sort(steps.begin(), steps.end());
    // The median, since a few long jumps hardly move it: steps of 40, 40, 40 and 5040 give 40,
    // where the mean would be 1290. With no steps the frame counts as 0 ms long.
    const double frame = steps.isEmpty() ? 0.0 : steps.at(steps.size() / 2);
    QStringList found;
    for (int i = 1; i < times.size(); ++i) {
        // For frames at 9960 and 15000 that last 40 ms, the hole runs from 10000 to 15000. Its
        // 5000 ms exceed the tolerance, which gives "gap: 00:00:10.000-00:00:15.000 *", the line
        // the tool has to print.
        if (times.at(i) - (times.at(i - 1) + frame) > Tolerance)
            found << QStringLiteral("gap: %1-%2 *").arg(timeText(times.at(i - 1) + frame), timeText(times.at(i)));
    }
    return found;
}

}

void tst_RealFiles::initTestCase()
{
    // strace is not in this list, because a single test needs it and skips itself without it.
    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract", "mkvinfo"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    // The tool is expected in the same folder as the test program.
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());

    const QStringList quiet{"-v", "error", "-y"};
    const auto sources = [](int seconds) {
        return QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                           "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    };
    // Both streams jump by the same amount at each of the given times.
    const auto jumps = [](const QList<QPair<int, int>> &atAndBy) {
        // Later jumps wrap earlier ones, so the list has to be in ascending order. The second
        // number is the total shift from then on, not an addition to the one before: {8, 3}, {20,
        // 4} gives if(gte(T,20),PTS+4/TB,if(gte(T,8),PTS+3/TB,PTS)). The hole at 8 s is therefore
        // 3 s long, but the one at 20 s just 1 s, which is still above the tolerance of 500 ms.
        // Dividing by TB turns seconds into the stream's own time units.
        QString shift = QStringLiteral("PTS");
        for (const auto &jump : atAndBy)
            shift = QStringLiteral("if(gte(T,%1),PTS+%2/TB,%3)").arg(jump.first).arg(jump.second).arg(shift);
        return QStringList{"-filter_complex",
                           QStringLiteral("[0:v]setpts='%1'[v];[1:a]asetpts='%1'[a]").arg(shift),
                           "-map", "[v]", "-map", "[a]"};
    };
    // The ultrafast preset turns B-frames off, so -bf asks for them again; they put timestamps out
    // of order in the file. With 25 frames a second, -g 25 sets a key frame at least once a
    // second.
    const QStringList video{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "25"};
    const QStringList aac{"-c:a", "aac", "-b:a", "64k"};

    // A jump of 40 s at 4 s: too far for a block's 16-bit relative timestamp, so the muxer
    // starts a new cluster at the jump.
    QVERIFY(make("ffmpeg", quiet + sources(8) + jumps({{4, 40}}) + QStringList{"-force_key_frames", "4"} + video + aac
                               + QStringList{media("ffmpeg_gap.mkv")}));
    // Jumps that ffmpeg keeps inside its clusters, with B-frames around them.
    QVERIFY(make("ffmpeg", quiet + sources(20) + jumps({{10, 5}}) + video + aac + QStringList{media("ffmpeg_inside.mkv")}));
    QVERIFY(make("ffmpeg", quiet + sources(30) + jumps({{8, 3}, {20, 4}}) + video + aac
                               + QStringList{media("ffmpeg_two_jumps.mkv")}));
    // Written to a pipe as a recorder does while recording: Segment and clusters of unknown size.
    {
        // Ffmpeg cannot seek in the output "-", so it has no way to go back and fill in sizes
        // afterwards.
        QProcess live;
        live.setStandardOutputFile(media("ffmpeg_live.mkv"));
        live.start("ffmpeg", quiet + sources(30) + jumps({{8, 3}, {20, 4}}) + video + aac
                                 + QStringList{"-f", "matroska", "-live", "1", "-"});
        QVERIFY(live.waitForFinished(120000) && live.exitCode() == 0);
    }
    // Without a video track the audio becomes the reference for the gaps. It is shifted by 4 s
    // from second 6 on.
    QVERIFY(make("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20",
                                               "-af", "asetpts='if(gte(T,6),PTS+4/TB,PTS)'"}
                               + aac + QStringList{media("ffmpeg_audio_only.mkv")}));
    // MP3 audio, which mkvmerge laces.
    QVERIFY(make("ffmpeg", quiet + sources(6) + video + QStringList{"-c:a", "libmp3lame", "-b:a", "64k", media("ffmpeg_mp3.mkv")}));

    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_simpleblocks.mkv"), media("ffmpeg_mp3.mkv")}));
    // The same source as the file before, with the frames stored in BlockGroups instead of
    // SimpleBlocks, so both ways of storing a block are read.
    QVERIFY(make("mkvmerge", {"-q", "--engage", "no_simpleblocks", "-o", media("mkvmerge_blockgroups.mkv"), media("ffmpeg_mp3.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_gap.mkv"), media("ffmpeg_gap.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_two_jumps.mkv"), media("ffmpeg_two_jumps.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "--disable-lacing", "--engage", "no_simpleblocks", "-o",
                              media("mkvmerge_blockgroups_unlaced.mkv"), media("ffmpeg_two_jumps.mkv")}));
    // A scale of 100000 ns makes a tick 0.1 ms instead of the usual 1 ms. Timestamps can then have
    // a fraction, and a block's 16-bit relative timestamp reaches 3276.7 ms at most.
    QVERIFY(make("mkvmerge", {"-q", "--timestamp-scale", "100000", "-o", media("mkvmerge_scale.mkv"), media("ffmpeg_two_jumps.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("mkvmerge_audio_only.mkv"), media("ffmpeg_audio_only.mkv")}));

    // Recordings cut off where the recorder stopped, at bytes that fall inside a cluster.
    QVERIFY(cut(media("ffmpeg_inside.mkv"), media("ffmpeg_cut.mkv"), 0.61));
    QVERIFY(cut(media("ffmpeg_live.mkv"), media("ffmpeg_live_cut.mkv"), 0.77));
    QVERIFY(cut(media("mkvmerge_scale.mkv"), media("mkvmerge_scale_cut.mkv"), 0.83));

    // Serves both as input that is no video and as a --temp argument that is no folder. Its text
    // reaches the disk when the file object closes at the end of this function.
    QFile notes(media("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a video\n");
#ifdef Q_OS_UNIX
    // Opening a named pipe that nobody writes to would wait for ever.
    QVERIFY(mkfifo(QFile::encodeName(media("pipe.mkv")).constData(), 0600) == 0);
#endif
    // A folder with a video's file name, so that the name alone cannot make the tool accept it.
    QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("folder.mkv")));
}

// Keeps the beginning of a file: with 1000 bytes and a fraction of 0.5 the copy has 507. If the
// source is too short for the extra bytes, fewer are written than asked for and the result is
// false.
bool tst_RealFiles::cut(const QString &from, const QString &to, double fraction)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    // An odd number of bytes past the fraction, so the cut never lands on a round boundary.
    const qint64 length = qint64(double(source.size()) * fraction) + 7;
    return target.write(source.read(length)) == length;
}

void tst_RealFiles::sameTimestampsAndHolesAsMkvextract_data()
{
    QTest::addColumn<QString>("file");
    // The number of holes is checked against mkvextract's timestamps as well as the tool's output,
    // so a file that did not turn out as intended fails the row. The column laced is checked
    // against mkvinfo, and incomplete stands for one more line of output.
    QTest::addColumn<int>("holes");
    QTest::addColumn<bool>("laced");
    QTest::addColumn<bool>("incomplete");
    QTest::newRow("ffmpeg: jump at a cluster start, B-frames, AAC") << "ffmpeg_gap.mkv" << 1 << false << false;
    QTest::newRow("ffmpeg: jump inside a cluster") << "ffmpeg_inside.mkv" << 1 << false << false;
    QTest::newRow("ffmpeg: two jumps inside clusters") << "ffmpeg_two_jumps.mkv" << 2 << false << false;
    QTest::newRow("ffmpeg: written live to a pipe") << "ffmpeg_live.mkv" << 2 << false << false;
    QTest::newRow("ffmpeg: cut off inside a cluster") << "ffmpeg_cut.mkv" << 1 << false << true;
    QTest::newRow("ffmpeg: written live, cut off") << "ffmpeg_live_cut.mkv" << 2 << false << true;
    QTest::newRow("ffmpeg: no video") << "ffmpeg_audio_only.mkv" << 1 << false << false;
    QTest::newRow("ffmpeg: MP3") << "ffmpeg_mp3.mkv" << 0 << false << false;
    QTest::newRow("mkvmerge: SimpleBlocks, laced MP3") << "mkvmerge_simpleblocks.mkv" << 0 << true << false;
    QTest::newRow("mkvmerge: BlockGroups, laced MP3") << "mkvmerge_blockgroups.mkv" << 0 << true << false;
    QTest::newRow("mkvmerge: jump, laced AAC") << "mkvmerge_gap.mkv" << 1 << true << false;
    QTest::newRow("mkvmerge: two jumps, laced AAC") << "mkvmerge_two_jumps.mkv" << 2 << true << false;
    QTest::newRow("mkvmerge: BlockGroups without lacing") << "mkvmerge_blockgroups_unlaced.mkv" << 2 << false << false;
    QTest::newRow("mkvmerge: timestamp scale 100000") << "mkvmerge_scale.mkv" << 2 << true << false;
    QTest::newRow("mkvmerge: timestamp scale 100000, cut off") << "mkvmerge_scale_cut.mkv" << 2 << true << true;
    QTest::newRow("mkvmerge: no video, laced AAC") << "mkvmerge_audio_only.mkv" << 1 << true << false;
}

void tst_RealFiles::sameTimestampsAndHolesAsMkvextract()
{
    QFETCH(QString, file);
    QFETCH(int, holes);
    QFETCH(bool, laced);
    QFETCH(bool, incomplete);
    // Takes the tool's folder as well as the extracted files, and is new for each row, so no
    // result can come from an earlier one.
    QTemporaryDir temp;
    const testprocess::Result analysis = run(FCli, {"analyse", media(file), "--temp", temp.path()});
    QCOMPARE(analysis.err, QString());
    QCOMPARE(analysis.status, 0);

    // The truth: every track as mkvextract reads it.
    const testprocess::Result identified = run("mkvmerge", {"-J", media(file)});
    const QJsonArray tracks = QJsonDocument::fromJson(identified.out.toUtf8()).object().value("tracks").toArray();
    QVERIFY(!tracks.isEmpty());
    QStringList extractArguments{media(file), "timestamps_v2"};
    // The search for audio starts only if no video track was found, as the inner loop stops once
    // the reference is set.
    int reference = -1;
    for (const QString type : {"video", "audio"}) {
        for (int i = 0; i < tracks.size() && reference < 0; ++i) {
            if (tracks.at(i).toObject().value("type").toString() == type)
                reference = i;
        }
    }
    QVERIFY(reference >= 0);
    // The position in mkvmerge's list serves as the track number for mkvextract, which gives
    // arguments such as 0:folder/extracted0.txt.
    for (int i = 0; i < tracks.size(); ++i)
        extractArguments << QStringLiteral("%1:%2/extracted%1.txt").arg(i).arg(temp.path());
    QVERIFY(make("mkvextract", extractArguments));
    QList<QList<QByteArray>> extracted;
    double lastEnd = 0;
    for (int i = 0; i < tracks.size(); ++i) {
        extracted << extractedLines(QStringLiteral("%1/extracted%2.txt").arg(temp.path()).arg(i));
        QVERIFY(!extracted.last().isEmpty());
        // Takes the added end time off the list, so that the values left are one per frame and can
        // be compared with the tool's. The latest end of all tracks is kept for the line about an
        // incomplete file.
        lastEnd = std::max(lastEnd, extracted.last().takeLast().toDouble());
    }
    QList<double> referenceTimes;
    for (const QByteArray &value : extracted.at(reference))
        referenceTimes << value.toDouble();
    const QStringList expectedGaps = holesOf(referenceTimes);
    // Checks the test file before the tool: if this fails, the file does not have the holes it was
    // made for.
    QCOMPARE(expectedGaps.size(), holes);

    const QStringList lines = analysis.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(QRegularExpression("^clusters: [1-9][0-9]*$").match(lines.value(0)).hasMatch());
    QCOMPARE(lines.value(1), QStringLiteral("gaps: %1").arg(holes));
    QCOMPARE(lines.mid(2, holes), expectedGaps);
    int next = 2 + holes;
    if (incomplete) {
        // How far the recording goes: the end of its latest frame, to the millisecond.
        QCOMPARE(lines.value(next), QStringLiteral("incomplete: %1").arg(timeText(lastEnd)));
        ++next;
    }
    const QStringList trackLines = lines.mid(next);
    QCOMPARE(trackLines.size(), tracks.size());

    const QString base = QFileInfo(file).completeBaseName();
    // Each analysis writes into a folder of its own inside the temporary folder.
    const QString own = QFileInfo(trackLines.value(0).section(QStringLiteral(": "), 1)).path();
    QCOMPARE(QFileInfo(own).path(), temp.path());
    for (int i = 0; i < trackLines.size(); ++i) {
        QCOMPARE(trackLines.at(i), QStringLiteral("track %1: %2/%3_track%1.txt").arg(i).arg(own, base));
        QFile ours(QStringLiteral("%1/%2_track%3.txt").arg(own, base).arg(i));
        QVERIFY(ours.open(QIODevice::ReadOnly));
        const QByteArray ourText = ours.readAll();
        QVERIFY(ourText.startsWith("# timecode format v2\r\n"));
        QVERIFY(ourText.endsWith("\r\n"));
        // Equal counts mean that no line ends in a bare line feed. The file is opened without text
        // mode, which could hide the difference.
        QCOMPARE(ourText.count('\n'), ourText.count("\r\n"));
        const QList<QByteArray> &theirs = extracted.at(i);
        QList<QByteArray> ourValues = ourText.trimmed().split('\n').mid(1);
        for (QByteArray &value : ourValues)
            value = value.trimmed();
        // Compared first, so that the loop below cannot read past the end of the shorter list.
        QCOMPARE(ourValues.size(), theirs.size());
        // The values are compared as text, so the number of decimals has to match too, not just
        // the time.
        for (int k = 0; k < ourValues.size(); ++k)
            QVERIFY2(ourValues.at(k) == theirs.at(k), qPrintable(QStringLiteral("track %1 line %2: %3 vs %4").arg(i).arg(k)
                                                                      .arg(QString::fromLatin1(ourValues.at(k)), QString::fromLatin1(theirs.at(k)))));
    }

    // Laced blocks hold several frames; the rows that say so must really have some.
    const testprocess::Result info = run("mkvinfo", {"-v", media(file)});
    // Matches 2 to 9 or a number with two or more digits, so that "1 frame(s)" does not count as
    // lacing. Rows marked as not laced must have no match at all.
    QCOMPARE(QRegularExpression(R"(, ([2-9]|\d\d+) frame\(s\))").match(info.out).hasMatch(), laced);
}

void tst_RealFiles::damagedCopy()
{
    // Seven bytes of a frame written twice in the third cluster: the walk passes over the rest
    // of that cluster, says so, and goes on with every cluster after it.
    QFile source(media("mkvmerge_two_jumps.mkv"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray content = source.readAll();
    int third = -1;
    // Looks for the ID that starts a Matroska cluster, beginning each search one byte after the
    // last find.
    for (int i = 0; i < 3; ++i)
        third = content.indexOf(QByteArray::fromHex("1F43B675"), third + 1);
    QVERIFY(third > 0);
    // The seven extra bytes move everything behind them, so the sizes stored in the file no longer
    // lead to the next element.
    content.insert(third + 5000, content.mid(third + 5000, 7));
    QFile damaged(media("damaged.mkv"));
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(content) == content.size());
    damaged.close();

    const testprocess::Result info = run("mkvinfo", {"-v", source.fileName()});
    const int clusters = int(info.out.count(QRegularExpression("^\\|\\+ Cluster", QRegularExpression::MultilineOption)));
    // There have to be clusters after the damaged third one, or the test could not show that the
    // walk goes on.
    QVERIFY(clusters > 3);
    QTemporaryDir temp;
    const testprocess::Result intact = run(FCli, {"analyse", source.fileName(), "--temp", temp.path()});
    const testprocess::Result analysis = run(FCli, {"analyse", damaged.fileName(), "--temp", temp.path()});
    QCOMPARE(analysis.status, 0);
    const QStringList lines = analysis.out.split('\n', Qt::SkipEmptyParts);
    // The count comes from the intact file, so the damaged cluster itself is still counted.
    QCOMPARE(lines.value(0), QStringLiteral("clusters: %1").arg(clusters));
    const QStringList skipped = lines.filter(QRegularExpression("^skipped: [1-9][0-9]*$"));
    QCOMPARE(skipped.size(), 1);
    // The number starts after the nine characters of "skipped: ". A walk that gave up at the third
    // cluster could have far more to pass over, hence the limit of half the file.
    QVERIFY(skipped.first().mid(9).toLongLong() < content.size() / 2);
    // Gaps of the intact file have to be found again; further ones are allowed, since the frames
    // passed over may leave a hole of their own.
    for (const QString &gap : intact.out.split('\n').filter(QRegularExpression("^gap: ")))
        QVERIFY2(lines.contains(gap), qPrintable(gap));
}

void tst_RealFiles::toleranceOption()
{
    QTemporaryDir temp;
    // 50000 ms is more than the 40 s jump, so the one gap of this file disappears. The option
    // stands before the file name here and after it in toleranceRule().
    const testprocess::Result wide = run(FCli, {"analyse", "--tolerance", "50000", media("ffmpeg_gap.mkv"), "--temp", temp.path()});
    QCOMPARE(wide.status, 0);
    QVERIFY(wide.out.contains("\ngaps: 0\n"));
}

void tst_RealFiles::toleranceRule_data()
{
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("gaps");
    // If 0 or -5 were taken literally, the cluster that starts 5 ms late would count as well and
    // there would be 2 gaps.
    QTest::newRow("0 counts as 10") << "0" << 0 << "1";
    QTest::newRow("negative counts as 10") << "-5" << 0 << "1";
    QTest::newRow("10") << "10" << 0 << "1";
    QTest::newRow("20") << "20" << 0 << "0";
    // The column for gaps is not used when the status is not 0; the message is checked instead.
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
    // With 40 ms frames the first ends at 40 and the next starts at 45, 5 ms late. That one ends
    // at 85 and the third starts at 100, 15 ms late. The last follows at 140 without a hole, and
    // ends at the 180 given as the duration.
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
    // A folder that does not exist, and no --temp to replace it. The working folder is the media
    // folder, where a track file written by mistake would show up below.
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
    QTest::addColumn<QString>("error");
    // Status 1 stands for a path that is no readable regular file, 2 for unsuitable content or
    // temporary folder, and 64 for a wrong command line. The %1 is replaced by the media folder in
    // exitStatus(), whose path the rows leave open.
    QTest::newRow("file missing") << QStringList{"analyse", "%1/missing.mkv"} << 1 << "No such file";
    QTest::newRow("a folder") << QStringList{"analyse", "%1/folder.mkv"} << 1 << "is a folder";
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe") << QStringList{"analyse", "%1/pipe.mkv"} << 1 << "is not a regular file";
    // Reading from this device has no end, so it has to be turned down before the walk starts.
    QTest::newRow("a device") << QStringList{"analyse", "/dev/zero"} << 1 << "is not a regular file";
#endif
    QTest::newRow("not a Matroska file") << QStringList{"analyse", "%1/notes.txt"} << 2 << "neither Matroska nor WebM (no EBML header) nor an MPEG transport stream";
    QTest::newRow("not a Matroska file: no folder left in --temp")
        << QStringList{"analyse", "%1/notes.txt", "--temp", "%1/scratch"} << 2 << "nor an MPEG transport stream";
    QTest::newRow("temporary folder that is a file")
        << QStringList{"analyse", "%1/ffmpeg_gap.mkv", "--temp", "%1/notes.txt"} << 2 << "not a private folder";
    QTest::newRow("unknown command") << QStringList{"mend", "%1/ffmpeg_gap.mkv"} << 64 << "unknown command";
    QTest::newRow("tolerance not a number")
        << QStringList{"analyse", "%1/ffmpeg_gap.mkv", "--tolerance", "abc"} << 64 << "--tolerance";
    QTest::newRow("no file") << QStringList{"analyse"} << 64 << "no file";
}

void tst_RealFiles::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    for (QString &argument : arguments)
        argument = argument.replace(QStringLiteral("%1"), FDir.path());
    const testprocess::Result result = run(FCli, arguments);
    QCOMPARE(result.status, status);
    // On failure the message goes to the error output and nothing to the normal one, so a script
    // reading the results cannot take an error for them.
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.contains(error), qPrintable(result.err));
    // Holds for the one row that names this folder. An empty list also results if the folder does
    // not exist, so the tool may remove it or leave it empty.
    const QDir scratch(FDir.filePath(QStringLiteral("scratch")));
    if (arguments.contains(scratch.path()))
        QCOMPARE(scratch.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void tst_RealFiles::interruptedByCtrlC()
{
#ifdef Q_OS_UNIX
    // strace holds every read of the tool back for a while, so the signal lands in the middle
    // of the walk whatever the machine's speed: it is sent once the walk has read the file's
    // first bytes, and the file needs many more reads.
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("needs strace");
    QTemporaryDir temp;
    const QString log = temp.filePath(QStringLiteral("reads.txt"));
    QProcess process;
    // The delay is in microseconds, so each read is held back by 0.1 s. With -f the lines of the
    // log begin with a process number, which the search below relies on.
    process.start("strace", {"-f", "-qq", "-o", log, "-e", "trace=pread64", "-e", "inject=pread64:delay_enter=100000",
                             FCli, "analyse", media("ffmpeg_two_jumps.mkv"), "--temp", temp.path()});
    QVERIFY(process.waitForStarted());
    // strace writes unprintable bytes in octal, so \32E\337\243 is 1A 45 DF A3, the ID that opens
    // an EBML file. This tells the first read of the media file from reads of other files.
    const QRegularExpression firstRead(R"(^(\d+) +pread64\(\d+, "\\32E\\337\\243)", QRegularExpression::MultilineOption);
    qint64 pid = 0;
    while (pid == 0 && process.state() == QProcess::Running) {
        // Opened afresh on each round, because strace is still adding to the log.
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match = firstRead.match(QString::fromLatin1(file.readAll()));
            if (match.hasMatch())
                pid = match.captured(1).toLongLong();
        }
        if (pid == 0)
            QThread::msleep(20);
    }
    if (pid == 0 && process.exitCode() != 0)
        QSKIP("strace cannot follow the tool here");
    QVERIFY(pid > 0);
    // The number comes from the log, so the signal goes to the tool itself and not to strace.
    QCOMPARE(::kill(pid_t(pid), SIGINT), 0);
    QVERIFY(process.waitForFinished(120000));
    // The tool has to catch the signal and end by itself. 130 is the customary 128 plus 2, the
    // number of SIGINT, and strace passes the status on.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(QDir(temp.path()).entryList({QStringLiteral("*_track*")}).isEmpty());
#else
    QSKIP("needs strace");
#endif
}

// Creates a QCoreApplication without a display, which applicationDirPath() needs to find the tool.
QTEST_GUILESS_MAIN(tst_RealFiles)
#include "tst_realfiles.moc"
