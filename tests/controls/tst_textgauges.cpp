/*
 * Exercises a gauge widget that shows a value within a range as text, a bar, a pie or a needle.
 * The drawing tests set a state, call Compose() and compare pixels of the image with colours and
 * counts worked out by hand, so they need no visible window; the last test shows the widget to
 * count its paint events. Progress becomes a whole percentage of the range and then a length,
 * truncated at both steps, and the expected sizes follow from that. Text and the alert colour
 * would change the sampled pixels, so several tests switch off the one and raise the threshold of
 * the other.
 */
#include "controls/EInvalidOperation.h"
#include "controls/uTextGauges.h"

#include <QTest>

Q_DECLARE_METATYPE(TTextKind)
Q_DECLARE_METATYPE(TGaugeKind)

namespace {

QColor Inverse(const QColor &c)
{
    // 255 is odd, so no channel value is its own inverse: an inverted pixel always differs from
    // the one beneath, which textIsInverted relies on.
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

QColor Pixel(const QImage &image, int x, int y)
{
    // Building a QColor from a QRgb ignores its alpha and gives an opaque colour, so the result
    // can be compared directly with the gauge's opaque colours.
    return QColor(image.pixel(x, y));
}

// Only exact matches count, so a blended pixel at an edge would be missing from the total.
int CountInRow(const QImage &image, int y, const QColor &colour)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += Pixel(image, x, y) == colour;
    return count;
}

int CountInColumn(const QImage &image, int x, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += Pixel(image, x, y) == colour;
    return count;
}

// Counts paint events and passes them on to the gauge, so the widget still draws and grab() in the
// last test sees real content.
class CountingGauge : public TTextGauge
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        TTextGauge::paintEvent(event);
    }
};

} // namespace

class TestTextGauges : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void arithmetic_data();
    void arithmetic();
    void rangeErrors_data();
    void rangeErrors();
    void progressIsClamped();
    void text_data();
    void text();
    void drawingColour_data();
    void drawingColour();
    void horizontalBar_data();
    void horizontalBar();
    void verticalBar();
    void frame();
    void pie();
    void needle();
    void textIsInverted_data();
    void textIsInverted();
    void repaintsOnlyWhenThePercentageChanges();
};

void TestTextGauges::defaults()
{
    TTextGauge gauge;
    QCOMPARE(gauge.size(), QSize(100, 100));
    QCOMPARE(gauge.MinValue(), 0);
    QCOMPARE(gauge.MaxValue(), 100);
    QCOMPARE(gauge.Progress(), 0);
    QCOMPARE(gauge.AlertValue(), 80);
    QCOMPARE(gauge.GaugeKind(), gkHorizontalBar);
    QCOMPARE(gauge.TextKind(), tkValueDone);
    QVERIFY(gauge.ShowText());
    QVERIFY(!gauge.customText);
    QCOMPARE(gauge.Caption(), QByteArray("%d"));
    QCOMPARE(gauge.BorderStyle(), bsSingle);
    QCOMPARE(gauge.ForeColor(), QColor(192, 220, 192));
    QCOMPARE(gauge.BackColor(), QColor(Qt::white));
    // Compared with the widget's palette instead of a fixed colour, since the base colour depends
    // on the style in use.
    QCOMPARE(gauge.Color(), gauge.palette().color(QPalette::Base));
    // With this attribute Qt does not clear the background before a paint event, so the gauge has
    // to cover its whole area itself.
    QVERIFY(gauge.testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestTextGauges::arithmetic_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("range");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("filled");

    // An empty range gives 0 percent whatever the value, so there is no division by zero.
    QTest::newRow("empty range") << qint64(5) << qint64(0) << 0 << 100 << 0;
    QTest::newRow("truncated") << qint64(2) << qint64(3) << 66 << 100 << 66;
    QTest::newRow("exact share before truncating, 5") << qint64(5) << qint64(100) << 5 << 100 << 5;
    // Catches a floating-point shortcut: in double arithmetic 0.29 * 100 comes out just below 29
    // and would truncate to 28.
    QTest::newRow("exact share before truncating, 29") << qint64(29) << qint64(100) << 29 << 100 << 29;
    // Half of 21 is 10.5, and the fraction is dropped, not rounded.
    QTest::newRow("length truncated") << qint64(1) << qint64(2) << 50 << 21 << 10;
    // A range from -2147483647 to 2147483647 spans 4294967294, more than 32 bits can hold signed,
    // and the percentage multiplies by 100 on top. This is why the values are 64-bit.
    QTest::newRow("widest range does not overflow") << qint64(2147483647) << qint64(4294967294) << 50 << 560 << 280;
}

void TestTextGauges::arithmetic()
{
    QFETCH(qint64, value);
    QFETCH(qint64, range);
    QFETCH(int, percent);
    QFETCH(int, length);
    QFETCH(int, filled);
    QCOMPARE(ValueToPercent(value, range), percent);
    QCOMPARE(PercentToLength(percent, length), filled);
}

void TestTextGauges::rangeErrors_data()
{
    QTest::addColumn<bool>("setMin");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");

    // The message is built from the other bound: the maximum 100 gives an upper limit of 99, and
    // in the next row the minimum 0 gives a lower limit of 1.
    QTest::newRow("minimum above the maximum") << true << 200 << "La valeur doit être comprise entre -2147483647 et 99";
    QTest::newRow("maximum below the minimum") << false << -1 << "La valeur doit être comprise entre 1 et 2147483647";
}

void TestTextGauges::rangeErrors()
{
    QFETCH(bool, setMin);
    QFETCH(int, value);
    QFETCH(QString, message);
    TTextGauge gauge;
    // A progress other than the default makes a refused setter that had already touched the value
    // visible further down.
    gauge.SetProgress(40);
    try {
        setMin ? gauge.SetMinValue(value) : gauge.SetMaxValue(value);
        QFAIL("no error");
    } catch (const EInvalidOperation &error) {
        QCOMPARE(error.Message(), message);
        QCOMPARE(QString::fromStdString(error.what()), message);
    }
    // A refused bound must leave the range and the progress as they were.
    QCOMPARE(gauge.MinValue(), 0);
    QCOMPARE(gauge.MaxValue(), 100);
    QCOMPARE(gauge.Progress(), 40);

    // A maximum equal to the minimum is accepted. The progress of 40 is pulled down to 0, and the
    // percentage of the empty range is 0.
    gauge.SetMaxValue(0);
    QCOMPARE(gauge.MaxValue(), 0);
    QCOMPARE(gauge.Progress(), 0);
    QCOMPARE(gauge.Percent(), 0);
    QCOMPARE(gauge.Text(), QStringLiteral("0"));
}

void TestTextGauges::progressIsClamped()
{
    TTextGauge gauge;
    gauge.SetProgress(150);
    QCOMPARE(gauge.Progress(), 100);
    gauge.SetProgress(-3);
    QCOMPARE(gauge.Progress(), 0);
    // Moving a bound past the current progress drags the progress along: 0 rises to 10 here, and
    // 90 falls to 50 below.
    gauge.SetMinValue(10);
    QCOMPARE(gauge.Progress(), 10);
    gauge.SetProgress(90);
    gauge.SetMaxValue(50);
    QCOMPARE(gauge.Progress(), 50);
}

void TestTextGauges::text_data()
{
    QTest::addColumn<TTextKind>("kind");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("text");

    // 50 of 200 is 25 percent. The caption is a bare "%d", so the percent sign comes from the text
    // kind.
    QTest::newRow("percent done") << tkPercentDone << 0 << 200 << 50 << QByteArray("%d") << false << "25%";
    QTest::newRow("percent done, empty range") << tkPercentDone << 7 << 7 << 7 << QByteArray("%d") << false << "0%";
    QTest::newRow("value done") << tkValueDone << 0 << 1000 << 321 << QByteArray("%d Mo") << false << "321 Mo";
    QTest::newRow("value remaining") << tkValueRemaining << 0 << 1000 << 321 << QByteArray("reste %d") << false << "reste 679";
    QTest::newRow("percent remaining") << tkPercentRemaining << 0 << 100 << 30 << QByteArray("%d") << false << "70%";
    QTest::newRow("custom text") << tkValueDone << 0 << 100 << 30 << QByteArray("Patience") << true << "Patience";
    // The caption follows printf for %d: width 3 pads 7 to "  7" and %% gives one percent sign.
    // The next row shows that %s is copied as it stands.
    QTest::newRow("width and percent sign") << tkValueDone << 0 << 100 << 7 << QByteArray("[%3d%%]") << false << "[  7%]";
    QTest::newRow("other conversions show as written") << tkValueDone << 0 << 100 << 7 << QByteArray("%s %d") << false << "%s 7";
}

void TestTextGauges::text()
{
    QFETCH(TTextKind, kind);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, progress);
    QFETCH(QByteArray, caption);
    QFETCH(bool, custom);
    QFETCH(QString, text);
    TTextGauge gauge;
    // The range goes in before the progress because the progress is clamped at once: 321 set
    // against the default maximum of 100 would be stored as 100.
    gauge.SetMaxValue(maximum);
    gauge.SetMinValue(minimum);
    gauge.SetProgress(progress);
    gauge.SetTextKind(kind);
    gauge.SetCaption(caption);
    gauge.customText = custom;
    QCOMPARE(gauge.Text(), text);
}

void TestTextGauges::drawingColour_data()
{
    QTest::addColumn<TTextKind>("kind");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("alert");

    QTest::newRow("value done above the threshold") << tkValueDone << 81 << true;
    QTest::newRow("value done at the threshold") << tkValueDone << 80 << false;
    QTest::newRow("percent done above") << tkPercentDone << 81 << true;
    // The progress itself is compared with the threshold of 80, not what remains. At 79 the alert
    // is on with 21 left; at 81, with only 19 left, it is off. Equality raises no alert for either
    // kind.
    QTest::newRow("value remaining below") << tkValueRemaining << 79 << true;
    QTest::newRow("value remaining at") << tkValueRemaining << 80 << false;
    QTest::newRow("percent remaining below") << tkPercentRemaining << 79 << true;
    QTest::newRow("percent remaining above") << tkPercentRemaining << 81 << false;
}

void TestTextGauges::drawingColour()
{
    QFETCH(TTextKind, kind);
    QFETCH(int, progress);
    QFETCH(bool, alert);
    TTextGauge gauge;
    gauge.resize(102, 10);
    // Without this the inverted text could fall on the sampled pixel and hide the bar's colour.
    gauge.SetShowText(false);
    gauge.SetTextKind(kind);
    gauge.SetProgress(progress);
    const QColor expected = alert ? QColor(238, 162, 162) : QColor(192, 220, 192);
    QCOMPARE(gauge.DrawingColor(), expected);
    QCOMPARE(Pixel(gauge.Compose(), 5, 5), expected);
}

void TestTextGauges::horizontalBar_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("filled");

    // Width 101 with a border: L = 1, W = R - L + 1 = 100; the bar runs from L to N exclusive.
    QTest::newRow("0 percent fills nothing") << 0 << 0;
    QTest::newRow("1 percent reaches only the left edge") << 1 << 0;
    // N is 5, so columns 1 to 4 are filled, four in all. The border takes column 0, which makes
    // the count one less than the percentage.
    QTest::newRow("5 percent") << 5 << 4;
    QTest::newRow("29 percent") << 29 << 28;
    QTest::newRow("50 percent") << 50 << 49;
    QTest::newRow("100 percent fills the inside") << 100 << 99;
}

void TestTextGauges::horizontalBar()
{
    QFETCH(int, progress);
    QFETCH(int, filled);
    TTextGauge gauge;
    gauge.resize(101, 20);
    gauge.SetShowText(false);
    // A threshold above the maximum can't be exceeded, so the bar keeps its normal colour even at
    // 100.
    gauge.SetAlertValue(120);
    gauge.SetProgress(progress);
    const QImage image = gauge.Compose();
    QCOMPARE(CountInRow(image, 10, gauge.ForeColor()), filled);
    // Of the 101 columns the border takes two. The other 99 must be either filled or empty, so a
    // stray colour breaks one of the two counts.
    QCOMPARE(CountInRow(image, 10, gauge.BackColor()), 99 - filled);
    if (filled > 0)
        QCOMPARE(Pixel(image, 1, 10), gauge.ForeColor());
}

void TestTextGauges::verticalBar()
{
    TTextGauge gauge;
    gauge.resize(10, 20);
    gauge.SetShowText(false);
    gauge.SetGaugeKind(gkVerticalBar);
    gauge.SetBorderStyle(bsNone);
    gauge.SetAlertValue(120);
    gauge.SetProgress(100);
    // H = 21 and N is held to H - 1: the top row is never filled.
    QImage image = gauge.Compose();
    QCOMPARE(Pixel(image, 5, 0), gauge.BackColor());
    // N = 20 rows start at H - N = 1, and row 20 is outside the 20-pixel control, which leaves
    // rows 1 to 19.
    QCOMPARE(CountInColumn(image, 5, gauge.ForeColor()), 19);

    gauge.SetProgress(50);
    image = gauge.Compose();
    // N = 10 rows from H - N = 11, of which row 20 lies below the control.
    QCOMPARE(CountInColumn(image, 5, gauge.ForeColor()), 9);
    QCOMPARE(Pixel(image, 5, 11), gauge.ForeColor());
    QCOMPARE(Pixel(image, 5, 10), gauge.BackColor());
}

void TestTextGauges::frame()
{
    // Full progress puts as much filling as possible next to the edge; the frame has to stay black
    // for each kind even so.
    for (const TGaugeKind kind : {gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle}) {
        TTextGauge gauge;
        gauge.resize(60, 40);
        gauge.SetGaugeKind(kind);
        gauge.SetProgress(100);
        const QImage image = gauge.Compose();
        for (int x = 0; x < 60; ++x) {
            QCOMPARE(Pixel(image, x, 0), QColor(Qt::black));
            QCOMPARE(Pixel(image, x, 39), QColor(Qt::black));
        }
        for (int y = 0; y < 40; ++y) {
            QCOMPARE(Pixel(image, 0, y), QColor(Qt::black));
            QCOMPARE(Pixel(image, 59, y), QColor(Qt::black));
        }
    }
    TTextGauge plain;
    plain.resize(60, 40);
    plain.SetGaugeKind(gkText);
    plain.SetShowText(false);
    plain.SetBorderStyle(bsNone);
    QCOMPARE(Pixel(plain.Compose(), 0, 0), plain.BackColor());
}

void TestTextGauges::pie()
{
    TTextGauge gauge;
    gauge.resize(101, 101);
    gauge.SetShowText(false);
    gauge.SetGaugeKind(gkPie);
    gauge.SetAlertValue(120);
    // The gauge's own background must differ from the white of the empty pie, or the corner check
    // below could not tell them apart.
    gauge.SetColor(QColor(Qt::blue));
    const QColor fore = gauge.ForeColor();
    const QColor back = gauge.BackColor();
    // One point per quadrant, each 20 pixels from the centre both ways and so well inside the
    // disc. The corner at (3, 3) lies outside it and has to keep the background colour.
    const QPoint topRight(70, 30), bottomRight(70, 70), bottomLeft(30, 70), topLeft(30, 30);

    QImage image = gauge.Compose();
    for (const QPoint &p : {topRight, bottomRight, bottomLeft, topLeft})
        QCOMPARE(Pixel(image, p.x(), p.y()), back);
    QCOMPARE(Pixel(image, 3, 3), QColor(Qt::blue));

    // The pie starts at the top and fills clockwise: 25 percent covers the top right quadrant, and
    // 50 adds the bottom right.
    gauge.SetProgress(25);
    image = gauge.Compose();
    QCOMPARE(Pixel(image, topRight.x(), topRight.y()), fore);
    QCOMPARE(Pixel(image, bottomRight.x(), bottomRight.y()), back);
    QCOMPARE(Pixel(image, topLeft.x(), topLeft.y()), back);

    gauge.SetProgress(50);
    image = gauge.Compose();
    QCOMPARE(Pixel(image, bottomRight.x(), bottomRight.y()), fore);
    QCOMPARE(Pixel(image, bottomLeft.x(), bottomLeft.y()), back);

    gauge.SetProgress(100);
    image = gauge.Compose();
    for (const QPoint &p : {topRight, bottomRight, bottomLeft, topLeft, QPoint(50, 50)})
        QCOMPARE(Pixel(image, p.x(), p.y()), fore);
    QCOMPARE(Pixel(image, 3, 3), QColor(Qt::blue));
}

void TestTextGauges::needle()
{
    TTextGauge gauge;
    gauge.resize(101, 60);
    gauge.SetShowText(false);
    gauge.SetGaugeKind(gkNeedle);
    // Half the range points the needle straight up, and 50 is below the default threshold of 80,
    // so it is drawn in the normal colour.
    gauge.SetProgress(50);
    const QColor fore = gauge.ForeColor();
    const QImage image = gauge.Compose();
    // Straight up from the middle of the base.
    for (int y = 20; y < 55; ++y)
        QCOMPARE(Pixel(image, 50, y), fore);
    // Ten pixels to either side the background must show, so a filled sector in place of a thin
    // needle would fail.
    QCOMPARE(Pixel(image, 40, 40), gauge.BackColor());
    QCOMPARE(Pixel(image, 60, 40), gauge.BackColor());

    gauge.SetProgress(0);
    QCOMPARE(Pixel(gauge.Compose(), 50, 40), gauge.BackColor());
}

void TestTextGauges::textIsInverted_data()
{
    QTest::addColumn<TGaugeKind>("kind");
    QTest::addColumn<int>("progress");

    QTest::newRow("over the empty part") << gkText << 0;
    QTest::newRow("across the end of the bar") << gkHorizontalBar << 50;
    QTest::newRow("over the filled part") << gkHorizontalBar << 100;
}

// Each pixel under the text takes the inverse of the colour beneath; every other pixel is the
// same as without text.
void TestTextGauges::textIsInverted()
{
    QFETCH(TGaugeKind, kind);
    QFETCH(int, progress);
    TTextGauge gauge;
    gauge.resize(101, 30);
    QFont font(QStringLiteral("Liberation Sans"));
    // A fixed pixel size in a 30-pixel-high gauge makes the text cover enough pixels for the count
    // below, and wide enough to cross the middle of the bar.
    font.setPixelSize(20);
    gauge.setFont(font);
    gauge.SetGaugeKind(kind);
    gauge.SetTextKind(tkPercentDone);
    gauge.SetAlertValue(120);
    gauge.SetProgress(progress);
    // copy() detaches the pixels, so the second Compose() cannot alter the first image even if
    // both share a buffer.
    const QImage withText = gauge.Compose().copy();
    gauge.SetShowText(false);
    const QImage without = gauge.Compose().copy();

    int inverted = 0;
    int invertedFore = 0;
    int invertedBack = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 101; ++x) {
            const QColor shown = Pixel(withText, x, y);
            const QColor beneath = Pixel(without, x, y);
            if (shown == beneath)
                continue;
            // The inverse has to be exact, so smoothed text with blended edge pixels would fail
            // here.
            QCOMPARE(shown, Inverse(beneath));
            ++inverted;
            invertedFore += beneath == gauge.ForeColor();
            invertedBack += beneath == gauge.BackColor();
        }
    }
    QVERIFY(inverted > 20);
    // At 0 the text lies over the empty colour alone, at 100 over the filled colour alone, and at
    // 50 over both. The limits 40 and 60 just separate these three cases.
    QCOMPARE(invertedFore > 0, progress > 40);
    QCOMPARE(invertedBack > 0, progress < 60);
}

void TestTextGauges::repaintsOnlyWhenThePercentageChanges()
{
    CountingGauge gauge;
    gauge.SetMaxValue(1000);
    gauge.SetProgress(1);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    QTRY_VERIFY(gauge.paints > 0);
    // QImage equality also compares the pixel format, hence the conversion. What the widget paints
    // on screen has to match the composed image.
    QCOMPARE(gauge.grab().toImage().convertToFormat(QImage::Format_RGB32), gauge.Compose());

    // Showing and grabbing the widget have already raised the count, so it starts afresh here.
    gauge.paints = 0;
    // With a maximum of 1000, both 2 and 9 truncate to 0 percent, the same as the 1 set before, so
    // no repaint may follow. The 10 set further down is the first to reach 1 percent.
    gauge.SetProgress(2);
    gauge.SetProgress(9);
    // Repaints are queued and arrive through the event loop, so the count proves nothing until the
    // loop has run for a while.
    QTest::qWait(50);
    QCOMPARE(gauge.paints, 0);

    gauge.SetProgress(10);
    QTRY_VERIFY(gauge.paints > 0);
    gauge.paints = 0;
    // This is a plain member with no setter, so assigning it asks for no repaint; the new text
    // appears with the next one, here caused by the colour change.
    gauge.customText = true;
    QTest::qWait(50);
    QCOMPARE(gauge.paints, 0);
    gauge.SetForeColor(Qt::red);
    QTRY_VERIFY(gauge.paints > 0);
}

QTEST_MAIN(TestTextGauges)
#include "tst_textgauges.moc"
