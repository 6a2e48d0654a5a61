#include "matroska/MuxerProcess.h"
#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"

#include "EbmlWriter.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// "A-B" per gap, in the texts. "C|A-B" also gives the start of
// the cluster before the hole.
std::vector<TGap> gapList(const QStringList &texts)
{
    // Reads hours:minutes:seconds into nanoseconds; a text without exactly three fields gives 0.
    // For "00:10:05.000" that is (0 * 60 + 10) * 60000 + 5 * 1000 = 605000 ms. The result is
    // rounded to the nearest nanosecond, so that floating point error cannot pull a value just
    // below the millisecond it stands for.
    const auto nanoseconds = [](const QString &text) {
        const QStringList fields = text.split(QLatin1Char(':'));
        const double milliseconds = fields.size() == 3
            ? (fields[0].toDouble() * 60 + fields[1].toDouble()) * 60000 + fields[2].toDouble() * 1000 : 0.0;
        return std::llround(milliseconds * 1e6);
    };
    std::vector<TGap> gaps;
    // Taken by copy because the cluster prefix is cut off the text below.
    for (QString text : texts) {
        TGap gap;
        // Without the prefix the gap keeps the cluster start that TGap gives itself, which is the
        // case of the row with no known cluster.
        if (text.contains(QLatin1Char('|'))) {
            gap.ClusterStart = nanoseconds(text.section(QLatin1Char('|'), 0, 0));
            text = text.section(QLatin1Char('|'), 1);
        }
        gap.Start = nanoseconds(text.section(QLatin1Char('-'), 0, 0));
        gap.End = nanoseconds(text.section(QLatin1Char('-'), 1, 1));
        gaps.push_back(gap);
    }
    return gaps;
}

// Writes a new file or replaces the content of an existing one; the folder must exist already. A
// short write counts as failure.
bool touch(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Frame times in milliseconds at 25 frames a second: steady(3, 9000) gives 9000, 9040 and 9080.
QList<quint64> steady(int count, quint64 from = 0)
{
    QList<quint64> times;
    for (int i = 0; i < count; ++i)
        times << from + quint64(i) * 40;
    return times;
}


}

// The repair of an analysed file: the timestamp files it makes, the muxer run, the judgement of
// the muxer's end and of what it wrote, and the places it writes to. The muxer here is a shell
// script named like the real one, which copies a prepared file to its output.
class tst_Repair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timestampOption_data();
    void timestampOption();
    void partsText_data();
    void partsText();
    void commandLine_data();
    void commandLine();
    void muxerEnd_data();
    void muxerEnd();
    void progressOfAChunk_data();
    void progressOfAChunk();
    void weldTimestampFiles();
    void cutKeepsTheTimesAsTheyAre();
    void twoRepairsInARow();
    void argumentsReachTheMuxerUnchanged();
    void relativeNamesResolvedFromTheCurrentFolder();
    void olderMuxerGetsTimecodes();
    void refused_data();
    void refused();
    void nameTakenMeanwhile();
    void nothingToRemove();
    void interruptedRun();
    void ownFolder_data();
    void ownFolder();
    void outputFile_data();
    void outputFile();
    void findMkvmerge();

private:
    // A muxer answering --version with `version` that records its arguments, environment,
    // folder and timestamp files, then runs `behaviour` with $out the output it was given.
    QString writeMuxer(const QString &version, const QString &behaviour);
    // An analysed film: the gapped file, a video track of 40 ms frames with a hole from 2 s to 9 s.
    std::unique_ptr<TAnalyseFichierMKV> analysed(const QString &name = QStringLiteral("film.mkv"));
    // Every entry of the folder, hidden ones included.
    QStringList entries(const QString &folder) const;

    // Lives for the whole run and holds the prepared files as well as the home folder the process
    // is pointed at.
    QTemporaryDir FHome;
    // Replaced before every test, which deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> FDir;
    // Given to the analysis as its working folder; most tests expect it empty again after a
    // repair.
    QString FTemp;
    // Where the muxer script leaves what it saw, outside the temporary folder so that the repair's
    // own tidying does not touch it.
    QString FRecord;
    // What a correct weld of the gapped file looks like, and so what the script hands over as its
    // output.
    QString FGood;
    QString FGapped;
    // Shared with the analysers by pointer, so a test can stop a running repair through it.
    TRunControl FControl;
};

void tst_Repair::initTestCase()
{
    // Home and data folders are redirected so that anything put in the trash lands where muxerEnd
    // can look for it, and never in the user's own.
    QVERIFY(FHome.isValid());
    qputenv("HOME", QFile::encodeName(FHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(FHome.filePath(QStringLiteral("data"))));
    // The muxer must speak English whatever the session's language.
    qputenv("LC_ALL", "fr_FR.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("LANGUAGE", "fr");
    FGood = FHome.filePath(QStringLiteral("good.mkv"));
    FGapped = FHome.filePath(QStringLiteral("gapped.mkv"));
    // The good file has 100 frames from 0 to 3960 ms. The gapped one has 50 frames from 0 to 1960
    // and 50 from 9000 to 10960. The last frame before the hole ends at 2000, so the hole is 7000
    // ms long, and moving the later frames back by that gives the times of the good file.
    QVERIFY(touch(FGood, ebml::oneFramePerCluster(steady(100))));
    QVERIFY(touch(FGapped, ebml::oneFramePerCluster(steady(50) + steady(50, 9000))));
}

void tst_Repair::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // interruptedRun leaves this set, which would stop the repairs of the tests after it.
    FControl.Cancel = false;
    FTemp = FDir->filePath(QStringLiteral("temp"));
    FRecord = FDir->filePath(QStringLiteral("record"));
    QVERIFY(QDir().mkpath(FRecord));
    // Made with explicit bits and not with mkpath, whose result depends on the umask: a temporary
    // folder that others may write to is refused by the repair.
    QVERIFY(mkdir(QFile::encodeName(FTemp).constData(), 0700) == 0);
}

void tst_Repair::cleanup()
{
    // A trash folder left by one row would otherwise fail the check for it in the next.
    QDir(FHome.filePath(QStringLiteral("data"))).removeRecursively();
}

// Returns the script's path, or an empty string when it cannot be written. The file must be
// executable because the repair starts it as a program.
QString tst_Repair::writeMuxer(const QString &version, const QString &behaviour)
{
    const QString path = FDir->filePath(QStringLiteral("bin/mkvmerge"));
    QDir().mkpath(QFileInfo(path).path());
    // The version query and -J are answered before anything is recorded, so the record holds the
    // muxing run alone. Arguments go one to a line, before the loop shifts them away.
    // ${LANGUAGE-unset} tells an empty variable from a missing one. The timestamp files are copied
    // during the run because the repair deletes them afterwards; ${2#*:} strips the track number
    // from "0:path". The script ends with the status of the behaviour, which comes last. One arg()
    // call fills all three markers in a single pass, so percent signs inside the behaviour are
    // left alone.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "if [ \"$1\" = --version ]; then echo \"mkvmerge v%1 ('Test') 64-bit\"; exit 0; fi\n"
        "if [ \"$1\" = -J ]; then exit 2; fi\n"
        "printf '%s\\n' \"$@\" > '%2/arguments'\n"
        "echo \"$LC_ALL|$LANG|${LANGUAGE-unset}\" > '%2/environment'\n"
        "pwd -P > '%2/folder'\n"
        "n=0; out=\n"
        "while [ $# -gt 0 ]; do\n"
        "  case \"$1\" in\n"
        "    --output) out=\"$2\"; shift;;\n"
        "    --timestamps|--timecodes) cp \"${2#*:}\" \"%2/timestamps$n\"; n=$((n+1)); shift;;\n"
        "  esac; shift\n"
        "done\n"
        "%3\n").arg(version, FRecord, behaviour);
    if (!touch(path, script.toUtf8()))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Copies the gapped file first, so a test may append to it, replace it or give it an odd name
// without harm to the others. Since the analysis's timestamp files are removed before returning,
// whatever is found in the temporary folder after a repair was left by the repair.
std::unique_ptr<TAnalyseFichierMKV> tst_Repair::analysed(const QString &name)
{
    touch(FDir->filePath(name), readAll(FGapped));
    auto analyser = std::make_unique<TAnalyseFichierMKV>(FDir->filePath(name));
    analyser->Control = &FControl;
    // These tests are of the muxer's run; the weld that patches a copy runs none.
    analyser->PatchWhereItCan = false;
    analyser->Analyse(FTemp, 500);
    // The analysis's own timestamp files are not the repair's business.
    for (const auto &track : analyser->Tracks)
        QFile::remove(track->FileName);
    return analyser;
}

// Hidden entries matter because the muxer writes under a name that starts with a full stop, and
// System adds links that lead nowhere. A folder that does not exist gives an empty list.
QStringList tst_Repair::entries(const QString &folder) const
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void tst_Repair::timestampOption_data()
{
    // The option carries a trailing space because it is pasted straight into the command text;
    // commandLine shows that the argument list holds it without the space.
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("option");
    QTest::newRow("16: the old name") << QByteArray("16.0.0.0") << "--timecodes ";
    QTest::newRow("17: the new name") << QByteArray("17.0.0.0") << "--timestamps ";
    QTest::newRow("74") << QByteArray("74.0.0.0") << "--timestamps ";
    // A version that cannot be read, whether empty, without a full stop or with a letter in front,
    // falls back to the old option name. That holds even for "74", whose number would otherwise
    // ask for the new one.
    QTest::newRow("no version") << QByteArray() << "--timecodes ";
    QTest::newRow("no full stop") << QByteArray("74") << "--timecodes ";
    QTest::newRow("no number before the full stop") << QByteArray("v74.0") << "--timecodes ";
}

void tst_Repair::timestampOption()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, option);
    QCOMPARE(TimestampOption(version), option);
}

void tst_Repair::partsText_data()
{
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<QString>("parts");
    // Each stretch ends at the cluster before the next hole and the next starts after the hole.
    QTest::newRow("one gap") << QStringList{"00:09:58.000|00:10:00.000-00:10:05.000"} << "-00:09:58.000,+00:10:05.000-";
    // A leading "-" is open towards the start of the file and a trailing one towards its end. The
    // "+" tells mkvmerge to append the part to the one before, so a single file comes out. Three
    // holes leave four stretches: up to 1 s, 3 to 5 s, 7 to 9 s, and from 11 s on.
    QTest::newRow("three gaps")
        << QStringList{"00:00:01.000|00:00:02.000-00:00:03.000", "00:00:05.000|00:00:06.000-00:00:07.000",
                       "00:00:09.000|00:00:10.000-00:00:11.000"}
        << "-00:00:01.000,+00:00:03.000-00:00:05.000,+00:00:07.000-00:00:09.000,+00:00:11.000-";
    // An empty text means there is nothing to split.
    QTest::newRow("no gap") << QStringList{} << "";
    // The second hole's cluster starts at 3 s, before the first hole ends at 4 s. A stretch from 4
    // to 3 s would run backwards, so it is left out and the cut reaches from 1 s to the end of the
    // second hole at 8 s.
    QTest::newRow("the next hole in the cluster after the first: cut as one")
        << QStringList{"00:00:01.000|00:00:02.000-00:00:04.000", "00:00:03.000|00:00:06.000-00:00:08.000"}
        << "-00:00:01.000,+00:00:08.000-";
    // The limit of the case above: the stretch between the holes would run from 4 to 4 s and hold
    // nothing, so it is left out too.
    QTest::newRow("the next hole's cluster starts at the first frame after a hole")
        << QStringList{"00:00:01.000|00:00:02.000-00:00:04.000", "00:00:04.000|00:00:06.000-00:00:08.000"}
        << "-00:00:01.000,+00:00:08.000-";
    // The cluster before the hole starts at 0, so no stretch is left in front of it. The text
    // begins with the part after the hole, which needs no "+" as there is nothing to append it to.
    QTest::newRow("hole in the first cluster") << QStringList{"00:00:00.000|00:00:02.000-00:00:05.000"} << "00:00:05.000-";
    // The end tells cutting from rounding: 11.0206 s would round to 11.021 but must come out as
    // 11.020.
    QTest::newRow("fractions of a millisecond rounded down")
        << QStringList{"00:00:06.0214|00:00:08.0206-00:00:11.0206"} << "-00:00:06.021,+00:00:11.020-";
    QTest::newRow("no cluster known before the hole: dropped from its start")
        << QStringList{"00:00:02.000-00:00:05.000"} << "00:00:05.000-";
}

void tst_Repair::partsText()
{
    QFETCH(QStringList, gaps);
    QFETCH(QString, parts);
    QCOMPARE(RepairPartsText(gapList(gaps)), parts);
}

void tst_Repair::commandLine_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    // In the texts %1 is the test folder.

    QTest::newRow("weld: timestamp files, no split")
        << false
        << R"("%1/bin/mkvmerge" --output "%1/film_fixed.mkv" --timestamps 0:"%1/temp/film_track0.txt" "%1/film.mkv")"
        << QStringList{"--output", "%1/film_fixed.mkv", "--timestamps", "0:%1/temp/film_track0.txt", "%1/film.mkv"};
    // Each frame of the gapped file has a cluster of its own, so the cluster before the hole is
    // the one starting at 1960 ms. The first part ends where it starts, and the second begins with
    // the frame at 9000 ms.
    QTest::newRow("cut: the parts between the removed spans")
        << true
        << R"("%1/bin/mkvmerge" --output "%1/film_fixed.mkv" --split parts:-00:00:01.960,+00:00:09.000- --timestamps 0:"%1/temp/film_track0.txt" "%1/film.mkv")"
        << QStringList{"--output", "%1/film_fixed.mkv", "--split", "parts:-00:00:01.960,+00:00:09.000-", "--timestamps", "0:%1/temp/film_track0.txt",
                       "%1/film.mkv"};
}

void tst_Repair::commandLine()
{
    QFETCH(bool, cut);
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    const QString dir = FDir->path();
    auto analyser = analysed();
    const QString track = analyser->Tracks.at(0)->FileName;
    // Repair makes its timestamp files itself, but this test asks for the command directly, after
    // analysed() has deleted the analysis's file. One is put back under the track's name; its
    // content does not matter, as nothing is run.
    QVERIFY(touch(track));

    const TRepairCommand command = analyser->RepairCommand(dir + QStringLiteral("/film_fixed.mkv"), dir + QStringLiteral("/bin/mkvmerge"),
                                                           QStringLiteral("--timestamps "), cut ? TRepairMode::Cut : TRepairMode::Weld);
    // Text is the quoted form of the command, while Arguments below holds the same words without
    // quotes, one entry for each.
    QCOMPARE(command.Text, text.arg(dir));
    QCOMPARE(command.Program, dir + QStringLiteral("/bin/mkvmerge"));
    for (QString &argument : arguments)
        argument = argument.arg(dir);
    QCOMPARE(command.Arguments, arguments);
}

void tst_Repair::progressOfAChunk_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("progress");
    QTest::newRow("a progress line") << QByteArray("Progress: 45%\r") << 45;
    // A busy reader gets several lines at once: the last one tells the truth.
    QTest::newRow("several lines in one chunk") << QByteArray("Progress: 10%\rProgress: 99%\r") << 99;
    // The last percentage counts, and not the last number: the 2 of the closing line is passed
    // over.
    QTest::newRow("closing lines after the last progress") << QByteArray("Progress: 100%\nMultiplexing took 2 seconds.\n") << 100;
    // -1 means that the chunk says nothing about progress.
    QTest::newRow("no number") << QByteArray("Progress: %\r") << -1;
    // A chunk can end in the middle of a number. 100% cut after two digits would read as 10, so a
    // number counts when its percent sign has arrived.
    QTest::newRow("no percent sign yet") << QByteArray("Progress: 12") << -1;
    QTest::newRow("no progress") << QByteArray("The cue entries (the index) are being written...\n") << -1;
}

void tst_Repair::progressOfAChunk()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, progress);
    QCOMPARE(MuxerProgress(chunk), progress);
}

void tst_Repair::muxerEnd_data()
{
    // %1 is a file without a gap, %2 one with a gap.
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("repaired");
    QTest::addColumn<QString>("reason");
    QTest::newRow("clean run") << "cp '%1' \"$out\"; echo 'Progress: 100%'; exit 0" << true << "";
    // mkvmerge uses status 1 for a run that finished with warnings and 2 for an error, so 1 must
    // be accepted as long as the output passes its checks.
    QTest::newRow("warnings: status 1") << "cp '%1' \"$out\"; echo 'Warning: odd track'; exit 1" << true << "";
    // "Error:" counts at the start of a line; here it stands inside a file name within one.
    QTest::newRow("a name holding Error is no error")
        << "cp '%1' \"$out\"; echo \"The file '/films/Error: x.mkv' has been opened\"; exit 0" << true << "";
    QTest::newRow("status 2 without a word of error")
        << "cp '%1' \"$out\"; echo 'Progress: 40%'; exit 2" << false << "mkvmerge ended with status 2";
    // $$ is the script's own process, so the muxer dies by the signal instead of returning a
    // status.
    QTest::newRow("killed by a signal") << "echo 'Progress: 40%'; kill -9 $$" << false << "mkvmerge ended abnormally";
    // An error line outweighs status 0 and a complete output file. Of several such lines the last
    // one is reported.
    QTest::newRow("error line, status 0, last error told")
        << "cp '%1' \"$out\"; echo 'Error: first'; echo 'Error: no space left'; exit 0" << false
        << "mkvmerge ended with status 0: Error: no space left";
    // The pause makes the word arrive in two reads, so the reader has to join "Err" and "or:"
    // before it judges the line. The carriage return after the progress must also count as the end
    // of a line, or "Error" would not stand at the start of one.
    QTest::newRow("error line split across two chunks")
        << "cp '%1' \"$out\"; printf 'Progress: 10%%\\rErr'; sleep 0.3; printf 'or: disk full\\n'; exit 0" << false
        << "mkvmerge ended with status 0: Error: disk full";
    // A NUL in the output must not hide the text that follows it.
    QTest::newRow("error line after a NUL byte")
        << "cp '%1' \"$out\"; printf 'noise\\000Error: bad data\\n'; exit 0" << false
        << "mkvmerge ended with status 0: Error: bad data";
    QTest::newRow("garbage written, status 0") << "printf 'garbage!' > \"$out\"; exit 0" << false
        << "the file mkvmerge wrote cannot be read as Matroska";
    // With no output file the reason is the same as for one that holds garbage: the status alone
    // proves nothing.
    QTest::newRow("nothing written, status 0") << "exit 0" << false << "the file mkvmerge wrote cannot be read as Matroska";
    // Frames count from 0 here. 0 to 49 lie before the hole, so frame 50 is the first one after
    // it: it should have moved from 9000 back by 7000 to 2000 ms, and the copy of the input still
    // has it at 9000.
    QTest::newRow("a file with the frames where they were") << "cp '%2' \"$out\"; exit 0" << false
        << "the file mkvmerge wrote has frame 50 of track 1 at 00:00:09.000 instead of 00:00:02.000";
    // The rest of the message depends on where the cut falls, so the row gives its beginning and
    // the test compares no more than that.
    QTest::newRow("half a file, status 0") << "head -c 700 '%1' > \"$out\"; exit 0" << false
        << "the file mkvmerge wrote has ";
}

void tst_Repair::muxerEnd()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, repaired);
    QFETCH(QString, reason);
    // replace() ties each marker to its own file. arg() fills the lowest marker present, so in the
    // row that holds just %2 it would put the good file in place of the gapped one.
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), behaviour.replace(QLatin1String("%1"), FGood)
                                                                    .replace(QLatin1String("%2"), FGapped));
    auto analyser = analysed();
    const QByteArray input = readAll(analyser->FileName);
    // The output gets a folder to itself, so that the listing below shows anything the run left
    // beside it, hidden partial files included.
    const QString output = FDir->filePath(QStringLiteral("out/film_fixed.mkv"));
    QVERIFY(QDir().mkpath(QFileInfo(output).path()));

    QCOMPARE(analyser->Repair(output, muxer), repaired);
    // Every text starts with an empty one, so a row without a reason has to be checked for an
    // empty reason instead.
    QVERIFY2(reason.isEmpty() ? analyser->RepairFailureReason.isEmpty() : analyser->RepairFailureReason.startsWith(reason),
             qPrintable(analyser->RepairFailureReason));
    QCOMPARE(analyser->RepairFailureMessage.isEmpty(), repaired);
    // The output has its name only once it is good; no partial file stays under any name.
    QCOMPARE(entries(QFileInfo(output).path()), repaired ? QStringList{"film_fixed.mkv"} : QStringList{});
    if (repaired)
        QCOMPARE(readAll(output), readAll(FGood));
    // Our own timestamp files are deleted, never trashed, whatever the outcome.
    QCOMPARE(entries(FTemp), QStringList());
    QVERIFY(!QFileInfo::exists(FHome.filePath(QStringLiteral("data/Trash"))));
    // Whatever the muxer does, the input keeps its bytes, and the analysis keeps its gap so that a
    // repair can be tried again.
    QCOMPARE(readAll(analyser->FileName), input);
    QCOMPARE(analyser->Result().Gaps.size(), size_t(1));
}

void tst_Repair::weldTimestampFiles()
{
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    auto analyser = analysed();
    QVERIFY2(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer), qPrintable(analyser->RepairFailureReason));
    // The frames after the hole move back by its 7 s; the file's first line is the header every
    // release of the muxer reads.
    const QByteArray times = readAll(FRecord + QStringLiteral("/timestamps0"));
    // Lines end in CR LF and whole milliseconds are written without a fraction, so the comparisons
    // can be made on raw bytes.
    QVERIFY(times.startsWith("# timecode format v2\r\n0\r\n40\r\n"));
    // The join: 1960 is the last frame before the hole, and the next was at 9000 and is written as
    // 2000, one frame length later.
    QVERIFY(times.contains("\r\n1960\r\n2000\r\n2040\r\n"));
    QVERIFY(times.endsWith("\r\n3960\r\n"));
    QCOMPARE(double(analyser->LastRepair.RemovedTime) / 1e6, 7000.0);
    // The 50 frames on either side of the hole are all still there.
    QCOMPARE(analyser->LastRepair.FramesBefore, int64_t(100));
    QCOMPARE(analyser->LastRepair.FramesAfter, int64_t(100));
    QCOMPARE(double(analyser->LastRepair.LargestShiftError) / 1e6, 0.0);
    // The film has a single track, so the muxer must be handed a single timestamp file.
    QVERIFY(!QFileInfo::exists(FRecord + QStringLiteral("/timestamps1")));

    const QStringList arguments = QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))).split(QLatin1Char('\n'));
    QVERIFY(!arguments.contains(QStringLiteral("--split")));
}

void tst_Repair::cutKeepsTheTimesAsTheyAre()
{
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    auto analyser = analysed();
    QVERIFY2(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer, TRepairMode::Cut),
             qPrintable(analyser->RepairFailureReason));
    // The muxer places the parts by the file's own times; the cluster before the hole goes.
    const QByteArray times = readAll(FRecord + QStringLiteral("/timestamps0"));
    // Unlike in a weld, 9000 follows 1960 here. Times already moved back would no longer match the
    // split points, which are given in the file's own times.
    QVERIFY(times.contains("\r\n1960\r\n9000\r\n9040\r\n"));
    const QStringList arguments = QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))).split(QLatin1Char('\n'));
    // The order recorded is --output, its path, --split, the parts, --timestamps, its file and
    // then the input, which is why the input is at index 6.
    QCOMPARE(arguments.mid(2, 2), (QStringList{"--split", "parts:-00:00:01.960,+00:00:09.000-"}));
    QCOMPARE(arguments.value(6), analyser->FileName);
    QCOMPARE(entries(FTemp), QStringList());
}

void tst_Repair::twoRepairsInARow()
{
    // Each run makes its timestamp files afresh from the analysis: the second is no cut without them.
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    auto analyser = analysed();
    for (const QString name : {QStringLiteral("film_fixed.mkv"), QStringLiteral("film_fixed_001.mkv")}) {
        // Removes the copy recorded by the run before, so that the one read below must come from
        // this run.
        QFile::remove(FRecord + QStringLiteral("/timestamps0"));
        // The first output now exists, so the second pass is given the next free name.
        const QString output = RepairOutputFile(analyser->FileName, true, QString());
        QCOMPARE(output, FDir->filePath(name));
        QVERIFY2(analyser->Repair(output, muxer), qPrintable(analyser->RepairFailureReason));
        QVERIFY(readAll(FRecord + QStringLiteral("/arguments")).contains("\n--timestamps\n0:"));
        QVERIFY(readAll(FRecord + QStringLiteral("/timestamps0")).endsWith("\r\n3960\r\n"));
        QCOMPARE(readAll(output), readAll(FGood));
    }
}

void tst_Repair::argumentsReachTheMuxerUnchanged()
{
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    // Holds quotes, spaces, a semicolon, a variable and backticks, which a shell would act on if
    // the command went through one. It has no line break, as the record keeps one argument to a
    // line.
    const QString name = QStringLiteral("it's a \"film\"; rm -rf $HOME `x`.mkv");
    auto analyser = analysed(name);
    const QString output = FDir->filePath(QStringLiteral("out put's.mkv"));
    QVERIFY2(analyser->Repair(output, muxer), qPrintable(analyser->RepairFailureReason));

    const QStringList arguments = QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))).split(QLatin1Char('\n'));
    // Five arguments, and the empty string after the last line break.
    QCOMPARE(arguments.size(), 6);
    QCOMPARE(arguments.value(0), QStringLiteral("--output"));
    // The muxer writes beside the output under a hidden temporary name.
    QVERIFY2(arguments.value(1).startsWith(FDir->filePath(QStringLiteral(".out put's.mkv."))), qPrintable(arguments.value(1)));
    QCOMPARE(arguments.mid(2, 2), (QStringList{"--timestamps", "0:" + analyser->Tracks[0]->FileName}));
    QCOMPARE(arguments.value(4), FDir->filePath(name));
    // LANGUAGE arrives set but empty; if it were missing the script would have written "unset".
    // The variable matters because gettext lets it override LANG and LC_ALL.
    QCOMPARE(readAll(FRecord + QStringLiteral("/environment")), QByteArray("C.UTF-8|C.UTF-8|\n"));
    // The script prints its folder with links resolved, so the expected path is resolved as well.
    QCOMPARE(QString::fromUtf8(readAll(FRecord + QStringLiteral("/folder")).trimmed()), QFileInfo(FTemp).canonicalFilePath());
    // Only the child is switched to English.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("fr_FR.UTF-8"));
    QVERIFY(QFileInfo::exists(output));
}

void tst_Repair::relativeNamesResolvedFromTheCurrentFolder()
{
    // The muxer works in the temporary folder: relative names must still be the user's files, and
    // names starting with '-' or '@' must not read as an option or an option file.
    writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FDir->path()));
    // A failed check returns from the test at once, and the tests that follow must still start in
    // the previous folder.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    // Taken from the process and not from FDir, since the current path may have links resolved
    // that the folder's own path still contains.
    const QString here = QDir::currentPath() + QLatin1Char('/');

    QVERIFY(touch(QStringLiteral("@film.mkv"), readAll(FGapped)));
    TAnalyseFichierMKV analyser(QStringLiteral("@film.mkv"));
    analyser.PatchWhereItCan = false;
    QVERIFY(analyser.Analyse(QStringLiteral("temp"), 500));

    QVERIFY2(analyser.Repair(QStringLiteral("-film_fixed.mkv"), QStringLiteral("bin/mkvmerge")),
             qPrintable(analyser.RepairFailureReason));
    // Once made absolute the names start with "/", so neither the "-" of the output nor the "@" of
    // the input can be taken for an option or an option file.
    const QStringList arguments = QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))).split(QLatin1Char('\n'));
    QVERIFY(arguments.value(1).startsWith(here + QStringLiteral(".-film_fixed.mkv.")));
    QCOMPARE(arguments.value(2), QStringLiteral("--timestamps"));
    QCOMPARE(arguments.value(3), QStringLiteral("0:") + here + QStringLiteral("temp/@film_track0.txt"));
    QCOMPARE(arguments.value(4), here + QStringLiteral("@film.mkv"));
    QVERIFY(QFileInfo::exists(QStringLiteral("-film_fixed.mkv")));
}

void tst_Repair::olderMuxerGetsTimecodes()
{
    const QString muxer = writeMuxer(QStringLiteral("16.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    auto analyser = analysed();
    QVERIFY(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    const QList<QByteArray> arguments = readAll(FRecord + QStringLiteral("/arguments")).split('\n');
    // The version the muxer reports decides the option in a real run, and not just in the function
    // tested by timestampOption.
    QCOMPARE(arguments.value(2), QByteArray("--timecodes"));
}

void tst_Repair::refused_data()
{
    // Each word in this column picks the one step in refused() that spoils an otherwise good
    // repair; %1 in the reason is the test folder.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no frame timestamps") << "no times" << "the analysis holds no frame timestamps";
    QTest::newRow("input replaced since the analysis") << "replaced" << "%1/film.mkv changed since it was analysed";
    QTest::newRow("input grown since the analysis") << "grown" << "%1/film.mkv changed since it was analysed";
    QTest::newRow("output folder read-only") << "read-only" << "the output folder %1/out cannot be written";
    QTest::newRow("temporary folder opened to others") << "open temp" << "the temporary folder";
    QTest::newRow("temporary folder replaced by a link") << "linked temp" << "the temporary folder";
    QTest::newRow("muxer missing") << "no muxer" << "mkvmerge could not be started";
}

void tst_Repair::refused()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    auto analyser = analysed();
    const QString out = FDir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QTemporaryDir elsewhere;
    // Frame times are held both in each track and in the common order, so both are emptied.
    if (change == QLatin1String("no times")) {
        for (const auto &track : analyser->Tracks)
            track->Times.clear();
        analyser->Order.clear();
    }
    // Renaming another file over the film leaves the same path leading to a different file.
    if (change == QLatin1String("replaced")) {
        QVERIFY(touch(FDir->filePath(QStringLiteral("other.mkv")), "the analysed film"));
        QVERIFY(::rename(QFile::encodeName(FDir->filePath(QStringLiteral("other.mkv"))).constData(),
                         QFile::encodeName(analyser->FileName).constData()) == 0);
    }
    // Here it stays the same file and only its size and content change.
    if (change == QLatin1String("grown")) {
        QFile file(analyser->FileName);
        QVERIFY(file.open(QIODevice::Append) && file.write("more") == 4);
    }
    if (change == QLatin1String("read-only")) {
        QVERIFY(::chmod(QFile::encodeName(out).constData(), 0500) == 0);
        // root may write whatever the permission bits say, so the refusal cannot be brought about
        // for that user.
        if (::access(QFile::encodeName(out).constData(), W_OK) == 0)
            QSKIP("this user writes into read-only folders (root)");
    }
    if (change == QLatin1String("open temp"))
        QVERIFY(::chmod(QFile::encodeName(FTemp).constData(), 0777) == 0);
    // The link points to a folder outside the test's own, and the last check of the test makes
    // sure nothing was written through it.
    if (change == QLatin1String("linked temp")) {
        QVERIFY(QDir(FTemp).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), FTemp));
    }
    if (change == QLatin1String("no muxer"))
        muxer = FDir->filePath(QStringLiteral("bin/absent"));
    // Gives the write permission back on every way out from here, so that the test folder can be
    // cleared together with anything a failing run left inside.
    const auto restore = qScopeGuard([&out] { ::chmod(QFile::encodeName(out).constData(), 0700); });

    QVERIFY(!analyser->Repair(out + QStringLiteral("/film_fixed.mkv"), muxer));
    QVERIFY2(analyser->RepairFailureReason.startsWith(reason.arg(FDir->path())), qPrintable(analyser->RepairFailureReason));
    QVERIFY(!analyser->RepairFailureMessage.isEmpty());
    // The muxer's script records its arguments first of all, so without this file it was never
    // started for the job.
    QVERIFY(!QFileInfo::exists(FRecord + QStringLiteral("/arguments")));
    QCOMPARE(entries(out), QStringList());
    QCOMPARE(entries(elsewhere.path()), QStringList());
}

void tst_Repair::nameTakenMeanwhile()
{
    // Another run gave a file the output's name while the muxer wrote: the checked output takes
    // the next free name rather than being thrown away.
    const QString output = FDir->filePath(QStringLiteral("film_fixed.mkv"));
    // The script itself plays the other run: after copying its result it creates a file under the
    // final name, which was still free when Repair was called.
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"; echo other > '%2'").arg(FGood, output));
    auto analyser = analysed();
    QVERIFY2(analyser->Repair(output, muxer), qPrintable(analyser->RepairFailureReason));
    // Callers must take the output's name from LastRepair, as it can differ from the one they
    // asked for.
    QCOMPARE(analyser->LastRepair.OutputFile, FDir->filePath(QStringLiteral("film_fixed_001.mkv")));
    QCOMPARE(readAll(output), QByteArray("other\n"));
    QCOMPARE(readAll(analyser->LastRepair.OutputFile), readAll(FGood));
}

void tst_Repair::nothingToRemove()
{
    // A file without a hole, or whose holes another track fills, is no failure: nothing is written.
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("cp '%1' \"$out\"").arg(FGood));
    // Analyses the good file directly, as analysed() would give one with a hole.
    TAnalyseFichierMKV analyser(FGood);
    QVERIFY(analyser.Analyse(FTemp, 500));
    QVERIFY(analyser.Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    QVERIFY(analyser.LastRepair.NothingToRemove);
    QCOMPARE(analyser.LastRepair.NothingReason, QStringLiteral("the analysis found no gap over the tolerance"));
    // Success here means that the muxer did not run at all, not that its output was thrown away.
    QVERIFY(!QFileInfo::exists(FRecord + QStringLiteral("/arguments")));
    QVERIFY(!QFileInfo::exists(FDir->filePath(QStringLiteral("film_fixed.mkv"))));
}

void tst_Repair::interruptedRun()
{
    // exec puts sleep in place of the shell, so stopping the muxer's process stops the sleep as
    // well and none is left behind. The copy is made first so that there is a partial output to
    // clear away.
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"),
                                     QStringLiteral("cp '%1' \"$out\"; echo 'Progress: 10%'; exec sleep 30").arg(FGood));
    auto analyser = analysed();
    // The first output of the muxer asks for the stop, so the request falls while the process is
    // surely running.
    analyser->OnMkvmergeOutput = [this](const QByteArray &) {
        FControl.Cancel = true;
        return true;
    };
    QVERIFY(!analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    QVERIFY(FControl.Cancel);
    QCOMPARE(analyser->RepairFailureReason, QStringLiteral("interrupted"));
    QCOMPARE(entries(FTemp), QStringList());
    // The temporary name also contains the output's name, so this finds a partial file as well as
    // a finished one.
    const QStringList left = entries(FDir->path());
    QCOMPARE(left.filter(QStringLiteral("film_fixed")), QStringList());
}

void tst_Repair::ownFolder_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("private folder") << "private" << true;
    QTest::newRow("missing folder: made private") << "missing" << true;
    QTest::newRow("folder others may read (0755)") << "readable" << true;
    QTest::newRow("folder others may write (0777)") << "open" << false;
    QTest::newRow("symbolic link to a private folder") << "link" << false;
    QTest::newRow("plain file") << "file" << false;
}

void tst_Repair::ownFolder()
{
    QFETCH(QString, prepare);
    QFETCH(bool, accepted);
    const QString temp = FDir->filePath(QStringLiteral("given/temp"));
    QVERIFY(QDir().mkpath(QFileInfo(temp).path()));
    if (prepare == QLatin1String("private"))
        QVERIFY(mkdir(QFile::encodeName(temp).constData(), 0700) == 0);
    if (prepare == QLatin1String("open") || prepare == QLatin1String("readable")) {
        QVERIFY(mkdir(QFile::encodeName(temp).constData(), 0700) == 0);
        // mkdir has its mode narrowed by the umask and chmod does not, so the bits under test are
        // set in a second step.
        QVERIFY(chmod(QFile::encodeName(temp).constData(), prepare == QLatin1String("open") ? 0777 : 0755) == 0);
    }
    // The link leads to a folder that would be accepted by itself; the refusal is for the link,
    // and the check on FTemp below shows that nothing was made behind it.
    if (prepare == QLatin1String("link"))
        QVERIFY(QFile::link(FTemp, temp));
    if (prepare == QLatin1String("file"))
        QVERIFY(touch(temp));

    touch(FDir->filePath(QStringLiteral("film.mkv")));
    // Declared outside the block so that the path can still be checked once both analysers are
    // gone.
    QString first;
    {
        TAnalyseFichierMKV analyser(FDir->filePath(QStringLiteral("film.mkv")));
        TAnalyseFichierMKV twin(FDir->filePath(QStringLiteral("film.mkv")));
        first = analyser.MakeOwnFolder(temp);
        // An empty path is the sign of refusal, and FailureReason has to agree with it in both
        // directions.
        QCOMPARE(first.isEmpty(), !accepted);
        QCOMPARE(analyser.FailureReason.isEmpty(), accepted);
        QCOMPARE(entries(FTemp), QStringList());
        if (!accepted)
            return;
        QVERIFY(first.startsWith(temp + QLatin1Char('/')));
        // Covers the missing folder too: one that had to be made must not be open to writing by
        // group or others.
        QCOMPARE(QFileInfo(temp).permissions() & (QFile::WriteOther | QFile::WriteGroup), QFileDevice::Permissions());
        // Our own folder inside is closed to others whatever the given folder allows.
        QCOMPARE(QFileInfo(first).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
                 QFileDevice::Permissions());
        // Two analyses of files of the same name never share their timestamp files.
        const QString second = twin.MakeOwnFolder(temp);
        QVERIFY(!second.isEmpty() && second != first);
        QVERIFY(QFileInfo(first).isDir() && QFileInfo(second).isDir());
    }
    // The analysers remove their own folders when they are destroyed at the end of the block, and
    // leave nothing in the folder they were given.
    QVERIFY(!QFileInfo::exists(first));
    QCOMPARE(entries(temp), QStringList());
}

void tst_Repair::outputFile_data()
{
    // In the paths %1 is the test folder; `existing` are files made first, "link:" ones as
    // symbolic links to nothing. The container is the analysis's.
    QTest::addColumn<QString>("analysed");
    // Held as a number and turned back into a TContainer in outputFile().
    QTest::addColumn<int>("container");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QString>("saveFolder");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("output");
    const int matroska = int(TContainer::Matroska);
    const int webm = int(TContainer::WebM);
    const int stream = int(TContainer::TransportStream);
    QTest::newRow("same folder") << "%1/v/film.mkv" << matroska << true << "" << QStringList{} << "%1/v/film_fixed.mkv";
    // The counter starts at 001 and goes before the extension, rising until a name is free.
    QTest::newRow("same folder, name taken") << "%1/v/film.mkv" << matroska << true << "" << QStringList{"%1/v/film_fixed.mkv"} << "%1/v/film_fixed_001.mkv";
    QTest::newRow("same folder, two names taken") << "%1/v/film.mkv" << matroska << true << "" << QStringList{"%1/v/film_fixed.mkv", "%1/v/film_fixed_001.mkv"} << "%1/v/film_fixed_002.mkv";
    // An ordinary existence check follows the link and would call the name free, although an entry
    // already stands there.
    QTest::newRow("dangling symbolic link takes the name") << "%1/v/film.mkv" << matroska << true << "" << QStringList{"link:%1/v/film_fixed.mkv"} << "%1/v/film_fixed_001.mkv";
    QTest::newRow("two full stops") << "%1/v/film.part1.mkv" << matroska << true << "" << QStringList{} << "%1/v/film.part1_fixed.mkv";
    QTest::newRow("no extension") << "%1/v/film" << matroska << true << "" << QStringList{} << "%1/v/film_fixed.mkv";
    // The extension must be looked for in the last part of the path; cutting at the last full stop
    // of the whole would damage the folder's name.
    QTest::newRow("full stop in a folder only") << "%1/v.d/film" << matroska << true << "" << QStringList{} << "%1/v.d/film_fixed.mkv";
    // In a folder of its own the output keeps the film's name, without "_fixed", as it does not
    // stand beside the input.
    QTest::newRow("save folder") << "%1/v/film.mkv" << matroska << false << "%1/out" << QStringList{} << "%1/out/film.mkv";
    QTest::newRow("save folder, name taken") << "%1/v/film.mkv" << matroska << false << "%1/out" << QStringList{"%1/out/film.mkv"} << "%1/out/film_001.mkv";
    // With no folder to save to, the choice falls back to the input's folder, and "_fixed" comes
    // back with it.
    QTest::newRow("empty save folder: beside the input") << "%1/v/film.mkv" << matroska << false << "" << QStringList{} << "%1/v/film_fixed.mkv";
    // Matroska made from a transport stream is named as Matroska, wherever it goes.
    QTest::newRow("transport stream") << "%1/v/news.ts" << stream << true << "" << QStringList{} << "%1/v/news_fixed.mkv";
    QTest::newRow("transport stream, save folder") << "%1/v/news.m2ts" << stream << false << "%1/out" << QStringList{} << "%1/out/news.mkv";
    QTest::newRow("transport stream named .mka") << "%1/v/news.mka" << stream << true << "" << QStringList{} << "%1/v/news_fixed.mkv";
    // Matroska's own extensions say what the file holds: sound alone, stereoscopic video.
    QTest::newRow(".mka") << "%1/v/song.mka" << matroska << true << "" << QStringList{} << "%1/v/song_fixed.mka";
    QTest::newRow(".mka, save folder") << "%1/v/song.mka" << matroska << false << "%1/out" << QStringList{} << "%1/out/song.mka";
    QTest::newRow(".mk3d") << "%1/v/film.mk3d" << matroska << true << "" << QStringList{} << "%1/v/film_fixed.mk3d";
    QTest::newRow(".MKA keeps its case") << "%1/v/song.MKA" << matroska << true << "" << QStringList{} << "%1/v/song_fixed.MKA";
    QTest::newRow(".mka, name taken") << "%1/v/song.mka" << matroska << true << "" << QStringList{"%1/v/song_fixed.mka"} << "%1/v/song_fixed_001.mka";
    // An extension survives if it suits the container. ".ts" does not suit Matroska, whatever the
    // input was called, so it becomes ".mkv".
    QTest::newRow("Matroska named .ts") << "%1/v/film.ts" << matroska << false << "%1/out" << QStringList{} << "%1/out/film.mkv";
    QTest::newRow("WebM") << "%1/v/clip.webm" << webm << true << "" << QStringList{} << "%1/v/clip_fixed.webm";
    // What the analysis found in the file decides between ".webm" and ".mkv", in this row and the
    // next, and not the name it came with.
    QTest::newRow("WebM named .mkv, save folder") << "%1/v/clip.mkv" << webm << false << "%1/out" << QStringList{} << "%1/out/clip.webm";
    QTest::newRow("Matroska named .webm") << "%1/v/clip.webm" << matroska << true << "" << QStringList{} << "%1/v/clip_fixed.mkv";
    // A byte that is not UTF-8 (here a Latin-1 e acute) is one byte of the file system's 255.
    const QString latin = QString(250, QChar(0xDCE9));
    QTest::newRow("Latin-1 name") << "%1/v/caf" + latin.left(1) + ".mkv" << matroska << true << "" << QStringList{} << "%1/v/caf" + latin.left(1) + "_fixed.mkv";
    // The 250 bytes with "_fixed.mkv" would make 260. Five are dropped from the end of the stem,
    // and 245 + 10 gives exactly 255.
    QTest::newRow("Latin-1 name at the limit") << "%1/v/" + latin + ".mkv" << matroska << true << "" << QStringList{} << "%1/v/" + latin.left(245) + "_fixed.mkv";
    // A character beyond 16 bits is shortened away whole, never halved.
    const QString clapper = QStringLiteral("\U0001F3AC");
    // With ".mkv" this fills the 255 bytes. The first choice is 245 + 10 bytes; once taken, "_001"
    // needs four more, which come off the end of "_fixed", and 245 + 2 + 4 + 4 is 255 again.
    const QString longStem(251, QLatin1Char('n'));
    // The counter takes its room from the end of the name: a name longer than the file system's
    // limit could not be written.
    QTest::newRow("name at the limit, taken") << "%1/v/" + longStem + ".mkv" << matroska << true << ""
        << QStringList{"%1/v/" + longStem.left(245) + "_fixed.mkv"} << "%1/v/" + longStem.left(245) + "_f_001.mkv";
    // The stem may keep 245 bytes: one for the "a" and 244 for 61 characters of four bytes each. A
    // 62nd would bring the name to 259.
    QTest::newRow("four-byte characters at the limit") << "%1/v/a" + clapper.repeated(70) + ".mkv" << matroska << true << "" << QStringList{} << "%1/v/a" + clapper.repeated(61) + "_fixed.mkv";
}

void tst_Repair::outputFile()
{
    QFETCH(QString, analysed);
    QFETCH(int, container);
    QFETCH(bool, sameFolder);
    QFETCH(QString, saveFolder);
    QFETCH(QStringList, existing);
    QFETCH(QString, output);
    const QString dir = FDir->path();
    // Taken by copy, as the marker is stripped and the folder filled in below.
    for (QString file : existing) {
        const bool link = file.startsWith(QLatin1String("link:"));
        file = file.mid(link ? 5 : 0).arg(dir);
        // Rows without existing files leave the folders unmade, so a name has to be found without
        // the film or its folder being there.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(link ? QFile::link(dir + QStringLiteral("/nothing/here"), file) : touch(file));
    }
    const QString written = RepairOutputFile(analysed.arg(dir), sameFolder, saveFolder.arg(dir), TContainer(container));
    QCOMPARE(written, output.arg(dir));
    // The file as Matroska or WebM, as a caller that knows no more than that names it.
    if (container != int(TContainer::TransportStream))
        QCOMPARE(RepairOutputFile(analysed.arg(dir), sameFolder, saveFolder.arg(dir), container == int(TContainer::WebM)), written);
}

void tst_Repair::findMkvmerge()
{
    const QString found = FindMkvmerge();
    const QStringList standard{QStringLiteral("/usr/bin/mkvmerge"), QStringLiteral("/usr/local/bin/mkvmerge")};
    // The standard places come before the search path, in this order, so the first one that holds
    // a program must be the answer even when PATH would lead elsewhere.
    for (const QString &path : standard) {
        if (QFileInfo(path).isExecutable()) {
            QCOMPARE(found, path);
            return;
        }
    }
    // Without mkvmerge on the machine both sides are empty, so the test does not depend on its
    // being installed.
    QCOMPARE(found, QStandardPaths::findExecutable(QStringLiteral("mkvmerge")));
}

QTEST_GUILESS_MAIN(tst_Repair)
#include "tst_repair.moc"
