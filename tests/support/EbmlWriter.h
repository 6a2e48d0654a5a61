#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <optional>

// Builds Matroska files byte by byte for tests: every element is written exactly as given, so a
// test can also build what no muxer would write (unknown sizes, undeclared tracks, truncations).
namespace ebml {

// "1A 45 DF A3" or "1A45DFA3" as bytes.
QByteArray bytes(const char *hex);
// An EBML variable-length number; length 0 picks the shortest form.
QByteArray vint(quint64 value, int length = 0);

QByteArray element(const char *id, const QByteArray &data, int sizeLength = 0);
// The element with the reserved "unknown size" marker, as live recordings write it.
QByteArray unknownSizeElement(const char *id, const QByteArray &data);
QByteArray uinteger(const char *id, quint64 value);
QByteArray float32(const char *id, float value);
QByteArray float64(const char *id, double value);
QByteArray concat(std::initializer_list<QByteArray> parts);
// The same elements, every size field rewritten sizeLength bytes long, inside the Matroska
// elements that hold others too. Every element must have a known size.
QByteArray withSizeLength(const QByteArray &elements, int sizeLength);

// The EBML header of a Matroska file.
QByteArray header();
QByteArray segment(const QByteArray &children);
QByteArray info(std::optional<quint64> timecodeScale, std::optional<double> duration);
QByteArray trackEntry(quint64 number, quint64 type, quint64 defaultDuration = 0);
QByteArray tracks(std::initializer_list<QByteArray> entries);
QByteArray cluster(quint64 timecode, const QByteArray &blocks);
// A whole file: one video track of 40 ms frames (track 1), a frame in a cluster of its own at each
// timecode, and a duration to the end of the last frame. Clusters a second apart leave a gap
// after each frame.
QByteArray oneFramePerCluster(const QList<quint64> &clusterTimecodes);

enum Lacing : quint8 { NoLacing = 0x00, XiphLacing = 0x02, FixedLacing = 0x04, EbmlLacing = 0x06 };
// A block head and its frames of 4 bytes each; laceCount is the lace byte (frames minus one),
// followed by the lace sizes that the lacing writes.
QByteArray simpleBlock(quint64 track, qint16 relative, Lacing lacing = NoLacing, quint8 laceCount = 0);
QByteArray blockGroup(quint64 track, qint16 relative, Lacing lacing = NoLacing, quint8 laceCount = 0);

}
