#include "matroska/WeldPlan.h"

#include "matroska/Saturating.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t Millisecond = 1000000;
// How far back, in frames of its own, a frame may lie before the latest frame of its track and
// still be a B-frame shown earlier than it was stored.
constexpr int64_t ReorderFrames = 8;
// How near, in frames of its track in the file, a B-frame is stored to the frames it is shown
// among. A hole in the picture between them makes its step back long in time, not in frames.
constexpr size_t ReorderWindow = 16;
// The walk's own pace of checking for a stop, in frames.
constexpr size_t CheckEvery = 1 << 16;

int64_t medianStep(const std::vector<int64_t> &track)
{
    std::vector<int64_t> copy;
    const std::vector<int64_t> &times = SortedTimes(track, copy);
    std::vector<int64_t> steps;
    steps.reserve(times.size());
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1])
            steps.push_back(saturatingSub(times[i], times[i - 1]));
    }
    if (steps.empty())
        return 0;
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

bool stopped(const TRunControl *control)
{
    return control && control->Cancelled();
}

// The latest cluster that starts at or before a time, 0 when none does.
int64_t clusterAt(const std::vector<int64_t> &clusterTimes, int64_t time)
{
    const auto after = std::upper_bound(clusterTimes.begin(), clusterTimes.end(), time);
    return after == clusterTimes.begin() ? 0 : *(after - 1);
}

struct TInterval
{
    int64_t Start;
    int64_t End;
};

}

class TWeldPlanner
{
public:
    TWeldPlanner(TRecording &recording, int32_t tolerance, const std::vector<int64_t> &clusterTimes,
                 TAnalysisResult &result, const TRunControl *control)
        : FRecording(recording),
          FTolerance(int64_t(tolerance) * Millisecond),
          FClusterTimes(clusterTimes),
          FResult(result),
          FControl(control)
    {
    }

    bool Run()
    {
        SetFrameDurations();
        if (!SplitRuns())
            return false;
        FindReference();
        for (size_t run = 0; run + 1 < RunBoundCount(); ++run) {
            if (stopped(FControl) || !PlanRun(run))
                return false;
        }
        PlaceRuns();
        return true;
    }

private:
    size_t RunBoundCount() const { return FResult.RunStarts.empty() ? 0 : FResult.RunStarts.front().size(); }

    std::vector<int64_t> RunTimes(size_t track, size_t run) const
    {
        const TTrack &source = *FRecording.Tracks[track];
        const std::vector<size_t> &starts = FResult.RunStarts[track];
        std::vector<int64_t> times(source.Times.begin() + std::ptrdiff_t(starts[run]),
                                   source.Times.begin() + std::ptrdiff_t(starts[run + 1]));
        if (!std::is_sorted(times.begin(), times.end()))
            std::sort(times.begin(), times.end());
        return times;
    }

    void SetFrameDurations()
    {
        int64_t end = 0;
        bool any = false;
        FOwnDurations.assign(FRecording.Tracks.size(), {});
        for (size_t i = 0; i < FRecording.Tracks.size(); ++i) {
            TTrack &track = *FRecording.Tracks[i];
            track.FrameDuration = track.DefaultDuration > 0 ? track.DefaultDuration : medianStep(track.Times);
            for (const auto &[frame, duration] : track.BlockDurations) {
                if (frame < track.Times.size())
                    FOwnDurations[i].emplace_back(track.Times[frame], duration);
            }
            std::sort(FOwnDurations[i].begin(), FOwnDurations[i].end());
            if (track.Times.empty())
                continue;
            const int64_t latest = *std::max_element(track.Times.begin(), track.Times.end());
            const int64_t trackEnd = FrameEnd(i, latest);
            end = any ? std::max(end, trackEnd) : trackEnd;
            any = true;
        }
        FResult.EndTime = end;
    }

    // Where a frame of a track stops playing: its block's own duration where it gives one, else
    // the track's usual one. A duration longer than the usual one is how a muxer given times with
    // a hole fills it with the frame before: the hole is still one.
    int64_t FrameEnd(size_t track, int64_t time) const
    {
        const auto &own = FOwnDurations[track];
        const int64_t usual = FRecording.Tracks[track]->FrameDuration;
        int64_t duration = usual;
        if (!own.empty()) {
            const auto found = std::lower_bound(own.begin(), own.end(), std::make_pair(time, std::numeric_limits<int64_t>::min()));
            if (found != own.end() && found->first == time && (usual <= 0 || found->second < usual))
                duration = found->second;
        }
        return saturatingAdd(time, duration);
    }

    // Every frame goes to a run, track by track in file order. A frame of audio or video that goes
    // back beyond its track's latest time by more than the tolerance and the reordering of
    // B-frames, and whose track stays back after it, starts a run for the whole file. The other
    // tracks follow into it at their first frame that lies before where the previous run ended:
    // until then, what they hold still belongs to the run before (a muxer interleaves the tracks
    // loosely).
    bool SplitRuns()
    {
        const auto &tracks = FRecording.Tracks;
        const size_t count = tracks.size();
        FResult.RunStarts.assign(count, std::vector<size_t>{0});
        std::vector<size_t> next(count, 0);
        std::vector<int> current(count, 0);
        std::vector<int64_t> latest(count, NoTime);
        std::vector<int64_t> runEnds;
        int run = 0;
        int64_t runEnd = NoTime;
        const auto enter = [&](size_t track, int target, size_t frame) {
            while (current[track] < target) {
                FResult.RunStarts[track].push_back(frame);
                ++current[track];
            }
            latest[track] = NoTime;
        };
        for (size_t i = 0; i < FRecording.Order.size(); ++i) {
            if (i % CheckEvery == 0 && stopped(FControl))
                return false;
            const size_t track = FRecording.Order[i];
            const TTrack &source = *tracks[track];
            const size_t frame = next[track]++;
            const int64_t time = source.Times[frame];
            const bool sparse = source.Sparse();
            const int64_t allowance = saturatingAdd(FTolerance, sparse ? 0 : saturatingMul(ReorderFrames, source.FrameDuration));
            if (!sparse && current[track] == run && latest[track] != NoTime && time < saturatingSub(latest[track], allowance)
                && StaysBack(source, frame, saturatingSub(latest[track], allowance))) {
                runEnds.push_back(runEnd);
                runEnd = NoTime;
                enter(track, ++run, frame);
            } else {
                while (current[track] < run && runEnds[size_t(current[track])] != NoTime
                       && time < saturatingSub(runEnds[size_t(current[track])], allowance))
                    enter(track, current[track] + 1, frame);
            }
            latest[track] = latest[track] == NoTime ? time : std::max(latest[track], time);
            if (!sparse && current[track] == run) {
                const int64_t end = saturatingAdd(time, source.FrameDuration);
                runEnd = runEnd == NoTime ? end : std::max(runEnd, end);
            }
        }
        for (size_t track = 0; track < count; ++track) {
            std::vector<size_t> &starts = FResult.RunStarts[track];
            starts.resize(size_t(run) + 1, tracks[track]->Times.size());
            starts.push_back(tracks[track]->Times.size());
        }
        FResult.Plan.Runs.assign(size_t(run) + 1, TWeldPlan::TRun());
        FTrackBounds.resize(size_t(run) + 1);
        return true;
    }

    // Whether the frames of the track that follow this one in the file stay before the time
    // given too: time that goes back does, a B-frame stored after the frames it is shown behind
    // does not (its track goes on past them within a few frames).
    static bool StaysBack(const TTrack &source, size_t frame, int64_t before)
    {
        const size_t end = std::min(source.Times.size(), frame + 1 + ReorderWindow);
        for (size_t next = frame + 1; next < end; ++next) {
            if (source.Times[next] >= before)
                return false;
        }
        return true;
    }

    void FindReference()
    {
        for (const uint8_t type : {VideoTrack, AudioTrack}) {
            for (size_t i = 0; i < FRecording.Tracks.size() && FReference < 0; ++i) {
                const TTrack &track = *FRecording.Tracks[i];
                if (track.TrackType == type && !track.Times.empty())
                    FReference = int(i);
            }
        }
    }

    // A stop is heard within a pace of frames or gaps, however long the run.
    bool GoOn()
    {
        return ++FSteps % CheckEvery != 0 || !stopped(FControl);
    }

    bool PlanRun(size_t run)
    {
        TWeldPlan &plan = FResult.Plan;
        TWeldPlan::TRun &bounds = plan.Runs[run];
        bounds.FirstSpan = plan.Spans.size();
        FTrackBounds[run].assign(FRecording.Tracks.size(), {NoTime, NoTime});
        std::vector<std::pair<size_t, std::vector<int64_t>>> runTimes;
        const size_t firstGap = FResult.Gaps.size();
        for (size_t track = 0; track < FRecording.Tracks.size(); ++track) {
            const TTrack &source = *FRecording.Tracks[track];
            if (source.Sparse())
                continue;
            runTimes.emplace_back(track, RunTimes(track, run));
            const std::vector<int64_t> &times = runTimes.back().second;
            if (!times.empty())
                FTrackBounds[run][track] = {times.front(), FrameEnd(track, times.back())};
            if (int(track) == FReference)
                FindGaps(track, times);
        }
        // The frames of all the tracks in time order, each covering its duration: a span is where
        // none covers for more than the tolerance. Each track's times are sorted already, so they
        // are merged as they are read rather than copied into one list and sorted; a long
        // recording has frames by the hundred thousand.
        std::vector<size_t> next(runTimes.size(), 0);
        const auto earliest = [&]() {
            size_t found = runTimes.size();
            for (size_t k = 0; k < runTimes.size(); ++k) {
                const std::vector<int64_t> &times = runTimes[k].second;
                if (next[k] < times.size()
                    && (found == runTimes.size() || times[next[k]] < runTimes[found].second[next[found]]))
                    found = k;
            }
            return found;
        };
        size_t track = earliest();
        if (track == runTimes.size())
            return true;
        bounds.Start = runTimes[track].second[next[track]];
        int64_t coveredTo = bounds.Start;
        int64_t lastFrame = bounds.Start;
        for (; track < runTimes.size(); track = earliest()) {
            if (!GoOn())
                return false;
            const int64_t time = runTimes[track].second[next[track]++];
            const int64_t end = FrameEnd(runTimes[track].first, time);
            if (saturatingSub(time, coveredTo) > FTolerance) {
                // Whole units of the file's times only: what is left of the empty time, less than
                // one, stays before the frame after it.
                const int64_t unit = std::max<int64_t>(1, FRecording.TimeUnit);
                const int64_t removed = saturatingSub(time, coveredTo) / unit * unit;
                plan.Spans.push_back({int(run), coveredTo, time, removed, lastFrame});
            }
            if (end >= coveredTo) {
                coveredTo = end;
                lastFrame = time;
            }
        }
        bounds.End = coveredTo;
        bounds.SpanCount = plan.Spans.size() - bounds.FirstSpan;
        for (size_t i = bounds.FirstSpan; i < plan.Spans.size(); ++i)
            FindLastReferenceFrame(plan.Spans[i], runTimes);
        return ClassifyGaps(bounds, firstGap, runTimes);
    }

    // The cut drops from the cluster of the reference track's last frame before a span, as it
    // always has.
    void FindLastReferenceFrame(TWeldSpan &span, const std::vector<std::pair<size_t, std::vector<int64_t>>> &runTimes) const
    {
        for (const auto &[track, times] : runTimes) {
            if (int(track) != FReference)
                continue;
            const auto after = std::lower_bound(times.begin(), times.end(), span.End);
            if (after != times.begin())
                span.LastFrame = *(after - 1);
        }
    }

    void FindGaps(size_t track, const std::vector<int64_t> &times)
    {
        for (size_t i = 1; i < times.size(); ++i) {
            const int64_t previousEnd = FrameEnd(track, times[i - 1]);
            if (saturatingSub(times[i], previousEnd) <= FTolerance)
                continue;
            TGap gap;
            gap.Start = previousEnd;
            gap.End = times[i];
            gap.OverTolerance = true;
            gap.ClusterStart = clusterAt(FClusterTimes, times[i - 1]);
            FResult.Gaps.push_back(gap);
        }
    }

    void PlaceRuns()
    {
        TWeldPlan &plan = FResult.Plan;
        plan.FRemovedBefore.resize(plan.Spans.size());
        for (size_t run = 0; run < plan.Runs.size(); ++run) {
            TWeldPlan::TRun &bounds = plan.Runs[run];
            int64_t removed = 0;
            for (size_t i = bounds.FirstSpan; i < bounds.FirstSpan + bounds.SpanCount; ++i) {
                plan.FRemovedBefore[i] = removed;
                removed = saturatingAdd(removed, plan.Spans[i].Removed);
            }
            if (run == 0) {
                bounds.OutputStart = bounds.Start;
                continue;
            }
            const TWeldPlan::TRun &previous = plan.Runs[run - 1];
            bounds.OutputStart = ContinuedStart(run);
            FResult.BackJumps.push_back({previous.End, bounds.Start});
        }
    }

    // Where a run goes on from the one before: each track that has frames in both goes on from
    // its own last frame, none on another's time; the earliest such place serves them all.
    int64_t ContinuedStart(size_t run) const
    {
        const TWeldPlan &plan = FResult.Plan;
        const TWeldPlan::TRun &bounds = plan.Runs[run];
        int64_t start = NoTime;
        for (size_t track = 0; track < FRecording.Tracks.size(); ++track) {
            const auto &before = FTrackBounds[run - 1][track];
            const auto &after = FTrackBounds[run][track];
            if (before.second == NoTime || after.first == NoTime)
                continue;
            const int64_t candidate = saturatingSub(plan.Map(int(run) - 1, before.second), saturatingSub(after.first, bounds.Start));
            start = start == NoTime ? candidate : std::max(start, candidate);
        }
        return start != NoTime ? start : plan.Map(int(run) - 1, plan.Runs[run - 1].End);
    }

    // A gap of the reference track is removed where the weld's spans cover it; what they leave
    // is kept because another track has frames there. Gaps and spans both come in time order.
    bool ClassifyGaps(const TWeldPlan::TRun &bounds, size_t firstGap,
                      const std::vector<std::pair<size_t, std::vector<int64_t>>> &runTimes)
    {
        const TWeldPlan &plan = FResult.Plan;
        size_t span = bounds.FirstSpan;
        const size_t spansEnd = bounds.FirstSpan + bounds.SpanCount;
        for (size_t i = firstGap; i < FResult.Gaps.size(); ++i) {
            if (!GoOn())
                return false;
            TGap &gap = FResult.Gaps[i];
            const TInterval hole{gap.Start, gap.End};
            while (span < spansEnd && plan.Spans[span].End <= hole.Start)
                ++span;
            int64_t removed = 0;
            for (size_t s = span; s < spansEnd && plan.Spans[s].Start < hole.End; ++s)
                removed = saturatingAdd(removed, std::min(plan.Spans[s].Removed, saturatingSub(hole.End, hole.Start)));
            gap.Removed = removed;
            // What the spans leave of the hole within the tolerance is the edge of a frame.
            if (saturatingSub(saturatingSub(hole.End, hole.Start), removed) > FTolerance)
                FindKeeper(hole, gap, runTimes);
        }
        return true;
    }

    // The track that goes on through the hole: of the others, the one whose frames play the
    // longest inside it.
    void FindKeeper(const TInterval &hole, TGap &gap, const std::vector<std::pair<size_t, std::vector<int64_t>>> &runTimes) const
    {
        int64_t longest = 0;
        for (const auto &[track, times] : runTimes) {
            const TTrack &source = *FRecording.Tracks[track];
            if (int(track) == FReference)
                continue;
            int64_t covered = 0;
            int64_t coveredTo = hole.Start;
            auto frame = std::lower_bound(times.begin(), times.end(), saturatingSub(hole.Start, source.FrameDuration));
            for (; frame != times.end() && *frame < hole.End; ++frame) {
                const int64_t from = std::max(*frame, coveredTo);
                const int64_t to = std::min(FrameEnd(track, *frame), hole.End);
                if (to > from) {
                    covered = saturatingAdd(covered, saturatingSub(to, from));
                    coveredTo = to;
                }
            }
            if (covered > longest) {
                longest = covered;
                gap.KeptBy = source.TrackNumber;
                gap.KeptByType = source.TrackType;
            }
        }
    }

    TRecording &FRecording;
    const int64_t FTolerance;
    const std::vector<int64_t> &FClusterTimes;
    TAnalysisResult &FResult;
    const TRunControl *FControl;
    int FReference = -1;
    // Per track, the frames whose block gives its own duration: their times and that duration.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> FOwnDurations;
    size_t FSteps = 0;
    // Per run and track, the first frame's time and the end of the last frame; NoTime for a
    // track without frames in the run.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> FTrackBounds;
};

int64_t TWeldPlan::Map(int run, int64_t time) const
{
    if (run < 0 || size_t(run) >= Runs.size())
        return time;
    const TRun &bounds = Runs[size_t(run)];
    const auto first = Spans.begin() + std::ptrdiff_t(bounds.FirstSpan);
    const auto last = first + std::ptrdiff_t(bounds.SpanCount);
    const auto after = std::upper_bound(first, last, time, [](int64_t value, const TWeldSpan &span) { return value < span.Start; });
    int64_t removed = 0;
    if (after != first) {
        const auto span = after - 1;
        removed = saturatingAdd(FRemovedBefore[size_t(span - Spans.begin())], span->Removed);
        time = std::max(time, span->End);
    }
    return saturatingSub(saturatingAdd(bounds.OutputStart, saturatingSub(time, bounds.Start)), removed);
}

int TWeldPlan::RunOf(int64_t time) const
{
    int found = 0;
    for (size_t run = 0; run < Runs.size(); ++run) {
        if (time >= Runs[run].Start && time <= Runs[run].End)
            return int(run);
        if (time >= Runs[run].Start && Runs[run].Start >= Runs[size_t(found)].Start)
            found = int(run);
    }
    return found;
}

int64_t TWeldPlan::RemovedTime() const
{
    int64_t removed = 0;
    for (const TWeldSpan &span : Spans)
        removed = saturatingAdd(removed, span.Removed);
    return removed;
}

bool PlanWeld(TRecording &recording, int32_t tolerance, const std::vector<int64_t> &clusterTimes,
                      TAnalysisResult &result, const TRunControl *control)
{
    result = TAnalysisResult();
    return TWeldPlanner(recording, tolerance, clusterTimes, result, control).Run();
}

const std::vector<int64_t> &SortedTimes(const std::vector<int64_t> &times, std::vector<int64_t> &copy)
{
    if (std::is_sorted(times.begin(), times.end()))
        return times;
    copy = times;
    std::sort(copy.begin(), copy.end());
    return copy;
}

std::vector<int64_t> WeldedTrackTimes(const TRecording &recording, const TAnalysisResult &result, size_t track)
{
    const TTrack &source = *recording.Tracks[track];
    std::vector<int64_t> welded;
    welded.reserve(source.Times.size());
    const std::vector<size_t> &starts = result.RunStarts[track];
    for (size_t run = 0; run + 1 < starts.size(); ++run) {
        for (size_t frame = starts[run]; frame < starts[run + 1]; ++frame)
            welded.push_back(result.Plan.Map(int(run), source.Times[frame]));
    }
    std::sort(welded.begin(), welded.end());
    return welded;
}

QString TimeText(int64_t nanoseconds)
{
    if (nanoseconds == NoTime)
        return QStringLiteral("--:--:--.---");
    const bool negative = nanoseconds < 0;
    const uint64_t magnitude = negative ? 0 - uint64_t(nanoseconds) : uint64_t(nanoseconds);
    const uint64_t milliseconds = (magnitude + uint64_t(Millisecond) / 2) / uint64_t(Millisecond);
    uint64_t hours = milliseconds / 3600000;
    QString days;
    if (hours >= 100) {
        days = QStringLiteral("%1d ").arg(hours / 24);
        hours %= 24;
    }
    return QString::asprintf("%s%s%02llu:%02llu:%02llu.%03llu", negative ? "-" : "", qPrintable(days),
                             static_cast<unsigned long long>(hours),
                             static_cast<unsigned long long>(milliseconds / 60000 % 60),
                             static_cast<unsigned long long>(milliseconds / 1000 % 60),
                             static_cast<unsigned long long>(milliseconds % 1000));
}
