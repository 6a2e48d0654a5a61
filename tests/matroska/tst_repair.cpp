#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"
#include "workflow/uDos.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "A-B" per gap.
std::vector<TGap> gapList(const QStringList &texts)
{
    std::vector<TGap> gaps;
    for (const QString &text : texts) {
        TGap gap;
        gap.StartText = text.section(QLatin1Char('-'), 0, 0);
        gap.EndText = text.section(QLatin1Char('-'), 1, 1);
        gaps.push_back(gap);
    }
    return gaps;
}

bool touch(const QString &path, const QByteArray &content = "# timecode format v2\r\n0\r\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

// The muxer run of a repair: its command line, its judgement of the muxer's end, and what
// happens to the timestamp files. The muxer here is a shell script named like the real one.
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
    void argumentsReachTheMuxerUnchanged();
    void relativeNamesResolvedFromTheCurrentFolder();
    void olderMuxerGetsTimecodes();
    void nothingToCut_data();
    void nothingToCut();
    void muxerMissing();
    void interruptedRun();
    void outputFile_data();
    void outputFile();
    void findMkvmerge();

private:
    // A muxer answering --version with `version` that records its arguments, environment and
    // folder, then runs `behaviour`.
    QString writeMuxer(const QString &version, const QString &behaviour);
    // An analysed film with two track files and one gap.
    std::unique_ptr<TAnalyseFichierMKV> analysed(const QString &name = QStringLiteral("film.mkv"));
    QString trashed(const QString &name) const;

    QTemporaryDir FHome;
    std::unique_ptr<QTemporaryDir> FDir;
    QString FTemp;
    QString FRecord;
};

void tst_Repair::initTestCase()
{
    QVERIFY(FHome.isValid());
    qputenv("HOME", QFile::encodeName(FHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(FHome.filePath(QStringLiteral("data"))));
    // The muxer must speak English whatever the session's language.
    qputenv("LC_ALL", "fr_FR.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("LANGUAGE", "fr");
}

void tst_Repair::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FTemp = FDir->filePath(QStringLiteral("temp"));
    FRecord = FDir->filePath(QStringLiteral("record"));
    QVERIFY(QDir().mkpath(FTemp) && QDir().mkpath(FRecord));
    RepairAborted = false;
}

void tst_Repair::cleanup()
{
    OnMkvmergeOutput = nullptr;
    QDir(FHome.filePath(QStringLiteral("data"))).removeRecursively();
}

QString tst_Repair::writeMuxer(const QString &version, const QString &behaviour)
{
    const QString path = FDir->filePath(QStringLiteral("bin/mkvmerge"));
    QDir().mkpath(QFileInfo(path).path());
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "if [ \"$1\" = --version ]; then echo \"mkvmerge v%1 ('Test') 64-bit\"; exit 0; fi\n"
        "printf '%s\\n' \"$@\" > '%2/arguments'\n"
        "echo \"$LC_ALL|$LANG|${LANGUAGE-unset}\" > '%2/environment'\n"
        "pwd -P > '%2/folder'\n"
        "%3\n").arg(version, FRecord, behaviour);
    if (!touch(path, script.toUtf8()))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::unique_ptr<TAnalyseFichierMKV> tst_Repair::analysed(const QString &name)
{
    auto analyser = std::make_unique<TAnalyseFichierMKV>(FDir->filePath(name));
    analyser->TempFolder = FTemp + QLatin1Char('/');
    const QString base = QFileInfo(name).completeBaseName();
    for (int i = 0; i < 2; ++i) {
        auto track = std::make_unique<TTrack>();
        track->FileName = QStringLiteral("%1/%2_track%3.txt").arg(FTemp, base).arg(i);
        touch(track->FileName);
        analyser->Tracks.push_back(std::move(track));
    }
    analyser->Gaps = gapList({QStringLiteral("00:00:08.000-00:00:15.000")});
    return analyser;
}

QString tst_Repair::trashed(const QString &name) const
{
    return FHome.filePath(QStringLiteral("data/Trash/files/") + name);
}

void tst_Repair::timestampOption_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("option");
    QTest::newRow("16: the old name") << QByteArray("16.0.0.0") << "--timecodes ";
    QTest::newRow("17: the new name") << QByteArray("17.0.0.0") << "--timestamps ";
    QTest::newRow("40") << QByteArray("40.0.0.0") << "--timestamps ";
    QTest::newRow("74") << QByteArray("74.0.0.0") << "--timestamps ";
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
    QTest::newRow("one gap") << QStringList{"00:10:00.000-00:10:05.000"} << "-00:10:00.000,+00:10:05.000-";
    QTest::newRow("three gaps") << QStringList{"A1-B1", "A2-B2", "A3-B3"} << "-A1,+B1-A2,+B2-A3,+B3-";
    QTest::newRow("no gap") << QStringList{} << "";
    // A cluster led by audio inside a video jump ends one gap where the next begins.
    QTest::newRow("gaps meeting: cut as one")
        << QStringList{"00:00:08.000-00:00:12.000", "00:00:12.000-00:00:15.000"} << "-00:00:08.000,+00:00:15.000-";
    QTest::newRow("three gaps meeting")
        << QStringList{"00:00:01.000-00:00:02.000", "00:00:02.000-00:00:03.000", "00:00:03.000-00:00:04.000"}
        << "-00:00:01.000,+00:00:04.000-";
    QTest::newRow("meeting gaps among others")
        << QStringList{"A1-B1", "B1-B2", "A3-B3"} << "-A1,+B2-A3,+B3-";
    // A late first cluster: nothing comes before the gap, so the file starts at its end.
    QTest::newRow("gap from the start of the file")
        << QStringList{"00:00:00.000-00:00:02.000"} << "00:00:02.000-";
    QTest::newRow("gap from the start, then another")
        << QStringList{"00:00:00.000-00:00:02.000", "00:00:09.000-00:00:15.000"} << "00:00:02.000-00:00:09.000,+00:00:15.000-";
}

void tst_Repair::partsText()
{
    QFETCH(QStringList, gaps);
    QFETCH(QString, parts);
    QCOMPARE(RepairPartsText(gapList(gaps)), parts);
}

void tst_Repair::commandLine_data()
{
    // In the texts %1 is the test folder; a track file "-" is a track without blocks, "absent"
    // one whose file is gone.
    QTest::addColumn<QStringList>("trackFiles");
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("one gap, two tracks")
        << QStringList{"film_track0.txt", "film_track1.txt"} << QStringList{"00:10:00.000-00:10:05.000"}
        << R"("%1/bin/mkvmerge" --timestamps 0:"%1/film_track0.txt" --timestamps 1:"%1/film_track1.txt"  --output "%1/film_fixed.mkv" --split parts:-00:10:00.000,+00:10:05.000- "%1/film.mkv")"
        << QStringList{"--timestamps", "0:%1/film_track0.txt", "--timestamps", "1:%1/film_track1.txt",
                       "--output", "%1/film_fixed.mkv", "--split", "parts:-00:10:00.000,+00:10:05.000-", "%1/film.mkv"};
    QTest::newRow("no track file")
        << QStringList{"-", "absent"} << QStringList{"00:10:00.000-00:10:05.000"}
        << R"("%1/bin/mkvmerge"  --output "%1/film_fixed.mkv" --split parts:-00:10:00.000,+00:10:05.000- "%1/film.mkv")"
        << QStringList{"--output", "%1/film_fixed.mkv", "--split", "parts:-00:10:00.000,+00:10:05.000-", "%1/film.mkv"};
    QTest::newRow("three gaps")
        << QStringList{"film_track0.txt"} << QStringList{"00:01:00.000-00:01:02.000", "00:02:00.000-00:02:03.500", "00:03:00.000-00:03:04.250"}
        << R"("%1/bin/mkvmerge" --timestamps 0:"%1/film_track0.txt"  --output "%1/film_fixed.mkv" --split parts:-00:01:00.000,+00:01:02.000-00:02:00.000,+00:02:03.500-00:03:00.000,+00:03:04.250- "%1/film.mkv")"
        << QStringList{"--timestamps", "0:%1/film_track0.txt", "--output", "%1/film_fixed.mkv", "--split",
                       "parts:-00:01:00.000,+00:01:02.000-00:02:00.000,+00:02:03.500-00:03:00.000,+00:03:04.250-", "%1/film.mkv"};
    QTest::newRow("tracks 0 and 2 only")
        << QStringList{"film_track0.txt", "-", "film_track2.txt"} << QStringList{"00:10:00.000-00:10:05.000"}
        << R"("%1/bin/mkvmerge" --timestamps 0:"%1/film_track0.txt" --timestamps 2:"%1/film_track2.txt"  --output "%1/film_fixed.mkv" --split parts:-00:10:00.000,+00:10:05.000- "%1/film.mkv")"
        << QStringList{"--timestamps", "0:%1/film_track0.txt", "--timestamps", "2:%1/film_track2.txt",
                       "--output", "%1/film_fixed.mkv", "--split", "parts:-00:10:00.000,+00:10:05.000-", "%1/film.mkv"};
}

void tst_Repair::commandLine()
{
    QFETCH(QStringList, trackFiles);
    QFETCH(QStringList, gaps);
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    const QString dir = FDir->path();
    TAnalyseFichierMKV analyser(dir + QStringLiteral("/film.mkv"));
    for (const QString &file : trackFiles) {
        auto track = std::make_unique<TTrack>();
        if (file != QLatin1String("-"))
            track->FileName = dir + QLatin1Char('/') + file;
        if (file != QLatin1String("-") && file != QLatin1String("absent"))
            QVERIFY(touch(track->FileName));
        analyser.Tracks.push_back(std::move(track));
    }
    analyser.Gaps = gapList(gaps);

    const TRepairCommand command = analyser.RepairCommand(dir + QStringLiteral("/film_fixed.mkv"),
                                                          dir + QStringLiteral("/bin/mkvmerge"), QStringLiteral("--timestamps "));
    QCOMPARE(command.Text, text.arg(dir));
    QCOMPARE(command.Program, dir + QStringLiteral("/bin/mkvmerge"));
    for (QString &argument : arguments)
        argument = argument.arg(dir);
    QCOMPARE(command.Arguments, arguments);
}

void tst_Repair::muxerEnd_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("repaired");
    QTest::newRow("clean run") << "echo 'Progress: 100%'; exit 0" << true;
    QTest::newRow("warnings: status 1") << "echo 'Warning: odd track'; exit 1" << true;
    QTest::newRow("status 2 without a word of error") << "echo 'Progress: 40%'; exit 2" << false;
    QTest::newRow("killed by a signal") << "echo 'Progress: 40%'; kill -9 $$" << false;
    QTest::newRow("error in the output, status 0") << "echo 'Error: no space left'; exit 0" << false;
    QTest::newRow("error, then clean output") << "echo 'Error: bad'; sleep 0.2; echo 'Progress: 100%'; exit 0" << false;
}

void tst_Repair::muxerEnd()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, repaired);
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), behaviour);
    auto analyser = analysed();
    QByteArray output;
    OnMkvmergeOutput = [&output](const QByteArray &chunk) {
        output += chunk;
        return !chunk.contains("Error");
    };

    QCOMPARE(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer), repaired);
    QVERIFY(!output.isEmpty());
    QCOMPARE(analyser->RepairFailureReason.isEmpty(), repaired);
    // The files stay for another try after a failure, and go to the trash after a success.
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("film_track%1.txt").arg(i);
        QCOMPARE(QFileInfo::exists(FTemp + QLatin1Char('/') + name), !repaired);
        QCOMPARE(QFileInfo::exists(trashed(name)), repaired);
    }
    QCOMPARE(analyser->Gaps.size(), size_t(1));
    QCOMPARE(analyser->Tracks.size(), size_t(2));
}

void tst_Repair::argumentsReachTheMuxerUnchanged()
{
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("exit 0"));
    const QString name = QStringLiteral("it's a \"film\"; rm -rf $HOME `x`.mkv");
    auto analyser = analysed(name);
    const QString output = FDir->filePath(QStringLiteral("out put's.mkv"));
    QVERIFY(analyser->Repair(output, muxer));

    const QStringList expected{
        "--timestamps", "0:" + analyser->Tracks[0]->FileName, "--timestamps", "1:" + analyser->Tracks[1]->FileName,
        "--output", output, "--split", "parts:-00:00:08.000,+00:00:15.000-", FDir->filePath(name)};
    QCOMPARE(QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(readAll(FRecord + QStringLiteral("/environment")), QByteArray("C.UTF-8|C.UTF-8|\n"));
    QCOMPARE(QString::fromUtf8(readAll(FRecord + QStringLiteral("/folder")).trimmed()), QFileInfo(FTemp).canonicalFilePath());
    // Only the child is switched to English.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("fr_FR.UTF-8"));
}

void tst_Repair::relativeNamesResolvedFromTheCurrentFolder()
{
    // The muxer works in the temporary folder: relative names must still be the user's files, and
    // names starting with '-' or '@' must not read as an option or an option file.
    writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("exit 0"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FDir->path()));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    const QString here = QDir::currentPath() + QLatin1Char('/');

    TAnalyseFichierMKV analyser(QStringLiteral("@film.mkv"));
    analyser.TempFolder = QStringLiteral("temp/");
    auto track = std::make_unique<TTrack>();
    track->FileName = QStringLiteral("temp/-film_track0.txt");
    QVERIFY(touch(track->FileName));
    analyser.Tracks.push_back(std::move(track));
    analyser.Gaps = gapList({QStringLiteral("00:00:08.000-00:00:15.000")});

    QVERIFY2(analyser.Repair(QStringLiteral("-film_fixed.mkv"), QStringLiteral("bin/mkvmerge")),
             qPrintable(analyser.RepairFailureReason));
    const QStringList expected{"--timestamps", "0:" + here + "temp/-film_track0.txt", "--output",
                               here + "-film_fixed.mkv", "--split", "parts:-00:00:08.000,+00:00:15.000-",
                               here + "@film.mkv"};
    QCOMPARE(QString::fromUtf8(readAll(FRecord + QStringLiteral("/arguments"))), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // What the user reads keeps the names as given.
    QCOMPARE(analyser.RepairCommand(QStringLiteral("-film_fixed.mkv"), QStringLiteral("bin/mkvmerge"), QStringLiteral("--timestamps ")).Text,
             QStringLiteral(R"("bin/mkvmerge"  --output "-film_fixed.mkv" --split parts:-00:00:08.000,+00:00:15.000- "@film.mkv")"));
}

void tst_Repair::olderMuxerGetsTimecodes()
{
    const QString muxer = writeMuxer(QStringLiteral("16.0.0"), QStringLiteral("exit 0"));
    auto analyser = analysed();
    QVERIFY(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    const QList<QByteArray> arguments = readAll(FRecord + QStringLiteral("/arguments")).split('\n');
    QCOMPARE(arguments.value(0), QByteArray("--timecodes"));
    QCOMPARE(arguments.value(2), QByteArray("--timecodes"));
}

void tst_Repair::nothingToCut_data()
{
    QTest::addColumn<bool>("withGaps");
    QTest::addColumn<bool>("withTracks");
    QTest::newRow("no gap") << false << true;
    QTest::newRow("no track") << true << false;
}

void tst_Repair::nothingToCut()
{
    QFETCH(bool, withGaps);
    QFETCH(bool, withTracks);
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("exit 0"));
    auto analyser = analysed();
    if (!withGaps)
        analyser->Gaps.clear();
    if (!withTracks)
        analyser->Tracks.clear();
    RepairAborted = true;
    QVERIFY(!analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    QVERIFY(!RepairAborted);
    QVERIFY(!QFileInfo::exists(FRecord + QStringLiteral("/arguments")));
    QVERIFY(QFileInfo::exists(FTemp + QStringLiteral("/film_track0.txt")));
}

void tst_Repair::muxerMissing()
{
    auto analyser = analysed();
    QVERIFY(!analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), FDir->filePath(QStringLiteral("bin/mkvmerge"))));
    QVERIFY(QFileInfo::exists(FTemp + QStringLiteral("/film_track0.txt")));
    QVERIFY(QFileInfo::exists(FTemp + QStringLiteral("/film_track1.txt")));
}

void tst_Repair::interruptedRun()
{
    const QString muxer = writeMuxer(QStringLiteral("74.0.0"), QStringLiteral("echo 'Progress: 10%'; exec sleep 30"));
    auto analyser = analysed();
    OnMkvmergeOutput = [](const QByteArray &) {
        RepairAborted = true;
        TerminateConsoleProgram();
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    // The terminated muxer's output ends normally: the run counts as good and the host tells the
    // interruption by the flag.
    QVERIFY(analyser->Repair(FDir->filePath(QStringLiteral("film_fixed.mkv")), muxer));
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(RepairAborted);
    QVERIFY(!QFileInfo::exists(FTemp + QStringLiteral("/film_track0.txt")));
}

void tst_Repair::outputFile_data()
{
    // In the paths %1 is the test folder; `existing` are files made first.
    QTest::addColumn<QString>("analysed");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QString>("saveFolder");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("output");
    QTest::newRow("same folder") << "%1/v/film.mkv" << true << "" << QStringList{} << "%1/v/film_fixed.mkv";
    QTest::newRow("same folder, name taken") << "%1/v/film.mkv" << true << "" << QStringList{"%1/v/film_fixed.mkv"} << "%1/v/film_fixed_001.mkv";
    QTest::newRow("same folder, two names taken") << "%1/v/film.mkv" << true << "" << QStringList{"%1/v/film_fixed.mkv", "%1/v/film_fixed_001.mkv"} << "%1/v/film_fixed_002.mkv";
    QTest::newRow("two full stops") << "%1/v/film.part1.mkv" << true << "" << QStringList{} << "%1/v/film.part1_fixed.mkv";
    QTest::newRow("other extension") << "%1/v/film.webm" << true << "" << QStringList{} << "%1/v/film_fixed.mkv";
    QTest::newRow("no extension") << "%1/v/film" << true << "" << QStringList{} << "%1/v/film_fixed.mkv";
    QTest::newRow("full stop in a folder only") << "%1/v.d/film" << true << "" << QStringList{} << "%1/v.d/film_fixed.mkv";
    QTest::newRow("save folder") << "%1/v/film.mkv" << false << "%1/out" << QStringList{} << "%1/out/film.mkv";
    QTest::newRow("save folder with separator") << "%1/v/film.mkv" << false << "%1/out/" << QStringList{} << "%1/out/film.mkv";
    QTest::newRow("save folder, name taken") << "%1/v/film.mkv" << false << "%1/out" << QStringList{"%1/out/film.mkv"} << "%1/out/film_001.mkv";
    QTest::newRow("empty save folder: beside the input") << "%1/v/film.mkv" << false << "" << QStringList{} << "%1/v/film_fixed.mkv";
    QTest::newRow("blank save folder: beside the input") << "%1/v/film.mkv" << false << "  " << QStringList{} << "%1/v/film_fixed.mkv";
}

void tst_Repair::outputFile()
{
    QFETCH(QString, analysed);
    QFETCH(bool, sameFolder);
    QFETCH(QString, saveFolder);
    QFETCH(QStringList, existing);
    QFETCH(QString, output);
    const QString dir = FDir->path();
    for (const QString &file : existing) {
        QVERIFY(QDir().mkpath(QFileInfo(file.arg(dir)).path()));
        QVERIFY(touch(file.arg(dir)));
    }
    QCOMPARE(RepairOutputFile(analysed.arg(dir), sameFolder, saveFolder.arg(dir)), output.arg(dir));
}

void tst_Repair::findMkvmerge()
{
    const QString found = FindMkvmerge();
    const QStringList standard{QStringLiteral("/usr/bin/mkvmerge"), QStringLiteral("/usr/local/bin/mkvmerge")};
    for (const QString &path : standard) {
        if (QFileInfo(path).isExecutable()) {
            QCOMPARE(found, path);
            return;
        }
    }
    QCOMPARE(found, QStandardPaths::findExecutable(QStringLiteral("mkvmerge")));
}

QTEST_GUILESS_MAIN(tst_Repair)
#include "tst_repair.moc"
