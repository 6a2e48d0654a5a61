#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// The picture of a recording's timeline: where its holes are and how long they last. Plain data
// and geometry, no widget, so that the command-line tool draws the same picture as the window.

// One hole, in milliseconds of the recording's timeline.
struct TTimelineHole
{
    double Start = 0;
    double End = 0;
    // Another track goes on through it (sound over a frozen picture): the repair keeps it.
    bool Kept = false;
    // Another track goes on through part of it: the milliseconds the repair removes; below 0
    // when it removes the whole hole or keeps it.
    double Removed = -1;

    bool PartlyKept() const { return !Kept && Removed >= 0; }
};

struct TTimelineData
{
    // How far the recording goes, in milliseconds; a hole that ends later stretches it.
    double Length = 0;
    // The recording was cut off: its end is missing.
    bool Incomplete = false;
    QList<TTimelineHole> Holes;
    // Where time goes back (a stream that reconnected), in milliseconds of the file's times.
    QList<double> Jumps;
    // The time the repair removes, in milliseconds; below 0 when not known, and the holes that
    // are not kept tell it.
    double Removed = -1;

    double Extent() const;
    bool IsEmpty() const { return Extent() <= 0; }
};

struct TTimelineShape
{
    enum TKind { skRecording, skHole, skIncomplete, skKeptHole, skJump };

    TKind Kind = skRecording;
    QRectF Rect;
    // The hole's index in the data, -1 for the other shapes.
    int Hole = -1;
    // What hovering the shape shows.
    QString Text;
};

// Narrowest mark of a hole, in pixels, however short it is.
constexpr double TimelineMinimumMark = 2;
// Width of the hatched end of a cut-off recording, in pixels.
constexpr double TimelineIncompleteWidth = 10;

// "h:mm:ss.zzz"
QString TimelineTimeText(double milliseconds);
// An axis label: "h:mm:ss", rounded down to the second.
QString TimelineAxisText(double milliseconds);
QString TimelineHoleText(const TTimelineHole &hole);
QString TimelineRecordingText(const TTimelineData &data);
QString TimelineIncompleteText(const TTimelineData &data);
// The fill colour of a shape, as "#rrggbb".
QString TimelineColor(TTimelineShape::TKind kind);

// The shapes of the picture within a strip, drawn in this order: the recording, the cut-off end
// when there is one, then the holes. Every hole gets a mark at least TimelineMinimumMark wide,
// kept inside the strip.
QList<TTimelineShape> TimelineShapes(const TTimelineData &data, const QRectF &strip);

// The hole under a point of the strip, -1 when none: the one whose mark holds the point, else
// the nearest one within a pixel or two, so that the thinnest marks can be hovered.
int TimelineHoleAt(const QList<TTimelineShape> &shapes, const QPointF &point);

// The same picture as a standalone SVG document; every shape carries its hover text as a title.
QByteArray TimelineSvg(const TTimelineData &data, int width, int height);
