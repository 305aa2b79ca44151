#include "CadTestSupport.h"
#include "cadconvert/Dwg2004Compression.h"
#include "cadconvert/Dwg2007Compression.h"
#include "cadconvert/DwgBits.h"
#include "cadconvert/DwgReader.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

QByteArray Fixture(const QString& name)
{
    return ReadFile(QStringLiteral(KORVANE_DWG_FIXTURES) + "/" + name);
}

struct Read {
    CadReadResult m_Result;
    int m_Entities = 0;
};

Read ReadBytes(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = MakeTempDir(dir) + "/a.dwg";
    if (!WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    Read read;
    read.m_Result = ReadDwgFile(path.toLocal8Bit().constData(), [&read](const CadEntity&) { ++read.m_Entities; });
    return read;
}

// The 2004 file header's 0x6C bytes at 0x80 are XOR-ed with a fixed
// pseudo-random sequence, so XOR-ing a file byte changes the decrypted one
// by the same bits.
QByteArray WithHeaderBits(QByteArray bytes, int field, quint8 bits)
{
    bytes[0x80 + field] = char(quint8(bytes[0x80 + field]) ^ bits);
    return bytes;
}

quint32 Le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Where the system page map starts: the decrypted header's address plus 0x100.
qsizetype PageMapAddress(const QByteArray& bytes)
{
    quint32 seed = 1;
    quint8 header[0x6C];
    for (int i = 0; i < 0x6C; ++i) {
        seed = seed * 0x343FDu + 0x269EC3u;
        header[i] = quint8(quint8(bytes[0x80 + i]) ^ quint8(seed >> 16));
    }
    return qsizetype(qFromLittleEndian<quint32>(header + 0x54)) + 0x100;
}

// Every data page of a 2004 style file: its 32-byte header is XOR-ed with
// 0x4164536B and its own file offset, so its type word reads 0x4163043B.
QList<qsizetype> DataPages(const QByteArray& bytes)
{
    QList<qsizetype> pages;
    for (qsizetype at = 0x100; at + 32 <= bytes.size(); ++at) {
        if ((Le32(bytes, at) ^ 0x4164536Bu ^ quint32(at)) == 0x4163043Bu)
            pages.append(at);
    }
    return pages;
}

using Decompressor = std::ptrdiff_t (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t);

QByteArray Expand(const QByteArray& stream, std::size_t capacity, std::ptrdiff_t& written,
                  Decompressor decompress = DwgDecompress2004)
{
    QByteArray out(qsizetype(capacity), '\0');
    written = decompress(reinterpret_cast<const std::uint8_t*>(stream.constData()), std::size_t(stream.size()),
                         reinterpret_cast<std::uint8_t*>(out.data()), capacity);
    return out.left(written < 0 ? 0 : qsizetype(written));
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

} // namespace

class DwgDamageTest : public QObject {
    Q_OBJECT

private slots:
    // The page compression: literal runs, copies that overlap what they
    // write, and every step that would leave the input or the output
    // refused.
    void pageStreamsExpandWithinTheirBuffers_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("written");
        QTest::addColumn<QByteArray>("expanded");
        QTest::newRow("four literals") << QByteArray("\x01" "abcd" "\x11", 6) << 16 << 4 << QByteArray("abcd");
        QTest::newRow("overlapping copy") << QByteArray("\x01" "abcd" "\x50\x00\x11", 8) << 16 << 8
                                          << QByteArray("abcddddd");
        QTest::newRow("long literal run") << (QByteArray(1, '\0') + QByteArray(1, '\x02') + QByteArray(20, 'x') + "\x11")
                                          << 32 << 20 << QByteArray(20, 'x');
        QTest::newRow("copy before the start") << QByteArray("\x01" "abcd" "\x50\x10\x11", 8) << 16 << -1 << QByteArray();
        QTest::newRow("past the capacity") << QByteArray("\x02" "abcde" "\x11", 7) << 4 << -1 << QByteArray();
        QTest::newRow("input cut in a literal run") << QByteArray("\x05" "ab", 3) << 16 << -1 << QByteArray();
        QTest::newRow("no end opcode") << QByteArray("\x01" "abcd", 5) << 16 << -1 << QByteArray();
        QTest::newRow("endless zero count") << (QByteArray(1, '\x01') + "abcd" + QByteArray(1, '\x10')
                                                + QByteArray(100000, '\0'))
                                            << 64 << -1 << QByteArray();
        QTest::newRow("literal length where an opcode belongs") << QByteArray("\x01" "abcd" "\x05", 6) << 16 << -1
                                                                << QByteArray();
        QTest::newRow("empty") << QByteArray() << 16 << -1 << QByteArray();
    }
    void pageStreamsExpandWithinTheirBuffers()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, capacity);
        QFETCH(int, written);
        QFETCH(QByteArray, expanded);
        std::ptrdiff_t got = 0;
        const QByteArray out = Expand(stream, std::size_t(capacity), got);
        QCOMPARE(int(got), written);
        QCOMPARE(out, expanded);
    }

    // The compression of AutoCAD 2007 files: literal runs stored in pieces
    // written back to front, copies that overlap what they write, the long
    // length forms, and every step that would leave the input or the output
    // refused.
    void pageStreams2007ExpandWithinTheirBuffers_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("written");
        QTest::addColumn<QByteArray>("expanded");
        QByteArray alphabet;
        for (char c = 'a'; c <= 'z'; ++c)
            alphabet.append(c);
        alphabet += "ABCDEF"; // 32 bytes
        QTest::newRow("eight literals") << (Bytes({0x00}) + "abcdefgh") << 16 << 8 << QByteArray("abcdefgh");
        QTest::newRow("seven literals after a skipped start") << (Bytes({0x20, 0, 0, 0x07}) + "abcdefg") << 16 << 7
                                                              << QByteArray("gfbcdea");
        QTest::newRow("a group of 32") << (Bytes({0x0F, 9}) + alphabet) << 64 << 32
                                       << QByteArray("yzABCDEFqrstuvwxijklmnopabcdefgh");
        QTest::newRow("thirteen literals") << (Bytes({0x05}) + "abcdefghijklm") << 16 << 13
                                           << QByteArray("mijklabcdefgh");
        QTest::newRow("overlapping copy") << (Bytes({0x00}) + "abcdefgh" + Bytes({0x40, 0x00})) << 16 << 12
                                          << QByteArray("abcdefghhhhh");
        QTest::newRow("copy, then literals it names")
            << (Bytes({0x00}) + "abcdefgh" + Bytes({0x32, 0x02}) + "xy") << 16 << 13 << QByteArray("abcdefghfghyx");
        QTest::newRow("copies in a row, then a literal length")
            << (Bytes({0x00}) + "abcdefgh" + Bytes({0x32, 0x00, 0xF0, 0x02, 0x00, 0x00}) + "12345678") << 64 << 38
            << QByteArray("abcdefghfgh" "fghfghfghfghfghfghf" "12345678");
        QTest::newRow("copy before the start") << (Bytes({0x00}) + "abcdefgh" + Bytes({0x4F, 0xF8})) << 64 << -1
                                               << QByteArray();
        QTest::newRow("past the capacity") << (Bytes({0x00}) + "abcdefgh") << 4 << -1 << QByteArray();
        QTest::newRow("input cut in a literal run") << (Bytes({0x00}) + "abc") << 16 << -1 << QByteArray();
        QTest::newRow("no first literals") << Bytes({0x20, 0, 0, 0x00}) << 16 << -1 << QByteArray();
        QTest::newRow("copy where literals must start") << (Bytes({0x40, 0x00}) + "abcdefgh") << 16 << -1 << QByteArray();
        QTest::newRow("endless length words") << (Bytes({0x0F, 0xFF}) + QByteArray(100000, '\xFF')) << 64 << -1
                                              << QByteArray();
        QTest::newRow("empty") << QByteArray() << 16 << -1 << QByteArray();
    }
    void pageStreams2007ExpandWithinTheirBuffers()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, capacity);
        QFETCH(int, written);
        QFETCH(QByteArray, expanded);
        std::ptrdiff_t got = 0;
        const QByteArray out = Expand(stream, std::size_t(capacity), got, DwgDecompress2007);
        QCOMPARE(int(got), written);
        QCOMPARE(out, expanded);
    }

    // Damaged drawings of each release end with exit 3 and a message that
    // names the damage (or, for damage inside objects, a warning), never a
    // crash or an allocation the file does not justify.
    void damagedDrawingsOfEachRelease_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail");
        const QByteArray r13 = Fixture("example_r13.dwg");
        const QByteArray r14 = Fixture("r14_v.dwg");
        const QByteArray r2004 = Fixture("2004_Line.dwg");
        const QByteArray r2018 = Fixture("2018_Line.dwg");
        const QByteArray r2007 = Fixture("2007_Line.dwg");
        QVERIFY(!r13.isEmpty() && !r14.isEmpty() && !r2004.isEmpty() && !r2018.isEmpty() && !r2007.isEmpty());

        QTest::newRow("R13 cut before its object map") << r13.left(r13.size() / 2)
                                                       << "the DWG object map is missing or outside the file";
        QByteArray sections = r14;
        qToLittleEndian<quint32>(0x7FFFFFFF, sections.data() + 0x15);
        QTest::newRow("R14 huge section count") << sections << "the DWG file header is damaged";
        QTest::newRow("R14 cut in the file header") << r14.left(0x18) << "the DWG file header is cut short";
        // example_r14.dwg's class section (locator 1) lies at 0x7CFA: its
        // sentinel, the size of its records, the records, their CRC.
        const QByteArray r14Classes = Fixture("example_r14.dwg");
        QVERIFY(!r14Classes.isEmpty());
        constexpr qsizetype kClasses = 0x7CFA;
        QByteArray classCrc = r14Classes;
        classCrc[kClasses + 100] = char(classCrc[kClasses + 100] ^ 0x08);
        QTest::newRow("R14 class record damaged") << classCrc << "the DWG class section is damaged (CRC)";
        // The first class number's high byte 0x01 (500) becomes 0 (244), the
        // CRC made to match.
        QByteArray classNumber = r14Classes;
        classNumber[kClasses + 22] = char(classNumber[kClasses + 22] ^ 0x40);
        const quint32 recordBytes = Le32(classNumber, kClasses + 16);
        const std::uint16_t crc = DwgCrc(reinterpret_cast<const std::uint8_t*>(classNumber.constData()) + kClasses + 16,
                                         4 + recordBytes, 0xC0C1);
        qToLittleEndian<quint16>(crc, classNumber.data() + kClasses + 20 + recordBytes);
        QTest::newRow("R14 class number below 500") << classNumber
                                                    << "the DWG class section is damaged (class number 244)";
        QByteArray classSize = r14Classes;
        classSize[kClasses + 18] = char(0x7F);
        QTest::newRow("R14 class records past the section") << classSize << "the DWG class section is damaged (size)";

        const QByteArray r2010 = Fixture("2010_Line.dwg");
        const QByteArray r2013 = Fixture("2013_Line.dwg");
        for (const auto& [release, file] : {std::pair{"2004", r2004}, std::pair{"2010", r2010}, std::pair{"2013", r2013},
                                            std::pair{"2018", r2018}}) {
            const QString name(release);
            QTest::newRow(qPrintable(name + " cut in the file header")) << file.left(0xF0)
                                                                       << "the DWG file header is cut short";
            QTest::newRow(qPrintable(name + " header not decrypting")) << WithHeaderBits(file, 3, 0x20)
                                                                       << "the DWG file header is damaged";
            QTest::newRow(qPrintable(name + " page map beyond the file"))
                << WithHeaderBits(file, 0x54 + 5, 0x40) << "a DWG system page lies outside the file";
            QTest::newRow(qPrintable(name + " page map address inside another page"))
                << WithHeaderBits(file, 0x54 + 1, 0x01) << "a DWG system page is damaged";
            QTest::newRow(qPrintable(name + " no section map")) << WithHeaderBits(file, 0x5C + 2, 0x10)
                                                                << "the DWG section map is missing";
            QTest::newRow(qPrintable(name + " cut in its page map's header")) << file.left(PageMapAddress(file) + 10)
                                                                               << "a DWG system page lies outside the file";
            QByteArray pageMap = file;
            const qsizetype body = PageMapAddress(file) + 20;
            QVERIFY(body + 8 < file.size());
            pageMap[body + 4] = char(pageMap[body + 4] ^ 0x01);
            QTest::newRow(qPrintable(name + " page map body")) << pageMap << "a DWG system page is damaged (checksum)";
            QByteArray pages = file;
            const QList<qsizetype> data = DataPages(file);
            QVERIFY(data.size() > 3);
            for (qsizetype at : data)
                pages[at + 40] = char(pages[at + 40] ^ 0x5A);
            QTest::newRow(qPrintable(name + " data pages damaged")) << pages << "a DWG data page is damaged (checksum)";
            QByteArray sizes = file;
            for (qsizetype at : data) // the compressed size, far past the file's end
                sizes[at + 11] = char(sizes[at + 11] ^ 0x40);
            QTest::newRow(qPrintable(name + " data page sizes")) << sizes << "a DWG data page is damaged";
        }

        // AutoCAD 2007: the file header's 3 code words are stored byte by
        // byte across each other from 0x80, so its byte k is at 0x80 + 3k.
        // In 2007_Line.dwg the page map starts at 0x480, the section map
        // (page 19) at 0xFA80 and object pages at 0x85C0 and 0xB1A0.
        auto flipped = [](QByteArray bytes, qsizetype at, int count) {
            for (int i = 0; i < count; ++i)
                bytes[at + i] = char(bytes[at + i] ^ 0x55);
            return bytes;
        };
        QTest::newRow("2007 cut in the file header") << r2007.left(0x400) << "the DWG file header is cut short";
        QTest::newRow("2007 header length") << flipped(r2007, 0x80 + 3 * 27, 1) << "the DWG file header is damaged";
        QTest::newRow("2007 header data") << flipped(r2007, 0x80 + 3 * 40, 1) << "the DWG page map does not expand";
        QTest::newRow("2007 cut in the page map") << r2007.left(0x480 + 500) << "the DWG page map lies outside the file";
        QTest::newRow("2007 page map damaged") << flipped(r2007, 0x480, 1) << "the DWG page map does not expand";
        QTest::newRow("2007 cut in the section map") << r2007.left(0xFA80 + 1000)
                                                     << "the DWG section map lies outside the file";
        QTest::newRow("2007 cut among the object pages") << r2007.left(0x85C0 + 1000)
                                                         << "the DWG section map lies outside the file";
        QTest::newRow("2007 section map damaged") << flipped(r2007, 0xFA80, 64) << "the DWG section map does not expand";
        QTest::newRow("2007 object page damaged") << flipped(r2007, 0x85C0, 64) << "a DWG data page does not expand";
        QTest::newRow("2007 another object page damaged") << flipped(r2007, 0xB1A0, 64)
                                                          << "a DWG data page does not expand";
    }
    void damagedDrawingsOfEachRelease()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        const Read read = ReadBytes(bytes);
        QCOMPARE(QString::fromStdString(read.m_Result.m_Detail), detail);
        QCOMPARE(read.m_Result.m_Status, 0x1000);
        QCOMPARE(read.m_Entities, 0);
    }

    // The tool turns such a read into exit 3 with the message and the
    // critical error line, and writes no output.
    void damagedPagedDrawingExitsThree()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/d.dwg", WithHeaderBits(Fixture("2018_Line.dwg"), 3, 0x20)));
        const ToolRun run = RunTool({folder + "/d.dwg", folder + "/d.kvlines"});
        QCOMPARE(run.m_ExitCode, 3);
        QCOMPARE(run.m_Stderr, ToolLine(folder + "/d.dwg: the DWG file header is damaged")
                                   + ToolLine(QString("I/O error reading %1 (libredwg err=4096)").arg(folder + "/d.dwg")));
        QVERIFY(!QFile::exists(folder + "/d.kvlines"));
    }

    // Random damage anywhere in drawings of every readable release: each
    // read ends, within the file (the sanitizers watch every access).
    void randomDamageIsContained_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"r14_v.dwg", "example_r14.dwg", "2007_Line.dwg", "2007_Polyline.dwg", "2004_Polyline.dwg", "2010_PolyLine3D.dwg", "2013_Point.dwg", "sample_2018.dwg"})
            QTest::newRow(file) << QString(file);
    }
    void randomDamageIsContained()
    {
        QFETCH(QString, file);
        const QByteArray good = Fixture(file);
        QVERIFY(!good.isEmpty());
        const int clean = ReadBytes(good).m_Entities;
        QRandomGenerator random(20261213);
        for (int round = 0; round < 120; ++round) {
            QByteArray bytes = good;
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i) {
                const int at = int(random.bounded(bytes.size()));
                bytes[at] = char(random.bounded(256));
            }
            if (round % 3 == 0)
                bytes.truncate(int(random.bounded(bytes.size())));
            const Read read = ReadBytes(bytes);
            QVERIFY(read.m_Entities <= clean + 2);
            if (read.m_Result.m_Status & 0x1000)
                QVERIFY(!read.m_Result.m_Detail.empty());
        }
    }
};

KORVANE_TEST(DwgDamageTest)
#include "DwgDamageTest.moc"
