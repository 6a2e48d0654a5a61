#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reads the EBML structure of a Matroska file, collects every frame's timestamp and finds the
// holes between the frames of its first video track. Nothing here raises or touches widgets:
// every operation reports failure as false, and the host (window, command line, tests) reaches
// the walk through the unit-wide values below.

// Unit-wide state. Plain values: one analysis or repair runs at a time, on one thread. The abort
// flags are atomic so that a signal handler may set them.
extern std::atomic<bool> AnalysisAborted;
// Set by the host to stop a repair; Repair clears it when it starts.
extern std::atomic<bool> RepairAborted;
extern bool OpenFailed;
extern int32_t CurrentTolerance;

// Called before every element the walk reads; the host keeps its window live here and may set
// AnalysisAborted. It is called very often: a window host throttles its own event processing.
extern std::function<void()> OnPumpMessages;
extern std::function<void(float percent)> OnAnalyseProgress;
// Once per gap, in milliseconds: timecode is the first frame after the hole, reference the end
// of the last frame before it. The host appends the gap with AddGap.
extern std::function<void(double timecode, double reference)> OnGapFound;
// Once per chunk of the muxer's output during a repair; false marks the repair as failed.
extern std::function<bool(const QByteArray &chunk)> OnMkvmergeOutput;

enum class TElementMKV {
    EBML, EBMLVersion, EBMLReadVersion, EBMLMaxIDLength, EBMLMaxSizeLength, DocType,
    DocTypeVersion, DocTypeReadVersion, Void, CRC32, Segment, SeekHead, Seek, SeekID,
    SeekPosition, Info, Duration, TimecodeScale, Cluster, Timecode, SilentTracks, Position,
    PrevSize, SimpleBlock, BlockGroup, Block, BlockAdditions, BlockDuration, ReferencePriority,
    ReferenceBlock, CodecState, DiscardPadding, Slices, Tracks, TrackEntry, TrackNumber, TrackUID,
    TrackType, DefaultDuration, Cues, Attachments, Chapters, Tags
};

constexpr int ElementCount = 43;
extern const char *const ElementIDs[ElementCount];

// An element identifier as upper-case hexadecimal text, two digits per byte as read, marker bits
// included ("1A45DFA3", "E7"). Held in place: reading one costs no allocation.
struct TElementID
{
    char Text[9] = {};

    bool operator==(const char *other) const;
    bool operator==(TElementMKV element) const { return *this == ElementIDs[int(element)]; }
    bool operator!=(TElementMKV element) const { return !(*this == element); }
};

// The lines of one "timecode format v2" file, kept as text in one buffer, each ended by '\n'
// in memory. Line 0 is the header.
class TTimestampLines
{
public:
    TTimestampLines();

    int Count() const { return FCount; }
    // Room for this many more lines, so that appending does not move the text again and again.
    void Reserve(int lines);
    // A time in milliseconds as mkvextract writes it: the whole milliseconds, then up to six
    // decimals without trailing zeros ("40", "23.219954", "116.09977").
    void AppendMilliseconds(double value);
    // The file: the header, then the other lines in ascending numeric order; CR LF after each.
    bool WriteTo(QIODevice &device) const;

private:
    QByteArray FText;
    int FCount = 1;
    // Whether the lines came in ascending order, as the walk's sorted times do.
    bool FAscending = true;
    double FLast = 0;
};

struct TTrack
{
    int32_t TrackNumber = 0;
    uint8_t TrackType = 0;
    // Nanoseconds, as the file gives it; 0 when absent.
    int64_t DefaultDuration = 0;
    QString FileName;
    // The highest block timestamp met, in the file's timecode units.
    int64_t LastTimestamp = 0;
    // Every frame's timestamp in milliseconds of the file's timeline, in presentation order
    // (ascending) once the walk has ended; the repair derives its timestamp files from these.
    std::vector<double> Times;
    // One frame's duration in milliseconds: the track's default duration, else the usual
    // distance between its frames.
    double FrameDuration = 0;
};

struct TGap
{
    // Start and End as MillisecondsToText, rounded to the millisecond.
    QString StartText;
    QString EndText;
    bool OverTolerance = false;
    // The hole itself in milliseconds of the file's timeline: the end of the last frame before
    // it and the first frame after it.
    double Start = 0;
    double End = 0;
    // The timecode, in milliseconds, of the cluster that holds the last frame before the hole:
    // where a repair that drops whole clusters starts dropping.
    double ClusterStart = 0;
};

// "start-end", wrapped in the markup's maroon colour when the gap is over the tolerance.
QString GapText(const TGap &gap);

// "--timestamps " for a muxer whose major version ("74.0.0.0") is 17 or more, else the older
// "--timecodes "; a muxer without a version counts as 0.
QString TimestampOption(const QByteArray &versionText);

// The muxer's list of parts to keep for the cut: the stretches between the gaps, each after the
// first appended to the one before. A stretch ends at the start of the cluster before the next
// hole and the next starts at the first frame after it, so the frames of that cluster are what
// is dropped. Empty stretches are left out, since the muxer refuses them.
QString RepairPartsText(const std::vector<TGap> &gaps);

// How a repair closes the holes. The weld keeps every frame and moves the frames after each hole
// back by its length, in every track alike; the cut has the muxer drop, before each hole, the
// cluster that holds the last frame before it, and join the rest: the frames of that cluster
// are lost, the frames after the hole keep their places relative to each other.
enum class TRepairMode { Weld, Cut };

// The frame times (milliseconds, ascending) of a track once the holes are closed: a frame after
// a hole moves back by the lengths of the holes before it, a frame inside one (a track that goes
// on while the first video track stops) to the hole's start. The order never changes.
std::vector<double> WeldedTimes(const std::vector<double> &times, const std::vector<TGap> &gaps);

// One muxer run, as a user would type it and as it is started: the same words, unquoted, with
// relative names resolved from the current folder, and never seen by a shell.
struct TRepairCommand
{
    QString Text;
    QString Program;
    QStringList Arguments;
};

// What the last good repair did, from the analysis of what it wrote.
struct TRepairResult
{
    // Empty time taken out of the recording, in milliseconds.
    double RemovedTime = 0;
    // Frames of every track, in the input and in the file written.
    int64_t FramesBefore = 0;
    int64_t FramesAfter = 0;
    // The file written, as the check after the repair read it: where its recording ends and the
    // Info's duration (milliseconds, 0 when unknown), whether it is cut off, and its gaps.
    bool Checked = false;
    double EndTime = 0;
    double Duration = 0;
    bool Incomplete = false;
    std::vector<TGap> Gaps;
};

// Device, inode, size and modification time: what tells that a name still leads to the same
// unchanged file.
struct TFileIdentity
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = -1;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;

    bool operator==(const TFileIdentity &other) const;
    bool operator!=(const TFileIdentity &other) const { return !(*this == other); }
};

// A read-only stream over one Matroska file and the primitives that read its EBML structure.
// Bytes come from a buffer under the file; Position() and SetPosition() are the logical
// positions, and moving past the end is not a failure (the next read is). The buffer is filled
// by what the walk needs: a few kilobytes at a head when the walk has just jumped over frame
// data, larger reads while it moves through small elements; nothing buffered is read twice.
class TFichierMKV
{
public:
    // Opens only a regular file: a folder, a named pipe or a device is refused at once, with
    // OpenError telling why.
    explicit TFichierMKV(const QString &fileName);
    virtual ~TFichierMKV();

    TFichierMKV(const TFichierMKV &) = delete;
    TFichierMKV &operator=(const TFichierMKV &) = delete;

    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t position) { FPosition = position; }
    int64_t Size() const { return FSize; }
    // Bytes read from the file so far, buffered or not.
    int64_t BytesRead() const { return FBytesRead; }

    bool ReadByte(uint8_t &value)
    {
        const uint64_t offset = uint64_t(FPosition - FBufferStart);
        if (offset >= uint64_t(FBufferLength) && !Refill())
            return false;
        value = uint8_t(FBuffer[FPosition - FBufferStart]);
        ++FPosition;
        return true;
    }
    bool ReadID(TElementID &id);
    // The size as the number it encodes; unknown, when given, tells whether every value bit was
    // set (the size of an element written before its end was known).
    bool ReadSize(uint64_t &size, bool *unknown = nullptr);
    bool ReadHeader(TElementID &id, uint64_t &size, bool *unknown = nullptr);
    bool ReadUnsigned(uint64_t size, uint64_t &value);
    bool ReadDuration(uint64_t size);
    bool Skip(uint64_t size);
    // On a match the position is the child's first data byte and foundSize, when given, its size.
    bool FindChild(const char *id, uint64_t size, uint64_t *foundSize = nullptr);

    QString FileName;
    // Why the file could not be opened; empty when it was.
    QString OpenError;
    float Duration = 0;
    int64_t TimecodeScale = 0;
    std::vector<std::unique_ptr<TTrack>> Tracks;
    std::vector<TGap> Gaps;
    int32_t GapCount = 0;
    int32_t ClusterCount = 0;
    // How far the recording goes, in milliseconds: the end of its latest frame.
    double EndTime = 0;
    // The file ends inside an element: a recording cut off while it was written.
    bool Incomplete = false;
    // Damaged bytes passed over to reach the next readable cluster, 0 when there were none.
    int64_t SkippedBytes = 0;

protected:
    // The open file's descriptor, -1 when it could not be opened.
    int FileHandle() const { return FHandle; }
    // Pumps the host, then tells whether the walk may go on.
    bool MayContinue() const;
    // The end of an element whose data starts here, kept within the signed range.
    int64_t EndOf(uint64_t size) const;
    // The stream failed (not the end of the file): nothing read after it can be trusted.
    bool ReadFailed() const { return FReadFailed; }

private:
    bool Refill();

    int FHandle = -1;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FBufferStart = 0;
    int FBufferLength = 0;
    // Where the last read from the file ended, and how much the next dense read fetches.
    int64_t FReadEnd = -1;
    int FDenseRead = 0;
    int64_t FBytesRead = 0;
    bool FReadFailed = false;
    std::unique_ptr<char[]> FBuffer;
};

class TAnalyseFichierMKV : public TFichierMKV
{
public:
    // Opens the file and notes which file it is, for the repair to check.
    explicit TAnalyseFichierMKV(const QString &fileName);
    ~TAnalyseFichierMKV() override;

    // Makes a folder of this analysis's own inside tempFolder, for its timestamp files: two
    // analyses of files of the same name never share them. An empty tempFolder means the user's
    // private one; tempFolder is made (closed to others) when missing and must be a real folder of
    // the user's that no one else can write. Empty, with the reason in
    // FailureReason, when it is refused. The folder goes with the analyser unless KeepOwnFolder.
    QString MakeOwnFolder(const QString &tempFolder);
    bool KeepOwnFolder = false;

    bool Analyse(const QString &tempFolder, int32_t tolerance);
    // Builds the record of a gap reported through OnGapFound and appends it to Gaps.
    void AddGap(double timecode, double reference);

    // Writes OutputFile, the analysed file with its holes closed, with the muxer. The muxer
    // writes under a temporary name beside OutputFile; the file gets its name only once it was
    // analysed and found without a hole over the tolerance, and nothing of it stays otherwise.
    // The timestamp files are made afresh from the analysis for every run and deleted after it.
    // Call after a successful Analyse, as often as needed.
    bool Repair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode = TRepairMode::Weld);
    // The muxer run that Repair starts, Option being one of TimestampOption's answers; the
    // tracks' timestamp files are the FileName of those that have one.
    TRepairCommand RepairCommand(const QString &OutputFile, const QString &MkvmergeFile,
                                 const QString &Option, TRepairMode Mode = TRepairMode::Weld) const;

    QString TempFolder;
    TTrack *CurrentTrack = nullptr;
    int64_t ClusterTimecode = 0;
    // Why the last Analyse failed, with the byte position where it did; empty after a success.
    QString FailureReason;
    // Why the last Repair failed, in English and in the window's French; empty after a success.
    QString RepairFailureReason;
    QString RepairFailureMessage;
    TRepairResult LastRepair;

private:
    // How a level's reading stopped short of its end, besides a plain failure: at bytes that
    // are no element, at an element running past the end of the file, or at the end of the file
    // inside an element.
    enum class TStop { None, Damaged, PastEnd, EndOfData };

    bool Fail(const QString &reason);
    bool FailHere(const QString &what);
    bool Stop(TStop stop, int64_t at);
    template <typename Visit>
    bool ReadChildren(uint64_t size, bool unknownSize, int level, const char *parent, Visit &&visit);
    bool ResyncAtNextCluster(int64_t limit);
    bool ClusterStartsAt(int64_t position);
    bool Walk();
    bool ReadSegment(uint64_t size, bool unknownSize);
    bool ReadInfo(uint64_t size);
    bool ReadTracks(uint64_t size);
    bool ReadTrackEntry(uint64_t size);
    bool ReadCluster(uint64_t size, bool unknownSize);
    bool ReadBlockGroup(uint64_t size);
    bool ReadClusterTimecode(uint64_t size);
    // Reads the head and the lace sizes of a SimpleBlock or Block ending at end; the caller
    // moves to the block's end.
    bool ReadBlock(int64_t end);
    bool ReadLaceSizes(uint8_t lacing, int frames, int64_t end, bool &valid);
    float ProgressPercent() const;
    TTrack *FindTrack(uint64_t number) const;
    int64_t ToNanoseconds(int64_t timecode) const;
    void FinishTracks();
    void FindGaps();
    // Where the timestamp file of the track at this index goes: "<base>_track<index>.txt" in the
    // analysis's temporary folder.
    QString TrackFileName(size_t index) const;
    bool WriteTimestampFiles();

    bool RunRepair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode);
    bool RepairFailed(const QString &reason, const QString &message);
    bool WriteRepairTimestampFiles(TRepairMode Mode);
    bool Verify(const QString &written, TRepairMode Mode);

    TFileIdentity FIdentity;
    QString FOwnFolder;
    TStop FStop = TStop::None;
    int64_t FStopAt = 0;
    // Every cluster's timecode in milliseconds, in file order.
    std::vector<double> FClusterTimes;
};
