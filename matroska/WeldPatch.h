#pragma once

#include "matroska/uMatroska.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The weld as a rewrite of time fields in a byte-for-byte copy of a Matroska file. Every time the
// weld moves is written back at its own place and width: cluster timestamps, the blocks' times
// relative to their cluster, the durations of blocks that span removed time, references between
// blocks across it, cue times, chapter times, the segment's duration and the DURATION tags; then
// the CRC-32 of every element whose data changed. No byte is added or removed, so every position
// in the file (seek heads, cues) stays right and every frame, its codec data and its lacing stay
// exactly what they were.

// Bytes of the copy to overwrite at a position, inside the element whose head is at ElementAt:
// its whole data, or a block's time after its track number.
struct TPatchField
{
    int64_t Position = 0;
    std::string Bytes;
    int64_t ElementAt = 0;
    bool InBlock = false;
};

enum class TPatchVerdict {
    // Every field the weld changes fits where it stands.
    Ready,
    // The file must first be written again by mkvmerge: it has no index to seek by, or elements
    // of unknown size, or it does not read as cleanly as a patch needs.
    NeedsCopy,
    // A field cannot hold its new value (a later time after a backward jump is undone, a relative
    // time beyond 16 bits): the weld goes through mkvmerge with timestamp files.
    DoesNotFit,
    Cancelled
};

class TWeldPatch : public TFichierMKV
{
public:
    // The file as analysed: its frames per track, the weld planned from them, and its timestamp
    // scale in nanoseconds.
    TWeldPatch(const QString &fileName, const TRecording &analysed, const TAnalysisResult &result, int64_t scale);

    // Walks the file's structure and works out every field to change. An index is required
    // unless the file was just written by mkvmerge, which writes one where it can.
    TPatchVerdict Plan(bool requireIndex);
    // Writes the fields into copy, a byte-for-byte copy of the file, then the checksums of the
    // elements whose data changed (where they were right before), and flushes it to the disk.
    bool Apply(const QString &copy);
    // Reads every patched element of copy back: each stands where it stood, as the element it
    // was, and holds what the patch wrote.
    bool Verify(const QString &copy);
    // Samples the rest of copy, spread over the whole file: it holds the file's own bytes.
    bool SameElsewhere(const QString &copy);

    // Where a time of a run lands, in whole units of the file's timestamp scale.
    static int64_t PatchedUnits(const TWeldPlan &plan, int run, int64_t nanoseconds, int64_t scale);

    // Why Plan did not answer Ready, or why Apply or Verify failed.
    QString Reason;
    std::vector<TPatchField> Fields;
    int64_t ChangedBytes() const;

private:
    struct TBlockSite
    {
        int64_t BlockAt = 0;
        int64_t RelativeAt = 0;
        int16_t Relative = 0;
        uint32_t Track = 0;
        uint32_t Frame = 0;
        int64_t DurationElementAt = 0;
        int64_t DurationAt = -1;
        int DurationSize = 0;
        uint64_t Duration = 0;
        int64_t ReferenceElementAt[2] = {0, 0};
        int64_t ReferenceAt[2] = {-1, -1};
        int ReferenceSize[2] = {0, 0};
        int64_t Reference[2] = {0, 0};
    };
    struct TCueSite
    {
        int64_t ElementAt = 0;
        int64_t At = 0;
        int Size = 0;
        uint64_t Time = 0;
        int64_t ClusterPosition = -1;
    };
    struct TChecksummed
    {
        int64_t CrcAt = 0;
        int64_t DataStart = 0;
        int64_t End = 0;
        int Depth = 0;
    };
    template <typename Visit>
    bool ReadMaster(int64_t end, int depth, Visit &&visit);
    bool NeedCopy(const QString &why);
    bool WontFit(const QString &why);
    bool ReadSegment(int64_t end);
    bool ReadCluster(int64_t start, int64_t end);
    bool ReadBlockHead(int64_t at, int64_t end, TBlockSite &site);
    bool ResolveCluster();
    bool ReadCues(int64_t end);
    bool ReadChapters(int64_t end, int depth);
    bool ReadTags(int64_t end, int depth);
    bool ReadInfo(int64_t end);
    bool ResolveCues();
    int RunOfFrame(uint32_t track, uint32_t frame) const;
    void AddUnsigned(int64_t elementAt, int64_t at, int size, uint64_t value, bool inBlock = false);
    bool ReadBytes(int64_t at, int64_t length, std::string &bytes);

    const TRecording &FAnalysed;
    const TAnalysisResult &FResult;
    const int64_t FScale;
    TPatchVerdict FVerdict = TPatchVerdict::Ready;
    int64_t FSegmentData = 0;
    bool FHasIndex = false;
    std::vector<uint32_t> FNextFrame;
    // The cluster being read: where it starts in the Segment, its timestamp's place and value.
    int64_t FClusterAt = 0;
    int64_t FClusterTimeElementAt = 0;
    int64_t FClusterTimeAt = -1;
    int FClusterTimeSize = 0;
    uint64_t FClusterTime = 0;
    std::vector<TBlockSite> FBlocks;
    // Every cluster's place in the Segment and the run of its first frame, in file order.
    std::vector<std::pair<int64_t, int>> FClusterRuns;
    std::vector<TCueSite> FCues;
    std::vector<TChecksummed> FChecksummed;
    int64_t FElementsRead = 0;
};

// The CRC-32 that Matroska's CRC-32 element holds (the one of zlib and Ethernet).
uint32_t MatroskaCrc32(const char *data, size_t length, uint32_t crc = 0);
// Its linear part: the register after the bytes from zero, with no inversion. Changing bytes of a
// message changes its CRC-32 by the raw CRC of the difference, shifted by the bytes after it.
uint32_t RawCrc32(const char *data, size_t length);
// A raw CRC followed by this many zero bytes.
uint32_t ShiftedCrc32(uint32_t crc, uint64_t zeroBytes);
