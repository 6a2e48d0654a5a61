#pragma once

#include <QFrame>
#include <QLabel>

class TLinkEdit;

// One of the shell's own pictures (":/shell/pictures/...svg") drawn at a size.
QPixmap SvgPicture(const QString &resource, const QSize &size);

// A label whose text is drawn over a white copy of itself, moved down and right.
class TShadowLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TShadowLabel(QWidget *parent = nullptr);

    int ShadowSize() const { return FShadowSize; }
    void SetShadowSize(int size);
    QColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(const QColor &color);
    // The label grows or shrinks to its text, as its shadow needs room too.
    void SetCaption(const QString &caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FShadowSize = 3;
    QColor FShadowColor = Qt::white;
};

// The about page. Its texts and link handlers come from the application manager.
class TAboutFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TAboutFrame(QWidget *parent = nullptr);

    QLabel *Image1;
    TShadowLabel *labTitre;
    QLabel *Image2;
    QFrame *Bevel1;
    TLinkEdit *leInfos;
    TLinkEdit *leClose;
};
