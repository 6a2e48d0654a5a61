#include "workflow/CvSnippets.h"

#include <QtTest>

class tst_CvSnippets : public QObject
{
    Q_OBJECT

private slots:
    void millisecondsToText_data();
    void millisecondsToText();
    void fileBaseName_data();
    void fileBaseName();
};

void tst_CvSnippets::millisecondsToText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << "00:00:00.000";
    QTest::newRow("every field") << 3723456 << "01:02:03.456";
    QTest::newRow("more than a day") << 90061001 << "25:01:01.001";
    QTest::newRow("hundred hours") << 360000000 << "100:00:00.000";
    QTest::newRow("negative: each field signed") << -3723456 << "-01:-02:-03.-456";
    QTest::newRow("int32 max") << 2147483647 << "596:31:23.647";
}

void tst_CvSnippets::millisecondsToText()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(MillisecondsToText(value), expected);
}

void tst_CvSnippets::fileBaseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/videos/film.mkv" << "film";
    QTest::newRow("two dots keep all before the last") << "/videos/a.b.mkv" << "a.b";
    QTest::newRow("no extension") << "/videos/film" << "film";
    QTest::newRow("dot in the folder only") << "/vid.eos/film" << "film";
    QTest::newRow("only a leading dot") << "/videos/.mkv" << "";
    QTest::newRow("bare name") << "film.mkv" << "film";
    QTest::newRow("empty") << "" << "";
}

void tst_CvSnippets::fileBaseName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileBaseName(path), expected);
}

QTEST_GUILESS_MAIN(tst_CvSnippets)
#include "tst_cvsnippets.moc"
