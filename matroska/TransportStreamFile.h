#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A transport stream file read from start to end in large blocks, packet after packet. Damaged
// bytes (garbage, a packet cut short, lost sync) are passed over up to the next packet boundary.
class TInputFile;

class TTransportStreamFile
{
public:
    static constexpr int PacketSize = 188;
    // M2TS: a packet after a 4-byte time.
    static constexpr int TimedPacketSize = 192;

    // The packet size of these bytes, 0 when no run of sync bytes shows one: the first place
    // within a packet's length where the sync byte comes back at every stride.
    static int StrideOf(const uint8_t *data, size_t length);

    // Reads this open file, which must outlive it.
    explicit TTransportStreamFile(TInputFile &file);
    TTransportStreamFile(const TTransportStreamFile &) = delete;
    TTransportStreamFile &operator=(const TTransportStreamFile &) = delete;
    // The packet size from the file's first block, 0 when it holds no run of packets.
    int DetectStride();
    // Goes back to the start of the file, to read packets of this size.
    void Start(int stride);
    // The next packet's 188 bytes from its sync byte, nullptr at the end of the file.
    const uint8_t *Next();

    // Where the packet Next gave last starts in the file.
    int64_t Position = 0;
    // How far this pass over the file has read.
    int64_t BytesRead = 0;
    // Damaged bytes passed over.
    int64_t Skipped = 0;
    // The file ends inside a packet.
    bool Cut = false;
    bool ReadFailed = false;

private:
    void Fill();
    bool IsBoundary(size_t at) const;
    void Resync();

    TInputFile &FFile;
    std::vector<uint8_t> FBuffer;
    // Where FBuffer starts in the file, and the bytes of it not yet given.
    int64_t FBufferStart = 0;
    size_t FBegin = 0;
    size_t FEnd = 0;
    size_t FStride = PacketSize;
    size_t FSyncOffset = 0;
    bool FAtEnd = false;
    // Damage was passed over up to the end of the data read: the next packet needs a whole run of
    // sync bytes, not its own alone.
    bool FLost = false;
};
