#include "pascal/ScriptEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Every oracle/*.pas is an everyday Delphi program. The engine runs it, and what it writes must
// be what the same program writes once compiled by Free Pascal in Delphi mode. Where fpc is not
// installed, the program's .out file beside it (fpc's output, kept) stands in for it; where fpc
// is installed, the .out file must still agree with fpc.
class tst_Oracle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void program_data();
    void program();

private:
    QString m_fpc;
    QTemporaryDir m_build;
};

namespace {

QString oracleFolder()
{
    return qEnvironmentVariable("TIMEWELD_SOURCE_DIR") + QStringLiteral("/tests/pascal/oracle");
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// fpc's own output, or a null string with the reason in why.
QString compiledOutput(const QString &fpc, const QString &source, const QString &folder, QString *why)
{
    const QString name = QFileInfo(source).completeBaseName();
    QProcess compile;
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(fpc, {QStringLiteral("-Mdelphi"), QStringLiteral("-v0"), QStringLiteral("-FE") + folder, source});
    if (!compile.waitForFinished(120000) || compile.exitCode() != 0) {
        *why = QStringLiteral("fpc could not compile %1: %2").arg(name, QString::fromLocal8Bit(compile.readAll()));
        return QString();
    }
    QProcess run;
    run.start(folder + QLatin1Char('/') + name, {});
    if (!run.waitForFinished(60000)) {
        *why = QStringLiteral("the compiled %1 did not finish").arg(name);
        return QString();
    }
    return QString::fromUtf8(run.readAllStandardOutput());
}

}

void tst_Oracle::initTestCase()
{
    m_fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    QVERIFY(m_build.isValid());
    if (m_fpc.isEmpty())
        qInfo("fpc is not installed: comparing with the kept outputs");
}

void tst_Oracle::program_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(oracleFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), qPrintable(folder.path()));
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << folder.filePath(f);
}

void tst_Oracle::program()
{
    QFETCH(QString, path);
    const QString source = readText(path);
    QVERIFY(!source.isEmpty());
    const QString kept = readText(path.left(path.size() - 4) + QStringLiteral(".out"));

    QString expected = kept;
    if (!m_fpc.isEmpty()) {
        QString why;
        expected = compiledOutput(m_fpc, path, m_build.path(), &why);
        QVERIFY2(!expected.isNull(), qPrintable(why));
        QCOMPARE(kept, expected);
    }
    QVERIFY2(!expected.isEmpty(), "no expected output");

    pascal::ScriptEngine engine;
    QString output;
    engine.setOutput([&output](const QString &text) { output += text; });
    engine.setScript(source.split(QLatin1Char('\n')));
    QVERIFY2(engine.compile(), qPrintable(engine.messageLines().join(QLatin1Char('\n'))));
    QVERIFY2(engine.execute(), qPrintable(engine.runtimeErrorText()));
    QCOMPARE(output.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(tst_Oracle)
#include "tst_oracle.moc"
