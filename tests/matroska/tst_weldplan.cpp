/*
 * Tests PlanWeld and RepairOutlook on recordings written as short text layouts or assembled frame
 * by frame. addLayout parses a layout into a TRecordingBuilder, the test hands the resulting
 * TRecording to PlanWeld, and the gaps, spans, back jumps and mapped times of the TAnalysisResult
 * are compared with the row. Qt Test runs a slot once for each row that its _data slot adds.
 * Recordings hold times as whole nanoseconds, while layouts and expectations use milliseconds,
 * with ms() converting between them. The tests of cancelling share one large recording and one
 * timed analysis of it, both made on first use, so these tests can run alone or in a different
 * order.
 */
#include "matroska/WeldPlan.h"

#include "matroska/RecordingJob.h"

#include "matroska/Saturating.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

// The weld planner on recordings built in memory: no file and no muxer between a case and the
// plan it gives.

namespace {

// Times are counted in nanoseconds, so this is one millisecond of them.
constexpr int64_t Millisecond = 1000000;
constexpr int64_t Latest = std::numeric_limits<int64_t>::max();
// The earliest time that is one: NoTime is the lowest value.
constexpr int64_t Earliest = std::numeric_limits<int64_t>::min() + 1;
// In milliseconds, as PlanWeld takes it: a hole of 500 ms stays in the rows of weld_data() and one
// of 520 ms goes.
constexpr int Tolerance = 500;

int64_t ms(double milliseconds)
{
    // Rounds instead of truncating, because a decimal such as 21.333333 has no exact double and
    // its product could land just below 21333333. Expected and actual times are compared to the
    // nanosecond, so one lost here would fail a case.
    return std::llround(milliseconds * 1e6);
}

// Appends tracks and frames to a recording it owns. Tracks have to be added before their frames,
// since AddFrame() looks a track up by the index AddTrack() returned.
class TRecordingBuilder
{
public:
    explicit TRecordingBuilder(int64_t timeUnit = Millisecond) { FRecording.TimeUnit = timeUnit; }

    // Returns the index into Tracks, which counts from 0, while the TrackNumber stored in the
    // track counts from 1. Layouts and AddFrame() use the index; the KeptBy of a gap is the
    // number, so the second track is 1 in one and 2 in the other.
    size_t AddTrack(uint8_t type, int64_t defaultDuration)
    {
        auto track = std::make_unique<TTrack>();
        track->TrackNumber = int32_t(FRecording.Tracks.size() + 1);
        track->TrackType = type;
        track->DefaultDuration = defaultDuration;
        FRecording.Tracks.push_back(std::move(track));
        return FRecording.Tracks.size() - 1;
    }

    // One frame at the end of the file order, with a BlockDuration of its own unless NoTime.
    void AddFrame(size_t track, int64_t time, int64_t blockDuration = NoTime)
    {
        TTrack &target = *FRecording.Tracks[track];
        // The entry names its frame by the index the frame is about to get, so it has to be
        // written before the frame is added; afterwards Times.size() would point one past it.
        // Frames without a duration of their own get no entry, which leaves the list sparse and in
        // ascending order.
        if (blockDuration != NoTime)
            target.BlockDurations.emplace_back(uint32_t(target.Times.size()), blockDuration);
        FRecording.AddFrame(uint32_t(track), time);
    }

    // A reference into the builder, so it is valid as long as the builder lives. Cases also use it
    // to set fields directly, such as TimeUnit.
    TRecording &Recording() { return FRecording; }

private:
    TRecording FRecording;
};

// One frame of a layout before it goes into the builder. Time is when it is shown and Key is where
// it is sorted into the file; the two differ only after reorder().
struct TPlannedFrame
{
    // Index into the recording's tracks, counting from 0.
    size_t Track;
    int64_t Time;
    // NoTime where the layout gives the frame no duration of its own.
    int64_t BlockDuration;
    // Where the muxer puts it among the other tracks: its decode time.
    int64_t Key;
};

// Stores each group of bFrames B-frames after the picture that follows them, as an encoder does:
// from the frame at offset on, groups of bFrames + 1 pictures are stored last one first. A frame
// keeps the decode time of the place it takes.
void reorder(std::vector<TPlannedFrame> &frames, int bFrames, int offset)
{
    // A group is the B-frames plus the picture after them. With bFrames 2 and offset 1, pictures
    // at 0, 40, 80 and 120 ms are stored as 0, 120, 40, 80 and keep the keys 0, 40, 80, 120.
    const size_t group = size_t(bFrames) + 1;
    // The pictures before offset keep their places. The minimum keeps the copy inside a track
    // shorter than offset, for which the loop below then does not run.
    std::vector<TPlannedFrame> stored(frames.begin(), frames.begin() + std::min<std::ptrdiff_t>(offset, std::ptrdiff_t(frames.size())));
    for (size_t first = size_t(offset); first < frames.size(); first += group) {
        const size_t end = std::min(frames.size(), first + group);
        // A group cut short by the end of the track has no picture after its B-frames.
        const size_t bEnd = end - first == group ? end - 1 : end;
        // In a full group bEnd is the index of the closing picture, which goes in first; in a
        // short group it equals end, and the frames are copied in the order they have.
        if (bEnd != end)
            stored.push_back(frames[bEnd]);
        stored.insert(stored.end(), frames.begin() + std::ptrdiff_t(first), frames.begin() + std::ptrdiff_t(bEnd));
    }
    // Must run while frames is still in presentation order, because the time at place i is the
    // decode time of whatever is stored there. The keys thus ascend along the stored order, and
    // the later sort by key leaves that order alone.
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i].Key = frames[i].Time;
    frames = stored;
}

// A recording as text: tracks separated by ';', each "TYPE DURATION: FRAMES" with the type V, A or
// S and its DefaultDuration in milliseconds. FRAMES are "FROM-TO" (a frame every DefaultDuration
// from FROM, before TO), "TIME" (one frame) and "@TIME=DURATION" (the BlockDuration of the frame
// at TIME), all in milliseconds. The tracks are interleaved by time into the file. '|' appends a
// further stretch of the file holding the same tracks in the same order (where time goes back).
// bFrames reorders the pictures of each stretch as reorder() does.
void addLayout(TRecordingBuilder &builder, const QString &layout, int bFrames = 0, int offset = 0)
{
    // The builder must hold no tracks yet: the position of an entry in its stretch is used as the
    // track index.
    const QStringList stretches = layout.split(QLatin1Char('|'));
    for (int s = 0; s < stretches.size(); ++s) {
        std::vector<std::vector<TPlannedFrame>> tracks;
        const QStringList entries = stretches.at(s).split(QLatin1Char(';'));
        for (int k = 0; k < entries.size(); ++k) {
            // The text before the first colon is the type letter with the duration, as in
            // "A21.333333"; the rest is the frame list.
            const QString head = entries.at(k).section(QLatin1Char(':'), 0, 0).trimmed();
            const QString body = entries.at(k).section(QLatin1Char(':'), 1);
            // A head that starts with neither V nor A makes a subtitle track.
            const uint8_t type = head.startsWith(QLatin1Char('V')) ? VideoTrack : head.startsWith(QLatin1Char('A')) ? AudioTrack : SubtitleTrack;
            const int64_t duration = ms(head.mid(1).toDouble());
            // Only the first stretch creates tracks. Later stretches add frames to the same ones,
            // so a mismatch in type has to stop the run instead of putting pictures into a sound
            // track.
            if (s == 0)
                builder.AddTrack(type, duration);
            if (size_t(k) >= builder.Recording().Tracks.size() || builder.Recording().Tracks[size_t(k)]->TrackType != type)
                qFatal("layout stretch %d does not hold the tracks of the first", s);
            std::vector<TPlannedFrame> frames;
            // Collected first and applied after the loop, so that an "@" token may stand before or
            // after the frame it names.
            std::vector<std::pair<int64_t, int64_t>> blockDurations;
            for (const QString &token : body.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Tested before the range, and the range before the single time. As a plain token
                // with a '-' in it is read as a range, a layout cannot give a frame a negative
                // time; cases that need one fill the builder directly.
                if (token.startsWith(QLatin1Char('@'))) {
                    blockDurations.emplace_back(ms(token.mid(1).section(QLatin1Char('='), 0, 0).toDouble()),
                                                ms(token.section(QLatin1Char('='), 1).toDouble()));
                } else if (token.contains(QLatin1Char('-'))) {
                    const int64_t from = ms(token.section(QLatin1Char('-'), 0, 0).toDouble());
                    const int64_t to = ms(token.section(QLatin1Char('-'), 1).toDouble());
                    if (duration <= 0)
                        qFatal("layout gives frames every DefaultDuration to a track without one");
                    // Each time is a multiple of the duration, and TO itself is left out: "V40:
                    // 0-10000" gives 250 pictures, the last at 9960 ms and ending at 10000. With
                    // A21.333333 the last frame starts at 468 * 21.333333 = 9983.999844 ms and
                    // ends at 10005.333177, past TO.
                    for (int64_t n = 0; from + n * duration < to; ++n)
                        frames.push_back({size_t(k), from + n * duration, NoTime, from + n * duration});
                } else {
                    frames.push_back({size_t(k), ms(token.toDouble()), NoTime, ms(token.toDouble())});
                }
            }
            for (const auto &[time, blockDuration] : blockDurations) {
                // The match is exact to the nanosecond, so "@9960=10" needs a frame at precisely
                // 9960 ms. A miss ends the run, since a mistyped time would otherwise leave the
                // case testing something else.
                const auto frame = std::find_if(frames.begin(), frames.end(), [time = time](const TPlannedFrame &f) { return f.Time == time; });
                if (frame == frames.end())
                    qFatal("layout gives a BlockDuration to no frame");
                frame->BlockDuration = blockDuration;
            }
            // Sound and subtitles are stored in the order they are played; only pictures are
            // reordered.
            if (type == VideoTrack && bFrames > 0)
                reorder(frames, bFrames, offset);
            tracks.push_back(frames);
        }
        std::vector<TPlannedFrame> file;
        for (const auto &frames : tracks)
            file.insert(file.end(), frames.begin(), frames.end());
        // Sorted within one stretch and never across them, or time would no longer go back at a
        // '|'. The sort is stable, so frames with equal keys follow the order of the tracks in the
        // layout: at 0 ms the picture comes before the sound when V is listed first.
        std::stable_sort(file.begin(), file.end(), [](const TPlannedFrame &a, const TPlannedFrame &b) { return a.Key < b.Key; });
        for (const TPlannedFrame &frame : file)
            builder.AddFrame(frame.Track, frame.Time, frame.BlockDuration);
    }
}

// A gap as a row expects it. Removed may be less than End - Start: a hole from 10000 to 20000 ms
// with sound up to 15000 loses 5000.
struct TExpectedGap
{
    // Milliseconds.
    double Start;
    double End;
    double Removed;
    // The number of the track that plays on in the gap, counting from 1, or 0 when none keeps it.
    int KeptBy;
};
using TExpectedGaps = std::vector<TExpectedGap>;

// A time of a run, in milliseconds, and where the weld puts it.
struct TMapping
{
    // Index into the plan's runs, from 0. It is needed beside the time because two runs can both
    // contain the same time.
    int Run;
    double From;
    double To;
};
using TMappings = std::vector<TMapping>;

// Where time goes back, in milliseconds: the end of the last frame before, the first frame after.
using TBackJumps = std::vector<std::pair<double, double>>;

using TBuild = std::function<void(TRecordingBuilder &)>;

// Compares exact nanoseconds, and lists of different lengths are unequal because both ends are
// passed to std::equal.
bool sameGaps(const std::vector<TGap> &a, const std::vector<TGap> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TGap &x, const TGap &y) {
        return x.Start == y.Start && x.End == y.End && x.Removed == y.Removed && x.KeptBy == y.KeptBy;
    });
}

bool sameSpans(const std::vector<TWeldSpan> &a, const std::vector<TWeldSpan> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TWeldSpan &x, const TWeldSpan &y) {
        return x.Run == y.Run && x.Start == y.Start && x.End == y.End && x.Removed == y.Removed;
    });
}

}

// Qt Test stores the columns of a row as QVariant, so the types have to be registered before
// addColumn and QFETCH use them. The aliases also matter to the macro: the comma in the pair of
// TBackJumps would split its argument in two.
Q_DECLARE_METATYPE(TExpectedGaps)
Q_DECLARE_METATYPE(TMappings)
Q_DECLARE_METATYPE(TBackJumps)
Q_DECLARE_METATYPE(TBuild)

class tst_WeldPlan : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these by name through the meta-object: a slot ending in _data supplies the
    // rows for the slot named without that ending.
    void weld_data();
    void weld();
    void bFramesAreNoBackJump_data();
    void bFramesAreNoBackJump();
    void runsLaidEndToEnd_data();
    void runsLaidEndToEnd();
    void extremeValuesStayDefined_data();
    void extremeValuesStayDefined();
    void cancelStopsPromptly_data();
    void cancelStopsPromptly();
    void stopIsHeardThroughout();
    void outlook_data();
    void outlook();

private:
    // What one whole analysis of the large recording showed about how often PlanWeld calls the
    // Pump of its control.
    struct TLooks
    {
        // Zero means not measured, or that the analysis failed; the tests using it check for that
        // first.
        int64_t Count = 0;
        // Nanoseconds.
        int64_t Longest = 0;
        // From just before the call of PlanWeld to just after it, in nanoseconds.
        int64_t Whole = 0;
    };

    TRecording &largeRecording();
    const TLooks &fullAnalysisLooks();

    // Both members outlive a single test slot, so that millions of frames are built once and
    // analysed in full once for all rows.
    TRecordingBuilder FLarge;
    TLooks FLooks;
};

void tst_WeldPlan::weld_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int64_t>("timeUnit");
    QTest::addColumn<int64_t>("removed");
    QTest::addColumn<TExpectedGaps>("gaps");
    QTest::addColumn<TMappings>("mappings");

    // Holes of the tracks that overlap: only the time in which neither plays goes.
    QTest::newRow("picture 10-20 s, sound 15-25 s: 5 s removed, the sound keeps the rest")
        << "V40: 0-10000 20000-30000; A20: 0-15000 25000-30000" << Millisecond << ms(5000)
        << TExpectedGaps{{10000, 20000, 5000, 2}}
        << TMappings{{0, 9960, 9960}, {0, 12000, 12000}, {0, 15000, 15000}, {0, 17000, 15000}, {0, 20000, 15000},
                     {0, 22000, 17000}, {0, 24980, 19980}, {0, 25000, 20000}, {0, 29980, 24980}};
    // The picture is missing over 10-14 s and the sound over 12-16 s, so both are missing over
    // 12-14 s and 2 s go. A time inside the removed part maps to its start, 13000 to 12000, and
    // times after it move by the full 2000.
    QTest::newRow("picture 10-14 s, sound 12-16 s")
        << "V40: 0-10000 14000-30000; A20: 0-12000 16000-30000" << Millisecond << ms(2000)
        << TExpectedGaps{{10000, 14000, 2000, 2}}
        << TMappings{{0, 11000, 11000}, {0, 13000, 12000}, {0, 14000, 12000}, {0, 16000, 14000}};
    // Both are missing from 10020 to 13000 ms, which makes 2980. The sound reaches 20 ms into the
    // picture's hole, yet the gap is expected to count as kept by no track.
    QTest::newRow("3 s holes, the sound's a frame later")
        << "V40: 0-10000 13000-20000; A20: 0-10020 13020-20000" << Millisecond << ms(2980)
        << TExpectedGaps{{10000, 13000, 2980, 0}}
        << TMappings{{0, 10000, 10000}, {0, 11000, 10020}, {0, 13000, 10020}, {0, 13020, 10040}};
    QTest::newRow("3 s holes, the sound's a frame earlier")
        << "V40: 0-10000 13000-20000; A20: 0-9980 12980-20000" << Millisecond << ms(2980)
        << TExpectedGaps{{10000, 13000, 2980, 0}}
        << TMappings{{0, 9960, 9960}, {0, 12980, 10000}, {0, 13000, 10020}};
    // The picture at 15000 ms lasts until 15040, so the holes are 5000 and 4960 ms long, 9960
    // together. It moves to 10000 and the next one to 10040, right behind it.
    QTest::newRow("holes two apart: a stray frame between is content")
        << "V40: 0-10000 15000 20000-30000; A20: 0-10000 20000-30000" << Millisecond << ms(9960)
        << TExpectedGaps{{10000, 15000, 5000, 0}, {15040, 20000, 4960, 0}}
        << TMappings{{0, 15000, 10000}, {0, 20000, 10040}};

    // Sound over a frozen picture.
    QTest::newRow("sound through the picture's hole: kept")
        << "V40: 0-10000 20000-30000; A20: 0-30000" << Millisecond << int64_t(0)
        << TExpectedGaps{{10000, 20000, 0, 2}} << TMappings{{0, 15000, 15000}, {0, 25000, 25000}};
    // Tracks are numbered in layout order, so the picture is 1 and the two sounds are 2 and 3. The
    // sound without a hole is the third here, and the second in the row after.
    QTest::newRow("two sound tracks, the second through the hole")
        << "V40: 0-10000 20000-30000; A20: 0-12000 25000-30000; A20: 0-30000" << Millisecond << int64_t(0)
        << TExpectedGaps{{10000, 20000, 0, 3}} << TMappings{{0, 25000, 25000}};
    QTest::newRow("two sound tracks, the first through the hole")
        << "V40: 0-10000 20000-30000; A20: 0-30000; A20: 0-12000 25000-30000" << Millisecond << int64_t(0)
        << TExpectedGaps{{10000, 20000, 0, 2}} << TMappings{{0, 25000, 25000}};
    // Inside the picture's hole track 2 plays 10-13 s, which is 3 s, and track 3 plays 10-11 s and
    // 16-20 s, which is 5 s. Track 3 is therefore named as the keeper although track 2 stops
    // later. Neither plays over 13-16 s, and those 3 s go.
    QTest::newRow("two sound tracks in part: kept by the longer inside, not the later to stop")
        << "V40: 0-10000 20000-30000; A20: 0-13000 20000-30000; A20: 0-11000 16000-30000" << Millisecond << ms(3000)
        << TExpectedGaps{{10000, 20000, 3000, 3}}
        << TMappings{{0, 13000, 13000}, {0, 14000, 13000}, {0, 16000, 13000}, {0, 20000, 17000}};
    QTest::newRow("no picture: the first sound track holds the gaps")
        << "A20: 0-10000 20000-30000; A20: 0-30000" << Millisecond << int64_t(0)
        << TExpectedGaps{{10000, 20000, 0, 2}} << TMappings{{0, 20000, 20000}};

    // The tolerance.
    QTest::newRow("hole equal to the tolerance stays")
        << "V40: 0-10000 10500-20000; A20: 0-10000 10500-20000" << Millisecond << int64_t(0)
        << TExpectedGaps{} << TMappings{{0, 10500, 10500}};
    // Once a hole is over the tolerance all of its 520 ms go, not just the 20 above the limit.
    QTest::newRow("hole just over the tolerance goes")
        << "V40: 0-10000 10520-20000; A20: 0-10000 10520-20000" << Millisecond << ms(520)
        << TExpectedGaps{{10000, 10520, 520, 0}} << TMappings{{0, 10520, 10000}};

    // Whole units of the file's times only: the rest stays before the next frame.
    QTest::newRow("AAC frames, units of 1 ms")
        << "A21.333333: 0-10000 20000-30000" << Millisecond << ms(9994)
        << TExpectedGaps{{10005.333177, 20000, 9994, 0}}
        << TMappings{{0, 9983.999844, 9983.999844}, {0, 20000, 10006}, {0, 20021.333333, 10027.333333}};
    // The hole is 20000 - 10005.333177 = 9994.666823 ms. In units of 1 ms only 9994 can go, so the
    // row before has the next frame at 10006; in units of 1 ns all of it goes and the frames
    // touch.
    QTest::newRow("AAC frames, units of 1 ns")
        << "A21.333333: 0-10000 20000-30000" << int64_t(1) << ms(9994.666823)
        << TExpectedGaps{{10005.333177, 20000, 9994.666823, 0}} << TMappings{{0, 20000, 10005.333177}};
    // The last sound frame is cut to 10 ms and ends at 10010, leaving 9990 ms without either
    // track. The largest multiple of 100 in that is 9900, so the frame at 20000 lands on 10100.
    QTest::newRow("units of 100 ms")
        << "V40: 0-10000 20000-30000; A20: 0-10020 20000-30000 @10000=10" << 100 * Millisecond << ms(9900)
        << TExpectedGaps{{10000, 20000, 9900, 0}} << TMappings{{0, 20000, 10100}};

    // A frame plays for its block's duration only where that is shorter than its track's.
    QTest::newRow("BlockDurations holding the last frames over the hole do not fill it")
        << "V40: 0-10000 20000-30000 @9960=10040; A20: 0-10000 20000-30000 @9980=10020" << Millisecond << ms(10000)
        << TExpectedGaps{{10000, 20000, 10000, 0}} << TMappings{{0, 20000, 10000}};
    // The sound at 10000 ms ends at 10005 instead of 10020, so 20000 - 10005 = 9995 ms go.
    QTest::newRow("a short last sound frame ends early")
        << "V40: 0-10000 20000-30000; A20: 0-10020 20000-30000 @10000=5" << Millisecond << ms(9995)
        << TExpectedGaps{{10000, 20000, 9995, 0}} << TMappings{{0, 10000, 10000}, {0, 20000, 10005}};
    // The picture ends at 9960 + 10 = 9970, where the gap starts, but the sound plays until 9980.
    // What goes is therefore 20000 - 9980 = 10020 ms, out of a gap 10030 long.
    QTest::newRow("a short last picture starts the gap early")
        << "V40: 0-10000 20000-30000 @9960=10; A20: 0-9980 20000-30000" << Millisecond << ms(10020)
        << TExpectedGaps{{9970, 20000, 10020, 0}} << TMappings{{0, 20000, 9980}};

    // Subtitles come and go.
    QTest::newRow("a subtitle inside the hole neither fills nor keeps it")
        << "S0: 11000 @11000=8000; V40: 0-10000 20000-30000; A20: 0-10000 20000-30000" << Millisecond << ms(10000)
        << TExpectedGaps{{10000, 20000, 10000, 0}}
        << TMappings{{0, 11000, 10000}, {0, 20000, 10000}, {0, 25000, 15000}};
    QTest::newRow("subtitles far apart make no hole")
        << "V40: 0-30000; A20: 0-30000; S0: 1000 25000" << Millisecond << int64_t(0) << TExpectedGaps{}
        << TMappings{{0, 25000, 25000}};
}

void tst_WeldPlan::weld()
{
    QFETCH(QString, layout);
    QFETCH(int64_t, timeUnit);
    QFETCH(int64_t, removed);
    QFETCH(TExpectedGaps, gaps);
    QFETCH(TMappings, mappings);

    TRecordingBuilder builder(timeUnit);
    addLayout(builder, layout);
    TAnalysisResult result;
    QVERIFY(PlanWeld(builder.Recording(), Tolerance, {}, result));
    QCOMPARE(result.Plan.Runs.size(), size_t(1));
    QCOMPARE(result.Plan.RemovedTime(), removed);
    // A time moved by a fraction of a unit could not be written exactly in the file's units, so
    // each span on its own has to be a whole number of them, not just the total.
    for (const TWeldSpan &span : result.Plan.Spans)
        QCOMPARE(span.Removed % std::max<int64_t>(1, timeUnit), int64_t(0));
    QCOMPARE(result.Gaps.size(), gaps.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
        const TGap &gap = result.Gaps[i];
        // QCOMPARE is fuzzy for doubles, which absorbs the conversion to milliseconds. The exact
        // check in nanoseconds is that of RemovedTime() above and of the mappings below.
        QCOMPARE(double(gap.Start) / 1e6, gaps[i].Start);
        QCOMPARE(double(gap.End) / 1e6, gaps[i].End);
        QCOMPARE(double(gap.Removed) / 1e6, gaps[i].Removed);
        QCOMPARE(gap.KeptBy, gaps[i].KeptBy);
        // Each keeper in the rows is a sound track, so the expected type follows from whether
        // there is a keeper at all.
        QCOMPARE(gap.KeptByType, gaps[i].KeptBy == 0 ? uint8_t(0) : AudioTrack);
        // Partly kept needs both a keeper and something removed: true for 5000 removed out of
        // 10000, false for sound through the whole hole.
        QCOMPARE(gap.IsPartlyKept(), gaps[i].KeptBy != 0 && gaps[i].Removed > 0);
    }
    for (const TMapping &mapping : mappings)
        QCOMPARE(result.Plan.Map(mapping.Run, ms(mapping.From)), ms(mapping.To));
}

void tst_WeldPlan::bFramesAreNoBackJump_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("bFrames");
    // The first picture of the first group of B-frames: where the hole falls in a group.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("gapCount");

    // Without a hole the only steps back are those of the stored order. With two B-frames the
    // pictures run 0, 120, 40, 80 ms and so step back by 80; with seven the first group starts
    // 280, 0. Both are far over the tolerance of 10 ms used here, and still no back jump may be
    // found.
    const QString steady = QStringLiteral("V40: 0-10000; A20: 0-10000");
    QTest::newRow("two B-frames, smallest tolerance") << steady << 10 << 2 << 1 << 0;
    QTest::newRow("seven B-frames, smallest tolerance") << steady << 10 << 7 << 0 << 0;
    // Pictures 0-10000 ms, then from 20000: the picture after the hole is stored before the
    // B-frames shown before it.
    const QString hole = QStringLiteral("V40: 0-10040 20000-30000; A20: 0-10040 20000-30000");
    // Pictures 0 to 250 lie before the hole and 251 is at 20000 ms. With groups of three from 0,
    // one group holds 249, 250 and 251 and is stored as 20000, 9960, 10000: ten seconds back in
    // file order.
    QTest::newRow("hole between two B-frames and their picture") << hole << Tolerance << 2 << 0 << 1;
    // Moving the groups by one puts 250, 251 and 252 together, stored as 20040, 10000, 20000, so
    // the hole lies between the two B-frames.
    QTest::newRow("hole between two B-frames") << hole << Tolerance << 2 << 1 << 1;
    // Groups of four from 2 put 250 to 253 together, stored as 20080, 10000, 20000, 20040.
    QTest::newRow("hole after the first of three B-frames") << hole << Tolerance << 3 << 2 << 1;
    QTest::newRow("hole amid B-frames, sound goes on")
        << "V40: 0-10040 20000-30000; A20: 0-30000" << Tolerance << 3 << 2 << 1;
}

// Stored in decode order, a recording gives the plan it gives in presentation order.
void tst_WeldPlan::bFramesAreNoBackJump()
{
    QFETCH(QString, layout);
    QFETCH(int, tolerance);
    QFETCH(int, bFrames);
    QFETCH(int, offset);
    QFETCH(int, gapCount);

    TRecordingBuilder shown;
    addLayout(shown, layout);
    TRecordingBuilder stored;
    addLayout(stored, layout, bFrames, offset);
    // Guards the case itself: if reordering had left the pictures in order, both plans would agree
    // without showing anything.
    QVERIFY(!std::is_sorted(stored.Recording().Tracks[0]->Times.begin(), stored.Recording().Tracks[0]->Times.end()));
    TAnalysisResult expected;
    QVERIFY(PlanWeld(shown.Recording(), tolerance, {}, expected));
    TAnalysisResult result;
    QVERIFY(PlanWeld(stored.Recording(), tolerance, {}, result));

    QCOMPARE(result.Plan.Runs.size(), size_t(1));
    QVERIFY(result.BackJumps.empty());
    QCOMPARE(int(result.Gaps.size()), gapCount);
    QVERIFY(sameGaps(result.Gaps, expected.Gaps));
    QVERIFY(sameSpans(result.Plan.Spans, expected.Plan.Spans));
    // The two recordings hold the same times in different stored orders, so equality also requires
    // WeldedTrackTimes to list them in an order that does not depend on storage.
    for (size_t track = 0; track < stored.Recording().Tracks.size(); ++track)
        QCOMPARE(WeldedTrackTimes(stored.Recording(), result, track), WeldedTrackTimes(shown.Recording(), expected, track));
}

void tst_WeldPlan::runsLaidEndToEnd_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("runs");
    QTest::addColumn<TBackJumps>("backJumps");
    QTest::addColumn<TMappings>("mappings");

    // The last frames before the jump start at 9960 and 9980 ms and end at 10000, so the second
    // run is laid from there: its time 0 maps to 10000 and 4960 to 14960.
    QTest::newRow("clock restarts at 0")
        << "V40: 0-10000; A20: 0-10000 | V40: 0-5000; A20: 0-5000" << 2 << TBackJumps{{10000, 0}}
        << TMappings{{0, 9960, 9960}, {1, 0, 10000}, {1, 4960, 14960}};
    QTest::newRow("clock goes back by 2 s")
        << "V40: 0-10000; A20: 0-10000 | V40: 8000-12000; A20: 8000-12000" << 2 << TBackJumps{{10000, 8000}}
        << TMappings{{1, 8000, 10000}, {1, 11960, 13960}};
    // Time steps back by 300 ms from the end of the last frame, under the tolerance of 500. The
    // two stretches stay one run and their times are left as they are.
    QTest::newRow("back by less than the tolerance: one run")
        << "V40: 0-10000; A20: 0-10000 | V40: 9700-12000; A20: 9700-12000" << 1 << TBackJumps{}
        << TMappings{{0, 9700, 9700}, {0, 11960, 11960}};
    // The removed hole shortens the first run: 10000 - 2000 = 8000, which is where the second run
    // begins.
    QTest::newRow("a hole before the jump")
        << "V40: 0-4000 6000-10000; A20: 0-4000 6000-10000 | V40: 0-5000; A20: 0-5000" << 2 << TBackJumps{{10000, 0}}
        << TMappings{{0, 6000, 4000}, {1, 0, 8000}, {1, 2000, 10000}};
    // A hole is also removed within a later run: 4000 maps to 10000 + 4000 - 2000 = 12000.
    QTest::newRow("a hole after the jump")
        << "V40: 0-10000; A20: 0-10000 | V40: 0-2000 4000-6000; A20: 0-2000 4000-6000" << 2 << TBackJumps{{10000, 0}}
        << TMappings{{1, 1960, 11960}, {1, 4000, 12000}};
    QTest::newRow("sound first after the jump: the picture follows its own last frame")
        << "V40: 0-10000; A20: 0-10000 | V40: 40-5000; A20: 0-5000" << 2 << TBackJumps{{10000, 0}}
        << TMappings{{1, 0, 10000}, {1, 40, 10040}};
    // The run starts after whichever track ends last before the jump, here the picture at 10040,
    // or that picture would overlap the next.
    QTest::newRow("picture last before the jump: the run starts after it")
        << "V40: 0-10040; A20: 0-10000 | V40: 0-5000; A20: 0-5000" << 2 << TBackJumps{{10040, 0}}
        << TMappings{{1, 0, 10040}};
    QTest::newRow("an hour back")
        << "V40: 3600000-3610000; A20: 3600000-3610000 | V40: 0-5000; A20: 0-5000" << 2 << TBackJumps{{3610000, 0}}
        << TMappings{{0, 3600000, 3600000}, {1, 0, 3610000}};
    // Runs add up: 10000 of the first and 5000 of the second put time 1000 of the third at 15000.
    // The back jumps are given in the file's own times, hence 5000 to 1000 for the second.
    QTest::newRow("three runs")
        << "V40: 0-10000; A20: 0-10000 | V40: 0-5000; A20: 0-5000 | V40: 1000-2000; A20: 1000-2000" << 3
        << TBackJumps{{10000, 0}, {5000, 1000}} << TMappings{{1, 0, 10000}, {2, 1000, 15000}, {2, 1960, 15960}};
}

void tst_WeldPlan::runsLaidEndToEnd()
{
    QFETCH(QString, layout);
    QFETCH(int, runs);
    QFETCH(TBackJumps, backJumps);
    QFETCH(TMappings, mappings);

    TRecordingBuilder builder;
    addLayout(builder, layout);
    TAnalysisResult result;
    QVERIFY(PlanWeld(builder.Recording(), Tolerance, {}, result));
    QCOMPARE(int(result.Plan.Runs.size()), runs);
    QCOMPARE(result.BackJumps.size(), backJumps.size());
    for (size_t i = 0; i < backJumps.size(); ++i) {
        // End and Next are times as the file has them, not times in the weld.
        QCOMPARE(double(result.BackJumps[i].End) / 1e6, backJumps[i].first);
        QCOMPARE(double(result.BackJumps[i].Next) / 1e6, backJumps[i].second);
    }
    for (const TMapping &mapping : mappings)
        QCOMPARE(result.Plan.Map(mapping.Run, ms(mapping.From)), ms(mapping.To));
    // Each track goes on after the jump no earlier than its own last frame before it ends.
    for (size_t track = 0; track < builder.Recording().Tracks.size(); ++track) {
        const TTrack &source = *builder.Recording().Tracks[track];
        const std::vector<size_t> &starts = result.RunStarts[track];
        // NoTime is the lowest value, so the first run that has frames passes the comparison
        // below.
        int64_t previousEnd = NoTime;
        // starts holds frame indices into the track, with one entry more than there are runs, so
        // that run r covers the frames from starts[r] up to starts[r + 1].
        for (size_t run = 0; run + 1 < starts.size(); ++run) {
            // Taken as minimum and maximum over the mapped times, so the check does not rely on
            // the frames being stored in time order.
            int64_t first = Latest;
            int64_t last = NoTime;
            for (size_t frame = starts[run]; frame < starts[run + 1]; ++frame) {
                first = std::min(first, result.Plan.Map(int(run), source.Times[frame]));
                last = std::max(last, result.Plan.Map(int(run), source.Times[frame]));
            }
            // A track may have no frame in a run. previousEnd is then left alone, and the next run
            // with frames is checked against the last one that had some.
            if (last == NoTime)
                continue;
            QVERIFY2(first >= previousEnd, qPrintable(QStringLiteral("track %1, run %2").arg(track).arg(run)));
            previousEnd = last + source.FrameDuration;
        }
    }
}

void tst_WeldPlan::extremeValuesStayDefined_data()
{
    QTest::addColumn<TBuild>("build");
    QTest::addColumn<int>("tolerance");
    // The track that keeps the first gap, -1 where that is not the point.
    QTest::addColumn<int>("keptBy");

    // Pictures and sound, four frames from first and four from second, a step apart.
    const auto both = [](int64_t first, int64_t step, int64_t second) {
        // Captures by value, since the builder function runs in the test slot after this one has
        // returned and its arguments are gone.
        return [=](TRecordingBuilder &b) {
            const size_t video = b.AddTrack(VideoTrack, step);
            const size_t audio = b.AddTrack(AudioTrack, step);
            for (const int64_t start : {first, second}) {
                for (int64_t i = 0; i < 4; ++i) {
                    // Saturating, so that the test does not overflow while building the input:
                    // with a step of Latest, a plain 2 * step would already be undefined.
                    b.AddFrame(video, saturatingAdd(start, saturatingMul(i, step)));
                    b.AddFrame(audio, saturatingAdd(start, saturatingMul(i, step)));
                }
            }
        };
    };
    const int64_t frame = 40 * Millisecond;
    // The last of the four frames starts 120 ms after the second start and ends at 160, which
    // leaves 40 ms before Latest.
    QTest::newRow("times just before the latest") << TBuild(both(Latest - 3000 * Millisecond, frame, Latest - 200 * Millisecond)) << Tolerance << -1;
    QTest::newRow("times just after the earliest") << TBuild(both(Earliest, frame, Earliest + 3000 * Millisecond)) << Tolerance << -1;
    // The distance between the two groups is nearly 2^64 ns, about twice what an int64_t can hold,
    // so a plain End - Start would overflow.
    QTest::newRow("a hole over the whole range") << TBuild(both(Earliest, frame, Latest - 200 * Millisecond)) << Tolerance << -1;
    QTest::newRow("frames as long as time") << TBuild(both(-1000 * Millisecond, Latest, 0)) << Tolerance << -1;
    // 2147483647 ms are about 2.1e15 ns: that fits in 64 bits but not in 32, and the hole is still
    // far wider.
    QTest::newRow("the widest tolerance") << TBuild(both(Earliest, frame, Latest - 200 * Millisecond)) << std::numeric_limits<int32_t>::max() << -1;
    QTest::newRow("no tolerance") << TBuild(both(Earliest, frame, Latest - 200 * Millisecond)) << 0 << -1;
    // From -4.7e18 to 4.7e18 are 9.4e18 ns, just more than the 9.22e18 of Latest, while each sound
    // frame claims to last as long as Latest.
    QTest::newRow("a hole over the whole range kept by the longest sound") << TBuild([](TRecordingBuilder &b) {
        const size_t video = b.AddTrack(VideoTrack, 40 * Millisecond);
        const size_t audio = b.AddTrack(AudioTrack, Latest);
        b.AddFrame(video, -4700000000000000000);
        b.AddFrame(audio, -4700000000000000000);
        b.AddFrame(audio, 0);
        b.AddFrame(video, 4700000000000000000);
        b.AddFrame(audio, 4700000000000000000);
    }) << Tolerance << -1;
    // The two tracks take the durations in opposite order, so both meet the longest, negative and
    // zero ones, at ordinary times for the picture and at the very start of the range for the
    // sound. NoTime + 1 is the lowest duration that can be given, as AddFrame() takes NoTime to
    // mean none.
    QTest::newRow("BlockDurations of the extremes") << TBuild([](TRecordingBuilder &b) {
        const size_t video = b.AddTrack(VideoTrack, 40 * Millisecond);
        const size_t audio = b.AddTrack(AudioTrack, 0);
        const int64_t durations[] = {Latest, NoTime + 1, -1, 0, Latest};
        for (int i = 0; i < 5; ++i) {
            b.AddFrame(video, i * 40 * Millisecond, durations[i]);
            b.AddFrame(audio, saturatingAdd(Earliest, i), durations[4 - i]);
        }
        b.AddFrame(video, Latest, Latest);
        b.AddFrame(audio, Latest, NoTime + 1);
    }) << Tolerance << -1;
    // Rounding to whole units divides by the unit. In C++ dividing by 0 is undefined, and so is
    // dividing the lowest value by -1.
    for (const int64_t unit : {int64_t(0), int64_t(-1), NoTime, Latest}) {
        QTest::addRow("time unit %lld", static_cast<long long>(unit)) << TBuild([unit, both](TRecordingBuilder &b) {
            b.Recording().TimeUnit = unit;
            both(0, 40 * Millisecond, 1000 * Millisecond)(b);
        }) << Tolerance << -1;
    }
    // The last group starts 100 ms before Latest and its third frame 80 ms later, so a plain
    // addition of its 40 ms would pass the end of the range.
    QTest::newRow("time going back from the latest to the earliest") << TBuild([](TRecordingBuilder &b) {
        const size_t video = b.AddTrack(VideoTrack, 40 * Millisecond);
        const size_t audio = b.AddTrack(AudioTrack, 40 * Millisecond);
        for (const int64_t start : {Latest - 200 * Millisecond, Earliest, Latest - 100 * Millisecond}) {
            for (int i = 0; i < 3; ++i) {
                b.AddFrame(video, start + i * 40 * Millisecond);
                b.AddFrame(audio, start + i * 40 * Millisecond);
            }
        }
    }) << Tolerance << -1;
    // NoTime stands both at the start and between ordinary times, so it is met as a first frame
    // and as a step back.
    QTest::newRow("frames at the lowest value, which is no time") << TBuild([](TRecordingBuilder &b) {
        const size_t video = b.AddTrack(VideoTrack, 40 * Millisecond);
        const size_t audio = b.AddTrack(AudioTrack, 0);
        for (const int64_t time : {NoTime, int64_t(0), 40 * Millisecond, NoTime, 2000 * Millisecond}) {
            b.AddFrame(video, time);
            b.AddFrame(audio, time, NoTime + 1);
        }
    }) << Tolerance << -1;
    // Neither track has a default duration, and the distances between frames range from half the
    // int64_t range to all of it, so there is no usable step to derive one from.
    QTest::newRow("steps as long as time, without a default duration") << TBuild([](TRecordingBuilder &b) {
        const size_t video = b.AddTrack(VideoTrack, 0);
        const size_t subtitles = b.AddTrack(SubtitleTrack, 0);
        for (const int64_t time : {Earliest, int64_t(0), Latest, Earliest, Latest}) {
            b.AddFrame(video, time);
            b.AddFrame(subtitles, time, Latest);
        }
    }) << Tolerance << -1;
}

// Nothing here is a recording, but the plan holds: no undefined arithmetic (a sanitizer's build
// aborts on any), every span removes what lies in it at most, and every frame has a place.
void tst_WeldPlan::extremeValuesStayDefined()
{
    QFETCH(TBuild, build);
    QFETCH(int, tolerance);
    QFETCH(int, keptBy);

    TRecordingBuilder builder;
    build(builder);
    TRecording &recording = builder.Recording();
    TAnalysisResult result;
    QVERIFY(PlanWeld(recording, tolerance, {0, Latest}, result));
    for (const TWeldSpan &span : result.Plan.Spans) {
        QVERIFY(span.Start < span.End);
        QVERIFY(span.Removed >= 0);
        // A span can be longer than an int64_t holds, as in the row with a hole over the whole
        // range; the saturating difference keeps the check itself defined.
        QVERIFY(span.Removed <= saturatingSub(span.End, span.Start));
    }
    QVERIFY(result.Plan.RemovedTime() >= 0);
    if (keptBy >= 0) {
        QVERIFY(!result.Gaps.empty());
        QCOMPARE(result.Gaps.front().KeptBy, keptBy);
    }
    for (const TGap &gap : result.Gaps) {
        QVERIFY(gap.Start <= gap.End);
        QVERIFY(gap.Removed >= 0);
        QVERIFY(gap.Removed <= gap.Length());
    }
    // Counts instead of comparing times: frames without a sensible time must still get a place,
    // one for each.
    for (size_t track = 0; track < recording.Tracks.size(); ++track)
        QCOMPARE(WeldedTrackTimes(recording, result, track).size(), recording.Tracks[track]->Times.size());
    // The results are dropped on purpose. The calls run the arithmetic at the ends of each run and
    // at the ends of the range, for a build that aborts on undefined behaviour.
    for (const TWeldPlan::TRun &run : result.Plan.Runs) {
        for (const int64_t time : {run.Start, run.End, Earliest, Latest, NoTime})
            result.Plan.Map(result.Plan.RunOf(time), time);
    }
}

// Twelve hours of pictures, sound and a subtitle a minute, with a 1 s hole in both every five
// minutes and in the picture alone every seven: three million frames.
TRecording &tst_WeldPlan::largeRecording()
{
    TRecording &recording = FLarge.Recording();
    // Tracks double as the sign that the recording is built; later calls return it as it is.
    if (!recording.Tracks.empty())
        return recording;
    const int64_t frame = 40 * Millisecond;
    const int64_t sound = 21333333;
    const int64_t end = int64_t(12) * 3600 * 1000 * Millisecond;
    // The shared holes take the seconds 150, 450, 750 and so on, those of the picture alone 200,
    // 620, 1040. The two series never meet: the first leaves 30 when divided by 60, the second 20.
    const auto inHole = [](int64_t time, bool picture) {
        const int64_t second = time / (1000 * Millisecond);
        return second % 300 == 150 || (picture && second % 420 == 200);
    };
    const size_t video = FLarge.AddTrack(VideoTrack, frame);
    const size_t audio = FLarge.AddTrack(AudioTrack, sound);
    const size_t subtitles = FLarge.AddTrack(SubtitleTrack, 0);
    // About 1.08 million pictures, 2.02 million sound frames and 720 subtitles, so the list does
    // not have to grow while it is filled.
    recording.Order.reserve(3200000);
    // Despite the names these are the running times of the two tracks in nanoseconds, not counts.
    int64_t pictures = 0;
    int64_t samples = 0;
    while (pictures < end || samples < end) {
        // The track that is behind goes next, the picture first on a tie, so the file is
        // interleaved in time order. The smaller of the two is below end whenever the loop runs,
        // so no frame starts at or after it.
        if (pictures <= samples) {
            if (!inHole(pictures, true))
                FLarge.AddFrame(video, pictures);
            // A minute is a whole number of 40 ms steps, so the picture clock hits each one
            // exactly. This stands outside the check for a hole, as does the advance of the clock,
            // which is what leaves the hole in the times.
            if (pictures % (60000 * Millisecond) == 0)
                FLarge.AddFrame(subtitles, pictures, 2000 * Millisecond);
            pictures += frame;
        } else {
            if (!inHole(samples, false))
                FLarge.AddFrame(audio, samples);
            samples += sound;
        }
    }
    return recording;
}

// A whole analysis of the large recording, timing each look at the control.
const tst_WeldPlan::TLooks &tst_WeldPlan::fullAnalysisLooks()
{
    if (FLooks.Count > 0)
        return FLooks;
    TRecording &recording = largeRecording();
    std::vector<std::chrono::steady_clock::time_point> looks;
    // Room set aside in advance keeps reallocation out of the first 4096 measured intervals.
    looks.reserve(1 << 12);
    TRunControl control;
    control.Pump = [&looks] { looks.push_back(std::chrono::steady_clock::now()); };
    TAnalysisResult result;
    // One stamp before the call and one after it make the stretches to the first look and from the
    // last one count towards Longest.
    looks.push_back(std::chrono::steady_clock::now());
    const bool finished = PlanWeld(recording, Tolerance, {}, result, &control);
    looks.push_back(std::chrono::steady_clock::now());
    // On failure FLooks stays zero, which makes the callers' check of Count fail and lets the next
    // call try again.
    if (!finished || result.Plan.Spans.empty())
        return FLooks;
    for (size_t i = 1; i < looks.size(); ++i)
        FLooks.Longest = std::max<int64_t>(FLooks.Longest, std::chrono::duration_cast<std::chrono::nanoseconds>(looks[i] - looks[i - 1]).count());
    FLooks.Whole = std::chrono::duration_cast<std::chrono::nanoseconds>(looks.back() - looks.front()).count();
    // The stamps taken before and after the call are not looks.
    FLooks.Count = int64_t(looks.size()) - 2;
    return FLooks;
}

void tst_WeldPlan::cancelStopsPromptly_data()
{
    // Which look at the control sees the stop, as a share of those of a whole analysis: 0 before
    // it starts, 1 its last.
    QTest::addColumn<double>("share");
    // The stop comes from another thread, as the window's Stop button gives it, rather than
    // from the job's own look.
    QTest::addColumn<bool>("fromAnotherThread");
    QTest::newRow("before it starts") << 0.0 << false;
    // A share this small rounds to 0 looks, and the test then raises it to 1, whatever the size of
    // the whole count.
    QTest::newRow("at its first look") << 1e-9 << false;
    QTest::newRow("halfway") << 0.5 << false;
    QTest::newRow("at its last look") << 1.0 << false;
    QTest::newRow("from another thread, at its first look") << 1e-9 << true;
    QTest::newRow("from another thread, halfway") << 0.5 << true;
}

void tst_WeldPlan::cancelStopsPromptly()
{
    QFETCH(double, share);
    QFETCH(bool, fromAnotherThread);
    TRecording &recording = largeRecording();
    QVERIFY(recording.FrameCount() > 3000000);
    const TLooks &whole = fullAnalysisLooks();
    QVERIFY(whole.Count > 0);
    // Count of the look at which to stop. With 400 looks, 0.5 gives 200 and 1.0 gives 400; any
    // share above 0 gives at least 1, which keeps 0 for a stop set before the start.
    const int64_t target = std::max<int64_t>(share > 0 ? 1 : 0, std::llround(share * double(whole.Count)));

    TRunControl control;
    // Atomic because the job's thread and the test's thread both use them.
    std::atomic<int64_t> looks{0};
    std::atomic<int64_t> stoppedAt{0};
    const auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
    // Runs on the job's thread. It counts each look in both modes, but sets the stop itself only
    // when no other thread is to do so.
    control.Pump = [&] {
        if (++looks == target && !fromAnotherThread) {
            // The time is taken before the flag is set, so the measured wait cannot come out
            // shorter than the real one.
            stoppedAt = now();
            control.Cancel = true;
        }
    };
    if (target == 0) {
        stoppedAt = now();
        control.Cancel = true;
    }
    TAnalysisResult result;
    bool finished = true;
    std::thread job([&] { finished = PlanWeld(recording, Tolerance, {}, result, &control); });
    if (fromAnotherThread) {
        // Ends only when the job has looked target times, and target is at most the number of
        // looks counted in a whole analysis of the same recording.
        while (looks < target)
            std::this_thread::yield();
        // The job runs on meanwhile, so looks may have passed target by the time the flag is set.
        stoppedAt = now();
        control.Cancel = true;
    }
    // finished and result are plain variables written by the job's thread; joining first is what
    // makes it valid to read them here.
    job.join();
    // stoppedAt holds ticks of the steady clock, whose length depends on the platform, so the
    // difference goes through the clock's own duration type.
    const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::duration(now() - stoppedAt)).count();
    QVERIFY(!finished);
    QVERIFY(looks <= whole.Count);
    QVERIFY2(waited < 1000 * Millisecond, qPrintable(QStringLiteral("stopped %1 ms after the stop").arg(waited / Millisecond)));
}

// No step of the analysis goes on long without a look at the control, from the start to the first
// look and from the last to the end included.
void tst_WeldPlan::stopIsHeardThroughout()
{
    // Uses the measurement cancelStopsPromptly() uses, taking it here if that test has not run.
    const TLooks &looks = fullAnalysisLooks();
    QVERIFY(looks.Count > 0);
    qInfo("%lld looks in %.1f ms, the longest stretch without one %.1f ms", static_cast<long long>(looks.Count),
          double(looks.Whole) / 1e6, double(looks.Longest) / 1e6);
    QVERIFY(looks.Longest < 1000 * Millisecond);
}

// What a repair would do, told the same way to every front end.
void tst_WeldPlan::outlook_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("repairable");
    QTest::addColumn<bool>("refused");

    // The layouts in turn: no hole, a hole of 3 s in both tracks, sound through the whole hole,
    // silence in 15-20 s of it, a step back of 3 s, and a hole followed by a step back.
    const QString clean = QStringLiteral("V40: 0-10000; A20: 0-10000");
    const QString gap = QStringLiteral("V40: 0-10000 13000-20000; A20: 0-10000 13000-20000");
    const QString kept = QStringLiteral("V40: 0-10000 20000-30000; A20: 0-30000");
    const QString partly = QStringLiteral("V40: 0-10000 20000-30000; A20: 0-15000 25000-30000");
    const QString back = QStringLiteral("V40: 0-4000; A20: 0-4000 | V40: 1000-3000; A20: 1000-3000");
    const QString gapAndBack = QStringLiteral("V40: 0-4000 7000-8000; A20: 0-4000 7000-8000 | V40: 1000-3000; A20: 1000-3000");
    QTest::newRow("nothing wrong") << clean << false << "clean" << false << false;
    QTest::newRow("a gap in every track") << gap << false << "remove" << true << false;
    // Nothing can be removed here, so there is nothing to repair, which is not the same as a
    // refusal: Refused stays false.
    QTest::newRow("sound over a frozen picture") << kept << false << "keep" << false << false;
    QTest::newRow("sound over part of the hole") << partly << false << "partly_keep" << true << false;
    QTest::newRow("time going back only") << back << false << "mend" << true << false;
    QTest::newRow("a gap, cut") << gap << true << "remove" << true << false;
    QTest::newRow("sound over a frozen picture, cut") << kept << true << "keep" << false << false;
    // The same layout is repairable by welding. Cutting is refused once time goes back, while the
    // verdict describes the recording and stays "mend".
    QTest::newRow("time going back, cut") << back << true << "mend" << false << true;
    // The gap decides the verdict, "remove", but the step back still makes the cut refused.
    QTest::newRow("a gap and time going back, cut") << gapAndBack << true << "remove" << false << true;
}

void tst_WeldPlan::outlook()
{
    QFETCH(QString, layout);
    QFETCH(bool, cut);
    QFETCH(QString, verdict);
    QFETCH(bool, repairable);
    QFETCH(bool, refused);

    TRecordingBuilder builder;
    addLayout(builder, layout);
    TAnalysisResult result;
    QVERIFY(PlanWeld(builder.Recording(), Tolerance, {}, result));
    // The outlook needs only the finished analysis and the mode, so one result could be judged for
    // both modes.
    const TRepairOutlook outlook = RepairOutlook(result, cut ? TRepairMode::Cut : TRepairMode::Weld);
    QCOMPARE(VerdictName(outlook.Verdict), verdict);
    QCOMPARE(outlook.Repairable, repairable);
    QCOMPARE(outlook.Refused, refused);
    // What does not run says why, in English and in the window's words.
    QCOMPARE(outlook.Reason.isEmpty(), repairable);
    QCOMPARE(outlook.Message.isEmpty(), repairable);
}

// Supplies main(). As the class with Q_OBJECT is declared in a source file, its generated moc code
// has to be included here, after the class.
QTEST_MAIN(tst_WeldPlan)

#include "tst_weldplan.moc"
