#include "matroska/uMatroska.h"

#include "workflow/CvSnippets.h"

#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

std::atomic<bool> AnalysisAborted{false};
bool OpenFailed = false;
int32_t CurrentTolerance = 0;
std::function<void()> OnPumpMessages;
std::function<void(float percent)> OnAnalyseProgress;
std::function<void(int64_t timecode, int64_t reference)> OnGapFound;

const char *const ElementIDs[ElementCount] = {
    "1A45DFA3", "4286", "42F7", "42F2", "42F3", "4282", "4287", "4285", "EC", "BF",
    "18538067", "114D9B74", "4DBB", "53AB", "53AC", "1549A966", "4489", "2AD7B1", "1F43B675", "E7",
    "5854", "A7", "AB", "A3", "A0", "A1", "75A1", "9B", "FA", "FB",
    "A4", "75A2", "8E", "1654AE6B", "AE", "D7", "73C5", "83", "23E383", "1C53BB6B",
    "1941A469", "1043A770", "1254C367",
};

namespace {

constexpr int BufferSize = 64 * 1024;
// What Matroska assumes when a file does not say: one timecode unit is one millisecond.
constexpr int64_t DefaultTimecodeScale = 1000000;
constexpr int64_t TimecodeLimit = 3600000000;
constexpr char HexDigits[] = "0123456789ABCDEF";

// Hostile sizes and durations must not make the arithmetic undefined: wrap like the hardware.
int64_t wrappingSub(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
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

}

bool TElementID::operator==(const char *other) const
{
    return std::strcmp(Text, other) == 0;
}

TTimestampLines::TTimestampLines()
    : FText("# timecode format v2\n")
{
}

void TTimestampLines::AppendInteger(int64_t value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    FText.append(text, result.ptr - text).append('\n');
    ++FCount;
}

void TTimestampLines::AppendSixDecimals(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    FText.append(text, result.ptr - text).append('\n');
    ++FCount;
}

bool TTimestampLines::WriteTo(QIODevice &device) const
{
    const char *const text = FText.constData();
    const char *const end = text + FText.size();
    const char *const body = static_cast<const char *>(std::memchr(text, '\n', size_t(FText.size()))) + 1;
    const auto keyAt = [end](const char *line) {
        double value = 0;
        if (std::from_chars(line, end, value).ec != std::errc())
            value = 0;
        return value;
    };
    const auto nextLine = [end](const char *line) {
        return static_cast<const char *>(std::memchr(line, '\n', size_t(end - line))) + 1;
    };

    // Most tracks come in order; only those that do not (B-frames) pay for an index.
    std::vector<std::pair<double, qsizetype>> order;
    double previous = -std::numeric_limits<double>::infinity();
    for (const char *line = body; line < end; line = nextLine(line)) {
        const double key = keyAt(line);
        if (order.empty() && key < previous) {
            order.reserve(size_t(FCount - 1));
            for (const char *earlier = body; earlier < line; earlier = nextLine(earlier))
                order.emplace_back(keyAt(earlier), earlier - text);
        }
        if (!order.empty())
            order.emplace_back(key, line - text);
        previous = key;
    }
    std::sort(order.begin(), order.end());

    QByteArray chunk;
    chunk.reserve(64 * 1024);
    const auto put = [&](const char *line) {
        chunk.append(line, nextLine(line) - line - 1).append("\r\n");
        if (chunk.size() < 60 * 1024)
            return true;
        const bool written = device.write(chunk) == chunk.size();
        chunk.clear();
        return written;
    };
    if (!put(text))
        return false;
    if (order.empty()) {
        for (const char *line = body; line < end; line = nextLine(line)) {
            if (!put(line))
                return false;
        }
    } else {
        for (const auto &entry : order) {
            if (!put(text + entry.second))
                return false;
        }
    }
    return device.write(chunk) == chunk.size();
}

QString GapText(const TGap &gap)
{
    const QString text = gap.StartText + QLatin1Char('-') + gap.EndText;
    if (!gap.OverTolerance)
        return text;
    return QStringLiteral("<color Maroon>") + text + QStringLiteral("</color>");
}

TFichierMKV::TFichierMKV(const QString &fileName)
    : FileName(fileName),
      FFile(fileName),
      FBuffer(new char[BufferSize])
{
    OpenFailed = !FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!OpenFailed)
        FSize = FFile.size();
}

TFichierMKV::~TFichierMKV() = default;

void TFichierMKV::SetPosition(int64_t position)
{
    if (position >= FBufferStart && position <= FBufferStart + FBufferLength) {
        FBufferPos = int(position - FBufferStart);
        return;
    }
    FBufferStart = position;
    FBufferPos = 0;
    FBufferLength = 0;
}

bool TFichierMKV::Refill()
{
    const int64_t start = Position();
    if (!FFile.isOpen() || start < 0)
        return false;
    if (start != FFilePos) {
        // Past the end there is nothing to read; the size is asked again since others may be
        // writing the file.
        if (FFile.isSequential() || (start >= FSize && start >= (FSize = FFile.size())))
            return false;
        if (!FFile.seek(start))
            return false;
        FFilePos = start;
    }
    const qint64 count = FFile.read(FBuffer.get(), BufferSize);
    if (count <= 0)
        return false;
    FFilePos += count;
    FBufferStart = start;
    FBufferPos = 0;
    FBufferLength = int(count);
    return true;
}

bool TFichierMKV::ReadByte(uint8_t &value)
{
    if (FBufferPos >= FBufferLength && !Refill())
        return false;
    value = uint8_t(FBuffer[FBufferPos++]);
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

bool TFichierMKV::ReadSize(uint64_t &size)
{
    uint8_t first;
    if (!ReadByte(first) || first == 0)
        return false;
    int extra = 0;
    while (!(first & (0x80 >> extra)))
        ++extra;
    // The unknown-size marker (all value bits set) is taken as the number it encodes.
    size = first & (0xFF >> (extra + 1));
    for (int i = 0; i < extra; ++i) {
        uint8_t byte;
        if (!ReadByte(byte))
            return false;
        size = (size << 8) | byte;
    }
    return true;
}

bool TFichierMKV::ReadHeader(TElementID &id, uint64_t &size)
{
    return ReadID(id) && ReadSize(size);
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
        TElementID found;
        uint64_t childSize;
        if (!ReadHeader(found, childSize))
            return false;
        if (found == id) {
            if (foundSize)
                *foundSize = childSize;
            return true;
        }
        Skip(childSize);
    }
    return false;
}

bool TFichierMKV::MayContinue() const
{
    if (OnPumpMessages)
        OnPumpMessages();
    return !AnalysisAborted.load(std::memory_order_relaxed);
}

int64_t TFichierMKV::EndOf(uint64_t size) const
{
    const int64_t position = Position();
    const uint64_t room = uint64_t(std::numeric_limits<int64_t>::max() - position);
    return size > room ? std::numeric_limits<int64_t>::max() : position + int64_t(size);
}

bool TAnalyseFichierMKV::Analyse(const QString &tempFolder, int32_t tolerance)
{
    CurrentTolerance = tolerance;
    TempFolder = WithTrailingSeparator(tempFolder);
    Tracks.clear();
    Gaps.clear();
    CurrentTrack = nullptr;
    PreviousClusterTimecode = 0;
    ClusterCount = 0;
    GapCount = 0;
    LateRun = 0;
    FailureReason.clear();

    try {
        const bool walked = Walk();
        if (AnalysisAborted) {
            FailureReason = QStringLiteral("interrupted");
            return false;
        }
        return walked && WriteTimestampFiles();
    } catch (const std::bad_alloc &) {
        // A file of countless laced frames can outgrow memory; that fails the analysis only.
        return Fail(QStringLiteral("out of memory"));
    }
}

void TAnalyseFichierMKV::AddGap(int64_t timecode, int64_t reference)
{
    TGap gap;
    gap.StartText = MillisecondsToText(int32_t(uint32_t(reference)));
    gap.EndText = MillisecondsToText(int32_t(uint32_t(timecode)));
    gap.OverTolerance = wrappingSub(timecode, reference) > int64_t(CurrentTolerance);
    gap.Start = double(reference);
    gap.End = double(timecode);
    Gaps.push_back(gap);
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

template <typename Visit>
bool TAnalyseFichierMKV::ReadChildren(uint64_t size, const char *parent, Visit &&visit)
{
    const int64_t end = EndOf(size);
    bool done = false;
    while (!done && Position() < end) {
        if (!MayContinue())
            return false;
        TElementID id;
        uint64_t childSize;
        if (!ReadHeader(id, childSize))
            return FailHere(QStringLiteral("unreadable element head in %1").arg(QLatin1String(parent)));
        const int64_t childEnd = EndOf(childSize);
        if (!visit(id, childSize, done))
            return false;
        SetPosition(childEnd);
    }
    SetPosition(end);
    return true;
}

bool TAnalyseFichierMKV::Walk()
{
    AnalysisAborted = false;
    SetPosition(0);
    TElementID id;
    uint64_t size;
    if (!MayContinue())
        return false;
    if (!ReadHeader(id, size))
        return FailHere(QStringLiteral("unreadable first element"));
    if (id != TElementMKV::EBML)
        return Fail(QStringLiteral("not an EBML file"));
    Skip(size);
    if (!MayContinue())
        return false;
    if (!ReadHeader(id, size))
        return FailHere(QStringLiteral("unreadable element after the EBML header"));
    if (id != TElementMKV::Segment)
        return Fail(QStringLiteral("no Segment after the EBML header"));
    return ReadSegment(size);
}

bool TAnalyseFichierMKV::ReadSegment(uint64_t size)
{
    const int64_t start = Position();
    uint64_t childSize = 0;
    if (!FindChild(ElementIDs[int(TElementMKV::Info)], size, &childSize))
        return FailHere(QStringLiteral("no Info element found in the Segment, search stopped"));
    if (!ReadInfo(childSize))
        return false;

    SetPosition(start);
    if (!FindChild(ElementIDs[int(TElementMKV::Tracks)], size, &childSize))
        return FailHere(QStringLiteral("no Tracks element found in the Segment, search stopped"));
    if (!ReadTracks(childSize))
        return false;

    SetPosition(start);
    return ReadChildren(size, "the Segment", [this](const TElementID &id, uint64_t childSize, bool &) {
        return id != TElementMKV::Cluster || ReadCluster(childSize);
    });
}

bool TAnalyseFichierMKV::ReadInfo(uint64_t size)
{
    bool scaleRead = false;
    bool durationRead = false;
    return ReadChildren(size, "Info", [&](const TElementID &id, uint64_t childSize, bool &done) {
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
}

bool TAnalyseFichierMKV::ReadTracks(uint64_t size)
{
    return ReadChildren(size, "Tracks", [this](const TElementID &id, uint64_t childSize, bool &) {
        return id != TElementMKV::TrackEntry || ReadTrackEntry(childSize);
    });
}

bool TAnalyseFichierMKV::ReadTrackEntry(uint64_t size)
{
    Tracks.push_back(std::make_unique<TTrack>());
    CurrentTrack = Tracks.back().get();
    bool numberRead = false;
    bool typeRead = false;
    bool defaultDurationRead = false;
    return ReadChildren(size, "a TrackEntry", [&](const TElementID &id, uint64_t childSize, bool &done) {
        const bool known = id == TElementMKV::TrackNumber || id == TElementMKV::TrackType
                           || id == TElementMKV::DefaultDuration;
        if (!known)
            return true;
        uint64_t value;
        if (!ReadUnsigned(childSize, value))
            return FailHere(QStringLiteral("unreadable value in a TrackEntry"));
        if (id == TElementMKV::TrackNumber) {
            CurrentTrack->TrackNumber = int32_t(uint32_t(value));
            numberRead = true;
        } else if (id == TElementMKV::TrackType) {
            CurrentTrack->TrackType = uint8_t(value);
            typeRead = true;
        } else {
            CurrentTrack->DefaultDuration = int64_t(value);
            defaultDurationRead = true;
        }
        done = numberRead && typeRead && defaultDurationRead;
        return true;
    });
}

bool TAnalyseFichierMKV::ReadCluster(uint64_t size)
{
    ++ClusterCount;
    return ReadChildren(size, "a Cluster", [this](const TElementID &id, uint64_t childSize, bool &) {
        if (id == TElementMKV::Timecode)
            return ReadClusterTimecode(childSize);
        if (id == TElementMKV::SimpleBlock)
            return ReadBlock();
        if (id == TElementMKV::BlockGroup)
            return ReadBlockGroup(childSize);
        return true;
    });
}

bool TAnalyseFichierMKV::ReadBlockGroup(uint64_t size)
{
    return ReadChildren(size, "a BlockGroup", [this](const TElementID &id, uint64_t, bool &) {
        return id != TElementMKV::Block || ReadBlock();
    });
}

float TAnalyseFichierMKV::ProgressPercent() const
{
    if (std::isfinite(Duration) && Duration > 0)
        return float(double(ClusterTimecode) * 100.0 / double(Duration));
    // Live and interrupted recordings carry no Duration: the place in the file tells instead.
    return Size() > 0 ? float(double(Position()) * 100.0 / double(Size())) : 0.0f;
}

TTrack *TAnalyseFichierMKV::FindTrack(uint64_t number) const
{
    for (const auto &track : Tracks) {
        if (int64_t(track->TrackNumber) == int64_t(number))
            return track.get();
    }
    return nullptr;
}

bool TAnalyseFichierMKV::ReadClusterTimecode(uint64_t size)
{
    uint64_t value;
    if (!ReadUnsigned(size, value))
        return FailHere(QStringLiteral("unreadable cluster timecode"));
    ClusterTimecode = int64_t(value);
    if (ClusterTimecode > TimecodeLimit || ClusterTimecode < -TimecodeLimit)
        ClusterTimecode = 0;

    if (OnAnalyseProgress)
        OnAnalyseProgress(ProgressPercent());

    TTrack *video = nullptr;
    for (const auto &track : Tracks) {
        if (track->TrackType == 1) {
            video = track.get();
            break;
        }
    }
    if (!video)
        return FailHere(QStringLiteral("cluster timecode met without a video track"));

    const int64_t scale = TimecodeScale > 0 ? TimecodeScale : DefaultTimecodeScale;
    const int64_t frameDuration = video->DefaultDuration / scale;
    const int64_t diff = wrappingSub(wrappingSub(ClusterTimecode, video->LastTimestamp), frameDuration);
    if (ClusterTimecode > video->LastTimestamp)
        video->LastTimestamp = ClusterTimecode;

    // A cluster that starts before the video's last frame ends (B-frames reaching across the
    // boundary) is no gap and does not move the reference.
    if (diff < 0 && LateRun > 0) {
        ++LateRun;
        return true;
    }
    if (diff >= int64_t(CurrentTolerance)) {
        ++GapCount;
        if (OnGapFound)
            OnGapFound(ClusterTimecode, PreviousClusterTimecode);
    }
    LateRun = 1;
    PreviousClusterTimecode = ClusterTimecode;
    return true;
}

bool TAnalyseFichierMKV::ReadBlock()
{
    uint64_t number;
    if (!ReadSize(number))
        return FailHere(QStringLiteral("unreadable track number in a block"));
    uint8_t high, low, flags;
    if (!ReadByte(high) || !ReadByte(low) || !ReadByte(flags))
        return FailHere(QStringLiteral("unreadable block head"));
    uint8_t laceCount = 0;
    if ((flags & 0x06) && !ReadByte(laceCount))
        return FailHere(QStringLiteral("unreadable lace count"));

    const int64_t timestamp = ClusterTimecode + int16_t(uint16_t((high << 8) | low));
    TTrack *track = FindTrack(number);
    if (!track)
        return FailHere(QStringLiteral("block of undeclared track %1").arg(number));
    if (timestamp > track->LastTimestamp)
        track->LastTimestamp = timestamp;
    track->Timestamps.AppendInteger(timestamp);
    // Laced frames carry no timestamp of their own: they are spaced by the default duration,
    // counted in milliseconds.
    for (int i = 1; i <= laceCount; ++i)
        track->Timestamps.AppendSixDecimals(double(timestamp) + double(i) * double(track->DefaultDuration) / 1000000.0);
    return true;
}

bool TAnalyseFichierMKV::WriteTimestampFiles()
{
    const QString baseName = FileBaseName(FileName);
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TTrack &track = *Tracks[i];
        if (track.Timestamps.Count() <= 1) {
            track.FileName.clear();
            continue;
        }
        if (TempFolder.isEmpty())
            return Fail(QStringLiteral("no temporary folder for the timestamp files"));
        track.FileName = TempFolder + baseName + QStringLiteral("_track") + QString::number(i) + QStringLiteral(".txt");
        if (!writeFileReplacing(track.FileName, track.Timestamps))
            return Fail(QStringLiteral("cannot write the timestamp file %1").arg(track.FileName));
    }
    return true;
}
