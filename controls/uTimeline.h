#pragma once

#include "controls/TimelinePicture.h"

#include <QWidget>

// A strip for a whole recording: its holes drawn where they are and as wide as they last, the
// end of a cut-off recording hatched and marked, a time axis under it. Hovering a shape tells
// what it is; clicking a hole reports which one. Two timelines given one scale extent draw the
// same time at the same width, so a repaired file shows shorter than its original.
class TTimeline : public QWidget
{
    Q_OBJECT

public:
    explicit TTimeline(QWidget *parent = nullptr);

    const TTimelineData &Data() const { return FData; }
    void SetData(const TTimelineData &data);
    // The time that the control's whole width stands for; 0 (the default) for the data's own.
    double ScaleExtent() const { return FScaleExtent; }
    void SetScaleExtent(double milliseconds);

    // The strip within the control, and the shapes drawn in it.
    QRectF Strip() const;
    QList<TTimelineShape> Shapes() const;
    // The axis ticks under the strip: their times, one step apart.
    QList<double> Ticks() const;
    // What hovering a point of the control shows: a hole's text, else the shape's under it.
    QString TextAt(const QPoint &point) const;
    int HoleAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void HoleClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Left and Right go from hole to hole as clicks on them would.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void PaintAxis(QPainter &painter) const;
    void PaintCutOff(QPainter &painter) const;
    double TickStep() const;

    TTimelineData FData;
    double FScaleExtent = 0;
    int FKeyHole = -1;
};
