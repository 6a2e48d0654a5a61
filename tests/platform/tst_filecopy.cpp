/*
 * Checks platform::CopyFileContents on real files in a temporary folder, by contents, progress
 * reports and the flags of the outcome. make() writes both the random source and the empty target,
 * so the target exists before each copy. Where the file system can clone a file there may be no
 * steps to watch, so the checks that depend on steps look at Cloned first.
 */
#include "platform/FileCopy.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// The repair's copy of a recording: every byte, or nothing left to trust.
class tst_FileCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesEveryByte_data();
    void copiesEveryByte();
    void stopsWhenAsked();
    void cloneOnlyCopiesNothingWithoutAClone();
    void missingSource();

private:
    QString make(const QString &name, qint64 size);
    QByteArray read(const QString &name) const;
    QTemporaryDir FDir;
};

// WriteOnly empties an earlier file, so rows can reuse the same names. Returns the full path,
// which read() expects, or a null string when the file cannot be opened. With random bytes, a
// block copied to the wrong place shows in the comparison.
QString tst_FileCopy::make(const QString &name, qint64 size)
{
    QFile file(FDir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes(int(size), '\0');
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    file.write(bytes);
    return file.fileName();
}

QByteArray tst_FileCopy::read(const QString &name) const
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_FileCopy::copiesEveryByte_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("a few bytes") << qint64(7);
    // More than one step of the kernel's copy, so that progress is told in between.
    QTest::newRow("past one step") << qint64(40 << 20);
}

void tst_FileCopy::copiesEveryByte()
{
    QFETCH(qint64, size);
    const QString from = make(QStringLiteral("from"), size);
    const QString to = make(QStringLiteral("to"), 0);
    QList<double> heard;
    const platform::TCopyOutcome outcome = platform::CopyFileContents(from, to, [&heard](double fraction) {
        heard << fraction;
        return true;
    });
    QVERIFY2(outcome.Copied && outcome.Error.isEmpty(), qPrintable(outcome.Error));
    QVERIFY(!outcome.Cancelled);
    QCOMPARE(read(to), read(from));
    QVERIFY(!heard.isEmpty());
    // Even an empty copy must end with a report of 1.0. Reports may repeat a value but not fall.
    QCOMPARE(heard.last(), 1.0);
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
    if (size > (16 << 20) && !outcome.Cloned)
        QVERIFY(heard.size() >= 3);
}

void tst_FileCopy::stopsWhenAsked()
{
    const QString from = make(QStringLiteral("large"), 40 << 20);
    const QString to = make(QStringLiteral("stopped"), 0);
    int asked = 0;
    // Answers true to the first report and false to the second, so the copy is cut short partway.
    const platform::TCopyOutcome outcome = platform::CopyFileContents(from, to, [&asked](double) { return ++asked < 2; });
    if (outcome.Cloned)
        QSKIP("the file system cloned the file at once");
    QVERIFY(outcome.Cancelled);
    QVERIFY(!outcome.Copied);
    // QFileInfo gives size 0 for a missing file, so a removed target passes here as well as a
    // partial one.
    QVERIFY(QFileInfo(to).size() < QFileInfo(from).size());
}

void tst_FileCopy::cloneOnlyCopiesNothingWithoutAClone()
{
    const QString from = make(QStringLiteral("source"), 4096);
    const QString to = make(QStringLiteral("clone"), 0);
    // The last argument asks for a clone or nothing. The file system decides which result comes,
    // and both are accepted: a full clone, or an error with the target still empty.
    const platform::TCopyOutcome outcome = platform::CopyFileContents(from, to, {}, true);
    if (outcome.Cloned) {
        QCOMPARE(read(to), read(from));
        return;
    }
    QVERIFY(!outcome.Copied);
    QVERIFY(!outcome.Error.isEmpty());
    QCOMPARE(QFileInfo(to).size(), qint64(0));
}

void tst_FileCopy::missingSource()
{
    const QString to = make(QStringLiteral("nothing"), 0);
    const platform::TCopyOutcome outcome = platform::CopyFileContents(FDir.filePath(QStringLiteral("gone")), to, {});
    QVERIFY(!outcome.Copied);
    QVERIFY(!outcome.Error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_FileCopy)
#include "tst_filecopy.moc"
