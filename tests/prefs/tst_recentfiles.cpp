/*
 * Checks the list of recent files on its own and as kept between runs in the portable preferences.
 * One folder of empty files is made once and shared, and tests that add files there take them away
 * again. A run of the program is played by building the preferences and the list anew, with the
 * INI file in a second temporary folder as the link between runs. Within a run the form's key is
 * opened, the list is saved or loaded there, and the key is closed.
 */
#include "platform/FileNames.h"
#include "prefs/RecentFiles.h"
#include "prefs/uPreferences.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The list of recent files: its order, its limit, and the files that no longer exist.
class tst_RecentFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void order_data();
    void order();
    void missingFilesForgotten();
    void keptWithThePreferences();
    void namesNotUtf8Kept();

private:
    QString file(const QString &name) const { return QDir::toNativeSeparators(FDir.filePath(name)); }
    QStringList files(const QString &names) const;

    QTemporaryDir FDir;
};

void tst_RecentFiles::initTestCase()
{
    QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("sub")));
    for (const QString &name : QStringLiteral("a b c d e f g h i j sub/k").split(QLatin1Char(' '))) {
        QFile f(FDir.filePath(name + QStringLiteral(".mkv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// Turns a short text such as "b sub/k" into full paths ending in .mkv, in the order given; an
// empty text gives an empty list.
QStringList tst_RecentFiles::files(const QString &names) const
{
    QStringList out;
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << file(name + QStringLiteral(".mkv"));
    return out;
}

void tst_RecentFiles::order_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("listed");
    QTest::newRow("the most recent first") << "a b c" << "c b a";
    QTest::newRow("opened again, back in front") << "a b c a" << "a c b";
    // Both spellings reach one file, so the list holds it once, under the plain path.
    QTest::newRow("the same file by another path") << "a sub/../a" << "a";
    QTest::newRow("the last eight only") << "a b c d e f g h i j" << "j i h g f e d c";
    // Moving a to the front adds no ninth entry, so b stays at the end.
    QTest::newRow("reopening keeps the eight") << "a b c d e f g h a" << "a h g f e d c b";
}

void tst_RecentFiles::order()
{
    QFETCH(QString, opened);
    QFETCH(QString, listed);
    TRecentFiles recent;
    for (const QString &path : files(opened))
        recent.Add(path);
    QCOMPARE(recent.Items(), files(listed));
}

void tst_RecentFiles::missingFilesForgotten()
{
    QFile::copy(FDir.filePath("a.mkv"), FDir.filePath("gone.mkv"));
    QFile::copy(FDir.filePath("a.mkv"), FDir.filePath("sub/gone.mkv"));
    TRecentFiles recent;
    // The list now runs sub/gone, sub/k, gone, c, b, newest first, so one of the files removed
    // below lies at the front and one in the middle.
    for (const QString &path : files("b c gone sub/k sub/gone"))
        recent.Add(path);
    // Answers whether anything was dropped, so false while all five files exist.
    QVERIFY(!recent.DropMissing());
    QCOMPARE(recent.LastFolder(), FDir.filePath("sub"));

    QVERIFY(QFile::remove(FDir.filePath("gone.mkv")));
    QVERIFY(QFile::remove(FDir.filePath("sub/gone.mkv")));
    // Until the list is next checked, the open dialog still starts beside a file that exists.
    QCOMPARE(recent.LastFolder(), FDir.filePath("sub"));
    QVERIFY(recent.DropMissing());
    QCOMPARE(recent.Items(), files("sub/k c b"));
    QVERIFY(!recent.DropMissing());
}

void tst_RecentFiles::keptWithThePreferences()
{
    QTemporaryDir exeDir;
    const QString exe = exeDir.filePath(QStringLiteral("timeweld"));
    const QString form = QStringLiteral("Form1");
    // The preferences are destroyed when the lambda returns, and the file is looked for after
    // that. The window is declared first so that it outlives them.
    const auto save = [&](const QStringList &paths) {
        QWidget window;
        TCorvellPreferences prefs(&window, exe);
        prefs.settitre(QStringLiteral("Timeweld"));
        prefs.SetMode(spPortable);
        TRecentFiles recent;
        for (const QString &path : paths)
            recent.Add(path);
        QVERIFY(prefs.OpenKey(form));
        recent.SaveToPrefs(&prefs);
        prefs.CloseKey();
    };
    const auto load = [&] {
        QWidget window;
        TCorvellPreferences prefs(&window, exe);
        prefs.settitre(QStringLiteral("Timeweld"));
        prefs.SetMode(spPortable);
        TRecentFiles recent;
        prefs.OpenKey(form);
        recent.LoadFromPrefs(&prefs);
        prefs.CloseKey();
        return recent.Items();
    };

    QFile::copy(FDir.filePath("a.mkv"), FDir.filePath("gone.mkv"));
    // Nine files against a limit of eight: a falls off before saving, and gone takes one of the
    // places.
    save(files("a b gone c d e f g h"));
    QVERIFY(QFileInfo::exists(exeDir.filePath(QStringLiteral("Timeweld.ini"))));
    QCOMPARE(load(), files("h g f e d c gone b"));

    QVERIFY(QFile::remove(FDir.filePath("gone.mkv")));
    // Loading leaves out a file that has vanished; nothing takes its place, so seven remain.
    QCOMPARE(load(), files("h g f e d c b"));

    // A shorter list leaves no older entry behind.
    save(files("i"));
    QCOMPARE(load(), files("i"));
}

// A Latin-1 name from an old disk is offered again in the next run, by its own bytes.
void tst_RecentFiles::namesNotUtf8Kept()
{
    // In Latin-1 the byte E9 is é, but followed by a dot it is not valid UTF-8, so the name cannot
    // be decoded as ordinary text.
    const QByteArray bytes = QFile::encodeName(FDir.path()) + "/caf\xe9.mkv";
    const int handle = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(handle >= 0);
    ::close(handle);
    const QString raw = platform::fileNameFromBytes(bytes);
    QVERIFY(platform::hasRawBytes(raw));

    QTemporaryDir exeDir;
    const QString exe = exeDir.filePath(QStringLiteral("timeweld"));
    QWidget window;
    {
        TCorvellPreferences prefs(&window, exe);
        prefs.settitre(QStringLiteral("Timeweld"));
        prefs.SetMode(spPortable);
        TRecentFiles recent;
        recent.Add(file(QStringLiteral("a.mkv")));
        recent.Add(raw);
        QVERIFY(recent.LastFolder() == FDir.path());
        QVERIFY(prefs.OpenKey(QStringLiteral("Form1")));
        recent.SaveToPrefs(&prefs);
        prefs.CloseKey();
    }
    TCorvellPreferences prefs(&window, exe);
    prefs.settitre(QStringLiteral("Timeweld"));
    prefs.SetMode(spPortable);
    TRecentFiles recent;
    prefs.OpenKey(QStringLiteral("Form1"));
    recent.LoadFromPrefs(&prefs);
    prefs.CloseKey();
    QCOMPARE(recent.Items().size(), 2);
    // Compared as bytes, since these are what opening the file needs.
    QCOMPARE(platform::fileNameBytes(recent.Items().at(0)), bytes);
    QCOMPARE(recent.Items().at(1), file(QStringLiteral("a.mkv")));
    ::unlink(bytes.constData());
}

// QWidget needs a QApplication, which this macro provides.
QTEST_MAIN(tst_RecentFiles)
#include "tst_recentfiles.moc"
