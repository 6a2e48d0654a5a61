#include "matroska/uMatroska.h"

#include "matroska/TransportStreamWalk.h"
#include "platform/FileNames.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <new>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const ElementIDs[ElementCount] = {
    "1A45DFA3", "4286", "42F7", "42F2", "42F3", "4282", "4287", "4285", "EC", "BF",
    "18538067", "114D9B74", "4DBB", "53AB", "53AC", "1549A966", "4489", "2AD7B1", "1F43B675", "E7",
    "5854", "A7", "AB", "A3", "A0", "A1", "75A1", "9B", "FA", "FB",
    "A4", "75A2", "8E", "1654AE6B", "AE", "D7", "73C5", "83", "23E383", "1C53BB6B",
    "1941A469", "1043A770", "1254C367", "86", "45B9", "B6", "91", "92",
};

namespace {

const char *const ElementNames[] = {
    "EBML header", "EBMLVersion", "EBMLReadVersion", "EBMLMaxIDLength", "EBMLMaxSizeLength", "DocType",
    "DocTypeVersion", "DocTypeReadVersion", "Void", "CRC-32", "Segment", "SeekHead", "Seek", "SeekID",
    "SeekPosition", "Info", "Duration", "TimecodeScale", "Cluster", "Timecode", "SilentTracks", "Position",
    "PrevSize", "SimpleBlock", "BlockGroup", "Block", "BlockAdditions", "BlockDuration", "ReferencePriority",
    "ReferenceBlock", "CodecState", "DiscardPadding", "Slices", "Tracks", "TrackEntry", "TrackNumber", "TrackUID",
    "TrackType", "DefaultDuration", "Cues", "Attachments", "Chapters", "Tags", "CodecID", "EditionEntry",
    "ChapterAtom", "ChapterTimeStart", "ChapterTimeEnd",
};
static_assert(std::size(ElementNames) == ElementCount, "one name per identifier");

// A read at a head after a jump over frame data; while the walk keeps using every byte read,
// each read doubles, up to the buffer's size.
constexpr int HeadRead = 4 * 1024;
constexpr int BufferSize = 256 * 1024;
constexpr int64_t DenseGap = 1024;
// What Matroska assumes when a file does not say: one timecode unit is one millisecond.
constexpr int64_t DefaultTimecodeScale = 1000000;
constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr int64_t Unbounded = std::numeric_limits<int64_t>::max();
// Enough packets of either size to tell a transport stream.
constexpr int SniffBytes = 192 * 8;

// 0 for the top level (EBML header, Segment), 1 for the Segment's own children, 2 for the rest.
int elementLevel(const TElementID &id)
{
    if (id == TElementMKV::EBML || id == TElementMKV::Segment)
        return 0;
    for (const TElementMKV element : {TElementMKV::SeekHead, TElementMKV::Info, TElementMKV::Tracks,
                                      TElementMKV::Cluster, TElementMKV::Cues, TElementMKV::Attachments,
                                      TElementMKV::Chapters, TElementMKV::Tags}) {
        if (id == element)
            return 1;
    }
    return 2;
}

// Elements whose children are read; the others are read whole or skipped.
bool isEntered(const TElementID &id)
{
    return id == TElementMKV::Cluster || id == TElementMKV::BlockGroup;
}

bool isKnown(const TElementID &id)
{
    for (const char *known : ElementIDs) {
        if (id == known)
            return true;
    }
    return false;
}

// Elements made of other elements: without a size, only what follows can end them.
bool holdsElements(const TElementID &id)
{
    for (const TElementMKV element : {TElementMKV::EBML, TElementMKV::Segment, TElementMKV::SeekHead, TElementMKV::Seek,
                                      TElementMKV::Info, TElementMKV::Cluster, TElementMKV::BlockGroup,
                                      TElementMKV::BlockAdditions, TElementMKV::Slices, TElementMKV::Tracks,
                                      TElementMKV::TrackEntry, TElementMKV::Cues, TElementMKV::Attachments,
                                      TElementMKV::Chapters, TElementMKV::Tags, TElementMKV::EditionEntry,
                                      TElementMKV::ChapterAtom}) {
        if (id == element)
            return true;
    }
    return false;
}

QString elementName(const TElementID &id)
{
    for (int i = 0; i < ElementCount; ++i) {
        if (id == ElementIDs[i])
            return QLatin1String(ElementNames[i]);
    }
    return QStringLiteral("element 0x%1").arg(QLatin1String(id.Text));
}

std::filesystem::path toPath(const QString &name)
{
    return std::filesystem::path(name.toStdU16String());
}

// Writes beside the target and renames over it, so a crash leaves no half-written file and a
// symbolic link at the target is replaced rather than followed.
bool writeFileReplacing(const QString &fileName, const TTimestampLines &lines)
{
    QTemporaryFile temp(fileName + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    if (!lines.WriteTo(temp) || !temp.flush())
        return false;
    temp.close();
    std::error_code error;
    std::filesystem::rename(toPath(temp.fileName()), toPath(fileName), error);
    if (error)
        return false;
    temp.setAutoRemove(false);
    return true;
}

// A timestamp file goes where it is named. A new one is written in place: the analysis folder is
// the run's own, and a batch writes them by the hundred, so the rename is saved where nothing is
// replaced (O_EXCL neither follows a link nor opens a file that is there). One that is there
// already is replaced whole.
bool writeTimestampFile(const QString &fileName, const TTimestampLines &lines)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0)
        return errno == EEXIST && writeFileReplacing(fileName, lines);
    QFile file;
    bool written = file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    written = written && lines.WriteTo(file) && file.flush();
    if (file.isOpen())
        file.close();
    else
        ::close(handle);
    // A file cut short would read as a shorter recording.
    if (!written)
        ::unlink(path.constData());
    return written;
}

}

bool TElementID::operator==(const char *other) const
{
    return std::strcmp(Text, other) == 0;
}

char *TimestampText(char *text, int64_t time)
{
    char *end = text;
    const uint64_t magnitude = time < 0 ? 0 - uint64_t(time) : uint64_t(time);
    if (time < 0)
        *end++ = '-';
    end = std::to_chars(end, text + 32, magnitude / 1000000).ptr;
    uint64_t fraction = magnitude % 1000000;
    if (fraction != 0) {
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *end++ = '.';
        char *const digitsStart = end;
        end = std::to_chars(end, text + 32, fraction).ptr;
        const int written = int(end - digitsStart);
        if (written < digits) {
            std::memmove(digitsStart + (digits - written), digitsStart, size_t(written));
            std::memset(digitsStart, '0', size_t(digits - written));
            end = digitsStart + digits;
        }
    }
    return end;
}

TTimestampLines::TTimestampLines()
    : FText("# timecode format v2\r\n")
{
}

void TTimestampLines::AppendNanoseconds(int64_t time)
{
    char text[32];
    FText.append(text, size_t(TimestampText(text, time) - text)).append("\r\n", 2);
    ++FCount;
}

void TTimestampLines::Reserve(int lines)
{
    FText.reserve(FText.size() + size_t(lines) * 16);
}

bool TTimestampLines::WriteTo(QIODevice &device) const
{
    return device.write(FText.data(), qint64(FText.size())) == qint64(FText.size());
}

TFichierMKV::TFichierMKV(const QString &fileName)
    : FFile(fileName), FBuffer(new char[BufferSize])
{
    FileName = fileName;
    OpenError = FFile.OpenError();
}

TFichierMKV::~TFichierMKV() = default;

bool TFichierMKV::Refill()
{
    // The file is read as it was when opened: a recording still being written ends there.
    if (!FFile.Opened() || FFile.ReadFailed() || FPosition < 0 || FPosition >= Size())
        return false;
    // Reading on from close to where the last read ended means the walk used about all of it:
    // heads are dense here and a larger read saves calls. After a jump over frame data, a head
    // needs little.
    const bool dense = FPosition >= FReadEnd && FPosition - FReadEnd <= DenseGap;
    FDenseRead = dense ? std::min(std::max(FDenseRead, HeadRead) * 2, BufferSize) : HeadRead;
    const int length = int(std::min<int64_t>(FDenseRead, Size() - FPosition));
    const int64_t count = FFile.ReadAt(FPosition, FBuffer.get(), size_t(length));
    if (count <= 0)
        return false;
    FBufferStart = FPosition;
    FBufferLength = int(count);
    FReadEnd = FPosition + count;
    return true;
}

bool TFichierMKV::ReadID(TElementID &id)
{
    uint8_t first;
    if (!ReadByte(first))
        return false;
    // The length marker of an identifier allows 4 bytes at most; a first byte below 0x10 has
    // no valid marker and is still read as 4 bytes.
    const int length = (first & 0x80) ? 1 : (first & 0x40) ? 2 : (first & 0x20) ? 3 : 4;
    uint8_t byte = first;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && !ReadByte(byte))
            return false;
        id.Text[2 * i] = HexDigits[byte >> 4];
        id.Text[2 * i + 1] = HexDigits[byte & 0x0F];
    }
    id.Text[2 * length] = '\0';
    return true;
}

bool TFichierMKV::ReadSize(uint64_t &size, bool *unknown)
{
    uint8_t first;
    if (!ReadByte(first) || first == 0)
        return false;
    int extra = 0;
    while (!(first & (0x80 >> extra)))
        ++extra;
    size = first & (0xFF >> (extra + 1));
    for (int i = 0; i < extra; ++i) {
        uint8_t byte;
        if (!ReadByte(byte))
            return false;
        size = (size << 8) | byte;
    }
    if (unknown)
        *unknown = size == (uint64_t(1) << (7 * (extra + 1))) - 1;
    return true;
}

bool TFichierMKV::ReadHeader(TElementID &id, uint64_t &size, bool *unknown)
{
    return ReadID(id) && ReadSize(size, unknown);
}

bool TFichierMKV::ReadUnsigned(uint64_t size, uint64_t &value)
{
    value = 0;
    const int64_t end = EndOf(size);
    const int32_t count = int32_t(uint32_t(size));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (!ReadByte(byte))
            return false;
        value = (value << 8) | byte;
    }
    return Position() <= end;
}

bool TFichierMKV::ReadDuration(uint64_t size)
{
    if (size != 4 && size != 8)
        return Skip(size);
    uint64_t bits;
    if (!ReadUnsigned(size, bits))
        return false;
    if (size == 4) {
        const uint32_t narrow = uint32_t(bits);
        std::memcpy(&Duration, &narrow, sizeof Duration);
        return true;
    }
    double wide;
    std::memcpy(&wide, &bits, sizeof wide);
    const float infinity = std::numeric_limits<float>::infinity();
    if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max())
        Duration = wide > 0 ? infinity : -infinity;
    else
        Duration = float(wide);
    return true;
}

bool TFichierMKV::Skip(uint64_t size)
{
    SetPosition(EndOf(size));
    return true;
}

bool TFichierMKV::FindChild(const char *id, uint64_t size, uint64_t *foundSize)
{
    const int64_t end = EndOf(size);
    while (Position() < end) {
        if (!MayContinue())
            return false;
        const int64_t head = Position();
        TElementID found;
        uint64_t childSize;
        bool unknown = false;
        if (!ReadHeader(found, childSize, &unknown) || unknown) {
            SetPosition(head);
            return false;
        }
        if (found == id) {
            if (foundSize)
                *foundSize = childSize;
            return true;
        }
        const int64_t childEnd = EndOf(childSize);
        if (childEnd > end) {
            SetPosition(head);
            return false;
        }
        SetPosition(childEnd);
    }
    return false;
}

int64_t TFichierMKV::EndOf(uint64_t size) const
{
    const int64_t position = Position();
    if (position < 0)
        return position;
    const uint64_t room = uint64_t(std::numeric_limits<int64_t>::max() - position);
    return size > room ? std::numeric_limits<int64_t>::max() : position + int64_t(size);
}

bool TAnalyseFichierMKV::Analyse(const QString &tempFolder, int32_t tolerance)
{
    FTolerance = tolerance;
    TempFolder = platform::WithTrailingSeparator(tempFolder);
    Tracks.clear();
    Order.clear();
    Chapters.clear();
    CurrentTrack = nullptr;
    Container = TContainer::Matroska;
    DeclaredDuration = NoTime;
    ClusterCount = 0;
    PacketCount = 0;
    Incomplete = false;
    SkippedBytes = 0;
    UndeclaredBlocks = 0;
    FStop = TStop::None;
    FProgress = TWalkProgress(Control, Size());
    FClusterTimes.clear();
    FDurationFields.clear();
    FLaces.clear();
    FailureReason.clear();
    FCopy.reset();
    FResult = TAnalysisResult();

    try {
        const bool walked = Walk();
        if (Cancelled()) {
            FailureReason = QStringLiteral("interrupted");
            return false;
        }
        if (!walked)
            return false;
        FinishTracks();
        if (Cancelled()) {
            FailureReason = QStringLiteral("interrupted");
            return false;
        }
        return WriteTimestampFiles();
    } catch (const std::bad_alloc &) {
        // A file of countless frames can outgrow memory; that fails the analysis only.
        return Fail(QStringLiteral("out of memory"));
    }
}

bool TAnalyseFichierMKV::Fail(const QString &reason)
{
    // The innermost reason is the one worth telling; callers only pass the failure up.
    if (FailureReason.isEmpty())
        FailureReason = reason;
    return false;
}

bool TAnalyseFichierMKV::FailHere(const QString &what)
{
    return Fail(QStringLiteral("%1 at byte %2").arg(what).arg(Position()));
}

bool TAnalyseFichierMKV::Stop(TStop stop, int64_t at, int64_t end, const char *parent)
{
    FStop = stop;
    FStopAt = at;
    FStopEnd = end;
    FStopParent = parent;
    return false;
}

QString TAnalyseFichierMKV::HeadFault(int64_t head, int64_t end, const char *parent)
{
    const QString in = parent ? QStringLiteral(" in %1").arg(QLatin1String(parent)) : QString();
    const QString at = QStringLiteral(" at byte %1").arg(std::min(head, Size()));
    const auto readError = [&] { return QStringLiteral("a read error") + in + at; };
    if (ReadFailed())
        return readError();
    if (head >= Size())
        return (parent ? QStringLiteral("the file ends inside %1").arg(QLatin1String(parent)) : QStringLiteral("the file ends")) + at;
    SetPosition(head);
    TElementID id;
    if (!ReadID(id))
        return ReadFailed() ? readError() : QStringLiteral("an element head cut off by the end of the file") + in + at;
    uint64_t size;
    bool unknown = false;
    if (!ReadSize(size, &unknown)) {
        if (ReadFailed())
            return readError();
        // A size field that runs on to the file's last byte is cut off, whatever its first byte.
        if (Position() >= Size())
            return QStringLiteral("the head of %1 cut off by the end of the file").arg(elementName(id)) + in + at;
        return elementName(id) + QStringLiteral(" with a size field longer than 8 bytes") + in + at;
    }
    if (unknown)
        return elementName(id) + QStringLiteral(" of unknown size") + in + at;
    const int64_t childEnd = EndOf(size);
    if (childEnd > end)
        return QStringLiteral("%1 running past the end of %2").arg(elementName(id), QLatin1String(parent ? parent : "its parent")) + at;
    if (childEnd > Size())
        return elementName(id) + in + QStringLiteral(" running past the end of the file") + at;
    return QStringLiteral("unreadable %1").arg(elementName(id)) + in + at;
}

bool TAnalyseFichierMKV::FailLevel(const char *name)
{
    if (FStop == TStop::None)
        return FailHere(QStringLiteral("cannot read %1").arg(QLatin1String(name)));
    return Fail(HeadFault(FStopAt, FStopEnd, FStopParent));
}

bool TAnalyseFichierMKV::FailSearch(const char *name, int64_t end)
{
    const int64_t at = Position();
    if (!ReadFailed() && at >= std::min(end, Size()))
        return Fail(QStringLiteral("no %1 element in the Segment (searched up to byte %2)").arg(QLatin1String(name)).arg(std::min(at, Size())));
    return Fail(QStringLiteral("no %1 element found in the Segment: the search stopped at %2")
                    .arg(QLatin1String(name), HeadFault(at, end, "the Segment")));
}

// Reads the children of the element whose data starts here. An element of unknown size ends
// at the first element of its own level or above, or with the file. A child that cannot be
// read, or that claims to run past its parent, stops the reading as damaged; the end of the
// file inside an element stops it as cut off. The Segment decides what follows; FStop and the
// fields after it say where the reading stopped.
template <typename Visit>
bool TAnalyseFichierMKV::ReadChildren(uint64_t size, bool unknownSize, int level, const char *parent, Visit &&visit)
{
    const int64_t end = unknownSize ? Unbounded : EndOf(size);
    bool done = false;
    while (!done && Position() < end) {
        if (!MayContinue())
            return false;
        const int64_t headStart = Position();
        if (headStart >= Size())
            return unknownSize || Stop(TStop::EndOfData, headStart, end, parent);
        TElementID id;
        uint64_t childSize;
        bool childUnknown = false;
        if (!ReadHeader(id, childSize, &childUnknown)) {
            if (ReadFailed())
                return FailHere(QStringLiteral("read error in %1").arg(QLatin1String(parent)));
            return Stop(Position() >= Size() ? TStop::EndOfData : TStop::Damaged, headStart, end, parent);
        }
        if (unknownSize && elementLevel(id) <= level) {
            SetPosition(headStart);
            return true;
        }
        // A value has no children to tell where it ends: without a size it runs to its parent's
        // end. Among the Segment's children that would swallow the clusters after it, so there
        // it stays damage, which the next cluster ends.
        if (childUnknown && !unknownSize && level > 0 && Position() <= end && isKnown(id) && !holdsElements(id)) {
            childSize = uint64_t(end - Position());
            childUnknown = false;
        }
        const int64_t childEnd = childUnknown ? Unbounded : EndOf(childSize);
        if (childUnknown ? id != TElementMKV::Cluster || level != 0 : childEnd > end)
            return Stop(TStop::Damaged, headStart, end, parent);
        // An element of a known kind that runs past the end of the file may be where the
        // recording was cut; bytes that merely read as an element head are damage.
        if (!childUnknown && childEnd > Size() && !isEntered(id))
            return Stop(isKnown(id) ? TStop::PastEnd : TStop::Damaged, headStart, end, parent);
        if (!visit(id, childSize, childUnknown, done))
            return false;
        if (!childUnknown)
            SetPosition(childEnd);
    }
    if (!unknownSize)
        SetPosition(end);
    return true;
}

bool TAnalyseFichierMKV::ClusterStartsAt(int64_t position)
{
    SetPosition(position);
    TElementID id;
    uint64_t size;
    if (!ReadHeader(id, size) || id != TElementMKV::Cluster)
        return false;
    // A cluster opens with its timecode (or a checksum, or its position in the Segment): four
    // bytes that merely look like the identifier inside frame data are not followed by these.
    if (!ReadHeader(id, size))
        return false;
    if (id == TElementMKV::Timecode)
        return size >= 1 && size <= 8;
    if (id == TElementMKV::CRC32)
        return size == 4;
    return (id == TElementMKV::Position || id == TElementMKV::PrevSize) && size >= 1 && size <= 8;
}

// Looks from just after the damaged place for the next cluster that starts before limit, as
// mkvmerge does; false when there is none (or the walk was stopped).
bool TAnalyseFichierMKV::ResyncAtNextCluster(int64_t limit)
{
    SetPosition(FStopAt + 1);
    uint32_t window = 0;
    int matched = 0;
    uint8_t byte;
    int64_t sincePump = 0;
    while (Position() < limit && ReadByte(byte)) {
        if (++sincePump == 64 * 1024) {
            sincePump = 0;
            if (!MayContinue())
                return false;
        }
        window = (window << 8) | byte;
        matched = std::min(matched + 1, 4);
        if (matched < 4 || window != 0x1F43B675u)
            continue;
        const int64_t found = Position() - 4;
        if (ClusterStartsAt(found)) {
            SetPosition(found);
            return true;
        }
        SetPosition(found + 4);
    }
    return false;
}

bool TAnalyseFichierMKV::Walk()
{
    SetPosition(0);
    TElementID id;
    uint64_t size;
    bool unknownSize = false;
    if (!MayContinue())
        return false;
    if (IsTransportStream())
        return WalkTransportStream();
    if (Size() == 0)
        return Fail(QStringLiteral("empty file"));
    if (!ReadHeader(id, size, &unknownSize))
        return Fail(QStringLiteral("unreadable first element: ") + HeadFault(0, Unbounded, nullptr));
    if (id != TElementMKV::EBML)
        return Fail(QStringLiteral("neither Matroska nor WebM (no EBML header) nor an MPEG transport stream"));
    if (unknownSize)
        return Fail(HeadFault(0, Unbounded, nullptr));
    if (!ReadEBMLHeader(size))
        return FailLevel("the EBML header");
    if (IsWebM())
        Container = TContainer::WebM;
    // Checksums and padding may stand between the header and the Segment, as muxers read them.
    for (;;) {
        if (!MayContinue())
            return false;
        const int64_t head = Position();
        if (head >= Size())
            return Fail(QStringLiteral("no Segment after the EBML header: the file ends at byte %1").arg(head));
        if (!ReadHeader(id, size, &unknownSize))
            return Fail(HeadFault(head, Unbounded, nullptr));
        if (id == TElementMKV::Segment)
            break;
        if (id != TElementMKV::Void && id != TElementMKV::CRC32)
            return Fail(QStringLiteral("no Segment after the EBML header: %1 at byte %2").arg(elementName(id)).arg(head));
        if (unknownSize || EndOf(size) > Size())
            return Fail(HeadFault(head, Unbounded, nullptr));
        Skip(size);
    }
    return ReadSegment(size, unknownSize);
}

bool TAnalyseFichierMKV::ReadEBMLHeader(uint64_t size)
{
    return ReadChildren(size, false, 1, "the EBML header", [this](const TElementID &id, uint64_t childSize, bool, bool &) {
        if (id != TElementMKV::DocType || childSize > 64)
            return true;
        QByteArray text;
        for (uint64_t i = 0; i < childSize; ++i) {
            uint8_t byte;
            if (!ReadByte(byte))
                return FailHere(QStringLiteral("unreadable DocType"));
            if (byte != 0)
                text += char(byte);
        }
        DocType = QString::fromLatin1(text);
        return true;
    });
}

bool TAnalyseFichierMKV::ReadSegment(uint64_t size, bool unknownSize)
{
    const int64_t start = Position();
    int64_t end = unknownSize ? Unbounded : EndOf(size);
    // A Segment whose size stops short of the file while no other Segment follows it: what comes
    // after its end is the recording's too, as players read it.
    if (!unknownSize && end < Size()) {
        SetPosition(end);
        TElementID next;
        uint64_t nextSize;
        if (!ReadHeader(next, nextSize) || (next != TElementMKV::EBML && next != TElementMKV::Segment))
            end = Size();
        SetPosition(start);
    }
    const uint64_t span = uint64_t(end - start);
    uint64_t childSize = 0;
    if (!FindChild(ElementIDs[int(TElementMKV::Info)], span, &childSize))
        return FailSearch("Info", end);
    if (!ReadInfo(childSize) || FStop != TStop::None)
        return FailLevel("Info");

    SetPosition(start);
    if (!FindChild(ElementIDs[int(TElementMKV::Tracks)], span, &childSize))
        return FailSearch("Tracks", end);
    if (!ReadTracks(childSize) || FStop != TStop::None)
        return FailLevel("Tracks");

    SetPosition(start);
    const auto visit = [this](const TElementID &id, uint64_t clusterSize, bool clusterUnknown, bool &) {
        if (id == TElementMKV::Chapters)
            return ReadChapters(clusterSize, 1);
        return id != TElementMKV::Cluster || ReadCluster(clusterSize, clusterUnknown);
    };
    for (;;) {
        const int64_t from = Position();
        const bool walked = ReadChildren(uint64_t(end - from), unknownSize, 0, "the Segment", visit);
        // A block's read error gives no reason of its own.
        if (walked || FStop == TStop::None)
            return walked || (ReadFailed() && FailHere(QStringLiteral("read error")));
        const TStop stop = FStop;
        FStop = TStop::None;
        if (stop == TStop::EndOfData) {
            Incomplete = true;
            return true;
        }
        // What cannot be read is damage that ends where the next cluster starts; with no cluster
        // after it, an element running past the end of the file is where the recording was cut.
        const int64_t damagedAt = FStopAt;
        if (ResyncAtNextCluster(end)) {
            SkippedBytes += Position() - damagedAt;
            continue;
        }
        if (Cancelled())
            return false;
        if (ReadFailed())
            return FailHere(QStringLiteral("read error"));
        if (stop == TStop::PastEnd)
            Incomplete = true;
        else
            SkippedBytes += std::min(end, Size()) - damagedAt;
        return true;
    }
}

// Editions hold chapter atoms, and atoms may hold atoms of their own: every start and end is kept.
bool TAnalyseFichierMKV::ReadChapters(uint64_t size, int level)
{
    return ReadChildren(size, false, 2, "Chapters", [this, level](const TElementID &id, uint64_t childSize, bool, bool &) {
        if (id == TElementMKV::EditionEntry)
            return ReadChapters(childSize, level + 1);
        if (id == TElementMKV::ChapterAtom) {
            const TChapter outer = FChapter;
            FChapter = TChapter();
            const int64_t atEnd = EndOf(childSize);
            if (!ReadChapters(childSize, level + 1))
                return false;
            Chapters.push_back(FChapter);
            FChapter = outer;
            SetPosition(atEnd);
            return true;
        }
        if (id == TElementMKV::ChapterTimeStart || id == TElementMKV::ChapterTimeEnd) {
            uint64_t value;
            if (!ReadUnsigned(childSize, value))
                return FailHere(QStringLiteral("unreadable chapter time"));
            const int64_t time = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max())));
            (id == TElementMKV::ChapterTimeStart ? FChapter.Start : FChapter.End) = time;
        }
        return true;
    });
}

bool TAnalyseFichierMKV::ReadInfo(uint64_t size)
{
    bool scaleRead = false;
    bool durationRead = false;
    const bool read = ReadChildren(size, false, 1, "Info", [&](const TElementID &id, uint64_t childSize, bool, bool &done) {
        if (id == TElementMKV::TimecodeScale) {
            uint64_t value;
            if (!ReadUnsigned(childSize, value))
                return FailHere(QStringLiteral("unreadable TimecodeScale"));
            TimecodeScale = int64_t(value);
            scaleRead = true;
        } else if (id == TElementMKV::Duration) {
            if (!ReadDuration(childSize))
                return FailHere(QStringLiteral("unreadable Duration"));
            durationRead = true;
        }
        done = scaleRead && durationRead;
        return true;
    });
    if (durationRead && std::isfinite(Duration) && Duration >= 0)
        DeclaredDuration = int64_t(std::min(double(Duration) * double(TimecodeScale > 0 ? TimecodeScale : DefaultTimecodeScale), 9.0e18));
    return read;
}

bool TAnalyseFichierMKV::ReadTracks(uint64_t size)
{
    return ReadChildren(size, false, 1, "Tracks", [this](const TElementID &id, uint64_t childSize, bool, bool &) {
        return id != TElementMKV::TrackEntry || ReadTrackEntry(childSize);
    });
}

bool TAnalyseFichierMKV::ReadTrackEntry(uint64_t size)
{
    Tracks.push_back(std::make_unique<TTrack>());
    CurrentTrack = Tracks.back().get();
    return ReadChildren(size, false, 2, "a TrackEntry", [this](const TElementID &id, uint64_t childSize, bool, bool &) {
        if (id == TElementMKV::CodecID) {
            QByteArray text;
            for (uint64_t i = 0; i < childSize && i < 64; ++i) {
                uint8_t byte;
                if (!ReadByte(byte))
                    return FailHere(QStringLiteral("unreadable CodecID"));
                if (byte != 0)
                    text += char(byte);
            }
            CurrentTrack->Codec = QString::fromLatin1(text);
            return true;
        }
        const bool known = id == TElementMKV::TrackNumber || id == TElementMKV::TrackType
                           || id == TElementMKV::DefaultDuration;
        if (!known)
            return true;
        uint64_t value;
        if (!ReadUnsigned(childSize, value))
            return FailHere(QStringLiteral("unreadable value in a TrackEntry"));
        if (id == TElementMKV::TrackNumber)
            CurrentTrack->TrackNumber = int32_t(uint32_t(value));
        else if (id == TElementMKV::TrackType)
            CurrentTrack->TrackType = uint8_t(value);
        else
            CurrentTrack->DefaultDuration = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max())));
        return true;
    });
}

bool TAnalyseFichierMKV::ReadCluster(uint64_t size, bool unknownSize)
{
    ++ClusterCount;
    return ReadChildren(size, unknownSize, 1, "a Cluster", [this](const TElementID &id, uint64_t childSize, bool, bool &) {
        if (id == TElementMKV::Timecode)
            return ReadClusterTimecode(childSize);
        if (id == TElementMKV::SimpleBlock)
            return ReadBlock(EndOf(childSize));
        if (id == TElementMKV::BlockGroup)
            return ReadBlockGroup(childSize);
        return true;
    });
}

bool TAnalyseFichierMKV::ReadBlockGroup(uint64_t size)
{
    // A frame's own duration is kept with the track; a subtitle's also with its place, for the
    // repair to shorten it.
    TDurationField field;
    const int64_t framesBefore = FrameCount();
    const bool read = ReadChildren(size, false, 2, "a BlockGroup", [&](const TElementID &id, uint64_t childSize, bool, bool &) {
        if (id == TElementMKV::BlockDuration && childSize >= 1 && childSize <= 8) {
            field.Position = Position();
            field.Size = int(childSize);
            uint64_t value;
            return ReadUnsigned(childSize, value) && (field.Value = int64_t(value & 0x7FFFFFFFFFFFFFFF), true);
        }
        return id != TElementMKV::Block || ReadBlock(EndOf(childSize));
    });
    if (read && field.Size > 0 && FrameCount() == framesBefore + 1) {
        field.Track = Order.back();
        TTrack &track = *Tracks[field.Track];
        field.Frame = uint32_t(track.Times.size() - 1);
        track.BlockDurations.emplace_back(field.Frame, ToNanoseconds(field.Value));
        if (track.Sparse())
            FDurationFields.push_back(field);
    }
    return read;
}

// Bytes walked over the file's size: unlike the recording's time, it never goes back.
void TAnalyseFichierMKV::ReportProgress()
{
    FProgress.Reached(Position());
}

int TAnalyseFichierMKV::FindTrack(uint64_t number) const
{
    for (size_t i = 0; i < Tracks.size(); ++i) {
        if (int64_t(Tracks[i]->TrackNumber) == int64_t(number))
            return int(i);
    }
    return -1;
}

int64_t TAnalyseFichierMKV::ToNanoseconds(int64_t timecode) const
{
    return saturatingMul(timecode, TimecodeScale > 0 ? TimecodeScale : DefaultTimecodeScale);
}

bool TAnalyseFichierMKV::ReadClusterTimecode(uint64_t size)
{
    uint64_t value;
    if (!ReadUnsigned(size, value))
        return FailHere(QStringLiteral("unreadable cluster timecode"));
    ClusterTimecode = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max())));
    FClusterTimes.push_back(ToNanoseconds(ClusterTimecode));
    ReportProgress();
    return true;
}

bool TAnalyseFichierMKV::ReadBlock(int64_t end)
{
    const int64_t start = Position();
    // A block whose own bytes contradict its size is damaged: its frames are not counted and
    // the walk goes on after it.
    const auto damaged = [this, start, end] {
        SkippedBytes += end - start;
        return true;
    };
    uint64_t number;
    uint8_t high, low, flags;
    if (!ReadSize(number) || !ReadByte(high) || !ReadByte(low) || !ReadByte(flags) || Position() > end)
        return damaged();
    int frames = 1;
    const uint8_t lacing = flags & 0x06;
    if (lacing) {
        uint8_t laceCount;
        if (Position() >= end || !ReadByte(laceCount))
            return damaged();
        frames = int(laceCount) + 1;
        bool valid = false;
        if (!ReadLaceSizes(lacing, frames, end, valid))
            return false;
        if (!valid)
            return damaged();
    }

    // A block of a track the file does not declare is passed over, as muxers do.
    const int track = FindTrack(number);
    if (track < 0) {
        ++UndeclaredBlocks;
        return true;
    }
    const int64_t timestamp = saturatingAdd(ClusterTimecode, int16_t(uint16_t((high << 8) | low)));
    // Laced frames carry no timestamp of their own: they follow each other by the track's
    // default duration.
    const int64_t first = ToNanoseconds(timestamp);
    const int64_t step = Tracks[size_t(track)]->DefaultDuration;
    if (frames > 1 && step <= 0)
        FLaces.push_back({uint32_t(track), uint32_t(Tracks[size_t(track)]->Times.size()), uint32_t(frames)});
    for (int i = 0; i < frames; ++i)
        AddFrame(uint32_t(track), saturatingAdd(first, saturatingMul(i, step)));
    return true;
}

// Reads the lace head that follows the lace count and tells whether the frame sizes it gives
// fit in the block: laced frames cannot outnumber the bytes that hold them.
bool TAnalyseFichierMKV::ReadLaceSizes(uint8_t lacing, int frames, int64_t end, bool &valid)
{
    valid = false;
    int64_t listed = 0;
    if (lacing == 0x04) {
        const int64_t data = end - Position();
        valid = data >= frames && data % frames == 0;
        return true;
    }
    const auto readByte = [this, end](uint8_t &byte) { return Position() < end && ReadByte(byte); };
    // Xiph lacing: each size but the last as a run of 255s and the byte that ends it.
    if (lacing == 0x02) {
        for (int i = 0; i + 1 < frames; ++i) {
            uint8_t byte;
            do {
                if (!readByte(byte))
                    return !ReadFailed();
                listed += byte;
            } while (byte == 0xFF);
        }
        valid = listed <= end - Position();
        return true;
    }
    // EBML lacing: the first size, then each next one as a signed difference from the one
    // before, all as variable-length numbers.
    int64_t previous = 0;
    for (int i = 0; i + 1 < frames; ++i) {
        uint8_t first;
        if (!readByte(first) || first == 0)
            return !ReadFailed();
        int extra = 0;
        while (!(first & (0x80 >> extra)))
            ++extra;
        int64_t raw = first & (0xFF >> (extra + 1));
        for (int k = 0; k < extra; ++k) {
            uint8_t byte;
            if (!readByte(byte))
                return !ReadFailed();
            raw = (raw << 8) | byte;
        }
        const int64_t bias = (int64_t(1) << (7 * (extra + 1) - 1)) - 1;
        const int64_t frameSize = i == 0 ? raw : previous + (raw - bias);
        listed += frameSize;
        if (frameSize < 0 || listed > end - Position())
            return true;
        previous = frameSize;
    }
    valid = listed <= end - Position();
    return true;
}

// Laced frames of a track without a default duration share the block's time in the file; they
// follow each other evenly up to the track's next block, as a player plays them.
void TAnalyseFichierMKV::SpreadLaces()
{
    std::vector<int64_t> lastStep(Tracks.size(), 0);
    for (const TLace &lace : FLaces) {
        std::vector<int64_t> &times = Tracks[lace.Track]->Times;
        const int64_t start = times[lace.First];
        const size_t next = size_t(lace.First) + lace.Count;
        int64_t step = lastStep[lace.Track];
        // The next block after a hole says nothing of the lace's pace.
        if (next < times.size() && times[next] > start && (step == 0 || times[next] - start <= 2 * step * lace.Count))
            step = (times[next] - start) / lace.Count;
        lastStep[lace.Track] = step;
        for (uint32_t i = 1; i < lace.Count; ++i)
            times[lace.First + i] = start + int64_t(i) * step;
    }
}

void TAnalyseFichierMKV::FinishTracks()
{
    SpreadLaces();
    // A transport stream is repaired through mkvmerge's copy, whose times are whole milliseconds.
    TimeUnit = Container == TContainer::TransportStream ? 1000000 : (TimecodeScale > 0 ? TimecodeScale : DefaultTimecodeScale);
    PlanWeld(*this, FTolerance, FClusterTimes, FResult, Control);
}

QString TAnalyseFichierMKV::TrackFileName(size_t index) const
{
    // The name is the file's own as far as it fits: a name near the file system's limit still
    // leaves room for the suffix.
    constexpr int LongestStem = 160;
    const QString stem = platform::fittedFileName(platform::FileBaseName(FileName), QString(), LongestStem);
    return TempFolder + stem + QStringLiteral("_track") + QString::number(index) + QStringLiteral(".txt");
}

bool WriteTimestampFile(const QString &fileName, const std::vector<int64_t> &times)
{
    TTimestampLines lines;
    lines.Reserve(int(std::min<size_t>(times.size(), std::numeric_limits<int>::max() / 16)));
    for (const int64_t time : times)
        lines.AppendNanoseconds(time);
    return writeTimestampFile(fileName, lines);
}

bool TAnalyseFichierMKV::WriteTimestampFiles()
{
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TTrack &track = *Tracks[i];
        if (track.Times.empty()) {
            track.FileName.clear();
            continue;
        }
        if (TempFolder.isEmpty())
            return Fail(QStringLiteral("no temporary folder for the timestamp files"));
        std::vector<int64_t> copy;
        track.FileName = TrackFileName(i);
        if (!WriteTimestampFile(track.FileName, SortedTimes(track.Times, copy)))
            return Fail(QStringLiteral("cannot write the timestamp file %1").arg(track.FileName));
    }
    return true;
}

// Transport streams are told by their packets, whatever the file's name says.
bool TAnalyseFichierMKV::IsTransportStream()
{
    QByteArray head;
    SetPosition(0);
    uint8_t byte;
    while (head.size() < SniffBytes && ReadByte(byte))
        head += char(byte);
    SetPosition(0);
    return LooksLikeTransportStream(head);
}

bool TAnalyseFichierMKV::WalkTransportStream()
{
    static const TRunControl unstoppable;
    TTransportStreamWalk walk(File(), *this, Control ? *Control : unstoppable);
    Container = TContainer::TransportStream;
    if (!walk.Walk())
        return Fail(walk.FailureReason);
    return true;
}
