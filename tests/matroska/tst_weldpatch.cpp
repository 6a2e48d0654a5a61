#include "matroska/WeldPatch.h"
#include "matroska/uMatroska.h"

#include "EbmlWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The weld written as a rewrite of time fields, on files built byte by byte: every kind of field
// a weld moves, where it stands, each CRC-32 over changed data, and the fields that cannot hold
// their new value.
class tst_WeldPatch : public QObject
{
    Q_OBJECT

private slots:
    void crcOfTheCheckValue();
    void crcMovesWithWhatChanges_data();
    void crcMovesWithWhatChanges();
    void wrongChecksumStaysWrong();
    void everyTimeFieldMoves();
    void fieldsThatCannotHoldTheirValue_data();
    void fieldsThatCannotHoldTheirValue();
    void fileWithoutIndexNeedsACopy();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir FDir;
};

namespace {

using namespace ebml;

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(quint8(value >> (8 * i)));
    return out;
}

// A master element led by a right CRC-32 of the rest of its data.
QByteArray checksummed(const char *id, const QByteArray &children)
{
    return element(id, element("BF", le32(MatroskaCrc32(children.constData(), size_t(children.size())))) + children);
}

QByteArray subtitleGroup(qint16 relative, quint64 duration)
{
    return element("A0", element("A1", vint(2) + QByteArray(1, char(quint16(relative) >> 8)) + QByteArray(1, char(relative & 0xFF))
                                           + QByteArray(1, '\0') + QByteArray("text"))
                              + uinteger("9B", duration));
}

QByteArray referringGroup(qint16 relative, qint16 reference)
{
    QByteArray value(2, '\0');
    value[0] = char(quint16(reference) >> 8);
    value[1] = char(quint16(reference) & 0xFF);
    return element("A0", element("A1", vint(1) + QByteArray(1, char(quint16(relative) >> 8)) + QByteArray(1, char(relative & 0xFF))
                                           + QByteArray(1, '\0') + QByteArray("\x11\x22\x33\x44", 4))
                              + element("FB", value));
}

QByteArray pictures(int count, int from = 0)
{
    QByteArray blocks;
    for (int i = 0; i < count; ++i)
        blocks += simpleBlock(1, qint16(from + 40 * i));
    return blocks;
}

// Pictures every 40 ms from 0 to 2 s, a hole, then from 5 to 6 s; a subtitle shown from 1.5 s to
// 5.5 s over the hole; the picture at 5 s refers to the one at 1.96 s. Info, the clusters, the
// chapters and the tags carry CRC-32s. The cues come before the clusters, as some muxers write
// them, and point at the cluster after the hole.
QByteArray recording(bool withCues, quint64 lastClusterTime = 5000, int lastClusterTimeLength = 2)
{
    const QByteArray info = checksummed("1549A966", uinteger("2AD7B1", 1000000) + float64("4489", 6000.0));
    const QByteArray trackList = tracks({trackEntry(1, 1, 40000000), trackEntry(2, 17)});
    const QByteArray first = checksummed("1F43B675", uinteger("E7", 0) + pictures(25));
    const QByteArray second = checksummed("1F43B675", uinteger("E7", 1000) + pictures(13) + subtitleGroup(500, 4000) + pictures(12, 520));
    QByteArray time(lastClusterTimeLength, '\0');
    for (int i = 0; i < lastClusterTimeLength; ++i)
        time[lastClusterTimeLength - 1 - i] = char(quint8(lastClusterTime >> (8 * i)));
    const QByteArray third = checksummed("1F43B675", element("E7", time) + referringGroup(0, -3040) + pictures(24, 40));
    const QByteArray chapters = checksummed("1043A770", element("45B9", element("B6", uinteger("91", 5500000000ull))));
    const QByteArray tags = checksummed("1254C367", element("7373", element("67C8", element("45A3", "DURATION")
                                                                                       + element("4487", "00:00:06.000000000"))));
    QByteArray before = info + trackList + chapters + tags;
    // The cue's cluster position is written on 8 bytes, the last of its element, once the
    // cluster's place is known.
    QByteArray cues;
    if (withCues)
        cues = element("1C53BB6B", element("BB", uinteger("B3", 5000) + element("B7", uinteger("F7", 1) + element("F1", QByteArray(8, '\0')))));
    const quint64 thirdAt = quint64(before.size() + cues.size() + first.size() + second.size());
    for (int i = 0; withCues && i < 8; ++i)
        cues[cues.size() - 1 - i] = char(quint8(thirdAt >> (8 * i)));
    return header() + segment(before + cues + first + second + third);
}

// Whether the CRC-32 leading the master element whose ID starts at `at` is right.
bool crcRight(const QByteArray &file, qsizetype at, int idLength)
{
    qsizetype p = at + idLength;
    const quint8 first = quint8(file[p]);
    int length = 1;
    while (!(first & (0x80 >> (length - 1))))
        ++length;
    quint64 size = first & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        size = (size << 8) | quint8(file[p + i]);
    p += length;
    if (quint8(file[p]) != 0xBF || quint8(file[p + 1]) != 0x84)
        return false;
    quint32 stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= quint32(quint8(file[p + 2 + i])) << (8 * i);
    const qsizetype data = p + 6;
    return stored == MatroskaCrc32(file.constData() + data, size_t(at + idLength + length + qsizetype(size) - data));
}

QList<qsizetype> occurrences(const QByteArray &file, const QByteArray &pattern)
{
    QList<qsizetype> found;
    for (qsizetype at = file.indexOf(pattern); at >= 0; at = file.indexOf(pattern, at + 1))
        found << at;
    return found;
}

}

QString tst_WeldPatch::write(const QString &name, const QByteArray &bytes)
{
    QFile file(FDir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

void tst_WeldPatch::crcOfTheCheckValue()
{
    QCOMPARE(MatroskaCrc32("123456789", 9), 0xCBF43926u);
}

void tst_WeldPatch::crcMovesWithWhatChanges_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("changed");
    QTest::newRow("one byte at the start") << 100 << QList<int>{0};
    QTest::newRow("one byte at the end") << 100 << QList<int>{99};
    QTest::newRow("bytes spread over a megabyte") << (1 << 20) << QList<int>{3, 4, 70000, 1048000, 1048575};
}

void tst_WeldPatch::crcMovesWithWhatChanges()
{
    QFETCH(int, length);
    QFETCH(QList<int>, changed);
    QByteArray message(length, '\0');
    for (int i = 0; i < length; ++i)
        message[i] = char((i * 2654435761u) >> 13);
    QByteArray patched = message;
    uint32_t change = 0;
    for (const int at : changed) {
        patched[at] = char(patched[at] ^ 0x5A);
        const char delta = 0x5A;
        change ^= ShiftedCrc32(RawCrc32(&delta, 1), uint64_t(length - at - 1));
    }
    QCOMPARE(MatroskaCrc32(patched.constData(), size_t(length)), MatroskaCrc32(message.constData(), size_t(length)) ^ change);
}

void tst_WeldPatch::wrongChecksumStaysWrong()
{
    // Info's CRC-32 was already wrong: the patch moves it with the Duration it rewrites, and it
    // stays wrong rather than vouch for data damaged before.
    QByteArray input = recording(true);
    const qsizetype info = input.indexOf(bytes("1549A966"));
    input[info + 7] = char(input[info + 7] ^ 0xFF);
    QVERIFY(!crcRight(input, info, 4));
    const QString name = write(QStringLiteral("wrong.mkv"), input);
    TAnalyseFichierMKV analyser(name);
    QVERIFY(analyser.Analyse(analyser.MakeOwnFolder(FDir.filePath(QStringLiteral("temp"))), 500));
    TWeldPatch patch(name, analyser, analyser.Result(), analyser.TimeUnit);
    QCOMPARE(patch.Plan(true), TPatchVerdict::Ready);
    const QString copy = write(QStringLiteral("wrong-copy.mkv"), input);
    QVERIFY2(patch.Apply(copy) && patch.Verify(copy), qPrintable(patch.Reason));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    QVERIFY(output.mid(info, 40) != input.mid(info, 40));
    QVERIFY(!crcRight(output, info, 4));
    for (const qsizetype at : occurrences(output, bytes("1F43B675")))
        QVERIFY(crcRight(output, at, 4));
}

void tst_WeldPatch::everyTimeFieldMoves()
{
    const QByteArray input = recording(true);
    const QString name = write(QStringLiteral("film.mkv"), input);
    TAnalyseFichierMKV analyser(name);
    QVERIFY2(analyser.Analyse(analyser.MakeOwnFolder(FDir.filePath(QStringLiteral("temp"))), 500), qPrintable(analyser.FailureReason));
    QCOMPARE(analyser.Result().Plan.RemovedTime(), int64_t(3000000000));
    TWeldPatch patch(name, analyser, analyser.Result(), analyser.TimeUnit);
    QCOMPARE(patch.Plan(true), TPatchVerdict::Ready);
    const QString copy = write(QStringLiteral("copy.mkv"), input);
    QVERIFY2(patch.Apply(copy) && patch.Verify(copy) && patch.SameElsewhere(copy), qPrintable(patch.Reason));

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    QCOMPARE(output.size(), input.size());
    // Read back: every frame 3 s earlier after the hole, the chapter, the duration and the
    // subtitle's end with it.
    TAnalyseFichierMKV check(copy);
    QVERIFY(check.Analyse(check.MakeOwnFolder(FDir.filePath(QStringLiteral("temp"))), 500));
    QCOMPARE(check.Tracks[0]->Times.size(), analyser.Tracks[0]->Times.size());
    for (size_t i = 0; i < check.Tracks[0]->Times.size(); ++i)
        QCOMPARE(check.Tracks[0]->Times[i], int64_t(i) * 40000000);
    QCOMPARE(check.Result().Gaps.size(), size_t(0));
    QCOMPARE(check.Chapters.front().Start, int64_t(2500000000));
    QCOMPARE(check.DeclaredDuration, int64_t(3000000000));
    QCOMPARE(check.Tracks[1]->Times, std::vector<int64_t>{1500000000});
    QCOMPARE(check.Tracks[1]->BlockDurations.front().second, int64_t(1000000000));
    // The reference from 5 s back to 1.96 s now spans 40 ms; the cue and the tag moved too.
    const QList<qsizetype> references = occurrences(input, bytes("FB82F420"));
    QCOMPARE(references.size(), 1);
    QCOMPARE(output.mid(references.front(), 4), bytes("FB82FFD8"));
    QCOMPARE(occurrences(input, bytes("B3821388")).size(), 1);
    QCOMPARE(output.mid(occurrences(input, bytes("B3821388")).front(), 4), bytes("B38207D0"));
    QVERIFY(output.contains("00:00:03.000000000"));
    // Each CRC-32 is right again; only time fields and checksums differ.
    for (const qsizetype at : occurrences(output, bytes("1F43B675")))
        QVERIFY(crcRight(output, at, 4));
    QVERIFY(crcRight(output, output.indexOf(bytes("1549A966")), 4));
    QVERIFY(crcRight(output, output.indexOf(bytes("1043A770")), 4));
    QVERIFY(crcRight(output, output.indexOf(bytes("1254C367")), 4));
    qsizetype changed = 0;
    for (qsizetype i = 0; i < input.size(); ++i)
        changed += input[i] != output[i];
    QVERIFY(changed > 0 && changed <= patch.ChangedBytes());
}

void tst_WeldPatch::fieldsThatCannotHoldTheirValue_data()
{
    QTest::addColumn<quint64>("lastClusterTime");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("reason");
    // A reconnect: the last cluster's clock restarted at 0, held in one byte; undone, it moves
    // past 2 s, which one byte cannot hold.
    QTest::newRow("a cluster time written in one byte") << quint64(0) << 1 << "cluster timestamp";
}

void tst_WeldPatch::fieldsThatCannotHoldTheirValue()
{
    QFETCH(quint64, lastClusterTime);
    QFETCH(int, length);
    QFETCH(QString, reason);
    const QString name = write(QStringLiteral("narrow.mkv"), recording(true, lastClusterTime, length));
    TAnalyseFichierMKV analyser(name);
    QVERIFY(analyser.Analyse(analyser.MakeOwnFolder(FDir.filePath(QStringLiteral("temp"))), 500));
    QVERIFY(analyser.Result().Plan.HasBackJumps());
    TWeldPatch patch(name, analyser, analyser.Result(), analyser.TimeUnit);
    QCOMPARE(patch.Plan(true), TPatchVerdict::DoesNotFit);
    QVERIFY2(patch.Reason.contains(reason), qPrintable(patch.Reason));
}

void tst_WeldPatch::fileWithoutIndexNeedsACopy()
{
    // A live capture cut off has no cues: a patch would leave it without seeking, so mkvmerge
    // copies it first; its own copy is patched without asking for them.
    const QString name = write(QStringLiteral("live.mkv"), recording(false));
    TAnalyseFichierMKV analyser(name);
    QVERIFY(analyser.Analyse(analyser.MakeOwnFolder(FDir.filePath(QStringLiteral("temp"))), 500));
    TWeldPatch patch(name, analyser, analyser.Result(), analyser.TimeUnit);
    QCOMPARE(patch.Plan(true), TPatchVerdict::NeedsCopy);
    QVERIFY(patch.Reason.contains(QStringLiteral("Cues")));
    TWeldPatch copied(name, analyser, analyser.Result(), analyser.TimeUnit);
    QCOMPARE(copied.Plan(false), TPatchVerdict::Ready);
}

QTEST_GUILESS_MAIN(tst_WeldPatch)
#include "tst_weldpatch.moc"
