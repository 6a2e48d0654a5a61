#include "TransportStreamWalk.h"

#include "InputFile.h"
#include "StreamHeaders.h"
#include "TransportStreamFile.h"
#include "WeldPlan.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int PacketSize = TTransportStreamFile::PacketSize;
constexpr int TimedPacketSize = TTransportStreamFile::TimedPacketSize;
constexpr int64_t ReportEvery = int64_t(1) << 23;
constexpr int PatPid = 0;
constexpr int NullPid = 0x1FFF;
constexpr int PidCount = 0x2000;
constexpr int16_t NoStream = -1;
constexpr int16_t TableStream = -2;
constexpr int64_t WrapTicks = int64_t(1) << 33;
constexpr int MaxSection = 1024 + 3;
// Once a programme's table has come, the tables of the others are looked for this far on: every
// table comes again within a second or so of the stream.
constexpr int64_t TableSearch = int64_t(32) << 20;
// A programme's times run at most a second or two ahead of where its packets stand in the
// multiplex, so programmes on one clock stand no further apart than this, in 90 kHz ticks.
constexpr int64_t ClockSpread = 10 * 90000;
// Enough of a video PES to reach its first slice after the parameter sets.
constexpr size_t KeyProbe = 64 * 1024;
// The audio of a PES is counted each time this much of it has come, so that a PES that never
// ends (no length, no next start) holds no more than this and one frame.
constexpr size_t AudioChunk = 64 * 1024;
// The most bytes any audio sync header reader looks at.
constexpr size_t AudioHeader = 7;
// Times stay within a quarter of the 64-bit range (73 years either way of 0), so that the sum or
// the difference of any two cannot overflow; a time past it is held at the bound.
constexpr int64_t TimeBound = std::numeric_limits<int64_t>::max() / 4;
// Unwrapped presentation times, in 90 kHz ticks, stay within this: far past the bound of times,
// and far enough from overflow to be unwrapped once more.
constexpr int64_t TickBound = std::numeric_limits<int64_t>::max() / 2;

struct TStreamType
{
    uint8_t TrackType = 0;
    const char *Codec = nullptr;
    TAudio Audio = TAudio::None;
    TVideo Video = TVideo::None;
};

TStreamType streamTypeOf(uint8_t type, bool timedPackets)
{
    switch (type) {
    case 0x01: return {VideoTrack, "MPEG-1", TAudio::None, TVideo::Mpeg};
    case 0x02: return {VideoTrack, "MPEG-2", TAudio::None, TVideo::Mpeg};
    case 0x03: case 0x04: return {AudioTrack, "MP2", TAudio::MpegAudio};
    case 0x0F: return {AudioTrack, "AAC", TAudio::Adts};
    case 0x10: return {VideoTrack, "MPEG-4 Visual"};
    case 0x11: return {AudioTrack, "AAC LATM"};
    case 0x1B: return {VideoTrack, "H.264", TAudio::None, TVideo::H264};
    case 0x24: return {VideoTrack, "HEVC", TAudio::None, TVideo::Hevc};
    case 0x80: return {AudioTrack, "LPCM"};
    case 0x81: return {AudioTrack, "AC-3", TAudio::Ac3};
    case 0x82: return {AudioTrack, "DTS"};
    case 0x83: return {AudioTrack, "TrueHD"};
    case 0x84: case 0x87: return {AudioTrack, "E-AC-3", TAudio::Ac3};
    case 0x85: return {AudioTrack, "DTS-HD"};
    // Disc recordings (timed packets) give 0x86 to lossless DTS; broadcasts to splice commands.
    case 0x86: return timedPackets ? TStreamType{AudioTrack, "DTS-HD MA"} : TStreamType{0, "SCTE-35"};
    case 0x90: return {SubtitleTrack, "PGS"};
    case 0x92: return {SubtitleTrack, "text subtitles"};
    case 0xEA: return {VideoTrack, "VC-1"};
    default: return {};
    }
}

// Private data streams (type 0x06) say what they carry in a descriptor of the programme table.
TStreamType privateStreamOf(const uint8_t *descriptors, int length)
{
    for (int at = 0; at + 2 <= length; at += 2 + descriptors[at + 1]) {
        const uint8_t tag = descriptors[at];
        const int size = descriptors[at + 1];
        switch (tag) {
        case 0x56: case 0x46: return {SubtitleTrack, "teletext"};
        case 0x59: return {SubtitleTrack, "DVB subtitles"};
        case 0x6A: return {AudioTrack, "AC-3", TAudio::Ac3};
        case 0x7A: return {AudioTrack, "E-AC-3", TAudio::Ac3};
        case 0x7B: return {AudioTrack, "DTS"};
        case 0x7C: return {AudioTrack, "AAC", TAudio::Adts};
        case 0x05:
            if (size >= 4 && at + 6 <= length) {
                const QByteArray format(reinterpret_cast<const char *>(descriptors + at + 2), 4);
                if (format == "AC-3")
                    return {AudioTrack, "AC-3", TAudio::Ac3};
                if (format == "EAC3")
                    return {AudioTrack, "E-AC-3", TAudio::Ac3};
                if (format.startsWith("DTS"))
                    return {AudioTrack, "DTS"};
                if (format == "Opus")
                    return {AudioTrack, "Opus"};
            }
            break;
        default:
            break;
        }
    }
    return {};
}

uint32_t crc32(const uint8_t *data, int length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

int64_t floorDivide(int64_t value, int64_t by)
{
    const int64_t quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

// value * multiplier / divisor, rounded toward 0 as the plain expression would be, without its
// overflow: exact within the bound of times, held at the bound past it.
int64_t scaleTime(int64_t value, int64_t multiplier, int64_t divisor)
{
    int64_t whole;
    if (__builtin_mul_overflow(value / divisor, multiplier, &whole))
        return value < 0 ? -TimeBound : TimeBound;
    whole = std::clamp(whole, -TimeBound, TimeBound);
    return std::clamp(whole + value % divisor * multiplier / divisor, -TimeBound, TimeBound);
}

// Both within the bound of times.
int64_t addTimes(int64_t a, int64_t b)
{
    return std::clamp(a + b, -TimeBound, TimeBound);
}

int64_t ticksToNanoseconds(int64_t ticks)
{
    return scaleTime(ticks, 100000, 9);
}

int64_t samplesToNanoseconds(int64_t samples, int rate)
{
    return scaleTime(samples, 1000000000, rate);
}


}

// One programme of the multiplex, with a clock of its own.
struct TTransportStreamWalk::TProgramme
{
    int Number = 0;
    int PmtPid = -1;
    bool TableRead = false;
    // Its streams' PIDs, for a message.
    QStringList Pids;
    // The last presentation time of its audio or video, in 90 kHz ticks past every wrap-around.
    int64_t LastTicks = NoTime;
    // Its clock was held against another programme's.
    bool Compared = false;
};

// One elementary stream of a programme: its track and where its current PES stands.
struct TTransportStreamWalk::TStream
{
    uint32_t Track = 0;
    uint32_t Programme = 0;
    TAudio Audio = TAudio::None;
    int Counter = -1;
    bool Repeated = false;
    // Inside a PES whose start was read: its header, then its payload.
    bool InPes = false;
    bool InHeader = false;
    std::vector<uint8_t> Header;
    // Payload bytes the PES header announces and that have not come yet; -1 when unbounded.
    int64_t Remaining = -1;
    // The current PES's presentation time, in nanoseconds past every wrap-around.
    int64_t PesTime = NoTime;
    // The audio payload of the current PES not counted yet, or the start of a video PES until
    // its key frame is known.
    std::vector<uint8_t> Payload;
    // The times of the current PES's audio frames counted so far, the samples before the next,
    // the first frame (the track's duration and codec) and the last one's rate: the frames are
    // kept only if the PES ends whole.
    std::vector<int64_t> PesFrames;
    int64_t PesSamples = 0;
    TAudioFrame PesFirst;
    int PesRate = 0;
    // The counting stands where a frame ended: the next header is trusted alone.
    bool Aligned = true;
    // Where the frame after the last one counted starts, for a PES without a time.
    int64_t NextTime = NoTime;
    TVideo Video = TVideo::None;
    // A key frame has come: the frames are counted from it.
    bool Keyed = true;
};

bool LooksLikeTransportStream(const QByteArray &head)
{
    return TTransportStreamFile::StrideOf(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())) != 0;
}

TTransportStreamWalk::TTransportStreamWalk(TInputFile &file, TRecording &recording, const TRunControl &control)
    : FFile(file), FRecording(recording), FControl(control), FPids(PidCount, NoStream)
{
}

TTransportStreamWalk::~TTransportStreamWalk() = default;

bool TTransportStreamWalk::Walk()
{
    FailureReason.clear();
    FRecording.FileName = FFile.FileName();
    FRecording.Container = TContainer::TransportStream;
    if (!FFile.Opened())
        return Fail(FFile.OpenError());
    try {
        TTransportStreamFile reader(FFile);
        FStride = reader.DetectStride();
        if (FStride == 0)
            return Fail(QStringLiteral("not a transport stream: no run of packets at the start"));
        if (!FindProgramme(reader) || !WalkPackets(reader))
            return false;
        Finish();
        if (FRecording.FrameCount() == 0)
            return Fail(QStringLiteral("no frame in any stream: %1 up to byte %2").arg(StreamList()).arg(reader.BytesRead));
        return true;
    } catch (const std::bad_alloc &) {
        return Fail(QStringLiteral("out of memory"));
    }
}

// Reads the tables first: a recording that starts before its first programme table still has
// its first frames walked. A programme whose table has not come long after the first one's is
// left out.
bool TTransportStreamWalk::FindProgramme(TTransportStreamFile &reader)
{
    reader.Start(FStride);
    FPids[PatPid] = TableStream;
    int64_t check = 0;
    int64_t firstTable = -1;
    while (const uint8_t *packet = reader.Next()) {
        const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        if (FPids[pid] == TableStream && !(packet[1] & 0x80)) {
            TablePacket(pid, packet);
            const size_t read = TablesRead();
            if (read == FProgrammes.size() && read > 0)
                return true;
            if (firstTable < 0 && read > 0)
                firstTable = reader.Position;
        }
        if (firstTable >= 0 && reader.Position - firstTable > TableSearch)
            return true;
        if (reader.BytesRead >= check) {
            check = reader.BytesRead + ReportEvery;
            if (FControl.Cancelled())
                return Fail(QStringLiteral("interrupted"));
        }
    }
    if (reader.ReadFailed)
        return Fail(QStringLiteral("read error at byte %1").arg(reader.Position));
    if (TablesRead() > 0)
        return true;
    if (FProgrammes.empty())
        return Fail(QStringLiteral("no programme association table up to byte %1").arg(reader.BytesRead));
    QStringList tables;
    for (const TProgramme &programme : FProgrammes)
        tables << QStringLiteral("programme %1 on PID 0x%2").arg(programme.Number).arg(programme.PmtPid, 0, 16);
    return Fail(QStringLiteral("no programme map table (%1) up to byte %2").arg(tables.join(QStringLiteral(", "))).arg(reader.BytesRead));
}

size_t TTransportStreamWalk::TablesRead() const
{
    return size_t(std::count_if(FProgrammes.begin(), FProgrammes.end(), [](const TProgramme &programme) { return programme.TableRead; }));
}

bool TTransportStreamWalk::WalkPackets(TTransportStreamFile &reader)
{
    reader.Start(FStride);
    TWalkProgress progress(&FControl, FFile.Size());
    int64_t check = 0;
    int64_t packets = 0;
    while (const uint8_t *packet = reader.Next()) {
        ++packets;
        progress.Reached(reader.Position);
        const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        // A packet the receiver marked as damaged is as good as lost.
        if (FPids[pid] >= 0 && !(packet[1] & 0x80)) {
            FPacketAt = reader.Position;
            StreamPacket(*FStreams[size_t(FPids[pid])], packet);
            if (!FailureReason.isEmpty())
                return false;
        }
        if (reader.BytesRead >= check) {
            check = reader.BytesRead + ReportEvery;
            if (FControl.Cancelled())
                return Fail(QStringLiteral("interrupted"));
        }
    }
    if (reader.ReadFailed)
        return Fail(QStringLiteral("read error at byte %1").arg(reader.Position));
    progress.Reached(FFile.Size());
    FRecording.PacketCount = packets;
    FRecording.SkippedBytes = reader.Skipped;
    FRecording.Incomplete = reader.Cut;
    return true;
}

void TTransportStreamWalk::TablePacket(int pid, const uint8_t *packet)
{
    std::vector<uint8_t> &section = FSections[pid];
    const bool start = packet[1] & 0x40;
    const int control = (packet[3] >> 4) & 0x03;
    if (!(control & 0x01))
        return;
    int at = (control & 0x02) ? 5 + packet[4] : 4;
    if (at >= PacketSize)
        return;
    if (start) {
        at += 1 + packet[at];
        if (at >= PacketSize)
            return;
        section.clear();
    } else if (section.empty()) {
        return;
    }
    section.insert(section.end(), packet + at, packet + PacketSize);
    if (section.size() < 3)
        return;
    const int length = 3 + (((section[1] & 0x0F) << 8) | section[2]);
    if (length > MaxSection || length < 12) {
        section.clear();
        return;
    }
    if (int(section.size()) < length)
        return;
    const uint8_t *data = section.data();
    if (crc32(data, length) == 0) {
        if (data[0] == 0x00 && pid == PatPid)
            ReadPat(data, length);
        else if (data[0] == 0x02 && pid != PatPid)
            ReadPmt(pid, data, length);
    }
    section.clear();
}

// Programme 0 names the network's table, not a programme.
void TTransportStreamWalk::ReadPat(const uint8_t *section, int length)
{
    for (int at = 8; at + 4 <= length - 4; at += 4) {
        const int number = (section[at] << 8) | section[at + 1];
        const int pmtPid = ((section[at + 2] & 0x1F) << 8) | section[at + 3];
        const bool listed = std::any_of(FProgrammes.begin(), FProgrammes.end(),
                                        [number](const TProgramme &programme) { return programme.Number == number; });
        if (number == 0 || listed || pmtPid == PatPid || pmtPid == NullPid)
            continue;
        TProgramme programme;
        programme.Number = number;
        programme.PmtPid = pmtPid;
        FProgrammes.push_back(programme);
        FPids[size_t(pmtPid)] = TableStream;
    }
    if (!FProgrammes.empty())
        FPids[PatPid] = NoStream;
}

void TTransportStreamWalk::ReadPmt(int pid, const uint8_t *section, int length)
{
    const int number = (section[3] << 8) | section[4];
    const auto programme = std::find_if(FProgrammes.begin(), FProgrammes.end(), [number, pid](const TProgramme &candidate) {
        return candidate.Number == number && candidate.PmtPid == pid && !candidate.TableRead;
    });
    if (programme == FProgrammes.end())
        return;
    programme->TableRead = true;
    const int infoLength = ((section[10] & 0x0F) << 8) | section[11];
    const int end = length - 4;
    for (int at = 12 + infoLength; at + 5 <= end;) {
        const int streamPid = ((section[at + 1] & 0x1F) << 8) | section[at + 2];
        const int descriptorLength = ((section[at + 3] & 0x0F) << 8) | section[at + 4];
        if (at + 5 + descriptorLength > end)
            break;
        AddStream(uint32_t(programme - FProgrammes.begin()), streamPid, section[at], section + at + 5, descriptorLength);
        at += 5 + descriptorLength;
    }
}

// A stream two programmes share belongs to the one whose table came first.
void TTransportStreamWalk::AddStream(uint32_t programme, int pid, uint8_t streamType, const uint8_t *descriptors, int length)
{
    if (pid == PatPid || pid == NullPid || FPids[size_t(pid)] >= 0)
        return;
    TStreamType type = streamType == 0x06 ? privateStreamOf(descriptors, length)
                                          : streamTypeOf(streamType, FStride == TimedPacketSize);
    auto track = std::make_unique<TTrack>();
    track->TrackNumber = pid;
    track->TrackType = type.TrackType;
    track->Codec = type.Codec ? QString::fromLatin1(type.Codec)
                              : QStringLiteral("0x%1").arg(streamType, 2, 16, QLatin1Char('0'));
    auto stream = std::make_unique<TStream>();
    stream->Track = uint32_t(FRecording.Tracks.size());
    stream->Programme = programme;
    FProgrammes[programme].Pids << QStringLiteral("0x%1").arg(pid, 0, 16);
    stream->Audio = type.Audio;
    stream->Video = type.Video;
    stream->Keyed = type.Video == TVideo::None;
    FRecording.Tracks.push_back(std::move(track));
    FPids[size_t(pid)] = int16_t(FStreams.size());
    FStreams.push_back(std::move(stream));
}

void TTransportStreamWalk::StreamPacket(TStream &stream, const uint8_t *packet)
{
    const int control = (packet[3] >> 4) & 0x03;
    if (!(control & 0x01))
        return;
    const int counter = packet[3] & 0x0F;
    int at = 4;
    bool discontinuity = false;
    if (control & 0x02) {
        at = 5 + packet[4];
        discontinuity = packet[4] > 0 && (packet[5] & 0x80);
    }
    if (stream.Counter >= 0 && !discontinuity) {
        // A packet may be sent twice in a row, with the same counter.
        if (counter == stream.Counter && !stream.Repeated) {
            stream.Repeated = true;
            return;
        }
        const int lost = (counter - stream.Counter - 1) & 0x0F;
        FRecording.Tracks[stream.Track]->LostPackets += lost;
        // A PES with a hole is dropped whole, as mkvmerge drops it.
        if (lost > 0)
            stream.InPes = false;
    }
    stream.Counter = counter;
    stream.Repeated = false;
    if (at >= PacketSize)
        return;
    if (packet[1] & 0x40)
        PesStart(stream, packet + at, PacketSize - at);
    else if (stream.InPes)
        PesData(stream, packet + at, PacketSize - at);
}

void TTransportStreamWalk::PesStart(TStream &stream, const uint8_t *payload, int length)
{
    if (stream.InPes)
        PesEnd(stream);
    stream.InPes = true;
    stream.InHeader = true;
    stream.Header.clear();
    stream.PesTime = NoTime;
    stream.Remaining = -1;
    stream.Payload.clear();
    stream.PesFrames.clear();
    stream.PesSamples = 0;
    stream.PesFirst = {};
    stream.Aligned = true;
    PesData(stream, payload, length);
}

void TTransportStreamWalk::PesData(TStream &stream, const uint8_t *data, int length)
{
    if (stream.InHeader) {
        // The header is nearly always whole in the first packet; when it is not, it is gathered.
        TPesHeader header;
        int available = length;
        TPesHeaderRead read = stream.Header.empty() ? ReadPesHeader(data, size_t(length), header) : TPesHeaderRead::Short;
        if (read == TPesHeaderRead::Short) {
            stream.Header.insert(stream.Header.end(), data, data + length);
            available = int(stream.Header.size());
            read = ReadPesHeader(stream.Header.data(), stream.Header.size(), header);
            if (read == TPesHeaderRead::Short)
                return;
        }
        stream.InHeader = false;
        // Only PES packets with the optional header carry times: the others are passed over.
        if (read == TPesHeaderRead::Refused) {
            stream.InPes = false;
            return;
        }
        PesHeader(stream, header);
        const int fromData = header.Length - (available - length);
        data += fromData;
        length -= fromData;
    }
    if (length > 0 && (stream.Audio != TAudio::None || (!stream.Keyed && stream.Payload.size() < KeyProbe))) {
        const int take = stream.Remaining >= 0 ? int(std::min<int64_t>(length, stream.Remaining)) : length;
        stream.Payload.insert(stream.Payload.end(), data, data + take);
        if (stream.Audio != TAudio::None && stream.Payload.size() >= AudioChunk)
            CountAudioFrames(stream, false);
    }
    if (stream.Remaining >= 0) {
        stream.Remaining -= length;
        if (stream.Remaining <= 0)
            PesEnd(stream);
    }
}

void TTransportStreamWalk::PesHeader(TStream &stream, const TPesHeader &header)
{
    if (header.HasPts) {
        const int64_t ticks = Unwrap(header.Pts);
        stream.PesTime = ticksToNanoseconds(ticks);
        FEarliest = FEarliest == NoTime ? stream.PesTime : std::min(FEarliest, stream.PesTime);
        CompareClocks(stream, ticks);
    }
    stream.Remaining = header.PayloadLength;
}

void TTransportStreamWalk::PesEnd(TStream &stream)
{
    stream.InPes = false;
    if (stream.InHeader)
        return;
    if (stream.Audio != TAudio::None)
        AddAudioFrames(stream);
    else if (stream.PesTime != NoTime)
        AddVideoFrame(stream);
}

void TTransportStreamWalk::AddVideoFrame(TStream &stream)
{
    if (!stream.Keyed)
        stream.Keyed = IsKeyFrame(stream.Video, stream.Payload.data(), stream.Payload.size());
    stream.Payload.clear();
    if (stream.Keyed)
        FRecording.AddFrame(stream.Track, stream.PesTime);
}

// Counts the audio frames of a PES from their sync headers and gives each its time: the PES's
// time for the first, then the duration of those before it. A header is trusted where a frame
// ends or where the next header follows it. Before the PES has ended, only the frames that the
// bytes still to come cannot change are counted, and the bytes before them let go.
void TTransportStreamWalk::CountAudioFrames(TStream &stream, bool pesEnded)
{
    const int64_t start = stream.PesTime != NoTime ? stream.PesTime : stream.NextTime;
    const uint8_t *data = stream.Payload.data();
    const size_t size = stream.Payload.size();
    size_t at = 0;
    TAudioFrame frame;
    TAudioFrame next;
    while (at < size) {
        if (!pesEnded && size - at < AudioHeader)
            break;
        const bool found = ReadAudioFrame(stream.Audio, data + at, size - at, frame);
        if (found && !pesEnded && at + size_t(frame.Length) + (stream.Aligned ? 0 : AudioHeader) > size)
            break;
        if (!found || at + size_t(frame.Length) > size
            || (!stream.Aligned && at + size_t(frame.Length) < size
                && !ReadAudioFrame(stream.Audio, data + at + frame.Length, size - at - frame.Length, next))) {
            stream.Aligned = false;
            ++at;
            continue;
        }
        stream.Aligned = true;
        at += size_t(frame.Length);
        if (frame.Dependent || start == NoTime)
            continue;
        stream.PesFrames.push_back(addTimes(start, samplesToNanoseconds(stream.PesSamples, frame.Rate)));
        if (stream.PesFrames.size() == 1)
            stream.PesFirst = frame;
        stream.PesSamples += frame.Samples;
        stream.PesRate = frame.Rate;
    }
    stream.Payload.erase(stream.Payload.begin(), stream.Payload.begin() + std::ptrdiff_t(at));
}

void TTransportStreamWalk::AddAudioFrames(TStream &stream)
{
    CountAudioFrames(stream, true);
    if (stream.PesFrames.empty())
        return;
    for (int64_t time : stream.PesFrames)
        FRecording.AddFrame(stream.Track, time);
    const int64_t start = stream.PesTime != NoTime ? stream.PesTime : stream.NextTime;
    stream.NextTime = addTimes(start, samplesToNanoseconds(stream.PesSamples, stream.PesRate));
    const TAudioFrame &first = stream.PesFirst;
    TTrack &track = *FRecording.Tracks[stream.Track];
    if (track.DefaultDuration == 0) {
        track.DefaultDuration = int64_t(first.Samples) * 1000000000 / first.Rate;
        if (first.Codec)
            track.Codec = QString::fromLatin1(first.Codec);
    }
    stream.PesFrames.clear();
}

// Presentation times count in 33 bits and start again from 0 every 26.5 hours: each is taken
// past as many wrap-arounds as brings it nearest the last time of any stream.
int64_t TTransportStreamWalk::Unwrap(uint64_t pts)
{
    int64_t value = int64_t(pts);
    if (FReference != NoTime)
        value += floorDivide(FReference - value + WrapTicks / 2, WrapTicks) * WrapTicks;
    value = std::clamp(value, -TickBound, TickBound);
    FReference = value;
    return value;
}

// mkvmerge lays every programme on one timeline by its own clock: programmes whose clocks stand
// far apart would come one after the other in its copy, and the time between them would be taken
// for a hole and removed. Each programme's clock is held against the others' where its first
// time comes, at the same place in the multiplex.
void TTransportStreamWalk::CompareClocks(TStream &stream, int64_t ticks)
{
    const uint8_t type = FRecording.Tracks[stream.Track]->TrackType;
    if (FProgrammes.size() < 2 || (type != VideoTrack && type != AudioTrack))
        return;
    TProgramme &programme = FProgrammes[stream.Programme];
    programme.LastTicks = ticks;
    if (programme.Compared)
        return;
    for (TProgramme &other : FProgrammes) {
        if (&other == &programme || other.LastTicks == NoTime)
            continue;
        programme.Compared = other.Compared = true;
        const int64_t apart = ticks > other.LastTicks ? ticks - other.LastTicks : other.LastTicks - ticks;
        if (apart <= ClockSpread)
            continue;
        const TProgramme &first = std::min(programme, other, [](const TProgramme &a, const TProgramme &b) { return a.Number < b.Number; });
        const TProgramme &second = &first == &programme ? other : programme;
        Fail(QStringLiteral("two programmes on clocks %1 apart at byte %2 (programme %3: PIDs %4; programme %5: PIDs %6): "
                            "mkvmerge would lay one after the other; repair one programme at a time")
                 .arg(TimeText(ticksToNanoseconds(apart)))
                 .arg(FPacketAt)
                 .arg(first.Number)
                 .arg(first.Pids.join(QLatin1Char('/')))
                 .arg(second.Number)
                 .arg(second.Pids.join(QLatin1Char('/'))));
        return;
    }
}

void TTransportStreamWalk::Finish()
{
    for (auto &stream : FStreams) {
        if (stream->InPes)
            PesEnd(*stream);
    }
    // The earliest time of any PES, also of those that gave no frame, as mkvmerge counts it.
    for (auto &track : FRecording.Tracks) {
        for (int64_t &time : track->Times)
            time -= FEarliest;
        track->FrameDuration = track->DefaultDuration > 0 ? track->DefaultDuration : UsualStep(track->Times);
    }
}

int64_t TTransportStreamWalk::UsualStep(std::vector<int64_t> times)
{
    std::sort(times.begin(), times.end());
    std::vector<int64_t> steps;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1])
            steps.push_back(times[i] - times[i - 1]);
    }
    if (steps.empty())
        return 0;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps[steps.size() / 2];
}

bool TTransportStreamWalk::Fail(const QString &reason)
{
    if (FailureReason.isEmpty())
        FailureReason = reason;
    return false;
}

// The programme's streams, for a message: "PID 0x100 (H.264), PID 0x101 (AAC)".
QString TTransportStreamWalk::StreamList() const
{
    QStringList streams;
    for (const auto &track : FRecording.Tracks)
        streams << QStringLiteral("PID 0x%1 (%2)").arg(track->TrackNumber, 0, 16).arg(track->Codec);
    return streams.isEmpty() ? QStringLiteral("the programme lists no stream") : streams.join(QStringLiteral(", "));
}
