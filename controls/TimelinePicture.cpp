/*
 * Turns the holes and backward jumps of a recording into coloured rectangles on a strip, each with
 * its hover text. TimelineShapes does the geometry once; TimelineSvg writes its rectangles out,
 * and TimelineHoleAt goes the other way, from a point to the index of a hole. Times stay in
 * milliseconds until a shape is placed, and the total extent sets the scale for all of them.
 */
#include "controls/TimelinePicture.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {

// A hole whose end lies before its start counts as zero long, so it never takes time off a total.
double Span(const TTimelineHole &hole)
{
    return std::max(0.0, hole.End - hole.Start);
}

// QString::number ignores the user's locale, so the decimal sign is a point, as SVG needs, even on
// a French desktop.
QString Number(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

double TTimelineData::Extent() const
{
    // A length that is infinite or not a number counts as 0, and the holes alone then set the
    // extent. Jumps do not stretch it.
    double extent = std::isfinite(Length) ? Length : 0;
    for (const TTimelineHole &hole : Holes)
        extent = std::max(extent, hole.End);
    return extent;
}

QString TimelineTimeText(double milliseconds)
{
    // Rounding comes before the split into fields, so that a carry reaches all of them: 3723004.6
    // becomes 3723005, shown as 1:02:03.005. Negative and non-finite times show as zero.
    const qint64 total = std::isfinite(milliseconds) ? qint64(std::llround(std::max(0.0, milliseconds))) : 0;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(total / 3600000)
        .arg(total / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(total / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 1000, 3, 10, QLatin1Char('0'));
}

QString TimelineAxisText(double milliseconds)
{
    // The cast drops the fraction instead of rounding: 59999 ms gives 0:00:59.
    const qint64 seconds = std::isfinite(milliseconds) ? qint64(std::max(0.0, milliseconds) / 1000) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TimelineHoleText(const TTimelineHole &hole)
{
    if (hole.Kept)
        return QCoreApplication::translate("TTimeline", "Image figée de %1 à %2, durée %3 : une autre piste continue, "
                                                        "la réparation la garde")
            .arg(TimelineTimeText(hole.Start), TimelineTimeText(hole.End), TimelineTimeText(Span(hole)));
    if (hole.PartlyKept())
        return QCoreApplication::translate("TTimeline", "Gap de %1 à %2, durée %3 : une autre piste continue sur une partie, "
                                                        "la réparation retire %4")
            .arg(TimelineTimeText(hole.Start), TimelineTimeText(hole.End), TimelineTimeText(Span(hole)), TimelineTimeText(hole.Removed));
    return QCoreApplication::translate("TTimeline", "Gap de %1 à %2, durée %3")
        .arg(TimelineTimeText(hole.Start), TimelineTimeText(hole.End), TimelineTimeText(Span(hole)));
}

QString TimelineRecordingText(const TTimelineData &data)
{
    // A hole that another track fills is no time missing from the recording.
    double missing = 0;
    int holes = 0;
    for (const TTimelineHole &hole : data.Holes) {
        if (!hole.Kept) {
            // A partly kept hole counts only for what the repair takes out: a full gap of 2000 ms
            // and a partly kept one with 500 ms removed make 2500 ms in two gaps.
            missing += hole.PartlyKept() ? hole.Removed : Span(hole);
            ++holes;
        }
    }
    // A known total replaces the sum of the holes, but the number of gaps still comes from the
    // list.
    if (data.Removed >= 0)
        missing = data.Removed;
    if (holes == 0)
        return QCoreApplication::translate("TTimeline", "Enregistrement de %1, sans gap")
            .arg(TimelineTimeText(data.Extent()));
    if (holes == 1)
        return QCoreApplication::translate("TTimeline", "Enregistrement de %1, dont un gap de %2")
            .arg(TimelineTimeText(data.Extent()), TimelineTimeText(missing));
    return QCoreApplication::translate("TTimeline", "Enregistrement de %1, dont %2 gaps pour %3")
        .arg(TimelineTimeText(data.Extent()))
        .arg(holes)
        .arg(TimelineTimeText(missing));
}

QString TimelineIncompleteText(const TTimelineData &data)
{
    return QCoreApplication::translate("TTimeline", "Enregistrement coupé à %1 : la fin du fichier manque")
        .arg(TimelineTimeText(data.Extent()));
}

QString TimelineColor(TTimelineShape::TKind kind)
{
    switch (kind) {
    case TTimelineShape::skRecording:
        return QStringLiteral("#7fb77e");
    case TTimelineShape::skHole:
        return QStringLiteral("#c00000");
    case TTimelineShape::skIncomplete:
        return QStringLiteral("#808080");
    case TTimelineShape::skKeptHole:
        return QStringLiteral("#e0a000");
    case TTimelineShape::skJump:
        return QStringLiteral("#2050c0");
    }
    return QString();
}

QList<TTimelineShape> TimelineShapes(const TTimelineData &data, const QRectF &strip)
{
    QList<TTimelineShape> shapes;
    const double extent = data.Extent();
    // Nothing to draw, and it keeps the scale below from dividing by zero.
    if (extent <= 0 || strip.width() <= 0)
        return shapes;
    shapes.append({TTimelineShape::skRecording, strip, -1, TimelineRecordingText(data)});
    if (data.Incomplete) {
        const double width = std::min(TimelineIncompleteWidth, strip.width());
        shapes.append({TTimelineShape::skIncomplete,
                       QRectF(strip.right() - width, strip.top(), width, strip.height()), -1,
                       TimelineIncompleteText(data)});
    }
    // Pixels per millisecond: a strip 600 wide for 60000 ms gives 0.01, so a hole from 1000 to
    // 1100 would be 1 pixel wide at x = 10 and is widened to 2.
    const double scale = strip.width() / extent;
    for (int i = 0; i < data.Holes.size(); ++i) {
        const TTimelineHole &hole = data.Holes.at(i);
        // The mark is never wider than the strip, so the upper bound of the clamp below cannot
        // fall under its lower one.
        const double width = std::min(strip.width(), std::max(TimelineMinimumMark, Span(hole) * scale));
        // A widened mark near the end moves left to stay whole: on that same strip a hole from
        // 59950 to 60000 starts at 598, not 599.5.
        const double left = std::clamp(strip.left() + std::max(0.0, hole.Start) * scale, strip.left(),
                                       strip.right() - width);
        shapes.append({hole.Kept ? TTimelineShape::skKeptHole : TTimelineShape::skHole,
                       QRectF(left, strip.top(), width, strip.height()), i, TimelineHoleText(hole)});
    }
    // Jumps come last and so are painted over the holes. Their hole index of -1 makes
    // TimelineHoleAt pass over them.
    for (const double jump : data.Jumps) {
        const double left = std::clamp(strip.left() + std::max(0.0, jump) * scale, strip.left(), strip.right() - TimelineMinimumMark);
        shapes.append({TTimelineShape::skJump, QRectF(left, strip.top(), TimelineMinimumMark, strip.height()), -1,
                       QCoreApplication::translate("TTimeline", "Le temps recule à %1 : la réparation remet la suite à sa place")
                           .arg(TimelineTimeText(jump))});
    }
    return shapes;
}

int TimelineHoleAt(const QList<TTimelineShape> &shapes, const QPointF &point)
{
    constexpr double Reach = 2;
    int nearest = -1;
    double nearestDistance = Reach;
    for (const TTimelineShape &shape : shapes) {
        if (shape.Hole < 0 || point.y() < shape.Rect.top() || point.y() > shape.Rect.bottom())
            continue;
        // A mark that holds the point wins at once, even when an earlier one was already noted as
        // near. Where marks overlap, the first in the list is taken.
        if (point.x() >= shape.Rect.left() && point.x() <= shape.Rect.right())
            return shape.Hole;
        const double distance = std::min(std::abs(point.x() - shape.Rect.left()), std::abs(point.x() - shape.Rect.right()));
        // Equal distances go to the later hole: between marks at 10 to 12 and 14 to 16, x = 13 is
        // 1 pixel from both and gives the second. A distance of exactly Reach still counts.
        if (distance <= nearestDistance) {
            nearest = shape.Hole;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QByteArray TimelineSvg(const TTimelineData &data, int width, int height)
{
    QByteArray svg;
    QXmlStreamWriter xml(&svg);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    // The strip is the whole image, so shape coordinates serve directly as viewBox units. Without
    // any extent the list is empty and the document has no rectangles.
    for (const TTimelineShape &shape : TimelineShapes(data, QRectF(0, 0, width, height))) {
        xml.writeStartElement(QStringLiteral("rect"));
        if (shape.Hole >= 0)
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("hole%1").arg(shape.Hole));
        xml.writeAttribute(QStringLiteral("x"), Number(shape.Rect.x()));
        xml.writeAttribute(QStringLiteral("y"), Number(shape.Rect.y()));
        xml.writeAttribute(QStringLiteral("width"), Number(shape.Rect.width()));
        xml.writeAttribute(QStringLiteral("height"), Number(shape.Rect.height()));
        xml.writeAttribute(QStringLiteral("fill"), TimelineColor(shape.Kind));
        if (shape.Kind == TTimelineShape::skIncomplete)
            xml.writeAttribute(QStringLiteral("fill-opacity"), QStringLiteral("0.8"));
        // The title must be a child of the rectangle, so it is written after the last attribute,
        // which the writer accepts only while the start tag is open, and before the element ends.
        xml.writeTextElement(QStringLiteral("title"), shape.Text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return svg;
}
