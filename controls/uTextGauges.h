#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
enum TTextKind { tkPercentDone, tkValueDone, tkValueRemaining, tkPercentRemaining };
enum TGaugeBorderStyle { bsNone, bsSingle };

// 0 when the range is 0, else value * 100 / range truncated toward zero. Wide arguments, so that
// the widest 32-bit ranges do not overflow.
int ValueToPercent(qint64 value, qint64 range);
// percent * length / 100 truncated toward zero.
int PercentToLength(int percent, int length);

// A progress gauge with a centred text drawn inverted against whatever lies beneath it.
// Range errors throw EInvalidOperation (controls/EInvalidOperation.h).
class TTextGauge : public QWidget
{
    Q_OBJECT

public:
    explicit TTextGauge(QWidget *parent = nullptr);

    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    // Kept within [MinValue, MaxValue]; repaints only when the whole percentage changes.
    int Progress() const { return FProgress; }
    void SetProgress(int value);
    int AlertValue() const { return FAlertValue; }
    void SetAlertValue(int value);

    TGaugeKind GaugeKind() const { return FGaugeKind; }
    void SetGaugeKind(TGaugeKind kind);
    TTextKind TextKind() const { return FTextKind; }
    void SetTextKind(TTextKind kind);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);
    // A format taking one integer ("%d") for the value kinds, or the text itself with customText.
    QByteArray Caption() const { return FCaption; }
    void SetCaption(const QByteArray &caption);
    TGaugeBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TGaugeBorderStyle style);

    QColor ForeColor() const { return FForeColor; }
    void SetForeColor(const QColor &color);
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor &color);
    // Background around the pie and the needle dial.
    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);

    // Plain field: changing it does not repaint.
    bool customText = false;

    static QColor AlertColor() { return QColor(238, 162, 162); }

    int Percent() const;
    QColor DrawingColor() const;
    QString Text() const;
    QRect InnerRect() const;
    // The whole picture as the next paint copies it onto the control.
    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawGauge(QImage &layer) const;
    void DrawText(QImage &layer) const;

    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    int FAlertValue = 80;
    TGaugeKind FGaugeKind = gkHorizontalBar;
    TTextKind FTextKind = tkValueDone;
    bool FShowText = true;
    QByteArray FCaption = "%d";
    TGaugeBorderStyle FBorderStyle = bsSingle;
    QColor FForeColor{192, 220, 192};
    QColor FBackColor{Qt::white};
    QColor FColor;
    // Off-screen image and its two layers, kept between paints so that only their memory is
    // reused.
    mutable QImage FImage;
    mutable QImage FGaugeLayer;
    mutable QImage FTextLayer;
};
