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
};

namespace {

QString usualName(const QString &tmp)
{
    return tmp + QStringLiteral("/timeweld-") + QString::number(getuid());
}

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
        QVERIFY(chmod(QFile::encodeName(usual).constData(), 0777) == 0);
    }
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
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
    const QString folder = QString::fromUtf8(child.readAllStandardOutput()).trimmed();

    QVERIFY(folder.endsWith(QLatin1Char('/')));
    const QString bare = folder.chopped(1);
    QCOMPARE(bare == usual, usualNameExpected);
    QVERIFY(bare.startsWith(tmp.path() + QLatin1Char('/')));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    if (!usualNameExpected) {
        // The fallback folder is the run's own: gone once the program ended.
        QCOMPARE(modeOf(bare), mode_t(0));
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("timeweld-*-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
        return;
    }
    QVERIFY(S_ISDIR(modeOf(bare)));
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
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/timeweld-") + QString::number(getuid())));
}

int main(int argc, char *argv[])
{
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
