/*
 * Shortens the caption afresh from FCaption at each resize, so that a wider label regains the
 * hidden text.
 */
#include "workflow/uFileCaption.h"

void TFileCaption::SetCaption(const QString &caption)
{
    FCaption = caption;
    setToolTip(caption);
    ShowCaption();
}

void TFileCaption::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    ShowCaption();
}

void TFileCaption::ShowCaption()
{
    setText(fontMetrics().elidedText(FCaption, Qt::ElideMiddle, width()));
}
