#include "platform/FileNames.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// File names as bytes: any name goes to text and back unchanged, is listed from its folder, and
// is reached through a stand-in by what takes only text. The parts of a name, and the names made
// from one, shortened to the file system's limit or made free.
class tst_FileNames : public QObject
{
    Q_OBJECT

private slots:
    void bytesToTextAndBack_data();
    void bytesToTextAndBack();
    void fittedFileName_data();
    void fittedFileName();
    void fileBaseName_data();
    void fileBaseName();
    void withTrailingSeparator_data();
    void withTrailingSeparator();
    void uniqueFileName_data();
    void uniqueFileName();
    void absoluteFromAFolderNotUtf8();
    void listsEveryName();
    void standInReachesTheFile_data();
    void standInReachesTheFile();
    void cleanupTestCase();

private:
    // Joins bytes, not text, so that a name with the lone byte E9 reaches the system calls
    // unchanged.
    QByteArray path(const QByteArray &name) const { return QFile::encodeName(FDir.path()) + '/' + name; }

    QTemporaryDir FDir;
};

namespace {

// Uses the system calls, which take the name's bytes as they are. A short write counts as a
// failure, and close() stands first in the result so that the descriptor is closed even then.
bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

}

void tst_FileNames::bytesToTextAndBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("film.mkv") << true;
    QTest::newRow("UTF-8 accents") << QByteArray("caf\xc3\xa9 \xe2\x82\xac.mkv") << true;
    QTest::newRow("a character past the 16-bit range") << QByteArray("\xf0\x9f\x8e\xac.mkv") << true;
    // A decoder that drops a leading mark would lose the three bytes EF BB BF. The literal is
    // split because a is a hex digit and would otherwise join the escape before it.
    QTest::newRow("a byte-order mark first") << QByteArray("\xef\xbb\xbf" "a.mkv") << true;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.mkv") << false;
    QTest::newRow("Latin-1 control byte") << QByteArray("a\x9b" "b.mkv") << false;
    // A lax decoder would read C0 AF as a slash and so split the name in two; here both must stay
    // raw bytes.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << false;
    QTest::newRow("cut short at the end") << QByteArray("film\xe2\x82") << false;
    // These four bytes would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    // The pair's low half lies in the range of the raw bytes: it must stay a character.
    QTest::newRow("U+10080 then a raw byte") << QByteArray("\xf0\x90\x82\x80\xe9") << false;
}

void tst_FileNames::bytesToTextAndBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString name = platform::fileNameFromBytes(bytes);
    QCOMPARE(platform::fileNameBytes(name), bytes);
    QCOMPARE(platform::hasRawBytes(name), !utf8);
    // Qt's own functions reach a name of valid UTF-8 as it is.
    if (utf8)
        QCOMPARE(QFile::encodeName(name), bytes);
    // Joined to other names, it still gives its own bytes back.
    const QString joined = QStringLiteral("/d\u00e9j\u00e0/") + name + QStringLiteral("_fixed.mkv");
    QCOMPARE(platform::fileNameBytes(joined), QByteArray("/d\xc3\xa9j\xc3\xa0/") + bytes + "_fixed.mkv");
}

void tst_FileNames::fittedFileName_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("fitted");
    const QString clapper = QStringLiteral("\U0001F3AC");
    // A raw byte is held in text as a lone low surrogate, U+DC00 plus the byte, here E9. The
    // character U+10080, used below, is the pair D800 DC80, whose low half falls in the same
    // range.
    const QString raw = QString(QChar(0xDCE9));
    QTest::newRow("fits as it is") << "film" << ".mkv" << 255 << "film.mkv";
    QTest::newRow("exactly at the limit") << QString(251, QLatin1Char('n')) << ".mkv" << 255 << QString(251, QLatin1Char('n')) + ".mkv";
    QTest::newRow("one byte over") << QString(246, QLatin1Char('n')) << "_fixed.mkv" << 255 << QString(245, QLatin1Char('n')) + "_fixed.mkv";
    QTest::newRow("no suffix") << QString(300, QLatin1Char('n')) << "" << 160 << QString(160, QLatin1Char('n'));
    // A two-byte character that would leave one byte free is dropped, not cut.
    QTest::newRow("two-byte characters") << QString(200, QChar(0xE9)) << ".mkv" << 255 << QString(125, QChar(0xE9)) + ".mkv";
    // The suffix leaves 245 bytes and the a leaves 244, which is room for 61 of the 70 four-byte
    // characters.
    QTest::newRow("four-byte characters never halved") << "a" + clapper.repeated(70) << "_fixed.mkv" << 255 << "a" + clapper.repeated(61) + "_fixed.mkv";
    // A byte that is not UTF-8 is one byte of the limit, not the three of a replacement character.
    QTest::newRow("raw bytes, one byte each") << raw.repeated(300) << ".mkv" << 255 << raw.repeated(251) + ".mkv";
    // The stem takes 2 + 4 + 1 = 7 bytes against a limit of 5. Without the raw byte it still takes
    // 6, so the pair has to go as a whole; taking its low half for a raw byte would leave a lone
    // high half behind.
    QTest::newRow("a raw byte after a pair whose low half looks like one")
        << "ab" + QStringLiteral("\U00010080") + raw << "" << 5 << "ab";
    // The suffix is kept whole even when it passes the limit by itself, so the result can be
    // longer than asked: 10 bytes here against 5.
    QTest::newRow("the suffix alone too long") << "film" << "_fixed.mkv" << 5 << "_fixed.mkv";
    QTest::newRow("empty stem") << "" << ".mkv" << 255 << ".mkv";
}

void tst_FileNames::fittedFileName()
{
    QFETCH(QString, stem);
    QFETCH(QString, suffix);
    QFETCH(int, bytes);
    QFETCH(QString, fitted);
    QCOMPARE(platform::fittedFileName(stem, suffix, bytes), fitted);
}

void tst_FileNames::fileBaseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/videos/film.mkv" << "film";
    QTest::newRow("two dots keep all before the last") << "/videos/a.b.mkv" << "a.b";
    QTest::newRow("no extension") << "/videos/film" << "film";
    // A dot counts only after the last slash, or this path would be cut inside its folder's name.
    QTest::newRow("dot in the folder only") << "/vid.eos/film" << "film";
    QTest::newRow("only a leading dot") << "/videos/.mkv" << "";
    QTest::newRow("bare name") << "film.mkv" << "film";
    QTest::newRow("empty") << "" << "";
}

void tst_FileNames::fileBaseName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(platform::FileBaseName(path), expected);
}

void tst_FileNames::withTrailingSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without") << "/tmp/work" << "/tmp/work/";
    QTest::newRow("with") << "/tmp/work/" << "/tmp/work/";
    QTest::newRow("relative") << "work" << "work/";
    QTest::newRow("root") << "/" << "/";
    // A separator added to an empty text would turn "no folder" into the root.
    QTest::newRow("empty stays empty") << "" << "";
}

void tst_FileNames::withTrailingSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(platform::WithTrailingSeparator(folder), expected);
}

// The names in existing are made below the row's own folder, and one that ends in a slash becomes
// a folder. The counter goes before the last dot of the name and takes the first free value from
// 001 on.
void tst_FileNames::uniqueFileName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free path unchanged") << QStringList() << "film_fixed.mkv" << "film_fixed.mkv";
    QTest::newRow("taken path gets _001") << QStringList{"film_fixed.mkv"} << "film_fixed.mkv"
                                          << "film_fixed_001.mkv";
    QTest::newRow("path and _001 taken gets _002") << QStringList{"film.mkv", "film_001.mkv"} << "film.mkv"
                                                   << "film_002.mkv";
    QTest::newRow("gap in the counter is used") << QStringList{"film.mkv", "film_002.mkv"} << "film.mkv"
                                                << "film_001.mkv";
    QTest::newRow("two dots: counter before the last") << QStringList{"a.b.mkv"} << "a.b.mkv" << "a.b_001.mkv";
    QTest::newRow("no extension") << QStringList{"film"} << "film" << "film_001";
    QTest::newRow("dot in the folder only") << QStringList{"v.d/film"} << "v.d/film" << "v.d/film_001";
    QTest::newRow("a folder takes the name too") << QStringList{"out.mkv/"} << "out.mkv" << "out_001.mkv";
    // The counter takes its room from the name, which would otherwise be too long to be made.
    QTest::newRow("a name at the limit") << QStringList{QString(251, QLatin1Char('n')) + ".mkv"}
                                         << QString(251, QLatin1Char('n')) + ".mkv" << QString(247, QLatin1Char('n')) + "_001.mkv";
    // The stem is cut once to make room for the counter, not again for the next try: 247 + 4 + 4 =
    // 255 bytes with _002 as with _001.
    QTest::newRow("a name at the limit and its first shortened variant")
        << QStringList{QString(251, QLatin1Char('n')) + ".mkv", QString(247, QLatin1Char('n')) + "_001.mkv"}
        << QString(251, QLatin1Char('n')) + ".mkv" << QString(247, QLatin1Char('n')) + "_002.mkv";
}

void tst_FileNames::uniqueFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, asked);
    QFETCH(QString, expected);

    // A new folder for each row, so that names made for one are not already taken in the next.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    for (const QString &name : existing) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(name)).path()));
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(root.mkpath(name));
        else
            QVERIFY(writeFile(QFile::encodeName(root.filePath(name)), "x"));
    }
    QCOMPARE(platform::UniqueFileName(root.filePath(asked)), root.filePath(expected));
}

// The working folder belongs to the whole process. The three results are therefore taken first and
// compared after the way back: a failed QCOMPARE returns at once and would leave the later tests
// in this folder.
void tst_FileNames::absoluteFromAFolderNotUtf8()
{
    const QByteArray folder = path("Vid\xe9os");
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    char *before = ::getcwd(nullptr, 0);
    QVERIFY(::chdir(folder.constData()) == 0);
    // No folder sub exists here, so the .. has to be resolved in the text and not by the file
    // system.
    const QString film = platform::absoluteFileName(QStringLiteral("sub/../film.mkv"));
    const QString here = platform::absoluteFileName(QStringLiteral("."));
    const QString given = platform::absoluteFileName(QStringLiteral("/a/./b/"));
    QVERIFY(::chdir(before) == 0);
    std::free(before);
    QCOMPARE(platform::fileNameBytes(film), folder + "/film.mkv");
    QCOMPARE(platform::fileNameBytes(here), folder);
    QCOMPARE(given, QStringLiteral("/a/b/"));
}

void tst_FileNames::listsEveryName()
{
    const QByteArray root = path("list");
    // root comes first, as mkdir() makes one level at a time.
    for (const QByteArray &folder : {root, root + "/sub\xe9", root + "/.hidden", root + "/elsewhere"})
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    for (const QByteArray &file : {"/caf\xe9.mkv", "/a.mkv", "/sub\xe9/ctl\x9b.mka", "/.hidden/h.ts", "/elsewhere/e.mkv"})
        QVERIFY(writeFile(root + file, "x"));
    // Three links follow: one to a file, listed under the link's own name; one to a folder, which
    // would bring e.mkv in a second time if it were entered; and one to nothing, left out of both
    // lists.
    QVERIFY(::symlink((root + "/a.mkv").constData(), (root + "/link.mkv").constData()) == 0);
    QVERIFY(::symlink((root + "/elsewhere").constData(), (root + "/sub\xe9/through").constData()) == 0);
    QVERIFY(::symlink((root + "/nothing").constData(), (root + "/dangling.mkv").constData()) == 0);

    const QString folder = platform::fileNameFromBytes(root);
    QVERIFY(platform::isFolder(folder + platform::fileNameFromBytes("/sub\xe9")));
    QVERIFY(!platform::isFolder(folder + platform::fileNameFromBytes("/caf\xe9.mkv")));
    QStringList flat = platform::readableFilesIn(folder, false);
    flat.sort();
    QStringList deep = platform::readableFilesIn(folder, true);
    deep.sort();
    const auto names = [&folder](const QList<QByteArray> &files) {
        QStringList list;
        for (const QByteArray &file : files)
            list << folder + platform::fileNameFromBytes(file);
        list.sort();
        return list;
    };
    QCOMPARE(flat, names({"/caf\xe9.mkv", "/a.mkv", "/link.mkv"}));
    // A subfolder reached through a link is not entered; the one it leads to is, once.
    QCOMPARE(deep, names({"/caf\xe9.mkv", "/a.mkv", "/link.mkv", "/sub\xe9/ctl\x9b.mka", "/.hidden/h.ts", "/elsewhere/e.mkv"}));
}

void tst_FileNames::standInReachesTheFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("linked");
    QTest::newRow("Latin-1 name") << QByteArray("caf\xe9.mkv") << true;
    QTest::newRow("name in a Latin-1 folder") << QByteArray("d\xe9j\xe0/film.mkv") << true;
    QTest::newRow("UTF-8 name") << QByteArray("caf\xc3\xa9.mkv") << false;
}

void tst_FileNames::standInReachesTheFile()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, linked);
    const QByteArray file = path(name);
    // This is -1 for a name without a folder, which makes the length expected below name.size()
    // itself. For the name in a folder it is 13 - 4 - 1 = 8, the length of film.mkv.
    const qsizetype slash = name.lastIndexOf('/');
    if (slash > 0)
        QVERIFY(::mkdir(path(name.left(slash)).constData(), 0755) == 0 || errno == EEXIST);
    // The file holds its own name, so reading it back shows that the right file was reached.
    QVERIFY(writeFile(file, name));
    const QString given = platform::fileNameFromBytes(file);
    QString reached;
    {
        const platform::TStandIn standIn(given);
        QCOMPARE(standIn.linked(), linked);
        reached = standIn.path();
        QVERIFY(!platform::hasRawBytes(reached));
        QCOMPARE(reached == given, !linked);
        // The stand-in keeps the length of the name it stands for.
        QCOMPARE(QFile::encodeName(QFileInfo(reached).fileName()).size(), name.size() - slash - 1);
        QFile through(reached);
        QVERIFY(through.open(QIODevice::ReadOnly));
        QCOMPARE(through.readAll(), name);
    }
    // Without a link, reached is the file itself, which must survive. With one, the link and the
    // folder that held it must both be gone.
    QCOMPARE(QFileInfo::exists(reached), !linked);
    if (linked)
        QVERIFY(!QFileInfo::exists(QFileInfo(reached).path()));
}

// Qt's own removal does not see the names it cannot decode.
void tst_FileNames::cleanupTestCase()
{
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), FDir.path()}), 0);
}

// Written out instead of using QTEST_GUILESS_MAIN because TMPDIR has to be set before the test
// object makes FDir. FDir then lies inside temporary, and the reverse order of destruction removes
// it first.
int main(int argc, char *argv[])
{
    // The stand-ins go to the private temporary folder: one of the test's own.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QCoreApplication app(argc, argv);
    tst_FileNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filenames.moc"
