/*
 * Checks the desktop helpers and the recording list against a real file system, settings store,
 * clipboard and session bus, each redirected so that the user's own are left alone where the test
 * can do so. initTestCase sets up what the whole run shares: the settings folder, a private bus
 * and a handler that catches opened file URLs. Tests that depend on environment variables change
 * them through EnvironmentOverride, which puts them back when the test function ends, also when a
 * failed check returns early. The functions ending in _data supply rows, and the matching test
 * runs once for each row.
 */
#include "workflow/CvSnippets.h"
#include "workflow/RecordingFiles.h"

#include "platform/PlatformPaths.h"

#include "FakeOpener.h"
#include "RawNames.h"
#include "platform/FileNames.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

#include <climits>

namespace {

// Sets environment variables for the length of one test and puts the old values back.
class EnvironmentOverride
{
public:
    // Only the first call for a name saves the old value. deleteToRecycleBin sets XDG_DATA_HOME
    // twice, and saving again would make the first override look like the original.
    void set(const char *name, const QByteArray &value)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                               : std::nullopt);
        qputenv(name, value);
    }
    // A variable that was not set before is removed rather than set to an empty value, since
    // programs may tell the two apart.
    ~EnvironmentOverride()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    // nullopt marks a variable that was not set when the test first changed it.
    QMap<QByteArray, std::optional<QByteArray>> saved;
};

// Creates an empty file, or empties an existing one. The file is closed on return, so the caller
// can move it at once.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

}

class tst_CvSnippets : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by its name as text, so a rename must also change the string in
    // initTestCase. It is a public slot because QtTest runs the private ones as tests.
    void openFileUrl(const QUrl &url) { openedUrls << url; }

private slots:
    void initTestCase();
    void folderShownByItsBytes();
    void cleanupTestCase();
    void millisecondsToText_data();
    void millisecondsToText();
    void formatThousands_data();
    void formatThousands();
    void clipboardFile_data();
    void clipboardFile();
    void readRegistryText_data();
    void readRegistryText();
    void userFolders_data();
    void userFolders();
    void deleteToRecycleBin();
    void trashIsBounded_data();
    void trashIsBounded();
    void tempFolder();
    void showInExplorer();
    void folderLeavesOutRepairedCopies_data();
    void folderLeavesOutRepairedCopies();

private:
    QTemporaryDir settingsFolder;
    // Stays not running when dbus-daemon cannot be started; showInExplorer looks at the state and
    // skips itself then.
    QProcess sessionBus;
    // Shared by the whole run, so a test must clear it before the call it wants to observe.
    QList<QUrl> openedUrls;
};

void tst_CvSnippets::initTestCase()
{
    QVERIFY(settingsFolder.isValid());
    // This has to come before any QSettings object is made, because setPath does not affect
    // existing ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    // A private session bus, so that the file manager the test talks to is its own.
    sessionBus.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address as one line on standard output; trimming drops the line break.
    // The variable must be set before the first use of QDBusConnection::sessionBus(), which
    // connects once and then keeps that connection.
    if (sessionBus.waitForStarted() && sessionBus.waitForReadyRead(5000))
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.readLine().trimmed());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFileUrl");
}

void tst_CvSnippets::cleanupTestCase()
{
    // The handler points at this object, so it is taken away before the object is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (sessionBus.state() != QProcess::NotRunning) {
        sessionBus.kill();
        // Waiting here keeps the QProcess from being destroyed while its child still runs.
        sessionBus.waitForFinished();
    }
}

void tst_CvSnippets::millisecondsToText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << "00:00:00.000";
    QTest::newRow("every field") << 3723456 << "01:02:03.456";
    // 90061001 ms is 25 h, 1 min, 1 s and 1 ms: the hours run on past 24 instead of wrapping into
    // days, and the next row shows them growing to three digits.
    QTest::newRow("more than a day") << 90061001 << "25:01:01.001";
    QTest::newRow("hundred hours") << 360000000 << "100:00:00.000";
    // This is the pattern that division and remainder give in C++, where both round toward zero:
    // -3723456 % 1000 is -456, and the minutes and seconds keep their sign in the same way.
    QTest::newRow("negative: each field signed") << -3723456 << "-01:-02:-03.-456";
    QTest::newRow("int32 max") << 2147483647 << "596:31:23.647";
}

void tst_CvSnippets::millisecondsToText()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(MillisecondsToText(value), expected);
}

void tst_CvSnippets::formatThousands_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero") << qint64(0) << QByteArray("0");
    QTest::newRow("three digits") << qint64(999) << QByteArray("999");
    QTest::newRow("four digits") << qint64(1000) << QByteArray("1.000");
    QTest::newRow("millions") << qint64(1234567) << QByteArray("1.234.567");
    QTest::newRow("negative") << qint64(-1234567) << QByteArray("-1.234.567");
    // The sign must not count as a digit when groups of three are formed, or this would come out
    // as -.999.
    QTest::newRow("negative, three digits") << qint64(-999) << QByteArray("-999");
    QTest::newRow("int64 max") << qint64(LLONG_MAX) << QByteArray("9.223.372.036.854.775.807");
    // The positive counterpart of this value does not fit in a qint64, so an implementation that
    // simply negates its argument would overflow here.
    QTest::newRow("int64 min") << qint64(LLONG_MIN) << QByteArray("-9.223.372.036.854.775.808");
}

void tst_CvSnippets::formatThousands()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(FormatThousands(value), expected);
}

void tst_CvSnippets::clipboardFile_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    const auto file = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    QTest::newRow("first with the extension, case ignored")
        << QList<QUrl>{file("/a/notes.txt"), file("/a/FILM.MKV"), file("/a/other.mkv")} << QString() << ".mkv"
        << true << "/a/FILM.MKV";
    QTest::newRow("wanted extension in capitals") << QList<QUrl>{file("/a/film.mkv")} << QString() << ".MKV"
                                                  << true << "/a/film.mkv";
    QTest::newRow("no wanted extension takes the first")
        << QList<QUrl>{file("/a/notes.txt"), file("/a/film.mkv")} << QString() << "" << true << "/a/notes.txt";
    // Only the end of the name counts: film.mkv.txt contains .mkv but ends in .txt.
    QTest::newRow("no file with the extension") << QList<QUrl>{file("/a/notes.txt"), file("/a/film.mkv.txt")}
                                                << QString() << ".mkv" << false << "";
    QTest::newRow("extension in a folder name only") << QList<QUrl>{file("/a.mkv/film")} << QString() << ".mkv"
                                                     << false << "";
    // The web address comes first and has the wanted extension, yet the local file behind it must
    // win.
    QTest::newRow("web address passed over")
        << QList<QUrl>{QUrl("https://example.org/film.mkv"), file("/a/film.mkv")} << QString() << ".mkv" << true
        << "/a/film.mkv";
    // A path that was copied as plain text does not count as a copied file.
    QTest::newRow("text only") << QList<QUrl>() << "/a/film.mkv" << ".mkv" << false << "";
}

void tst_CvSnippets::clipboardFile()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, extension);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    auto *data = new QMimeData;
    // Left unset for the text row, so that the clipboard there offers no URL list at all.
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);

    // No row expects this text, so a call that left the path untouched, on a miss as well, would
    // fail the second comparison.
    QString path = QStringLiteral("left from before");
    QCOMPARE(GetClipboardFile(extension, path), found);
    QCOMPARE(path, QDir::toNativeSeparators(expected));
}

// Fills the store that the rows read. A key path maps to it in steps: after Software comes the
// organisation, then the application, and what follows is a group, so the value Sub/Folder is
// found as Folder under the key ending in Sub.
void tst_CvSnippets::readRegistryText_data()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Corvell", "SnippetsTest");
    store.setValue("Plain", "text");
    store.setValue("Number", 42);
    store.setValue("Sub/Folder", "/home/user/Vidéos");
    // Writes the values out before the rows are read back through ReadRegistryText.
    store.sync();

    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value of the application key") << "Software\\Corvell\\SnippetsTest" << "Plain" << "text";
    QTest::newRow("value of a sub key") << "Software\\Corvell\\SnippetsTest\\Sub" << "Folder"
                                        << "/home/user/Vidéos";
    // QSettings tells names apart by case on Linux, while registry names ignore it, so the lookup
    // has to match organisation, application, group and value without regard to case.
    QTest::newRow("names in another case") << "software\\CORVELL\\snippetstest\\sub" << "FOLDER"
                                           << "/home/user/Vidéos";
    QTest::newRow("number read as text") << "Software\\Corvell\\SnippetsTest" << "Number" << "42";
    QTest::newRow("missing value") << "Software\\Corvell\\SnippetsTest" << "Absent" << "";
    QTest::newRow("missing key") << "Software\\Corvell\\SnippetsTest\\Absent" << "Folder" << "";
    QTest::newRow("missing application") << "Software\\Corvell\\Absent" << "Plain" << "";
    QTest::newRow("maker key holds no values") << "Software\\Corvell" << "Plain" << "";
    QTest::newRow("not under Software") << "Corvell\\SnippetsTest" << "Plain" << "";
}

void tst_CvSnippets::readRegistryText()
{
    QFETCH(QString, keyPath);
    QFETCH(QString, valueName);
    QFETCH(QString, expected);
    QCOMPARE(ReadRegistryText(keyPath, valueName), expected);
}

void tst_CvSnippets::userFolders_data()
{
    QTest::addColumn<bool>("videosExist");
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("expectedVideo");
    QTest::addColumn<QString>("expectedDocuments");
    QTest::newRow("both folders") << true << true << "Films" << "Textes";
    // Without a videos folder the documents folder is the answer for both.
    QTest::newRow("no videos folder") << false << true << "Textes" << "Textes";
    QTest::newRow("neither folder") << false << false << "" << "";
    QTest::newRow("videos folder only") << true << false << "Films" << "";
}

void tst_CvSnippets::userFolders()
{
    QFETCH(bool, videosExist);
    QFETCH(bool, documentsExist);
    QFETCH(QString, expectedVideo);
    QFETCH(QString, expectedDocuments);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QDir root(home.path());
    QVERIFY(root.mkpath("config"));
    QFile userDirs(root.filePath("config/user-dirs.dirs"));
    QVERIFY(userDirs.open(QIODevice::WriteOnly));
    // Both names differ from the usual English ones, so a hard-coded Videos or Documents would not
    // pass. $HOME is resolved through the variable overridden below.
    userDirs.write("XDG_VIDEOS_DIR=\"$HOME/Films\"\nXDG_DOCUMENTS_DIR=\"$HOME/Textes\"\n");
    // Closing writes the buffered text to disk; the functions under test read the file while this
    // object still exists.
    userDirs.close();
    if (videosExist)
        QVERIFY(root.mkpath("Films"));
    if (documentsExist)
        QVERIFY(root.mkpath("Textes"));

    EnvironmentOverride environment;
    environment.set("HOME", QFile::encodeName(home.path()));
    environment.set("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    // Both sides of the comparison go through cleanPath, so a trailing separator on the returned
    // folder makes no difference.
    const auto expected = [&root](const QString &name) {
        return QDir::toNativeSeparators(QDir::cleanPath(root.filePath(name)));
    };
    QCOMPARE(QDir::cleanPath(GetVideoFolder()), expected(expectedVideo));
    QCOMPARE(QDir::cleanPath(GetDocumentsFolder()), expected(expectedDocuments));
}

void tst_CvSnippets::deleteToRecycleBin()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QDir root(home.path());
    EnvironmentOverride environment;
    environment.set("HOME", QFile::encodeName(home.path()));
    // The freedesktop trash lives in Trash below this folder, with the files in files and their
    // records in info, so the user's own trash is not touched.
    environment.set("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));

    const QString file = root.filePath("film_track0.txt");
    QVERIFY(touch(file));
    QVERIFY(DeleteToRecycleBin(file));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(QFileInfo::exists(root.filePath("data/Trash/files/film_track0.txt")));

    QVERIFY(!DeleteToRecycleBin(root.filePath("absent.txt")));

    // A trash that cannot be made: the file stays where it was, never deleted outright.
    QVERIFY(touch(root.filePath("not-a-folder")));
    // A regular file stands where the data folder should be, so no Trash folder can be created
    // below it.
    environment.set("XDG_DATA_HOME", QFile::encodeName(root.filePath("not-a-folder")));
    QVERIFY(touch(file));
    QVERIFY(!DeleteToRecycleBin(file));
    QVERIFY(QFileInfo::exists(file));
}

void tst_CvSnippets::trashIsBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("trashed");
    // The record's name adds .trashinfo, 10 bytes, which makes 246 of the 255 that Linux file
    // systems commonly allow. A long addition to the name on top of that would not fit.
    QTest::newRow("base name of 236 bytes") << QString(232, QLatin1Char('f')) + ".mkv" << "" << true;
    // The second file must get a name of its own in the trash instead of replacing the first.
    QTest::newRow("same name trashed twice") << "film_track0.txt" << "twice" << true;
    QTest::newRow("info folder that is a file") << "film_track0.txt" << "info is a file" << false;
    // A rename cannot cross file systems. The expected answer is a refusal that leaves the file in
    // place.
    QTest::newRow("file on another file system") << "film_track0.txt" << "other device" << false;
}

void tst_CvSnippets::trashIsBounded()
{
    QFETCH(QString, name);
    QFETCH(QString, prepare);
    QFETCH(bool, trashed);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QDir root(home.path());
    EnvironmentOverride environment;
    environment.set("HOME", QFile::encodeName(home.path()));
    environment.set("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    // Lives until the end of the function because its destructor deletes the folder, and the
    // checks below still look at the file inside.
    std::unique_ptr<QTemporaryDir> other;
    QString folder = home.path();
    if (prepare == QLatin1String("other device")) {
        struct stat here, there;
        // The row means something only if the two folders are on different devices, which st_dev
        // tells; otherwise it is skipped.
        if (stat("/dev/shm", &there) != 0 || stat(QFile::encodeName(home.path()).constData(), &here) != 0
            || here.st_dev == there.st_dev)
            QSKIP("no second file system at /dev/shm on this machine");
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tw-XXXXXX"));
        QVERIFY(other->isValid());
        folder = other->path();
    }
    if (prepare == QLatin1String("info is a file")) {
        QVERIFY(QDir().mkpath(root.filePath("data/Trash/files")));
        // With a file in the place of the info folder no record can be written, so the film must
        // not end up in files either.
        QVERIFY(touch(root.filePath("data/Trash/info")));
    }
    const QString file = folder + QLatin1Char('/') + name;
    if (prepare == QLatin1String("twice")) {
        QVERIFY(touch(file));
        // Moves the first copy away; the touch that follows creates the same path again for the
        // call being tested.
        QVERIFY(DeleteToRecycleBin(file));
    }
    QVERIFY(touch(file));

    QCOMPARE(DeleteToRecycleBin(file), trashed);
    QCOMPARE(QFileInfo::exists(file), !trashed);
    // entryList gives an empty list for a folder that does not exist, so this also holds when a
    // refused call made no trash.
    const QStringList kept = QDir(root.filePath("data/Trash/files")).entryList(QDir::Files);
    QCOMPARE(kept.size(), trashed ? (prepare == QLatin1String("twice") ? 2 : 1) : 0);
    for (const QString &entry : kept)
        QVERIFY(QFileInfo(root.filePath("data/Trash/info/") + entry + ".trashinfo").isFile());
    // Never a trash folder at the top of the other file system.
    if (other)
        QVERIFY(QDir(QStringLiteral("/dev/shm")).entryList({QStringLiteral(".Trash*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void tst_CvSnippets::tempFolder()
{
    const QString folder = GetTempFolder();
    QCOMPARE(folder, platform::privateTempFolder());
    // The separator at the end lets a file name be appended directly.
    QVERIFY(folder.endsWith(QDir::separator()));
    QVERIFY(QFileInfo(folder).isDir());
}

void tst_CvSnippets::showInExplorer()
{
    if (sessionBus.state() != QProcess::Running)
        QSKIP("no dbus-daemon to run a private session bus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    const QString film = QStringLiteral("/videos/été/film.mkv");
    // No xdg-open on the PATH: the folder goes through Qt's services, caught here.
    QTemporaryDir noOpener;
    EnvironmentOverride environment;
    // An empty folder as the whole PATH hides an installed xdg-open.
    environment.set("PATH", QFile::encodeName(noOpener.path()));

    // Nobody answers for the file manager: the folder is opened instead.
    openedUrls.clear();
    ShowInExplorer(film);
    // There is no waiting here, so the handler must have run before ShowInExplorer returns.
    QCOMPARE(openedUrls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/videos/été"))});

    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    // A second, named connection makes the fake file manager a separate client of the bus, as a
    // real one would be.
    QDBusConnection fileManagerBus = QDBusConnection::connectToBus(address, QStringLiteral("file manager"));
    FakeFileManager fileManager;
    // The object is registered before the service name, so whoever sees the name can already reach
    // the object.
    QVERIFY(fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                          QDBusConnection::ExportAllSlots));
    QVERIFY(fileManagerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    openedUrls.clear();
    ShowInExplorer(film);
    // The fake answers from this thread's event loop, which QTRY_COMPARE keeps running while it
    // waits.
    QTRY_COMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(film).toString()});
    QVERIFY(openedUrls.isEmpty());

    // Gives the name back so that no later call on this bus finds a file manager.
    fileManagerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
}

void tst_CvSnippets::folderLeavesOutRepairedCopies_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("copies beside their recording") << QStringList{"a.mkv", "a_fixed.mkv", "a_fixed_001.mkv", "a_fixed_012.mkv"}
                                                  << QStringList{"a.mkv"};
    // The recording and its copy may differ in extension; the name before _fixed ties them
    // together.
    QTest::newRow("a transport stream's copy is Matroska") << QStringList{"b.ts", "b_fixed.mkv"} << QStringList{"b.ts"};
    // c_fixed.webm counts as the recording of c_fixed_fixed.webm although it is left out itself.
    QTest::newRow("a copy of a copy") << QStringList{"c.webm", "c_fixed.webm", "c_fixed_fixed.webm"} << QStringList{"c.webm"};
    QTest::newRow("a copy without its recording stays")
        << QStringList{"d_fixed.mkv", "e.mkv"} << QStringList{"d_fixed.mkv", "e.mkv"};
    // A number after _fixed must have three digits, so _fixed_1 is an ordinary name. g_fixed.mkv
    // stays because there is no g recording, and the .txt file is missing from the result because
    // it is not a recording.
    QTest::newRow("names that no repair gives stay")
        << QStringList{"f.mkv", "f_fixed_1.mkv", "f_fixedup.mkv", "f_fixed.txt", "g_fixed.mkv"}
        << QStringList{"f.mkv", "f_fixed_1.mkv", "f_fixedup.mkv", "g_fixed.mkv"};
    QTest::newRow("only beside it, not in another folder") << QStringList{"h.mkv", "sub/h_fixed.mkv"}
                                                          << QStringList{"h.mkv", "sub/h_fixed.mkv"};
}

void tst_CvSnippets::folderLeavesOutRepairedCopies()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, listed);
    QTemporaryDir folder;
    for (const QString &name : present) {
        // For a name without a folder the path is ".", which already exists; for sub/h_fixed.mkv
        // this creates sub.
        QVERIFY(QDir(folder.path()).mkpath(QFileInfo(name).path()));
        QFile file(folder.filePath(name));
        // The files stay empty, so the listing has to work from names and not from contents.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList found;
    for (const QString &file : RecordingFiles({folder.path()}, true))
        found << QDir(folder.path()).relativeFilePath(file);
    // The lists are compared in order, so the order in which RecordingFiles returns its entries is
    // checked too.
    QCOMPARE(found, listed);
    // Named one by one, a copy is what the user asked for.
    QCOMPARE(RecordingFiles({folder.filePath(present.constLast())}, false), QStringList{folder.filePath(present.constLast())});
}

// Without a file manager on the bus, the folder of a file named in Latin-1 on an old disk is
// handed to xdg-open by its own bytes, not as text that would name another folder.
void tst_CvSnippets::folderShownByItsBytes()
{
    const FakeOpener opener(FakeOpener::Opens);
    // The byte E9 is é in Latin-1 but is not valid UTF-8 here, so ordinary decoding would lose it.
    // The next line makes sure that the name really carries raw bytes, without which the test
    // would prove nothing.
    const QString film = platform::fileNameFromBytes("/videos/\xe9t\xe9/film.mkv");
    QVERIFY(platform::hasRawBytes(film));
    ShowInExplorer(film);
    // The raw bytes travel percent-encoded in a file URL; the plain name further down is passed as
    // a simple path.
    QTRY_COMPARE(opener.Opened(), QStringList{QStringLiteral("file:///videos/%E9t%E9")});
    ShowInExplorer(QStringLiteral("/videos/plain/film.mkv"));
    // Waits for the second entry first, because reading index 1 too early would go past the end of
    // the list.
    QTRY_COMPARE(opener.Opened().size(), 2);
    QCOMPARE(opener.Opened().at(1), QStringLiteral("/videos/plain"));
}

// The clipboard needs a GUI application object, so the variant without one would not do.
QTEST_MAIN(tst_CvSnippets)
#include "tst_cvsnippets.moc"
