/*
 * Checks the clean-up after runs that died: NoteLeftover() and ForgetLeftover() keep a list file
 * of what a run has made, and RemoveStaleLeftovers() deletes what the lists of finished runs still
 * name. Lists come from three sources here: a child process that kills itself, this process, and
 * writeDeadList(), which forges one. The tests share one list folder and one work folder, so
 * init() empties the first and each test clears its own files from the second.
 */
#include "platform/PlatformPaths.h"
#include "platform/RunLeftovers.h"

#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unnamed QFile is closed at the end of the statement, so the file is on disk on return. An
// existing file is emptied.
bool touch(const QString &path)
{
    return QFile(path).open(QIODevice::WriteOnly);
}

}

// The lists live in the private temporary folder, which main() moves into a folder of the
// test's own through TMPDIR before anything asks for it.
class tst_RunLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void killedRunIsCleanedAtTheNextStart();
    void liveRunIsLeftAlone();
    void numberTakenByAnotherProcess();
    void onlyOwnFilesAndTheirFolders_data();
    void onlyOwnFilesAndTheirFolders();

private:
    // Callers append a file name directly, so they count on the path ending in a slash.
    QString listFolder() const { return platform::LeftoverListFolder(); }
    QStringList lists() const { return QDir(listFolder()).entryList(QDir::Files | QDir::Hidden); }
    // A list in the name of a run that is over, naming the paths.
    void writeDeadList(const QString &name, const QStringList &paths) const;

    QTemporaryDir FWork;
};

void tst_RunLeftovers::init()
{
    // A list left by a failed test would add to the counts of lists and removed files in the next
    // one.
    for (const QString &list : lists())
        QFile::remove(listFolder() + list);
}

void tst_RunLeftovers::writeDeadList(const QString &name, const QStringList &paths) const
{
    QFile list(listFolder() + name);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Each path ends in a zero byte, the one byte a path cannot contain, so even a name with a
    // line break stays whole. The list is closed on return, before RemoveStaleLeftovers() reads
    // it.
    for (const QString &path : paths)
        list.write(QFile::encodeName(path) + '\0');
}

// A child notes three files as it makes them, forgets the one it renamed, and is killed.
void tst_RunLeftovers::killedRunIsCleanedAtTheNextStart()
{
    const QString partial = FWork.filePath(".film_fixed.mkv.partial");
    const QString track = FWork.filePath("film_track0.txt");
    const QString kept = FWork.filePath("film_fixed.mkv");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // main() splits this at the line breaks and forgets the last path, so the file to be kept must
    // come last.
    environment.insert("TW_LEFTOVER_CHILD", partial + '\n' + track + '\n' + kept);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    // Death by a signal counts as a crash exit. It proves that the child had no chance to tidy up
    // on its way out.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(partial) && QFileInfo::exists(track) && QFileInfo::exists(kept));
    QCOMPARE(lists().size(), 1);

    // Two of the three: the partial file and the track were still on the list, the renamed file
    // had been forgotten.
    QCOMPARE(platform::RemoveStaleLeftovers(), 2);
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(track));
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(lists(), QStringList());
}

void tst_RunLeftovers::liveRunIsLeftAlone()
{
    const QString file = FWork.filePath("mine.txt");
    QVERIFY(touch(file));
    platform::NoteLeftover(file);
    QCOMPARE(lists().size(), 1);
    // The list exists but its run is this very process, so nothing may be removed.
    QCOMPARE(platform::RemoveStaleLeftovers(), 0);
    QVERIFY(QFileInfo::exists(file));
    // Forgetting the last entry takes the list file away with it, and leaves the file itself
    // alone.
    platform::ForgetLeftover(file);
    QCOMPARE(lists(), QStringList());
    QVERIFY(QFileInfo::exists(file));
}

// Our own number with another start time: the process that wrote the list is gone.
void tst_RunLeftovers::numberTakenByAnotherProcess()
{
    const QString file = FWork.filePath("earlier.txt");
    QVERIFY(touch(file));
    // The list name holds the process number and the start time, such as 4242-1.leftovers. Judged
    // by the number alone, this run would seem alive and the file would stay for good.
    writeDeadList(QString::number(getpid()) + "-1.leftovers", {file});
    QCOMPARE(platform::RemoveStaleLeftovers(), 1);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(lists(), QStringList());
}

void tst_RunLeftovers::onlyOwnFilesAndTheirFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("own regular file") << "file" << true;
    QTest::newRow("empty own folder") << "empty folder" << true;
    QTest::newRow("own folder with the files the run wrote in it") << "full folder" << true;
    QTest::newRow("folder with a folder in it") << "nested folder" << false;
    QTest::newRow("symbolic link: neither it nor its target") << "link" << false;
    QTest::newRow("named pipe") << "pipe" << false;
    QTest::newRow("another user's file") << "foreign" << false;
}

void tst_RunLeftovers::onlyOwnFilesAndTheirFolders()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    if (kind == "foreign" && getuid() != 0)
        QSKIP("giving a file to another user needs root");

    const QString path = FWork.filePath("entry");
    const QString target = FWork.filePath("target.txt");
    QVERIFY(touch(target));
    const QByteArray name = QFile::encodeName(path);
    if (kind == "file" || kind == "foreign")
        QVERIFY(touch(path));
    if (kind == "foreign")
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    // Covers the empty, the full and the nested folder; the next two steps fill the last two.
    if (kind.endsWith("folder"))
        QVERIFY(QDir().mkdir(path));
    if (kind == "full folder")
        QVERIFY(touch(path + "/inside.txt"));
    if (kind == "nested folder")
        QVERIFY(QDir().mkdir(path + "/inside"));
    if (kind == "link")
        QVERIFY(QFile::link(target, path));
    if (kind == "pipe")
        QCOMPARE(mkfifo(name.constData(), 0600), 0);

    // No process has the number 0: this run is over.
    writeDeadList("0-1.leftovers", {path});
    // Counts entries of the list: the full folder is 1, though the file inside it goes as well.
    QCOMPARE(platform::RemoveStaleLeftovers(), removed ? 1 : 0);
    struct stat st;
    // lstat() sees a link that is still there without following it, so the link row tests the
    // entry and not its target.
    QCOMPARE(lstat(name.constData(), &st) != 0, removed);
    QVERIFY(QFileInfo::exists(target));
    // The list goes even when its entry was refused; otherwise each later start would try it
    // again.
    QCOMPARE(lists(), QStringList());
    // All rows use the same path, so a refused entry must be cleared by hand. A link to a file is
    // no folder for isDir(), so QFile::remove() takes the link and spares the target.
    if (!removed && QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

int main(int argc, char *argv[])
{
    // The child inherits TMPDIR from the test process, so its list lands in the folder that the
    // parent looks into.
    if (qEnvironmentVariableIsSet("TW_LEFTOVER_CHILD")) {
        const QStringList paths = qEnvironmentVariable("TW_LEFTOVER_CHILD").split('\n');
        QCoreApplication app(argc, argv);
        for (const QString &path : paths) {
            // Noted before it is made: a run killed between the two steps leaves a name without a
            // file, not a file that no list names.
            platform::NoteLeftover(path);
            QFile(path).open(QIODevice::WriteOnly);
        }
        platform::ForgetLeftover(paths.last());
        ::raise(SIGKILL);
    }
    // Declared first and so destroyed last, after the work folder of the test object, which is
    // made inside it because TMPDIR is already set by then.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QCoreApplication app(argc, argv);
    tst_RunLeftovers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runleftovers.moc"
