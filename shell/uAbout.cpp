/*
 * Builds the about page and its two drawing helpers: SVG pictures rendered to pixmaps, and a label
 * painted over an offset copy of its own text. The page constructor creates every child at fixed
 * pixel positions and takes its colours from the palette. The captions and link handlers are left
 * empty here; the owner fills them in before the page is shown.
 */
#include "shell/uAbout.h"

#include "controls/ReadableColors.h"
#include "controls/uLinkEdit.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

const QColor Maroon(0x80, 0x00, 0x00);

void SetUpLinkEdit(TLinkEdit *edit, const QRect &bounds, const QColor &textColor, bool bold, bool italic)
{
    edit->setGeometry(bounds);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = edit->palette();
    // Base is painted behind the text, so giving it the Button colour makes the edit blend into
    // the page, whose Window colour is also Button.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, textColor);
    edit->setPalette(palette);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    edit->setFont(font);
    edit->SetUseInternalCursor(true);
}

} // namespace

// Q_INIT_RESOURCE declares an external function, so it must be used outside any namespace; that is
// why this helper stands apart from the unnamed one above.
static void InitShellResources()
{
    Q_INIT_RESOURCE(resources);
}

QPixmap SvgPicture(const QString &resource, const QSize &size)
{
    // The static runs the registration once, on the first picture asked for and before any ":/"
    // path is read.
    static const bool initialised = (InitShellResources(), true);
    Q_UNUSED(initialised);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

TShadowLabel::TShadowLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TShadowLabel::SetShadowSize(int size)
{
    FShadowSize = size;
    updateGeometry();
    update();
}

void TShadowLabel::SetShadowColor(const QColor &color)
{
    FShadowColor = color;
    update();
}

void TShadowLabel::SetCaption(const QString &caption)
{
    setText(caption);
    // The hint depends on the font and the shadow size, so both must be set before the caption.
    resize(sizeHint());
}

QSize TShadowLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + FShadowSize, metrics.height() + FShadowSize);
}

void TShadowLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    // Leaves room at the right and bottom for the shadow: without margins, a 288 x 44 label with
    // shadow 3 keeps 285 x 41 for the text, and the copy shifted by 3 ends exactly at the edge.
    const QRect area = contentsRect().adjusted(0, 0, -FShadowSize, -FShadowSize);
    const int flags = int(alignment()) | Qt::TextSingleLine;
    // The shadow goes first so that the text covers it where they overlap.
    painter.setPen(FShadowColor);
    painter.drawText(area.translated(FShadowSize, FShadowSize), flags, text());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, flags, text());
}

TAboutFrame::TAboutFrame(QWidget *parent)
    : QFrame(parent)
{
    resize(626, 357);
    QPalette own = palette();
    own.setColor(QPalette::Window, own.color(QPalette::Button));
    own.setColor(QPalette::WindowText, own.color(QPalette::ButtonText));
    setPalette(own);
    setAutoFillBackground(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(15);
    setFont(arial);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 16, 81, 57);
    Image1->setScaledContents(true);
    Image1->setPixmap(SvgPicture(QStringLiteral(":/shell/pictures/filmweld.svg"), Image1->size()));

    labTitre = new TShadowLabel(this);
    labTitre->move(128, 16);
    QFont bookman(QStringLiteral("Bookman Old Style"));
    bookman.setPixelSize(33);
    labTitre->setFont(bookman);
    QPalette title = labTitre->palette();
    title.setColor(QPalette::WindowText, ReadableOn(Maroon, own.color(QPalette::Window)));
    labTitre->setPalette(title);
    labTitre->SetShadowSize(3);
    labTitre->resize(288, 44);

    Image2 = new QLabel(this);
    Image2->setGeometry(544, 8, 57, 49);
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image2->setPixmap(SvgPicture(QStringLiteral(":/shell/pictures/clock.svg"), Image2->size()));

    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(336, 112, 50, 169);
    Bevel1->setStyleSheet(QStringLiteral("QFrame { border: none; border-left: 1px solid palette(mid); }"));

    leInfos = new TLinkEdit(this);
    SetUpLinkEdit(leInfos, QRect(280, 84, 316, 204), own.color(QPalette::ButtonText), false, false);

    leClose = new TLinkEdit(this);
    SetUpLinkEdit(leClose, QRect(424, 296, 193, 49), ReadableOn(Maroon, own.color(QPalette::Button)), true, true);
}
