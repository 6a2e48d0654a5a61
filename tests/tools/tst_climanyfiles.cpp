/*
 * Drives the command-line tool as a process of its own and checks its exit status, text and JSON.
 * initTestCase makes the films once, in a folder the tests share; init then gives each test row a
 * new work folder with an empty temp folder in it, which cli passes on to the tool. Most tests go
 * through cli, or through jsonOf when they want the parsed report; the interrupt test starts the
 * process itself, as it must signal it while it runs. Expected values come from the jumps the
 * films were made with, or from a second run over one file alone.
 */
#include "TestProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

// timeweld-cli on several files and folders at once: the blocks in the order of the arguments,
// each as the file alone gives it, the folders searched, the worst file's exit status, the JSON
// report with its documented fields, and a stop that leaves nothing half written.
class tst_CliManyFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void blocksAsEachFileAlone_data();
    void blocksAsEachFileAlone();
    void foldersAreSearched_data();
    void foldersAreSearched();
    void worstStatus_data();
    void worstStatus();
    void jsonFields_data();
    void jsonFields();
    void jsonAgreesWithText();
    void jsonRepair();
    void interruptLeavesNothing();

private:
    QString media(const QString &name) const { return FMedia.filePath(name); }
    testprocess::Result cli(const QStringList &arguments) const;
    QJsonObject jsonOf(const QStringList &arguments, int expectedStatus);

    // Filled once by initTestCase: making the films anew for each row would run ffmpeg every time.
    QTemporaryDir FMedia;
    // Replaced by init before each row, which also removes the folder of the row before.
    std::unique_ptr<QTemporaryDir> FWork;
    QString FCli;
    // Lies inside FWork and goes to the tool as --temp, so that interruptLeavesNothing can check
    // that a stopped run left it empty.
    QString FTemp;
};

namespace {

using testprocess::film;
using testprocess::make;

// The lines of a run without the timestamp files, whose folder differs from run to run.
QStringList withoutTrackFiles(const QString &out)
{
    // Empty parts are dropped, so blank lines do not make two runs differ.
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("track ")); });
    return lines;
}

// Every block of a run over several files, by the file it starts with.
QList<QPair<QString, QStringList>> blocks(const QString &out)
{
    // A list of pairs, not a map: it keeps the order of the output and a file that comes twice,
    // and the tests compare both.
    QList<QPair<QString, QStringList>> found;
    for (const QString &line : withoutTrackFiles(out)) {
        // The path is what follows the six characters of "file: ". Lines before the first such
        // line belong to no block and are dropped, so the output for a single file, which has
        // none, gives an empty list.
        if (line.startsWith(QLatin1String("file: ")))
            found.append({line.mid(6), {}});
        else if (!found.isEmpty())
            found.last().second << line;
    }
    return found;
}

// The file names without their folders, as the data rows cannot know the path of a temporary
// folder.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QFileInfo(path).fileName();
    return result;
}

}

void tst_CliManyFiles::initTestCase()
{
    // A missing tool fails here with its name as the message, and QtTest then runs none of the
    // test functions.
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());
    // Everything from second 4 on is moved by 3 seconds, so this film has one gap of about 3000
    // ms.
    QVERIFY(make("ffmpeg", film(8, 4, 3, media("jump_ffmpeg.mkv"))));
    // The same film written again by mkvmerge, so that the tests have a file from each of the two
    // muxers.
    QVERIFY(make("mkvmerge", {"-q", "-o", media("jump.mkv"), media("jump_ffmpeg.mkv")}));
    QVERIFY(make("ffmpeg", film(5, 0, 0, media("plain.mkv"))));
    // Its jump of 2 seconds differs from the 3 of jump.mkv, so results given to the wrong file
    // show up in jsonAgreesWithText.
    QVERIFY(make("ffmpeg", film(12, 3, 2, media("long.mkv"))));
    QFile broken(media("broken.mkv"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file can be opened but is no Matroska data, which worstStatus tells apart from a missing
    // file: status 2 against 1.
    broken.write("not a recording at all");
}

void tst_CliManyFiles::init()
{
    FWork = std::make_unique<QTemporaryDir>();
    QVERIFY(FWork->isValid());
    FTemp = FWork->filePath(QStringLiteral("temp"));
    QVERIFY(mkdir(QFile::encodeName(FTemp).constData(), 0700) == 0);
}

testprocess::Result tst_CliManyFiles::cli(const QStringList &arguments) const
{
    return testprocess::run(FCli, arguments + QStringList{"--temp", FTemp});
}

// Runs the tool with --json and parses what it prints. An unexpected status or output that does
// not parse is logged and gives an empty object, so it is the caller's next check on a field that
// fails.
QJsonObject tst_CliManyFiles::jsonOf(const QStringList &arguments, int expectedStatus)
{
    const testprocess::Result result = cli(arguments + QStringList{"--json"});
    if (result.status != expectedStatus) {
        qWarning().noquote() << result.err;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << error.errorString() << result.out;
    return document.object();
}

void tst_CliManyFiles::blocksAsEachFileAlone_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("jobs");
    // With two jobs the shorter film can be done before the long one, so blocks printed as they
    // get ready could come in the wrong order.
    QTest::newRow("longest first, two at once") << QStringList{"long.mkv", "jump.mkv", "plain.mkv"} << 2;
    QTest::newRow("shortest first, one at a time") << QStringList{"plain.mkv", "jump.mkv", "long.mkv"} << 1;
    QTest::newRow("ffmpeg's file and its remux, four at once") << QStringList{"jump.mkv", "long.mkv", "jump_ffmpeg.mkv"} << 4;
}

void tst_CliManyFiles::blocksAsEachFileAlone()
{
    QFETCH(QStringList, files);
    QFETCH(int, jobs);
    QStringList paths;
    for (const QString &file : files)
        paths << media(file);
    const testprocess::Result all = cli(QStringList{"analyse", "--jobs", QString::number(jobs)} + paths);
    QCOMPARE(all.status, 0);
    const auto found = blocks(all.out);
    // Must come before the loop, which reads both lists by the same index.
    QCOMPARE(found.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        QCOMPARE(found.at(i).first, paths.at(i));
        // The reference for the block is a run over this file only. It has no "file: " line, and
        // the rest must match line by line, apart from the track lines that withoutTrackFiles
        // takes out.
        const testprocess::Result alone = cli({"analyse", paths.at(i)});
        QCOMPARE(alone.status, 0);
        QVERIFY(!alone.out.contains(QLatin1String("file: ")));
        QCOMPARE(found.at(i).second, withoutTrackFiles(alone.out));
    }
}

void tst_CliManyFiles::foldersAreSearched_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    // QtTest calls this function before init makes a row's work folder, so %1 holds the place of
    // the folder until the test fills it in.
    QTest::newRow("a folder: the recordings in it")
        << QStringList{"analyse", "%1"} << QStringList{"a.mkv", "c.MKA", "d.ts"};
    // The folder's own files come before those of its subfolder, so d.ts stands ahead of b.webm.
    QTest::newRow("-r: in its subfolders too")
        << QStringList{"analyse", "-r", "%1"} << QStringList{"a.mkv", "c.MKA", "d.ts", "b.webm", "e.m2ts"};
    // The file is named by itself and found again in the folder, yet expected a single time.
    QTest::newRow("a file named twice comes once")
        << QStringList{"analyse", "%1/a.mkv", "%1"} << QStringList{"a.mkv", "c.MKA", "d.ts"};
}

void tst_CliManyFiles::foldersAreSearched()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const QString folder = FWork->filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    // All six are copies of the same film, notes.txt too, so it is the name and not the content
    // that must keep that one out.
    for (const QString &name : {"a.mkv", "c.MKA", "d.ts", "notes.txt", "sub/b.webm", "sub/e.m2ts"})
        QVERIFY(QFile::copy(media("plain.mkv"), folder + QLatin1Char('/') + name));
    arguments.replaceInStrings(QStringLiteral("%1"), folder);
    const testprocess::Result result = cli(arguments);
    QStringList analysed;
    for (const auto &block : blocks(result.out))
        analysed << block.first;
    QCOMPARE(names(analysed), expected);
}

void tst_CliManyFiles::worstStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("all good") << QStringList{"analyse", "jump.mkv", "plain.mkv"} << 0;
    QTest::newRow("one missing") << QStringList{"analyse", "jump.mkv", "missing.mkv"} << 1;
    // The files alone would give 1, 2 and 0. The run must give 2, the highest, which is neither
    // the first nor the last.
    QTest::newRow("one broken after a missing one") << QStringList{"analyse", "missing.mkv", "broken.mkv", "jump.mkv"} << 2;
    // The cut runs the muxer on any file (the weld of a clean one needs none).
    QTest::newRow("a muxer that fails") << QStringList{"repair", "jump.mkv", "broken.mkv", "--cut", "--mkvmerge", "/bin/true"} << 3;
    QTest::newRow("nothing to remove is no failure")
        << QStringList{"repair", "plain.mkv", "--mkvmerge", "/usr/bin/mkvmerge", "--save-folder", "%1/out"} << 0;
    // In this row and the next the arguments themselves are refused, which has a status of its
    // own, 64.
    QTest::newRow("--jobs 0 is refused") << QStringList{"analyse", "jump.mkv", "--jobs", "0"} << 64;
    QTest::newRow("--svg with several files is refused") << QStringList{"analyse", "jump.mkv", "plain.mkv", "--svg", "%1/a.svg"} << 64;
}

void tst_CliManyFiles::worstStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    for (QString &argument : arguments) {
        // A bare name such as jump.mkv becomes a path in the media folder. So does missing.mkv,
        // for which initTestCase makes no file. Options and other values stay as they are.
        if (argument.endsWith(QLatin1String(".mkv")) && !argument.contains(QLatin1Char('/')))
            argument = media(argument);
    }
    arguments.replaceInStrings(QStringLiteral("%1"), FWork->path());
    const testprocess::Result result = cli(arguments);
    QCOMPARE(result.status, status);
    // The same arguments with --json must end with the same status and also report it in the
    // document. The default of -1 keeps an absent field from passing as 0 in the rows that expect
    // 0. Refused arguments are left out of this second run.
    if (status != 64)
        QCOMPARE(jsonOf(arguments, status).value(QStringLiteral("status")).toInt(-1), status);
}

void tst_CliManyFiles::jsonFields_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    // Names each row after its object and field, as in gap.start_ms. The type is carried as an
    // int, and jsonFields casts the type it finds in the same way.
    const auto row = [](const char *object, const char *field, QJsonValue::Type type) {
        QTest::addRow("%s.%s", object, field) << QString::fromLatin1(object) << QString::fromLatin1(field) << int(type);
    };
    row("run", "command", QJsonValue::String);
    row("run", "status", QJsonValue::Double);
    row("run", "files", QJsonValue::Array);
    row("file", "path", QJsonValue::String);
    row("file", "status", QJsonValue::Double);
    row("file", "result", QJsonValue::String);
    row("file", "reason", QJsonValue::String);
    row("file", "container", QJsonValue::String);
    row("file", "duration_ms", QJsonValue::Double);
    row("file", "clusters", QJsonValue::Double);
    row("file", "gap_count", QJsonValue::Double);
    row("file", "gaps", QJsonValue::Array);
    row("file", "removed_ms", QJsonValue::Double);
    row("file", "back_jumps", QJsonValue::Array);
    row("file", "incomplete", QJsonValue::Bool);
    row("file", "damaged_bytes", QJsonValue::Double);
    row("file", "undeclared_blocks", QJsonValue::Double);
    row("file", "tracks", QJsonValue::Array);
    row("gap", "start_ms", QJsonValue::Double);
    row("gap", "end_ms", QJsonValue::Double);
    row("gap", "length_ms", QJsonValue::Double);
    row("gap", "over_tolerance", QJsonValue::Bool);
    row("gap", "removed", QJsonValue::Bool);
    row("gap", "removed_ms", QJsonValue::Double);
    // The gap looked at is one that counts as removed, so nothing keeps it: the field must be
    // there and hold null.
    row("gap", "kept_by", QJsonValue::Null);
    row("track", "index", QJsonValue::Double);
    row("track", "number", QJsonValue::Double);
    row("track", "type", QJsonValue::String);
    row("track", "codec", QJsonValue::String);
    row("track", "frames", QJsonValue::Double);
    row("track", "timestamp_file", QJsonValue::String);
}

void tst_CliManyFiles::jsonFields()
{
    QFETCH(QString, object);
    QFETCH(QString, field);
    QFETCH(int, type);
    // One file that can be analysed and one that does not exist, so that one report shows both
    // forms of a file object; the missing one makes the status 1.
    const QJsonObject run = jsonOf({"analyse", media("jump.mkv"), media("missing.mkv")}, 1);
    const QJsonArray files = run.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 2);
    const QJsonObject file = files.at(0).toObject();
    // One example for each kind of object the rows name, the gap and the track being the first of
    // jump.mkv. If either array were empty, at(0) would give an undefined value and so an empty
    // object, and the row would fail on the field's name below.
    const QHash<QString, QJsonObject> objects{
        {QStringLiteral("run"), run},
        {QStringLiteral("file"), file},
        {QStringLiteral("gap"), file.value(QStringLiteral("gaps")).toArray().at(0).toObject()},
        {QStringLiteral("track"), file.value(QStringLiteral("tracks")).toArray().at(0).toObject()},
    };
    // Asked apart from the type, so that a missing field is reported by its name and not as a
    // wrong number.
    QVERIFY2(objects.value(object).contains(field), qPrintable(field));
    QCOMPARE(int(objects.value(object).value(field).type()), type);
    // A file that could not be opened has the status fields and none of the analysis.
    const QJsonObject missing = files.at(1).toObject();
    // For such a file the four status fields are exempt; the rows for the run, gap and track
    // objects skip this check.
    if (object == QLatin1String("file") && !QStringList{"path", "status", "result", "reason"}.contains(field))
        QVERIFY(!missing.contains(field));
    QCOMPARE(missing.value(QStringLiteral("result")).toString(), QStringLiteral("open_error"));
    QVERIFY(missing.value(QStringLiteral("reason")).toString().startsWith(QLatin1String("cannot open ")));
}

// Holds the report on two files against the text each file gives alone, in the number of gaps and
// of clusters, and then each gap's length against the jump its film was made with.
void tst_CliManyFiles::jsonAgreesWithText()
{
    // The jumps that initTestCase made, in milliseconds.
    const QHash<QString, double> jump{{QStringLiteral("long.mkv"), 2000}, {QStringLiteral("jump.mkv"), 3000}};
    const QJsonObject run = jsonOf({"analyse", media("long.mkv"), media("jump.mkv")}, 0);
    const QJsonArray files = run.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 2);
    for (const QJsonValue &value : files) {
        const QJsonObject file = value.toObject();
        // The path is taken from the report, so it must also lead back to the file.
        const testprocess::Result alone = cli({"analyse", file.value(QStringLiteral("path")).toString()});
        QStringList gaps;
        for (const QString &line : alone.out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("gap: ")))
                gaps << line;
        }
        const QJsonArray listed = file.value(QStringLiteral("gaps")).toArray();
        QCOMPARE(listed.size(), gaps.size());
        // Without this, a report and a text that both lack gaps would agree, and the loop below
        // would check nothing.
        QVERIFY(!listed.isEmpty());
        QVERIFY(alone.out.contains(QStringLiteral("clusters: %1\n").arg(file.value(QStringLiteral("clusters")).toInt())));
        for (const QJsonValue &gap : listed) {
            const QJsonObject g = gap.toObject();
            QCOMPARE(g.value(QStringLiteral("length_ms")).toDouble(),
                     g.value(QStringLiteral("end_ms")).toDouble() - g.value(QStringLiteral("start_ms")).toDouble());
            QVERIFY(g.value(QStringLiteral("removed")).toBool());
            const QString name = QFileInfo(file.value(QStringLiteral("path")).toString()).fileName();
            // Leaves room for one frame, 40 ms at 25 fps: for jump.mkv the length must lie between
            // 2950 and 3050 ms.
            QVERIFY(qAbs(g.value(QStringLiteral("length_ms")).toDouble() - jump.value(name)) < 50);
        }
    }
}

void tst_CliManyFiles::jsonRepair()
{
    const QString out = FWork->filePath(QStringLiteral("out"));
    // One film with a gap and one without, so the report holds both outcomes of a repair, in the
    // order of the arguments.
    const testprocess::Result result = cli({"repair", "--json", "--jobs", "2", "--mkvmerge", "/usr/bin/mkvmerge",
                                            "--save-folder", out, media("jump.mkv"), media("plain.mkv")});
    QCOMPARE(result.status, 0);
    // One document, without the muxer's words.
    const QJsonObject run = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(run.value(QStringLiteral("command")).toString(), QStringLiteral("repair"));
    const QJsonArray files = run.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 2);
    const QJsonObject welded = files.at(0).toObject().value(QStringLiteral("repair")).toObject();
    // In a save folder the output keeps the name of its input.
    QCOMPARE(welded.value(QStringLiteral("output")).toString(), out + QStringLiteral("/jump.mkv"));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/jump.mkv")));
    QVERIFY(qAbs(welded.value(QStringLiteral("removed_ms")).toDouble() - 3000) < 50);
    // An absent field must not pass as 0, hence the default of -1.
    QCOMPARE(welded.value(QStringLiteral("frames_lost")).toInt(-1), 0);
    const QJsonArray tracks = welded.value(QStringLiteral("tracks")).toArray();
    // One picture and one sound track, as film maps them.
    QCOMPARE(tracks.size(), 2);
    for (const QJsonValue &track : tracks) {
        // Comes before the comparison because two absent fields would compare equal, and so would
        // two counts of 0.
        QVERIFY(track.toObject().value(QStringLiteral("frames_kept")).toInt() > 0);
        QCOMPARE(track.toObject().value(QStringLiteral("frames_kept")), track.toObject().value(QStringLiteral("frames_before")));
    }
    const QJsonObject plain = files.at(1).toObject().value(QStringLiteral("repair")).toObject();
    QVERIFY(plain.value(QStringLiteral("nothing_to_remove")).toBool());
    // isNull is false for an absent field, so this asks for the field to be there with null in it.
    QVERIFY(plain.value(QStringLiteral("output")).isNull());
    // A track has this field in the report of analyse, where jsonFields asks for it, but not in
    // that of repair.
    QVERIFY(!files.at(0).toObject().value(QStringLiteral("tracks")).toArray().at(0).toObject().contains(QStringLiteral("timestamp_file")));
}

void tst_CliManyFiles::interruptLeavesNothing()
{
    // The muxer writes its whole file under its temporary name, says so and lingers: stopped
    // there, the run leaves no file written, nor starts the next repair. Live captures without
    // an index are copied by the muxer before they are welded.
    const QString muxer = FWork->filePath(QStringLiteral("bin/mkvmerge"));
    const QString marker = FWork->filePath(QStringLiteral("muxing"));
    QVERIFY(QDir().mkpath(QFileInfo(muxer).path()));
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Calls that start with --version or -J go straight to the real mkvmerge. Any other call muxes
    // in full and, only if that worked, makes the marker. The last exec turns the shell itself
    // into the sleep, so the process the tool started is the one that lingers, with no child of
    // its own to be left behind.
    script.write(QStringLiteral("#!/bin/sh\ncase \"$1\" in --version|-J) exec /usr/bin/mkvmerge \"$@\";; esac\n"
                                "/usr/bin/mkvmerge \"$@\" >/dev/null || exit 2\ntouch '%1'\nexec sleep 30\n").arg(marker).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString folder = FWork->filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : {"jump.mkv", "long.mkv"})
        QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-i", media(name), "-c", "copy", "-live", "1", folder + QLatin1Char('/') + name}));

    // Not started through cli, which returns only when the tool has ended; here its process id is
    // needed while it runs.
    QProcess process;
    process.start(FCli, {"repair", folder, "--mkvmerge", muxer, "--temp", FTemp});
    // The marker is made after the real muxer has ended, so from here on its file is complete and
    // the script is asleep or about to be.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 60000);
    // The two films and the file just muxed. This shows that there is something to remove, without
    // which the checks after the stop would prove little.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
    ::kill(pid_t(process.processId()), SIGINT);
    // Less than the script's sleep of 30 seconds: a tool that only waited for its muxer to end
    // would not be done in time.
    QVERIFY(process.waitForFinished(20000));
    // The tool must catch the signal and exit by itself, as a process killed by it would count as
    // crashed. Its code is 128 plus 2, the number of SIGINT, as shells report it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY(!out.contains(QLatin1String("output: ")));
    // entryList sorts by name, so the expected list can be written out in order. Hidden files are
    // asked for too, as a partial file may have a name with a leading dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"jump.mkv", "long.mkv"}));
    QCOMPARE(QDir(FTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The tests need an application object, for instance for applicationDirPath, but no display.
QTEST_GUILESS_MAIN(tst_CliManyFiles)
#include "tst_climanyfiles.moc"
