#pragma once

#include "matroska/Recording.h"
#include "matroska/Saturating.h"

#include <QString>

#include <cstdint>
#include <vector>

// What the analysis finds in a recording's times and how the weld closes it. One plan serves the
// report, the timeline, the repair, the cut and the repair's check.
//
// The file's frames fall into runs: a new run starts where time goes back, beyond the reordering
// of B-frames, by more than the tolerance (a stream that reconnected, a recorder that restarted
// its clock). The weld lays the runs end to end in file order, then inside each run removes the
// time in which no audio or video track has a frame, where that span exceeds the tolerance.
// Every frame of every track moves back by exactly the time removed before it.

// A hole in the reference track (the first video track, else the first audio track): the end of
// the last frame before it and the first frame after it, in nanoseconds of the file's timeline.
struct TGap
{
    int64_t Start = 0;
    int64_t End = 0;
    bool OverTolerance = false;
    // The timecode of the cluster that holds the last frame before the hole: where a repair that
    // drops whole clusters starts dropping.
    int64_t ClusterStart = 0;
    // The part of the hole that the weld removes: the time in which no other track plays either;
    // 0 when another track goes on through all of it (sound over a frozen picture, a still
    // screen).
    int64_t Removed = 0;
    // The TrackNumber of the track that goes on through the part of the hole the weld keeps (the
    // one that plays the longest there), 0 when the weld removes the whole hole.
    int32_t KeptBy = 0;
    uint8_t KeptByType = 0;

    int64_t Length() const { return saturatingSub(End, Start); }
    bool IsRemoved() const { return Removed > 0; }
    // Another track goes on through the whole hole: the weld keeps it as it is.
    bool IsKept() const { return KeptBy != 0 && !IsRemoved(); }
    // Another track goes on through part of the hole, and the weld removes the rest.
    bool IsPartlyKept() const { return KeptBy != 0 && IsRemoved(); }
};

// Where time goes back: the end of the last frame before the jump and the first frame after it,
// in nanoseconds of the file's timeline.
struct TBackJump
{
    int64_t End = 0;
    int64_t Next = 0;
};

// A stretch of one run in which no audio or video frame plays (a frame plays from its time for its
// block's duration, else its track's), which the weld closes; nanoseconds. The frames after it
// move back by Removed: the stretch itself in whole units of the file's times.
struct TWeldSpan
{
    int Run = 0;
    int64_t Start = 0;
    int64_t End = 0;
    int64_t Removed = 0;
    // The time of the last frame before it: of the first video track (else the first audio track)
    // where it has one there, else of any audio or video track.
    int64_t LastFrame = 0;
};

class TWeldPlan
{
public:
    struct TRun
    {
        // The first frame's time and the end of the last frame, audio and video only.
        int64_t Start = 0;
        int64_t End = 0;
        // Where the run starts once welded.
        int64_t OutputStart = 0;
        // Its spans: [FirstSpan, FirstSpan + SpanCount) of Spans.
        size_t FirstSpan = 0;
        size_t SpanCount = 0;
    };

    std::vector<TRun> Runs;
    std::vector<TWeldSpan> Spans;

    // Where a time of a run lands in the welded recording: moved back by the time removed before
    // it in its run, a time inside a removed span to where the span closes, and each run after
    // the first moved to where the run before it ends.
    int64_t Map(int run, int64_t time) const;
    // The run a time without a run of its own (a chapter) belongs to.
    int RunOf(int64_t time) const;
    int64_t RemovedTime() const;
    bool HasBackJumps() const { return Runs.size() > 1; }
    bool Empty() const { return Spans.empty() && !HasBackJumps(); }

private:
    friend class TWeldPlanner;
    // Per span, the time removed by the spans of its run before it.
    std::vector<int64_t> FRemovedBefore;
};

// Everything the analysis derives from a walk. Computed in O(frames log frames) at most.
struct TAnalysisResult
{
    // Per track, the index in its Times of the first frame of each run, and one past its last.
    std::vector<std::vector<size_t>> RunStarts;
    std::vector<TGap> Gaps;
    std::vector<TBackJump> BackJumps;
    TWeldPlan Plan;
    // The end of the latest frame, in nanoseconds of the file's timeline; 0 without frames.
    int64_t EndTime = 0;
};

// Sets each track's FrameDuration, finds the runs, the gaps of the reference track and the
// spans the weld removes. clusterTimes are the clusters' timecodes in nanoseconds (empty for a
// file without clusters), for the cut. Checks control between steps; false when it was cancelled.
bool PlanWeld(TRecording &recording, int32_t tolerance, const std::vector<int64_t> &clusterTimes,
                      TAnalysisResult &result, const TRunControl *control = nullptr);

// The welded times of a track, in ascending order: what its timestamp file gives the muxer and
// what the repaired file must hold.
std::vector<int64_t> WeldedTrackTimes(const TRecording &recording, const TAnalysisResult &result, size_t track);

// A track's times in ascending order: the times themselves when they are so already (sound, and
// pictures without B-frames), else a sorted copy made in copy.
const std::vector<int64_t> &SortedTimes(const std::vector<int64_t> &times, std::vector<int64_t> &copy);

// A time as "HH:MM:SS.mmm", rounded to the millisecond: hours beyond 24 as they are, "Nd " before
// the hours from 100 hours on, "-" before a time below zero.
QString TimeText(int64_t nanoseconds);
