/*
 * Runs the command line tool on a small generated recording and checks that the SVG it draws
 * agrees with the gap it prints. initTestCase writes the recording into a temporary folder, which
 * the later tests read. The good case takes start and end from the tool's own output, so the
 * picture is measured against the analysis and not against fixed times. The refused cases check
 * the exit status, that there is an error text, and that no x.svg appears in the folder.
 */
#include "EbmlWriter.h"
#include "TestProcess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QXmlStreamReader>
#include <QtTest>

// timeweld-cli analyse --svg: the picture of the recording's timeline, its holes where the
// analysis found the gaps.
class tst_TimelineSvg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holeWhereTheGapIs();
    void refused_data();
    void refused();

private:
    QString path(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    QString FCli;
};

namespace {

constexpr quint64 Video = 1;
constexpr quint64 FrameOf25 = 40000000;
// Two seconds of frames, a jump to 10 s, two seconds more: a recording of 12 s.
constexpr quint64 JumpTo = 10000;
// The last frame starts at 11960 ms and lasts 40 ms, so the stated length ends exactly with it.
constexpr double Length = JumpTo + 2000;

QByteArray recordingWithJump()
{
    using namespace ebml;
    QByteArray clusters;
    for (quint64 start : {quint64(0), JumpTo}) {
        // Each part holds 50 frames, 40 ms apart to match FrameOf25, so the jump is the one
        // irregular step.
        for (quint64 t = start; t < start + 2000; t += 40)
            clusters += cluster(t, simpleBlock(Video, 0));
    }
    return header() + segment(info(1000000, Length) + tracks({trackEntry(Video, 1, FrameOf25)}) + clusters);
}

// msecsTo gives 0 for a time that cannot be parsed; if both ends failed, the check that end lies
// after start would catch it.
double Milliseconds(const QString &text)
{
    return QTime(0, 0).msecsTo(QTime::fromString(text, QStringLiteral("HH:mm:ss.zzz")));
}

} // namespace

void tst_TimelineSvg::initTestCase()
{
    FCli = QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli");
    QVERIFY(QFileInfo(FCli).isExecutable());
    QFile file(path("jump.mkv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordingWithJump());
}

void tst_TimelineSvg::holeWhereTheGapIs()
{
    const testprocess::Result result = testprocess::run(
        FCli, {"analyse", path("jump.mkv"), "--temp", FDir.path(), "--svg", path("jump.svg")});
    QCOMPARE(result.status, 0);
    const QRegularExpressionMatch gap = QRegularExpression(R"(\ngap: ([0-9:.]+)-([0-9:.]+))").match(result.out);
    QVERIFY2(gap.hasMatch(), qPrintable(result.out));
    const double start = Milliseconds(gap.captured(1));
    const double end = Milliseconds(gap.captured(2));
    QVERIFY(end > start);

    QFile svg(path("jump.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QList<QXmlStreamAttributes> holes;
    int rects = 0;
    // atEnd is also true after a parse error, so hasError below has to tell a broken file from a
    // finished one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("rect"))
            continue;
        ++rects;
        if (xml.attributes().value(QLatin1String("id")).startsWith(QLatin1String("hole")))
            holes << xml.attributes();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(rects, 2);
    QCOMPARE(holes.size(), 1);
    // 1000 units stand for the whole recording. A gap from 2 s to 10 s would give x = 2000 * 1000
    // / 12000 = 166.67 and width 666.67, both rounded to two decimals.
    const double scale = 1000 / Length;
    QCOMPARE(holes.first().value(QLatin1String("x")).toDouble(), qRound(start * scale * 100) / 100.0);
    QCOMPARE(holes.first().value(QLatin1String("width")).toDouble(), qRound((end - start) * scale * 100) / 100.0);
}

void tst_TimelineSvg::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("no picture file named") << QStringList{"analyse", "%1/jump.mkv", "--svg"} << 64;
    QTest::newRow("not an option of the repair") << QStringList{"repair", "%1/jump.mkv", "--svg", "%1/x.svg"} << 64;
    QTest::newRow("picture file in a missing folder")
        << QStringList{"analyse", "%1/jump.mkv", "--temp", "%1", "--svg", "%1/no/such/folder/x.svg"} << 2;
}

void tst_TimelineSvg::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    // The rows are written before the folder's path is filled in; this changes the fetched copy,
    // not the row.
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%1"), FDir.path());
    const testprocess::Result result = testprocess::run(FCli, arguments);
    QCOMPARE(result.status, status);
    QVERIFY(!result.err.isEmpty());
    QVERIFY(!QFileInfo::exists(path("x.svg")));
}

QTEST_MAIN(tst_TimelineSvg)
#include "tst_timelinesvg.moc"
