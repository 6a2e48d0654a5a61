/*
 * Decodes PES headers, and the audio and video headers inside their payloads, from fixed bit
 * positions and tables. Nothing is kept between calls: apart from ReadPts, which needs five
 * readable bytes, each exported reader is given the count of bytes at hand and checks it before it
 * looks at them. ReadPesHeader comes first, since it tells where the payload starts; the payload
 * then goes to ReadAudioFrame, which picks the reader for the codec, or to IsKeyFrame. An audio
 * reader may have filled part of the frame before it returns false, so the frame counts only after
 * true.
 */
#include "StreamHeaders.h"

namespace {

// An Exp-Golomb number of a slice header, read from its bits; false when it runs past them.
bool readExpGolomb(const uint8_t *data, size_t size, size_t &bit, uint32_t &value)
{
    // Takes the highest bit of each byte first and checks no bound: the caller must know that the
    // bit is there.
    const auto next = [&]() -> int {
        const int value = (data[bit / 8] >> (7 - bit % 8)) & 1;
        ++bit;
        return value;
    };
    int zeros = 0;
    for (;;) {
        if (bit >= 8 * size)
            return false;
        if (next() == 1)
            break;
        // With 32 zeros or more the number would not fit value.
        if (++zeros > 31)
            return false;
    }
    // One check covers the whole suffix, so the loop below can read without any.
    if (bit + size_t(zeros) > 8 * size)
        return false;
    // Bits 00101: two zeros, the 1, then 01 make binary 101, or 5, and less one the number is 4.
    value = 1;
    for (int i = 0; i < zeros; ++i)
        value = (value << 1) | uint32_t(next());
    --value;
    return true;
}

// Stream ids whose PES packets have no optional header: no time stamps.
bool hasOptionalHeader(uint8_t streamId)
{
    switch (streamId) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return false;
    default:
        return true;
    }
}

}

bool ReadAdtsFrame(const uint8_t *p, size_t available, TAudioFrame &frame)
{
    static const int Rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    // The mask leaves out the MPEG version and checksum bits, which may take either value; the
    // layer bits must be 0.
    if (available < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return false;
    const int rate = (p[2] >> 2) & 0x0F;
    frame.Length = ((p[3] & 0x03) << 11) | (p[4] << 3) | (p[5] >> 5);
    // Rates has 13 entries, and a length below the 7-byte header would let a caller that steps by
    // Length stall.
    if (rate >= 13 || frame.Length < 7)
        return false;
    frame.Rate = Rates[rate];
    frame.Samples = 1024 * ((p[6] & 0x03) + 1);
    return true;
}

bool ReadMpegAudioFrame(const uint8_t *p, size_t available, TAudioFrame &frame)
{
    // Kilobits a second by [MPEG-1][layer I, II, III] and [MPEG-2 and 2.5][layer I, II and III].
    static const int Mpeg1Rates[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int Mpeg2Rates[2][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const int SampleRates[] = {44100, 48000, 32000};
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 0x03;
    const int layer = 4 - ((p[1] >> 1) & 0x03);
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 0x03;
    // Refuses the reserved values and the free format (index 0), which names no bit rate; the
    // table lookups below rely on it.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    const int bitrate = 1000 * (mpeg1 ? Mpeg1Rates[layer - 1][bitrateIndex] : Mpeg2Rates[layer == 1 ? 0 : 1][bitrateIndex]);
    // MPEG-2 halves the rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    frame.Rate = SampleRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (p[2] >> 1) & 0x01;
    static const char *const Layers[] = {"MP1", "MP2", "MP3"};
    frame.Codec = Layers[layer - 1];
    if (layer == 1) {
        frame.Samples = 384;
        frame.Length = (12 * bitrate / frame.Rate + padding) * 4;
    } else {
        frame.Samples = layer == 3 && !mpeg1 ? 576 : 1152;
        // MP3 at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, 418 with padding.
        frame.Length = frame.Samples / 8 * bitrate / frame.Rate + padding;
    }
    return frame.Length >= 4;
}

bool ReadAc3Frame(const uint8_t *p, size_t available, TAudioFrame &frame)
{
    static const int Kilobits[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    static const int Rates[] = {48000, 44100, 32000};
    if (available < 6 || p[0] != 0x0B || p[1] != 0x77)
        return false;
    // This field stands at the same place in AC-3 and E-AC-3, so it can choose the layout for the
    // other fields.
    const int bsid = p[5] >> 3;
    if (bsid <= 10) {
        const int rate = p[4] >> 6;
        const int code = p[4] & 0x3F;
        if (rate == 3 || code >= 38)
            return false;
        frame.Rate = Rates[rate];
        // 1536 samples at the bit rate, in 16-bit words; 44.1 kHz adds a word in odd codes.
        const int words = Kilobits[code / 2] * 96000 / frame.Rate + (rate == 1 ? (code & 1) : 0);
        // Code 28 is 384 kbit/s: at 48 kHz 768 words, 1536 bytes.
        frame.Length = 2 * words;
        frame.Samples = 1536;
        frame.Dependent = false;
        return true;
    }
    if (bsid > 16)
        return false;
    // E-AC-3.
    static const int Blocks[] = {1, 2, 3, 6};
    frame.Dependent = (p[2] >> 6) == 1;
    // The 11-bit field holds the words less one: 767 means 1536 bytes.
    frame.Length = 2 * ((((p[2] & 0x07) << 8) | p[3]) + 1);
    const int rate = p[4] >> 6;
    // Rate 3 turns the block count's two bits into a halved rate, and the frame then has six
    // blocks.
    if (rate == 3) {
        const int halfRate = (p[4] >> 4) & 0x03;
        if (halfRate == 3)
            return false;
        frame.Rate = Rates[halfRate] / 2;
        frame.Samples = 256 * 6;
    } else {
        frame.Rate = Rates[rate];
        frame.Samples = 256 * Blocks[(p[4] >> 4) & 0x03];
    }
    return true;
}

bool ReadAudioFrame(TAudio audio, const uint8_t *p, size_t available, TAudioFrame &frame)
{
    switch (audio) {
    case TAudio::Adts: return ReadAdtsFrame(p, available, frame);
    case TAudio::MpegAudio: return ReadMpegAudioFrame(p, available, frame);
    case TAudio::Ac3: return ReadAc3Frame(p, available, frame);
    case TAudio::None: break;
    }
    return false;
}

bool IsKeyFrame(TVideo video, const uint8_t *data, size_t size)
{
    // Six bytes are the start code and the three bytes of the unit that the MPEG case reads.
    for (size_t at = 0; at + 6 <= size; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1)
            continue;
        const uint8_t *unit = data + at + 3;
        switch (video) {
        case TVideo::Mpeg:
            if (unit[0] == 0x00)
                return ((unit[2] >> 3) & 0x07) == 1;
            break;
        case TVideo::H264: {
            const int type = unit[0] & 0x1F;
            if (type == 5)
                return true;
            if (type == 1) {
                // A slice header cut off before its type tells nothing of the picture.
                size_t bit = 0;
                uint32_t firstBlock = 0;
                uint32_t slice = 0;
                if (!readExpGolomb(unit + 1, size - at - 4, bit, firstBlock) || !readExpGolomb(unit + 1, size - at - 4, bit, slice))
                    return false;
                return slice % 5 == 2 || slice % 5 == 4;
            }
            break;
        }
        case TVideo::Hevc: {
            const int type = (unit[0] >> 1) & 0x3F;
            // Types 16 to 21 are the random access pictures; a lower one is an ordinary picture
            // and settles the answer, while parameter sets, from 32 on, are passed over.
            if (type <= 21)
                return type >= 16;
            break;
        }
        case TVideo::None:
            return true;
        }
    }
    return false;
}

uint64_t ReadPts(const uint8_t *p)
{
    // The masks and the last shift drop the marker bits between the parts of 3, 15 and 15 bits.
    // Bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000 ticks, one second.
    return (uint64_t(p[0] & 0x0E) << 29) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] & 0xFE) << 14)
           | (uint64_t(p[3]) << 7) | (uint64_t(p[4]) >> 1);
}

TPesHeaderRead ReadPesHeader(const uint8_t *data, size_t available, TPesHeader &header)
{
    // Four bytes are enough to refuse, so this comes before the length check: a caller is not told
    // to gather more of a header that would be refused anyway.
    if (available >= 4 && (data[0] != 0 || data[1] != 0 || data[2] != 1 || !hasOptionalHeader(data[3])))
        return TPesHeaderRead::Refused;
    if (available < 9 || available < size_t(9) + data[8])
        return TPesHeaderRead::Short;
    const int pesLength = (data[4] << 8) | data[5];
    header = TPesHeader();
    header.Length = 9 + data[8];
    // The announced length counts from the seventh byte: 1000 with a 14-byte header leaves 992
    // bytes of payload. Zero keeps PayloadLength at -1.
    if (pesLength != 0) {
        if (pesLength + 6 < header.Length)
            return TPesHeaderRead::Refused;
        header.PayloadLength = pesLength + 6 - header.Length;
    }
    // The time's flag without the 5 bytes that hold it is no time.
    header.HasPts = (data[7] & 0x80) && data[8] >= 5;
    if (header.HasPts)
        header.Pts = ReadPts(data + 9);
    return TPesHeaderRead::Read;
}
