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
#include <string>
#include <vector>

#include "matroska/InputFile.h"
#include "matroska/Recording.h"
#include "matroska/WeldPlan.h"

// Reads the EBML structure of a Matroska file (or hands a transport stream to its own walk),
// collects every frame's timestamp, finds the holes between the frames of its first video track
// and plans the weld. Nothing here raises or touches widgets: every operation reports failure as
// false. All state belongs to the objects: any number of files are analysed at once, on any
// threads, each stopped through its own TRunControl.

class TWeldPatch;

enum class TElementMKV {
    EBML, EBMLVersion, EBMLReadVersion, EBMLMaxIDLength, EBMLMaxSizeLength, DocType,
    DocTypeVersion, DocTypeReadVersion, Void, CRC32, Segment, SeekHead, Seek, SeekID,
    SeekPosition, Info, Duration, TimecodeScale, Cluster, Timecode, SilentTracks, Position,
    PrevSize, SimpleBlock, BlockGroup, Block, BlockAdditions, BlockDuration, ReferencePriority,
    ReferenceBlock, CodecState, DiscardPadding, Slices, Tracks, TrackEntry, TrackNumber, TrackUID,
    TrackType, DefaultDuration, Cues, Attachments, Chapters, Tags, CodecID, EditionEntry,
    ChapterAtom, ChapterTimeStart, ChapterTimeEnd
};

constexpr int ElementCount = 48;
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

// A time in whole nanoseconds as a "timecode format v2" file gives it in milliseconds, as
// mkvextract writes them: the whole milliseconds, then up to six decimals without trailing zeros
// ("40", "23.219954"). Writes into text, which holds 32 characters, and returns the end.
char *TimestampText(char *text, int64_t time);

// The lines of one "timecode format v2" file, kept as the file's text in one buffer, each ended
// by CR LF. Line 0 is the header; the times come in ascending order, as a track's sorted times.
class TTimestampLines
{
public:
    TTimestampLines();

    int Count() const { return FCount; }
    // Room for this many more lines, so that appending does not move the text again and again.
    void Reserve(int lines);
    // A time in whole nanoseconds, written as TimestampText writes it.
    void AppendNanoseconds(int64_t time);
    bool WriteTo(QIODevice &device) const;

private:
    std::string FText;
    int FCount = 1;
};

// Writes the "timecode format v2" file of these ascending times, for the analysis and the repair
// alike: a new file in place (never through a link), one that is there replaced whole, and none
// left half written.
bool WriteTimestampFile(const QString &fileName, const std::vector<int64_t> &times);

// "--timestamps " for a muxer whose major version ("74.0.0.0") is 17 or more, else the older
// "--timecodes "; a muxer without a version counts as 0.
QString TimestampOption(const QByteArray &versionText);

// The muxer's list of parts to keep for the cut: the stretches between the gaps, each after the
// first appended to the one before. A stretch ends at the start of the cluster before the next
// hole and the next starts at the first frame after it, so the frames of that cluster are what
// is dropped. Empty stretches are left out, since the muxer refuses them.
QString RepairPartsText(const std::vector<TGap> &gaps);

// How a repair closes the holes. The weld keeps every frame and moves every frame back by the
// time removed before it (see WeldPlan.h); the cut has the muxer drop, before each removed span,
// the cluster that holds the last frame before it, and join the rest: the frames of that cluster
// are lost, the frames after the span keep their places relative to each other.
enum class TRepairMode { Weld, Cut };

// One muxer run, as a user would type it and as it is started: the same words, unquoted, with
// relative names resolved from the current folder, and never seen by a shell.
struct TRepairCommand
{
    QString Text;
    QString Program;
    QStringList Arguments;
};

// How a weld was written: the input's bytes copied with only its time fields rewritten, mkvmerge's
// copy of it (a transport stream, a damaged file, a file without an index) rewritten the same way,
// or mkvmerge given every frame's time (a field that cannot hold its new value, and the cut).
enum class TRepairPath { Patched, PatchedMuxerCopy, Muxer };

// What the last good repair did, from the analysis of what it wrote.
struct TRepairResult
{
    TRepairPath Path = TRepairPath::Muxer;
    // The copy shares the input's blocks on the disk (a reflink).
    bool Cloned = false;
    // Bytes rewritten in the copy, and in how many places.
    int64_t PatchedBytes = 0;
    int64_t PatchedFields = 0;
    // Why the time fields could not simply be rewritten, when they could not.
    QString PathReason;
    // Something the repair found worth telling beside its result, in English; empty when none.
    QString Note;
    // The analysis found nothing to remove: no file was written, and NothingReason says why.
    bool NothingToRemove = false;
    QString NothingReason;
    // Empty time taken out of the recording, in nanoseconds.
    int64_t RemovedTime = 0;
    // Frames of every track, in the input and in the file written.
    int64_t FramesBefore = 0;
    int64_t FramesAfter = 0;
    // Per track of the input: its TrackNumber, its type and the frames it has in the file written.
    struct TTrackFrames
    {
        int32_t TrackNumber = 0;
        uint8_t TrackType = 0;
        int64_t Before = 0;
        int64_t After = 0;
    };
    std::vector<TTrackFrames> Tracks;
    // The largest distance between a frame's place in the file written and where the weld was to
    // move it, in nanoseconds.
    int64_t LargestShiftError = 0;
    // Chapters moved with the content: starts before and after, in nanoseconds.
    std::vector<std::pair<int64_t, int64_t>> Chapters;
    // The file written, its name, and whether it is WebM.
    QString OutputFile;
    // The file written, as the check after the repair read it: where its recording ends and the
    // Info's duration (nanoseconds, 0 when unknown), whether it is cut off, and its gaps.
    bool Checked = false;
    int64_t EndTime = 0;
    int64_t Duration = 0;
    bool Incomplete = false;
    std::vector<TGap> Gaps;
};

// How a weld was written, in English ("a patched clone of the input, 48 bytes in 12 places") and
// in the window's language; empty when nothing was written.
QString RepairPathText(const TRepairResult &result);
QString RepairPathMessage(const TRepairResult &result);
// The JSON report's name of a repair's path: "patched", "patched_mkvmerge_copy", "mkvmerge".
QString RepairPathName(TRepairPath path);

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
class TFichierMKV : public TRecording
{
public:
    // Opens only a regular file: a folder, a named pipe or a device is refused at once, with
    // OpenError telling why.
    explicit TFichierMKV(const QString &fileName);
    virtual ~TFichierMKV();

    TFichierMKV(const TFichierMKV &) = delete;
    TFichierMKV &operator=(const TFichierMKV &) = delete;

    bool Opened() const { return FFile.Opened(); }
    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t position) { FPosition = position; }
    int64_t Size() const { return FFile.Size(); }
    // Bytes read from the file so far, buffered or not.
    int64_t BytesRead() const { return FFile.BytesRead(); }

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
    // Without one it is the level's end when the search went through the level, else the head of
    // the element that stopped it: a head that cannot be read, an unknown size, or an element
    // running past the level's end.
    bool FindChild(const char *id, uint64_t size, uint64_t *foundSize = nullptr);

    // Stops the walk and hears its progress; owned by the caller, may be null.
    const TRunControl *Control = nullptr;
    // Why the file could not be opened; empty when it was.
    QString OpenError;
    // The EBML header's DocType: "matroska", "webm".
    QString DocType;
    // The Info's duration in timecode units, as the file gives it.
    float Duration = 0;
    int64_t TimecodeScale = 0;

protected:
    // The open file's descriptor, -1 when it could not be opened.
    int FileHandle() const { return FFile.Handle(); }
    TInputFile &File() { return FFile; }
    // Pumps the host, then tells whether the walk may go on.
    bool MayContinue() const { return !Control || !Control->Cancelled(); }
    bool Cancelled() const { return Control && Control->Cancel.load(std::memory_order_relaxed); }
    // The end of an element whose data starts here, kept within the signed range.
    int64_t EndOf(uint64_t size) const;
    // The stream failed (not the end of the file): nothing read after it can be trusted.
    bool ReadFailed() const { return FFile.ReadFailed(); }

private:
    bool Refill();

    TInputFile FFile;
    int64_t FPosition = 0;
    int64_t FBufferStart = 0;
    int FBufferLength = 0;
    // Where the last read from the file ended, and how much the next dense read fetches.
    int64_t FReadEnd = -1;
    int FDenseRead = 0;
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

    // Writes OutputFile, the analysed file with its holes closed, with the muxer. The muxer
    // writes under a temporary name beside OutputFile; the file gets its name only once its own
    // analysis holds every frame where the weld was to put it, and nothing of it stays otherwise.
    // A name taken meanwhile gives way to the next free one (OutputFile tells which was used).
    // Call after a successful Analyse, as often as needed.
    bool Repair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode = TRepairMode::Weld);
    // The muxer run that Repair starts, Option being one of TimestampOption's answers; the
    // tracks' timestamp files are the FileName of those that have one.
    TRepairCommand RepairCommand(const QString &OutputFile, const QString &MkvmergeFile,
                                 const QString &Option, TRepairMode Mode = TRepairMode::Weld) const;

    // False has mkvmerge write every weld from timestamp files, its own reading of the file, as
    // when a patch cannot be made.
    bool PatchWhereItCan = true;

    int32_t Tolerance() const { return FTolerance; }
    const TAnalysisResult &Result() const { return FResult; }
    const std::vector<int64_t> &ClusterTimes() const { return FClusterTimes; }
    // Whether the repair writes WebM: the input's DocType says so.
    bool IsWebM() const { return DocType == QLatin1String("webm"); }

    QString TempFolder;
    TTrack *CurrentTrack = nullptr;
    int64_t ClusterTimecode = 0;
    // Why the last Analyse failed, with the byte position where it did; empty after a success.
    QString FailureReason;
    // Why the last Repair failed, in English and in the window's language; empty after a success.
    QString RepairFailureReason;
    QString RepairFailureMessage;
    TRepairResult LastRepair;
    // Called with each chunk of the muxer's output during a repair; false marks it as failed.
    std::function<bool(const QByteArray &chunk)> OnMkvmergeOutput;

private:
    // How a level's reading stopped short of its end, besides a plain failure: at bytes that
    // are no element, at an element running past the end of the file, or at the end of the file
    // inside an element.
    enum class TStop { None, Damaged, PastEnd, EndOfData };

    bool Fail(const QString &reason);
    bool FailHere(const QString &what);
    bool Stop(TStop stop, int64_t at, int64_t end, const char *parent);
    // What is wrong with the element head at head, in parent (none for the file's top level)
    // that ends at end: "DocType with a size field longer than 8 bytes in the EBML header at
    // byte 21". Moves the position.
    QString HeadFault(int64_t head, int64_t end, const char *parent);
    // The reading of a level that must be read whole (the EBML header, Info, Tracks) failed.
    bool FailLevel(const char *name);
    // FindChild found no such child in the Segment that ends at end.
    bool FailSearch(const char *name, int64_t end);
    template <typename Visit>
    bool ReadChildren(uint64_t size, bool unknownSize, int level, const char *parent, Visit &&visit);
    bool ResyncAtNextCluster(int64_t limit);
    bool ClusterStartsAt(int64_t position);
    bool Walk();
    bool IsTransportStream();
    bool WalkTransportStream();
    bool ReadEBMLHeader(uint64_t size);
    bool ReadSegment(uint64_t size, bool unknownSize);
    bool ReadInfo(uint64_t size);
    bool ReadTracks(uint64_t size);
    bool ReadTrackEntry(uint64_t size);
    bool ReadCluster(uint64_t size, bool unknownSize);
    bool ReadBlockGroup(uint64_t size);
    bool ReadClusterTimecode(uint64_t size);
    bool ReadChapters(uint64_t size, int level);
    // Reads the head and the lace sizes of a SimpleBlock or Block ending at end; the caller
    // moves to the block's end.
    bool ReadBlock(int64_t end);
    bool ReadLaceSizes(uint8_t lacing, int frames, int64_t end, bool &valid);
    void ReportProgress();
    int FindTrack(uint64_t number) const;
    int64_t ToNanoseconds(int64_t timecode) const;
    void SpreadLaces();
    void FinishTracks();
    // Where the timestamp file of the track at this index goes, in the analysis's temporary
    // folder; short enough for any file name the file system takes.
    QString TrackFileName(size_t index) const;
    bool WriteTimestampFiles();

    bool RunRepair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode);
    bool RepairFromCopy(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode);
    // The weld as a copy of the input (or, given partial, mkvmerge's copy already there) with its
    // time fields rewritten; false with a reason when it failed.
    bool PatchRepair(const QString &OutputFile, TWeldPatch &patch, const QString &partial);
    // What a patched copy holds, told from the plan once its other bytes are found to be the
    // source's (source empty: mkvmerge's copy patched in place).
    bool VerifyPatched(const QString &written, TWeldPatch &patch, const QString &source);
    // The tracks of mkvmerge's copy hold what this analysis found: none missing, none short.
    bool CopyHoldsEveryTrack(const QString &MkvmergeFile);
    void TellProgress(double fraction);
    // Renames the checked partial file to OutputFile, or to the next free name when that one was
    // taken meanwhile; empty, with the reason given, when neither can be had.
    QString TakeName(const QString &partial, const QString &OutputFile);
    bool RepairFailed(const QString &reason, const QString &message);
    bool RepairInterrupted();
    bool OutputFolderUnwritable(const QString &folder);
    bool NotEnoughRoom(const QString &folder, int64_t available, int64_t needed);
    bool WriteRepairTimestampFiles(TRepairMode Mode);
    bool WriteChapterFile(const QString &MkvmergeFile);
    bool Verify(const QString &written, TRepairMode Mode, const QString &MkvmergeFile);
    bool VerifyWeld(const TAnalyseFichierMKV &check);
    // The tracks' indexes in the order of the muxer's ids: the order of the tracks it writes.
    std::vector<size_t> MuxerOrder() const;
    // Writes each track's own frame duration into the file written where it lost it; false when
    // the file needs none.
    bool RestoreFrameDurations(const QString &written, const TAnalyseFichierMKV &check, const QString &MkvmergeFile);
    // Shortens the subtitles of the file written that the weld stacked onto one another, so that
    // each ends where the next starts; true when it changed the file.
    bool ShortenStackedSubtitles(const QString &written, const TAnalyseFichierMKV &check);

    TFileIdentity FIdentity;
    QString FOwnFolder;
    QString FChapterFile;
    TStop FStop = TStop::None;
    // Where the reading stopped: the head there, and the end and the name of its level.
    int64_t FStopAt = 0;
    int64_t FStopEnd = 0;
    const char *FStopParent = nullptr;
    int32_t FTolerance = 0;
    TWalkProgress FProgress;
    // Every cluster's timecode in nanoseconds, in file order.
    std::vector<int64_t> FClusterTimes;
    // The chapter atom being read: its start and end.
    TChapter FChapter;
    TAnalysisResult FResult;
    // Where a subtitle's BlockDuration stands in the file, and its value in timecode units.
    struct TDurationField
    {
        uint32_t Track = 0;
        uint32_t Frame = 0;
        int64_t Position = 0;
        int Size = 0;
        int64_t Value = 0;
    };
    std::vector<TDurationField> FDurationFields;
    // Laced frames of a track without a default duration: where they start in the track, how many.
    struct TLace
    {
        uint32_t Track = 0;
        uint32_t First = 0;
        uint32_t Count = 0;
    };
    std::vector<TLace> FLaces;
    // A copy that mkvmerge made of a damaged file or of a transport stream, analysed for the repair.
    std::unique_ptr<TAnalyseFichierMKV> FCopy;
    // This analysis is of such a copy.
    bool FMuxerCopy = false;
    int FLastPercent = -1;
};
