/*
 * Retimes a Matroska file by overwriting the fields that hold its times, so that no element
 * changes its length or place. Plan walks the input's Segment and gathers the changes in Fields as
 * bytes with a position; a cluster is resolved once its blocks are known, the cues after the walk.
 * A time that a cluster, block, cue or chapter field cannot hold ends the planning with a verdict
 * and a Reason. Apply then writes Fields, and the CRC-32 values over them, into an existing copy.
 * Verify and SameElsewhere come last, since they need the checksum fields that Apply adds.
 */
#include "matroska/WeldPatch.h"

#include "matroska/Saturating.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The walk's own pace of checking for a stop, in elements.
constexpr int64_t CheckEvery = 4096;
// The copy is trusted for what the kernel or the file system did; these samples catch a copy that
// went wrong all the same (a short or shifted one) at little cost.
constexpr int Samples = 16;
constexpr int64_t SampleBytes = 64 * 1024;

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 by 1000000 gives -1
// and not 0. The divisor must not be 0.
int64_t floorDivide(int64_t value, int64_t by)
{
    const int64_t quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

// One byte takes 0 to 255; a negative value fits no size. The test for eight bytes comes first
// because shifting a 64-bit value by 64 is undefined.
bool fitsUnsigned(int64_t value, int size)
{
    return value >= 0 && (size >= 8 || uint64_t(value) < (uint64_t(1) << (8 * size)));
}

// The two's complement range of size bytes, so one byte takes -128 to 127. Eight bytes hold any
// int64_t, and leaving early for them avoids computing a limit that int64_t cannot hold. The size
// must be at least 1.
bool fitsSigned(int64_t value, int size)
{
    if (size >= 8)
        return true;
    const int64_t limit = int64_t(1) << (8 * size - 1);
    return value >= -limit && value < limit;
}

// Keeps the low size bytes, the highest first: 0x1234 in three bytes gives 00 12 34. Higher bytes
// are dropped without notice, so the fit has to be tested before. That same cut turns a negative
// number cast to uint64_t into its short two's complement form.
std::string bigEndian(uint64_t value, int size)
{
    std::string bytes(size_t(size), '\0');
    for (int b = 0; b < size; ++b)
        bytes[size_t(size - 1 - b)] = char(uint8_t(value >> (8 * b)));
    return bytes;
}

// Extends the sign by flipping the top bit and subtracting its weight again: the single byte 0xFE
// becomes 0x7E, and 126 - 128 gives -2.
int64_t signedValue(uint64_t raw, int size)
{
    if (size <= 0 || size >= 8)
        return int64_t(raw);
    const uint64_t sign = uint64_t(1) << (8 * size - 1);
    return int64_t(raw ^ sign) - int64_t(sign);
}

// Each entry is its index run through eight bit steps of the reflected CRC-32 polynomial. The
// table is built at the first call, and the language lets a local static be initialised once even
// when several threads arrive together.
const std::array<uint32_t, 256> &crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

// The whole length at a place of the file, through interruptions and short transfers.
template <typename Transfer, typename Byte>
bool wholeAt(Transfer transfer, int fd, int64_t at, Byte *data, size_t length)
{
    while (length > 0) {
        const ssize_t count = transfer(fd, data, length, off_t(at));
        // Nothing was transferred when a signal interrupted the call, so the same range is tried
        // again. The sign is tested first because errno tells nothing after a call that succeeded.
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 is the end of the file when reading. It counts as a failure because callers
        // need the whole length, and going on would loop without end.
        if (count <= 0)
            return false;
        data += count;
        at += count;
        length -= size_t(count);
    }
    return true;
}

// pread takes its place as an argument and leaves the descriptor's own offset where it was, so
// reading through a shared handle does not move it.
bool readAt(int fd, int64_t at, char *data, size_t length)
{
    return wholeAt(::pread, fd, at, data, length);
}

bool writeAt(int fd, int64_t at, const char *data, size_t length)
{
    return wholeAt(::pwrite, fd, at, data, length);
}

// A time as the DURATION tags of muxers give it, "HH:MM:SS.nnnnnnnnn", with as many decimals as
// the text it replaces; empty when it would not have the same length.
std::string durationTagText(int64_t nanoseconds, const std::string &before)
{
    // The old text sets the precision: "00:01:02.500" has 3 decimals and a text without a point
    // has 0. More than 9 would ask for digits finer than a nanosecond.
    const size_t dot = before.find('.');
    const int decimals = dot == std::string::npos ? 0 : int(before.size() - dot - 1);
    if (nanoseconds < 0 || decimals > 9)
        return std::string();
    // Cuts the fraction to the wanted digits without rounding: 500000000 with 3 decimals becomes
    // 500.
    int64_t fraction = nanoseconds % 1000000000;
    for (int d = decimals; d < 9; ++d)
        fraction /= 10;
    const int64_t seconds = nanoseconds / 1000000000;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                               static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    // The width given by decimals pads with leading zeros, so a fraction of 5 with 3 decimals is
    // written as .005 and not .5.
    if (decimals > 0)
        length += std::snprintf(text + length, sizeof text - size_t(length), ".%0*lld", decimals, static_cast<long long>(fraction));
    std::string result(text, size_t(length));
    // The hours take more than two digits from 100 hours on, which can make the text longer than
    // the one it replaces. The element cannot grow, so such a text is given up.
    return result.size() == before.size() ? result : std::string();
}

// Takes hours, minutes, seconds and up to nine decimals; any other character after the seconds
// refuses the text. nanoseconds is set only on success.
bool parseDurationTag(const std::string &text, int64_t &nanoseconds)
{
    unsigned long long hours = 0, minutes = 0, seconds = 0;
    int consumed = 0;
    // %n stores how many characters were used and does not count in the result, so 3 means that
    // the three numbers were read. The limit on hours keeps their share inside int64_t: 1000000
    // hours are 3.6e18 nanoseconds.
    if (std::sscanf(text.c_str(), "%llu:%2llu:%2llu%n", &hours, &minutes, &seconds, &consumed) != 3 || hours > 1000000)
        return false;
    int64_t fraction = 0;
    size_t at = size_t(consumed);
    if (at < text.size()) {
        if (text[at] != '.')
            return false;
        int digits = 0;
        for (++at; at < text.size(); ++at, ++digits) {
            if (text[at] < '0' || text[at] > '9' || digits >= 9)
                return false;
            fraction = fraction * 10 + (text[at] - '0');
        }
        // Scales a short fraction up to nanoseconds: ".5" was read as 5 with one digit, and eight
        // more factors of ten make it 500000000.
        for (; digits < 9; ++digits)
            fraction *= 10;
    }
    nanoseconds = int64_t((hours * 60 + minutes) * 60 + seconds) * 1000000000 + fraction;
    return true;
}

}

// Starts from zero and leaves out the inversions of MatroskaCrc32, which makes the result linear:
// the CRC of two XORed strings of equal length is the XOR of their CRCs. Apply relies on this to
// turn a difference in bytes into a difference in checksums.
uint32_t RawCrc32(const char *data, size_t length)
{
    const auto &table = crcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return crc;
}

namespace {

// A 32x32 matrix over GF(2), one column a word: what the CRC register becomes bit by bit.
using TGf2Matrix = std::array<uint32_t, 32>;

// Adds up, by XOR, the columns that the set bits of the vector pick. A vector of 0 gives 0 without
// a step.
uint32_t times(const TGf2Matrix &matrix, uint32_t vector)
{
    uint32_t sum = 0;
    for (size_t n = 0; vector != 0; vector >>= 1, ++n) {
        if (vector & 1)
            sum ^= matrix[n];
    }
    return sum;
}

// The result does in one application what the matrix does in two, so a step over n bits becomes a
// step over 2n. Each new column is the matrix applied to its own column.
TGf2Matrix squared(const TGf2Matrix &matrix)
{
    TGf2Matrix square;
    for (size_t n = 0; n < 32; ++n)
        square[n] = times(matrix, matrix[n]);
    return square;
}

}

// Gives the raw register after that many further zero bytes, in a number of steps that grows with
// the binary digits of the count and not with the count itself. A count of 0 returns crc
// unchanged.
uint32_t ShiftedCrc32(uint32_t crc, uint64_t zeroBytes)
{
    // The register after one zero bit, squared up to whole bytes, then applied by the binary
    // digits of the count.
    TGf2Matrix odd;
    // Column 0 is what the lowest bit turns into when it is shifted out, the polynomial; the other
    // columns move their bit down by one place.
    odd[0] = 0xEDB88320u;
    for (size_t n = 1; n < 32; ++n)
        odd[n] = uint32_t(1) << (n - 1);
    // After these two squarings odd stands for 4 zero bits, so that the first squaring in the loop
    // gives 8 bits, one whole byte.
    TGf2Matrix even = squared(odd);
    odd = squared(even);
    while (zeroBytes != 0) {
        // The two matrices take turns, each the square of the other, so the step doubles with
        // every binary digit. For 5 zero bytes, binary 101, the one-byte step is applied, the
        // two-byte step is skipped and the four-byte step is applied.
        even = squared(odd);
        if (zeroBytes & 1)
            crc = times(even, crc);
        zeroBytes >>= 1;
        if (zeroBytes == 0)
            break;
        odd = squared(even);
        if (zeroBytes & 1)
            crc = times(odd, crc);
        zeroBytes >>= 1;
    }
    return crc;
}

// Inverts the register on entry and on exit. An earlier result can therefore be passed as crc to
// go on with the next piece of data, as the two inversions cancel; starting from 0 gives the usual
// CRC-32.
uint32_t MatroskaCrc32(const char *data, size_t length, uint32_t crc)
{
    const auto &table = crcTable();
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// A scale of zero or less is replaced by 1000000 nanoseconds a unit, Matroska's default, so that
// the divisions by FScale have a valid divisor.
TWeldPatch::TWeldPatch(const QString &fileName, const TRecording &analysed, const TAnalysisResult &result, int64_t scale)
    : TFichierMKV(fileName), FAnalysed(analysed), FResult(result), FScale(scale > 0 ? scale : 1000000)
{
}

// Rounds the moved time down to whole units: with a scale of 1000000, 2999999 nanoseconds give 2.
// Clusters, blocks, block ends, references and cues all pass through here, so the differences
// between them rest on one way of rounding.
int64_t TWeldPatch::PatchedUnits(const TWeldPlan &plan, int run, int64_t nanoseconds, int64_t scale)
{
    return floorDivide(plan.Map(run, nanoseconds), scale);
}

// Counts Fields as they stand at the call: the rewritten checksums are included only after Apply
// has added them.
int64_t TWeldPatch::ChangedBytes() const
{
    int64_t bytes = 0;
    for (const TPatchField &field : Fields)
        bytes += int64_t(field.Bytes.size());
    return bytes;
}

// Returns false so that a visitor can set the verdict and stop the walk in one statement. The
// first verdict and its Reason stay, even if a caller further out reports again.
bool TWeldPatch::NeedCopy(const QString &why)
{
    if (FVerdict == TPatchVerdict::Ready) {
        FVerdict = TPatchVerdict::NeedsCopy;
        Reason = why;
    }
    return false;
}

// Stands apart from NeedCopy because the file itself was readable here and only the new value is
// too large, or negative, for its field. An earlier verdict is kept in the same way.
bool TWeldPatch::WontFit(const QString &why)
{
    if (FVerdict == TPatchVerdict::Ready) {
        FVerdict = TPatchVerdict::DoesNotFit;
        Reason = why;
    }
    return false;
}

// The value is taken as raw bits, so floats and negative numbers pass through here too; the fit
// must be tested before. elementAt lets Verify parse the element from its head, and inBlock tells
// it that a track number stands before the field.
void TWeldPatch::AddUnsigned(int64_t elementAt, int64_t at, int size, uint64_t value, bool inBlock)
{
    Fields.push_back({at, bigEndian(value, size), elementAt, inBlock});
}

// Moves the reading position and leaves it behind the bytes read. Visitors may do so because
// ReadMaster goes to the child's end after each visit.
bool TWeldPatch::ReadBytes(int64_t at, int64_t length, std::string &bytes)
{
    bytes.clear();
    SetPosition(at);
    for (int64_t i = 0; i < length; ++i) {
        uint8_t byte;
        if (!ReadByte(byte))
            return false;
        bytes += char(byte);
    }
    return true;
}

// Reads the children of a master element up to end, noting a CRC-32 that leads them. A child of
// unknown size or one that runs past its parent is more than a patch should guess at.
template <typename Visit>
bool TWeldPatch::ReadMaster(int64_t end, int depth, Visit &&visit)
{
    bool first = true;
    while (Position() < end) {
        // The counter runs on through nested calls, so the check comes after every 4096 elements
        // of the walk and not of one master. NeedCopy and WontFit leave a Cancelled verdict alone.
        if (++FElementsRead % CheckEvery == 0 && !MayContinue()) {
            FVerdict = TPatchVerdict::Cancelled;
            return false;
        }
        const int64_t at = Position();
        TElementID id;
        uint64_t size;
        bool unknown = false;
        if (!ReadHeader(id, size, &unknown))
            return NeedCopy(QStringLiteral("an unreadable element at byte %1").arg(at));
        if (unknown)
            return NeedCopy(QStringLiteral("an element of unknown size at byte %1").arg(at));
        const int64_t dataStart = Position();
        const int64_t childEnd = EndOf(size);
        if (childEnd > end || childEnd > Size())
            return NeedCopy(QStringLiteral("an element at byte %1 that runs past its parent").arg(at));
        // The checksum covers its parent's data behind this element, so the covered range starts
        // at childEnd and stops at end. The depth is kept so that nested checksums can be put in
        // order later.
        if (first && id == TElementMKV::CRC32 && size == 4)
            FChecksummed.push_back({dataStart, childEnd, end, depth});
        first = false;
        if (!visit(id, at, dataStart, childEnd))
            return false;
        // Lets a visitor return true after reading the child in full, in part or not at all.
        SetPosition(childEnd);
    }
    return true;
}

TPatchVerdict TWeldPatch::Plan(bool requireIndex)
{
    Fields.clear();
    Reason.clear();
    FVerdict = TPatchVerdict::Ready;
    if (!Opened()) {
        NeedCopy(QStringLiteral("cannot be opened again: %1").arg(OpenError));
        return FVerdict;
    }
    // Frames are numbered by track in file order, and each block is matched with the analysed time
    // of the same number, so the counts must start from 0.
    FNextFrame.assign(FAnalysed.Tracks.size(), 0);
    SetPosition(0);
    TElementID id;
    uint64_t size;
    bool unknown = false;
    if (!ReadHeader(id, size) || id != TElementMKV::EBML) {
        NeedCopy(QStringLiteral("no EBML header"));
        return FVerdict;
    }
    Skip(size);
    for (;;) {
        if (!ReadHeader(id, size, &unknown)) {
            NeedCopy(QStringLiteral("no Segment"));
            return FVerdict;
        }
        if (id == TElementMKV::Segment)
            break;
        Skip(size);
    }
    FSegmentData = Position();
    // A Segment of unknown size runs to the end of the file, and one that claims more than the
    // file holds is cut there.
    const int64_t end = unknown ? Size() : std::min(EndOf(size), Size());
    // ResolveCues looks clusters up in FClusterRuns, which is complete only when the whole Segment
    // has been read.
    if (!ReadSegment(end) || !ResolveCues())
        return FVerdict;
    if (requireIndex && !FHasIndex) {
        NeedCopy(QStringLiteral("no index (Cues) to seek by"));
        return FVerdict;
    }
    // Every frame the analysis counted was met again, no more and no fewer.
    for (size_t track = 0; track < FAnalysed.Tracks.size(); ++track) {
        // A surplus block or a shifted time has already stopped the walk in ReadBlockHead. What
        // remains to be found is a track that ended early, or a last lace that counts past the
        // analysed frames.
        if (FNextFrame[track] != FAnalysed.Tracks[track]->Times.size()) {
            NeedCopy(QStringLiteral("track %1 reads with other frames than at its analysis").arg(FAnalysed.Tracks[track]->TrackNumber));
            return FVerdict;
        }
    }
    // The binary searches below and in Apply need the fields in order of position.
    std::sort(Fields.begin(), Fields.end(), [](const TPatchField &a, const TPatchField &b) { return a.Position < b.Position; });
    // Only the checksums over changed data are written again.
    std::vector<TChecksummed> changed;
    for (const TChecksummed &sum : FChecksummed) {
        // Finds the first field at or behind the start of the covered data; the checksum is
        // affected when that field begins before its end. A field below an inner checksum lies in
        // the range of the outer ones as well, so these are kept too.
        const auto inside = std::lower_bound(Fields.begin(), Fields.end(), sum.DataStart,
                                             [](const TPatchField &field, int64_t at) { return field.Position < at; });
        if (inside != Fields.end() && inside->Position < sum.End)
            changed.push_back(sum);
    }
    // Inner elements first: an outer checksum covers the inner one.
    std::sort(changed.begin(), changed.end(), [](const TChecksummed &a, const TChecksummed &b) { return a.Depth > b.Depth; });
    FChecksummed = changed;
    return FVerdict;
}

bool TWeldPatch::ReadSegment(int64_t end)
{
    // Elements that are not picked out here return true and keep their bytes. Clusters are handed
    // their own start because cues refer to that place.
    return ReadMaster(end, 0, [&](const TElementID &id, int64_t at, int64_t, int64_t childEnd) {
        if (id == TElementMKV::Cluster)
            return ReadCluster(at, childEnd);
        if (id == TElementMKV::Cues)
            return ReadCues(childEnd);
        if (id == TElementMKV::Chapters)
            return ReadChapters(childEnd, 1);
        if (id == TElementMKV::Tags)
            return ReadTags(childEnd, 1);
        if (id == TElementMKV::Info)
            return ReadInfo(childEnd);
        return true;
    });
}

bool TWeldPatch::ReadInfo(int64_t end)
{
    return ReadMaster(end, 1, [&](const TElementID &id, int64_t at, int64_t dataStart, int64_t childEnd) {
        // Matroska stores floats in 4 or 8 bytes; a Duration of another length is left as it is.
        if (id != TElementMKV::Duration || (childEnd - dataStart != 4 && childEnd - dataStart != 8))
            return true;
        const int size = int(childEnd - dataStart);
        uint64_t bits;
        if (!ReadUnsigned(uint64_t(size), bits))
            return NeedCopy(QStringLiteral("an unreadable Duration at byte %1").arg(dataStart));
        double units;
        if (size == 4) {
            float narrow;
            // The bits are copied into the float because reading them through a pointer of another
            // type is undefined.
            const uint32_t raw = uint32_t(bits);
            std::memcpy(&narrow, &raw, sizeof narrow);
            units = narrow;
        } else {
            std::memcpy(&units, &bits, sizeof units);
        }
        // Converting NaN, infinity or a number beyond int64_t would be undefined, and 9.0e18 lies
        // just below that limit. Such a Duration, or a negative one, stays unchanged and does not
        // stop the plan.
        if (!std::isfinite(units) || units < 0 || units * double(FScale) > 9.0e18)
            return true;
        const int64_t before = int64_t(units * double(FScale));
        const TWeldPlan &plan = FResult.Plan;
        // The duration is moved as the point in time where the recording ends, and keeps its
        // fraction. With a scale of 1000000, 5000.0 units are 5000000000 nanoseconds; if Map gives
        // 4990000000, then 4990.0 is stored.
        const double after = double(plan.Map(plan.RunOf(before), before)) / double(FScale);
        if (size == 4) {
            const float narrow = float(after);
            uint32_t raw;
            std::memcpy(&raw, &narrow, sizeof raw);
            AddUnsigned(at, dataStart, 4, raw);
        } else {
            uint64_t raw;
            std::memcpy(&raw, &after, sizeof raw);
            AddUnsigned(at, dataStart, 8, raw);
        }
        return true;
    });
}

// Gathers the timestamp and all blocks before anything is changed, since the new timestamp depends
// on the run of the first block, which is read after it.
bool TWeldPatch::ReadCluster(int64_t start, int64_t end)
{
    // Counted from the start of the Segment's data, as cluster positions in cues are, so that
    // ResolveCues can compare the two directly.
    FClusterAt = start - FSegmentData;
    // Marks that no timestamp has been met in this cluster; ReadBlockHead refuses blocks as long
    // as it is negative.
    FClusterTimeAt = -1;
    FBlocks.clear();
    const bool read = ReadMaster(end, 1, [&](const TElementID &id, int64_t at, int64_t dataStart, int64_t childEnd) {
        if (id == TElementMKV::Timecode) {
            if (childEnd - dataStart < 1 || childEnd - dataStart > 8 || !ReadUnsigned(uint64_t(childEnd - dataStart), FClusterTime))
                return NeedCopy(QStringLiteral("an unreadable cluster timestamp at byte %1").arg(at));
            FClusterTimeElementAt = at;
            FClusterTimeAt = dataStart;
            FClusterTimeSize = int(childEnd - dataStart);
            return true;
        }
        if (id == TElementMKV::SimpleBlock) {
            TBlockSite site;
            // The comma expression puts push_back, which returns nothing, into the condition, so a
            // block is kept only after its head was read well.
            return ReadBlockHead(at, childEnd, site) && (FBlocks.push_back(site), true);
        }
        if (id != TElementMKV::BlockGroup)
            return true;
        // A duration or reference may stand before or behind the Block in its group. The site can
        // be filled in either order because ReadBlockHead does not touch those members.
        TBlockSite site;
        bool haveBlock = false;
        int references = 0;
        const bool group = ReadMaster(childEnd, 2, [&](const TElementID &child, int64_t childAt, int64_t childData, int64_t blockEnd) {
            const int fieldSize = int(blockEnd - childData);
            if (child == TElementMKV::Block) {
                haveBlock = true;
                return ReadBlockHead(childAt, blockEnd, site);
            }
            if (child == TElementMKV::BlockDuration && fieldSize >= 1 && fieldSize <= 8) {
                site.DurationElementAt = childAt;
                site.DurationAt = childData;
                site.DurationSize = fieldSize;
                return ReadUnsigned(uint64_t(fieldSize), site.Duration);
            }
            if (child == TElementMKV::ReferenceBlock && fieldSize >= 1 && fieldSize <= 8 && references < 2) {
                uint64_t raw;
                if (!ReadUnsigned(uint64_t(fieldSize), raw))
                    return false;
                site.ReferenceElementAt[references] = childAt;
                site.ReferenceAt[references] = childData;
                site.ReferenceSize[references] = fieldSize;
                // References are signed and relative to the block's own time. ReadUnsigned knows
                // nothing of a sign, so it is restored from the size of the field.
                site.Reference[references] = signedValue(raw, fieldSize);
                ++references;
            }
            return true;
        });
        if (!group || !haveBlock)
            return group && NeedCopy(QStringLiteral("a BlockGroup without a Block at byte %1").arg(at));
        FBlocks.push_back(site);
        return true;
    });
    return read && ResolveCluster();
}

// Reads the track number, the relative time and the flags, then proves that this is the frame the
// analysis saw at this number. RunOfFrame depends on that match, because it finds the run by frame
// number alone.
bool TWeldPatch::ReadBlockHead(int64_t blockAt, int64_t end, TBlockSite &site)
{
    const int64_t at = Position();
    site.BlockAt = blockAt;
    uint64_t number;
    uint8_t high, low, flags;
    if (!ReadSize(number) || !ReadByte(high) || !ReadByte(low) || !ReadByte(flags) || Position() > end)
        return NeedCopy(QStringLiteral("a damaged block at byte %1").arg(at));
    int frames = 1;
    // These two flag bits tell that the block is laced. The byte behind the flags then holds the
    // number of frames less one, so 7 stands for 8 frames.
    if (flags & 0x06) {
        uint8_t laceCount;
        if (!ReadByte(laceCount) || Position() > end)
            return NeedCopy(QStringLiteral("a damaged block at byte %1").arg(at));
        frames = int(laceCount) + 1;
    }
    if (FClusterTimeAt < 0)
        return NeedCopy(QStringLiteral("a block before its cluster's timestamp at byte %1").arg(at));
    int track = -1;
    for (size_t i = 0; i < FAnalysed.Tracks.size(); ++i) {
        if (int64_t(FAnalysed.Tracks[i]->TrackNumber) == int64_t(number))
            track = int(i);
    }
    if (track < 0)
        return NeedCopy(QStringLiteral("a block of an undeclared track at byte %1").arg(at));
    // Steps back from the reading position to the first byte of the relative time: over two time
    // bytes and the flags, and over the lace count when there is one.
    site.RelativeAt = Position() - (flags & 0x06 ? 4 : 3);
    // The cast to int16_t restores the sign, as a block may lie before its cluster's timestamp:
    // the bytes FF FE give -2.
    site.Relative = int16_t(uint16_t((high << 8) | low));
    site.Track = uint32_t(track);
    site.Frame = FNextFrame[size_t(track)];
    const std::vector<int64_t> &times = FAnalysed.Tracks[size_t(track)]->Times;
    // A cluster at 1000 and a block at 40 give 1040 units, which with a scale of 1000000 must
    // equal an analysed time of 1040000000 nanoseconds. The sum and the product saturate, so a
    // damaged timestamp cannot overflow them.
    const int64_t units = saturatingAdd(int64_t(std::min<uint64_t>(FClusterTime, uint64_t(std::numeric_limits<int64_t>::max()))), site.Relative);
    if (site.Frame >= times.size() || times[site.Frame] != saturatingMul(units, FScale))
        return NeedCopy(QStringLiteral("track %1 reads with other frames than at its analysis (byte %2)")
                            .arg(FAnalysed.Tracks[size_t(track)]->TrackNumber).arg(at));
    // A laced block moves the count on by all its frames, but has one timestamp, so only its first
    // frame is compared and patched.
    FNextFrame[size_t(track)] += uint32_t(frames);
    return true;
}

// Finds the last run that starts at or before the frame. The final entry of the list is kept out
// of the search, and the list must not be empty. With entries 0, 100, 250 and 400, frame 100 gives
// run 1, and frame 250 or any later one gives run 2.
int TWeldPatch::RunOfFrame(uint32_t track, uint32_t frame) const
{
    const std::vector<size_t> &starts = FResult.RunStarts[track];
    const auto after = std::upper_bound(starts.begin(), starts.end() - 1, size_t(frame));
    return int(after - starts.begin()) - 1;
}

// The cluster's new timestamp is where its first frame's run takes the old one: within a run the
// weld only moves times back, so no relative time grows.
bool TWeldPatch::ResolveCluster()
{
    // Without a timestamp the cluster holds no blocks either, as ReadBlockHead would have refused
    // them, so there is nothing to move.
    if (FClusterTimeAt < 0)
        return true;
    const TWeldPlan &plan = FResult.Plan;
    // Half the range leaves room to add a relative time and a duration below without overflow.
    const int64_t clusterTime = int64_t(std::min<uint64_t>(FClusterTime, uint64_t(std::numeric_limits<int64_t>::max() / 2)));
    const int64_t clusterNanoseconds = saturatingMul(clusterTime, FScale);
    // An empty cluster has no frame to tell its run, so the run is looked up by time instead.
    const int clusterRun = FBlocks.empty() ? plan.RunOf(clusterNanoseconds) : RunOfFrame(FBlocks.front().Track, FBlocks.front().Frame);
    const int64_t newCluster = PatchedUnits(plan, clusterRun, clusterNanoseconds, FScale);
    // Clusters are met in file order, which keeps this list sorted by position for the binary
    // search in ResolveCues.
    FClusterRuns.emplace_back(FClusterAt, clusterRun);
    if (!fitsUnsigned(newCluster, FClusterTimeSize))
        return WontFit(QStringLiteral("the cluster timestamp at byte %1 cannot hold %2").arg(FClusterTimeAt).arg(newCluster));
    if (newCluster != clusterTime)
        AddUnsigned(FClusterTimeElementAt, FClusterTimeAt, FClusterTimeSize, uint64_t(newCluster));
    for (const TBlockSite &block : FBlocks) {
        // A cluster can span two runs, so each block is moved by its own. Take a cluster at 10000
        // moved to 9900 and a block at 40 whose run goes back by 250: its time 10040 becomes 9790
        // and its relative time -110.
        const int run = RunOfFrame(block.Track, block.Frame);
        const int64_t time = clusterTime + block.Relative;
        const int64_t newTime = PatchedUnits(plan, run, saturatingMul(time, FScale), FScale);
        const int64_t relative = newTime - newCluster;
        if (relative < std::numeric_limits<int16_t>::min() || relative > std::numeric_limits<int16_t>::max())
            return WontFit(QStringLiteral("the block at byte %1 cannot hold its time relative to its cluster").arg(block.RelativeAt));
        if (relative != block.Relative)
            AddUnsigned(block.BlockAt, block.RelativeAt, 2, uint16_t(int16_t(relative)), true);
        // Longer durations are left as they stand, which also bounds the sum with the block's
        // time.
        if (block.DurationAt >= 0 && block.Duration <= uint64_t(std::numeric_limits<int32_t>::max())) {
            // The end of the block is moved and rounded like a start, and the new duration is the
            // distance between the two. It can thus differ by a unit through rounding alone; an
            // end that falls before the start gives 0.
            const int64_t end = PatchedUnits(plan, run, saturatingMul(time + int64_t(block.Duration), FScale), FScale);
            const int64_t duration = std::max<int64_t>(0, end - newTime);
            if (!fitsUnsigned(duration, block.DurationSize))
                return WontFit(QStringLiteral("the BlockDuration at byte %1 cannot hold %2").arg(block.DurationAt).arg(duration));
            if (uint64_t(duration) != block.Duration)
                AddUnsigned(block.DurationElementAt, block.DurationAt, block.DurationSize, uint64_t(duration));
        }
        for (int r = 0; r < 2; ++r) {
            // A negative place means that this slot holds no reference. A stored 0 is passed over
            // because the test below would refuse the file for a value it already had.
            if (block.ReferenceAt[r] < 0 || block.Reference[r] == 0)
                continue;
            // The referenced time is moved by the run of the block that refers to it, not by a run
            // looked up for the other frame.
            const int64_t referenced = PatchedUnits(plan, run, saturatingMul(time + block.Reference[r], FScale), FScale);
            const int64_t reference = referenced - newTime;
            // A reference must still point away from the block itself, and fit where it stands.
            if (reference == 0 || !fitsSigned(reference, block.ReferenceSize[r]))
                return WontFit(QStringLiteral("the ReferenceBlock at byte %1 cannot hold %2").arg(block.ReferenceAt[r]).arg(reference));
            // The cast and the cut in bigEndian store the low bytes of the two's complement form:
            // -40 in one byte becomes D8.
            if (reference != block.Reference[r])
                AddUnsigned(block.ReferenceElementAt[r], block.ReferenceAt[r], block.ReferenceSize[r], uint64_t(reference));
        }
    }
    return true;
}

bool TWeldPatch::ReadCues(int64_t end)
{
    // Set as soon as the element is met, so an index without any usable point also satisfies
    // requireIndex.
    FHasIndex = true;
    return ReadMaster(end, 1, [&](const TElementID &id, int64_t, int64_t, int64_t pointEnd) {
        if (!(id == "BB"))
            return true;
        TCueSite cue;
        const bool read = ReadMaster(pointEnd, 2, [&](const TElementID &child, int64_t childAt, int64_t data, int64_t childEnd) {
            const int size = int(childEnd - data);
            if (child == "B3" && size >= 1 && size <= 8) {
                cue.ElementAt = childAt;
                cue.At = data;
                cue.Size = size;
                return ReadUnsigned(uint64_t(size), cue.Time);
            }
            if (!(child == "B7"))
                return true;
            return ReadMaster(childEnd, 3, [&](const TElementID &position, int64_t, int64_t at, int64_t positionEnd) {
                uint64_t value;
                // Only the first cluster position of a point is taken; the positions of further
                // tracks in the same point do not replace it.
                if (position == "F1" && positionEnd - at >= 1 && positionEnd - at <= 8 && cue.ClusterPosition < 0) {
                    if (!ReadUnsigned(uint64_t(positionEnd - at), value))
                        return false;
                    cue.ClusterPosition = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max())));
                }
                return true;
            });
        });
        // A point without a readable time has no field to patch and is dropped.
        if (read && cue.Size > 0)
            FCues.push_back(cue);
        return read;
    });
}

// A cue moves with the cluster it points at; cues may come before the clusters in the file.
bool TWeldPatch::ResolveCues()
{
    const TWeldPlan &plan = FResult.Plan;
    for (const TCueSite &cue : FCues) {
        const int64_t time = int64_t(std::min<uint64_t>(cue.Time, uint64_t(std::numeric_limits<int64_t>::max() / 2)));
        const int64_t nanoseconds = saturatingMul(time, FScale);
        // Pairs compare by position first and by run second. With the lowest int as the run, the
        // search lands on the entry for this very position, whatever run it holds.
        const auto cluster = std::lower_bound(FClusterRuns.begin(), FClusterRuns.end(), std::make_pair(cue.ClusterPosition, std::numeric_limits<int>::min()));
        // A position that matches no cluster, or a cue without one, falls back to the run that
        // holds the cue's own time.
        const int run = cluster != FClusterRuns.end() && cluster->first == cue.ClusterPosition ? cluster->second : plan.RunOf(nanoseconds);
        const int64_t moved = PatchedUnits(plan, run, nanoseconds, FScale);
        if (!fitsUnsigned(moved, cue.Size))
            return WontFit(QStringLiteral("the CueTime at byte %1 cannot hold %2").arg(cue.At).arg(moved));
        if (moved != time)
            AddUnsigned(cue.ElementAt, cue.At, cue.Size, uint64_t(moved));
    }
    return true;
}

bool TWeldPatch::ReadChapters(int64_t end, int depth)
{
    return ReadMaster(end, depth, [&](const TElementID &id, int64_t at, int64_t data, int64_t childEnd) {
        // Editions and chapters nest, so the same function reads both. The growing depth puts
        // their checksums in the right order for Apply.
        if (id == TElementMKV::EditionEntry || id == TElementMKV::ChapterAtom)
            return ReadChapters(childEnd, depth + 1);
        if (id != TElementMKV::ChapterTimeStart && id != TElementMKV::ChapterTimeEnd)
            return true;
        const int size = int(childEnd - data);
        uint64_t value;
        if (size < 1 || size > 8 || !ReadUnsigned(uint64_t(size), value))
            return NeedCopy(QStringLiteral("an unreadable chapter time at byte %1").arg(data));
        const int64_t time = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max())));
        const TWeldPlan &plan = FResult.Plan;
        // Chapter times are whole nanoseconds and not units of the scale, so they are mapped
        // without PatchedUnits. One that would move before the start is held at 0.
        const int64_t moved = std::max<int64_t>(0, plan.Map(plan.RunOf(time), time));
        if (!fitsUnsigned(moved, size))
            return WontFit(QStringLiteral("the chapter time at byte %1 cannot hold %2").arg(data).arg(moved));
        if (moved != time)
            AddUnsigned(at, data, size, uint64_t(moved));
        return true;
    });
}

// Muxers note each track's duration in a tag named DURATION: it is told again at the same length.
bool TWeldPatch::ReadTags(int64_t end, int depth)
{
    // These belong to one level of the recursion: a name is paired only with a string of the same
    // element, not with one from a nested tag.
    std::string name;
    int64_t stringElementAt = 0;
    int64_t stringAt = -1;
    int64_t stringEnd = -1;
    const bool read = ReadMaster(end, depth, [&](const TElementID &id, int64_t at, int64_t data, int64_t childEnd) {
        if (id == "7373" || id == "67C8")
            return ReadTags(childEnd, depth + 1);
        if (id == "45A3" && childEnd - data <= 64)
            return ReadBytes(data, childEnd - data, name);
        // The string is only noted here, because the name that decides whether it matters may come
        // after it.
        if (id == "4487") {
            stringElementAt = at;
            stringAt = data;
            stringEnd = childEnd;
        }
        return true;
    });
    if (!read || stringAt < 0 || name != "DURATION" || stringEnd - stringAt > 64)
        return read;
    std::string before;
    if (!ReadBytes(stringAt, stringEnd - stringAt, before))
        return read;
    // Zero bytes at the end pad a string and would make the parse fail. The new text gets the
    // trimmed length, so the padding stays in place behind it.
    while (!before.empty() && before.back() == '\0')
        before.pop_back();
    int64_t time;
    if (!parseDurationTag(before, time))
        return read;
    const TWeldPlan &plan = FResult.Plan;
    const std::string after = durationTagText(plan.Map(plan.RunOf(time), time), before);
    // An empty result means that the new time does not fit the old length. The tag then keeps its
    // text, and the plan goes on without a verdict.
    if (!after.empty() && after != before)
        Fields.push_back({stringAt, after, stringElementAt, false});
    return read;
}

bool TWeldPatch::Apply(const QString &copy)
{
    // The copy must exist already, as nothing here creates it. O_NOFOLLOW makes the call fail if
    // the last part of the path is a symbolic link.
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Reason = QStringLiteral("cannot open the copy to patch it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The caller builds the message before this runs, so its errno is read before close can change
    // it.
    const auto failed = [&](const QString &why) {
        Reason = why;
        ::close(fd);
        return false;
    };
    // A checksum is moved by what the patch changes under it, without reading the data it covers
    // (a cluster of megabytes): one that was wrong in the input stays as wrong, and the patch does
    // not vouch for data that was damaged before. Inner elements come first; their new checksums
    // count as changes under the outer ones.
    std::vector<TPatchField> sums;
    std::string before;
    // XORs the old bytes with the new ones and carries the CRC of that difference to the end of
    // the covered data; the inversions of the real checksum cancel out. A field of 2 bytes at 100,
    // under data that ends at 1000, is shifted over 898 bytes. The field must lie wholly before
    // end, or the count would wrap.
    const auto changeUnder = [&](const TPatchField &field, int64_t end, uint32_t &change) {
        before.resize(field.Bytes.size());
        if (!readAt(FileHandle(), field.Position, before.data(), before.size()))
            return false;
        for (size_t b = 0; b < before.size(); ++b)
            before[b] = char(before[b] ^ field.Bytes[b]);
        change ^= ShiftedCrc32(RawCrc32(before.data(), before.size()), uint64_t(end - field.Position) - before.size());
        return true;
    };
    for (const TChecksummed &sum : FChecksummed) {
        uint32_t change = 0;
        auto field = std::lower_bound(Fields.begin(), Fields.end(), sum.DataStart,
                                      [](const TPatchField &f, int64_t at) { return f.Position < at; });
        bool read = true;
        for (; read && field != Fields.end() && field->Position < sum.End; ++field)
            read = changeUnder(*field, sum.End, change);
        // The new checksums are not in order of position, so the whole list is gone through.
        for (const TPatchField &inner : sums) {
            if (read && inner.Position >= sum.DataStart && inner.Position < sum.End)
                read = changeUnder(inner, sum.End, change);
        }
        std::string stored(4, '\0');
        if (!read || !readAt(FileHandle(), sum.CrcAt, stored.data(), stored.size()))
            return failed(QStringLiteral("cannot read the input at byte %1").arg(sum.CrcAt));
        // Matroska stores its CRC-32 with the lowest byte first, unlike its other numbers, so byte
        // b takes bits 8 * b and up of the change.
        for (int b = 0; b < 4; ++b)
            stored[size_t(b)] = char(uint8_t(stored[size_t(b)]) ^ uint8_t(change >> (8 * b)));
        // The CRC-32 element's head is its one-byte ID and one-byte size.
        sums.push_back({sum.CrcAt, stored, sum.CrcAt - 2, false});
    }
    // Joined only after the loop, which would otherwise count an inner checksum twice, and two
    // equal changes cancel under XOR. For the same reason Apply can run only once for a plan.
    Fields.insert(Fields.end(), sums.begin(), sums.end());
    std::sort(Fields.begin(), Fields.end(), [](const TPatchField &a, const TPatchField &b) { return a.Position < b.Position; });
    for (const TPatchField &field : Fields) {
        if (!writeAt(fd, field.Position, field.Bytes.data(), field.Bytes.size()))
            return failed(QStringLiteral("cannot write the copy at byte %1: %2").arg(field.Position).arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // A failed write may show only when the data reaches the disk, so success is reported after
    // the kernel has flushed it.
    if (::fsync(fd) != 0)
        return failed(QStringLiteral("cannot write the copy to the disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    return true;
}

bool TWeldPatch::Verify(const QString &copy)
{
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Reason = QStringLiteral("cannot open the patched copy: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The head of the element, its data up to the field, and the field: what a reader meets there.
    const auto parsesAsPlanned = [](const std::string &bytes, const TPatchField &field) {
        // The length of an EBML number is its count of leading zero bits plus one: 0x80 gives 1
        // and 0x1A gives 4. A zero byte gives 9, which is past the limits for an ID and a size.
        const auto vintLength = [](uint8_t first) {
            int length = 1;
            while (length <= 8 && !(first & (0x100 >> length)))
                ++length;
            return length;
        };
        size_t at = 0;
        const int idLength = vintLength(uint8_t(bytes[0]));
        if (idLength > 4 || bytes.size() < size_t(idLength) + 1)
            return false;
        at += size_t(idLength);
        const int sizeLength = vintLength(uint8_t(bytes[at]));
        if (sizeLength > 8 || bytes.size() < at + size_t(sizeLength))
            return false;
        // Masks the length marker off the first byte: 0x88 has length 1 and leaves a size of 8.
        uint64_t size = uint8_t(bytes[at]) & (0xFF >> sizeLength);
        for (int i = 1; i < sizeLength; ++i)
            size = (size << 8) | uint8_t(bytes[at + size_t(i)]);
        at += size_t(sizeLength);
        const int64_t dataStart = field.ElementAt + int64_t(at);
        // A DURATION tag may be padded after its text.
        if (!field.InBlock)
            return dataStart == field.Position && size >= field.Bytes.size();
        if (bytes.size() <= at)
            return false;
        // In a block the track number stands between the start of the data and the patched time.
        // The size must hold that number, two time bytes and the flags.
        const int trackLength = vintLength(uint8_t(bytes[at]));
        return dataStart + trackLength == field.Position && size >= uint64_t(trackLength) + 3;
    };
    std::string found;
    for (const TPatchField &field : Fields) {
        found.resize(size_t(field.Position - field.ElementAt) + field.Bytes.size());
        // An ID of 4 bytes, a size of 8 and a track number of 8 make 20 at most, so a field
        // further than 32 bytes from its element's start cannot be a right one.
        const bool read = field.Position >= field.ElementAt && field.Position - field.ElementAt <= 32
                          && readAt(fd, field.ElementAt, found.data(), found.size());
        if (!read || !parsesAsPlanned(found, field)
            || found.compare(found.size() - field.Bytes.size(), field.Bytes.size(), field.Bytes) != 0) {
            Reason = QStringLiteral("the patched copy does not hold what was written at byte %1").arg(field.Position);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool TWeldPatch::SameElsewhere(const QString &copy)
{
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::string mine;
    std::string theirs;
    bool same = true;
    // Counts to Samples inclusive, which gives 17 windows: the first starts at byte 0 and the last
    // stops at the end of the file.
    for (int sample = 0; same && sample <= Samples; ++sample) {
        const int64_t length = std::min(SampleBytes, Size());
        // Spreads the windows evenly: in a file of 1065536 bytes, sample 8 starts at 1000000 * 8 /
        // 16 = 500000. A file shorter than a window is compared whole each time.
        const int64_t at = (Size() - length) * sample / Samples;
        mine.resize(size_t(length));
        theirs.resize(size_t(length));
        same = readAt(FileHandle(), at, mine.data(), mine.size()) && readAt(fd, at, theirs.data(), theirs.size());
        // Puts the input's bytes over the patched ones inside the window, so that only the rest is
        // compared. Without the checksum fields that Apply added, a rewritten CRC-32 would count
        // as a difference.
        for (const TPatchField &field : Fields) {
            for (size_t b = 0; same && b < field.Bytes.size(); ++b) {
                const int64_t position = field.Position + int64_t(b);
                if (position >= at && position < at + length)
                    theirs[size_t(position - at)] = mine[size_t(position - at)];
            }
        }
        same = same && mine == theirs;
    }
    ::close(fd);
    return same;
}
