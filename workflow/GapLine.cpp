/*
 * Words a gap given in milliseconds, showing a duration of zero when end comes before start.
 */
#include "workflow/GapLine.h"

#include "controls/TimelinePicture.h"

#include <QCoreApplication>

#include <algorithm>

QString GapLine(double start, double end)
{
    return QCoreApplication::translate("GapLine", "de %1 à %2, durée %3")
        .arg(TimelineTimeText(start), TimelineTimeText(end), TimelineTimeText(std::max(0.0, end - start)));
}
