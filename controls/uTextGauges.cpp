/*
 * Draws a progress value as text, a bar, a pie or a needle, with an optional caption over it.
 * Setters store a value and ask for a repaint; paintEvent then has Compose build the picture from
 * two layers, the gauge and the text, joined by exclusive or, so that the caption shows inverted
 * on whatever lies beneath it. The share of the range reached, as a whole percentage, drives all
 * the shapes. The image and its layers are kept between paints and replaced when the size changes.
 */
#include "controls/uTextGauges.h"

#include "controls/EInvalidOperation.h"

#include <QPainter>
#include <QPainterPath>
#include <climits>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Only marked for translation here; tr translates it when the exception is thrown.
const char *const RangeMessage = QT_TRANSLATE_NOOP("TTextGauge", "La valeur doit être comprise entre %1 et %2");

// Rounds halves to the even neighbour.
int RoundEven(double value)
{
    // nearbyint follows the current rounding mode, to even by default: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int>(std::nearbyint(value));
}

// Angle, in degrees counter-clockwise from three o'clock, of the radial of an ellipse through a point.
double RadialAngle(const QRectF &ellipse, double x, double y)
{
    const QPointF centre = ellipse.center();
    // Widget y grows downwards, hence the swapped difference, which makes angles grow
    // counter-clockwise.
    return std::atan2(centre.y() - y, x - centre.x()) * 180.0 / Pi;
}

// A pie counter-clockwise from the radial through `from` to the radial through `to`; radials
// that coincide give the whole ellipse.
void DrawPieBetween(QPainter &painter, const QRectF &ellipse, QPointF from, QPointF to)
{
    const double start = RadialAngle(ellipse, from.x(), from.y());
    double span = RadialAngle(ellipse, to.x(), to.y()) - start;
    // From 90 to 0 degrees the difference is -90, which becomes 270. Zero becomes a full turn too,
    // and a full pie relies on that.
    while (span <= 0)
        span += 360;
    // drawPie counts in sixteenths of a degree.
    painter.drawPie(ellipse, RoundEven(start * 16), RoundEven(span * 16));
}

// The value formats of the caption take one integer: each "%d" (with an optional "-" and width)
// gives the value and "%%" a percent sign; anything else is shown as written.
QString FormatCaption(const QByteArray &format, int value)
{
    const QString text = QString::fromLocal8Bit(format);
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%')) {
            result += text.at(i);
            continue;
        }
        // j looks ahead, and i follows only once a whole placeholder is recognised. So "%3d%%"
        // with 42 gives " 42%", while in "%5x" only the percent sign is taken here and the rest is
        // copied by the next rounds.
        int j = i + 1;
        if (j < text.size() && text.at(j) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i = j;
            continue;
        }
        const bool left = j < text.size() && text.at(j) == QLatin1Char('-');
        if (left)
            ++j;
        int width = 0;
        while (j < text.size() && text.at(j).isDigit())
            width = width * 10 + text.at(j++).digitValue();
        if (j < text.size() && text.at(j) == QLatin1Char('d')) {
            // A negative field width makes arg pad on the right, which is what the "-" asks for.
            result += QStringLiteral("%1").arg(value, left ? -width : width);
            i = j;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// Stores a new value; true when it differs from the old one, so that only a change repaints.
template <typename T>
bool Change(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

int ValueToPercent(qint64 value, qint64 range)
{
    // The division drops the fraction, so 199 of 200 is 99 and 100 appears only once the range is
    // full. An empty range gives 0 instead of a division by zero.
    return range == 0 ? 0 : static_cast<int>(value * 100 / range);
}

int PercentToLength(int percent, int length)
{
    return static_cast<int>(qint64(percent) * length / 100);
}

TTextGauge::TTextGauge(QWidget *parent)
    : QWidget(parent), FColor(palette().color(QPalette::Base))
{
    // Compose fills the widget's whole area, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

void TTextGauge::SetMinValue(int value)
{
    // Each limit is checked against the other as it stands, so moving both needs an order: from
    // 0..100 to 200..300 set the maximum first, to -200..-100 the minimum first.
    if (value > FMaxValue)
        throw EInvalidOperation(tr(RangeMessage).arg(-2147483647).arg(qint64(FMaxValue) - 1));
    if (value == FMinValue)
        return;
    FMinValue = value;
    if (FProgress < value)
        FProgress = value;
    update();
}

void TTextGauge::SetMaxValue(int value)
{
    if (value < FMinValue)
        throw EInvalidOperation(tr(RangeMessage).arg(qint64(FMinValue) + 1).arg(2147483647));
    if (value == FMaxValue)
        return;
    FMaxValue = value;
    // Progress is pulled along with the limit, so it always stays within the range.
    if (FProgress > value)
        FProgress = value;
    update();
}

void TTextGauge::SetProgress(int value)
{
    // Unlike the limits, a value out of range is brought to the nearest end without an exception.
    value = qBound(FMinValue, value, FMaxValue);
    if (value == FProgress)
        return;
    const int before = Percent();
    FProgress = value;
    if (Percent() != before)
        update();
}

void TTextGauge::SetAlertValue(int value)
{
    if (Change(FAlertValue, value))
        update();
}

void TTextGauge::SetGaugeKind(TGaugeKind kind)
{
    if (Change(FGaugeKind, kind))
        update();
}

void TTextGauge::SetTextKind(TTextKind kind)
{
    if (Change(FTextKind, kind))
        update();
}

void TTextGauge::SetShowText(bool value)
{
    if (Change(FShowText, value))
        update();
}

void TTextGauge::SetCaption(const QByteArray &caption)
{
    if (Change(FCaption, caption))
        update();
}

void TTextGauge::SetBorderStyle(TGaugeBorderStyle style)
{
    if (Change(FBorderStyle, style))
        update();
}

void TTextGauge::SetForeColor(const QColor &color)
{
    if (Change(FForeColor, color))
        update();
}

void TTextGauge::SetBackColor(const QColor &color)
{
    if (Change(FBackColor, color))
        update();
}

void TTextGauge::SetColor(const QColor &color)
{
    if (Change(FColor, color))
        update();
}

int TTextGauge::Percent() const
{
    // The subtractions are done in 64 bits, because a range from the lowest to the highest int
    // does not fit in an int.
    return ValueToPercent(qint64(FProgress) - FMinValue, qint64(FMaxValue) - FMinValue);
}

QColor TTextGauge::DrawingColor() const
{
    const bool doneKind = FTextKind == tkPercentDone || FTextKind == tkValueDone;
    // The alert compares the raw progress, not the percentage, and leaves out the value itself:
    // with 80, a "done" kind alerts from 81 up, a "remaining" kind from 79 down.
    const bool alert = doneKind ? FProgress > FAlertValue : FProgress < FAlertValue;
    return alert ? AlertColor() : FForeColor;
}

QString TTextGauge::Text() const
{
    if (customText)
        return QString::fromLocal8Bit(FCaption);
    switch (FTextKind) {
    case tkPercentDone:
        return QString::number(Percent()) + QLatin1Char('%');
    case tkValueDone:
        return FormatCaption(FCaption, FProgress);
    case tkValueRemaining:
        return FormatCaption(FCaption, FMaxValue - FProgress);
    case tkPercentRemaining:
        // As Percent rounds down, this rounds up: with 199 of 200 done, 1% remains.
        return QString::number(100 - Percent()) + QLatin1Char('%');
    }
    return QString();
}

QRect TTextGauge::InnerRect() const
{
    // The pixel left free on each side stays black from the fill in Compose and forms the border.
    return FBorderStyle == bsSingle ? rect().adjusted(1, 1, -1, -1) : rect();
}

// Takes the template's size and fills the whole layer with the window-frame colour.
static void MakeLike(QImage &layer, const QImage &templ)
{
    if (layer.size() != templ.size() || layer.format() != templ.format())
        layer = QImage(templ.size(), templ.format());
    layer.fill(Qt::black);
}

QImage TTextGauge::Compose() const
{
    if (FImage.size() != size())
        FImage = QImage(size(), QImage::Format_RGB32);
    FImage.fill(Qt::black);
    MakeLike(FGaugeLayer, FImage);
    DrawGauge(FGaugeLayer);
    QPainter painter(&FImage);
    // Black is all zero bits, so the first layer is copied unchanged. White text then flips every
    // bit under it: #c00000 shows as #3fffff. This works only while both layers start out black.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(0, 0, FGaugeLayer);
    if (FShowText) {
        MakeLike(FTextLayer, FImage);
        DrawText(FTextLayer);
        painter.drawImage(0, 0, FTextLayer);
    }
    painter.end();
    return FImage;
}

void TTextGauge::DrawGauge(QImage &layer) const
{
    const QRect inner = InnerRect();
    const int L = inner.left();
    const int T = inner.top();
    // QRect::right() and bottom() name the last pixel; R and B lie one past it.
    const int R = inner.right() + 1;
    const int B = inner.bottom() + 1;
    const int P = Percent();
    const QColor drawing = DrawingColor();
    const int single = FBorderStyle == bsSingle ? 1 : 0;

    QPainter painter(&layer);
    painter.setClipRect(inner);
    switch (FGaugeKind) {
    case gkText:
        painter.fillRect(inner, FBackColor);
        break;
    case gkHorizontalBar: {
        painter.fillRect(inner, FBackColor);
        const int W = R - L + 1;
        const int H = B - T + 1;
        // W is one more than the inner width. For 100 pixels without a border it is 101: 50
        // percent fills columns 0 to 49, and 100 percent reaches column 100, which the clip
        // rectangle cuts off.
        const int N = qMin(PercentToLength(P, W), W);
        if (N >= 1)
            painter.fillRect(QRect(QPoint(L, T), QPoint(N - 1, H - 1)), drawing);
        break;
    }
    case gkVerticalBar: {
        painter.fillRect(inner, FBackColor);
        const int W = R - L + 1;
        const int H = B - T + 1;
        int N = PercentToLength(P, H);
        if (N >= H)
            N = H - 1;
        // y runs downwards, so the bar grows from the bottom edge by moving its top up.
        painter.fillRect(QRect(QPoint(L, H - N), QPoint(W - 1, H - 1)), drawing);
        break;
    }
    case gkPie: {
        painter.fillRect(inner, FColor);
        // With a border L is 1 and the extra pixel makes up for it: in both cases W - L - 1 is the
        // inner width less one, and the outline ends on the last inner pixel.
        const int W = R - L + single;
        const int H = B - T + single;
        const QRectF ellipse(L, T, W - L - 1, H - T - 1);
        painter.setPen(drawing);
        painter.setBrush(FBackColor);
        painter.drawEllipse(ellipse);
        // At 0 percent both radials would meet at the top, and DrawPieBetween would fill the whole
        // ellipse.
        if (P >= 1) {
            const int MX = W / 2;
            const int MY = H / 2;
            // The pie fills clockwise from twelve o'clock. At 25 percent A is Pi, the point lies
            // at three o'clock, and the pie runs counter-clockwise from there back to the top. At
            // 100 percent rounding puts both points at the top, which gives the full ellipse.
            const double A = (P / 50.0 + 0.5) * Pi;
            painter.setBrush(drawing);
            DrawPieBetween(painter, ellipse,
                           QPointF(RoundEven((1 - std::cos(A)) * MX), RoundEven((1 - std::sin(A)) * MY)),
                           QPointF(MX, 0));
        }
        break;
    }
    case gkNeedle: {
        painter.fillRect(inner, FColor);
        const int W = R - L + single;
        const int H = B - T + single;
        // About twice as high as the gauge, so its centre lies near the bottom edge and the upper
        // half forms the dial.
        const QRectF ellipse(L, T, W - L - 1, 2 * H - 1 - T - 1);
        painter.setPen(drawing);
        painter.setBrush(FBackColor);
        DrawPieBetween(painter, ellipse, QPointF(L + W, B - 1), QPointF(L, B - 1));
        painter.drawLine(L, B, L + W, B);
        if (P >= 1) {
            const int MX = width() / 2;
            // Half a turn from left to right: 50 percent gives Pi / 2, a needle pointing straight
            // up.
            const double A = P / 100.0 * Pi;
            painter.drawLine(MX, B - 1, RoundEven((1 - std::cos(A)) * MX),
                             RoundEven((1 - std::sin(A)) * (B - 1)));
        }
        break;
    }
    }
}

void TTextGauge::DrawText(QImage &layer) const
{
    const QRect inner = InnerRect();
    const QString text = Text();
    QFont f = font();
    // Without smoothing every pixel of a glyph is white, so the text is a clean inversion.
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(f);
    // A text wider than the gauge gets a negative x and is clipped at both ends alike.
    const int x = (inner.width() + 1 - metrics.horizontalAdvance(text)) / 2;
    const int y = (inner.height() + 1 - metrics.height()) / 2;
    QPainter painter(&layer);
    painter.setClipRect(inner);
    painter.setFont(f);
    painter.setPen(Qt::white);
    // drawText takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(x, y + metrics.ascent(), text);
}

void TTextGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Compose());
}
