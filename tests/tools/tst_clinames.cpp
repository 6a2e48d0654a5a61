/*
 * Runs the tool by fork and exec, so that names reach it as plain bytes, and reads its output back
 * as bytes. initTestCase makes one film with a gap, as Matroska and as a transport stream. For
 * each row init makes a new work folder, place copies a film into it under the name to be tested,
 * and cleanup removes the folder again. The same helper, work, builds the paths for the arguments
 * and for the expected output. Names are held as QByteArray because decoding them to QString would
 * lose bytes that are not UTF-8.
 */
#include "RawNames.h"
#include "TestProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// timeweld-cli on names whose bytes are not UTF-8 (Latin-1 names of old disks and shares): found
// in folders, analysed and repaired like any other, printed as their bytes, given in JSON in a
// form that reads back exactly; and the repaired file's name by the kind of recording.
class tst_CliNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void analysesAnyName_data();
    void analysesAnyName();
    void folderListsEveryName();
    void jsonGivesTheBytes();
    void repairNamesTheOutput_data();
    void repairNamesTheOutput();
    void optionValuesMustBeText_data();
    void optionValuesMustBeText();

private:
    struct Run
    {
        // Stays -1 when the tool could not be started or waited for, or when a signal ended it;
        // 127 means that exec failed.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs the tool with these words as they are: QProcess would write them as UTF-8 text.
    Run cli(const QList<QByteArray> &arguments) const;
    // A path in the work folder, as bytes.
    QByteArray work(const QByteArray &name) const { return QFile::encodeName(FWork->path()) + '/' + name; }
    // Copies a film made in initTestCase to the work folder under this name, folders made.
    bool place(const QString &film, const QByteArray &name) const;
    // The names in a folder of the work folder, hidden ones too, sorted.
    QList<QByteArray> entries(const QByteArray &folder) const;

    QTemporaryDir FMedia;
    std::unique_ptr<QTemporaryDir> FWork;
    QString FCli;
    // Set by init, after FWork, and held as bytes to go among the words of cli as it is.
    QByteArray FTemp;
};

namespace {

using testprocess::film;
using testprocess::make;

// Asks with lstat, which takes the bytes as they are; a symbolic link counts even when its target
// is gone.
bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray readAll(int fd)
{
    // The descriptor shares its offset with the copy the child wrote through, so it stands at the
    // end of the output and must go back to the start first.
    QByteArray bytes;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[65536];
    // Ends at the end of the file and on a read error alike, as read then gives 0 or -1.
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, got);
    return bytes;
}

}

tst_CliNames::Run tst_CliNames::cli(const QList<QByteArray> &arguments) const
{
    // Files and not pipes: a child with much to say would block on a full pipe while this process
    // sits in waitpid.
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return {};
    QList<QByteArray> words{QFile::encodeName(FCli)};
    words << arguments << "--temp" << FTemp;
    // Holds pointers into words, which must therefore stay unchanged until the child has been
    // started. A QByteArray keeps a zero after its last byte, as execv needs it.
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // The child only sets up its three standard streams and becomes the tool. If exec fails it
    // leaves through _exit, because returning would run this function's destructors in the child
    // and remove the temporary files that the parent still reads.
    const pid_t child = ::fork();
    if (child == 0) {
        // Gives the tool an end of file at once if it reads its standard input.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(out.handle(), 1);
        ::dup2(err.handle(), 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return {};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out.handle()), readAll(err.handle())};
}

bool tst_CliNames::place(const QString &film, const QByteArray &name) const
{
    // mkdir makes one level only. For films/a.mkv it makes films, but a folder below films needs
    // films to be there already, which is why folderListsEveryName places files directly in films
    // first.
    const qsizetype slash = name.lastIndexOf('/');
    if (slash > 0 && ::mkdir(work(name.left(slash)).constData(), 0755) != 0 && errno != EEXIST)
        return false;
    QFile from(FMedia.filePath(film));
    QFile to;
    // O_EXCL turns a name that is already in use into a failure, so a row cannot overwrite a film
    // it placed before.
    const int fd = ::open(work(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // QFile takes a name only as text, so the target is opened by its descriptor, which
    // AutoCloseHandle hands over to be closed with it. The byte count shows a copy that was cut
    // short.
    return fd >= 0 && from.open(QIODevice::ReadOnly) && to.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        && to.write(from.readAll()) == from.size();
}

QList<QByteArray> tst_CliNames::entries(const QByteArray &folder) const
{
    // A folder that does not exist gives an empty list, which repairNamesTheOutput counts on for a
    // save folder before the repair.
    return EntriesOf(work(folder));
}

void tst_CliNames::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());
    // Moves everything from second 4 on by 3 seconds, which is the one gap the tests look for in
    // "gaps: 1".
    QVERIFY(make("ffmpeg", film(8, 4, 3, FMedia.filePath("jump.mkv"))));
    // The packets are copied with their timestamps, so the transport stream has the same jump.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-i", FMedia.filePath("jump.mkv"), "-c", "copy", "-f", "mpegts",
                            FMedia.filePath("jump.ts")}));
}

void tst_CliNames::init()
{
    FWork = std::make_unique<QTemporaryDir>();
    QVERIFY(FWork->isValid());
    FTemp = work("temp");
    // It lies in the work folder, so it also shows up there as an entry, as optionValuesMustBeText
    // expects.
    QVERIFY(::mkdir(FTemp.constData(), 0700) == 0);
}

// Qt's own removal does not see the names it cannot decode.
void tst_CliNames::cleanup()
{
    // QtTest calls this after each row, a failed one too.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), FWork->path()}), 0);
}

void tst_CliNames::analysesAnyName_data()
{
    QTest::addColumn<QByteArray>("name");
    // What the tool prints of the name: its bytes, with those a terminal would obey escaped.
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("Latin-1 name") << QByteArray("caf\xe9.mkv") << QByteArray("caf\xe9.mkv");
    // The literal is in two parts because a hex escape takes in every hex digit that follows: with
    // the b attached it would be one number too large for a char. The byte 9b can start a control
    // sequence in a terminal, so it is expected as the four characters \x9b.
    QTest::newRow("Latin-1 control byte") << QByteArray("a\x9b" "b.mkv") << QByteArray("a\\x9bb.mkv");
    QTest::newRow("in a Latin-1 folder") << QByteArray("d\xe9j\xe0/film.mkv") << QByteArray("d\xe9j\xe0/film.mkv");
    // Its bytes c3 a9 are valid UTF-8 and are expected unchanged.
    QTest::newRow("UTF-8 name") << QByteArray("caf\xc3\xa9.mkv") << QByteArray("caf\xc3\xa9.mkv");
}

void tst_CliNames::analysesAnyName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, printed);
    QVERIFY(place("jump.mkv", name));
    const Run alone = cli({"analyse", work(name)});
    QVERIFY2(alone.status == 0, alone.err.constData());
    QVERIFY2(alone.out.startsWith("clusters: ") && alone.out.contains("\ngaps: 1\n"), alone.out.constData());
    QVERIFY(!alone.out.contains("file: "));

    // Among several files, its block names it.
    QVERIFY(place("jump.mkv", "other.mkv"));
    const Run many = cli({"analyse", work(name), work("other.mkv")});
    QCOMPARE(many.status, 0);
    // work("") is the work folder with its closing slash, so the first line must be exactly that
    // folder and the printed name.
    QVERIFY2(many.out.startsWith("file: " + work("") + printed + "\nclusters: "), many.out.constData());
    // Checks the whole output for the raw byte, not just the line with the name.
    QVERIFY(!many.out.contains('\x9b'));
    // One gap in each of the two blocks.
    QCOMPARE(many.out.count("\ngaps: 1\n"), 2);
}

void tst_CliNames::folderListsEveryName()
{
    // Written in the order the tool is expected to list them, sorted within the folder and with
    // the subfolder's file last.
    const QList<QByteArray> names{"a\x9b" "b.mkv", "caf\xe9.mkv", "plain.mkv", "sub\xe9/news.ts"};
    for (const QByteArray &name : names)
        QVERIFY(place(name.endsWith(".ts") ? "jump.ts" : "jump.mkv", "films/" + name));
    const Run run = cli({"analyse", "-r", work("films")});
    QVERIFY2(run.status == 0, run.err.constData());
    // Names that cannot be decoded are no reason for a warning either.
    QCOMPARE(run.err, QByteArray());
    QList<QByteArray> listed;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("file: "))
            listed << line.mid(6);
    }
    const QByteArray folder = work("films/");
    // Only the control byte is written out as an escape; e9 is printed as the byte it is, in file
    // and folder names alike.
    QCOMPARE(listed, (QList<QByteArray>{folder + "a\\x9bb.mkv", folder + "caf\xe9.mkv", folder + "plain.mkv",
                                        folder + "sub\xe9/news.ts"}));
    QCOMPARE(run.out.count("\ngaps: 1\n"), names.size());
}

void tst_CliNames::jsonGivesTheBytes()
{
    const QList<QByteArray> names{"a\x9b" "b.mkv", "caf\xe9.mkv", "plain.mkv"};
    for (const QByteArray &name : names)
        QVERIFY(place("jump.mkv", "films/" + name));
    const Run run = cli({"repair", work("films"), "--json", "--mkvmerge", "/usr/bin/mkvmerge", "--save-folder", work("out")});
    QVERIFY2(run.status == 0, run.err.constData());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray files = document.object().value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject file = files.at(i).toObject();
        const QJsonObject repair = file.value(QStringLiteral("repair")).toObject();
        // The two names with bytes outside UTF-8 need the extra fields; for plain.mkv the text is
        // exact already, and the fields must be absent.
        const bool raw = names.at(i) != "plain.mkv";
        const QByteArray path = work("films/" + names.at(i));
        const QByteArray output = work("out/" + names.at(i));
        QCOMPARE(file.contains(QStringLiteral("path_bytes")), raw);
        QCOMPARE(repair.contains(QStringLiteral("output_bytes")), raw);
        if (raw) {
            // Base64 carries the path through JSON, so decoding it must give back the very bytes
            // the file was placed under.
            QCOMPARE(QByteArray::fromBase64(file.value(QStringLiteral("path_bytes")).toString().toLatin1()), path);
            QCOMPARE(QByteArray::fromBase64(repair.value(QStringLiteral("output_bytes")).toString().toLatin1()), output);
        }
        // The text form writes each byte that is not UTF-8 as \xHH.
        QCOMPARE(file.value(QStringLiteral("path")).toString().toUtf8(),
                 QByteArray(path).replace("\xe9", "\\xe9").replace("\x9b", "\\x9b"));
        QVERIFY(exists(output));
    }
}

void tst_CliNames::repairNamesTheOutput_data()
{
    QTest::addColumn<QString>("film");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("saveFolder");
    // A name to occupy before the repair, or empty for none; like input and output it is relative
    // to the work folder.
    QTest::addColumn<QByteArray>("taken");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("Latin-1 name beside") << "jump.mkv" << QByteArray("caf\xe9.mkv") << false << QByteArray() << QByteArray("caf\xe9_fixed.mkv");
    // With caf\xe9_fixed.mkv in use, the repair must leave that file alone and count on to _001.
    QTest::newRow("Latin-1 name beside, name taken") << "jump.mkv" << QByteArray("caf\xe9.mkv") << false
                                                     << QByteArray("caf\xe9_fixed.mkv") << QByteArray("caf\xe9_fixed_001.mkv");
    QTest::newRow("Latin-1 name in a save folder") << "jump.mkv" << QByteArray("caf\xe9.mkv") << true << QByteArray() << QByteArray("out/caf\xe9.mkv");
    QTest::newRow("in a Latin-1 folder") << "jump.mkv" << QByteArray("d\xe9j\xe0/film.mkv") << false << QByteArray() << QByteArray("d\xe9j\xe0/film_fixed.mkv");
    // The repaired file is Matroska, so .ts gives way to .mkv here, while .mka and .mk3d stay in
    // the rows below.
    QTest::newRow("transport stream beside") << "jump.ts" << QByteArray("news.ts") << false << QByteArray() << QByteArray("news_fixed.mkv");
    QTest::newRow("transport stream in a save folder") << "jump.ts" << QByteArray("t\xe9l\xe9.ts") << true << QByteArray() << QByteArray("out/t\xe9l\xe9.mkv");
    QTest::newRow(".mka beside") << "jump.mkv" << QByteArray("c.mka") << false << QByteArray() << QByteArray("c_fixed.mka");
    QTest::newRow(".mk3d in a save folder") << "jump.mkv" << QByteArray("c.mk3d") << true << QByteArray() << QByteArray("out/c.mk3d");
    QTest::newRow(".mkv in a save folder") << "jump.mkv" << QByteArray("film.mkv") << true << QByteArray() << QByteArray("out/film.mkv");
}

void tst_CliNames::repairNamesTheOutput()
{
    QFETCH(QString, film);
    QFETCH(QByteArray, input);
    QFETCH(bool, saveFolder);
    QFETCH(QByteArray, taken);
    QFETCH(QByteArray, output);
    QVERIFY(place(film, input));
    if (!taken.isEmpty())
        QVERIFY(place(film, taken));
    // For out/film.mkv the slash is at 3, which gives the folder out and the name film.mkv.
    // Without a slash it is -1: the folder is then the work folder itself, and mid(0) further down
    // is the whole name.
    const qsizetype slash = output.lastIndexOf('/');
    const QByteArray outputFolder = slash < 0 ? QByteArray() : output.left(slash);
    // Must be read before the run. A save folder is not there yet and counts as empty.
    const QList<QByteArray> before = entries(outputFolder);
    QList<QByteArray> arguments{"repair", work(input), "--mkvmerge", "/usr/bin/mkvmerge"};
    if (saveFolder)
        arguments << "--save-folder" << work("out");
    const Run run = cli(arguments);
    QVERIFY2(run.status == 0, run.err.constData());
    QVERIFY2(run.out.endsWith("\noutput: " + work(output) + "\n"), run.out.constData());
    // The output and nothing else is new in its folder: no stand-in or partial file stays.
    QList<QByteArray> after = before;
    after << output.mid(slash + 1);
    // entries gives its names sorted, so the one added at the end has to be moved to its place
    // before the two lists are compared.
    std::sort(after.begin(), after.end());
    QCOMPARE(entries(outputFolder), after);
    QCOMPARE(entries("temp"), QList<QByteArray>());

    // What was written under that name is the recording without its gap.
    const Run check = cli({"analyse", work(output)});
    QCOMPARE(check.status, 0);
    QVERIFY2(check.out.contains("\ngaps: 0\n"), check.out.constData());
}

void tst_CliNames::optionValuesMustBeText_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::newRow("--save-folder") << QByteArray("--save-folder");
    QTest::newRow("--mkvmerge") << QByteArray("--mkvmerge");
}

// Qt's file functions and mkvmerge take only text: such a value is refused, not read as another.
void tst_CliNames::optionValuesMustBeText()
{
    QFETCH(QByteArray, option);
    QVERIFY(place("jump.mkv", "film.mkv"));
    // No file of this name is made: the value must be refused for its bytes, before anything is
    // looked up.
    const Run run = cli({"repair", work("film.mkv"), option, work("r\xe9p")});
    QCOMPARE(run.status, 64);
    QVERIFY2(run.err.startsWith(option + " needs a name of valid UTF-8, not " + work("r\xe9p") + "\n"), run.err.constData());
    // The film and the temp folder are still the only entries, so the refused run wrote nothing
    // beside them.
    QCOMPARE(entries(""), (QList<QByteArray>{"film.mkv", "temp"}));
}

QTEST_GUILESS_MAIN(tst_CliNames)
#include "tst_clinames.moc"
