/*
 * Holds the installed tree and the Debian package against one list of expected paths, then checks
 * the desktop entry, the metainfo and the package's dependencies. Outside programs are started
 * through run(), which hands back an exit status and the merged output for the failure message. Qt
 * Test calls initTestCase() first and skips the cases if it fails, so they can rely on FPrefix
 * being filled and on one package lying in the deb folder. They leave both as they are, so their
 * order does not matter.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build into a temporary prefix, as "cmake --install build --prefix DIR" does, and
// builds the Debian package once; the cases then look at what came out.
class tst_Packaging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installHoldsEveryFile_data();
    void installHoldsEveryFile();
    void desktopEntryOpensMatroskaFiles();
    void validatorsAcceptDesktopEntryAndMetainfo_data();
    void validatorsAcceptDesktopEntryAndMetainfo();
    void debianPackageDeclaresItsDependencies();
    void debianPackageHoldsTheInstalledFiles();

private:
    // A status of -1 covers a program that could not start, ran out of time or crashed, so callers
    // need only compare with 0.
    struct Result
    {
        int status = -1;
        QString out;
    };
    static Result run(const QString &program, const QStringList &arguments);
    static QStringList expectedFiles();
    QString debianPackage() const;

    // Holds the prefix, the package and its unpacked copy, and removes them when the test object
    // goes.
    QTemporaryDir FDir;
    QString FPrefix;
};

tst_Packaging::Result tst_Packaging::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // What a program writes to stderr lands in out as well, so a failed check can print it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    // False after five minutes, but also at once when the program cannot be started; out then
    // stays empty.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = QString::fromLocal8Bit(process.readAll());
    // exitCode() means nothing after a crash, so it is read on a normal exit only.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QStringList tst_Packaging::expectedFiles()
{
    const QString id = QStringLiteral(APP_ID);
    // Relative to the prefix, so the same list serves the temporary install and, with ./usr/ in
    // front, the package listing.
    QStringList files{"bin/timeweld",
                      "bin/timeweld-cli",
                      "share/applications/" + id + ".desktop",
                      "share/metainfo/" + id + ".metainfo.xml",
                      "share/icons/hicolor/scalable/apps/" + id + ".svg",
                      "share/man/man1/timeweld.1",
                      "share/man/man1/timeweld-cli.1",
                      "share/doc/timeweld/README.md",
                      "share/doc/timeweld/guide.fr.html",
                      "share/doc/timeweld/guide.en.html"};
    // One PNG for each comma-separated size: a size of 48 gives share/icons/hicolor/48x48/apps/,
    // as %1 is replaced in both places.
    for (const QString &size : QStringLiteral(ICON_SIZES).split(','))
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, id);
    return files;
}

void tst_Packaging::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPrefix = FDir.filePath("prefix");
    const Result install = run(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", FPrefix});
    QVERIFY2(install.status == 0, qPrintable(install.out));

    // -B puts the package under the temporary folder, where debianPackage() looks for it and no
    // package of an earlier run can lie.
    const Result package = run(CPACK_PROGRAM, {"-G", "DEB", "--config", QStringLiteral(BUILD_DIR "/CPackConfig.cmake"),
                                               "-B", FDir.filePath("deb")});
    QVERIFY2(package.status == 0, qPrintable(package.out));
    // An exit status of 0 does not prove that exactly one .deb was written.
    QVERIFY2(!debianPackage().isEmpty(), qPrintable(package.out));
}

QString tst_Packaging::debianPackage() const
{
    const QStringList debs = QDir(FDir.filePath("deb")).entryList({"*.deb"}, QDir::Files);
    // None and several both give an empty string, so no case works on a package picked by chance.
    return debs.size() == 1 ? FDir.filePath("deb/" + debs.first()) : QString();
}

void tst_Packaging::installHoldsEveryFile_data()
{
    QTest::addColumn<QString>("file");
    // One row for each file, so a missing one is named and the others are still checked.
    for (const QString &file : expectedFiles())
        QTest::newRow(qPrintable(file)) << file;
}

void tst_Packaging::installHoldsEveryFile()
{
    QFETCH(QString, file);
    const QFileInfo info(FPrefix + '/' + file);
    // An empty file counts as missing.
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(info.filePath()));
    if (file.startsWith("bin/")) {
        QVERIFY(info.isExecutable());
        // The debug symbols stay in the build tree.
        const Result kind = run("file", {"-b", info.filePath()});
        // The comma matters: a binary with symbols is described as ", not stripped", which a
        // search for "stripped" alone would accept.
        QVERIFY2(kind.out.contains(", stripped"), qPrintable(kind.out));
    }
    // The README of an installation is for its users, not the guide to building it.
    if (file.endsWith("README.md")) {
        QFile readme(info.filePath());
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        QVERIFY(!text.contains("cmake"));
        QVERIFY(text.contains("guide.en.html"));
    }
}

void tst_Packaging::desktopEntryOpensMatroskaFiles()
{
    QFile entry(FPrefix + "/share/applications/" APP_ID ".desktop");
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // Whole lines are compared, so a key whose value is longer, shorter or in another order fails.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    // The program of this very prefix, whether or not its bin/ is on the PATH.
    QVERIFY2(lines.contains("Exec=" + FPrefix + "/bin/timeweld %f"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("MimeType=video/x-matroska;audio/x-matroska;video/webm;video/mp2t;"));
    QVERIFY(lines.contains("Categories=AudioVideo;Video;"));
    QVERIFY(lines.contains("Icon=" APP_ID));
}

void tst_Packaging::validatorsAcceptDesktopEntryAndMetainfo_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop entry") << "desktop-file-validate"
                                   << QStringList{"share/applications/" APP_ID ".desktop"};
    // --no-net keeps the result independent of the network.
    QTest::newRow("metainfo") << "appstreamcli"
                              << QStringList{"validate", "--no-net", "share/metainfo/" APP_ID ".metainfo.xml"};
}

void tst_Packaging::validatorsAcceptDesktopEntryAndMetainfo()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    const QString program = QStandardPaths::findExecutable(validator);
    QVERIFY2(!program.isEmpty(), qPrintable(validator + " is not installed (scripts/deps.sh installs it)"));
    // The last argument is a path relative to the prefix; it is taken off and put back as a full
    // path, behind the options.
    const QString file = FPrefix + '/' + arguments.takeLast();
    const Result result = run(program, arguments << file);
    QVERIFY2(result.status == 0, qPrintable(result.out));
    // desktop-file-validate reports hints without failing: none is expected either.
    if (validator == "desktop-file-validate")
        QVERIFY2(result.out.trimmed().isEmpty(), qPrintable(result.out));
}

void tst_Packaging::debianPackageDeclaresItsDependencies()
{
    // Asked for two fields, dpkg-deb prints each with its name in front; for a single field it
    // would print the bare value.
    const Result info = run("dpkg-deb", {"-f", debianPackage(), "Package", "Depends"});
    QCOMPARE(info.status, 0);
    QVERIFY(info.out.contains("Package: timeweld"));
    const qsizetype at = info.out.indexOf("Depends:");
    QVERIFY2(at >= 0, qPrintable(info.out));
    QStringList depends;
    // Skips the 8 characters of "Depends:" and keeps the first word of each item, so "libc6 (>=
    // 2.34)" becomes "libc6" and versions play no part.
    for (const QString &item : info.out.mid(at + 8).split(','))
        depends << item.trimmed().section(' ', 0, 0);
    for (const char *package : {"mkvtoolnix", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6",
                                "libqt6svg6", "qt6-qpa-plugins", "libc6", "libstdc++6"})
        QVERIFY2(depends.contains(QLatin1String(package)), qPrintable(package + (": " + info.out)));

    // The same through the package's full description, as a user would read it.
    const Result described = run("dpkg-deb", {"-I", debianPackage()});
    QCOMPARE(described.status, 0);
    QVERIFY(described.out.contains(" Depends: "));
    QVERIFY(described.out.contains("mkvtoolnix"));
}

void tst_Packaging::debianPackageHoldsTheInstalledFiles()
{
    const Result listing = run("dpkg-deb", {"-c", debianPackage()});
    QCOMPARE(listing.status, 0);
    QStringList paths;
    // The path is the last word of a listing line, after the mode, owner, size and date.
    for (const QString &line : listing.out.split('\n', Qt::SkipEmptyParts))
        paths << line.section(' ', -1);
    for (const QString &file : expectedFiles())
        QVERIFY2(paths.contains("./usr/" + file), qPrintable(file));

    // Its desktop entry starts the program where the package puts it.
    const QString unpacked = FDir.filePath("unpacked");
    QCOMPARE(run("dpkg-deb", {"-x", debianPackage(), unpacked}).status, 0);
    QFile entry(unpacked + "/usr/share/applications/" APP_ID ".desktop");
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // The same build gave an Exec line with FPrefix in the temporary install, so the path has to
    // follow the prefix of each installation.
    QVERIFY(QString::fromUtf8(entry.readAll()).split('\n').contains("Exec=/usr/bin/timeweld %f"));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Packaging)
#include "tst_packaging.moc"
