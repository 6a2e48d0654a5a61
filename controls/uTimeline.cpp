#include "controls/uTimeline.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int StripHeight = 18;
constexpr int Margin = 1;

} // namespace

TTimeline::TTimeline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Timeline"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TTimeline::SetData(const TTimelineData &data)
{
    FData = data;
    update();
}

QRectF TTimeline::Strip() const
{
    return QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
}

QList<TTimelineShape> TTimeline::Shapes() const
{
    return TimelineShapes(FData, Strip());
}

int TTimeline::HoleAt(const QPoint &point) const
{
    return TimelineHoleAt(Shapes(), QPointF(point) + QPointF(0.5, 0.5));
}

QString TTimeline::TextAt(const QPoint &point) const
{
    const QList<TTimelineShape> shapes = Shapes();
    const QPointF at = QPointF(point) + QPointF(0.5, 0.5);
    const int hole = TimelineHoleAt(shapes, at);
    QString text;
    for (const TTimelineShape &shape : shapes) {
        if (hole >= 0 ? shape.Hole == hole : shape.Rect.contains(at))
            text = shape.Text;
    }
    return text;
}

QSize TTimeline::sizeHint() const
{
    return QSize(400, StripHeight + 2 * Margin);
}

QSize TTimeline::minimumSizeHint() const
{
    return QSize(50, StripHeight + 2 * Margin);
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
    if (!FData.IsEmpty()) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(Strip().adjusted(-0.5, -0.5, 0.5, 0.5));
    }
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
