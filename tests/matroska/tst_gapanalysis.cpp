/*
 * Builds small Matroska files in memory, writes them to a temporary folder, runs
 * TAnalyseFichierMKV over them and compares what it reports: frame times, gaps, cluster counts,
 * skipped bytes, timestamp files and failure reasons. Layout strings and element helpers produce
 * the bytes, and the helper analyse() stores them as film.mkv and runs the walk with the fixture's
 * TRunControl. The functions ending in _data supply rows to the test of the same name. Qt Test
 * calls init() and cleanup() around every row, so rows share neither folder nor control. The
 * analyser keeps times in whole nanoseconds, while the layouts and most expectations here are in
 * milliseconds.
 */
#include "matroska/uMatroska.h"

#include "EbmlWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace ebml;

namespace {

// A track's frame times in milliseconds, in presentation order.
std::vector<double> milliseconds(const TTrack &track)
{
    std::vector<double> times;
    // Times are nanoseconds, so 40000000 becomes 40.0. The sort below makes the result independent
    // of the order in which the blocks were stored, which matters for the B-frame layouts.
    for (const int64_t time : track.Times)
        times.push_back(double(time) / 1e6);
    std::sort(times.begin(), times.end());
    return times;
}

// Track numbers as the blocks carry them, not track types: the type is the second argument of
// trackEntry, 1 for video, 2 for audio and 17 for subtitles. That both constants equal their usual
// type is a coincidence to keep in mind when editing calls.
constexpr quint64 Video = 1;
constexpr quint64 Audio = 2;
// Nanoseconds per frame at 25 frames per second, or 40 ms. The expected gap starts rest on it: a
// frame at 80 ends at 120, and a hole is measured from there.
constexpr quint64 FrameOf25 = 40000000;

// "0:0,960|1000:0" is a cluster at 0 with video blocks at +0 and +960, then one at 1000 with a
// block at +0.
QByteArray videoClusters(const QString &layout)
{
    QByteArray out;
    for (const QString &entry : layout.split(QLatin1Char('|'))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        QByteArray blocks;
        // A block's time relative to its cluster is a signed 16-bit number in Matroska, so an
        // entry may be negative but must stay within -32768 to 32767. An entry without a colon
        // gives an empty value(1) and so a cluster without blocks.
        for (const QString &relative : parts.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            blocks += simpleBlock(Video, qint16(relative.toInt()));
        out += cluster(parts.at(0).toULongLong(), blocks);
    }
    return out;
}

QByteArray videoFile(const QByteArray &clusters, quint64 defaultDuration = FrameOf25)
{
    // The scale of 1000000 ns makes one timecode unit one millisecond, so the numbers of a layout
    // string can be read directly as milliseconds.
    return header() + segment(info(1000000, 60000.0) + tracks({trackEntry(Video, 1, defaultDuration)}) + clusters);
}

}

// Holds the per-row state of the tests: a folder, the temp subfolder the analyser writes to, and
// the run control. The class lives in a .cpp file, so its moc output has to be included at the end
// for the slots to be found.
class tst_GapAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gapTest_data();
    void gapTest();
    void timestampFile_data();
    void timestampFile();
    void infoAndTracksAfterClusters();
    void trackWithoutBlockKeepsNumbering();
    void structuresMuxersRead_data();
    void structuresMuxersRead();
    void unknownSizeValueEndsWithItsParent_data();
    void unknownSizeValueEndsWithItsParent();
    void undeclaredTrackSkipped();
    void failures_data();
    void failures();
    void truncatedAtEveryLength();
    void liveRecordings_data();
    void liveRecordings();
    void gapTrackAndTimes();
    void damagedBytes_data();
    void damagedBytes();
    void lacesCheckedAgainstTheBlock_data();
    void lacesCheckedAgainstTheBlock();
    void damagedBytesNeverHang();
    void readsTheHeadsNotTheFrames();
    void progressFollowsTheBytes_data();
    void progressFollowsTheBytes();
    void missingTimecodeScaleUsesDefault();
    void abortStopsAtNextElement();
    void cancelledControlIsObeyedAndKept();
    void timestampFileReplacesSymlinkWithoutFollowing();
    void failedWriteLeavesNoPartialFile();
    void noTemporaryFolderWritesNothing();

private:
    QString writeFile(const QByteArray &content, const QString &name = QStringLiteral("film.mkv"));
    // Returns the analyser even when the run fails, so a test can still read FailureReason. The
    // tolerance is in milliseconds.
    std::unique_ptr<TAnalyseFichierMKV> analyse(const QByteArray &content, bool &ok, int tolerance = 500);
    QStringList tempEntries() const;

    // Owns the folder on disk and removes it with everything inside when replaced by the next
    // init() or destroyed with the fixture.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FTemp;
    // The analyser gets this as a raw pointer, so an analyser must not be used after cleanup() has
    // released the control. Tests keep theirs as locals, which are gone by then.
    std::unique_ptr<TRunControl> FControl;
};

// Runs before every data row. The new folder and control mean that no timestamp file, cancel flag
// or callback from an earlier row can influence the next one.
void tst_GapAnalysis::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // The output goes to a subfolder of its own, so that tempEntries() lists what the analyser
    // left behind and not the film lying in the parent folder.
    FTemp = FDir->filePath(QStringLiteral("temp"));
    QDir().mkpath(FTemp);
    FControl = std::make_unique<TRunControl>();
}

void tst_GapAnalysis::cleanup()
{
    // Drops the callbacks too. Some tests install lambdas that refer to their own locals, and
    // these must not be reachable once the test function has returned.
    FControl.reset();
}

QString tst_GapAnalysis::writeFile(const QByteArray &content, const QString &name)
{
    const QString path = FDir->filePath(name);
    QFile file(path);
    // On failure the caller gets a null path, which then shows as an analyser that does not
    // succeed. On success the QFile destructor flushes and closes the file before the path is
    // used.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

std::unique_ptr<TAnalyseFichierMKV> tst_GapAnalysis::analyse(const QByteArray &content, bool &ok, int tolerance)
{
    auto analyser = std::make_unique<TAnalyseFichierMKV>(writeFile(content));
    analyser->Control = FControl.get();
    // Analyse() is not attempted when the file could not be opened, and both cases end in ok ==
    // false. Control has to be set before this line for the walk to see progress, pump and cancel.
    ok = analyser->Opened() && analyser->Analyse(FTemp, tolerance);
    return analyser;
}

QStringList tst_GapAnalysis::tempEntries() const
{
    // Hidden and system entries are included so that a leftover temporary file or a dangling link
    // is noticed. QDir sorts by name by default, which is why callers can compare against an
    // ordered list.
    return QDir(FTemp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each row gives a layout, the default duration in nanoseconds with 0 for none, the expected gaps
// as text and the start of the cluster before the first gap. A gap runs from the end of one frame
// to the start of the next, and " *" marks one over the 500 ms tolerance.
void tst_GapAnalysis::gapTest_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<qint64>("defaultDuration");
    QTest::addColumn<QStringList>("gaps");
    // The cluster holding the last frame before the first hole.
    QTest::addColumn<double>("clusterStart");
    QTest::newRow("steady frames across clusters: no gap")
        << "0:0,40,80|120:0,40|200:0" << qint64(FrameOf25) << QStringList() << 0.0;
    // The frame at 80 lasts until 120 and the next starts at 1000, leaving a hole of 880 ms.
    QTest::newRow("hole inside a cluster")
        << "0:0,40,80,1000,1040" << qint64(FrameOf25) << QStringList{"00:00:00.120-00:00:01.000 *"} << 0.0;
    QTest::newRow("hole at a cluster start")
        << "0:0,40|2000:0,40" << qint64(FrameOf25) << QStringList{"00:00:00.080-00:00:02.000 *"} << 0.0;
    // Frames at 0, 40, 80 and 120 fill the time up to 160. The last of them lies in the cluster
    // that starts at 80, so that is the expected cluster start, not 0.
    QTest::newRow("hole after the second cluster")
        << "0:0,40|80:0,40|3000:0" << qint64(FrameOf25) << QStringList{"00:00:00.160-00:00:03.000 *"} << 80.0;
    QTest::newRow("two holes in one cluster")
        << "0:0,1000,3000" << qint64(FrameOf25)
        << QStringList{"00:00:00.040-00:00:01.000 *", "00:00:01.040-00:00:03.000 *"} << 0.0;
    // The first frame ends at 40, so the next one at 540 leaves exactly 500 ms. The comparison
    // with the tolerance is strict: this row and the next, at 541, pin both sides of the limit.
    QTest::newRow("hole equal to the tolerance is no gap")
        << "0:0,540" << qint64(FrameOf25) << QStringList() << 0.0;
    QTest::newRow("hole one above the tolerance")
        << "0:0,541" << qint64(FrameOf25) << QStringList{"00:00:00.040-00:00:00.541 *"} << 0.0;
    // Stored order is not presentation order. Compared one after the other as stored, 0 and 120
    // would already be 80 ms apart beyond the frame's length; sorted, the frames follow each other
    // every 40 ms.
    QTest::newRow("B-frames going down inside a cluster: no gap")
        << "0:0,120,40,80,240,160,200|280:0,120,40,80" << qint64(FrameOf25) << QStringList() << 0.0;
    // The second cluster starts at 3000 but holds a frame at -40, so the hole ends at 2960 and not
    // at the cluster's own timecode.
    QTest::newRow("B-frames reaching across a hole")
        << "0:0,120,40,80|3000:-40,80,0,40" << qint64(FrameOf25) << QStringList{"00:00:00.160-00:00:02.960 *"} << 0.0;
    // 2000 - 1920 = 80 and 2000 - 1880 = 120, so the second cluster carries straight on from the
    // first although its timecode lies two seconds later.
    QTest::newRow("frames before a cluster's timecode")
        << "0:0,40|2000:-1920,-1880" << qint64(FrameOf25) << QStringList() << 0.0;
    QTest::newRow("first frame late: nothing before it to leave a hole")
        << "2000:0,40" << qint64(FrameOf25) << QStringList() << 0.0;
    // The distances are 40, 40, 40, 880 and 40. The frame length taken from them must be 40,
    // unaffected by the hole itself, so the gap starts at 120 + 40 = 160.
    QTest::newRow("no default duration: the usual distance between frames")
        << "0:0,40,80,120,1000,1040" << qint64(0) << QStringList{"00:00:00.160-00:00:01.000 *"} << 0.0;
    // Times are whole nanoseconds of 64 bits however far they go, and shown in days past 99 hours.
    QTest::newRow("a thousand hours in")
        << "0:0|3600000001:0" << qint64(FrameOf25) << QStringList{"00:00:00.040-41d 16:00:00.001 *"} << 0.0;
    // 1700000000000 ms are 19675 days and 80000 seconds, or 22:13:20. In nanoseconds that is
    // 1.7e18, still inside a signed 64-bit integer, whose limit is about 9.2e18.
    QTest::newRow("clock of a recorder counting from 1970")
        << "1700000000000:0,40|1700000005000:0" << qint64(FrameOf25)
        << QStringList{"19675d 22:13:20.080-19675d 22:13:25.000 *"} << 1700000000000.0;
    // The last frame before the hole starts at -960 and ends at -920, so the gap begins below zero
    // and the text needs its minus sign.
    QTest::newRow("times before zero")
        << "0:-1000,-960|1000:0" << qint64(FrameOf25) << QStringList{"-00:00:00.920-00:00:01.000 *"} << 0.0;
}

void tst_GapAnalysis::gapTest()
{
    QFETCH(QString, layout);
    QFETCH(qint64, defaultDuration);
    QFETCH(QStringList, gaps);
    QFETCH(double, clusterStart);
    bool ok = false;
    const auto analyser = analyse(videoFile(videoClusters(layout), quint64(defaultDuration)), ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QStringList found;
    // Turns each gap into the text form used by the rows, so a mismatch is printed as readable
    // times and the tolerance flag is checked along with them.
    for (const TGap &gap : analyser->Result().Gaps)
        found << TimeText(gap.Start) + QLatin1Char('-') + TimeText(gap.End) + (gap.OverTolerance ? " *" : "");
    QCOMPARE(found, gaps);
    QCOMPARE(int(analyser->Result().Gaps.size()), gaps.size());
    // The bars in a layout separate clusters, so their number plus one is the cluster count.
    QCOMPARE(analyser->ClusterCount, layout.count(QLatin1Char('|')) + 1);
    // front() on an empty list is undefined, and without a gap there is no cluster to report, so
    // the column is ignored in those rows.
    if (!gaps.isEmpty())
        QCOMPARE(double(analyser->Result().Gaps.front().ClusterStart) / 1e6, clusterStart);
}

// Each row gives the blocks of one cluster, its timecode, the scale in nanoseconds per unit and
// the expected lines, joined by bars in place of line breaks.
void tst_GapAnalysis::timestampFile_data()
{
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<quint64>("clusterTimecode");
    QTest::addColumn<quint64>("timecodeScale");
    QTest::addColumn<QByteArray>("lines");
    // 0xFFF6 as a signed 16-bit number is -10, so the frame lies at 5000 - 10 = 4990. Read as
    // unsigned it would land more than a minute later.
    QTest::newRow("negative relative timestamp")
        << simpleBlock(Video, qint16(0xFFF6)) << quint64(5000) << quint64(1000000) << QByteArray("4990");
    QTest::newRow("B-frames written sorted")
        << simpleBlock(Video, 0) + simpleBlock(Video, 120) + simpleBlock(Video, 40) + simpleBlock(Video, 80)
        << quint64(0) << quint64(1000000) << QByteArray("0|40|80|120");
    QTest::newRow("Block inside a BlockGroup")
        << blockGroup(Video, 40) + blockGroup(Video, 0) << quint64(1000) << quint64(1000000) << QByteArray("1000|1040");
    // The lace byte holds the number of frames minus one: 2 means three frames, placed at 120, 160
    // and 200 by adding the 40 ms default duration.
    QTest::newRow("laced block spread by the default duration")
        << simpleBlock(Video, 0) + simpleBlock(Video, 40) + simpleBlock(Video, 80) + simpleBlock(Video, 120, FixedLacing, 2)
        << quint64(0) << quint64(1000000) << QByteArray("0|40|80|120|160|200");
    QTest::newRow("Xiph lacing in a BlockGroup")
        << blockGroup(Video, 0, XiphLacing, 1) << quint64(0) << quint64(1000000) << QByteArray("0|40");
    // A lace byte of 0 still means one frame, so the block gives a single line and not none.
    QTest::newRow("EBML lacing, lace byte 0")
        << simpleBlock(Video, 0, EbmlLacing, 0) << quint64(0) << quint64(1000000) << QByteArray("0");
    QTest::newRow("EBML lacing, three frames")
        << simpleBlock(Video, 0, EbmlLacing, 2) << quint64(0) << quint64(1000000) << QByteArray("0|40|80");
    // A tenth of a millisecond per timecode unit: 2003 units are 200.3 ms.
    QTest::newRow("timecode scale 100000")
        << simpleBlock(Video, 0) + simpleBlock(Video, 403) + simpleBlock(Video, 803) << quint64(1600) << quint64(100000)
        << QByteArray("160|200.3|240.3");
    // The scale applies to the block's own time, 3 units or 0.3 ms, but not to the default
    // duration, which is already in nanoseconds. Hence steps of a full 40 ms: 0.3, 40.3 and 80.3.
    QTest::newRow("timecode scale 100000, laced")
        << simpleBlock(Video, 3, XiphLacing, 2) << quint64(0) << quint64(100000) << QByteArray("0.3|40.3|80.3");
    // Units of 1000 ns put the blocks at 40002 and 40001 microseconds. The lines must keep three
    // decimals and come out sorted although the later frame is stored first.
    QTest::newRow("timecode scale of one microsecond")
        << simpleBlock(Video, 2) + simpleBlock(Video, 1) << quint64(40000) << quint64(1000) << QByteArray("40.001|40.002");
}

void tst_GapAnalysis::timestampFile()
{
    QFETCH(QByteArray, blocks);
    QFETCH(quint64, clusterTimecode);
    QFETCH(quint64, timecodeScale);
    QFETCH(QByteArray, lines);
    bool ok = false;
    const QByteArray content = header() + segment(info(timecodeScale, 60000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + cluster(clusterTimecode, blocks));
    const auto analyser = analyse(content, ok, 100000);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    // The name is built from the film's base name and the track's place in the list counted from
    // 0, not from its track number, which is 1 here.
    const QString expectedName = QDir(FTemp).filePath(QStringLiteral("film_track0.txt"));
    QCOMPARE(QDir::cleanPath(analyser->Tracks.at(0)->FileName), expectedName);
    QFile file(expectedName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte: the format line, CRLF line ends, one time per line
    // and a final line end.
    QCOMPARE(file.readAll(), "# timecode format v2\r\n" + QByteArray(lines).replace('|', "\r\n") + "\r\n");
    // The timestamp file has to be the sole entry in the folder, so nothing used while writing it
    // may remain.
    QCOMPARE(tempEntries(), QStringList{"film_track0.txt"});
    // The frame times the repair works from are the same numbers, in ascending order.
    QList<double> expected;
    for (const QByteArray &line : lines.split('|'))
        expected << line.toDouble();
    const std::vector<double> times = milliseconds(*analyser->Tracks.at(0));
    QCOMPARE(QList<double>(times.begin(), times.end()), expected);
}

// Puts Info and Tracks behind the clusters, so the timecode scale and the track list come after
// the blocks that depend on them. Both frames must still be credited to the track. The element
// before the clusters is a SeekHead filled with zero bytes, and the EC element between them is
// padding.
void tst_GapAnalysis::infoAndTracksAfterClusters()
{
    const QByteArray content = header() + segment(
        element("114D9B74", QByteArray(10, '\0')) + cluster(0, simpleBlock(Video, 0)) + element("EC", "pad")
        + cluster(960, simpleBlock(Video, 0)) + tracks({trackEntry(Video, 1, FrameOf25)}) + info(1000000, 2000.0));
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->TimecodeScale, 1000000);
    QCOMPARE(analyser->Duration, 2000.0f);
    QCOMPARE(analyser->ClusterCount, 2);
    QCOMPARE(int(analyser->Tracks.at(0)->Times.size()), 2);
}

// The second of three tracks is a subtitle track without blocks. It gets no file and an empty file
// name, yet the audio track after it keeps index 2 in film_track2.txt; renumbering would tie the
// file to the wrong track.
void tst_GapAnalysis::trackWithoutBlockKeepsNumbering()
{
    const QByteArray content = header() + segment(
        info(1000000, 1000.0)
        + tracks({trackEntry(Video, 1, FrameOf25), trackEntry(3, 17), trackEntry(Audio, 2, 21333333)})
        + cluster(1000, simpleBlock(Video, 0) + simpleBlock(Audio, 0, XiphLacing, 2) + simpleBlock(Audio, 64)));
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(int(analyser->Tracks.size()), 3);
    QCOMPARE(analyser->Tracks.at(1)->FileName, QString());
    QCOMPARE(analyser->Tracks.at(1)->TrackType, uint8_t(17));
    QCOMPARE(analyser->Tracks.at(2)->TrackNumber, 2);
    QCOMPARE(analyser->Tracks.at(2)->DefaultDuration, 21333333);
    QCOMPARE(tempEntries(), (QStringList{"film_track0.txt", "film_track2.txt"}));
    QFile audio(analyser->Tracks.at(2)->FileName);
    QVERIFY(audio.open(QIODevice::ReadOnly));
    // Three laced frames start at 1000 and follow each other by 21333333 ns: 1021.333333, then
    // 1042.666666. The times are written to the nanosecond, so rounding them to milliseconds on
    // the way would fail here.
    QCOMPARE(audio.readAll(), QByteArray("# timecode format v2\r\n1000\r\n1021.333333\r\n1042.666666\r\n1064\r\n"));
}

// Every row wraps the same three frames, at 0, 40 and 3000, in a structure that is unusual but
// readable. The test therefore expects the same times, one gap and no skipped bytes for all of
// them.
void tst_GapAnalysis::structuresMuxersRead_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray head = info(1000000, 5000.0) + tracks({trackEntry(Video, 1, FrameOf25)});
    const QByteArray clusters = cluster(0, simpleBlock(Video, 0)) + cluster(40, simpleBlock(Video, 0)) + cluster(3000, simpleBlock(Video, 0));
    QTest::newRow("padding before the Segment") << header() + element("EC", QByteArray(3, '\0')) + segment(head + clusters);
    QTest::newRow("a checksum before the Segment") << header() + element("BF", QByteArray(4, '\0')) + segment(head + clusters);
    // The Segment's size stops short by the last cluster: a recorder that wrote on after it.
    QTest::newRow("clusters past the Segment's size")
        << header() + segment(head + cluster(0, simpleBlock(Video, 0)) + cluster(40, simpleBlock(Video, 0))) + cluster(3000, simpleBlock(Video, 0));
    // Guards the replacement in the next row. If header() stopped writing this value in these
    // bytes, replace() would change nothing and the row would pass without testing its case.
    QVERIFY(header().contains(bytes("42F3 81 08")));
    // The header announces size fields of at most 4 bytes, but the Segment's size is written with
    // 8.
    QTest::newRow("a size field longer than the header allows")
        << QByteArray(header()).replace(bytes("42F3 81 08"), bytes("42F3 81 04")) + element("18538067", head + clusters, 8);
    // The header's limits are what its writer meant to use, not what the reader may take: a
    // size field is as long as its first byte says.
    const QByteArray seekHead = element("114D9B74", element("4DBB", bytes("53AB 84 1549A966") + uinteger("53AC", 200)));
    // A BlockGroup adds a further level of nesting, so the long size fields of the next row also
    // occur on a block inside a group inside a cluster.
    const QByteArray withBlockGroup = cluster(0, blockGroup(Video, 0)) + cluster(40, simpleBlock(Video, 0)) + cluster(3000, simpleBlock(Video, 0));
    QTest::newRow("every size field 8 bytes long, the header allowing 4")
        << withSizeLength(QByteArray(header()).replace(bytes("42F3 81 08"), bytes("42F3 81 04"))
                          + segment(seekHead + element("EC", QByteArray(200, '\0')) + head + withBlockGroup), 8);
    QVERIFY(header().contains(bytes("42F2 81 04")));
    // The limit is lowered from 4 bytes to 1, although the Segment, Info, Tracks and cluster
    // identifiers that follow all take 4.
    QTest::newRow("identifiers longer than the header allows")
        << QByteArray(header()).replace(bytes("42F2 81 04"), bytes("42F2 81 01")) + segment(head + clusters);
}

// A text value of unknown size has no end of its own, so it extends to the end of the element
// around it. The rows place such a value last in its parent, where that is harmless, and once
// before other values, where it swallows them.
void tst_GapAnalysis::unknownSizeValueEndsWithItsParent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("docType");
    QTest::addColumn<QString>("codec");
    // The header values are built in two groups so that the DocType can be put between them or
    // after them.
    const QByteArray versions = uinteger("4286", 1) + uinteger("42F7", 1) + uinteger("42F2", 4) + uinteger("42F3", 8);
    const QByteArray docTypeVersions = uinteger("4287", 4) + uinteger("4285", 2);
    const QByteArray entry = uinteger("D7", Video) + uinteger("83", 1) + uinteger("23E383", FrameOf25);
    const QByteArray body = info(1000000, 5000.0) + tracks({element("AE", entry + element("86", "V_TEST"))})
                            + cluster(0, simpleBlock(Video, 0) + simpleBlock(Video, 40) + simpleBlock(Video, 3000));
    QTest::newRow("DocType last in the EBML header")
        << element("1A45DFA3", versions + docTypeVersions + unknownSizeElement("4282", "webm")) + segment(body)
        << "webm" << "V_TEST";
    // What follows the DocType in its header is read as part of it.
    QTest::newRow("DocType before the header's other values")
        << element("1A45DFA3", versions + unknownSizeElement("4282", "matroska") + docTypeVersions) + segment(body)
        << QString::fromLatin1(QByteArray("matroska" + docTypeVersions).replace('\0', "")) << "V_TEST";
    QTest::newRow("CodecID last in a TrackEntry")
        << header() + segment(info(1000000, 5000.0) + tracks({element("AE", entry + unknownSizeElement("86", "V_TEST"))})
                              + cluster(0, simpleBlock(Video, 0) + simpleBlock(Video, 40) + simpleBlock(Video, 3000)))
        << "matroska" << "V_TEST";
}

void tst_GapAnalysis::unknownSizeValueEndsWithItsParent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, docType);
    QFETCH(QString, codec);
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->DocType, docType);
    // Container follows the exact DocType text: "webm" gives WebM. The row whose DocType has
    // swallowed other values is no longer plain "matroska", yet is still expected to count as
    // Matroska.
    QCOMPARE(analyser->Container, docType == QLatin1String("webm") ? TContainer::WebM : TContainer::Matroska);
    QCOMPARE(analyser->Tracks.at(0)->Codec, codec);
    QCOMPARE(milliseconds(*analyser->Tracks.at(0)), (std::vector<double>{0, 40, 3000}));
    QCOMPARE(analyser->SkippedBytes, 0);
}

// The rows differ in wrapping alone, so the expectations are constants. SkippedBytes of 0 shows
// that the walk read each structure as valid and did not reach the clusters by searching past
// damage.
void tst_GapAnalysis::structuresMuxersRead()
{
    QFETCH(QByteArray, content);
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(milliseconds(*analyser->Tracks.at(0)), (std::vector<double>{0, 40, 3000}));
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    QCOMPARE(analyser->SkippedBytes, 0);
}

void tst_GapAnalysis::undeclaredTrackSkipped()
{
    // A block of a track the file does not declare is passed over and counted, as muxers do.
    const QByteArray content = header() + segment(info(1000000, 1.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + cluster(0, simpleBlock(Video, 0) + simpleBlock(5, 40) + simpleBlock(Video, 40)));
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->UndeclaredBlocks, 1);
    // 40 appears once: it comes from the video block stored after the undeclared one, which shows
    // that reading goes on in the same cluster.
    QCOMPARE(milliseconds(*analyser->Tracks.at(0)), (std::vector<double>{0, 40}));
}

// Each row gives a file that must be refused and the fragments its reason must contain. The byte
// is a position in the whole file and, for a faulty element, the place where that element starts,
// so the offsets are computed from the sizes of the parts before it.
void tst_GapAnalysis::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    // What the reason must name: the element or the part of the file, and the byte.
    QTest::addColumn<QStringList>("words");
    const QByteArray trackList = tracks({trackEntry(Video, 1, FrameOf25)});
    const QByteArray goodCluster = cluster(0, simpleBlock(Video, 0));
    const QByteArray body = info(1000000, 1.0) + trackList + goodCluster;
    // Skips the header's identifier of 4 bytes and its size of 1, leaving the values for rows that
    // wrap them in a different head.
    const QByteArray headerValues = header().mid(5);
    const auto at = [](qsizetype byte) { return QStringLiteral("byte %1").arg(byte); };
    // The EBML header and the Segment's head (an identifier of 4 bytes and a size of 1) before
    // the Segment's first child.
    const qsizetype segmentData = header().size() + 5;
    // An index within the header's values; adding the 5 bytes of the header's own head turns it
    // into a position in the file.
    const qsizetype docType = headerValues.indexOf(bytes("4282")) + 5;

    QTest::newRow("empty file") << QByteArray() << QStringList{"empty"};
    QTest::newRow("first element not EBML") << segment(body) << QStringList{"no EBML header"};
    QTest::newRow("first element cut off") << bytes("1A45DF") << QStringList{"first element", "cut off", at(0)};
    QTest::newRow("EBML header cut off") << header().left(15) << QStringList{"EBML header", "cut off", at(13)};
    QTest::newRow("EBML header of unknown size")
        << unknownSizeElement("1A45DFA3", headerValues) + segment(body) << QStringList{"EBML header", "unknown size", at(0)};
    // The size claims 10 bytes more than follow, so the position named is the end of the file and
    // not the start of an element.
    QTest::newRow("EBML header running past the end of the file")
        << bytes("1A45DFA3") + vint(quint64(headerValues.size() + 10)) + headerValues
        << QStringList{"the file ends inside the EBML header", at(header().size())};
    // The leading zero bits of the first size byte give the field's length. A byte of 00 has no
    // marker bit, so the field would be longer than the 8 bytes EBML permits.
    QTest::newRow("DocType with a size field of 9 bytes")
        << element("1A45DFA3", QByteArray(headerValues).replace(bytes("4282 88"), bytes("4282 00 80 00 00 00 00 00 00 08")))
               + segment(body)
        << QStringList{"DocType", "size field longer than 8 bytes", "EBML header", at(docType)};
    // 88 declares 8 bytes, the length of "matroska"; A0 declares 32, more than the header has
    // left.
    QTest::newRow("DocType running past the EBML header")
        << element("1A45DFA3", QByteArray(headerValues).replace(bytes("4282 88"), bytes("4282 A0"))) + segment(body)
        << QStringList{"DocType", "past the end of the EBML header", at(docType)};
    QTest::newRow("only the EBML header") << header() << QStringList{"no Segment", "ends", at(header().size())};
    QTest::newRow("no Segment after the header")
        << header() + info(1000000, 1.0) + segment(trackList) << QStringList{"no Segment", "Info", at(header().size())};
    QTest::newRow("padding of unknown size before the Segment")
        << header() + unknownSizeElement("EC", "pad") + segment(body) << QStringList{"Void", "unknown size", at(header().size())};
    // 90 declares 16 bytes of padding, of which the file holds 3.
    QTest::newRow("padding running past the end of the file")
        << header() + bytes("EC 90") + "pad" << QStringList{"Void", "past the end of the file", at(header().size())};
    QTest::newRow("Segment head cut off") << header() + bytes("185380") << QStringList{"cut off", at(header().size())};
    QTest::newRow("Segment with a size field of 9 bytes")
        << header() + bytes("18538067 00 80 00 00 00 00 00 00 10") + body
        << QStringList{"Segment", "size field longer than 8 bytes", at(header().size())};
    QTest::newRow("no Info") << header() + segment(trackList + goodCluster) << QStringList{"no Info"};
    QTest::newRow("no Tracks") << header() + segment(info(1000000, 1.0) + goodCluster) << QStringList{"no Tracks"};
    QTest::newRow("Segment of unknown size without Tracks")
        << header() + unknownSizeElement("18538067", info(1000000, 1.0) + goodCluster) << QStringList{"no Tracks"};
    QTest::newRow("Info of unknown size")
        << header() + segment(unknownSizeElement("1549A966", uinteger("2AD7B1", 1000000)) + trackList + goodCluster)
        << QStringList{"Info", "unknown size", at(segmentData)};
    // TimecodeScale: an identifier of 3 bytes, a size of 1 and 3 bytes of value after the Info's head.
    QTest::newRow("TimecodeScale running past the end of the file")
        << (header() + segment(body)).left(segmentData + 5 + 5)
        << QStringList{"TimecodeScale", "past the end of the file", at(segmentData + 5)};
    // Three of the four identifier bytes of Tracks remain, so the reason has to give both the
    // missing element and the position where the file broke off.
    QTest::newRow("cut inside the Tracks' head")
        << (header() + segment(body)).left(segmentData + info(1000000, 1.0).size() + 3)
        << QStringList{"no Tracks", "cut off", at(segmentData + info(1000000, 1.0).size())};
    QTest::newRow("size byte 0 inside the Tracks")
        << header() + segment(info(1000000, 1.0) + element("1654AE6B", bytes("AE 00 00")) + goodCluster)
        << QStringList{"TrackEntry", "size field longer than 8 bytes", "Tracks", at(segmentData + info(1000000, 1.0).size() + 5)};
    QTest::newRow("TrackEntry of unknown size")
        << header() + segment(info(1000000, 1.0) + element("1654AE6B", unknownSizeElement("AE", uinteger("D7", 1))) + goodCluster)
        << QStringList{"TrackEntry", "unknown size", "Tracks"};
    // 88 declares 8 bytes for the number, but the TrackEntry ends after one.
    QTest::newRow("TrackNumber running past its TrackEntry")
        << header() + segment(info(1000000, 1.0) + element("1654AE6B", element("AE", bytes("D7 88 01"))) + goodCluster)
        << QStringList{"TrackNumber", "past the end of a TrackEntry"};
}

void tst_GapAnalysis::failures()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    bool ok = true;
    const auto analyser = analyse(content, ok);
    QVERIFY(!ok);
    for (const QString &word : words)
        QVERIFY2(analyser->FailureReason.contains(word), qPrintable(word + QLatin1String(" not in: ") + analyser->FailureReason));
    // A refused file must leave no timestamp file in the folder, not even an empty one.
    QCOMPARE(tempEntries(), QStringList());
}

// Cuts the file at every length from 0 to its full size and derives the expected result of each
// cut from the positions of the block ends.
void tst_GapAnalysis::truncatedAtEveryLength()
{
    // A recording cut off anywhere after its Tracks keeps every frame whose block is whole; the
    // frame bytes of every block end with the same four bytes.
    const QByteArray content = videoFile(videoClusters("0:0,40,80|120:0,40|1000:0|1040:0,40"));
    const QByteArray frameEnd("\x11\x22\x33\x44", 4);
    QList<int> blockEnds;
    for (int at = content.indexOf(frameEnd); at >= 0; at = content.indexOf(frameEnd, at + 1))
        blockEnds << at + 4;
    // Confirms that the marker bytes occur once per frame and nowhere else. Otherwise the count of
    // whole blocks below would be off.
    QCOMPARE(blockEnds.size(), 8);
    const int clustersStart = content.indexOf(bytes("1F43B675"));
    const QList<double> allTimes{0, 40, 80, 120, 160, 1000, 1040, 1080};
    for (int length = 0; length <= content.size(); ++length) {
        bool ok = false;
        const auto analyser = analyse(content.left(length), ok);
        const QString where = QString::number(length);
        QCOMPARE_GE(clustersStart, 0);
        // The run succeeds from the moment the Tracks are complete. At exactly clustersStart there
        // are no frames yet, and this counts as success with an empty result.
        QVERIFY2(ok == (length >= clustersStart), qPrintable(where));
        if (!ok) {
            QVERIFY2(!analyser->FailureReason.isEmpty(), qPrintable(where));
            continue;
        }
        QVERIFY2(analyser->Incomplete == (length < content.size()), qPrintable(where));
        // A missing tail is reported through Incomplete alone; the bytes of a cut block must not
        // be counted as damage.
        QCOMPARE(analyser->SkippedBytes, 0);
        // A block counts as whole when its last byte lies before the cut. As the blocks are stored
        // in time order, the first `whole` entries of allTimes are the frames expected.
        const int whole = int(std::count_if(blockEnds.begin(), blockEnds.end(), [length](int end) { return end <= length; }));
        const std::vector<double> times = milliseconds(*analyser->Tracks.at(0));
        QCOMPARE(QList<double>(times.begin(), times.end()), allTimes.mid(0, whole));
        // The end is the start of the last whole frame plus its 40 ms, and 0 when no frame was
        // read.
        QCOMPARE(double(analyser->Result().EndTime) / 1e6, whole ? allTimes.at(whole - 1) + 40 : 0.0);
        // The hole runs from 200 to 1000. It exists only once the sixth frame, the one at 1000,
        // has been read, since a gap needs a frame on both sides.
        QCOMPARE(int(analyser->Result().Gaps.size()), whole >= 6 ? 1 : 0);
    }
}

// Covers files as a recorder leaves them: no Duration, sizes unknown, or a Segment that ends
// early. The frames lie at 0, 40, 80 and 1000, the last from 80 + 920.
void tst_GapAnalysis::liveRecordings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("clusters");
    QTest::addColumn<bool>("incomplete");
    const QByteArray head = info(1000000, std::nullopt) + tracks({trackEntry(Video, 1, FrameOf25)});
    const QByteArray first = uinteger("E7", 0) + simpleBlock(Video, 0) + simpleBlock(Video, 40);
    const QByteArray second = uinteger("E7", 80) + simpleBlock(Video, 0) + simpleBlock(Video, 920);
    QTest::newRow("Segment and clusters of unknown size, ended by the file")
        << header() + unknownSizeElement("18538067", head + unknownSizeElement("1F43B675", first)
                                                         + unknownSizeElement("1F43B675", second))
        << 2 << false;
    // Cues and Tags cannot be children of a cluster, so meeting one ends a cluster that has no
    // size. They must not be taken for damage.
    QTest::newRow("unknown-size clusters ended by Cues and Tags")
        << header() + unknownSizeElement("18538067", head + unknownSizeElement("1F43B675", first)
                                                         + unknownSizeElement("1F43B675", second)
                                                         + element("1C53BB6B", bytes("BB 80")) + element("1254C367", "t"))
        << 2 << false;
    QTest::newRow("unknown-size cluster then a sized one")
        << header() + segment(head + unknownSizeElement("1F43B675", first) + element("1F43B675", second)) << 2 << false;
    // A Segment cannot contain another one, so the second ends the first. Its frame at 5000 must
    // not appear, which leaves three frames and no gap.
    QTest::newRow("second Segment after an unknown-size one is not read")
        << header() + unknownSizeElement("18538067", head + unknownSizeElement("1F43B675", first + simpleBlock(Video, 80)))
               + segment(head + cluster(5000, simpleBlock(Video, 0)))
        << 1 << false;
    // Dropping two bytes breaks the block at 1000. The cluster around it still counts, but its
    // frame is lost and the file is incomplete.
    QTest::newRow("unknown-size Segment cut inside a block")
        << (header() + unknownSizeElement("18538067", head + unknownSizeElement("1F43B675", first)
                                                          + unknownSizeElement("1F43B675", second))).chopped(2)
        << 2 << true;
    // Here no element is cut in half: the last cluster is removed whole. The file is incomplete
    // because the Segment's size promises more bytes. mid(3) drops the timecode element, since
    // cluster() writes its own.
    QTest::newRow("sized Segment cut at a cluster's end")
        << (header() + segment(head + cluster(0, first.mid(3)) + cluster(80, second.mid(3)) + cluster(2000, simpleBlock(Video, 0))))
               .chopped(cluster(2000, simpleBlock(Video, 0)).size())
        << 2 << true;
}

void tst_GapAnalysis::liveRecordings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, clusters);
    QFETCH(bool, incomplete);
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->ClusterCount, clusters);
    QCOMPARE(analyser->Incomplete, incomplete);
    QCOMPARE(analyser->SkippedBytes, 0);
    const std::vector<double> times = milliseconds(*analyser->Tracks.at(0));
    // The next line reads three elements from the start, so a shorter list has to stop the test
    // first.
    QCOMPARE_GE(times.size(), size_t(3));
    QCOMPARE(QList<double>(times.begin(), times.begin() + 3), (QList<double>{0, 40, 80}));
    // The fourth frame is present in all rows but those with a cut block or a second Segment, and
    // the hole from 120 to 1000 depends on it.
    const bool holeRead = times.size() == 4;
    QCOMPARE(int(analyser->Result().Gaps.size()), holeRead ? 1 : 0);
    if (holeRead) {
        QCOMPARE(double(analyser->Result().Gaps.at(0).Start) / 1e6, 120.0);
        QCOMPARE(double(analyser->Result().Gaps.at(0).End) / 1e6, 1000.0);
        QCOMPARE(double(analyser->Result().EndTime) / 1e6, 1040.0);
    }
}

void tst_GapAnalysis::gapTrackAndTimes()
{
    // The holes are those of the first video track; audio and a second video track have their
    // own. Without video the first audio track is the reference.
    const QByteArray videoAndAudio = header() + segment(
        info(1000000, 5000.0)
        + tracks({trackEntry(Audio, 2, 20000000), trackEntry(Video, 1, FrameOf25), trackEntry(3, 1, FrameOf25)})
        + cluster(0, simpleBlock(Video, 0) + simpleBlock(Audio, 0) + simpleBlock(3, 0) + simpleBlock(Audio, 20)
                     + simpleBlock(Audio, 1000) + simpleBlock(3, 1000) + simpleBlock(Video, 3000)));
    bool ok = false;
    auto analyser = analyse(videoAndAudio, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    // The audio track has its own hole from 40 to 1000 and the second video track one as well. One
    // gap ending at 3000 shows that the first video track was used, although the audio track is
    // listed before it.
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    QCOMPARE(double(analyser->Result().Gaps.at(0).Start) / 1e6, 40.0);
    QCOMPARE(double(analyser->Result().Gaps.at(0).End) / 1e6, 3000.0);
    QCOMPARE(analyser->Tracks.at(0)->FrameDuration, 20000000);
    QCOMPARE(double(analyser->Result().EndTime) / 1e6, 3040.0);

    const QByteArray audioOnly = header() + segment(
        info(1000000, 5000.0) + tracks({trackEntry(Audio, 2)})
        + cluster(0, simpleBlock(Audio, 0) + simpleBlock(Audio, 24) + simpleBlock(Audio, 48) + simpleBlock(Audio, 2000)));
    analyser = analyse(audioOnly, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    // No default duration is given, so the frame length comes from the distances 24, 24 and 1952.
    // With 24 ms the hole starts at 48 + 24 = 72, and the end lies at 2000 + 24 = 2024.
    QCOMPARE(analyser->Tracks.at(0)->FrameDuration, 24000000);
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    QCOMPARE(double(analyser->Result().Gaps.at(0).Start) / 1e6, 72.0);
    QCOMPARE(double(analyser->Result().Gaps.at(0).End) / 1e6, 2000.0);
    QCOMPARE(double(analyser->Result().EndTime) / 1e6, 2024.0);
}

// Every row damages a file in a way that makes the walk search for the next cluster. Frames read
// before the damage are kept, those between it and the next cluster are lost, and a damaged
// cluster still counts in the cluster total.
void tst_GapAnalysis::damagedBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<int>("clusters");
    const QByteArray head = header() + segment(info(1000000, 5000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                               + cluster(0, simpleBlock(Video, 0)));
    const QByteArray secondBlocks = simpleBlock(Video, 0) + simpleBlock(Video, 40) + simpleBlock(Video, 80);
    const QByteArray second = cluster(40, secondBlocks);
    const QByteArray third = cluster(160, simpleBlock(Video, 0) + simpleBlock(Video, 40));
    // The Segment's size covers only the first cluster; what follows is appended, as a
    // recorder's later clusters would be, so that the damage stays inside the Segment.
    const auto file = [&](const QByteArray &rest) {
        // Gives the Segment an unknown size in an 8-byte field, so whatever is appended still
        // belongs to it. mid() removes the old header and the 5-byte Segment head that this
        // replaces.
        QByteArray out = header() + bytes("18538067 01FFFFFFFFFFFFFF") + head.mid(header().size() + 5);
        return out + rest;
    };
    QByteArray duplicated = second;
    // The insertion falls inside the first block, which still reads as a whole and keeps its time
    // of 40. What follows is shifted, so the frames at 80 and 120 are lost and reading resumes
    // with the cluster at 160.
    duplicated.insert(12, second.mid(12, 7));
    QTest::newRow("seven duplicated bytes inside a cluster")
        << file(duplicated + third) << QList<double>{0, 40, 160, 200} << 3;
    QTest::newRow("garbage between clusters")
        << file(second + bytes("DEADBEEF 0102") + third) << QList<double>{0, 40, 80, 120, 160, 200} << 3;
    QTest::newRow("size byte 0 inside a cluster")
        << file(element("1F43B675", uinteger("E7", 40) + bytes("A3 00 00")) + third) << QList<double>{0, 160, 200} << 3;
    // 90 declares 16 bytes of block, more than the cluster contains.
    QTest::newRow("child longer than its cluster")
        << file(element("1F43B675", uinteger("E7", 40) + bytes("A3 90 81 00 00 80")) + third) << QList<double>{0, 160, 200} << 3;
    // Without a later cluster to resume at, the rest of the file is skipped and the run still
    // succeeds with what came before.
    QTest::newRow("damage with no cluster after it")
        << file(second + bytes("DEADBEEF 0102 FFFF")) << QList<double>{0, 40, 80, 120} << 2;
    // The search stops at the end of the sized Segment. Running on, it would find the cluster of
    // the next one and add frames at 160 and 200.
    QTest::newRow("no cluster taken past the Segment's end")
        << header() + segment(info(1000000, 5000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                              + cluster(0, simpleBlock(Video, 0)) + bytes("DEADBEEF0102"))
               + segment(info(1000000, 5000.0) + tracks({trackEntry(Video, 1, FrameOf25)}) + third)
        << QList<double>{0} << 1;
    // The bytes after the broken block begin with a cluster's identifier and a plausible size. The
    // count stays at 3, so an identifier alone must not be accepted as a cluster.
    QTest::newRow("cluster identifier inside frame data is no cluster")
        << file(element("1F43B675", uinteger("E7", 40) + bytes("A3 00") + bytes("1F43B675 84 11223344")) + third)
        << QList<double>{0, 160, 200} << 3;
}

void tst_GapAnalysis::damagedBytes()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<double>, times);
    QFETCH(int, clusters);
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    // Some bytes have to be reported as skipped, but not the whole file. Incomplete stays false,
    // which keeps damage in the middle apart from a missing end.
    QVERIFY(analyser->SkippedBytes > 0);
    QVERIFY(analyser->SkippedBytes < content.size());
    QVERIFY(!analyser->Incomplete);
    QCOMPARE(analyser->ClusterCount, clusters);
    const std::vector<double> found = milliseconds(*analyser->Tracks.at(0));
    QCOMPARE(QList<double>(found.begin(), found.end()), times);
}

void tst_GapAnalysis::lacesCheckedAgainstTheBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("skipped");
    // Track 1, relative 0, then the flags and the lace count; each frame of a valid lace is 4
    // bytes here.
    QTest::newRow("Xiph sizes within the block") << bytes("81 0000 82 02 04 04") + QByteArray(12, 'x') << 3 << false;
    // In Xiph lacing a byte of 255 continues the size, so FF 04 is 255 + 4 = 259, far more than
    // the 12 bytes present.
    QTest::newRow("Xiph sizes beyond the block") << bytes("81 0000 82 02 FF 04") + QByteArray(12, 'x') << 0 << true;
    QTest::newRow("Xiph lace head beyond the block") << bytes("81 0000 82 FF 04 04") << 0 << true;
    // Fixed lacing stores no sizes. The data must divide evenly: 12 bytes make three frames of 4,
    // while the 11 of the next row do not divide by 3.
    QTest::newRow("fixed lacing, sizes divide the data") << bytes("81 0000 84 02") + QByteArray(12, 'x') << 3 << false;
    QTest::newRow("fixed lacing, they do not") << bytes("81 0000 84 02") + QByteArray(11, 'x') << 0 << true;
    QTest::newRow("255 laced frames in a few bytes") << bytes("81 0000 84 FF 1122") << 0 << true;
    // EBML lacing stores the first size, 84 for 4, and then signed differences. BF holds 63, from
    // which the bias of 63 is subtracted: a difference of 0 and a second frame of 4.
    QTest::newRow("EBML sizes within the block") << bytes("81 0000 86 02 84 BF") + QByteArray(12, 'x') << 3 << false;
    // 80 holds 0, and 0 - 63 gives a second size of 4 - 63 = -59.
    QTest::newRow("EBML size going negative") << bytes("81 0000 86 02 84 80") + QByteArray(12, 'x') << 0 << true;
    // C0 holds 64, a difference of +1. Sizes of 4 and 5 need 9 bytes where 8 are present.
    QTest::newRow("EBML sizes beyond the block") << bytes("81 0000 86 02 84 C0") + QByteArray(8, 'x') << 0 << true;
    QTest::newRow("lace count missing") << bytes("81 0000 82") << 0 << true;
    QTest::newRow("block head longer than the block") << bytes("81 00") << 0 << true;
}

void tst_GapAnalysis::lacesCheckedAgainstTheBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(int, frames);
    QFETCH(bool, skipped);
    // The block under test stands between two good ones, at 0 and 1000. Both must survive in every
    // row, so a bad lace costs its own block and nothing after it.
    const QByteArray content = videoFile(cluster(0, simpleBlock(Video, 0) + element("A3", block) + simpleBlock(Video, 1000)));
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(int(analyser->Tracks.at(0)->Times.size()), 2 + frames);
    // Skipped bytes count the block's content, without its identifier and size field.
    QCOMPARE(analyser->SkippedBytes, skipped ? block.size() : 0);
    // The timestamp file holds one line per frame and never more than the block could carry.
    QFile file(analyser->Tracks.at(0)->FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One format line and the two good frames make 3, plus the frames of the tested block. A lace
    // count taken on trust would show here as surplus lines.
    QCOMPARE(file.readAll().count('\n'), 3 + frames);
}

// Sets every byte of a file in turn to values that are extreme for size fields. Any outcome is
// accepted, as long as the run returns and a refusal carries a reason.
void tst_GapAnalysis::damagedBytesNeverHang()
{
    // Nor does a refusal go without its reason.
    const QByteArray content = videoFile(videoClusters("0:0,40,80|120:0,40|1000:0|1040:0,40"));
    for (int i = 0; i < content.size(); ++i) {
        for (const char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
            QByteArray damaged = content;
            damaged[i] = value;
            bool ok = false;
            const auto analyser = analyse(damaged, ok);
            QVERIFY2(ok || !analyser->FailureReason.isEmpty(),
                     qPrintable(QStringLiteral("byte %1 set to %2").arg(i).arg(quint8(value))));
        }
    }
}

void tst_GapAnalysis::readsTheHeadsNotTheFrames()
{
    // Large frames: a few kilobytes at each head, whatever the frames weigh. Small frames: the
    // file once, never a byte twice.
    QByteArray large;
    for (int i = 0; i < 40; ++i)
        large += cluster(quint64(i) * 40, element("A3", bytes("81 0000 80") + QByteArray(100000, 'x')));
    bool ok = false;
    auto analyser = analyse(videoFile(large), ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(int(analyser->Tracks.at(0)->Times.size()), 40);
    // 40 clusters and the start of the file, at 4096 bytes each, make about 168 KB, against some 4
    // MB of frame data.
    QCOMPARE_LE(analyser->BytesRead(), 41 * 4096);

    QByteArray small;
    for (int i = 0; i < 2000; ++i)
        small += cluster(quint64(i) * 40, simpleBlock(Video, 0));
    const QByteArray content = videoFile(small);
    analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(int(analyser->Tracks.at(0)->Times.size()), 2000);
    // With small frames the heads lie so close together that everything is read once. The upper
    // bound rules out reading a byte twice, and the lower one allows at most 4 bytes at the end to
    // stay unread.
    QCOMPARE_LE(analyser->BytesRead(), content.size());
    QCOMPARE_GE(analyser->BytesRead(), content.size() - 4);
}

void tst_GapAnalysis::progressFollowsTheBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray trackList = tracks({trackEntry(Video, 1, FrameOf25)});
    QTest::newRow("with a duration") << header() + segment(info(1000000, 4000.0) + trackList + videoClusters("0:0,40|80:0,40|160:0,40"));
    // Live and interrupted recordings have no Duration, and time may go back: the place in the
    // file tells how far the walk is, and never goes back.
    QTest::newRow("without a duration, time going back")
        << header() + segment(info(1000000, std::nullopt) + trackList + videoClusters("0:0,40|80:0,40|10:0,40|160:0,40"));
}

void tst_GapAnalysis::progressFollowsTheBytes()
{
    QFETCH(QByteArray, content);
    QList<double> progress;
    // The callback writes to a local list by reference, so it may run only while this function
    // does. analyse() finishes before that ends, and cleanup() discards the control.
    FControl->Progress = [&progress](double fraction) { progress << fraction; };
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE_GE(progress.size(), 3);
    // Strictly greater, so repeating the same fraction fails as well as going back.
    for (int i = 1; i < progress.size(); ++i)
        QCOMPARE_GT(progress.at(i), progress.at(i - 1));
    QVERIFY(progress.first() > 0);
    QVERIFY(progress.last() <= 1);
}

void tst_GapAnalysis::missingTimecodeScaleUsesDefault()
{
    // Without a TimecodeScale one unit is one millisecond.
    const QByteArray content = header() + segment(info(std::nullopt, 4000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + videoClusters("0:0,40,80|120:0,1000"));
    bool ok = false;
    const auto analyser = analyse(content, ok, 1);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    // The field keeps 0 for a file that gives no scale, while the times below are computed with
    // one millisecond per unit. Code reading TimecodeScale directly has to allow for that 0.
    QCOMPARE(analyser->TimecodeScale, 0);
    const std::vector<double> times = milliseconds(*analyser->Tracks.at(0));
    QCOMPARE(QList<double>(times.begin(), times.end()), (QList<double>{0, 40, 80, 120, 1120}));
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    QCOMPARE(double(analyser->Result().Gaps.at(0).Start) / 1e6, 160.0);
}

void tst_GapAnalysis::abortStopsAtNextElement()
{
    const QByteArray content = videoFile(videoClusters("0:0,40|80:0,40|160:0,40"));
    int pumps = 0;
    // Cancels from inside the walk, the way a user interface would while events are being
    // processed.
    FControl->Pump = [this, &pumps] {
        if (++pumps == 12)
            FControl->Cancel = true;
    };
    bool ok = true;
    const auto analyser = analyse(content, ok);
    QVERIFY(!ok);
    QVERIFY(FControl->Cancel);
    // The count stops at the call that set the flag, so the walk noticed it before pumping again.
    // Reaching 12 also shows that the file was long enough for the cancellation to happen.
    QCOMPARE(pumps, 12);
    QCOMPARE(tempEntries(), QStringList());
}

void tst_GapAnalysis::cancelledControlIsObeyedAndKept()
{
    // Only the owner of a control resets it: a walk started later never un-cancels a job.
    FControl->Cancel = true;
    bool ok = true;
    const auto analyser = analyse(videoFile(videoClusters("0:0")), ok);
    QVERIFY(!ok);
    QCOMPARE(analyser->FailureReason, QStringLiteral("interrupted"));
    // The flag must still be set after the run. If the walk cleared it, a job made of several
    // steps would go on after being cancelled.
    QVERIFY(FControl->Cancel);
}

void tst_GapAnalysis::timestampFileReplacesSymlinkWithoutFollowing()
{
    const QString victim = FDir->filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    const QString target = QDir(FTemp).filePath(QStringLiteral("film_track0.txt"));
    // The name of the timestamp file is already taken by a link to another file. Opening it for
    // writing would follow the link and overwrite "keep me".
    QVERIFY(QFile::link(victim, target));

    bool ok = false;
    analyse(videoFile(videoClusters("0:0")), ok);
    QVERIFY(ok);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    // The link itself has to be replaced by a regular file, which is then checked to hold the
    // single frame at 0.
    QVERIFY(!QFileInfo(target).isSymLink());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("# timecode format v2\r\n0\r\n"));
}

void tst_GapAnalysis::failedWriteLeavesNoPartialFile()
{
    // The name of the second track's file is taken by a folder: the first file stays, the
    // second is not written and nothing half-written is left beside it.
    QVERIFY(QDir(FTemp).mkdir(QStringLiteral("film_track1.txt")));
    const QByteArray content = header() + segment(
        info(1000000, 1000.0) + tracks({trackEntry(Video, 1, FrameOf25), trackEntry(Audio, 2)})
        + cluster(0, simpleBlock(Video, 0) + simpleBlock(Audio, 0)));
    bool ok = true;
    const auto analyser = analyse(content, ok);
    QVERIFY(!ok);
    QVERIFY(analyser->FailureReason.contains(QStringLiteral("film_track1.txt")));
    QCOMPARE(tempEntries(), (QStringList{"film_track0.txt", "film_track1.txt"}));
    QVERIFY(QFileInfo(QDir(FTemp).filePath(QStringLiteral("film_track1.txt"))).isDir());

    bool missingOk = true;
    auto analyser2 = std::make_unique<TAnalyseFichierMKV>(writeFile(content));
    // A target folder that does not exist must make the run fail. No Control is set here, so the
    // analyser also has to work without one.
    missingOk = analyser2->Analyse(FDir->filePath(QStringLiteral("no/such/folder")), 500);
    QVERIFY(!missingOk);
}

void tst_GapAnalysis::noTemporaryFolderWritesNothing()
{
    // An empty temporary folder setting is no folder, never the root of the file system.
    const QString atRoot = QStringLiteral("/timeweld-nofolder_track0.txt");
    QVERIFY(!QFileInfo::exists(atRoot));
    TAnalyseFichierMKV analyser(writeFile(videoFile(videoClusters("0:0")), QStringLiteral("timeweld-nofolder.mkv")));
    const bool ok = analyser.Analyse(QString(), 500);
    // Removes a wrongly written file before any check, because a failing QVERIFY returns at once
    // and would leave it there. remove() returns true only if there was a file to delete.
    const bool writtenAtRoot = QFile::remove(atRoot);
    QVERIFY(!ok);
    QVERIFY(!writtenAtRoot);
    QVERIFY(!analyser.FailureReason.isEmpty());
    QCOMPARE(int(analyser.Result().Gaps.size()), 0);
}

// Needs no graphical session, as the tests use files and no widgets.
QTEST_GUILESS_MAIN(tst_GapAnalysis)
#include "tst_gapanalysis.moc"
