#include "matroska/uMatroska.h"

#include "EbmlWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace ebml;

namespace {

constexpr quint64 Video = 1;
constexpr quint64 Audio = 2;
constexpr quint64 FrameOf25 = 40000000;

// "0:0,960|1000:0" is a cluster at 0 with video blocks at +0 and +960, then one at 1000 with a
// block at +0.
QByteArray videoClusters(const QString &layout)
{
    QByteArray out;
    for (const QString &entry : layout.split(QLatin1Char('|'))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        QByteArray blocks;
        for (const QString &relative : parts.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            blocks += simpleBlock(Video, qint16(relative.toInt()));
        out += cluster(parts.at(0).toULongLong(), blocks);
    }
    return out;
}

QByteArray videoFile(const QByteArray &clusters, quint64 defaultDuration = FrameOf25)
{
    return header() + segment(info(1000000, 60000.0) + tracks({trackEntry(Video, 1, defaultDuration)}) + clusters);
}

}

class tst_GapAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gapTest_data();
    void gapTest();
    void gapText();
    void timestampFile_data();
    void timestampFile();
    void infoAndTracksAfterClusters();
    void trackWithoutBlockKeepsNumbering();
    void failures_data();
    void failures();
    void truncatedAtEveryLength();
    void damagedBytesNeverHang();
    void progressFromDuration();
    void progressWithoutDuration();
    void missingTimecodeScaleUsesDefault();
    void abortStopsAtNextElement();
    void abortFlagClearedAtStart();
    void timestampFileReplacesSymlinkWithoutFollowing();
    void failedWriteLeavesNoPartialFile();
    void noTemporaryFolderWritesNothing();

private:
    QString writeFile(const QByteArray &content, const QString &name = QStringLiteral("film.mkv"));
    std::unique_ptr<TAnalyseFichierMKV> analyse(const QByteArray &content, bool &ok, int tolerance = 500);
    QStringList tempEntries() const;

    std::unique_ptr<QTemporaryDir> FDir;
    QString FTemp;
};

void tst_GapAnalysis::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FTemp = FDir->filePath(QStringLiteral("temp"));
    QDir().mkpath(FTemp);
    AnalysisAborted = false;
}

void tst_GapAnalysis::cleanup()
{
    OnPumpMessages = nullptr;
    OnAnalyseProgress = nullptr;
    OnGapFound = nullptr;
    AnalysisAborted = false;
}

QString tst_GapAnalysis::writeFile(const QByteArray &content, const QString &name)
{
    const QString path = FDir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

std::unique_ptr<TAnalyseFichierMKV> tst_GapAnalysis::analyse(const QByteArray &content, bool &ok, int tolerance)
{
    auto analyser = std::make_unique<TAnalyseFichierMKV>(writeFile(content));
    TAnalyseFichierMKV *raw = analyser.get();
    OnGapFound = [raw](int64_t timecode, int64_t reference) { raw->AddGap(timecode, reference); };
    ok = !OpenFailed && analyser->Analyse(FTemp, tolerance);
    OnGapFound = nullptr;
    return analyser;
}

QStringList tst_GapAnalysis::tempEntries() const
{
    return QDir(FTemp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

void tst_GapAnalysis::gapTest_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<qint64>("defaultDuration");
    QTest::addColumn<QStringList>("gaps");
    QTest::newRow("cluster where the last frame ends: no gap")
        << "0:0,960|1000:0,960|2000:0" << qint64(FrameOf25) << QStringList();
    QTest::newRow("jump equal to the tolerance is a gap")
        << "0:0|9000:0,1000|10540:0" << qint64(FrameOf25)
        << QStringList{"00:00:00.000-00:00:09.000 *", "00:00:09.000-00:00:10.540 *"};
    QTest::newRow("jump one below the tolerance")
        << "0:0,10000|10539:0" << qint64(FrameOf25) << QStringList();
    QTest::newRow("first cluster late: gap from zero")
        << "2000:0" << qint64(FrameOf25) << QStringList{"00:00:00.000-00:00:02.000 *"};
    QTest::newRow("early cluster keeps the reference")
        << "0:0,1040|1000:0,500|3000:0" << qint64(FrameOf25) << QStringList{"00:00:00.000-00:00:03.000 *"};
    QTest::newRow("gap not longer than the tolerance is not marked")
        << "0:0|500:0|1000:0" << qint64(0)
        << QStringList{"00:00:00.000-00:00:00.500", "00:00:00.500-00:00:01.000"};
    QTest::newRow("timecode above the limit taken as 0")
        << "0:0|3600000001:0" << qint64(FrameOf25) << QStringList();
    QTest::newRow("timecode at the limit kept, shown from its low 32 bits")
        << "0:0|3600000000:0" << qint64(FrameOf25) << QStringList{"00:00:00.000--193:-02:-47.-296 *"};
}

void tst_GapAnalysis::gapTest()
{
    QFETCH(QString, layout);
    QFETCH(qint64, defaultDuration);
    QFETCH(QStringList, gaps);
    bool ok = false;
    const auto analyser = analyse(videoFile(videoClusters(layout), quint64(defaultDuration)), ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QStringList found;
    for (const TGap &gap : analyser->Gaps)
        found << gap.StartText + QLatin1Char('-') + gap.EndText + (gap.OverTolerance ? " *" : "");
    QCOMPARE(found, gaps);
    QCOMPARE(analyser->GapCount, gaps.size());
    QCOMPARE(analyser->ClusterCount, layout.count(QLatin1Char('|')) + 1);
}

void tst_GapAnalysis::gapText()
{
    TGap gap{QStringLiteral("00:00:09.000"), QStringLiteral("00:00:10.540"), false};
    QCOMPARE(GapText(gap), QStringLiteral("00:00:09.000-00:00:10.540"));
    gap.OverTolerance = true;
    QCOMPARE(GapText(gap), QStringLiteral("<color Maroon>00:00:09.000-00:00:10.540</color>"));
}

void tst_GapAnalysis::timestampFile_data()
{
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<quint64>("clusterTimecode");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("negative relative timestamp")
        << simpleBlock(Video, qint16(0xFFF6)) << quint64(5000) << QByteArray("4990");
    QTest::newRow("B-frames written sorted")
        << simpleBlock(Video, 0) + simpleBlock(Video, 120) + simpleBlock(Video, 40) + simpleBlock(Video, 80)
        << quint64(0) << QByteArray("0|40|80|120");
    QTest::newRow("Block inside a BlockGroup")
        << blockGroup(Video, 40) + blockGroup(Video, 0) << quint64(1000) << QByteArray("1000|1040");
    QTest::newRow("laced block spread by the default duration")
        << simpleBlock(Video, 0) + simpleBlock(Video, 40) + simpleBlock(Video, 80) + simpleBlock(Video, 120, FixedLacing, 2)
        << quint64(0) << QByteArray("0|40|80|120|160.000000|200.000000");
    QTest::newRow("Xiph lacing in a BlockGroup")
        << blockGroup(Video, 0, XiphLacing, 1) << quint64(0) << QByteArray("0|40.000000");
    QTest::newRow("EBML lacing, lace byte 0")
        << simpleBlock(Video, 0, EbmlLacing, 0) << quint64(0) << QByteArray("0");
}

void tst_GapAnalysis::timestampFile()
{
    QFETCH(QByteArray, blocks);
    QFETCH(quint64, clusterTimecode);
    QFETCH(QByteArray, lines);
    bool ok = false;
    const auto analyser = analyse(videoFile(cluster(clusterTimecode, blocks)), ok, 100000);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    const QString expectedName = QDir(FTemp).filePath(QStringLiteral("film_track0.txt"));
    QCOMPARE(QDir::cleanPath(analyser->Tracks.at(0)->FileName), expectedName);
    QFile file(expectedName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "# timecode format v2\r\n" + lines.replace('|', "\r\n") + "\r\n");
    QCOMPARE(tempEntries(), QStringList{"film_track0.txt"});
}

void tst_GapAnalysis::infoAndTracksAfterClusters()
{
    const QByteArray content = header() + segment(
        element("114D9B74", QByteArray(10, '\0')) + cluster(0, simpleBlock(Video, 0)) + element("EC", "pad")
        + cluster(960, simpleBlock(Video, 0)) + tracks({trackEntry(Video, 1, FrameOf25)}) + info(1000000, 2000.0));
    QList<float> progress;
    OnAnalyseProgress = [&progress](float percent) { progress << percent; };
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->TimecodeScale, 1000000);
    QCOMPARE(analyser->Duration, 2000.0f);
    QCOMPARE(analyser->ClusterCount, 2);
    QCOMPARE(analyser->Tracks.at(0)->Timestamps.Count(), 3);
    QCOMPARE(progress, (QList<float>{0.0f, 48.0f}));
}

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
    QCOMPARE(analyser->Tracks.at(2)->LastTimestamp, 1064);
    QCOMPARE(tempEntries(), (QStringList{"film_track0.txt", "film_track2.txt"}));
    QFile audio(analyser->Tracks.at(2)->FileName);
    QVERIFY(audio.open(QIODevice::ReadOnly));
    QCOMPARE(audio.readAll(), QByteArray("# timecode format v2\r\n1000\r\n1021.333333\r\n1042.666666\r\n1064\r\n"));
}

void tst_GapAnalysis::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray trackList = tracks({trackEntry(Video, 1, FrameOf25)});
    const QByteArray goodCluster = cluster(0, simpleBlock(Video, 0));
    QTest::newRow("first element not EBML") << segment(info(1000000, 1.0) + trackList + goodCluster);
    QTest::newRow("no Segment after the header") << header() + info(1000000, 1.0) + segment(trackList);
    QTest::newRow("no Info") << header() + segment(trackList + goodCluster);
    QTest::newRow("no Tracks") << header() + segment(info(1000000, 1.0) + goodCluster);
    QTest::newRow("Segment of unknown size")
        << header() + unknownSizeElement("18538067", info(1000000, 1.0) + trackList + goodCluster);
    QTest::newRow("Cluster of unknown size")
        << header() + segment(info(1000000, 1.0) + trackList + unknownSizeElement("1F43B675", uinteger("E7", 0)));
    QTest::newRow("size byte 0")
        << header() + segment(info(1000000, 1.0) + trackList + element("1F43B675", bytes("E7 00 00")));
    QTest::newRow("block of an undeclared track")
        << header() + segment(info(1000000, 1.0) + trackList + cluster(0, simpleBlock(5, 0)));
    QTest::newRow("audio only")
        << header() + segment(info(1000000, 1.0) + tracks({trackEntry(Audio, 2)}) + cluster(0, simpleBlock(Audio, 0)));
    QTest::newRow("empty file") << QByteArray();
}

void tst_GapAnalysis::failures()
{
    QFETCH(QByteArray, content);
    bool ok = true;
    const auto analyser = analyse(content, ok);
    QVERIFY(!ok);
    QVERIFY(!analyser->FailureReason.isEmpty());
    QCOMPARE(tempEntries(), QStringList());
}

void tst_GapAnalysis::truncatedAtEveryLength()
{
    const QByteArray content = videoFile(videoClusters("0:0,40,80|120:0,40|1000:0|1040:0,40"));
    bool ok = false;
    analyse(content, ok);
    QVERIFY(ok);
    // The frame bytes of the last block are never read, so only a cut before them fails.
    const int unreadTail = 4;
    for (int length = 0; length < content.size(); ++length) {
        analyse(content.left(length), ok);
        QVERIFY2(ok == (length >= content.size() - unreadTail), qPrintable(QString::number(length)));
    }
}

void tst_GapAnalysis::damagedBytesNeverHang()
{
    const QByteArray content = videoFile(videoClusters("0:0,40,80|120:0,40|1000:0|1040:0,40"));
    for (int i = 0; i < content.size(); ++i) {
        for (const char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
            QByteArray damaged = content;
            damaged[i] = value;
            bool ok = false;
            analyse(damaged, ok);
        }
    }
}

void tst_GapAnalysis::progressFromDuration()
{
    const QByteArray content = header() + segment(info(1000000, 4000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + videoClusters("0:0|1000:0|2000:0"));
    QList<float> progress;
    OnAnalyseProgress = [&progress](float percent) { progress << percent; };
    bool ok = false;
    analyse(content, ok);
    QVERIFY(ok);
    QCOMPARE(progress, (QList<float>{0.0f, 25.0f, 50.0f}));
}

void tst_GapAnalysis::progressWithoutDuration()
{
    // Live and interrupted recordings have no Duration: progress follows the place in the file.
    const QByteArray content = header() + segment(info(1000000, std::nullopt) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + videoClusters("0:0,40|80:0,40|160:0,40"));
    QList<float> progress;
    OnAnalyseProgress = [&progress](float percent) { progress << percent; };
    bool ok = false;
    const auto analyser = analyse(content, ok);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(progress.size(), 3);
    QVERIFY(progress.at(0) > 0.0f);
    QVERIFY(progress.at(0) < progress.at(1));
    QVERIFY(progress.at(1) < progress.at(2));
    QVERIFY(progress.at(2) < 100.0f);
}

void tst_GapAnalysis::missingTimecodeScaleUsesDefault()
{
    // One 40 ms frame between the last block and the next cluster: with the default scale the
    // frame is counted and a tolerance of 1 finds nothing.
    const QByteArray content = header() + segment(info(std::nullopt, 4000.0) + tracks({trackEntry(Video, 1, FrameOf25)})
                                                  + videoClusters("0:0,960|1000:0"));
    OnAnalyseProgress = [](float) {};
    bool ok = false;
    const auto analyser = analyse(content, ok, 1);
    QVERIFY2(ok, qPrintable(analyser->FailureReason));
    QCOMPARE(analyser->TimecodeScale, 0);
    QCOMPARE(analyser->GapCount, 0);
}

void tst_GapAnalysis::abortStopsAtNextElement()
{
    const QByteArray content = videoFile(videoClusters("0:0,40|80:0,40|160:0,40"));
    int pumps = 0;
    OnPumpMessages = [&pumps] {
        if (++pumps == 12)
            AnalysisAborted = true;
    };
    bool ok = true;
    const auto analyser = analyse(content, ok);
    QVERIFY(!ok);
    QVERIFY(AnalysisAborted);
    QCOMPARE(pumps, 12);
    QCOMPARE(tempEntries(), QStringList());
}

void tst_GapAnalysis::abortFlagClearedAtStart()
{
    AnalysisAborted = true;
    bool ok = false;
    analyse(videoFile(videoClusters("0:0")), ok);
    QVERIFY(ok);
    QVERIFY(!AnalysisAborted);
}

void tst_GapAnalysis::timestampFileReplacesSymlinkWithoutFollowing()
{
    const QString victim = FDir->filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    const QString target = QDir(FTemp).filePath(QStringLiteral("film_track0.txt"));
    QVERIFY(QFile::link(victim, target));

    bool ok = false;
    analyse(videoFile(videoClusters("0:0")), ok);
    QVERIFY(ok);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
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
    const bool writtenAtRoot = QFile::remove(atRoot);
    QVERIFY(!ok);
    QVERIFY(!writtenAtRoot);
    QVERIFY(!analyser.FailureReason.isEmpty());
    QCOMPARE(analyser.GapCount, 0);
}

QTEST_GUILESS_MAIN(tst_GapAnalysis)
#include "tst_gapanalysis.moc"
