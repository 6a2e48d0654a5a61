#pragma once

#include <cstddef>
#include <cstdint>

// The headers of a transport stream's PES packets and of the audio and video inside them, read
// from their bytes alone: what the transport stream walk needs to give each frame its time.

// The audio whose frames are counted from their sync headers; the others give one frame a PES.
enum class TAudio : uint8_t { None, Adts, MpegAudio, Ac3 };
// The video whose key frames are known from their headers: mkvmerge keeps no frame before the
// first of them.
enum class TVideo : uint8_t { None, Mpeg, H264, Hevc };

// One audio frame's sync header.
struct TAudioFrame
{
    // Bytes, header included.
    int Length = 0;
    int Samples = 0;
    int Rate = 0;
    // E-AC-3's dependent substreams belong to the frame before them.
    bool Dependent = false;
    // MPEG audio's layer, in the usual name ("MP2"); null for the others.
    const char *Codec = nullptr;
};

// The sync header of an AAC frame in ADTS, of an MPEG-1/2/2.5 audio frame of layer I, II or III,
// of an AC-3 or E-AC-3 sync frame: false when the bytes hold no such header or fewer bytes than
// it takes (7, 4 and 6).
bool ReadAdtsFrame(const uint8_t *p, size_t available, TAudioFrame &frame);
bool ReadMpegAudioFrame(const uint8_t *p, size_t available, TAudioFrame &frame);
bool ReadAc3Frame(const uint8_t *p, size_t available, TAudioFrame &frame);
// The one of these that audio names; false for TAudio::None.
bool ReadAudioFrame(TAudio audio, const uint8_t *p, size_t available, TAudioFrame &frame);

// Whether the first picture of this start of a video PES payload is a key frame: an MPEG-1/2
// I picture, an H.264 IDR or I slice, an HEVC random access point. False when no picture starts
// in these bytes.
bool IsKeyFrame(TVideo video, const uint8_t *data, size_t size);

// A presentation or decoding time as a PES header holds it in 5 bytes: 33 bits of 90 kHz ticks.
uint64_t ReadPts(const uint8_t *p);

struct TPesHeader
{
    // The bytes of the header: the payload starts after them.
    int Length = 0;
    // The payload's bytes that the header announces; -1 when it gives no length (video mostly).
    int PayloadLength = -1;
    bool HasPts = false;
    // 90 kHz ticks.
    uint64_t Pts = 0;
};

enum class TPesHeaderRead {
    Read,
    // The header goes on past these bytes.
    Short,
    // No PES start code, a stream without the optional header (padding, private stream 2 and
    // the like: no times), or a header longer than the PES.
    Refused,
};

TPesHeaderRead ReadPesHeader(const uint8_t *data, size_t available, TPesHeader &header);
