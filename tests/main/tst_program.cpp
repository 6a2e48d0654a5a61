#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

// The program itself, run with switches and no display. Each run has a copy of the program in
// a folder of its own, since the portable preferences go beside the executable, and a home of
// its own for the user's settings.
class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unattendedRepair();
    void portablePreferences();

private:
    struct Run
    {
        bool finished = false;
        int status = -1;
    };
    Run run(const QStringList &arguments);
    QString iniText() const;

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

tst_Program::Run tst_Program::run(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", FDir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", FDir.filePath("home/.config"));
    // The program speaks French unless the user's language is English.
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(FProgram, arguments);
    Run result;
    // A question asked at exit would keep the program waiting for an answer.
    result.finished = process.waitForFinished(60000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString tst_Program::iniText() const
{
    QFile file(FDir.filePath("bin/Timeweld.ini"));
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

void tst_Program::portablePreferences()
{
    const Run result = run({"/pi", "/tol=250", "/quit"});
    QVERIFY2(result.finished, "the program did not close by itself");
    QCOMPARE(result.status, 0);
    const QStringList lines = iniText().split("\r\n");
    QVERIFY2(lines.contains("Version=Timeweld 2.4.4 Fr de Corvell"), qPrintable(lines.join('\n')));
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

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
