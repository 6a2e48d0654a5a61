#include "TestProcess.h"

#include "matroska/InputFile.h"
#include "matroska/TransportStreamWalk.h"
#include "matroska/uMatroska.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

// The walk of transport streams: streams made by ffmpeg, then damaged as a reception or a
// recorder damages them, must give every track the frames and times that mkvmerge reads from
// the same file; hand-made packets show how continuity counters are read.
class tst_TransportStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFramesAsMkvmerge_data();
    void sameFramesAsMkvmerge();
    void gapsWhereMkvmergesCopyHasThem_data();
    void gapsWhereMkvmergesCopyHasThem();
    void wrapAroundLeavesNoHole();
    void cutOutPacketsAreCountedLost();
    void continuity_data();
    void continuity();
    void backwardJumpStaysInFileOrder();
    void headerAcrossPackets();
    void falseSyncInGarbage();
    void longDamagePassedOver_data();
    void longDamagePassedOver();
    void audioOfLongPes_data();
    void audioOfLongPes();
    void timesFarApart_data();
    void timesFarApart();
    void unreadableFiles_data();
    void unreadableFiles();
    void cancelled();
    void sameRefusalForEveryContainer_data();
    void sameRefusalForEveryContainer();
    void progressIsTheShareOfBytesWalked_data();
    void progressIsTheShareOfBytesWalked();
    void looksLikeTransportStream_data();
    void looksLikeTransportStream();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    QByteArray contents(const QString &name) const;
    bool write(const QString &name, const QByteArray &data) const;

    QTemporaryDir FDir;
};

using testprocess::make;
using testprocess::run;

namespace {

constexpr int Packet = 188;
constexpr int WrapPoint = 95443;
// The packets cut out of plain.ts to make dropped.ts.
constexpr int DropFrom = 400;
constexpr int DropTo = 600;

struct TWalked
{
    TRecording Recording;
    bool Walked = false;
    QString FailureReason;
};

std::unique_ptr<TWalked> walk(const QString &fileName)
{
    auto walked = std::make_unique<TWalked>();
    TRunControl control;
    TInputFile file(fileName);
    TTransportStreamWalk analysis(file, walked->Recording, control);
    walked->Walked = analysis.Walk();
    walked->FailureReason = analysis.FailureReason;
    return walked;
}

const TTrack *trackOf(const TRecording &recording, int pid)
{
    for (const auto &track : recording.Tracks) {
        if (track->TrackNumber == pid)
            return track.get();
    }
    return nullptr;
}

QList<double> sortedMilliseconds(const TTrack &track)
{
    QList<double> times;
    for (int64_t time : track.Times)
        times << double(time) / 1e6;
    std::sort(times.begin(), times.end());
    return times;
}

// The largest distance between two frames of a track, in milliseconds.
double largestStep(const QList<double> &times)
{
    double largest = 0;
    for (int i = 1; i < times.size(); ++i)
        largest = std::max(largest, times.at(i) - times.at(i - 1));
    return largest;
}

// A timestamp file as mkvextract writes it, without its header and the end of the last frame
// that it adds.
QList<double> extractedTimes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n').mid(1);
    QList<double> times;
    for (int i = 0; i + 1 < lines.size(); ++i)
        times << lines.at(i).trimmed().toDouble();
    return times;
}

uint32_t crc32(const QByteArray &data)
{
    uint32_t crc = 0xFFFFFFFF;
    for (char byte : data) {
        crc ^= uint32_t(uint8_t(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// Hand-made packets of a programme with one H.264 stream on PID 0x100, or the streams given as
// the programme table lists them (type, PID, descriptors).
class TPacketWriter
{
public:
    explicit TPacketWriter(const QByteArray &streams = QByteArray::fromHex("1be100f000"))
    {
        Table(0, QByteArray::fromHex("00b0000001c10000" "0001e020"));
        Table(0x20, QByteArray::fromHex("02b0000001c10000" "e100f000") + streams);
    }

    // One PES holding a frame at this time, in one packet after the tables.
    void Frame(int64_t ticks, int counter, bool discontinuity = false)
    {
        QByteArray packet = Header(0x100, true, counter);
        if (discontinuity) {
            packet[3] = char(packet[3] | 0x20);
            packet += QByteArray::fromHex("0180");
        }
        packet += Pes(ticks);
        Data += packet.leftJustified(Packet, char(0xFF));
    }

    static QByteArray Header(int pid, bool start, int counter)
    {
        QByteArray header(4, 0);
        header[0] = 0x47;
        header[1] = char((start ? 0x40 : 0) | (pid >> 8));
        header[2] = char(pid & 0xFF);
        header[3] = char(0x10 | (counter & 0x0F));
        return header;
    }

    // A PES whose header gives no length: it ends where the next one starts.
    static QByteArray Pes(int64_t ticks, const QByteArray &payload = QByteArray::fromHex("0000000165888400"), uint8_t streamId = 0xE0)
    {
        QByteArray pes = QByteArray::fromHex("000001");
        pes += char(streamId);
        pes += QByteArray::fromHex("0000" "8080" "05");
        pes += char(0x21 | ((ticks >> 29) & 0x0E));
        pes += char(ticks >> 22);
        pes += char(0x01 | ((ticks >> 14) & 0xFE));
        pes += char(ticks >> 7);
        pes += char(0x01 | ((ticks << 1) & 0xFE));
        return pes + payload;
    }

    // A PES cut into packets, the last one filled up with adaptation stuffing; the packet at
    // index lose is left out, as a reception loses it.
    void Send(int pid, const QByteArray &pes, int lose = -1)
    {
        for (int at = 0, index = 0; at < pes.size(); at += Packet - 4, ++index) {
            const int counter = FCounters[pid]++;
            if (index == lose)
                continue;
            const QByteArray chunk = pes.mid(at, Packet - 4);
            QByteArray packet = Header(pid, at == 0, counter);
            if (chunk.size() < Packet - 4) {
                packet[3] = char(packet[3] | 0x20);
                const int stuffing = Packet - 4 - chunk.size() - 1;
                packet += char(stuffing);
                if (stuffing > 0)
                    packet += char(0) + QByteArray(stuffing - 1, char(0xFF));
            }
            Data += packet + chunk;
        }
    }

    QByteArray Data;

private:
    QHash<int, int> FCounters;

    void Table(int pid, const QByteArray &section) { Data += TablePacket(pid, section, 0); }

public:
    // A table section in one packet, its length and CRC filled in.
    static QByteArray TablePacket(int pid, QByteArray section, int counter)
    {
        section[2] = char(section.size() + 4 - 3);
        const uint32_t crc = crc32(section);
        for (int shift : {24, 16, 8, 0})
            section += char(crc >> shift);
        return (Header(pid, true, counter) + QByteArray(1, 0) + section).leftJustified(Packet, char(0xFF));
    }
};

// Two streams of one programme each, made by ffmpeg as programmes 1 (table on PID 0x1000) and 2
// (0x1100), in one multiplex as two encoders share a broadcast: their packets evenly interleaved
// and an association table of both in place of theirs. The second one's service table is left
// out, so that its programme table comes first, although the association table lists it second.
QByteArray multiplex(const QByteArray &first, const QByteArray &second)
{
    const auto packetsOf = [](const QByteArray &stream, bool keepServices) {
        QList<QByteArray> packets;
        for (int at = 0; at + Packet <= stream.size(); at += Packet) {
            const QByteArray packet = stream.mid(at, Packet);
            const int pid = ((uint8_t(packet[1]) & 0x1F) << 8) | uint8_t(packet[2]);
            if (pid != 0 && (keepServices || pid != 0x11))
                packets << packet;
        }
        return packets;
    };
    const QList<QByteArray> a = packetsOf(first, true);
    const QList<QByteArray> b = packetsOf(second, false);
    const QByteArray programmes = QByteArray::fromHex("00b0000001c10000" "0001f000" "0002f100");
    QByteArray data;
    int tables = 0;
    for (qsizetype i = 0, j = 0; i < a.size() || j < b.size();) {
        if ((i + j) % 40 == 0)
            data += TPacketWriter::TablePacket(0, programmes, tables++);
        if (j >= b.size() || (i < a.size() && i * b.size() <= j * a.size()))
            data += a.at(i++);
        else
            data += b.at(j++);
    }
    return data;
}

// An ADTS frame of AAC at 48 kHz of this many bytes, header included, holding 1024 samples for
// each of its blocks.
QByteArray adtsFrame(int length, int blocks)
{
    QByteArray frame(length, 0);
    frame[0] = char(0xFF);
    frame[1] = char(0xF1);
    frame[2] = char(0x4C);
    frame[3] = char(0x80 | ((length >> 11) & 0x03));
    frame[4] = char(length >> 3);
    frame[5] = char(((length & 0x07) << 5) | 0x1F);
    frame[6] = char(0xFC | (blocks - 1));
    return frame;
}

}

QByteArray tst_TransportStream::contents(const QString &name) const
{
    QFile file(media(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool tst_TransportStream::write(const QString &name, const QByteArray &data) const
{
    QFile file(media(name));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

void tst_TransportStream::initTestCase()
{
    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    QVERIFY(FDir.isValid());

    const QStringList quiet{"-v", "error", "-y"};
    const auto sources = [](int seconds) {
        return QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                           "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    };
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "25"};
    const QStringList aac{"-c:a", "aac", "-b:a", "64k"};
    const QStringList ts{"-f", "mpegts"};

    QVERIFY(make("ffmpeg", quiet + sources(8) + h264 + aac + ts + QStringList{media("plain.ts")}));
    // Both streams jump 30 s ahead at 4 s.
    QVERIFY(make("ffmpeg", quiet + sources(8)
                               + QStringList{"-filter_complex",
                                             "[0:v]setpts='if(gte(T,4),PTS+30/TB,PTS)'[v];[1:a]asetpts='if(gte(T,4),PTS+30/TB,PTS)'[a]",
                                             "-map", "[v]", "-map", "[a]"}
                               + h264 + aac + ts + QStringList{media("jump.ts")}));
    // Starts about 2 s (the offset, plus ffmpeg's 1.4 s of delay) before the 33-bit presentation
    // times start again from 0.
    QVERIFY(make("ffmpeg", quiet + sources(8) + h264 + aac + ts
                               + QStringList{"-output_ts_offset", QString::number(WrapPoint - 4), media("wrap.ts")}));
    QVERIFY(make("ffmpeg", quiet + sources(6) + h264 + QStringList{"-c:a", "ac3"} + ts
                               + QStringList{"-mpegts_m2ts_mode", "1", media("disc.m2ts")}));
    QVERIFY(make("ffmpeg", quiet + sources(6) + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2"} + ts + QStringList{media("mpeg2.ts")}));
    QVERIFY(make("ffmpeg", quiet + sources(6) + h264 + QStringList{"-c:a", "ac3"} + ts + QStringList{media("ac3.ts")}));
    QVERIFY(make("ffmpeg", quiet + sources(6)
                               + QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-g", "25", "-x265-params", "log-level=error"}
                               + aac + ts + QStringList{media("hevc.ts")}));
    QVERIFY(make("ffmpeg", quiet + sources(6) + h264 + QStringList{"-c:a", "libmp3lame", "-b:a", "64k"} + ts + QStringList{media("mp3.ts")}));

    // A reception drop: a run of whole packets missing from the middle.
    const QByteArray plain = contents("plain.ts");
    const int packets = plain.size() / Packet;
    QVERIFY(packets > 1000);
    QVERIFY(write("dropped.ts", plain.left(DropFrom * Packet) + plain.mid(DropTo * Packet)));
    // Damage of every kind: garbage between packets, a packet cut short, a run of lost sync
    // (packets with their sync bytes gone) and a recording cut off inside its last packet.
    QByteArray damaged = plain.left(300 * Packet) + QByteArray(77, char(0x47)) + plain.mid(300 * Packet, 150 * Packet);
    damaged += plain.mid(450 * Packet, 100) + plain.mid(451 * Packet, 150 * Packet);
    QByteArray noSync = plain.mid(601 * Packet, 3 * Packet);
    for (int i = 0; i < 3; ++i)
        noSync[i * Packet] = 0;
    damaged += noSync + plain.mid(604 * Packet, (packets - 604) * Packet - 50);
    QVERIFY(write("damaged.ts", damaged));
    // Recordings started inside a packet, inside a PES and between key frames.
    QVERIFY(write("midstream.ts", plain.mid(37 * Packet + 100)));
    QVERIFY(write("mpeg2_midstream.ts", contents("mpeg2.ts").mid(41 * Packet + 60)));
    QVERIFY(write("hevc_midstream.ts", contents("hevc.ts").mid(41 * Packet + 60)));

    // 20 s with no picture nor sound from `from` to `to` seconds, as programme 1 or 2 on a clock
    // that starts `offset` seconds after ffmpeg's own 1.4 s.
    const auto withHole = [&](int from, int to, int programme, int offset, const QString &name) {
        return make("ffmpeg", quiet + sources(20)
                                  + QStringList{"-filter_complex",
                                                QStringLiteral("[0:v]select='not(between(t,%1,%2))'[v];[1:a]aselect='not(between(t,%1,%2))'[a]").arg(from).arg(to),
                                                "-map", "[v]", "-map", "[a]"}
                                  + h264 + aac
                                  + QStringList{"-output_ts_offset", QString::number(offset),
                                                "-mpegts_service_id", QString::number(programme),
                                                "-mpegts_pmt_start_pid", QString::number(0x1000 + 0x100 * (programme - 1)),
                                                "-mpegts_start_pid", QString::number(0x100 * programme)}
                                  + ts + QStringList{media(name)});
    };
    QVERIFY(withHole(10, 12, 1, 0, "hole.ts"));
    QVERIFY(withHole(10, 12, 1, 3600, "hole_late.ts"));
    QVERIFY(withHole(5, 9, 2, 0, "hole_second.ts"));
    QVERIFY(withHole(10, 14, 2, 3600, "hole_hour_later.ts"));
    QVERIFY(write("two_programmes.ts", multiplex(contents("hole.ts"), contents("hole_second.ts"))));
    QVERIFY(withHole(10, 14, 1, 0, "hole_4s.ts"));
    QVERIFY(write("two_clocks.ts", multiplex(contents("hole_4s.ts"), contents("hole_hour_later.ts"))));
    // Recordings whose picture starts after their sound or after their clock's start: the same
    // hole, with the picture 2 s late, or cut from the start between key frames, with and without
    // sound, and on a clock that wraps around.
    const auto holeWith = [&](const QString &video, const QString &audio, const QString &name) {
        QStringList map{"-map", "[v]"};
        QString graph = QStringLiteral("[0:v]select='not(between(t,10,12))'%1[v]").arg(video);
        if (!audio.isNull()) {
            graph += QStringLiteral(";[1:a]aselect='not(between(t,10,12))'%1[a]").arg(audio);
            map << "-map" << "[a]";
        }
        return make("ffmpeg", quiet + sources(20) + QStringList{"-filter_complex", graph} + map + h264
                                  + (audio.isNull() ? QStringList{} : aac) + ts + QStringList{media(name)});
    };
    QVERIFY(holeWith(",setpts=PTS+2/TB", "", "hole_late_picture.ts"));
    QVERIFY(holeWith("", QString(), "hole_picture_alone.ts"));
    QVERIFY(write("hole_from_inside_gop.ts", contents("hole.ts").mid(250 * Packet)));
    QVERIFY(write("hole_picture_alone_from_inside_gop.ts", contents("hole_picture_alone.ts").mid(60 * Packet)));
    QVERIFY(withHole(10, 12, 1, WrapPoint - 12, "hole_wrap.ts"));
}

void tst_TransportStream::sameFramesAsMkvmerge_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<bool>("incomplete");
    QTest::addColumn<bool>("skipped");
    QTest::addColumn<bool>("videoShifted");
    QTest::newRow("H.264 and AAC, B-frames") << "plain.ts" << "AAC" << false << false << false;
    QTest::newRow("a forward jump of 30 s") << "jump.ts" << "AAC" << false << false << false;
    QTest::newRow("presentation times wrap around") << "wrap.ts" << "AAC" << false << false << false;
    QTest::newRow("M2TS: 192-byte packets") << "disc.m2ts" << "AC-3" << false << false << false;
    QTest::newRow("MPEG-2 video and MP2") << "mpeg2.ts" << "MP2" << false << false << false;
    QTest::newRow("AC-3") << "ac3.ts" << "AC-3" << false << false << false;
    QTest::newRow("MP3") << "mp3.ts" << "MP3" << false << false << false;
    QTest::newRow("H.264 from inside a PES") << "midstream.ts" << "AAC" << false << true << false;
    QTest::newRow("MPEG-2 from inside a PES") << "mpeg2_midstream.ts" << "MP2" << false << true << true;
    QTest::newRow("HEVC") << "hevc.ts" << "AAC" << false << false << false;
    QTest::newRow("HEVC from inside a PES") << "hevc_midstream.ts" << "AAC" << false << true << false;
    QTest::newRow("a run of packets dropped") << "dropped.ts" << "AAC" << false << false << false;
    QTest::newRow("garbage, a cut packet, lost sync, cut off") << "damaged.ts" << "AAC" << true << true << false;
}

void tst_TransportStream::sameFramesAsMkvmerge()
{
    QFETCH(QString, file);
    QFETCH(QString, audioCodec);
    QFETCH(bool, incomplete);
    QFETCH(bool, skipped);
    QFETCH(bool, videoShifted);
    const auto walked = walk(media(file));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    const TRecording &recording = walked->Recording;
    QCOMPARE(recording.Container, TContainer::TransportStream);
    QCOMPARE(recording.Incomplete, incomplete);
    QCOMPARE(recording.SkippedBytes > 0, skipped);
    if (!skipped)
        QCOMPARE(recording.PacketCount, QFileInfo(media(file)).size() / (file.endsWith(".m2ts") ? 192 : Packet));
    QCOMPARE(recording.Order.size(), size_t(recording.FrameCount()));

    const QJsonArray tracks = QJsonDocument::fromJson(run("mkvmerge", {"-J", media(file)}).out.toUtf8())
                                  .object().value("tracks").toArray();
    QCOMPARE(int(recording.Tracks.size()), tracks.size());
    QTemporaryDir temp;
    const QString merged = temp.filePath("merged.mkv");
    QVERIFY(run("mkvmerge", {"-q", "-o", merged, media(file)}).status <= 1);
    QStringList extract{merged, "timestamps_v2"};
    for (const QJsonValue &track : tracks)
        extract << QStringLiteral("%1:%2/%1.txt").arg(track.toObject().value("id").toInt()).arg(temp.path());
    QVERIFY(make("mkvextract", extract));
    QHash<int, QList<double>> extracted;
    // mkvmerge starts the times at 0 too, except in a file whose times wrap around.
    double theirFirst = std::numeric_limits<double>::max();
    for (const QJsonValue &track : tracks) {
        const int id = track.toObject().value("id").toInt();
        extracted[id] = extractedTimes(QStringLiteral("%1/%2.txt").arg(temp.path()).arg(id));
        if (!extracted[id].isEmpty())
            theirFirst = std::min(theirFirst, extracted[id].first());
    }

    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const QJsonValue &value : tracks) {
        const QJsonObject track = value.toObject();
        const int pid = track.value("properties").toObject().value("number").toInt();
        const TTrack *ours = trackOf(recording, pid);
        QVERIFY2(ours, qPrintable(QStringLiteral("PID %1").arg(pid)));
        const QString type = track.value("type").toString();
        QCOMPARE(ours->TrackType, type == "video" ? VideoTrack : AudioTrack);
        if (type == "audio") {
            QCOMPARE(ours->Codec, audioCodec);
            QVERIFY(ours->DefaultDuration > 0);
            QCOMPARE(ours->FrameDuration, ours->DefaultDuration);
        }
        QList<double> theirs = extracted.value(track.value("id").toInt());
        const QList<double> times = sortedMilliseconds(*ours);
        // mkvmerge drops the MPEG-2 pictures before the first I picture but gives their times to
        // the pictures after them: the same frames, sooner.
        const double shift = videoShifted && type == "video" && !theirs.isEmpty() && !times.isEmpty()
                                 ? times.first() - (theirs.first() - theirFirst) : 0.0;
        for (double &time : theirs)
            time += shift - theirFirst;
        QCOMPARE(times.size(), theirs.size());
        // Matroska keeps whole milliseconds.
        for (int i = 0; i < times.size(); ++i)
            QVERIFY2(std::abs(times.at(i) - theirs.at(i)) <= 1.0,
                     qPrintable(QStringLiteral("PID %1 frame %2: %3 vs %4").arg(pid).arg(i).arg(times.at(i)).arg(theirs.at(i))));
        if (!ours->Times.empty())
            earliest = std::min(earliest, *std::min_element(ours->Times.begin(), ours->Times.end()));
        uint32_t index = 0;
        while (recording.Tracks.at(index).get() != ours)
            ++index;
        for (uint32_t at : ours->Sequence)
            QCOMPARE(recording.Order.at(at), index);
    }
    QCOMPARE(earliest, int64_t(0));
}

void tst_TransportStream::gapsWhereMkvmergesCopyHasThem_data()
{
    QTest::addColumn<QString>("file");
    // Empty when the analysis must succeed, else a pattern of its failure.
    QTest::addColumn<QString>("refusal");
    // mkvmerge counts its copy's times from the stream's clock where they wrap around: the copy is
    // held from its first frame.
    QTest::addColumn<bool>("clockKept");
    QTest::newRow("first frame at ffmpeg's 1.4 s") << "hole.ts" << QString() << false;
    QTest::newRow("a clock an hour in") << "hole_late.ts" << QString() << false;
    QTest::newRow("sound 2 s before the picture") << "hole_late_picture.ts" << QString() << false;
    QTest::newRow("cut between key frames") << "hole_from_inside_gop.ts" << QString() << false;
    // The pictures before the first key frame give no frame, but their times count: mkvmerge's
    // copy starts with a frame well after 0.
    QTest::newRow("picture alone, cut between key frames") << "hole_picture_alone_from_inside_gop.ts" << QString() << false;
    QTest::newRow("a clock that wraps around") << "hole_wrap.ts" << QString() << true;
    // mkvmerge keeps both programmes, the one whose table comes first first: its picture is
    // where the gaps are looked for.
    QTest::newRow("two programmes, the second's table first") << "two_programmes.ts" << QString() << false;
    // mkvmerge would lay them an hour apart on one timeline, and the weld take that hour out.
    QTest::newRow("two programmes on clocks an hour apart")
        << "two_clocks.ts"
        << QStringLiteral("^two programmes on clocks (00:59:59|01:00:00)\\.\\d{3} apart at byte \\d+ "
                          "\\(programme 1: PIDs 0x100/0x101; programme 2: PIDs 0x200/0x201\\): .*one programme at a time$")
        << false;
}

void tst_TransportStream::gapsWhereMkvmergesCopyHasThem()
{
    // The analysis of a transport stream and that of mkvmerge's copy of it, which the repair
    // patches, find the same gaps at the same times, and every track starts at the same time.
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    QFETCH(bool, clockKept);
    QTemporaryDir temp;
    const auto analyse = [&temp](const QString &name) {
        auto analyser = std::make_unique<TAnalyseFichierMKV>(name);
        const QString folder = analyser->MakeOwnFolder(temp.path());
        if (!folder.isEmpty())
            analyser->Analyse(folder, 500);
        return analyser;
    };
    const auto ours = analyse(media(file));
    if (!refusal.isEmpty()) {
        QVERIFY(!ours->FailureReason.isEmpty());
        QVERIFY2(QRegularExpression(refusal).match(ours->FailureReason).hasMatch(), qPrintable(ours->FailureReason));
        return;
    }
    QVERIFY2(ours->FailureReason.isEmpty(), qPrintable(ours->FailureReason));
    const QString copy = temp.filePath("copy.mkv");
    QVERIFY(run("mkvmerge", {"-q", "-o", copy, media(file)}).status <= 1);
    const auto theirs = analyse(copy);
    QVERIFY2(theirs->FailureReason.isEmpty(), qPrintable(theirs->FailureReason));
    // Packets are not clusters.
    QCOMPARE(ours->ClusterCount, int64_t(0));
    QCOMPARE(ours->PacketCount, QFileInfo(media(file)).size() / Packet);
    QCOMPARE(theirs->PacketCount, int64_t(0));
    QCOMPARE(theirs->ClusterCount, int64_t(theirs->ClusterTimes().size()));
    QVERIFY(theirs->ClusterCount > 0);
    QCOMPARE(ours->Tracks.size(), theirs->Tracks.size());
    const auto firstFrames = [](const TRecording &recording) {
        QList<double> firsts;
        for (const auto &track : recording.Tracks)
            firsts << (track->Times.empty() ? -1.0 : double(*std::min_element(track->Times.begin(), track->Times.end())) / 1e6);
        return firsts;
    };
    const QList<double> ourFirsts = firstFrames(*ours);
    const QList<double> theirFirsts = firstFrames(*theirs);
    const double shift = clockKept ? *std::min_element(theirFirsts.begin(), theirFirsts.end()) : 0.0;
    // mkvmerge keeps whole milliseconds.
    const auto same = [shift](double our, double their) { return std::abs(our - (their - shift)) <= 1.0; };
    for (qsizetype i = 0; i < ourFirsts.size(); ++i) {
        QVERIFY2(same(ourFirsts.at(i), theirFirsts.at(i)),
                 qPrintable(QStringLiteral("track %1 starts at %2 ms, in mkvmerge's copy at %3 ms")
                                .arg(i).arg(ourFirsts.at(i)).arg(theirFirsts.at(i) - shift)));
    }
    const std::vector<TGap> &gaps = ours->Result().Gaps;
    const std::vector<TGap> &expected = theirs->Result().Gaps;
    QCOMPARE(gaps.size(), size_t(1));
    QCOMPARE(gaps.size(), expected.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
        QVERIFY2(same(double(gaps[i].Start) / 1e6, double(expected[i].Start) / 1e6) && same(double(gaps[i].End) / 1e6, double(expected[i].End) / 1e6),
                 qPrintable(QStringLiteral("%1-%2 vs mkvmerge's %3-%4")
                                .arg(TimeText(gaps[i].Start), TimeText(gaps[i].End), TimeText(expected[i].Start), TimeText(expected[i].End))));
    }
    QVERIFY(std::llabs(ours->Result().Plan.RemovedTime() - theirs->Result().Plan.RemovedTime()) < 40000000);
}

void tst_TransportStream::wrapAroundLeavesNoHole()
{
    // The same 8 seconds as plain.ts, only later: the frames come 40 ms apart across the wrap.
    const auto wrapped = walk(media("wrap.ts"));
    const auto plain = walk(media("plain.ts"));
    QVERIFY(wrapped->Walked && plain->Walked);
    for (const auto &track : wrapped->Recording.Tracks) {
        const TTrack *same = trackOf(plain->Recording, track->TrackNumber);
        QVERIFY(same);
        QCOMPARE(track->Times.size(), same->Times.size());
        QVERIFY(largestStep(sortedMilliseconds(*track)) < 50);
    }
}

void tst_TransportStream::cutOutPacketsAreCountedLost()
{
    // The counters go round every 16 packets: what is lost is known modulo 16.
    const QByteArray plain = contents("plain.ts");
    QHash<int, int> dropped;
    for (int i = DropFrom; i < DropTo; ++i) {
        const QByteArray packet = plain.mid(i * Packet, Packet);
        if (uint8_t(packet[3]) & 0x10)
            ++dropped[((uint8_t(packet[1]) & 0x1F) << 8) | uint8_t(packet[2])];
    }
    const auto walked = walk(media("dropped.ts"));
    QVERIFY(walked->Walked);
    const auto intact = walk(media("plain.ts"));
    QCOMPARE(intact->Recording.LostPackets(), int64_t(0));
    int lostStreams = 0;
    for (const auto &track : walked->Recording.Tracks) {
        QCOMPARE(track->LostPackets, int64_t(dropped.value(track->TrackNumber) % 16));
        lostStreams += track->LostPackets > 0 ? 1 : 0;
        QVERIFY(track->Times.size() < trackOf(intact->Recording, track->TrackNumber)->Times.size());
    }
    QCOMPARE(lostStreams, 2);
    QCOMPARE(walked->Recording.SkippedBytes, int64_t(0));
}

void tst_TransportStream::continuity_data()
{
    QTest::addColumn<QList<int>>("counters");
    QTest::addColumn<QList<bool>>("discontinuities");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("frames");
    QTest::newRow("in order, round past 15") << QList<int>{14, 15, 0, 1} << QList<bool>{} << 0 << 4;
    QTest::newRow("a packet sent twice") << QList<int>{3, 4, 4, 5} << QList<bool>{} << 0 << 3;
    // The PES open when packets went missing is dropped: here the one of the second packet.
    QTest::newRow("three packets missing") << QList<int>{3, 4, 8, 9} << QList<bool>{} << 3 << 3;
    QTest::newRow("missing across 15") << QList<int>{14, 15, 2} << QList<bool>{} << 2 << 2;
    QTest::newRow("a break the sender announces") << QList<int>{3, 4, 11, 12} << QList<bool>{false, false, true} << 0 << 4;
}

void tst_TransportStream::continuity()
{
    QFETCH(QList<int>, counters);
    QFETCH(QList<bool>, discontinuities);
    QFETCH(int, lost);
    QFETCH(int, frames);
    TPacketWriter writer;
    for (int i = 0; i < counters.size(); ++i)
        writer.Frame(90000 + 3600 * i, counters.at(i), discontinuities.value(i));
    QVERIFY(write("continuity.ts", writer.Data));
    const auto walked = walk(media("continuity.ts"));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    QCOMPARE(walked->Recording.Tracks.size(), size_t(1));
    const TTrack &track = *walked->Recording.Tracks.front();
    QCOMPARE(track.TrackNumber, 0x100);
    QCOMPARE(track.Codec, QStringLiteral("H.264"));
    QCOMPARE(track.LostPackets, int64_t(lost));
    QCOMPARE(int(track.Times.size()), frames);
    QCOMPARE(track.Times.front(), int64_t(0));
    QCOMPARE(walked->Recording.PacketCount, int64_t(2 + counters.size()));
}

void tst_TransportStream::backwardJumpStaysInFileOrder()
{
    // Times from the earliest, in the order of the file: finding the jump back is the caller's.
    TPacketWriter writer;
    for (int64_t ticks : {900000, 903600, 450000, 453600})
        writer.Frame(ticks, int(writer.Data.size() / Packet));
    QVERIFY(write("backward.ts", writer.Data));
    const auto walked = walk(media("backward.ts"));
    QVERIFY(walked->Walked);
    const std::vector<int64_t> expected{5000000000, 5040000000, 0, 40000000};
    QCOMPARE(walked->Recording.Tracks.front()->Times, expected);
    QCOMPARE(walked->Recording.Tracks.front()->FrameDuration, int64_t(40000000));
}

void tst_TransportStream::headerAcrossPackets()
{
    // A PES whose header the sender split after 5 bytes: the rest of it opens the next packet.
    TPacketWriter writer;
    writer.Frame(90000, 0);
    const QByteArray pes = TPacketWriter::Pes(93600);
    QByteArray head = TPacketWriter::Header(0x100, true, 1);
    head[3] = char(head[3] | 0x20);
    const int stuffing = Packet - 4 - 1 - 5;
    writer.Data += head + char(stuffing) + char(0) + QByteArray(stuffing - 1, char(0xFF)) + pes.left(5);
    writer.Data += (TPacketWriter::Header(0x100, false, 2) + pes.mid(5)).leftJustified(Packet, char(0xFF));
    writer.Frame(97200, 3);
    QCOMPARE(writer.Data.size() % Packet, 0);
    QVERIFY(write("split.ts", writer.Data));
    const auto walked = walk(media("split.ts"));
    QVERIFY(walked->Walked);
    const std::vector<int64_t> expected{0, 40000000, 80000000};
    QCOMPARE(walked->Recording.Tracks.front()->Times, expected);
}

void tst_TransportStream::falseSyncInGarbage()
{
    // Garbage holding two packets of the stream, with a frame at 1000 s: their sync bytes come
    // back once, not at every stride of a real run of packets.
    TPacketWriter writer;
    for (int i = 0; i < 4; ++i)
        writer.Frame(90000 + 3600 * i, i);
    const QByteArray fake = (TPacketWriter::Header(0x100, true, 4) + TPacketWriter::Pes(90000 * 1000)).leftJustified(Packet, char(0xFF));
    const QByteArray garbage = QByteArray(50, 0) + fake + fake + QByteArray(30, 0);
    writer.Data += garbage;
    writer.Frame(90000 + 3600 * 4, 4);
    writer.Frame(90000 + 3600 * 5, 5);
    QVERIFY(write("false_sync.ts", writer.Data));
    const auto walked = walk(media("false_sync.ts"));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    const std::vector<int64_t> expected{0, 40000000, 80000000, 120000000, 160000000, 200000000};
    QCOMPARE(walked->Recording.Tracks.front()->Times, expected);
    QCOMPARE(walked->Recording.Tracks.front()->LostPackets, int64_t(0));
    QCOMPARE(walked->Recording.SkippedBytes, int64_t(garbage.size()));
    QCOMPARE(walked->Recording.PacketCount, int64_t(8));
    QVERIFY(!walked->Recording.Incomplete);
}

void tst_TransportStream::longDamagePassedOver_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("damage");
    const QByteArray zeros(3 << 20, 0);
    // Sync bytes among them, but none in the first kilobyte, where the one at the start would be
    // taken for the next packet's, nor in the last, where they would line up with the packets
    // after.
    QByteArray random(3 << 20, 0);
    QRandomGenerator generator(11);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    random.replace(char(0x47), char(0x46));
    for (int i = 1024; i < random.size() - 1024; i += 97)
        random[i] = 0x47;
    // Sync bytes a packet apart four times, one short of a boundary.
    QByteArray almost = zeros;
    for (int i = 1; i <= 4; ++i)
        almost[almost.size() / 2 + i * Packet] = 0x47;
    QTest::newRow("188-byte packets, zeros") << "plain.ts" << zeros;
    QTest::newRow("188-byte packets, random bytes") << "plain.ts" << random;
    QTest::newRow("188-byte packets, four sync bytes a packet apart") << "plain.ts" << almost;
    QTest::newRow("192-byte packets, zeros") << "disc.m2ts" << zeros;
    QTest::newRow("192-byte packets, random bytes") << "disc.m2ts" << random;
}

void tst_TransportStream::longDamagePassedOver()
{
    // Megabytes of damage between two packets, across the reader's blocks: every byte of it is
    // counted skipped, and the packets after it give what they give without it.
    QFETCH(QString, file);
    QFETCH(QByteArray, damage);
    const QByteArray intact = contents(file);
    const int stride = file.endsWith(".m2ts") ? 192 : Packet;
    QVERIFY(write("long_damage.ts", intact.left(500 * stride) + damage + intact.mid(500 * stride)));
    const auto walked = walk(media("long_damage.ts"));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    const auto expected = walk(media(file));
    QVERIFY(expected->Walked);
    QCOMPARE(walked->Recording.SkippedBytes, int64_t(damage.size()));
    QCOMPARE(walked->Recording.PacketCount, expected->Recording.PacketCount);
    QCOMPARE(walked->Recording.Tracks.size(), expected->Recording.Tracks.size());
    for (size_t i = 0; i < expected->Recording.Tracks.size(); ++i)
        QCOMPARE(walked->Recording.Tracks[i]->Times, expected->Recording.Tracks[i]->Times);
    QVERIFY(!walked->Recording.Incomplete);
}

void tst_TransportStream::audioOfLongPes_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("shortest");
    QTest::addColumn<int>("spread");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("damageEvery");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("packetLost");
    QTest::newRow("a PES that never ends") << 6000 << 150 << 61 << 1 << 0 << false << false;
    QTest::newRow("ended by the next PES") << 6000 << 150 << 61 << 1 << 0 << true << false;
    QTest::newRow("damage between frames") << 6000 << 150 << 61 << 1 << 97 << true << false;
    QTest::newRow("a packet lost: the PES gives nothing") << 6000 << 150 << 61 << 1 << 0 << true << true;
    // More samples than a nanosecond product of 64 bits holds.
    QTest::newRow("2.6 million frames of 4096 samples") << 2600000 << 7 << 1 << 4 << 0 << false << false;
}

void tst_TransportStream::audioOfLongPes()
{
    // One AAC PES without a length holding thousands of frames, as a recorder writes when it
    // never starts the next one: every frame is counted, at its place in the samples.
    QFETCH(int, frames);
    QFETCH(int, shortest);
    QFETCH(int, spread);
    QFETCH(int, blocks);
    QFETCH(int, damageEvery);
    QFETCH(bool, closed);
    QFETCH(bool, packetLost);
    QByteArray payload;
    for (int i = 0; i < frames; ++i) {
        if (damageEvery > 0 && i % damageEvery == damageEvery - 1)
            payload += QByteArray(3, 0);
        payload += adtsFrame(shortest + i % spread, blocks);
    }
    TPacketWriter writer(QByteArray::fromHex("0fe101f000"));
    const int64_t start = 90000;
    writer.Send(0x101, TPacketWriter::Pes(start, payload, 0xC0), packetLost ? payload.size() / 2 / Packet : -1);
    // 1024 samples at 48 kHz are 1920 ticks.
    const int64_t after = start + int64_t(frames) * blocks * 1920;
    if (closed)
        writer.Send(0x101, TPacketWriter::Pes(after, adtsFrame(200, blocks), 0xC0));
    QVERIFY(write("long_pes.ts", writer.Data));
    const auto walked = walk(media("long_pes.ts"));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    const TTrack &track = *walked->Recording.Tracks.front();
    QCOMPARE(track.Codec, QStringLiteral("AAC"));
    QCOMPARE(track.LostPackets, int64_t(packetLost ? 1 : 0));
    // 1024 samples at 48 kHz are 64 000 000 / 3 ns.
    std::vector<int64_t> expected;
    if (!packetLost) {
        for (int64_t i = 0; i < frames; ++i)
            expected.push_back(i * blocks * 64000000 / 3);
    }
    if (closed)
        expected.push_back((after - start) * 100000 / 9);
    QCOMPARE(track.Times.size(), expected.size());
    const size_t differ = size_t(std::mismatch(track.Times.begin(), track.Times.end(), expected.begin()).first - track.Times.begin());
    if (differ < expected.size())
        QFAIL(qPrintable(QStringLiteral("frame %1: %2 instead of %3").arg(differ).arg(track.Times[differ]).arg(expected[differ])));
    QCOMPARE(track.DefaultDuration, int64_t(blocks) * 1024 * 1000000000 / 48000);
    QCOMPARE(walked->Recording.SkippedBytes, int64_t(0));
}

void tst_TransportStream::timesFarApart_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("exact");
    // Each step is less than half the 26.5 hours of a wrap-around: the times climb on.
    QTest::newRow("30 000 s a frame for 38 years") << 40000 << 40000;
    QTest::newRow("on past the 73 years that times hold") << 90000 << 76000;
}

void tst_TransportStream::timesFarApart()
{
    QFETCH(int, frames);
    QFETCH(int, exact);
    const int64_t step = 30000 * int64_t(90000);
    TPacketWriter writer;
    for (int i = 0; i < frames; ++i)
        writer.Frame(90000 + step * i, i);
    QVERIFY(write("far_apart.ts", writer.Data));
    const auto walked = walk(media("far_apart.ts"));
    QVERIFY2(walked->Walked, qPrintable(walked->FailureReason));
    const std::vector<int64_t> &times = walked->Recording.Tracks.front()->Times;
    QCOMPARE(int(times.size()), frames);
    for (int i = 0; i < exact; ++i)
        QCOMPARE(times[size_t(i)], i * int64_t(30000) * 1000000000);
    // Past what 64 bits of nanoseconds hold (with room for sums), held at the bound, never back:
    // the first frame out of order is none.
    QCOMPARE(std::is_sorted_until(times.begin(), times.end()) - times.begin(), std::ptrdiff_t(times.size()));
}

void tst_TransportStream::unreadableFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.ts" << "No such file";
    QTest::newRow("a folder") << "folder.ts" << "folder";
    QTest::newRow("a named pipe") << "pipe.ts" << "not a regular file";
    QTest::newRow("not packets") << "notes.ts" << "not a transport stream";
    QTest::newRow("packets without tables") << "untabled.ts" << "no programme association table up to byte 3760";
    QTest::newRow("a programme without its table") << "unmapped.ts" << "no programme map table (programme 1 on PID 0x20) up to byte 3948";
    QTest::newRow("a programme with no stream") << "empty_programme.ts" << "no frame in any stream: the programme lists no stream up to byte 1504";
    QTest::newRow("PES without a start code") << "no_start_code.ts" << "no frame in any stream: PID 0x100 (H.264) up to byte 1504";
    QTest::newRow("video without a key frame") << "no_key.ts" << "no frame in any stream: PID 0x100 (H.264) up to byte 1504";
    QTest::newRow("audio PES without audio frames") << "no_audio_frame.ts" << "no frame in any stream: PID 0x101 (AAC) up to byte 1504";
    QTest::newRow("private streams without times")
        << "untimed.ts" << "no frame in any stream: PID 0x100 (0x06), PID 0x101 (0x06) up to byte 1880";
}

void tst_TransportStream::unreadableFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QDir(FDir.path()).mkdir("folder.ts");
#ifdef Q_OS_UNIX
    if (!QFileInfo::exists(media("pipe.ts")))
        QVERIFY(mkfifo(QFile::encodeName(media("pipe.ts")).constData(), 0600) == 0);
#endif
    QVERIFY(write("notes.ts", QByteArray("not a video\n").repeated(100)));
    QByteArray untabled;
    for (int i = 0; i < 20; ++i)
        untabled += (TPacketWriter::Header(0x100, true, i) + TPacketWriter::Pes(3600 * i)).leftJustified(Packet, char(0xFF));
    QVERIFY(write("untabled.ts", untabled));
    QVERIFY(write("unmapped.ts", TPacketWriter::TablePacket(0, QByteArray::fromHex("00b0000001c10000" "0001e020"), 0) + untabled));
    // Tables, then six packets of a stream that gives no frame.
    const auto withPackets = [](const QByteArray &streams, int pid, const QByteArray &pes) {
        TPacketWriter writer(streams);
        for (int i = 0; i < 6; ++i)
            writer.Send(pid, pes.left(Packet - 4));
        return writer.Data;
    };
    QVERIFY(write("empty_programme.ts", withPackets({}, 0x100, TPacketWriter::Pes(90000))));
    QVERIFY(write("no_start_code.ts", withPackets(QByteArray::fromHex("1be100f000"), 0x100, QByteArray(200, 0x5A))));
    // P slices only: a slice header whose type is 0.
    QVERIFY(write("no_key.ts", withPackets(QByteArray::fromHex("1be100f000"), 0x100,
                                            TPacketWriter::Pes(90000, QByteArray::fromHex("0000000141e0ff00")))));
    QVERIFY(write("no_audio_frame.ts", withPackets(QByteArray::fromHex("0fe101f000"), 0x101,
                                                    TPacketWriter::Pes(90000, QByteArray(150, 0), 0xC0))));
    TPacketWriter untimed(QByteArray::fromHex("06e100f000" "06e101f000"));
    for (int i = 0; i < 4; ++i) {
        for (int pid : {0x100, 0x101})
            untimed.Send(pid, QByteArray::fromHex("000001bd0000" "8000" "00") + QByteArray(60, 0x11));
    }
    QVERIFY(write("untimed.ts", untimed.Data));
    const auto walked = walk(media(file));
    QVERIFY(!walked->Walked);
    QVERIFY2(walked->FailureReason.contains(reason), qPrintable(walked->FailureReason));
}

void tst_TransportStream::cancelled()
{
    TRecording recording;
    TRunControl control;
    control.Cancel = true;
    TInputFile file(media("plain.ts"));
    TTransportStreamWalk analysis(file, recording, control);
    QVERIFY(!analysis.Walk());
    QCOMPARE(analysis.FailureReason, QStringLiteral("interrupted"));
}

void tst_TransportStream::sameRefusalForEveryContainer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder named .ts") << "folder.ts" << "is a folder, not a file";
    QTest::newRow("a folder named .mkv") << "folder.mkv" << "is a folder, not a file";
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe") << "refused_pipe.ts" << "is not a regular file (a pipe, a device or a socket)";
    QTest::newRow("a device") << "/dev/zero" << "is not a regular file (a pipe, a device or a socket)";
#endif
}

void tst_TransportStream::sameRefusalForEveryContainer()
{
    // The analysis opens the file before it knows the container, and the transport stream walk
    // reads what the analysis opened: one refusal, in the same words.
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = QDir::isAbsolutePath(name) ? name : media(name);
    if (name.startsWith(QLatin1String("folder")))
        QVERIFY(QDir(FDir.path()).mkpath(name));
#ifdef Q_OS_UNIX
    if (name.endsWith(QLatin1String("pipe.ts")) && !QFileInfo::exists(path))
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
    TAnalyseFichierMKV analyser(path);
    QVERIFY(!analyser.Opened());
    QCOMPARE(analyser.OpenError, reason);
    const auto walked = walk(path);
    QVERIFY(!walked->Walked);
    QCOMPARE(walked->FailureReason, reason);
}

void tst_TransportStream::progressIsTheShareOfBytesWalked_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("transport stream") << "plain.ts";
    QTest::newRow("M2TS") << "disc.m2ts";
    QTest::newRow("mkvmerge's Matroska copy") << "merged.mkv";
}

void tst_TransportStream::progressIsTheShareOfBytesWalked()
{
    QFETCH(QString, file);
    if (!QFileInfo::exists(media("merged.mkv")))
        QVERIFY(make("mkvmerge", {"-q", "-o", media("merged.mkv"), media("plain.ts")}));
    QTemporaryDir temp;
    TRunControl control;
    QList<double> progress;
    control.Progress = [&progress](double fraction) { progress << fraction; };
    TAnalyseFichierMKV analyser(media(file));
    analyser.Control = &control;
    const QString folder = analyser.MakeOwnFolder(temp.path());
    QVERIFY(!folder.isEmpty());
    QVERIFY2(analyser.Analyse(folder, 500), qPrintable(analyser.FailureReason));
    QCOMPARE_GE(progress.size(), 3);
    for (int i = 1; i < progress.size(); ++i)
        QCOMPARE_GT(progress.at(i), progress.at(i - 1));
    QVERIFY(progress.first() > 0);
    // Past the last cluster or packet walked, only an index or a few packets are left.
    QVERIFY(progress.last() > 0.8);
    QVERIFY(progress.last() <= 1);
}

void tst_TransportStream::looksLikeTransportStream_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("expected");
    QTest::newRow("188-byte packets") << "plain.ts" << 0 << 4096 << true;
    QTest::newRow("192-byte packets") << "disc.m2ts" << 0 << 4096 << true;
    QTest::newRow("starting inside a packet") << "plain.ts" << 1000 << 4096 << true;
    QTest::newRow("two packets") << "plain.ts" << 0 << 2 * Packet << true;
    QTest::newRow("Matroska") << "merged.mkv" << 0 << 4096 << false;
    QTest::newRow("random bytes") << "random.bin" << 0 << 4096 << false;
    QTest::newRow("a tiny file") << "plain.ts" << 0 << 100 << false;
}

void tst_TransportStream::looksLikeTransportStream()
{
    QFETCH(QString, file);
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(bool, expected);
    if (!QFileInfo::exists(media("merged.mkv")))
        QVERIFY(make("mkvmerge", {"-q", "-o", media("merged.mkv"), media("plain.ts")}));
    QByteArray random(8192, 0);
    QRandomGenerator generator(7);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    QVERIFY(write("random.bin", random));
    QCOMPARE(LooksLikeTransportStream(contents(file).mid(from, length)), expected);
}

QTEST_MAIN(tst_TransportStream)
#include "tst_transportstream.moc"
