#include "TransportStreamFile.h"

#include "InputFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t SyncByte = 0x47;
// Sync bytes at this many consecutive strides mark a packet boundary, at the start of a file
// as after damage.
constexpr int SyncRun = 5;
// Small enough for a block to stay in the processor's cache while its headers are read.
constexpr size_t BlockSize = size_t(1) << 20;

}

int TTransportStreamFile::StrideOf(const uint8_t *data, size_t length)
{
    for (int stride : {PacketSize, TimedPacketSize}) {
        const size_t packets = std::min<size_t>(SyncRun, length / size_t(stride));
        if (packets < 2)
            continue;
        for (size_t start = 0; start < size_t(stride); ++start) {
            size_t found = 0;
            while (found < packets && start + found * stride < length && data[start + found * stride] == SyncByte)
                ++found;
            if (found == packets)
                return stride;
        }
    }
    return 0;
}

TTransportStreamFile::TTransportStreamFile(TInputFile &file)
    : FFile(file), FBuffer(BlockSize + SyncRun * TimedPacketSize)
{
    FFile.ExpectSequential();
}

int TTransportStreamFile::DetectStride()
{
    Fill();
    return StrideOf(FBuffer.data() + FBegin, FEnd - FBegin);
}

void TTransportStreamFile::Start(int stride)
{
    FStride = size_t(stride);
    FSyncOffset = size_t(stride - PacketSize);
    ReadFailed = FFile.ReadFailed();
    FBufferStart = 0;
    FBegin = FEnd = 0;
    FAtEnd = ReadFailed;
    FLost = false;
    BytesRead = Skipped = 0;
    Cut = false;
}

const uint8_t *TTransportStreamFile::Next()
{
    for (;;) {
        if (FEnd - FBegin < SyncRun * FStride && !FAtEnd)
            Fill();
        const size_t available = FEnd - FBegin;
        if (available == 0)
            return nullptr;
        if (available >= FStride && FBuffer[FBegin + FSyncOffset] == SyncByte && (!FLost || IsBoundary(FBegin))) {
            FLost = false;
            Position = FBufferStart + int64_t(FBegin);
            const uint8_t *packet = FBuffer.data() + FBegin + FSyncOffset;
            FBegin += FStride;
            return packet;
        }
        if (available < FStride && FAtEnd && IsBoundary(FBegin)) {
            // A recording cut off while its last packet was written.
            Cut = true;
            FBegin = FEnd;
            return nullptr;
        }
        Resync();
    }
}

void TTransportStreamFile::Fill()
{
    if (FBegin > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
        FBufferStart += int64_t(FBegin);
        FEnd -= FBegin;
        FBegin = 0;
    }
    // The file is read as it was when opened: a recording still being written ends there.
    while (FEnd < BlockSize && !FAtEnd) {
        const size_t room = size_t(std::min<int64_t>(int64_t(FBuffer.size() - FEnd), std::max<int64_t>(FFile.Size() - BytesRead, 0)));
        const int64_t count = room > 0 ? FFile.ReadAt(BytesRead, FBuffer.data() + FEnd, room) : 0;
        if (count < 0)
            ReadFailed = true;
        if (count <= 0)
            FAtEnd = true;
        else
            FEnd += size_t(count);
        BytesRead += std::max<int64_t>(count, 0);
    }
}

// A packet starts here when the sync byte comes back at every stride that the data holds, up
// to SyncRun of them.
bool TTransportStreamFile::IsBoundary(size_t at) const
{
    if (at + FSyncOffset >= FEnd)
        return false;
    for (int i = 0; i < SyncRun; ++i) {
        const size_t sync = at + FSyncOffset + size_t(i) * FStride;
        if (sync >= FEnd)
            return true;
        if (FBuffer[sync] != SyncByte)
            return false;
    }
    return true;
}

// Passes over damaged bytes up to the next packet boundary, or as far as the data read so far
// allows looking ahead. Only the places that hold a sync byte are tried: long damage is mostly
// zeros, passed over at the speed of memchr.
void TTransportStreamFile::Resync()
{
    const size_t limit = FAtEnd ? FEnd : FEnd - SyncRun * FStride;
    const size_t searchEnd = std::min(limit + FSyncOffset, FEnd);
    const uint8_t *data = FBuffer.data();
    size_t at = FBegin + 1;
    while (at < limit) {
        const size_t from = at + FSyncOffset;
        const void *sync = from < searchEnd ? std::memchr(data + from, SyncByte, searchEnd - from) : nullptr;
        if (!sync) {
            at = limit;
            break;
        }
        at = size_t(static_cast<const uint8_t *>(sync) - data) - FSyncOffset;
        if (IsBoundary(at))
            break;
        ++at;
    }
    // Stopped where the data read so far ends: the place reached is not known to be a boundary.
    FLost = at >= limit;
    Skipped += int64_t(at - FBegin);
    FBegin = at;
}
