// The least an analysis can read: walks a Matroska file's element heads, entering the Segment,
// the clusters and the block groups and jumping over everything else, and reads 4 KB at each
// head that the last read did not bring. Prints the bytes read and the heads visited; the
// benchmark compares the analysis with it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t ReadSize = 4096;
// An end that is not known; no real position reaches it, so an element with this end is never
// closed by position alone.
constexpr int64_t Unbounded = INT64_MAX;

class HeadReader
{
public:
    HeadReader(int handle, int64_t size) : FHandle(handle), FSize(size), FBuffer(ReadSize) {}

    // Serves a byte from the buffer when it covers the position, and otherwise refills the buffer
    // starting exactly there. After a full read at 0, position 4095 comes from memory and 4096
    // causes a read at 4096. False means the end of the file or a failed read.
    bool byte(int64_t position, uint8_t &value)
    {
        if (position < FStart || position >= FStart + FLength) {
            if (position >= FSize)
                return false;
            ssize_t count;
            do {
                count = ::pread(FHandle, FBuffer.data(), size_t(ReadSize), off_t(position));
            } while (count < 0 && errno == EINTR);
            if (count <= 0)
                return false;
            FStart = position;
            FLength = count;
            BytesRead += count;
        }
        value = FBuffer[size_t(position - FStart)];
        return true;
    }

    int64_t BytesRead = 0;

private:
    int FHandle;
    int64_t FSize;
    std::vector<uint8_t> FBuffer;
    int64_t FStart = 0;
    int64_t FLength = 0;
};

struct Head
{
    uint32_t id = 0;
    int64_t dataStart = 0;
    int64_t end = 0;
};

// Decodes an element's id and size into where its data starts and ends. It returns false at the
// end of the file, on a read error or on a first byte that no valid id or size can have, and this
// ends the walk in main.
bool readHead(HeadReader &reader, int64_t position, Head &head)
{
    uint8_t first;
    if (!reader.byte(position++, first) || first < 0x10)
        return false;
    // The highest set bit of the first byte gives the id's length, and the marker bit stays in the
    // id: 0xA0 stands alone, while 0x1F starts a four-byte id such as 0x1F43B675.
    const int idLength = (first & 0x80) ? 1 : (first & 0x40) ? 2 : (first & 0x20) ? 3 : 4;
    head.id = first;
    for (int i = 1; i < idLength; ++i) {
        uint8_t byte;
        if (!reader.byte(position++, byte))
            return false;
        head.id = (head.id << 8) | byte;
    }
    if (!reader.byte(position++, first) || first == 0)
        return false;
    int extra = 0;
    while (!(first & (0x80 >> extra)))
        ++extra;
    // Unlike the id, the size loses its marker bit. For 0x40 0x02, extra is 1 and the mask 0x3F
    // leaves 0, so the next byte makes the size 2.
    uint64_t size = first & (0xFF >> (extra + 1));
    for (int i = 0; i < extra; ++i) {
        uint8_t byte;
        if (!reader.byte(position++, byte))
            return false;
        size = (size << 8) | byte;
    }
    head.dataStart = position;
    // A size with every value bit set means that the length is unknown: 0xFF leaves 127, which is
    // 2^7 - 1. A size that would overflow the position is treated the same way.
    const bool unknown = size == (uint64_t(1) << (7 * (extra + 1))) - 1;
    head.end = unknown || size > uint64_t(Unbounded - position) ? Unbounded : position + int64_t(size);
    return true;
}

// Tells the ids that sit directly under the Segment. Meeting one inside a cluster shows that the
// cluster is over, which is the only sign when its size is unknown.
bool isLevelOne(uint32_t id)
{
    switch (id) {
    case 0x114D9B74: case 0x1549A966: case 0x1654AE6B: case 0x1F43B675:
    case 0x1C53BB6B: case 0x1941A469: case 0x1043A770: case 0x1254C367:
        return true;
    default:
        return false;
    }
}

}

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: headwalk FILE\n");
        return 64;
    }
    const int handle = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (handle < 0 || ::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    HeadReader reader(handle, int64_t(status.st_size));
    int64_t heads = 0;
    int64_t position = 0;
    // The ends of the entered elements, innermost last.
    std::vector<int64_t> ends{Unbounded};
    // Kept in step with ends. The bottom entry stands for the file itself and is never popped,
    // hence the size tests in the loops below.
    std::vector<uint32_t> entered{0};
    Head head;
    while (readHead(reader, position, head)) {
        ++heads;
        // Runs before the new head is placed, because position still points at that head: a
        // cluster without a known end must be left before the next cluster is pushed.
        while (ends.size() > 1 && (position >= ends.back() || (entered.back() == 0x1F43B675 && isLevelOne(head.id)))) {
            ends.pop_back();
            entered.pop_back();
        }
        if (head.id == 0x18538067 || head.id == 0x1F43B675 || head.id == 0xA0) {
            ends.push_back(head.end);
            entered.push_back(head.id);
            position = head.dataStart;
        } else {
            position = head.end;
        }
        // One jump can finish several levels at once, as when the last block group of a cluster
        // ends where the cluster does.
        while (ends.size() > 1 && position >= ends.back()) {
            ends.pop_back();
            entered.pop_back();
        }
    }
    std::printf("heads: %lld\nbytes read: %lld\n", static_cast<long long>(heads), static_cast<long long>(reader.BytesRead));
    ::close(handle);
    return 0;
}
