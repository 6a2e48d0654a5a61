#pragma once

#include "controls/TimelinePicture.h"
#include "matroska/uMatroska.h"

#include <cmath>

// A gap as the timeline draws it: removed, kept, or kept in part.
inline TTimelineHole TimelineHoleOf(const TGap &gap)
{
    return {gap.Start, gap.End, gap.KeptBy != 0 && !gap.IsRemoved(), gap.IsPartlyKept() ? gap.Removed : -1};
}

// The recording's timeline with its gaps; without a known end, the Info's duration stands for it.
// Inline, in a target of its own (tw_timeline), so that the command line draws from the same data
// as the window without linking the window.
inline TTimelineData TimelineOf(const TFichierMKV &file)
{
    TTimelineData data;
    data.Length = file.EndTime;
    if (data.Length <= 0 && std::isfinite(file.Duration))
        data.Length = double(file.Duration) * double(file.TimecodeScale > 0 ? file.TimecodeScale : 1000000) / 1e6;
    data.Incomplete = file.Incomplete;
    for (const TGap &gap : file.Gaps)
        data.Holes.append(TimelineHoleOf(gap));
    for (const TBackJump &jump : file.BackJumps)
        data.Jumps.append(jump.End);
    return data;
}
