/*
 * Drives a TQueue widget from outside on real recordings and reads the outcome from its model, its
 * summary text, its signals and the files on disk. Three films are encoded once for the whole run;
 * before each test, and each data row of a test, a new work folder is filled with copies of them,
 * so a test may write, stop or delete freely. A test hands over FSettings, names the folder with
 * Add, and waits in the event loop until Busy() is false before it looks at rows or asks for
 * repairs. That wait matters because analyses and repairs go on after the calls that start them
 * have returned.
 */
#include "workflow/uQueue.h"

#include "matroska/RepairFiles.h"

#include "platform/FileNames.h"

#include "TestProcess.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The queue on real files made by ffmpeg and mkvmerge: it fills from a folder, analyses every
// recording in the background, repairs the rows asked for one at a time, and stops on request
// leaving no partial file.
class tst_Queue : public QObject
{
    Q_OBJECT

private slots:
    // Encodes the shared films once. A failed check here makes Qt Test skip the test functions,
    // since none can work without the films.
    void initTestCase();
    // Qt Test runs this before each test function and before each data row, so changes a test
    // makes to FSettings or the films folder do not reach the next.
    void init();
    void fillsFromFolder_data();
    void fillsFromFolder();
    void repairsSelectedRows();
    void repairsAllWithGaps();
    void stopLeavesNothingPartial();
    void stoppedRowsComeBack();
    void rowReport();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void copyAlreadyThere_data();
    void copyAlreadyThere();
    void repairedOnceInASession();
    void rowActions();
    void emptyFolder();
    void toleranceChange();

private:
    QString media(const QString &name) const { return FMedia.filePath(name); }
    // The films folder: two with a gap, one without, one broken, a text, a subfolder.
    void fillFolder();
    void select(TQueue &queue, const QStringList &names);
    // Returns -1 when no row has the name.
    int rowOf(const TQueue &queue, const QString &name) const;

    // Holds the encoded films for the life of the test object; tests work on copies and never
    // write here.
    QTemporaryDir FMedia;
    // Replaced before each test. It holds the films, temp and save folders, and whatever else a
    // test creates.
    std::unique_ptr<QTemporaryDir> FWork;
    QString FFolder;
    // A test changes these before passing them to its queue; init() puts them back to the defaults
    // used here.
    TJobSettings FSettings;
};

namespace {

// Nanoseconds as the milliseconds the checks here count in.
double ms(int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

using testprocess::film;
using testprocess::make;

// Lists the files below a folder as sorted relative paths, such as "sub/c_gap.mkv", so two
// listings can be compared directly. Hidden files are included, so a leftover under a dotted
// temporary name would show up too.
QStringList files(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

}

void tst_Queue::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    // The third number is the length of the gap in seconds: 2 here, 3 in the next film, 0 in the
    // plain one. The expected durations in the tests below depend on these values.
    QVERIFY(make("ffmpeg", film(8, 3, 2, media("gap2.mkv"))));
    QVERIFY(make("ffmpeg", film(6, 3, 3, media("gap3.mkv"))));
    QVERIFY(make("ffmpeg", film(5, 3, 0, media("plain.mkv"))));
    // The number of parallel analyses follows the machine within 1 to 4: 2 threads give 2, 16 give
    // 4.
    QCOMPARE(TQueue::AnalysesAtOnce(), qBound(1, QThread::idealThreadCount(), 4));
}

void tst_Queue::init()
{
    // The new folder is made first, then the assignment destroys the previous one, which deletes
    // that folder from the disk.
    FWork = std::make_unique<QTemporaryDir>();
    QVERIFY(FWork->isValid());
    FFolder = FWork->filePath(QStringLiteral("films"));
    FSettings = TJobSettings();
    FSettings.TempFolder = FWork->filePath(QStringLiteral("temp"));
    // Only the temporary folder is created, readable by its owner alone. The save folder below is
    // just named, so the repairs that write there also show that it gets created.
    QVERIFY(mkdir(QFile::encodeName(FSettings.TempFolder).constData(), 0700) == 0);
    FSettings.Mkvmerge = QStringLiteral("/usr/bin/mkvmerge");
    // Repairs go to SaveFolder under the input's own name. Tests that set this to true get them
    // beside the input instead, with "_fixed" added to the name.
    FSettings.SameFolder = false;
    FSettings.SaveFolder = FWork->filePath(QStringLiteral("out"));
    fillFolder();
}

// Leaves five files, four of them .mkv. Add() on this folder is therefore expected to return 4,
// and the file counts in the tests start from 5; a file added here changes both.
void tst_Queue::fillFolder()
{
    // Creates the films folder as well as its subfolder, so it has to come before the copies.
    QVERIFY(QDir().mkpath(FFolder + QStringLiteral("/sub")));
    QVERIFY(QFile::copy(media("gap2.mkv"), FFolder + QStringLiteral("/a_gap.mkv")));
    QVERIFY(QFile::copy(media("plain.mkv"), FFolder + QStringLiteral("/b_plain.mkv")));
    QVERIFY(QFile::copy(media("gap3.mkv"), FFolder + QStringLiteral("/sub/c_gap.mkv")));
    QFile broken(FFolder + QStringLiteral("/d_broken.mkv"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no recording here");
    broken.close();
    QFile notes(FFolder + QStringLiteral("/notes.txt"));
    // Opening for writing is enough to create the file; it stays empty.
    QVERIFY(notes.open(QIODevice::WriteOnly));
}

// Finds a row by searching the model's jobs for the file name without its folder, so "c_gap.mkv"
// finds the one in the subfolder. Sorting and removing rows change the numbers, so call it again
// after either instead of keeping an old result.
int tst_Queue::rowOf(const TQueue &queue, const QString &name) const
{
    const auto &jobs = queue.Model()->Jobs();
    for (size_t i = 0; i < jobs.size(); ++i) {
        // The first match wins, which is enough as long as no two films in the folder tree share a
        // name.
        if (QFileInfo(jobs[i]->FileName).fileName() == name)
            return int(i);
    }
    return -1;
}

// Makes the named rows the whole selection, as a user would by clicking them. It goes through the
// selection model, which leaves the current row alone, so it does not ask for a report the way
// setCurrentIndex() does.
void tst_Queue::select(TQueue &queue, const QStringList &names)
{
    queue.View()->clearSelection();
    for (const QString &name : names) {
        const QModelIndex index = queue.Model()->index(rowOf(queue, name), 0);
        queue.View()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void tst_Queue::fillsFromFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("gaps");
    QTest::addColumn<double>("removed");
    QTest::newRow("a gap of 2 s") << "a_gap.mkv" << int(TQueueJob::Analysed) << 1 << 2000.0;
    QTest::newRow("no gap") << "b_plain.mkv" << int(TQueueJob::Analysed) << 0 << 0.0;
    QTest::newRow("a gap of 3 s, in a subfolder") << "c_gap.mkv" << int(TQueueJob::Analysed) << 1 << 3000.0;
    QTest::newRow("no recording") << "d_broken.mkv" << int(TQueueJob::Failed) << 0 << 0.0;
}

// Each data row fills a queue of its own and checks one file in detail, while the counts and the
// summary text cover all four files each time.
void tst_Queue::fillsFromFolder()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(int, gaps);
    QFETCH(double, removed);
    TQueue queue;
    queue.SetSettings(FSettings);
    // The spy is attached before Add() so that the signal cannot be missed, however early it
    // comes.
    QSignalSpy idle(&queue, &TQueue::Idle);
    QCOMPARE(queue.Add({FFolder}), 4);
    QCOMPARE(queue.Model()->rowCount(), 4);
    // Runs the event loop until the analyses are done, which lets their results reach the model.
    // The 60 s are only an upper limit; the wait ends as soon as Busy() is false.
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    QVERIFY(!idle.isEmpty());
    // Named again, nothing is analysed twice.
    QCOMPARE(queue.Add({FFolder, FFolder + QStringLiteral("/a_gap.mkv")}), 0);

    const int row = rowOf(queue, name);
    QVERIFY(row >= 0);
    const TQueueJob &job = *queue.Model()->Job(row);
    QCOMPARE(int(job.Status), status);
    QCOMPARE(job.Summary.Gaps, gaps);
    // The 50 ms margin is for the sound: the last sound frame before a gap plays a little into it,
    // so slightly less than the nominal 2000 or 3000 ms is removed.
    QVERIFY(qAbs(ms(job.Summary.Removed) - removed) < 50);
    // A reason is given exactly when the row failed.
    QCOMPARE(job.Reason.isEmpty(), status != TQueueJob::Failed);
    const QString shownGaps = queue.Model()->index(row, TQueueModel::GapsColumn).data().toString();
    // A failed row shows an empty cell, although its Summary.Gaps is 0 like that of the plain
    // film, whose cell shows "0". This keeps "not known" apart from "none found".
    QCOMPARE(shownGaps, status == TQueueJob::Failed ? QString() : QString::number(gaps));
    // 5 s of holes in the picture, less the few milliseconds the last sound frame before each plays.
    QVERIFY2(queue.SummaryText().startsWith(QStringLiteral("3 analysé(s), 2 avec des gaps (0:00:04.9")), qPrintable(queue.SummaryText()));
    // The summary names the failed file and goes on with its reason, so only the beginning of that
    // part is compared.
    QVERIFY(queue.SummaryText().contains(QStringLiteral("1 en échec : d_broken.mkv : ")));
}

void tst_Queue::repairsSelectedRows()
{
    TQueue queue;
    queue.SetSettings(FSettings);
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // The broken and the plain rows have nothing to repair; of the selection only a_gap is.
    select(queue, {"a_gap.mkv", "b_plain.mkv", "d_broken.mkv"});
    queue.RepairSelected();
    // Busy at once, before the event loop runs again. Without this, the wait below could pass
    // without any repair having started.
    QVERIFY(queue.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    const TQueueJob &repaired = *queue.Model()->Job(rowOf(queue, "a_gap.mkv"));
    QVERIFY2(repaired.Status == TQueueJob::Repaired, qPrintable(repaired.Reason));
    // With SameFolder off, the repaired file keeps the input's name inside the save folder.
    QCOMPARE(repaired.OutputFile, FSettings.SaveFolder + QStringLiteral("/a_gap.mkv"));
    QVERIFY(qAbs(ms(repaired.RepairRemoved) - 2000) < 50);
    // This one has a gap too but was not selected, so it must still be waiting as analysed.
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "c_gap.mkv"))->Status), int(TQueueJob::Analysed));
    QCOMPARE(files(FSettings.SaveFolder), QStringList{"a_gap.mkv"});
    // The repair reports a little less than 2 s removed, for the same reason as the analysis, so
    // the text begins with 1.9.
    QVERIFY2(queue.SummaryText().contains(QStringLiteral("1 réparé(s) (0:00:01.9")), qPrintable(queue.SummaryText()));

    // The file written has no gap left.
    TAnalyseFichierMKV check(repaired.OutputFile);
    QVERIFY(check.Analyse(check.MakeOwnFolder(FSettings.TempFolder), 500));
    QCOMPARE(int(check.Result().Gaps.size()), 0);
}

void tst_Queue::repairsAllWithGaps()
{
    TQueue queue;
    queue.SetSettings(FSettings);
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    queue.RepairAllWithGaps();
    // One at a time: while one repairs, the other waits.
    int repairing = 0;
    // The event loop has not run since the repairs were asked for, so this sees the very first
    // state: one row repairing and the other still waiting.
    for (const auto &job : queue.Model()->Jobs())
        repairing += job->Status == TQueueJob::Repairing ? 1 : 0;
    QCOMPARE(repairing, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // The save folder is flat: the film from "sub" is written directly into it, without its
    // subfolder.
    QCOMPARE(files(FSettings.SaveFolder), (QStringList{"a_gap.mkv", "c_gap.mkv"}));
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "b_plain.mkv"))->Status), int(TQueueJob::Analysed));
}

void tst_Queue::stopLeavesNothingPartial()
{
    // The muxer writes the whole file under its temporary name, says so and lingers: stopped
    // there, the queue leaves no file written and starts no other repair.
    const QString muxer = FWork->filePath(QStringLiteral("bin/mkvmerge"));
    // The marker lies outside the films folder, so it does not count in the listings compared
    // below.
    const QString marker = FWork->filePath(QStringLiteral("muxing"));
    QVERIFY(QDir().mkpath(QFileInfo(muxer).path()));
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script passes --version and -J straight to the real tool. Any other call muxes
    // completely, reports 50%, creates the marker and then sleeps. The last exec replaces the
    // shell with sleep, so ending the process started by the queue ends the sleep itself and
    // leaves no child behind.
    script.write(QStringLiteral("#!/bin/sh\ncase \"$1\" in --version|-J) exec /usr/bin/mkvmerge \"$@\";; esac\n"
                                "/usr/bin/mkvmerge \"$@\" >/dev/null || exit 2\necho 'Progress: 50%'\n"
                                "touch '%1'\nexec sleep 30\n").arg(marker).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FSettings.Mkvmerge = muxer;
    // The output goes into the films folder, where an abandoned file would show in the listing.
    FSettings.SameFolder = true;
    // The cut runs the muxer on any file; the weld of a clean one needs none.
    FSettings.Mode = TRepairMode::Cut;

    TQueue queue;
    queue.SetSettings(FSettings);
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // Taken after the analyses and before the repairs, so any difference at the end comes from the
    // stopped repairs.
    const QStringList before = files(FFolder);
    queue.RepairAllWithGaps();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 60000);
    // The reference stays on the row's own object, which the queue updates in place, so Progress
    // and Status below are read as they change.
    const TQueueJob &first = *queue.Model()->Job(rowOf(queue, "a_gap.mkv"));
    // The marker and the progress line travel separately: the marker can be on disk before the
    // line has been read, so this needs a wait of its own.
    QTRY_COMPARE(first.Progress, 50);
    QCOMPARE(queue.Model()->index(rowOf(queue, "a_gap.mkv"), TQueueModel::StatusColumn).data(TQueueModel::ProgressRole).toInt(), 50);
    // The muxer's output is there, under its temporary name.
    QCOMPARE(files(FFolder).size(), before.size() + 1);
    queue.Stop();
    // The limit of 20 s is below the script's sleep of 30 s, so the queue can only pass by ending
    // the muxer, not by waiting for it to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 20000);
    QCOMPARE(int(first.Status), int(TQueueJob::Stopped));
    // This repair was still waiting for its turn; it is marked stopped as well, rather than
    // started or put back to analysed.
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "c_gap.mkv"))->Status), int(TQueueJob::Stopped));
    QCOMPARE(files(FFolder), before);
}

void tst_Queue::stoppedRowsComeBack()
{
    TQueue queue;
    queue.SetSettings(FSettings);
    queue.Add({FFolder});
    // Stopped straight after Add(). How many rows this catches is not fixed, so the test asks for
    // at least one and uses the number it counted from there on.
    queue.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    int stopped = 0;
    for (const auto &job : queue.Model()->Jobs())
        stopped += job->Status == TQueueJob::Stopped ? 1 : 0;
    QVERIFY(stopped > 0);
    // Named again, the stopped rows are analysed again; the rest stay as they were.
    QCOMPARE(queue.Add({FFolder}), stopped);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // The stopped rows were taken up again in place; naming the folder a second time added no
    // duplicates.
    QCOMPARE(queue.Model()->rowCount(), 4);
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "c_gap.mkv"))->Status), int(TQueueJob::Analysed));
}

void tst_Queue::rowReport()
{
    TQueue queue;
    queue.SetSettings(FSettings);
    QSignalSpy reports(&queue, &TQueue::ReportRequested);
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // Making a row current is what asks for its report, so the test needs no click.
    queue.View()->setCurrentIndex(queue.Model()->index(rowOf(queue, "c_gap.mkv"), 0));
    QCOMPARE(reports.size(), 1);
    // The signal carries the job as a shared pointer and a flag that is false for a report of the
    // analysis and true for one of a finished repair, as namesNotUtf8() checks.
    const auto job = reports.at(0).at(0).value<std::shared_ptr<TRecordingJob>>();
    QVERIFY(job && job->Analysis());
    QCOMPARE(QFileInfo(job->FileName()).fileName(), QStringLiteral("c_gap.mkv"));
    QCOMPARE(int(job->Analysis()->Result().Gaps.size()), 1);
    QVERIFY(!reports.at(0).at(1).toBool());
    // A row that failed has no report to show.
    queue.View()->setCurrentIndex(queue.Model()->index(rowOf(queue, "d_broken.mkv"), 0));
    QCOMPARE(reports.size(), 1);
}

void tst_Queue::namesNotUtf8_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QByteArray>("written");
    // The expected path is relative to the work folder. A \x escape takes in as many hex digits as
    // follow it, so the next character must not be one: "o", "_" and "." end it here, while an "a"
    // to "f" would need the literal to be split.
    QTest::newRow("beside the input") << true << QByteArray("films/Vid\xe9os/caf\xe9_fixed.mkv");
    QTest::newRow("in the save folder") << false << QByteArray("out/caf\xe9.mkv");
}

// A folder of an old disk, its names in Latin-1: each is listed, analysed and repaired under
// its own bytes, and nothing else is left beside it.
void tst_Queue::namesNotUtf8()
{
    QFETCH(bool, sameFolder);
    QFETCH(QByteArray, written);
    const QByteArray work = QFile::encodeName(FWork->path()) + '/';
    const QByteArray folder = work + "films/Vid\xe9os";
    // The names go to the system calls as raw bytes, because a lone \xe9 is not valid UTF-8 and
    // would not survive the way through QString and QFile.
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QFile film(media("gap2.mkv"));
    QVERIFY(film.open(QIODevice::ReadOnly));
    const QByteArray content = film.readAll();
    const int fd = ::open((folder + "/caf\xe9.mkv").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // A single write has to take the whole film; a short one fails here rather than leaving a
    // truncated recording to be analysed.
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
    FSettings.SameFolder = sameFolder;

    TQueue queue;
    queue.SetSettings(FSettings);
    // The four usual films and the one just written.
    QCOMPARE(queue.Add({FFolder}), 5);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // The name made from bytes must turn back into the same bytes, or neither this lookup nor the
    // comparison of job.FileName below would hold.
    const int row = rowOf(queue, platform::fileNameFromBytes("caf\xe9.mkv"));
    QVERIFY(row >= 0);
    const TQueueJob &job = *queue.Model()->Job(row);
    QCOMPARE(platform::fileNameBytes(job.FileName), folder + "/caf\xe9.mkv");
    QVERIFY2(job.Status == TQueueJob::Analysed, qPrintable(job.Reason));
    QCOMPARE(job.Summary.Gaps, 1);
    // The row's report names the file, not the link it is read through.
    QSignalSpy reports(&queue, &TQueue::ReportRequested);
    queue.View()->setCurrentIndex(queue.Model()->index(row, 0));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(RecordingName(*reports.at(0).at(0).value<std::shared_ptr<TRecordingJob>>()->Analysis()), job.FileName);
    select(queue, {platform::fileNameFromBytes("caf\xe9.mkv")});
    queue.RepairSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    QVERIFY2(job.Status == TQueueJob::Repaired, qPrintable(job.Reason));
    QCOMPARE(platform::fileNameBytes(job.OutputFile), work + written);
    // The row is still the current one, so the end of its repair asks for a report again, without
    // the current row having moved.
    QCOMPARE(reports.size(), 2);
    const auto repairedReport = reports.at(1).at(0).value<std::shared_ptr<TRecordingJob>>();
    QVERIFY(reports.at(1).at(1).toBool());
    QCOMPARE(RecordingName(*repairedReport->Analysis()), job.FileName);
    QCOMPARE(repairedReport->Outcome().OutputFile, job.OutputFile);

    QList<QByteArray> names;
    const QByteArray outputFolder = (work + written).left((work + written).lastIndexOf('/'));
    // Read with readdir() to get the raw bytes of the names, which files() could not return
    // faithfully.
    DIR *dir = ::opendir(outputFolder.constData());
    QVERIFY(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    // readdir() gives no particular order. By bytes "." sorts before "_", so the input comes
    // before its "_fixed" copy, as the expected list has it.
    std::sort(names.begin(), names.end());
    const QByteArray output = written.mid(written.lastIndexOf('/') + 1);
    // Beside the input there are exactly the input and its copy; in the save folder there is the
    // copy alone.
    QCOMPARE(names, sameFolder ? (QList<QByteArray>{"caf\xe9.mkv", output}) : QList<QByteArray>{output});
    const std::unique_ptr<TAnalyseFichierMKV> check = OpenRecording(job.OutputFile);
    QVERIFY(check->Analyse(check->MakeOwnFolder(FSettings.TempFolder), 500));
    QCOMPARE(int(check->Result().Gaps.size()), 0);
    // Qt's own removal does not see the names it cannot decode.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), FWork->path()}), 0);
}

namespace {

// A file that cannot be opened reads as empty, so a missing copy compares as different from the
// old text instead of ending the test.
QByteArray contentOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

}

void tst_Queue::copyAlreadyThere_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("oldCopyKept");
    QTest::newRow("keep both") << int(TCopyChoice::KeepBoth) << int(TQueueJob::Repaired) << "a_gap_fixed_001.mkv" << true;
    QTest::newRow("replace") << int(TCopyChoice::Replace) << int(TQueueJob::Repaired) << "a_gap_fixed.mkv" << false;
    QTest::newRow("skip") << int(TCopyChoice::Skip) << int(TQueueJob::Skipped) << "a_gap_fixed.mkv" << true;
}

void tst_Queue::copyAlreadyThere()
{
    QFETCH(int, choice);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(bool, oldCopyKept);
    // The name a repair of a_gap.mkv beside its input would take, which forces the choice.
    const QString oldCopy = FFolder + QStringLiteral("/a_gap_fixed.mkv");
    QFile old(oldCopy);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older copy");
    old.close();
    FSettings.SameFolder = true;

    TQueue queue;
    queue.SetSettings(FSettings);
    QList<QStringList> asked;
    // The question gets the list of copies found and returns one choice for them. Each call is
    // recorded, so the test sees both how often it was asked and about which files.
    queue.SetCopyQuestion([&asked, choice](const QStringList &copies) {
        asked << copies;
        return TCopyChoice(choice);
    });
    // The copy is no row of its own.
    QCOMPARE(queue.Add({FFolder}), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    queue.RepairAllWithGaps();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // Asked once, for the one copy there; the other recording is repaired as ever.
    QCOMPARE(asked, QList<QStringList>{QStringList{oldCopy}});
    const TQueueJob &job = *queue.Model()->Job(rowOf(queue, "a_gap.mkv"));
    QVERIFY2(int(job.Status) == status, qPrintable(queue.Model()->StatusText(job)));
    // A skipped row also has an output file: the copy that was already there.
    QCOMPARE(job.OutputFile, FFolder + QLatin1Char('/') + output);
    QCOMPARE(contentOf(oldCopy) == "an older copy", oldCopyKept);
    QCOMPARE(QFileInfo::exists(FFolder + QStringLiteral("/a_gap_fixed_001.mkv")), choice == int(TCopyChoice::KeepBoth));
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "c_gap.mkv"))->Status), int(TQueueJob::Repaired));
    // After a skip, the output file is still the short text written above, which is no recording
    // to analyse.
    if (status == TQueueJob::Repaired) {
        TAnalyseFichierMKV check(job.OutputFile);
        QVERIFY(check.Analyse(check.MakeOwnFolder(FSettings.TempFolder), 500));
        QCOMPARE(int(check.Result().Gaps.size()), 0);
    }
    // Nothing is left behind: no partial file, no second copy.
    QCOMPARE(files(FFolder).size(), 7 + (choice == int(TCopyChoice::KeepBoth) ? 1 : 0));
}

void tst_Queue::repairedOnceInASession()
{
    FSettings.SameFolder = true;
    TQueue queue;
    queue.SetSettings(FSettings);
    int asked = 0;
    queue.SetCopyQuestion([&asked](const QStringList &) {
        ++asked;
        return TCopyChoice::KeepBoth;
    });
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    queue.RepairAllWithGaps();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    const QStringList written = files(FFolder);

    // The folder opened again lists no copy, and its repairs are the ones already made.
    queue.Clear();
    QCOMPARE(queue.Model()->rowCount(), 0);
    QCOMPARE(queue.Add({FFolder}), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    queue.RepairAllWithGaps();
    // Nothing was started at all: both rows with gaps are settled from what the queue remembers.
    QVERIFY(!queue.Busy());
    // Zero after both rounds: the first found no copy in its way, and the second recognised its
    // own.
    QCOMPARE(asked, 0);
    QCOMPARE(files(FFolder), written);
    const TQueueJob &job = *queue.Model()->Job(rowOf(queue, "a_gap.mkv"));
    QCOMPARE(int(job.Status), int(TQueueJob::AlreadyRepaired));
    QCOMPARE(job.OutputFile, FFolder + QStringLiteral("/a_gap_fixed.mkv"));
    QCOMPARE(queue.Model()->StatusText(job), QStringLiteral("Déjà réparé : a_gap_fixed.mkv (aucune nouvelle copie)"));

    // Another mode is another repair: the copy there is asked about.
    FSettings.Mode = TRepairMode::Cut;
    queue.SetSettings(FSettings);
    queue.RepairAllWithGaps();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // Asked once for the whole run, although the first round left a copy beside both recordings
    // with gaps.
    QCOMPARE(asked, 1);
    QCOMPARE(queue.Model()->Job(rowOf(queue, "a_gap.mkv"))->OutputFile, FFolder + QStringLiteral("/a_gap_fixed_001.mkv"));
}

void tst_Queue::rowActions()
{
    TQueue queue;
    queue.SetSettings(FSettings);
    queue.resize(900, 400);
    queue.show();
    queue.activateWindow();
    // The key presses below trigger shortcuts, which Qt delivers only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&queue));
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    QTreeView *view = queue.View();
    QStringList menu;
    for (QAction *action : view->actions())
        menu << action->text();
    QCOMPARE(menu, (QStringList{"Afficher le rapport", "Montrer dans le gestionnaire de fichiers", "Réessayer",
                                "Retirer de la liste", "Vider la liste"}));
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);

    // A header click sorts: by gaps, most first; by name again.
    view->sortByColumn(TQueueModel::GapsColumn, Qt::DescendingOrder);
    // Sorting reorders the model itself, so Job(0) is now another file. Two films have one gap
    // each and two rows have none, which makes the first 1 and the last 0.
    QCOMPARE(queue.Model()->Job(0)->Summary.Gaps, 1);
    QCOMPARE(queue.Model()->Job(3)->Summary.Gaps, 0);
    view->sortByColumn(TQueueModel::FileColumn, Qt::DescendingOrder);
    QCOMPARE(QFileInfo(queue.Model()->Job(0)->FileName).fileName(), QStringLiteral("d_broken.mkv"));

    // Retry analyses the failed row again.
    const std::shared_ptr<TQueueJob> broken = queue.Model()->Job(0);
    // Keeping the first attempt alive means its address cannot be reused, so a different pointer
    // below proves that a new job was made.
    const std::shared_ptr<TRecordingJob> firstTry = broken->Job;
    select(queue, {"d_broken.mkv"});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(broken->Job != firstTry);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    QCOMPARE(int(broken->Status), int(TQueueJob::Failed));

    // Delete removes the selected rows; the others stay as they were.
    select(queue, {"d_broken.mkv", "b_plain.mkv"});
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(queue.Model()->rowCount(), 2);
    QCOMPARE(rowOf(queue, "d_broken.mkv"), -1);
    QVERIFY2(queue.SummaryText().startsWith(QStringLiteral("2 analysé(s), 2 avec des gaps")), qPrintable(queue.SummaryText()));
    // Removed, a file comes back when named again.
    QCOMPARE(queue.Add({FFolder}), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    // This shortcut empties the whole list, whatever is selected.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(queue.Model()->rowCount(), 0);
}

void tst_Queue::emptyFolder()
{
    const QString empty = FWork->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    TQueue queue;
    QSignalSpy noReport(&queue, &TQueue::NoReport);
    QCOMPARE(queue.Add({empty}), 0);
    QVERIFY2(queue.Notice().startsWith(QStringLiteral("Le dossier %1 ne contient aucune vidéo (*.mkv").arg(empty)), qPrintable(queue.Notice()));
    // With no rows to count, the notice takes the place of the summary.
    QCOMPARE(queue.SummaryText(), queue.Notice());
    // A folder with recordings says nothing more.
    QCOMPARE(queue.Add({FFolder}), 4);
    QVERIFY(queue.Notice().isEmpty());
    // The analyses just started are of no interest here; they are stopped and waited for before
    // the queue and its folder go.
    queue.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
}

void tst_Queue::toleranceChange()
{
    TQueue queue;
    // The queue gets a function instead of a copy, so the change made to FSettings below reaches
    // it without another call to SetSettings().
    queue.SetSettingsSource([this] { return FSettings; });
    queue.Add({FFolder});
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    const int gap = rowOf(queue, "a_gap.mkv");
    QCOMPARE(queue.Model()->Job(gap)->Summary.Gaps, 1);
    // Over the gap's 2 s, the tolerance leaves it out.
    FSettings.Tolerance = 2500;
    queue.Reanalyse(2500);
    QVERIFY(queue.Busy());
    // The old count disappears as soon as the new analysis is asked for, so an outdated number is
    // not shown meanwhile.
    QCOMPARE(queue.Model()->index(gap, TQueueModel::GapsColumn).data().toString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!queue.Busy(), 60000);
    QCOMPARE(queue.Model()->Job(gap)->Summary.Gaps, 0);
    QCOMPARE(queue.Model()->Job(gap)->Job->Settings.Tolerance, 2500);
    QCOMPARE(queue.Model()->Job(rowOf(queue, "c_gap.mkv"))->Summary.Gaps, 1);
    // The failed row is not analysed again; nothing is once every row has the tolerance.
    QCOMPARE(int(queue.Model()->Job(rowOf(queue, "d_broken.mkv"))->Status), int(TQueueJob::Failed));
    queue.Reanalyse(2500);
    QVERIFY(!queue.Busy());
}

// TQueue is a widget, so this needs the main function that creates a QApplication.
QTEST_MAIN(tst_Queue)
#include "tst_queue.moc"
