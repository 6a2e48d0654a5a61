#pragma once

#include "controls/TimelinePicture.h"

#include <QWidget>

// A strip as wide as the control for a whole recording: its holes drawn where they are and as
// wide as they last, the end of a cut-off recording hatched. Hovering a shape tells what it is;
// clicking a hole reports which one.
class TTimeline : public QWidget
{
    Q_OBJECT

public:
    explicit TTimeline(QWidget *parent = nullptr);

    const TTimelineData &Data() const { return FData; }
    void SetData(const TTimelineData &data);

    // The strip within the control, and the shapes drawn in it.
    QRectF Strip() const;
    QList<TTimelineShape> Shapes() const;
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
    bool event(QEvent *event) override;

private:
    TTimelineData FData;
};
