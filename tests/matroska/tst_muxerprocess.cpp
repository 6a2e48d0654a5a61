/*
 * Checks what MuxerVersionText makes of a muxer's answer, by writing a small shell script into a
 * temporary folder, passing its path or bare name to the function and comparing the text that
 * comes back. A data row sets the script's name, answer, exit status and delay, and the text
 * expected. A file left behind by the script shows whether it was started at all, which the
 * returned text cannot tell when it is empty. A last test asks the muxer installed on the machine,
 * if there is one.
 */
#include "matroska/MuxerProcess.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The muxer's version, asked of a shell script named like the muxer that answers as told, marks
// that it ran, and may take its time.
class tst_MuxerProcess : public QObject
{
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void versionTextOfTheInstalledMuxer();
};

void tst_MuxerProcess::versionText_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("delaySeconds");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("run");
    // The answer has three numbers and the expected text four: v74.0.0 becomes 74.0.0.0.
    QTest::newRow("muxer") << "mkvmerge" << "mkvmerge v74.0.0 ('You Oughta Know') 64-bit" << 0 << 0 << false << false
                           << QByteArray("74.0.0.0") << true;
    QTest::newRow("old muxer") << "mkvmerge" << "mkvmerge v16.2.1 ('x') 64-bit" << 0 << 0 << false << false
                               << QByteArray("16.2.1.0") << true;
    QTest::newRow("Windows file name") << "mkvmerge.exe" << "mkvmerge v17.0.0 ('y') 32-bit" << 0 << 0 << false << false
                                       << QByteArray("17.0.0.0") << true;
    QTest::newRow("named without a folder: the one on the PATH") << "mkvmerge" << "mkvmerge v74.0.0 ('z') 64-bit" << 0 << 0
                                                                 << true << false << QByteArray("74.0.0.0") << true;
    QTest::newRow("answer without a version") << "mkvmerge" << "mkvmerge (development build)" << 0 << 0 << false << false
                                              << QByteArray() << true;
    // The version is readable here, but exit status 2 makes the whole answer void.
    QTest::newRow("failing answer") << "mkvmerge" << "mkvmerge v74.0.0" << 2 << 0 << false << false << QByteArray() << true;
    // The answer would come after 10 s, while versionText() allows 8 s for the whole call, so the
    // wait has to be given up before that.
    QTest::newRow("no answer in time") << "mkvmerge" << "mkvmerge v74.0.0" << 0 << 10 << false << false << QByteArray() << true;
    QTest::newRow("job cancelled while waiting") << "mkvmerge" << "mkvmerge v74.0.0" << 0 << 10 << false << true
                                                 << QByteArray() << true;
    QTest::newRow("another program is not run") << "mkvextract" << "mkvextract v74.0.0" << 0 << 0 << false << false
                                                << QByteArray() << false;
    QTest::newRow("name only close to the muxer's") << "mkvmerge.sh" << "mkvmerge v74.0.0" << 0 << 0 << false << false
                                                    << QByteArray() << false;
}

void tst_MuxerProcess::versionText()
{
    QFETCH(QString, fileName);
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(int, delaySeconds);
    QFETCH(bool, onPath);
    QFETCH(bool, cancelled);
    QFETCH(QByteArray, expected);
    QFETCH(bool, run);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(fileName);
    const QString mark = folder.filePath(QStringLiteral("was-run"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The mark is made before the sleep, so a script that is given up on while it waits still
    // counts as run.
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nsleep %2\necho \"%3\"\nexit %4\n")
                     .arg(mark).arg(delaySeconds).arg(answer).arg(exitCode).toUtf8());
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray path = qgetenv("PATH");
    // A failing QCOMPARE returns from the function at once; the guard restores PATH on that way
    // out too, so later rows are not affected.
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    // In front of the old PATH, so the script is found before an installed muxer, while the script
    // itself still finds touch and sleep.
    if (onPath)
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);

    QElapsedTimer clock;
    clock.start();
    TRunControl control;
    if (cancelled)
        control.Pump = [&] {
            if (clock.elapsed() > 300)
                control.Cancel = true;
        };
    QCOMPARE(MuxerVersionText(onPath ? fileName : program, &control), expected);
    // Cancelled well before the time allowed for an answer runs out.
    QVERIFY(clock.elapsed() < (cancelled ? 2000 : 8000));
    QCOMPARE(QFileInfo::exists(mark), run);
}

void tst_MuxerProcess::versionTextOfTheInstalledMuxer()
{
    // The file name is the muxer's, but there is nothing to start: the result is empty, and no
    // control is needed to get it.
    QCOMPARE(MuxerVersionText(QStringLiteral("/nonexistent/mkvmerge"), nullptr), QByteArray());
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("mkvmerge"));
    if (installed.isEmpty())
        QSKIP("mkvmerge is not installed");
    const QByteArray version = MuxerVersionText(installed, nullptr);
    QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.0$").match(QString::fromLatin1(version)).hasMatch(),
             version.constData());
    QVERIFY(version.split('.').first().toInt() >= 17);
}

QTEST_GUILESS_MAIN(tst_MuxerProcess)
#include "tst_muxerprocess.moc"
