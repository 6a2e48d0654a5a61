/*
 * Builds small Matroska files in memory, byte by byte, for use as test input. The lower functions
 * encode numbers and wrap data as id, size and content; the upper ones nest these into header,
 * info, tracks, clusters and blocks, up to a whole file in oneFramePerCluster. Content is built
 * from the inside out, because an element's size is written ahead of its data. withSizeLength goes
 * the other way: it reads finished elements back and writes them again with size fields of a
 * chosen length.
 */
#include "EbmlWriter.h"

#include <cstring>

namespace ebml {

namespace {

// Fills from the last byte backwards: 1000 in 2 bytes gives 03 E8. Bits that do not fit in the
// length are dropped.
QByteArray bigEndian(quint64 value, int length)
{
    QByteArray out(length, '\0');
    for (int i = length - 1; i >= 0; --i) {
        out[i] = char(value & 0xFF);
        value >>= 8;
    }
    return out;
}

QByteArray blockHead(quint64 track, qint16 relative, Lacing lacing, quint8 laceCount)
{
    // The cast keeps the two's complement bits of a negative offset, so -1 becomes FF FF.
    QByteArray out = vint(track) + bigEndian(quint16(relative), 2);
    out += char(0x80 | lacing);
    if (lacing == NoLacing)
        return out + QByteArray("\x11\x22\x33\x44", 4);
    // Every frame of the lace is 4 bytes; Xiph and EBML lacing list each size but the last.
    out += char(laceCount);
    for (int i = 0; i < laceCount; ++i) {
        if (lacing == XiphLacing)
            out += char(4);
        else if (lacing == EbmlLacing)
            out += i == 0 ? vint(4) : bytes("BF");
    }
    for (int i = 0; i <= laceCount; ++i)
        out += QByteArray("\x11\x22\x33\x44", 4);
    return out;
}

// The bytes of a variable-length number, told by the marker in its first byte.
int markedLength(quint8 first)
{
    // Counts up to the first set bit: 1A is 0001 1010 in binary, so the length is 4. A first byte
    // of 0 stops at 8.
    int length = 1;
    while (length < 8 && !(first & (0x80 >> (length - 1))))
        ++length;
    return length;
}

bool holdsElements(const QByteArray &id)
{
    // Ids whose content withSizeLength enters. The data of any other id is copied as it is, so a
    // container not listed here would keep the old size fields inside it.
    static const char *const containers[] = {
        "1A45DFA3", "18538067", "114D9B74", "4DBB", "1549A966", "1654AE6B", "AE", "1F43B675",
        "A0", "75A1", "8E", "1C53BB6B", "1941A469", "1043A770", "1254C367", "45B9", "B6",
    };
    for (const char *container : containers) {
        if (id == bytes(container))
            return true;
    }
    return false;
}

}

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray vint(quint64 value, int length)
{
    // Length 0 picks the shortest form. The limit is one lower than the bits allow because all
    // ones means an unknown size: 126 fits in one byte as FE, while 127 becomes 40 7F. A length
    // given by the caller must be large enough for the value.
    if (length == 0) {
        length = 1;
        while (length < 8 && value >= (quint64(1) << (7 * length)) - 1)
            ++length;
    }
    QByteArray out = bigEndian(value, length);
    out[0] = char(quint8(out[0]) | (0x80 >> (length - 1)));
    return out;
}

QByteArray element(const char *id, const QByteArray &data, int sizeLength)
{
    return bytes(id) + vint(quint64(data.size()), sizeLength) + data;
}

QByteArray unknownSizeElement(const char *id, const QByteArray &data)
{
    // An 8-byte size with all its value bits set, which marks the size as unknown.
    return bytes(id) + bytes("01FFFFFFFFFFFFFF") + data;
}

QByteArray uinteger(const char *id, quint64 value)
{
    // Uses the fewest bytes that hold the value: 0 takes one byte, 256 takes two. Stopping at 8
    // keeps the shift below 64 bits.
    int length = 1;
    while (length < 8 && (value >> (8 * length)) != 0)
        ++length;
    return element(id, bigEndian(value, length));
}

QByteArray float32(const char *id, float value)
{
    quint32 bits;
    // Copies the bit pattern, not the numeric value: 1.0 is written as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return element(id, bigEndian(bits, 4));
}

QByteArray float64(const char *id, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return element(id, bigEndian(bits, 8));
}

QByteArray concat(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &part : parts)
        out += part;
    return out;
}

// Expects whole elements with known sizes, since each step jumps ahead by the size it has just
// read.
QByteArray withSizeLength(const QByteArray &elements, int sizeLength)
{
    QByteArray out;
    int at = 0;
    while (at < elements.size()) {
        const QByteArray id = elements.mid(at, markedLength(quint8(elements[at])));
        at += id.size();
        const int length = markedLength(quint8(elements[at]));
        // Masks off the length marker: 82 has length 1, and 82 & 7F leaves a size of 2.
        quint64 size = quint8(elements[at]) & (0xFF >> length);
        for (int i = 1; i < length; ++i)
            size = (size << 8) | quint8(elements[at + i]);
        at += length;
        QByteArray data = elements.mid(at, int(size));
        at += int(size);
        // Children are rewritten first, because longer size fields inside change the size this
        // element has to state.
        if (holdsElements(id))
            data = withSizeLength(data, sizeLength);
        out += id + vint(quint64(data.size()), sizeLength) + data;
    }
    return out;
}

QByteArray header()
{
    return element("1A45DFA3", concat({
        uinteger("4286", 1), uinteger("42F7", 1), uinteger("42F2", 4), uinteger("42F3", 8),
        element("4282", "matroska"), uinteger("4287", 4), uinteger("4285", 2),
    }));
}

QByteArray segment(const QByteArray &children)
{
    return element("18538067", children);
}

QByteArray info(std::optional<quint64> timecodeScale, std::optional<double> duration)
{
    QByteArray children;
    // Tests for presence, not for zero: a value of 0 is still written, and only a missing one
    // leaves the element out.
    if (timecodeScale)
        children += uinteger("2AD7B1", *timecodeScale);
    if (duration)
        children += float64("4489", *duration);
    return element("1549A966", children);
}

QByteArray trackEntry(quint64 number, quint64 type, quint64 defaultDuration)
{
    // The track's unique id is kept apart from its number: track 1 gets 1001.
    QByteArray children = uinteger("D7", number) + uinteger("73C5", 1000 + number) + uinteger("83", type);
    if (defaultDuration)
        children += uinteger("23E383", defaultDuration);
    return element("AE", children);
}

QByteArray tracks(std::initializer_list<QByteArray> entries)
{
    return element("1654AE6B", concat(entries));
}

QByteArray cluster(quint64 timecode, const QByteArray &blocks)
{
    return element("1F43B675", uinteger("E7", timecode) + blocks);
}

QByteArray simpleBlock(quint64 track, qint16 relative, Lacing lacing, quint8 laceCount)
{
    return element("A3", blockHead(track, relative, lacing, laceCount));
}

QByteArray blockGroup(quint64 track, qint16 relative, Lacing lacing, quint8 laceCount)
{
    // The block lasts 40 ticks, which is 40 ms at the scale of 1000000 ns used in
    // oneFramePerCluster.
    return element("A0", element("A1", blockHead(track, relative, lacing, laceCount)) + uinteger("9B", 40));
}

QByteArray oneFramePerCluster(const QList<quint64> &clusterTimecodes)
{
    QByteArray clusters;
    for (quint64 timecode : clusterTimecodes)
        clusters += cluster(timecode, simpleBlock(1, 0));
    // Timecodes must be ascending, as the last one sets the length: 0, 40, 80 gives 120. The added
    // 40 ms equals the track's default duration of 40000000 ns.
    const double duration = clusterTimecodes.isEmpty() ? 0.0 : double(clusterTimecodes.last() + 40);
    return header() + segment(info(1000000, duration) + tracks({trackEntry(1, 1, 40000000)}) + clusters);
}

}
