#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// The program itself, run with switches and no display. Each run has a copy of the program in
// a folder of its own, since the portable preferences go beside the executable, and a home of
// its own for the user's settings.
class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unattendedRepair();
    void fileGivenAsPlainArgument();
    void portablePreferences();
    void outcomes_data();
    void outcomes();
    void toleranceRule_data();
    void toleranceRule();
    void secondCopyKeepsPreferences();
    void unreadableIniAtStart_data();
    void unreadableIniAtStart();
    void nameThatIsNotUtf8();
    void terminatedDuringTheRepair();
    void answeredWithoutWindow_data();
    void answeredWithoutWindow();
    void fileThatBeginsWithADash();
    void emptyTempFolderMeansTheDefault();
    void shortQuitIsUnattended_data();
    void shortQuitIsUnattended();
    void startRemovesWhatAKilledRunLeft();

private:
    struct Run
    {
        bool finished = false;
        int status = -1;
        QStringList errors;
    };
    Run run(const QStringList &arguments, const QString &program = QString(), const QString &folder = QString());
    // A copy of the program in a folder of its own, for its own portable preferences.
    QString copyProgram(const QString &folder);
    QString iniText(const QString &folder = QStringLiteral("bin")) const;
    QString settingsFile() const { return FDir.filePath("home/.config/Corvell/Timeweld.conf"); }

    QTemporaryDir FDir;
    QString FProgram;
    QString FMedia;
};

void tst_Program::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    QVERIFY(QDir(FDir.path()).mkpath("bin"));
    QVERIFY(QDir(FDir.path()).mkpath("home"));
    QVERIFY(QDir(FDir.path()).mkpath("media"));
    QVERIFY(QDir(FDir.path()).mkpath("runtime"));
    QVERIFY(QFile::setPermissions(FDir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FProgram = FDir.filePath("bin/timeweld");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/timeweld", FProgram));

    // Four seconds of video with a jump of 30 s in the middle.
    FMedia = FDir.filePath("media/film.mkv");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                            "-vf", "setpts='if(gte(T,2),PTS+30/TB,PTS)'", "-force_key_frames", "2",
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", FMedia});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

QString tst_Program::copyProgram(const QString &folder)
{
    const QString program = FDir.filePath(folder + "/timeweld");
    if (!QFileInfo::exists(program)) {
        QDir(FDir.path()).mkpath(folder);
        QFile::copy(FProgram, program);
    }
    return program;
}

tst_Program::Run tst_Program::run(const QStringList &arguments, const QString &program, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", FDir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", FDir.filePath("home/.config"));
    environment.insert("XDG_RUNTIME_DIR", FDir.filePath("runtime"));
    // The program speaks French unless the user's language is English.
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    process.setProcessEnvironment(environment);
    process.start(program.isEmpty() ? FProgram : program, arguments);
    Run result;
    // A question asked at exit would keep the program waiting for an answer.
    result.finished = process.waitForFinished(60000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    result.errors = errors.split('\n', Qt::SkipEmptyParts);
    if (!result.errors.isEmpty())
        qDebug().noquote() << "stderr:" << errors;
    return result;
}

QString tst_Program::iniText(const QString &folder) const
{
    QFile file(FDir.filePath(folder + "/Timeweld.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xFF\xFE"))
        return QString();
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder(bytes.mid(2));
}

void tst_Program::unattendedRepair()
{
    const Run result = run({"/pn", "/k=" + QStandardPaths::findExecutable("mkvmerge"), "/o=" + FMedia, "/x", "/quit"});
    QVERIFY2(result.finished, "the program did not close by itself");
    QCOMPARE(result.status, 0);
    const QString fixed = FDir.filePath("media/film_fixed.mkv");
    QCOMPARE(result.errors, QStringList{"output: " + fixed});
    QVERIFY(QFileInfo(fixed).size() > 0);
    QVERIFY(!QFileInfo::exists(FDir.filePath("bin/Timeweld.ini")));
    QVERIFY(!QFileInfo::exists(FDir.filePath("home/.config/Corvell")));

    // The repaired file plays straight through: about 4 s instead of 34.
    QProcess info;
    info.start("mkvmerge", {"-J", fixed});
    QVERIFY(info.waitForFinished(30000));
    const QByteArray json = info.readAllStandardOutput();
    const qsizetype at = json.indexOf("\"duration\":");
    QVERIFY(at >= 0);
    const qint64 nanoseconds = json.mid(at + 11, json.indexOf(',', at) - at - 11).trimmed().toLongLong();
    QVERIFY2(nanoseconds > 2500000000LL && nanoseconds < 6000000000LL, json.mid(at, 40).constData());
}

void tst_Program::fileGivenAsPlainArgument()
{
    // The file manager starts "timeweld /path/film.mkv": an absolute path, no switch.
    const QString copy = FDir.filePath("media/desktop.mkv");
    QVERIFY(QFile::copy(FMedia, copy));
    const Run result = run({"/pn", "/k=" + QStandardPaths::findExecutable("mkvmerge"), copy, "/x", "/quit"});
    QVERIFY2(result.finished, "the program did not close by itself");
    QCOMPARE(result.status, 0);
    QVERIFY(QFileInfo(FDir.filePath("media/desktop_fixed.mkv")).size() > 0);
}

void tst_Program::portablePreferences()
{
    const Run result = run({"/pi", "/tol=250", "/quit"});
    QVERIFY2(result.finished, "the program did not close by itself");
    QCOMPARE(result.status, 0);
    const QStringList lines = iniText().split("\r\n");
    QVERIFY2(lines.contains("Version=Timeweld 2.4.4 En de Corvell"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("ExeName=" + QDir::toNativeSeparators(FProgram)));
    QVERIFY(!lines.filter(QRegularExpression("^Dernière Sauvegarde=\\d\\d\\D\\d\\d\\D\\d{4} \\d\\d\\D\\d\\d\\D\\d\\d$")).isEmpty());
    const qsizetype form = lines.indexOf("[Form1]");
    QVERIFY(form >= 0);
    const qsizetype tolerance = lines.indexOf("Tolerance=250");
    QVERIFY(tolerance > form);
    for (qsizetype i = form + 1; i < tolerance; ++i)
        QVERIFY(!lines.at(i).startsWith('['));

    // The next start finds the ini file, keeps the value and saves there again.
    const Run again = run({"/e=1", "/quit"});
    QVERIFY(again.finished);
    const QStringList next = iniText().split("\r\n");
    QVERIFY(next.contains("Tolerance=250"));
    QVERIFY(next.contains("Enchainer=True"));
}

void tst_Program::outcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");

    // FILM stands for the film with a gap, MEDIA for its folder, MKVMERGE for the muxer.
    QTest::newRow("missing input")
        << QStringList{"/pn", "/k=/nonexistent", "/o=MEDIA/missing.mkv", "/x", "/quit"} << 1 << "cannot open MEDIA/missing.mkv";
    QTest::newRow("empty file") << QStringList{"/pn", "/o=MEDIA/empty.mkv", "/quit"} << 2 << "analysis failed: ";
    QTest::newRow("mp3 renamed .mkv") << QStringList{"/pn", "/o=MEDIA/song.mkv", "/quit"} << 2 << "analysis failed: ";
    QTest::newRow("repair asked without a muxer")
        << QStringList{"/pn", "/k=/nonexistent", "/o=FILM", "/x", "/quit"} << 3 << "repair failed: mkvmerge not found";
    QTest::newRow("output folder that cannot be written")
        << QStringList{"/pn", "/k=MKVMERGE", "/sf=False", "/sv=MEDIA/blocker/out", "/o=FILM", "/x", "/quit"} << 3
        << "repair failed: ";
    QTest::newRow("analysis only") << QStringList{"/pn", "/o=FILM", "/quit"} << 0 << "gaps: 1";
    QTest::newRow("nothing opened") << QStringList{"/pn", "/quit"} << 0 << "";
    // A run that was told to do something it could not start is no success.
    QTest::newRow("repair asked with no file") << QStringList{"/pn", "/x", "/quit"} << 64 << "nothing to repair: ";
    QTest::newRow("unknown switch") << QStringList{"/pn", "/bogus", "/quit"} << 64 << "Unknown switch: /bogus";
    QTest::newRow("unknown switch with a file") << QStringList{"/pn", "/o=FILM", "/bogus", "/x", "/quit"} << 64
        << "Unknown switch: /bogus";
    QTest::newRow("missing name that begins with a dash") << QStringList{"/pn", "-x.mkv", "/quit"} << 64
        << "Unknown switch: -x.mkv";
    QTest::newRow("refused tolerance stops before the repair")
        << QStringList{"/pn", "/k=MKVMERGE", "/tol=abc", "/o=FILM", "/x", "/quit"} << 64 << "Tolerance expects a whole number";
}

// With switches that ask to quit, the status and one line on the standard error tell the
// outcome, as the command-line tool does.
void tst_Program::outcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, line);
    const QString media = FDir.filePath("media");
    QFile(media + "/empty.mkv").open(QIODevice::WriteOnly);
    QFile song(media + "/song.mkv");
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.write(QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + QByteArray(4000, '\xFF'));
    song.close();
    // A file where a folder should be: not even root writes into it.
    QFile(media + "/blocker").open(QIODevice::WriteOnly);

    for (QString &argument : arguments) {
        argument.replace("MKVMERGE", QStandardPaths::findExecutable("mkvmerge"));
        argument.replace("FILM", FMedia);
        argument.replace("MEDIA", media);
    }
    line.replace("MEDIA", media);
    const QStringList before = QDir(media).entryList(QDir::Files);
    const Run result = run(arguments, copyProgram("outcomes"));
    QVERIFY2(result.finished, "the program did not close by itself");
    QCOMPARE(result.status, status);
    if (line.isEmpty()) {
        QVERIFY(result.errors.isEmpty());
    } else {
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors.constFirst().startsWith(line), qPrintable(result.errors.constFirst()));
    }
    // Nothing was written by a run that failed.
    QCOMPARE(QDir(media).entryList(QDir::Files), before);
}

void tst_Program::toleranceRule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("saved");

    QTest::newRow("below 10 becomes 10") << "-1" << 0 << "Tolerance=10";
    QTest::newRow("zero becomes 10") << "0" << 0 << "Tolerance=10";
    QTest::newRow("a number is kept") << "250" << 0 << "Tolerance=250";
    QTest::newRow("not a number leaves the value") << "abc" << 64 << "Tolerance=500";
}

// The switch follows the rule of the window; what is saved is the ruled value.
void tst_Program::toleranceRule()
{
    QFETCH(QString, given);
    QFETCH(int, status);
    QFETCH(QString, saved);
    const QString program = copyProgram("tolerance");
    QFile::remove(FDir.filePath("tolerance/Timeweld.ini"));
    const Run result = run({"/pi", "/tol=" + given, "/quit"}, program);
    QVERIFY(result.finished);
    QCOMPARE(result.status, status);
    QVERIFY2(iniText("tolerance").split("\r\n").contains(saved), qPrintable(iniText("tolerance")));
    if (status != 0)
        QVERIFY2(result.errors.join('\n').contains(given), qPrintable(result.errors.join('\n')));
}

// A second copy of the program, started after the first saved its preferences, removes
// nothing: not with its own mode to choose, not with /pn, not when it cannot read them.
void tst_Program::secondCopyKeepsPreferences()
{
    const QString first = copyProgram("first");
    const QString second = copyProgram("second");
    QFile::remove(settingsFile());
    Run result = run({"/pr", "/tol=250", "/quit"}, first);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 0);
    QFile settings(settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    settings.close();
    QVERIFY2(saved.contains("Tolerance=250"), saved.constData());
    QVERIFY2(saved.contains(QDir::toNativeSeparators(first).toUtf8()), saved.constData());

    for (const QStringList &arguments : {QStringList{"/quit"}, QStringList{"/pn", "/quit"}}) {
        result = run(arguments, second);
        QVERIFY(result.finished);
        QCOMPARE(result.status, 0);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), saved);
        settings.close();
    }

    const QByteArray unparsable("\x01\x02[Form1\nTolerance=\"250\n\\\x00=[]]", 30);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(unparsable);
    settings.close();
    result = run({"/quit"}, first);
    QVERIFY(result.finished);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), unparsable);
    settings.close();
}

void tst_Program::unreadableIniAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("folder, then quit") << "folder" << QStringList{"/quit"};
    QTest::newRow("folder, then modes from switches") << "folder" << QStringList{"/pn", "/pi", "/quit"};
    QTest::newRow("file of 5 MB") << "large" << QStringList{"/quit"};
}

// The run reports on the standard error, starts from the defaults, leaves the ini file as it
// is, and still ends by itself with a failure status.
void tst_Program::unreadableIniAtStart()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    const QString program = copyProgram("unreadable");
    const QString ini = FDir.filePath("unreadable/Timeweld.ini");
    QFile::remove(ini);
    QDir(ini).removeRecursively();
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(ini));
    } else {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(5 * 1024 * 1024, 'x')) > 0);
    }
    const qint64 size = QFileInfo(ini).size();

    const Run result = run(arguments, program);
    QVERIFY2(result.finished, "the program waited at a message box");
    QCOMPARE(result.status, 70);
    QVERIFY(!result.errors.isEmpty());
    QVERIFY2(result.errors.constFirst().contains(ini), qPrintable(result.errors.join('\n')));
    QCOMPARE(QFileInfo(ini).isDir(), kind == "folder");
    QCOMPARE(QFileInfo(ini).size(), size);
}

// A name whose bytes are not UTF-8 is refused; the neighbour it would be read as is not opened.
void tst_Program::nameThatIsNotUtf8()
{
    const QString media = FDir.filePath("media");
    const QByteArray raw = QFile::encodeName(media) + "/a\xFF.mkv";
    QVERIFY(QFile::copy(FMedia, media + "/lossy.tmp"));
    QVERIFY(::rename(QFile::encodeName(media + "/lossy.tmp").constData(), raw.constData()) == 0);
    const QString neighbour = media + "/a" + QChar(QChar::ReplacementCharacter) + ".mkv";
    QVERIFY(QFile::copy(FMedia, neighbour));

    // The name goes through the shell, which passes its bytes as they are.
    const Run result = run({"-c", "exec \"$0\" /pn \"/o=$1/a$(printf '\\377').mkv\" /quit", FProgram, media},
                           QStringLiteral("/bin/sh"));
    ::unlink(raw.constData());
    QFile::remove(neighbour);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors.constFirst().endsWith("its name is not valid UTF-8"), qPrintable(result.errors.constFirst()));
}

// SIGTERM during an unattended repair stops the muxer and ends the program with status 130.
// The muxer here is a script that says when it started, then waits.
void tst_Program::terminatedDuringTheRepair()
{
    const QString folder = FDir.filePath("slowmux");
    QVERIFY(QDir().mkpath(folder));
    const QString muxer = folder + "/mux";
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "if [ \"$1\" = --version ]; then echo \"mkvmerge v80.0 ('x') 64-bit\"; exit 0; fi\n"
                 ": > \"$(dirname \"$0\")/started\"\n"
                 "exec sleep 60\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", FDir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", FDir.filePath("home/.config"));
    environment.insert("XDG_RUNTIME_DIR", FDir.filePath("runtime"));
    process.setProcessEnvironment(environment);
    // A live capture has no index: mkvmerge copies it first, and that is where the run is stopped.
    const QString live = FDir.filePath("media/live.mkv");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", FMedia, "-c", "copy", "-live", "1", live});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    process.start(copyProgram("outcomes"), {"/pn", "/k=" + muxer, "/sf=False", "/sv=" + folder, "/o=" + live, "/x", "/quit"});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + "/started") || process.state() == QProcess::NotRunning, 60000);
    QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
    process.terminate();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts), QStringList{"interrupted"});
}

void tst_Program::answeredWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--help in French") << QStringList{"--help"} << "fr_FR.UTF-8" << "usage : timeweld [switch...] [FICHIER]";
    QTest::newRow("--help in English") << QStringList{"--help"} << "en_US.UTF-8" << "usage: timeweld [switch...] [FILE]";
    QTest::newRow("--help after switches, C locale") << QStringList{"/pn", "--help", "/quit"} << "C.UTF-8"
        << "usage: timeweld [switch...] [FILE]";
    QTest::newRow("--version") << QStringList{"--version"} << "C.UTF-8" << "timeweld 2.4.4";
    QTest::newRow("-h") << QStringList{"-h"} << "en_US.UTF-8" << "usage: timeweld [switch...] [FILE]";
    QTest::newRow("-v") << QStringList{"-v"} << "C.UTF-8" << "timeweld 2.4.4";
}

// Answered on the standard output without a window: a platform that has no display to show one
// on would end the program otherwise.
void tst_Program::answeredWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, firstLine);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", FDir.filePath("home"));
    environment.insert("LC_ALL", locale);
    environment.remove("LANGUAGE");
    process.setProcessEnvironment(environment);
    process.start(FProgram, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).section('\n', 0, 0), firstLine);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

// A name that exists is a file, whatever it begins with; after "--" any name is.
void tst_Program::fileThatBeginsWithADash()
{
    const QString folder = FDir.filePath("dash");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(FMedia, folder + "/-x.mkv"));
    QVERIFY(QFile::copy(FMedia, folder + "/+y.mkv"));
    for (const QStringList &arguments : {QStringList{"/pn", "-x.mkv", "/quit"}, QStringList{"/pn", "/quit", "--", "+y.mkv"}}) {
        const Run result = run(arguments, copyProgram("dash"), folder);
        QVERIFY2(result.finished, "the program did not close by itself");
        QCOMPARE(result.status, 0);
        QCOMPARE(result.errors, QStringList{"gaps: 1"});
    }
}

// An empty stored folder for the timestamp files is the default one, not a broken setting.
void tst_Program::emptyTempFolderMeansTheDefault()
{
    const QString program = copyProgram("emptytemp");
    Run result = run({"/tf=", "/pi", "/quit"}, program);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 0);
    QVERIFY2(iniText("emptytemp").split("\r\n").contains("TempFolder="), qPrintable(iniText("emptytemp")));
    result = run({"/o=" + FMedia, "/quit"}, program);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.errors, QStringList{"gaps: 1"});
}

void tst_Program::shortQuitIsUnattended_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("status");
    QTest::newRow("no preferences: nobody is asked where to keep them") << "" << 0;
    QTest::newRow("ini that is a folder") << "folder" << 70;
    QTest::newRow("stored tolerance that is no number") << "tolerance" << 0;
    QTest::newRow("settings file that does not parse") << "malformed" << 0;
}

// "/q" ends the run as surely as "/quit": nothing waits in a message box or a question.
void tst_Program::shortQuitIsUnattended()
{
    QFETCH(QString, stored);
    QFETCH(int, status);
    const QString program = copyProgram("shortquit");
    const QString ini = FDir.filePath("shortquit/Timeweld.ini");
    QFile::remove(ini);
    QDir(ini).removeRecursively();
    QFile::remove(settingsFile());
    if (stored == "folder")
        QVERIFY(QDir().mkpath(ini));
    if (stored == "tolerance") {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Form1]\r\nTolerance=abc\r\n");
    }
    if (stored == "malformed") {
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ExeName=" + QFile::encodeName(program) + "\n\x01\x02[Form1\nTolerance=\"250\n\\=[]]");
    }
    const Run result = run({"/q"}, program);
    QVERIFY2(result.finished, "the program waited for an answer");
    QCOMPARE(result.status, status);
    if (stored == "tolerance")
        QVERIFY2(result.errors.join('\n').contains("abc"), qPrintable(result.errors.join('\n')));
}

// The window, like the command-line tool, removes at its start what a killed run left.
void tst_Program::startRemovesWhatAKilledRunLeft()
{
    const QString runs = QDir::tempPath() + QStringLiteral("/timeweld-%1/runs").arg(getuid());
    QVERIFY(QDir().mkpath(runs));
    const QString partial = FDir.filePath("media/.film_fixed.mkv.partial");
    QVERIFY(QFile(partial).open(QIODevice::WriteOnly));
    // No process has the number 0; the start time keeps the name apart from other test runs.
    QFile list(runs + QStringLiteral("/0-%1.leftovers").arg(getpid()));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(partial) + '\0');
    list.close();

    const Run result = run({"/pn", "/quit"}, copyProgram("outcomes"));
    QVERIFY(result.finished);
    QCOMPARE(result.status, 0);
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!list.exists());
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
