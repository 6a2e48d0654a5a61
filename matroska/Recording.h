#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// What a walk of a recording gives, whatever its container: every track's frames in the order the
// file holds them, with their times in nanoseconds, and what was found on the way. The walks of
// Matroska and of transport streams fill one, and the gap finding, the weld plan, the report and
// the repair's check all read it.

// "No time here": never a real timestamp, unlike 0.
constexpr int64_t NoTime = std::numeric_limits<int64_t>::min();

// The track types of Matroska's TrackType; a transport stream's streams are sorted into the same.
constexpr uint8_t VideoTrack = 1;
constexpr uint8_t AudioTrack = 2;
constexpr uint8_t SubtitleTrack = 17;

enum class TContainer { Matroska, WebM, TransportStream };

struct TTrack
{
    // The Matroska TrackNumber, or a transport stream's PID.
    int32_t TrackNumber = 0;
    uint8_t TrackType = 0;
    // mkvmerge's id of this track, -1 while it is not known.
    int MuxerId = -1;
    // The CodecID, or the name of a transport stream's stream type.
    QString Codec;
    // Nanoseconds, as the file gives it; 0 when absent.
    int64_t DefaultDuration = 0;
    // One frame's duration in nanoseconds: DefaultDuration, else the usual distance between the
    // track's frames. Set when the walk has ended.
    int64_t FrameDuration = 0;
    // Every frame's presentation time in nanoseconds, in the order of the file (decode order:
    // B-frames come before the frames they refer to).
    std::vector<int64_t> Times;
    // Where each frame stands in the file order of all tracks: its index in TRecording::Order.
    // Filled by TRecording::AddFrame.
    std::vector<uint32_t> Sequence;
    // The frames whose block gives a duration of its own (BlockDuration): their index in Times
    // and that duration in nanoseconds, in file order.
    std::vector<std::pair<uint32_t, int64_t>> BlockDurations;
    // Packets lost to broken continuity (transport streams), 0 for Matroska.
    int64_t LostPackets = 0;
    // The timestamp file written for this track, empty when none was.
    QString FileName;

    // Audio and video make the recording's time; subtitles and the rest come and go.
    bool Sparse() const { return TrackType != VideoTrack && TrackType != AudioTrack; }
};

struct TChapter
{
    int64_t Start = 0;
    // NoTime when the chapter gives no end.
    int64_t End = NoTime;
};

// Stops a walk or a repair, and hears how far it has come. Each job has its own; only its owner
// sets Cancel. Progress and Pump are called on the job's own thread.
struct TRunControl
{
    std::atomic<bool> Cancel{false};
    // Share of the work done, from 0 to 1; never goes back.
    std::function<void(double fraction)> Progress;
    // Called often while the job runs on the window's own thread, to keep it live; a job on a
    // worker thread leaves it empty.
    std::function<void()> Pump;

    bool Cancelled() const
    {
        if (Pump)
            Pump();
        return Cancel.load(std::memory_order_relaxed);
    }
};

struct TRecording
{
    QString FileName;
    TContainer Container = TContainer::Matroska;
    std::vector<std::unique_ptr<TTrack>> Tracks;
    // The index in Tracks of every frame, in the order the file holds them.
    std::vector<uint32_t> Order;
    std::vector<TChapter> Chapters;
    // The nanoseconds of one unit of the times the repaired file holds (Matroska's timestamp
    // scale): the weld removes whole units only.
    int64_t TimeUnit = 1;
    // The declared duration in nanoseconds, NoTime when the file gives none.
    int64_t DeclaredDuration = NoTime;
    // Matroska clusters; 0 for a transport stream.
    int64_t ClusterCount = 0;
    // Transport stream packets; 0 for Matroska.
    int64_t PacketCount = 0;
    // The file ends inside an element or a packet: a recording cut off while it was written.
    bool Incomplete = false;
    // Damaged bytes passed over to reach the next readable cluster or packet.
    int64_t SkippedBytes = 0;
    // Blocks of a track the file does not declare, passed over.
    int64_t UndeclaredBlocks = 0;

    // Records one frame of Tracks[track] at the end of the file order.
    void AddFrame(uint32_t track, int64_t time)
    {
        TTrack &target = *Tracks[track];
        target.Sequence.push_back(uint32_t(Order.size()));
        target.Times.push_back(time);
        Order.push_back(track);
    }
    int64_t FrameCount() const { return int64_t(Order.size()); }
    int64_t LostPackets() const
    {
        int64_t lost = 0;
        for (const auto &track : Tracks)
            lost += track->LostPackets;
        return lost;
    }
};
