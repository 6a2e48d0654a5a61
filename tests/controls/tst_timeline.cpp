/*
 * Checks the timeline from its plain functions up to the painted control: time texts, the
 * rectangles worked out for a recording and its holes, hover texts and clicks, pixels, the SVG
 * export and the time axis. The geometry tests call the functions directly, while the later ones
 * resize a real control, give it data and read back its texts, signals or picture. Most expected
 * numbers assume a strip 1000 pixels wide, so a time turns into pixels by a simple division. Each
 * test builds its own data and control and needs nothing from another.
 */
#include "controls/uTimeline.h"

#include <cmath>

#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

// QTest columns and QFETCH pass values through QVariant, which needs the type declared as a
// metatype.
Q_DECLARE_METATYPE(TTimelineData)

namespace {

// Times are in milliseconds: a length of 10000 shows as 0:00:10.000 in the texts below.
TTimelineData Recording(double length, const QList<TTimelineHole> &holes, bool incomplete = false)
{
    TTimelineData data;
    data.Length = length;
    data.Holes = holes;
    data.Incomplete = incomplete;
    return data;
}

// Looks a hole up by its index in the data, not by its place in the list, because the recording
// and the cut-off end come before the holes. A hole that was not drawn gives a null rectangle,
// which matches no expected one.
QRectF HoleRect(const QList<TTimelineShape> &shapes, int hole)
{
    for (const TTimelineShape &shape : shapes) {
        if (shape.Kind == TTimelineShape::skHole && shape.Hole == hole)
            return shape.Rect;
    }
    return QRectF();
}

// A strip 1000 pixels wide from x = 10, so that one pixel is a thousandth of the recording.
const QRectF Strip(10, 4, 1000, 20);

} // namespace

// QTest runs each private slot as a test and takes its rows from the slot of the same name ending
// in _data, so the two must be renamed together.
class TestTimeline : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void holeGeometry_data();
    void holeGeometry();
    void incompleteEnd();
    void emptyRecordingDrawsNothing();
    void hoverAndClick_data();
    void hoverAndClick();
    void drawnPicture();
    void svgMatchesGeometry();
    void axis_data();
    void axis();
    void sharedScale();
};

void TestTimeline::timeText_data()
{
    QTest::addColumn<double>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00:00.000";
    // 3723004.4 is 3600000 + 2 * 60000 + 3 * 1000 + 4.4, and the fraction is rounded away.
    QTest::newRow("hours, minutes, seconds") << 3723004.4 << "1:02:03.004";
    // Rounding has to come before the split into units: 59999.6 becomes 60000, and the carry goes
    // up to the minutes.
    QTest::newRow("rounded to the millisecond") << 59999.6 << "0:01:00.000";
    QTest::newRow("negative is zero") << -5.0 << "0:00:00.000";
}

void TestTimeline::timeText()
{
    QFETCH(double, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(TimelineTimeText(milliseconds), text);
}

void TestTimeline::holeGeometry_data()
{
    QTest::addColumn<TTimelineData>("data");
    QTest::addColumn<int>("hole");
    QTest::addColumn<QRectF>("rect");
    const QList<TTimelineHole> two{{2000, 3000}, {7000, 7500}};
    // The left edge is 10 + 2000 * 1000 / 10000 = 210, and the 1000 ms of the hole make 100
    // pixels.
    QTest::newRow("first of two, a tenth wide") << Recording(10000, two) << 0 << QRectF(210, 4, 100, 20);
    QTest::newRow("second of two") << Recording(10000, two) << 1 << QRectF(710, 4, 50, 20);
    // One millisecond of 10000 is a tenth of a pixel, so the mark is widened to the minimum while
    // its left edge stays at 10 + 500 = 510.
    QTest::newRow("a millisecond gets the smallest mark")
        << Recording(10000, {{5000, 5001}}) << 0 << QRectF(510, 4, TimelineMinimumMark, 20);
    // Starting at 1009.9, a widened mark would pass the strip's right edge at 1010, so it is moved
    // left to end exactly there.
    QTest::newRow("a mark at the very end stays inside")
        << Recording(10000, {{9999, 10000}}) << 0 << QRectF(1010 - TimelineMinimumMark, 4, TimelineMinimumMark, 20);
    // The scale runs to the hole's end at 2000 instead of the stated 1000: 1500 falls at 10 + 750
    // = 760, and the last 500 ms take 250 pixels.
    QTest::newRow("a hole past the known end stretches the strip")
        << Recording(1000, {{1500, 2000}}) << 0 << QRectF(760, 4, 250, 20);
    // With a length of 0 the scale comes from the last hole's end, here 1000, so 750 again falls
    // at 760.
    QTest::newRow("no known length: the last hole ends the strip")
        << Recording(0, {{0, 500}, {750, 1000}}) << 1 << QRectF(760, 4, 250, 20);
}

void TestTimeline::holeGeometry()
{
    QFETCH(TTimelineData, data);
    QFETCH(int, hole);
    QFETCH(QRectF, rect);
    const QList<TTimelineShape> shapes = TimelineShapes(data, Strip);
    QCOMPARE(HoleRect(shapes, hole), rect);
    // The recording comes first and fills the whole strip, whatever the holes are, so that the
    // other shapes lie on top of it.
    QCOMPARE(shapes.first().Kind, TTimelineShape::skRecording);
    QCOMPARE(shapes.first().Rect, Strip);
}

void TestTimeline::incompleteEnd()
{
    // With no hole and no cut-off end, the recording is the only shape left.
    const QList<TTimelineShape> complete = TimelineShapes(Recording(10000, {}), Strip);
    QCOMPARE(complete.size(), 1);

    const QList<TTimelineShape> cut = TimelineShapes(Recording(10000, {{2000, 3000}}, true), Strip);
    QCOMPARE(cut.size(), 3);
    QCOMPARE(cut.at(1).Kind, TTimelineShape::skIncomplete);
    // The cut-off mark has a fixed width and sits against the right edge, 10 + 1000 = 1010,
    // whatever the length of the recording.
    QCOMPARE(cut.at(1).Rect, QRectF(1010 - TimelineIncompleteWidth, 4, TimelineIncompleteWidth, 20));
    QCOMPARE(cut.at(1).Text, QStringLiteral("Enregistrement coupé à 0:00:10.000 : la fin du fichier manque"));
    // The holes are drawn over the cut-off end, so a hole near the end is never hidden.
    QCOMPARE(cut.at(2).Kind, TTimelineShape::skHole);
}

// Without a finite length above zero, or without a strip to draw in, there is no scale, and the
// answer is an empty list. Callers that take the first shape must allow for that.
void TestTimeline::emptyRecordingDrawsNothing()
{
    QVERIFY(TimelineShapes(Recording(0, {}), Strip).isEmpty());
    QVERIFY(TimelineShapes(Recording(qInf(), {}), Strip).isEmpty());
    QVERIFY(TimelineShapes(Recording(1000, {}), QRectF()).isEmpty());
}

void TestTimeline::hoverAndClick_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("hole");
    QTest::addColumn<QString>("text");
    // The control is 1002 pixels wide: a strip of 1000 from x = 1, a pixel per 10 ms.
    QTest::newRow("inside the wide hole") << 250 << 0 << "Gap de 0:00:02.000 à 0:00:03.000, durée 0:00:01.000";
    QTest::newRow("on the thin hole") << 501 << 1 << "Gap de 0:00:05.000 à 0:00:05.004, durée 0:00:00.004";
    // The hole is 0.4 pixel wide and starts at x = 501, so even its widened mark ends before 504.
    // The pointer is still matched to it, because hits are accepted a little beside a mark.
    QTest::newRow("a pixel beside the thin hole") << 504 << 1 << "Gap de 0:00:05.000 à 0:00:05.004, durée 0:00:00.004";
    // Sound goes on through 600 ms of it: only the rest goes, and only that counts as missing.
    QTest::newRow("on the hole the sound covers in part") << 750 << 2
        << "Gap de 0:00:07.000 à 0:00:08.000, durée 0:00:01.000 : une autre piste continue sur une partie, la réparation retire 0:00:00.400";
    // At 6490 ms no hole is near, so the text sums up the recording: 1000 + 4 + 400 = 1404 ms
    // missing. The -1 stands for no hole and tells the test to expect no click signal.
    QTest::newRow("between the holes") << 650 << -1 << "Enregistrement de 0:00:10.000, dont 3 gaps pour 0:00:01.404";
}

void TestTimeline::hoverAndClick()
{
    QFETCH(int, x);
    QFETCH(int, hole);
    QFETCH(QString, text);
    TTimeline timeline;
    timeline.resize(1002, 20);
    // The 400 in the last hole is the part its text says the repair removes, out of the 1000 ms
    // between its ends.
    timeline.SetData(Recording(10000, {{2000, 3000}, {5000, 5004}, {7000, 8000, false, 400}}));
    QCOMPARE(timeline.TextAt(QPoint(x, 10)), text);

    QSignalSpy clicked(&timeline, &TTimeline::HoleClicked);
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(x, 10));
    // A click on a hole must emit exactly one signal, with the hole's index as first argument; a
    // click elsewhere must emit none.
    QCOMPARE(clicked.size(), hole < 0 ? 0 : 1);
    if (hole >= 0)
        QCOMPARE(clicked.first().first().toInt(), hole);
}

// The hole from 2000 to 3000 covers x = 201 to 301 in the control. The columns read lie just
// outside it, 200 and 302, and just inside it, 202 and 300, so a shift of two pixels would show.
void TestTimeline::drawnPicture()
{
    TTimeline timeline;
    timeline.resize(1002, 20);
    timeline.SetData(Recording(10000, {{2000, 3000}}, true));
    QImage image(timeline.size(), QImage::Format_RGB32);
    timeline.render(&image);
    const QColor hole(TimelineColor(TTimelineShape::skHole));
    const QColor recording(TimelineColor(TTimelineShape::skRecording));
    QCOMPARE(QColor(image.pixel(200, 10)), recording);
    QCOMPARE(QColor(image.pixel(202, 10)), hole);
    QCOMPARE(QColor(image.pixel(300, 10)), hole);
    QCOMPARE(QColor(image.pixel(302, 10)), recording);
    // The cut-off end is hatched in its own colour, neither recording nor hole.
    const QColor end(image.pixel(996, 10));
    // Column 996 lies within the cut-off mark at the right end of the strip, which stops at x =
    // 1001.
    QVERIFY(end != recording && end != hole);
}

// The SVG strip starts at x = 0, so a time divided by 10 is its position. The second hole would
// start at 999.90; its minimum mark of 2.00 is moved back to 998.00 to stay inside.
void TestTimeline::svgMatchesGeometry()
{
    const TTimelineData data = Recording(10000, {{2000, 3000}, {9999, 10000}}, true);
    QXmlStreamReader xml(TimelineSvg(data, 1000, 40));
    QList<QStringList> rects;
    QString title;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("svg")) {
            QCOMPARE(xml.attributes().value(QLatin1String("width")).toString(), QStringLiteral("1000"));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("rect")) {
            const QXmlStreamAttributes a = xml.attributes();
            // The attributes are kept as text, so the two decimals are checked along with the
            // values.
            rects << QStringList{a.value(QLatin1String("id")).toString(), a.value(QLatin1String("x")).toString(),
                                 a.value(QLatin1String("width")).toString(), a.value(QLatin1String("fill")).toString()};
        } else if (xml.isStartElement() && xml.name() == QLatin1String("title") && title.isEmpty()
                   && rects.size() == 3) {
            // Only the title met right after the third rectangle is kept, which is the first
            // hole's. Titles of the recording or the cut-off end come earlier and are passed over.
            title = xml.readElementText();
        }
    }
    // atEnd() is also true after a parse error, so the loop can stop early on broken XML; this
    // check then gives the parser's message before the counts fail.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(rects.size(), 4);
    // Only holes carry an id, made of "hole" and their index; a missing attribute reads as an
    // empty string.
    QCOMPARE(rects.at(0), (QStringList{QString(), "0.00", "1000.00", TimelineColor(TTimelineShape::skRecording)}));
    QCOMPARE(rects.at(1), (QStringList{QString(), "990.00", "10.00", TimelineColor(TTimelineShape::skIncomplete)}));
    QCOMPARE(rects.at(2), (QStringList{"hole0", "200.00", "100.00", TimelineColor(TTimelineShape::skHole)}));
    QCOMPARE(rects.at(3), (QStringList{"hole1", "998.00", "2.00", TimelineColor(TTimelineShape::skHole)}));
    QCOMPARE(title, QStringLiteral("Gap de 0:00:02.000 à 0:00:03.000, durée 0:00:01.000"));
}

void TestTimeline::axis_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("length");
    QTest::newRow("a minute, wide") << 1200 << 60000.0;
    QTest::newRow("a minute, narrow") << 300 << 60000.0;
    QTest::newRow("two hours") << 800 << 7200000.0;
    QTest::newRow("ten seconds") << 1000 << 10000.0;
}

// Ticks at round times from the start to the end, as close as their labels allow, labelled in
// the timeline's own format.
void TestTimeline::axis()
{
    QFETCH(int, width);
    QFETCH(double, length);
    TTimeline timeline;
    // The height comes from the size hint because the ticks read further down are painted below
    // the strip.
    timeline.resize(width, timeline.sizeHint().height());
    timeline.SetData(Recording(length, {}));
    const QList<double> ticks = timeline.Ticks();
    QVERIFY(ticks.size() >= 2);
    QCOMPARE(ticks.first(), 0.0);
    // The first tick is at 0, so the second one's time is also the step.
    const double step = ticks.at(1);
    // The ticks must reach as far as they can: with a step of 20000 over 60000, stopping at 40000
    // fails, because 40000 + 20000 is not past the end.
    QVERIFY(ticks.last() <= length && ticks.last() + step > length);
    // Turns the step from milliseconds into pixels, to compare it with the width of the label for
    // the recording's end.
    const double pixels = step * timeline.Strip().width() / length;
    const int label = timeline.fontMetrics().horizontalAdvance(TimelineAxisText(length));
    QVERIFY2(pixels > label, qPrintable(QStringLiteral("%1 px for a %2 px label").arg(pixels).arg(label)));
    // Axis labels show no milliseconds, so a step that is not a whole number of seconds would give
    // labels that differ from the ticks' real times.
    QVERIFY(std::fmod(step, 1000) == 0);
    QCOMPARE(TimelineAxisText(3723456), QStringLiteral("1:02:03"));

    QImage image(timeline.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels; starting from white keeps leftovers in memory from
    // passing for a tick.
    image.fill(Qt::white);
    timeline.render(&image);
    // The second tick's mark, under the strip, within a pixel of where its time falls.
    const int tickX = qRound(timeline.Strip().left() + step * timeline.Strip().width() / length);
    const int below = int(timeline.Strip().bottom()) + 3;
    // 255 is white, so if none of the three columns holds a tick mark the value stays high and the
    // check fails.
    int darkest = 255;
    for (int x = tickX - 1; x <= tickX + 1; ++x)
        darkest = qMin(darkest, QColor(image.pixel(x, below)).lightness());
    QVERIFY2(darkest < 128, qPrintable(QString::number(darkest)));
}

// Two timelines on one scale: the shorter recording takes its share of the width.
void TestTimeline::sharedScale()
{
    TTimeline before;
    TTimeline after;
    for (TTimeline *timeline : {&before, &after}) {
        timeline->resize(1002, timeline->sizeHint().height());
        // The extent gives both controls 60000 ms for 1000 pixels, so 30000 ms of recording take
        // 500.
        timeline->SetScaleExtent(60000);
    }
    before.SetData(Recording(60000, {{10000, 40000}}));
    after.SetData(Recording(30000, {}));
    QCOMPARE(before.Strip().width(), 1000.0);
    QCOMPARE(after.Strip().width(), 500.0);
    QCOMPARE(after.Shapes().first().Rect.width(), 500.0);
    // An extent of 0 ends the shared scale, and the recording fills the full width again.
    after.SetScaleExtent(0);
    QCOMPARE(after.Strip().width(), 1000.0);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include must
// follow because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
