/*
 * Runs three header readers, ReadAudioFrame, IsKeyFrame and ReadPesHeader, over tables of short
 * byte strings and compares what they return with the expected fields. A slot ending in _data
 * fills a table, and Qt Test then runs the slot of the same name without that ending once per row.
 * The two are tied by column names given as strings, so a renamed column fails at run time, not in
 * the build. The byte strings come from plain hex or from small builders that pack the bit fields
 * of one header, and the readers get them in a buffer of exactly their size.
 */
#include "matroska/StreamHeaders.h"

#include <QtTest>

// The headers the transport stream walk reads, on a few bytes each: valid headers at the ends of
// their ranges, each kind of damage, and headers cut short.
class tst_StreamHeaders : public QObject
{
    Q_OBJECT

private slots:
    void audioFrames_data();
    void audioFrames();
    void keyFrames_data();
    void keyFrames();
    void pesHeaders_data();
    void pesHeaders();
};

namespace {

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits. The tables split their literals between
    // fields for reading; the compiler joins the pieces before this call.
    return QByteArray::fromHex(text);
}

// An ADTS header of AAC LC, one channel.
QByteArray adts(int rateIndex, int length, int blocks, uint8_t second = 0xF1)
{
    // Seven bytes is an ADTS header without a checksum, which the lowest bit of the second byte,
    // set in 0xF1, announces. The other values passed for that byte change one thing each: 0xF9
    // sets the MPEG-2 bit, 0xF3 a layer bit, and 0xE1 clears the last of the twelve sync bits.
    QByteArray header(7, 0);
    header[0] = char(0xFF);
    header[1] = char(second);
    header[2] = char(0x40 | (rateIndex << 2));
    // The frame length has 13 bits spread over three bytes: 2 here, 8 in the next, 3 at the top of
    // the sixth. For 8191 they become 0x43, 0xFF and 0xFF; for 200 they are 0x40, 0x19 and 0x1F.
    // The 0x40 is the channel count, 1, in the low two bits of its field.
    header[3] = char(0x40 | ((length >> 11) & 0x03));
    header[4] = char(length >> 3);
    header[5] = char(((length & 0x07) << 5) | 0x1F);
    // The low two bits hold the number of blocks less one, so blocks must be 1 to 4: four blocks
    // give 0xFF.
    header[6] = char(0xFC | (blocks - 1));
    return header;
}

// An E-AC-3 sync header: stream type, frame size in words less one, the rate codes and blocks.
QByteArray eac3(int streamType, int words, int rateCode, int blocksOrHalfRate, int bsid = 16)
{
    QByteArray header = hex("0B77");
    // The size field has 11 bits, 3 here and 8 in the next byte. 384 words are stored as 383,
    // 0x17F, which gives 1 here and 0x7F there; 2048 words fill the field.
    header += char((streamType << 6) | (((words - 1) >> 8) & 0x07));
    header += char((words - 1) & 0xFF);
    // The second pair of bits has two meanings: a code for the number of blocks, or, when the rate
    // code is 3, a code for one of the halved rates.
    header += char((rateCode << 6) | (blocksOrHalfRate << 4));
    header += char(bsid << 3);
    return header;
}

// A PES header with a presentation time in 5 bytes, marker bits set.
QByteArray pts(int64_t ticks, uint8_t prefix = 0x20)
{
    // Returns just the five time bytes; the callers put the nine bytes before them. The 33 bits
    // are split 3, 15 and 15, with a marker bit after each group: 900000 gives 21 00 37 77 41. The
    // prefix is 0x20 for a presentation time alone, and 0x30 and 0x10 for a presentation and a
    // decoding time together.
    QByteArray bytes;
    bytes += char(prefix | ((ticks >> 29) & 0x0E) | 0x01);
    bytes += char(ticks >> 22);
    bytes += char(((ticks >> 14) & 0xFE) | 0x01);
    bytes += char(ticks >> 7);
    bytes += char(((ticks << 1) & 0xFE) | 0x01);
    return bytes;
}

// All 33 bits set. The shift is done in 64 bits because an int would overflow.
constexpr int64_t LargestPts = (int64_t(1) << 33) - 1;

}

// Lets the table columns hold these types. The macro has to stand outside any namespace and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TAudio)
Q_DECLARE_METATYPE(TVideo)
Q_DECLARE_METATYPE(TPesHeaderRead)

void tst_StreamHeaders::audioFrames_data()
{
    // A row must stream its values in this order and with exactly these types. Rows expected to be
    // refused carry zeros just to fill the columns; the test stops before comparing them.
    QTest::addColumn<TAudio>("audio");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("dependent");
    QTest::addColumn<QString>("codec");

    const TAudio Adts = TAudio::Adts;
    // Rate index 3 stands for 48000 Hz, and a block holds 1024 samples, so the four blocks of the
    // next row give 4096.
    QTest::newRow("ADTS at 48 kHz") << Adts << adts(3, 200, 1) << true << 200 << 1024 << 48000 << false << QString();
    QTest::newRow("ADTS, four blocks") << Adts << adts(3, 200, 4) << true << 200 << 4096 << 48000 << false << QString();
    QTest::newRow("ADTS, MPEG-2 AAC") << Adts << adts(4, 300, 1, 0xF9) << true << 300 << 1024 << 44100 << false << QString();
    QTest::newRow("ADTS, the last rate: 7350 Hz") << Adts << adts(12, 100, 1) << true << 100 << 1024 << 7350 << false << QString();
    QTest::newRow("ADTS, the header alone") << Adts << adts(3, 7, 1) << true << 7 << 1024 << 48000 << false << QString();
    // The largest value of 13 bits. The reader gets just the seven header bytes here, so it has to
    // report the length the header states without asking for the whole frame.
    QTest::newRow("ADTS, the longest frame") << Adts << adts(3, 8191, 1) << true << 8191 << 1024 << 48000 << false << QString();
    QTest::newRow("ADTS, rate index 13") << Adts << adts(13, 200, 1) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("ADTS, shorter than its header") << Adts << adts(3, 6, 1) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("ADTS, layer bits set") << Adts << adts(3, 200, 1, 0xF3) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("ADTS, no sync") << Adts << adts(3, 200, 1, 0xE1) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("ADTS, cut to 6 bytes") << Adts << adts(3, 200, 1).left(6) << false << 0 << 0 << 0 << false << QString();

    const TAudio Mpeg = TAudio::MpegAudio;
    // 1152 samples at 128 kbit/s and 44.1 kHz: 417.96 bytes, the padding byte every so often.
    QTest::newRow("MP3, 128 kbit/s at 44.1 kHz") << Mpeg << hex("FFFB9000") << true << 417 << 1152 << 44100 << false << "MP3";
    QTest::newRow("MP3, padded") << Mpeg << hex("FFFB9200") << true << 418 << 1152 << 44100 << false << "MP3";
    QTest::newRow("MP2, 384 kbit/s (the last) at 48 kHz") << Mpeg << hex("FFFDE400") << true << 1152 << 1152 << 48000 << false << "MP2";
    QTest::newRow("MP1, 288 kbit/s at 44.1 kHz") << Mpeg << hex("FFFF9000") << true << 312 << 384 << 44100 << false << "MP1";
    // Layer III of MPEG-2 and 2.5 has 576 samples, half of MPEG-1, so the factor is 72 instead of
    // 144: 72 * 64000 / 24000 = 192 bytes.
    QTest::newRow("MPEG-2 layer III at 24 kHz") << Mpeg << hex("FFF38400") << true << 192 << 576 << 24000 << false << "MP3";
    // The second byte, 0xE3, has just three sync bits set, so the sync is 11 bits long; a check
    // for 12 would refuse MPEG-2.5.
    QTest::newRow("MPEG-2.5 layer III at 12 kHz") << Mpeg << hex("FFE38400") << true << 384 << 576 << 12000 << false << "MP3";
    QTest::newRow("MPEG-2.5 layer III, 8 kbit/s at 8 kHz") << Mpeg << hex("FFE31800") << true << 72 << 576 << 8000 << false << "MP3";
    QTest::newRow("MPEG audio, reserved version") << Mpeg << hex("FFEB9000") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("MPEG audio, reserved layer") << Mpeg << hex("FFF99000") << false << 0 << 0 << 0 << false << QString();
    // Bit rate index 0 names no rate, so no frame length can be worked out from the header.
    QTest::newRow("MPEG audio, free bit rate") << Mpeg << hex("FFFB0000") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("MPEG audio, bit rate index 15") << Mpeg << hex("FFFBF000") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("MPEG audio, rate index 3") << Mpeg << hex("FFFB9C00") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("MPEG audio, no sync") << Mpeg << hex("FF1B9000") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("MPEG audio, cut to 3 bytes") << Mpeg << hex("FFFB90") << false << 0 << 0 << 0 << false << QString();

    const TAudio Ac3 = TAudio::Ac3;
    // The fifth byte holds the rate code in its top two bits and the frame size code in the other
    // six; the sixth holds bsid in its top five, so 0x40 is bsid 8. 32 kbit/s for 1536 samples at
    // 48 kHz makes 128 bytes.
    QTest::newRow("AC-3, 32 kbit/s at 48 kHz") << Ac3 << hex("0B77000000" "40") << true << 128 << 1536 << 48000 << false << QString();
    QTest::newRow("AC-3, 640 kbit/s (the last)") << Ac3 << hex("0B77000025" "40") << true << 2560 << 1536 << 48000 << false << QString();
    // At 44.1 kHz the odd codes give the frames a word more.
    QTest::newRow("AC-3 at 44.1 kHz, even code") << Ac3 << hex("0B77000040" "40") << true << 138 << 1536 << 44100 << false << QString();
    QTest::newRow("AC-3 at 44.1 kHz, odd code") << Ac3 << hex("0B77000041" "40") << true << 140 << 1536 << 44100 << false << QString();
    QTest::newRow("AC-3 at 32 kHz") << Ac3 << hex("0B77000080" "40") << true << 192 << 1536 << 32000 << false << QString();
    // AC-3 and E-AC-3 share the sync word and one TAudio value, so bsid decides how the bytes
    // between are read: up to 10 as AC-3, 11 to 16 as E-AC-3, and 17 is refused.
    QTest::newRow("AC-3, bsid 10 (the last of AC-3)") << Ac3 << hex("0B77000000" "50") << true << 128 << 1536 << 48000 << false << QString();
    QTest::newRow("AC-3, frame size code 38") << Ac3 << hex("0B77000026" "40") << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("AC-3, rate code 3") << Ac3 << hex("0B770000C0" "40") << false << 0 << 0 << 0 << false << QString();
    // Block code 3 means six blocks of 256 samples, 1536; codes 0 and 2 below mean one and three.
    // The length is 384 words of 2 bytes, 768.
    QTest::newRow("E-AC-3, six blocks at 48 kHz") << Ac3 << eac3(0, 384, 0, 3) << true << 768 << 1536 << 48000 << false << QString();
    QTest::newRow("E-AC-3, one block") << Ac3 << eac3(0, 384, 0, 0) << true << 768 << 256 << 48000 << false << QString();
    QTest::newRow("E-AC-3, the longest frame") << Ac3 << eac3(0, 2048, 1, 2) << true << 4096 << 768 << 44100 << false << QString();
    QTest::newRow("E-AC-3, a dependent substream") << Ac3 << eac3(1, 100, 0, 3) << true << 200 << 1536 << 48000 << true << QString();
    // With rate code 3 the next two bits choose the halved rate, 1 being 22050 Hz. No bits are
    // left for a block count, which is then six.
    QTest::newRow("E-AC-3 at half of 44.1 kHz") << Ac3 << eac3(0, 384, 3, 1) << true << 768 << 1536 << 22050 << false << QString();
    QTest::newRow("E-AC-3, bsid 11") << Ac3 << eac3(0, 384, 0, 3, 11) << true << 768 << 1536 << 48000 << false << QString();
    QTest::newRow("E-AC-3, both rate codes 3") << Ac3 << eac3(0, 384, 3, 3) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("E-AC-3, bsid 17") << Ac3 << eac3(0, 384, 0, 3, 17) << false << 0 << 0 << 0 << false << QString();
    QTest::newRow("AC-3, no sync") << Ac3 << hex("0B78000000" "40") << false << 0 << 0 << 0 << false << QString();
    // The sixth byte, with bsid, is missing, so the kind of header cannot be told.
    QTest::newRow("AC-3, cut to 5 bytes") << Ac3 << hex("0B77000000") << false << 0 << 0 << 0 << false << QString();

    // The bytes are a valid ADTS header: the reader goes by the kind it is told and does not guess
    // from the data.
    QTest::newRow("audio without sync headers") << TAudio::None << adts(3, 200, 1) << false << 0 << 0 << 0 << false << QString();
}

void tst_StreamHeaders::audioFrames()
{
    QFETCH(TAudio, audio);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    // The reader never looks past the bytes it is given: they end the buffer.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    TAudioFrame frame;
    // QCOMPARE leaves the function on a mismatch, so the fields below are compared just when the
    // reader accepted a header that should be accepted.
    QCOMPARE(ReadAudioFrame(audio, data.data(), data.size(), frame), valid);
    if (!valid)
        return;
    // QTEST looks the expected value up by column name and needs the same type on both sides,
    // hence the conversion of Codec to QString below.
    QTEST(frame.Length, "length");
    QTEST(frame.Samples, "samples");
    QTEST(frame.Rate, "rate");
    QTEST(frame.Dependent, "dependent");
    QTEST(QString::fromLatin1(frame.Codec), "codec");
}

void tst_StreamHeaders::keyFrames_data()
{
    QTest::addColumn<TVideo>("video");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("key");

    const TVideo Mpeg = TVideo::Mpeg;
    QTest::newRow("MPEG-2: sequence header, then an I picture") << Mpeg << hex("000001B30A007823FFFF" "00000100" "0008FFFF") << true;
    QTest::newRow("MPEG-2: a P picture") << Mpeg << hex("00000100" "0010FFFF") << false;
    QTest::newRow("MPEG-2: a B picture") << Mpeg << hex("00000100" "0018FFFF") << false;
    QTest::newRow("MPEG-2: no picture") << Mpeg << hex("000001B30A007823FFFF") << false;

    const TVideo H264 = TVideo::H264;
    // The low five bits of the byte after a start code are the unit's type: 0x65 is 5, IDR, while
    // 0x41 in the rows below is 1, a slice whose own header has to be read. Start codes come with
    // two or three zero bytes.
    QTest::newRow("H.264: delimiter, parameter sets, IDR") << H264 << hex("0000000109F0" "0000000167640A" "0000000168EE" "00000165888400") << true;
    // first_mb_in_slice 0, then slice_type as an Exp-Golomb number.
    QTest::newRow("H.264: an I slice (type 7)") << H264 << hex("000001" "41" "8880") << true;
    QTest::newRow("H.264: an I slice (type 2)") << H264 << hex("000001" "41" "B000") << true;
    QTest::newRow("H.264: an SI slice (type 4)") << H264 << hex("000001" "41" "9400") << true;
    QTest::newRow("H.264: a P slice (type 5)") << H264 << hex("000001" "41" "9800") << false;
    QTest::newRow("H.264: a B slice (type 1)") << H264 << hex("000001" "41" "A000") << false;
    QTest::newRow("H.264: a P slice after the parameter sets") << H264 << hex("0000000167640A" "000001" "41" "E000") << false;
    QTest::newRow("H.264: a slice type cut off by the end") << H264 << hex("000001" "41" "8000") << false;
    QTest::newRow("H.264: thirty-two zero bits") << H264 << hex("000001" "41" "80000000" "0180") << false;
    QTest::newRow("H.264: parameter sets alone") << H264 << hex("0000000167640A" "0000000168EE") << false;
    // 0x65 would be an IDR slice, yet the expected answer is no: two bytes after a start code are
    // too few to be judged.
    QTest::newRow("H.264: a start code with two bytes after it") << H264 << hex("FF" "000001" "6588") << false;
    QTest::newRow("H.264: no start code") << H264 << hex("6588840021FFEE") << false;
    QTest::newRow("H.264: nothing") << H264 << QByteArray() << false;

    const TVideo Hevc = TVideo::Hevc;
    // HEVC keeps the type in the six bits above the lowest one: 0x26 >> 1 is 19, IDR. The rows
    // below mark the ends of the key range, 0x20 for 16 and 0x2A for 21.
    QTest::newRow("HEVC: delimiter, parameter sets, IDR") << Hevc << hex("000000014601" "0000000140010C" "0000000142010C" "0000000144010C" "000001260188") << true;
    QTest::newRow("HEVC: BLA (the first random access type)") << Hevc << hex("000001200188") << true;
    QTest::newRow("HEVC: CRA (the last)") << Hevc << hex("0000012A0188") << true;
    QTest::newRow("HEVC: a trailing picture") << Hevc << hex("000001020188") << false;
    QTest::newRow("HEVC: a leading picture (type 9)") << Hevc << hex("000001120188") << false;
    QTest::newRow("HEVC: reserved type 22, then an IDR") << Hevc << hex("0000012C0188" "000001260188") << true;
    QTest::newRow("HEVC: parameter sets alone") << Hevc << hex("0000000140010C" "0000000142010C") << false;
}

void tst_StreamHeaders::keyFrames()
{
    QFETCH(TVideo, video);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, key);
    // A QByteArray keeps a zero byte past its end, which could hide a read one byte too far; the
    // vector has no such byte. For the empty row the size is 0 and the pointer must not be read.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    QCOMPARE(IsKeyFrame(video, data.data(), data.size()), key);
}

void tst_StreamHeaders::pesHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TPesHeaderRead>("read");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("payloadLength");
    QTest::addColumn<bool>("hasPts");
    QTest::addColumn<qint64>("pts");

    // Short means the bytes so far could still begin a valid header; Refused means that more bytes
    // would not help.
    const auto Read = TPesHeaderRead::Read;
    const auto Short = TPesHeaderRead::Short;
    const auto Refused = TPesHeaderRead::Refused;
    // Length is the nine fixed bytes plus the count in the ninth, 9 + 5 = 14. A PES length of 0
    // leaves the end open, reported as a payload of -1.
    QTest::newRow("video without a length") << hex("000001E0" "0000" "8080" "05") + pts(900000) << Read << 14 << -1 << true << qint64(900000);
    // The PES length counts from just after its own field, so it includes 3 fixed bytes and the 5
    // of the time: 100 - 8 = 92.
    QTest::newRow("audio of 100 bytes") << hex("000001C0" "0064" "8080" "05") + pts(3600) << Read << 14 << 92 << true << qint64(3600);
    QTest::newRow("the largest time") << hex("000001E0" "0000" "8080" "05") + pts(LargestPts) << Read << 14 << -1 << true << qint64(LargestPts);
    QTest::newRow("time 0") << hex("000001E0" "0000" "8080" "05") + pts(0) << Read << 14 << -1 << true << qint64(0);
    QTest::newRow("presentation and decoding times")
        << hex("000001E0" "0000" "80C0" "0A") + pts(7200, 0x30) + pts(3600, 0x10) << Read << 19 << -1 << true << qint64(7200);
    QTest::newRow("stuffing after the time") << hex("000001E0" "0000" "8080" "08") + pts(42) + hex("FFFFFF") << Read << 17 << -1 << true << qint64(42);
    QTest::newRow("no time") << hex("000001BD" "0010" "8000" "00") << Read << 9 << 13 << false << qint64(0);
    // Three bytes cannot hold a time, so the flag is ignored, but the header is still read and the
    // payload starts after them, at 12.
    QTest::newRow("the time's flag without its bytes") << hex("000001E0" "0000" "8080" "03" "FFFFFF") << Read << 12 << -1 << false << qint64(0);
    QTest::newRow("a header only") << hex("000001C0" "0008" "8080" "05") + pts(3600) << Read << 14 << 0 << true << qint64(3600);
    // 7 - 8 would be -1, the very value that marks an open end, so such a header has to be
    // refused. The row above, with 8, is the smallest that fits and leaves a payload of 0.
    QTest::newRow("a header longer than the PES") << hex("000001C0" "0007" "8080" "05") + pts(3600) << Refused << 0 << 0 << false << qint64(0);
    // Padding and private stream 2 have no flags or header length after the PES length, so their
    // next bytes must not be taken for those.
    QTest::newRow("padding") << hex("000001BE" "0010" "FFFFFF") << Refused << 0 << 0 << false << qint64(0);
    QTest::newRow("private stream 2") << hex("000001BF" "0010" "0000000000") << Refused << 0 << 0 << false << qint64(0);
    // A wrong start code is refused even though four bytes are too few for a header, so that check
    // comes before the one for length.
    QTest::newRow("no start code") << hex("000002E0") << Refused << 0 << 0 << false << qint64(0);
    QTest::newRow("cut before its header's length") << hex("000001E0" "0000" "80") << Short << 0 << 0 << false << qint64(0);
    QTest::newRow("cut inside its time") << hex("000001E0" "0000" "8080" "05") + pts(3600).left(4) << Short << 0 << 0 << false << qint64(0);
    QTest::newRow("cut inside its start code") << hex("0000") << Short << 0 << 0 << false << qint64(0);
}

void tst_StreamHeaders::pesHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TPesHeaderRead, read);
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    TPesHeader header;
    QCOMPARE(ReadPesHeader(data.data(), data.size(), header), read);
    if (read != TPesHeaderRead::Read)
        return;
    QTEST(header.Length, "length");
    QTEST(header.PayloadLength, "payloadLength");
    QTEST(header.HasPts, "hasPts");
    // The cast gives the value the exact type of the column, which QTEST requires; int64_t and
    // qint64 can be different types of the same size.
    QTEST(qint64(header.Pts), "pts");
}

// Supplies main, which runs the slots. The moc file has to be included after it because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_StreamHeaders)
#include "tst_streamheaders.moc"
