/*
 * Draws a recording as a strip of coloured shapes over a time axis and turns pointer and key input
 * into hole indexes. The stored state is the data, the scale extent and the hole chosen with the
 * keys; strip, shapes and ticks are worked out from these and the current width at each call.
 * Painting, hit testing and tooltips therefore share one geometry, rooted in the strip rectangle.
 * A click or an arrow key leaves through HoleClicked.
 */
#include "controls/uTimeline.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int StripHeight = 18;
constexpr int AxisHeight = 16;
constexpr int TickLength = 4;
constexpr int Margin = 1;
// Room between two tick labels, in pixels.
constexpr int LabelGap = 24;

} // namespace

TTimeline::TTimeline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Timeline"));
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TTimeline::SetData(const TTimelineData &data)
{
    FData = data;
    // The old index may lie beyond the new list of holes, so the choice made with the keys is
    // dropped.
    FKeyHole = -1;
    update();
}

void TTimeline::SetScaleExtent(double milliseconds)
{
    // NaN, infinities and negative values all become 0, which Strip() treats as no common scale.
    FScaleExtent = std::isfinite(milliseconds) ? std::max(0.0, milliseconds) : 0;
    update();
}

QRectF TTimeline::Strip() const
{
    QRectF strip(Margin, Margin, width() - 2 * Margin, StripHeight);
    const double extent = FData.Extent();
    // Only a scale longer than the data shortens the strip: 30000 ms on a scale of 60000 in a
    // control 402 wide gives 400 * 30000 / 60000 = 200 pixels.
    if (FScaleExtent > extent && extent > 0)
        strip.setWidth(strip.width() * extent / FScaleExtent);
    return strip;
}

QList<TTimelineShape> TTimeline::Shapes() const
{
    return TimelineShapes(FData, Strip());
}

int TTimeline::HoleAt(const QPoint &point) const
{
    // Half a pixel is added to test the pixel's centre, not its corner.
    return TimelineHoleAt(Shapes(), QPointF(point) + QPointF(0.5, 0.5));
}

QString TTimeline::TextAt(const QPoint &point) const
{
    const QList<TTimelineShape> shapes = Shapes();
    const QPointF at = QPointF(point) + QPointF(0.5, 0.5);
    const int hole = TimelineHoleAt(shapes, at);
    QString text;
    for (const TTimelineShape &shape : shapes) {
        // Once a hole is hit, shapes are matched by its index and not by rectangle, so the text
        // belongs to the hole a click would report. The loop runs on, so the last match wins.
        if (hole >= 0 ? shape.Hole == hole : shape.Rect.contains(at))
            text = shape.Text;
    }
    return text;
}

QSize TTimeline::sizeHint() const
{
    return QSize(400, StripHeight + AxisHeight + 2 * Margin);
}

QSize TTimeline::minimumSizeHint() const
{
    return QSize(50, StripHeight + AxisHeight + 2 * Margin);
}

// The shortest round step whose labels do not run into each other.
double TTimeline::TickStep() const
{
    static const double Steps[] = {1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000,
                                   900000, 1800000, 3600000, 7200000, 18000000, 36000000, 86400000};
    const double extent = std::max(FData.Extent(), FScaleExtent);
    // Undoes the shortening made by Strip(): 200 pixels * 60000 / 30000 is the full 400 again, to
    // go with the longer extent.
    const double width = Strip().width() * std::max(1.0, FScaleExtent / std::max(1.0, FData.Extent()));
    if (extent <= 0 || width <= 0)
        return 0;
    const double label = fontMetrics().horizontalAdvance(TimelineAxisText(extent)) + LabelGap;
    for (double step : Steps) {
        // With 60000 ms over 400 pixels and a label needing 84 with its gap, 10000 gives 66 pixels
        // and fails, 15000 gives 100 and is taken.
        if (step * width / extent >= label)
            return step;
    }
    return 0;
}

QList<double> TTimeline::Ticks() const
{
    QList<double> ticks;
    const double step = TickStep();
    const double extent = FData.Extent();
    if (step <= 0)
        return ticks;
    for (double at = 0; at <= extent; at += step)
        ticks.append(at);
    return ticks;
}

void TTimeline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const TTimelineShape &shape : Shapes()) {
        const QColor color(TimelineColor(shape.Kind));
        painter.fillRect(shape.Rect, color);
        if (shape.Kind == TTimelineShape::skIncomplete)
            painter.fillRect(shape.Rect, QBrush(Qt::white, Qt::BDiagPattern));
    }
    if (FData.IsEmpty())
        return;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(Strip().adjusted(-0.5, -0.5, 0.5, 0.5));
    PaintAxis(painter);
    if (FData.Incomplete)
        PaintCutOff(painter);
    // Reached with Tab, the strip says so; the hole chosen with the keys is outlined.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = Strip().toAlignedRect().adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        const QList<TTimelineShape> shapes = Shapes();
        for (const TTimelineShape &shape : shapes) {
            // FKeyHole is -1 while no hole is chosen; the second test keeps that from matching a
            // shape.
            if (shape.Hole == FKeyHole && FKeyHole >= 0) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                painter.drawRect(shape.Rect.adjusted(1, 1, -1, -1));
            }
        }
    }
}

void TTimeline::PaintAxis(QPainter &painter) const
{
    const QRectF strip = Strip();
    const double scale = strip.width() / FData.Extent();
    painter.setPen(palette().color(QPalette::WindowText));
    const int top = int(strip.bottom()) + 1;
    const QFontMetrics metrics = fontMetrics();
    for (double tick : Ticks()) {
        const double x = strip.left() + tick * scale;
        painter.drawLine(QPointF(x, top), QPointF(x, top + TickLength));
        const QString text = TimelineAxisText(tick);
        const int textWidth = metrics.horizontalAdvance(text);
        // A label is centred on its tick but pushed back inside the control: at x = 1 a text 40
        // wide would start at -19 and is moved to 0.
        const double left = std::clamp(x - textWidth / 2.0, 0.0, double(width() - textWidth));
        painter.drawText(QPointF(left, top + TickLength + metrics.ascent()), text);
    }
}

// The cut is drawn as a heavy line across the strip and the axis, so that it is seen at a glance.
void TTimeline::PaintCutOff(QPainter &painter) const
{
    const QRectF strip = Strip();
    painter.setPen(QPen(QColor(TimelineColor(TTimelineShape::skHole)).darker(150), 3));
    painter.drawLine(QPointF(strip.right() - 1, 0), QPointF(strip.right() - 1, height()));
}

void TTimeline::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(HoleAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    const int hole = event->button() == Qt::LeftButton ? HoleAt(event->position().toPoint()) : -1;
    if (hole >= 0)
        emit HoleClicked(hole);
    QWidget::mouseReleaseEvent(event);
}

bool TTimeline::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TTimeline::keyPressEvent(QKeyEvent *event)
{
    const int count = int(FData.Holes.size());
    const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
    // An empty list must stop here too, since the clamp below needs an upper bound of at least 0.
    if (step == 0 || count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With 3 holes and none chosen, Right gives -1 + 1 = 0, the first, and Left gives 3, clamped
    // to 2, the last. At either end the index stays and is reported again.
    FKeyHole = std::clamp(FKeyHole < 0 && step < 0 ? count : FKeyHole + step, 0, count - 1);
    update();
    emit HoleClicked(FKeyHole);
}
