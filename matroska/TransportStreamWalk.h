#pragma once

#include "Recording.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TInputFile;
class TTransportStreamFile;
struct TPesHeader;

// True when these first bytes of a file are transport stream packets: 188-byte packets (sync byte
// 0x47 at every stride) or 192-byte packets with a 4-byte time prefix (M2TS, AVCHD cameras).
bool LooksLikeTransportStream(const QByteArray &head);

// Walks an MPEG transport stream from start to end, reading nothing but packet, table and PES
// headers (and the sync headers of audio frames), and fills a TRecording: the elementary streams
// of every programme, as mkvmerge takes them (the streams of the programme whose table comes
// first, first), each frame's presentation time from the start of the recording (the earliest
// time of any PES of any programme is 0), the packets lost to broken continuity and the damage
// passed over. A video, subtitle or other PES gives one frame; an AAC (ADTS), MPEG audio or
// (E-)AC-3 PES gives one frame per audio frame in it. As with mkvmerge, a PES that lost packets
// gives none, and MPEG-1/2, H.264 and HEVC video none before its first key frame. Programmes whose
// clocks stand far apart are refused: mkvmerge lays every programme on one timeline.
class TTransportStreamWalk
{
public:
    // Walks this open file, which the walk fails with its OpenError when it is not.
    TTransportStreamWalk(TInputFile &file, TRecording &recording, const TRunControl &control);
    ~TTransportStreamWalk();

    // False with FailureReason when the file cannot be read, holds no programme, gives no frame
    // in any stream, holds programmes whose clocks stand too far apart to share one timeline, or
    // the walk was cancelled.
    bool Walk();

    // English, with the byte position where useful.
    QString FailureReason;

private:
    struct TStream;
    struct TProgramme;

    bool FindProgramme(TTransportStreamFile &reader);
    bool WalkPackets(TTransportStreamFile &reader);
    size_t TablesRead() const;
    void TablePacket(int pid, const uint8_t *packet);
    void ReadPat(const uint8_t *section, int length);
    void ReadPmt(int pid, const uint8_t *section, int length);
    void AddStream(uint32_t programme, int pid, uint8_t streamType, const uint8_t *descriptors, int length);
    void StreamPacket(TStream &stream, const uint8_t *packet);
    void PesStart(TStream &stream, const uint8_t *payload, int length);
    void PesData(TStream &stream, const uint8_t *data, int length);
    void PesHeader(TStream &stream, const TPesHeader &header);
    void PesEnd(TStream &stream);
    void CountAudioFrames(TStream &stream, bool pesEnded);
    void AddAudioFrames(TStream &stream);
    void AddVideoFrame(TStream &stream);
    int64_t Unwrap(uint64_t pts);
    void CompareClocks(TStream &stream, int64_t ticks);
    void Finish();
    static int64_t UsualStep(std::vector<int64_t> times);
    QString StreamList() const;
    bool Fail(const QString &reason);

    TInputFile &FFile;
    TRecording &FRecording;
    const TRunControl &FControl;
    int FStride = 188;
    // Every PID's index in FStreams, or whether it carries a table still to read.
    std::vector<int16_t> FPids;
    std::vector<std::unique_ptr<TStream>> FStreams;
    // The sections being gathered, by the PID of their table.
    std::map<int, std::vector<uint8_t>> FSections;
    std::vector<TProgramme> FProgrammes;
    // Where the packet being read starts in the file.
    int64_t FPacketAt = 0;
    // The last presentation time of any stream, in 90 kHz ticks past every wrap-around so far.
    int64_t FReference = NoTime;
    // The earliest presentation time of any PES, in nanoseconds: the start of the recording.
    int64_t FEarliest = NoTime;
};
