/*
 * Checks where the program puts its temporary files: which private folder
 * platform::privateTempFolder() picks under TMPDIR, and which folders
 * platform::isSafeParentFolder() accepts. For the first, a test prepares TMPDIR and starts this
 * same executable again with TW_PRINT_PRIVATE_TEMP set; main() then prints the folder instead of
 * running tests, and the parent compares that line with what it prepared. The second keeps no
 * state between cases and is called directly in the test process.
 */
#include "platform/PlatformPaths.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Each case runs in a child process: the fresh folder taken when the usual one is unsafe is kept
// for the whole run, so one process can only see one outcome.
class tst_PlatformPaths : public QObject
{
    Q_OBJECT

private slots:
    void privateFolder_data();
    void privateFolder();
    void noSystemFolder();
    void safeParentFolder_data();
    void safeParentFolder();
};

namespace {

// The name expected when nothing is in the way: with /tmp/x and user number 1000 it is
// /tmp/x/timeweld-1000.
QString usualName(const QString &tmp)
{
    return tmp + QStringLiteral("/timeweld-") + QString::number(getuid());
}

// lstat() describes a symbolic link itself and not its target. A missing path gives 0, which no
// existing entry can give because st_mode also carries the file type.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

}

void tst_PlatformPaths::privateFolder_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("usualNameExpected");
    QTest::newRow("made when missing") << "" << true;
    QTest::newRow("reused when private") << "private" << true;
    QTest::newRow("world-writable folder is not used") << "open" << false;
    QTest::newRow("symbolic link is not followed") << "link" << false;
    QTest::newRow("plain file in the way") << "file" << false;
}

void tst_PlatformPaths::privateFolder()
{
    QFETCH(QString, prepare);
    QFETCH(bool, usualNameExpected);

    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString usual = usualName(tmp.path());
    if (prepare == QLatin1String("private"))
        QVERIFY(mkdir(QFile::encodeName(usual).constData(), 0700) == 0);
    if (prepare == QLatin1String("open")) {
        QVERIFY(mkdir(QFile::encodeName(usual).constData(), 0700) == 0);
        // mkdir() cuts its mode by the umask, so 0777 could end up as 0755; chmod() sets the bits
        // exactly.
        QVERIFY(chmod(QFile::encodeName(usual).constData(), 0777) == 0);
    }
    // The target is a real, empty folder, so a program that followed the link would find nothing
    // else to object to. The isEmpty() check below shows that nothing was made through it.
    if (prepare == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere.path(), usual));
    if (prepare == QLatin1String("file")) {
        QFile file(usual);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("TW_PRINT_PRIVATE_TEMP"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The child inherits TMPDIR and the switch variable, so it takes the printing branch at the
    // top of main().
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
    const QString folder = QString::fromUtf8(child.readAllStandardOutput()).trimmed();

    QVERIFY(folder.endsWith(QLatin1Char('/')));
    const QString bare = folder.chopped(1);
    // Compared in both directions: a fallback where the usual folder would do is as much a failure
    // as using an unsafe one.
    QCOMPARE(bare == usual, usualNameExpected);
    QVERIFY(bare.startsWith(tmp.path() + QLatin1Char('/')));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    if (!usualNameExpected) {
        // The fallback folder is the run's own: gone once the program ended.
        QCOMPARE(modeOf(bare), mode_t(0));
        // The second dash in the pattern spares the obstacle prepared above: timeweld-1000 does
        // not match and is still there, while a leftover with a further part after the number
        // would be listed.
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("timeweld-*-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
        return;
    }
    QVERIFY(S_ISDIR(modeOf(bare)));
    // The exact bits, so a folder that group or others may even read fails too.
    QCOMPARE(modeOf(bare) & 0777, mode_t(0700));
}

void tst_PlatformPaths::noSystemFolder()
{
    // A missing TMPDIR must not turn into a folder at the root of the file system.
    QTemporaryDir tmp;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.filePath(QStringLiteral("missing")));
    env.insert(QStringLiteral("TW_PRINT_PRIVATE_TEMP"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    // The child ends its output with a newline even for an empty folder name; trimmed() reduces
    // that to the empty string expected here.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/timeweld-") + QString::number(getuid())));
}

void tst_PlatformPaths::safeParentFolder_data()
{
    // The mode is applied in the "folder" and "foreign" rows; the link and the plain file are made
    // without it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("safe");
    QTest::newRow("closed to others (0700)") << "folder" << 0700 << true;
    QTest::newRow("others may read (0755)") << "folder" << 0755 << true;
    QTest::newRow("group may write (0775)") << "folder" << 0775 << false;
    QTest::newRow("anyone may write (0777)") << "folder" << 0777 << false;
    QTest::newRow("shared with the sticky bit (1777)") << "folder" << 01777 << false;
    QTest::newRow("another user's (0755)") << "foreign" << 0755 << false;
    QTest::newRow("symbolic link to an own folder") << "link" << 0700 << false;
    QTest::newRow("plain file") << "file" << 0600 << false;
}

// A folder given for the temporary files may be read by others: what we make in it is ours
// alone. Only a folder others cannot write keeps them from swapping our folder for theirs.
void tst_PlatformPaths::safeParentFolder()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, safe);
    // chown() to another user is refused to ordinary users, so this row is skipped before anything
    // is created.
    if (kind == QLatin1String("foreign") && getuid() != 0)
        QSKIP("giving a folder to another user needs root");

    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("given"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("file")) {
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("link")) {
        // The target is this test's own temporary folder, closed to others, so the refusal must
        // come from the link and not from what it points to.
        QVERIFY(QFile::link(tmp.path(), path));
    } else {
        QCOMPARE(mkdir(name.constData(), 0700), 0);
        QCOMPARE(chmod(name.constData(), mode_t(mode)), 0);
    }
    if (kind == QLatin1String("foreign"))
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    QCOMPARE(platform::isSafeParentFolder(path), safe);
    // A trailing slash makes the system resolve a link to its target, so a check that kept the
    // slash would see a good folder in the link row. Both spellings must give the same answer.
    QCOMPARE(platform::isSafeParentFolder(path + QLatin1Char('/')), safe);
}

int main(int argc, char *argv[])
{
    // Handled before QtTest starts, so that standard output holds the folder's line alone. A
    // return value of 1 reaches privateFolder() through its exit code check.
    if (qEnvironmentVariableIsSet("TW_PRINT_PRIVATE_TEMP")) {
        const QString folder = platform::privateTempFolder();
        // Asked twice in a run, the same folder: one fallback per run at most.
        if (platform::privateTempFolder() != folder)
            return 1;
        printf("%s\n", qPrintable(folder));
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_PlatformPaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platformpaths.moc"
