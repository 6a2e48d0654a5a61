/*
 * Runs the same analysis alone and side by side on two threads, and requires equal findings.
 * initTestCase makes the recordings, analyse() turns one run into a Finding of plain comparable
 * values, and the tests compare these once both threads are joined. Each concurrent run has its
 * own analyser, TRunControl and working folder; the threads share only the input files and the
 * parent temporary folder.
 */
#include "matroska/uMatroska.h"

#include "TestProcess.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <sys/stat.h>

// Two analyses at once in one process, each on its own thread with its own control, give what
// each gives alone: the analyser keeps all its state to itself. Real files made by ffmpeg and
// mkvmerge, long enough for the walks to overlap.
class tst_ConcurrentAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAsAlone_data();
    void sameAsAlone();
    void cancelStopsOnlyItsOwn();

private:
    QString media(const QString &name) const { return FMedia.filePath(name); }

    QTemporaryDir FMedia;
    // Parent of the folders that MakeOwnFolder creates, one for each analysis.
    QString FTemp;
};

namespace {

// What an analysis found, as comparable values: the gaps, the backward jumps and every track's
// times in file order.
struct Finding
{
    // Stays false when no working folder could be made, or when the analysis failed or was
    // cancelled.
    bool Analysed = false;
    QStringList Gaps;
    QStringList BackJumps;
    QList<std::vector<int64_t>> Times;
    // The last fraction reported through the control's Progress, which shows whether a control
    // heard its own run.
    double LastProgress = 0;
};

Finding analyse(const QString &file, const QString &temp, TRunControl &control)
{
    Finding finding;
    TAnalyseFichierMKV analyser(file);
    analyser.Control = &control;
    // The callback refers to the local finding, so a control used for a second run needs this
    // fresh assignment before its analysis starts.
    control.Progress = [&finding](double fraction) { finding.LastProgress = fraction; };
    const QString folder = analyser.MakeOwnFolder(temp);
    // An empty folder name means that none could be made; the analysis is then skipped and the
    // finding stays empty.
    finding.Analysed = !folder.isEmpty() && analyser.Analyse(folder, 500);
    for (const TGap &gap : analyser.Result().Gaps) {
        // As text, a difference shows up readable in the output of QCOMPARE.
        finding.Gaps << QStringLiteral("%1-%2 removes %3 kept by %4")
                            .arg(TimeText(gap.Start), TimeText(gap.End)).arg(gap.Removed).arg(gap.KeptBy);
    }
    for (const TBackJump &jump : analyser.Result().BackJumps)
        finding.BackJumps << QStringLiteral("%1-%2").arg(jump.End).arg(jump.Next);
    for (const auto &track : analyser.Tracks)
        finding.Times << track->Times;
    return finding;
}

using testprocess::make;

}

void tst_ConcurrentAnalysis::initTestCase()
{
    // Checked first, so that a missing tool is reported by name and not as a failed recording.
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FTemp = FMedia.filePath(QStringLiteral("temp"));
    // The shifts add up: in jumps.mkv a frame at 40 s lands at 47 s. In frozen_ffmpeg.mkv the
    // picture at 35 s (35 + 2 - 5) and the sound at 37 s (37 - 5) both land at 32 s, so the two
    // tracks go back together.
    QVERIFY(mkdir(QFile::encodeName(FTemp).constData(), 0700) == 0);
    // Two jumps forward of 3 and 4 s, B-frames, as ffmpeg writes them.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=60",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60",
        "-filter_complex", "[0:v]setpts='PTS+if(gte(T,20),3/TB,0)+if(gte(T,40),4/TB,0)'[v];"
                           "[1:a]asetpts='PTS+if(gte(T,20),3/TB,0)+if(gte(T,40),4/TB,0)'[a]",
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2",
        "-c:a", "aac", "-b:a", "64k", media("jumps.mkv")}));
    // The picture stops for 2 s while the sound goes on, then time goes back 5 s; remuxed by
    // mkvmerge.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y",
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=50",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=52",
        "-filter_complex", "[0:v]setpts='PTS+if(gte(T,15),2/TB,0)-if(gte(T,35),5/TB,0)'[v];"
                           "[1:a]asetpts='PTS-if(gte(T,37),5/TB,0)'[a]",
        "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
        "-c:a", "aac", "-b:a", "64k", media("frozen_ffmpeg.mkv")}));
    QVERIFY(make("mkvmerge", {"-q", "-o", media("frozen.mkv"), media("frozen_ffmpeg.mkv")}));
}

void tst_ConcurrentAnalysis::sameAsAlone_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("two different recordings") << "jumps.mkv" << "frozen.mkv";
    // Both threads read the same file here, so only the analysers and their folders differ.
    QTest::newRow("one recording twice") << "jumps.mkv" << "jumps.mkv";
    QTest::newRow("a recording and its remux") << "frozen_ffmpeg.mkv" << "frozen.mkv";
}

void tst_ConcurrentAnalysis::sameAsAlone()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // One control serves both runs, since they follow one another.
    TRunControl aloneControl;
    const Finding firstAlone = analyse(media(first), FTemp, aloneControl);
    const Finding secondAlone = analyse(media(second), FTemp, aloneControl);
    QVERIFY(firstAlone.Analysed && secondAlone.Analysed);
    // Recordings without gaps would make the comparisons below pass on empty lists.
    QVERIFY(!firstAlone.Gaps.isEmpty() && !secondAlone.Gaps.isEmpty());

    TRunControl firstControl;
    TRunControl secondControl;
    Finding firstTogether;
    Finding secondTogether;
    // Plain threads: a ThreadSanitizer build sees every synchronisation between them.
    std::thread one([&] { firstTogether = analyse(media(first), FTemp, firstControl); });
    std::thread two([&] { secondTogether = analyse(media(second), FTemp, secondControl); });
    // Both joins come before any check: they make the findings ready to read, and a QVERIFY that
    // returned with a thread still running would end the program in the destructor of std::thread.
    one.join();
    two.join();

    QVERIFY(firstTogether.Analysed && secondTogether.Analysed);
    QCOMPARE(firstTogether.Gaps, firstAlone.Gaps);
    QCOMPARE(secondTogether.Gaps, secondAlone.Gaps);
    QCOMPARE(firstTogether.BackJumps, firstAlone.BackJumps);
    QCOMPARE(secondTogether.BackJumps, secondAlone.BackJumps);
    // The sizes must agree before the loops below use one list's index on the other.
    QCOMPARE(firstTogether.Times.size(), firstAlone.Times.size());
    QCOMPARE(secondTogether.Times.size(), secondAlone.Times.size());
    for (int i = 0; i < firstAlone.Times.size(); ++i)
        QVERIFY2(firstTogether.Times.at(i) == firstAlone.Times.at(i), qPrintable(QStringLiteral("track %1").arg(i)));
    for (int i = 0; i < secondAlone.Times.size(); ++i)
        QVERIFY2(secondTogether.Times.at(i) == secondAlone.Times.at(i), qPrintable(QStringLiteral("track %1").arg(i)));
    // Each control heard its own walk to its last stretch.
    QVERIFY(firstTogether.LastProgress > 0.9);
    QVERIFY(secondTogether.LastProgress > 0.9);
}

void tst_ConcurrentAnalysis::cancelStopsOnlyItsOwn()
{
    TRunControl aloneControl;
    const Finding alone = analyse(media("jumps.mkv"), FTemp, aloneControl);
    TRunControl stopped;
    // Set before the thread starts, so the outcome does not depend on how fast either walk runs.
    stopped.Cancel = true;
    TRunControl running;
    Finding cancelled;
    Finding finished;
    std::thread one([&] { cancelled = analyse(media("jumps.mkv"), FTemp, stopped); });
    std::thread two([&] { finished = analyse(media("jumps.mkv"), FTemp, running); });
    one.join();
    two.join();
    QVERIFY(!cancelled.Analysed);
    QVERIFY(finished.Analysed);
    // The same file was cancelled in the other thread, and this run must still find everything.
    QCOMPARE(finished.Gaps, alone.Gaps);
}

// No window is needed, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(tst_ConcurrentAnalysis)
#include "tst_concurrentanalysis.moc"
