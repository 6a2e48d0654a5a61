/*
 * Checks the low-level reading of Matroska files through TFichierMKV: identifiers, sizes, numbers,
 * the search for a child element, moves over the read buffer and files that cannot be opened. Most
 * tests build a few bytes, have reader() write them to a new file and open it, then compare the
 * value read and the position left behind. The position matters as much as the value, because each
 * read starts where the last one stopped.
 */
#include "matroska/uMatroska.h"

#include "EbmlWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

class tst_EbmlReader : public QObject
{
    Q_OBJECT

private slots:
    void identifierTable();
    void readID_data();
    void readID();
    void readSize_data();
    void readSize();
    void readUnsigned_data();
    void readUnsigned();
    void readDuration_data();
    void readDuration();
    void findChild_data();
    void findChild();
    void findChildPumpsAndStopsWhenAborted();
    void positionsOverTheBuffer();
    void openFailure_data();
    void openFailure();

private:
    std::unique_ptr<TFichierMKV> reader(const QByteArray &content);

    QTemporaryDir FDir;
    // Numbers the files, so that no two readers of a run share one.
    int FFileCount = 0;
};

// Returns null when the file cannot be written in full or opened, which is why callers check the
// pointer before using it.
std::unique_ptr<TFichierMKV> tst_EbmlReader::reader(const QByteArray &content)
{
    const QString name = FDir.filePath(QStringLiteral("f%1.mkv").arg(++FFileCount));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return nullptr;
    // Closing writes out what QFile still buffers; the reader opens the file by name and would
    // otherwise miss it.
    file.close();
    auto result = std::make_unique<TFichierMKV>(name);
    // The move is required: a conditional expression would otherwise try to copy the unique_ptr.
    return result->Opened() ? std::move(result) : nullptr;
}

void tst_EbmlReader::identifierTable()
{
    // The first and last entries tie the order of the enumeration to that of the table; an entry
    // missing in between would shift the last one.
    QCOMPARE(QByteArray(ElementIDs[int(TElementMKV::EBML)]), QByteArray("1A45DFA3"));
    QCOMPARE(QByteArray(ElementIDs[int(TElementMKV::Tags)]), QByteArray("1254C367"));
    // Each entry must be what ReadID makes of its own bytes: the length marker of the first
    // byte agrees with the number of digits, and the text is upper-case hexadecimal.
    for (int i = 0; i < ElementCount; ++i) {
        const QByteArray text(ElementIDs[i]);
        const auto file = reader(QByteArray::fromHex(text));
        QVERIFY(file);
        TElementID id;
        QVERIFY2(file->ReadID(id), text.constData());
        QCOMPARE(QByteArray(id.Text), text);
        // Two hexadecimal digits make one byte, so 1A45DFA3 must move the position by 4.
        QCOMPARE(file->Position(), text.size() / 2);
        // Compares with the entries before it only, which is enough to find any duplicate.
        for (int j = 0; j < i; ++j)
            QVERIFY2(text != ElementIDs[j], text.constData());
    }
}

void tst_EbmlReader::readID_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    // The leading bits of the first byte give the length: 1A is 0001 1010, hence four bytes, while
    // the 99 that follows must stay unread.
    QTest::newRow("four bytes") << ebml::bytes("1A45DFA3 99") << true << QByteArray("1A45DFA3") << 4;
    QTest::newRow("one byte") << ebml::bytes("A3 42") << true << QByteArray("A3") << 1;
    QTest::newRow("two bytes") << ebml::bytes("4286") << true << QByteArray("4286") << 2;
    QTest::newRow("three bytes") << ebml::bytes("2AD7B1") << true << QByteArray("2AD7B1") << 3;
    // 0F has none of its four high bits set, and the reader still takes four bytes.
    QTest::newRow("no marker still four bytes") << ebml::bytes("0F123456") << true << QByteArray("0F123456") << 4;
    QTest::newRow("lower-case digits never") << ebml::bytes("ab") << true << QByteArray("AB") << 1;
    QTest::newRow("truncated") << ebml::bytes("1A45") << false << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
}

void tst_EbmlReader::readID()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    const auto file = reader(content);
    QVERIFY(file);
    TElementID id;
    QCOMPARE(file->ReadID(id), ok);
    // After a failed read neither the text nor the position is promised, so they are not compared.
    if (ok) {
        QCOMPARE(QByteArray(id.Text), text);
        QVERIFY(id == text.constData());
        QCOMPARE(file->Position(), position);
    }
}

void tst_EbmlReader::readSize_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("one byte") << ebml::bytes("81") << true << quint64(1) << 1 << false;
    // 40 is 0100 0000: the second bit set means two bytes, and without that marker 4002 is worth
    // 2.
    QTest::newRow("two bytes") << ebml::bytes("4002") << true << quint64(2) << 2 << false;
    QTest::newRow("four bytes") << ebml::bytes("10000005") << true << quint64(5) << 4 << false;
    // With every value bit set the size means "unknown", yet the number itself still comes back as
    // 127.
    QTest::newRow("unknown size, one byte, is 127") << ebml::bytes("FF") << true << quint64(127) << 1 << true;
    QTest::newRow("unknown size, eight bytes") << ebml::bytes("01FFFFFFFFFFFFFF") << true
                                               << quint64(0x00FFFFFFFFFFFFFF) << 8 << true;
    // The same 127 in two bytes leaves upper value bits clear, so it is an ordinary size.
    QTest::newRow("127 in two bytes is a size") << ebml::bytes("407F") << true << quint64(127) << 2 << false;
    QTest::newRow("all bits but one set") << ebml::bytes("01FFFFFFFFFFFFFE") << true
                                          << quint64(0x00FFFFFFFFFFFFFE) << 8 << false;
    QTest::newRow("marker bits removed") << ebml::bytes("5FFF") << true << quint64(0x1FFF) << 2 << false;
    // A first byte of zero has no marker bit, which would mean a field of more than 8 bytes.
    QTest::newRow("zero first byte") << ebml::bytes("00 81") << false << quint64(0) << 0 << false;
    // 20 announces three bytes and only two are there.
    QTest::newRow("truncated") << ebml::bytes("20 01") << false << quint64(0) << 0 << false;
}

void tst_EbmlReader::readSize()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(quint64, size);
    QFETCH(int, position);
    QFETCH(bool, unknown);
    const auto file = reader(content);
    QVERIFY(file);
    uint64_t value = 0;
    // Starts as the opposite of what is expected, so the test fails if ReadSize leaves the flag
    // alone.
    bool unknownRead = !unknown;
    QCOMPARE(file->ReadSize(value, &unknownRead), ok);
    if (ok) {
        QCOMPARE(quint64(value), size);
        QCOMPARE(file->Position(), position);
        QCOMPARE(unknownRead, unknown);
    }
}

void tst_EbmlReader::readUnsigned_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");
    // Most significant byte first: 0F 42 40 is 15 * 65536 + 66 * 256 + 64 = 1000000. The FF after
    // it is not part of the number.
    QTest::newRow("three bytes") << ebml::bytes("0F4240 FF") << quint64(3) << true << quint64(1000000);
    QTest::newRow("zero bytes") << ebml::bytes("FF") << quint64(0) << true << quint64(0);
    // The largest width, with the top bit set, must not be taken for a negative number.
    QTest::newRow("eight bytes") << ebml::bytes("FFFFFFFFFFFFFFFE") << quint64(8) << true << quint64(0xFFFFFFFFFFFFFFFE);
    QTest::newRow("count from the low 32 bits")
        << ebml::bytes("07 08") << quint64(0x100000001) << true << quint64(7);
    // 0xFFFFFFFF is -1 as a signed 32-bit count; the loop has nothing to read, and the call
    // succeeds with 0.
    QTest::newRow("negative count reads nothing") << ebml::bytes("07") << quint64(0xFFFFFFFF) << true << quint64(0);
    QTest::newRow("truncated") << ebml::bytes("0F42") << quint64(3) << false << quint64(0);
}

void tst_EbmlReader::readUnsigned()
{
    QFETCH(QByteArray, content);
    QFETCH(quint64, size);
    QFETCH(bool, ok);
    QFETCH(quint64, value);
    const auto file = reader(content);
    QVERIFY(file);
    // A start value that no row expects, so that rows expecting 0 prove that it was written.
    uint64_t read = 99;
    QCOMPARE(file->ReadUnsigned(size, read), ok);
    if (ok)
        QCOMPARE(quint64(read), value);
}

void tst_EbmlReader::readDuration_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<float>("duration");
    const double wide = 5000.0;
    quint64 wideBits;
    // Copies the bits of the number, so the test data come from the value itself and not from
    // digits typed by hand.
    std::memcpy(&wideBits, &wide, 8);
    const float narrow = 1234.5f;
    quint32 narrowBits;
    std::memcpy(&narrowBits, &narrow, 4);
    // Written as a number in base 16, the digits come out with the highest byte first, as the file
    // needs them, on any machine. The padding restores leading zeros that number() drops.
    QTest::newRow("double") << QByteArray::number(wideBits, 16).rightJustified(16, '0') << 5000.0f;
    QTest::newRow("single") << QByteArray::number(narrowBits, 16).rightJustified(8, '0') << 1234.5f;
    QTest::newRow("other size skipped, value kept") << QByteArray("4489") << 7.0f;
    // The largest finite double does not fit in a float, so infinity is expected.
    QTest::newRow("double beyond single range") << QByteArray("7FEFFFFFFFFFFFFF") << std::numeric_limits<float>::infinity();
}

void tst_EbmlReader::readDuration()
{
    QFETCH(QByteArray, data);
    QFETCH(float, duration);
    // One byte more than the value, so that reading too far shows in the position.
    const QByteArray content = QByteArray::fromHex(data) + ebml::bytes("A3");
    const auto file = reader(content);
    QVERIFY(file);
    // Known beforehand, so that the row with a size of neither 4 nor 8 bytes can show it
    // unchanged.
    file->Duration = 7.0f;
    QVERIFY(file->ReadDuration(uint64_t(data.size() / 2)));
    QCOMPARE(file->Duration, duration);
    QCOMPARE(file->Position(), data.size() / 2);
}

void tst_EbmlReader::findChild_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("after");
    // Where a search that finds nothing leaves the position, from the level's start: its end
    // when it went through the level, else the head of the element that stopped it.
    QTest::addColumn<int>("stop");
    // The element has 4 bytes of identifier and 1 of size, so mid(5, 4) is the start of its data,
    // where a successful search must stop.
    const QByteArray info = ebml::info(1000000, 5000.0);
    const QByteArray seekHead = ebml::element("114D9B74", ebml::element("4DBB", ebml::uinteger("53AC", 100)));
    // 300 bytes are too many for a one-byte size, so the search also has to step over a longer
    // size field.
    const QByteArray voidElement = ebml::element("EC", QByteArray(300, '\0'));
    QTest::newRow("after SeekHead and Void") << seekHead + voidElement + info << true << info.mid(5, 4) << 0;
    QTest::newRow("first child") << info + voidElement << true << info.mid(5, 4) << 0;
    QTest::newRow("absent") << seekHead + voidElement << false << QByteArray() << int(seekHead.size() + voidElement.size());
    // The outer element is skipped as a whole: the position ends after its 5 bytes of header and
    // the Info inside it.
    QTest::newRow("same id deeper down is not a child")
        << ebml::element("1F43B675", info) << false << QByteArray() << int(info.size() + 5);
    // The Void announces 300 bytes but only its start is there, so the search stops at its head.
    QTest::newRow("level longer than the file") << seekHead + voidElement.left(20) << false << QByteArray() << int(seekHead.size());
    // Without a size there is no telling where the next element begins, so the Info behind it
    // stays unfound.
    QTest::newRow("unknown size") << seekHead + ebml::unknownSizeElement("EC", "pad") + info << false << QByteArray()
                                  << int(seekHead.size());
    // Even the right identifier is refused when its size is unknown.
    QTest::newRow("the one sought of unknown size") << seekHead + ebml::unknownSizeElement("1549A966", info.mid(5))
                                                    << false << QByteArray() << int(seekHead.size());
    QTest::newRow("size field longer than 8 bytes") << seekHead + ebml::bytes("EC 00 80 00 00 00 00 00 00 01 00") + info
                                                    << false << QByteArray() << int(seekHead.size());
}

void tst_EbmlReader::findChild()
{
    QFETCH(QByteArray, level);
    QFETCH(bool, found);
    QFETCH(QByteArray, after);
    QFETCH(int, stop);
    // The level is followed by an Info that the search must not reach.
    const QByteArray content = ebml::bytes("99") + level + ebml::info(1, 1.0);
    const auto file = reader(content);
    QVERIFY(file);
    // The level starts at 1, after the leading byte, so a position counted from the start of the
    // level would not pass for one counted from the start of the file.
    file->SetPosition(1);
    uint64_t size = 0;
    QCOMPARE(file->FindChild("1549A966", uint64_t(level.size()), &size), found);
    if (found) {
        // Identifier of 4 bytes and size of 1 before the data.
        QCOMPARE(int(size), ebml::info(1000000, 5000.0).size() - 5);
        const qint64 at = file->Position();
        QCOMPARE(content.mid(at, 4), after);
    } else {
        // stop counts from the start of the level; the 1 is the leading byte.
        QCOMPARE(file->Position(), 1 + stop);
    }
}

void tst_EbmlReader::findChildPumpsAndStopsWhenAborted()
{
    const QByteArray level = ebml::element("EC", "a") + ebml::element("EC", "b") + ebml::info(1, 1.0);
    const auto file = reader(level);
    QVERIFY(file);
    int pumps = 0;
    TRunControl control;
    control.Pump = [&pumps] { ++pumps; };
    file->Control = &control;
    QVERIFY(file->FindChild("1549A966", uint64_t(level.size())));
    // One call for each element head looked at: two Voids and the Info.
    QCOMPARE(pumps, 3);

    file->SetPosition(0);
    // Cancels from within the first call, so the search has to notice it before it moves past the
    // first element and leaves the position at 0.
    control.Pump = [&control] { control.Cancel = true; };
    QVERIFY(!file->FindChild("1549A966", uint64_t(level.size())));
    QCOMPARE(file->Position(), 0);
}

void tst_EbmlReader::positionsOverTheBuffer()
{
    // Several times the read buffer, with moves inside it, across it, backwards and past the end.
    QByteArray content(300 * 1024, '\0');
    // A fixed seed gives the same bytes and moves on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (char &c : content)
        c = char(random.bounded(256));
    const auto file = reader(content);
    QVERIFY(file);
    QCOMPARE(file->Size(), content.size());
    for (int step = 0; step < 5000; ++step) {
        // Every seventh step aims up to 199999 bytes ahead of the present position, often past the
        // end; the others aim anywhere in the file or up to 99 bytes beyond it.
        const qint64 target = step % 7 == 0 ? file->Position() + random.bounded(200000)
                                            : random.bounded(content.size() + 100);
        // Skip only goes forward, so a target behind the position becomes a skip of 0; SetPosition
        // covers the backward moves.
        if (step % 3 == 0)
            QVERIFY(file->Skip(uint64_t(target > file->Position() ? target - file->Position() : 0)));
        else
            file->SetPosition(target);
        const qint64 at = file->Position();
        for (int i = 0; i < 20; ++i) {
            uint8_t byte;
            const bool inside = at + i < content.size();
            QCOMPARE(file->ReadByte(byte), inside);
            if (!inside) {
                // A read at or past the end fails and leaves the position where it was.
                QCOMPARE(file->Position(), at + i);
                break;
            }
            QCOMPARE(byte, uint8_t(content[at + i]));
        }
    }
}

void tst_EbmlReader::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The expected text is the system's own message for a missing file.
    QTest::newRow("missing") << FDir.filePath(QStringLiteral("missing.mkv")) << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("folder") << FDir.path() << QStringLiteral("is a folder, not a file");
#ifdef Q_OS_UNIX
    // Opening a named pipe that nobody writes to would not return.
    const QString pipe = FDir.filePath(QStringLiteral("pipe.mkv"));
    // mkfifo fails if the name is already taken.
    QFile::remove(pipe);
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QTest::newRow("named pipe") << pipe << QStringLiteral("is not a regular file (a pipe, a device or a socket)");
    // /dev/zero opens without trouble and never ends, so it has to be refused by its kind and not
    // by a failed read.
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QStringLiteral("is not a regular file (a pipe, a device or a socket)");
#endif
}

void tst_EbmlReader::openFailure()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    TFichierMKV file(name);
    QVERIFY(!file.Opened());
    QCOMPARE(file.OpenError, error);
    uint8_t byte;
    // Reading from an object whose file did not open must return false.
    QVERIFY(!file.ReadByte(byte));

    // The counterpart: an ordinary file opens through the same class, so the refusals above are
    // not its answer to everything.
    QVERIFY(reader(ebml::bytes("81")));
}

QTEST_GUILESS_MAIN(tst_EbmlReader)
#include "tst_ebmlreader.moc"
