#include "importers/PcdImport.h"
#include "LasTestFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <pcl/io/pcd_io.h>
#include <pcl/point_types.h>

#include <random>

using namespace korvane;

namespace {

QByteArray AsciiPcd(const QByteArray& fields, const QByteArray& sizes, const QByteArray& types,
                    const QList<QByteArray>& rows)
{
    const int columns = int(fields.split(' ').size());
    QByteArray text = "# .PCD v0.7\nVERSION 0.7\nFIELDS " + fields + "\nSIZE " + sizes + "\nTYPE " + types
                      + "\nCOUNT " + QByteArray("1 ").repeated(columns).trimmed() + "\nWIDTH "
                      + QByteArray::number(rows.size()) + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS "
                      + QByteArray::number(rows.size()) + "\nDATA ascii\n";
    for (const QByteArray& row : rows)
        text += row + "\n";
    return text;
}

// Packed PCL colour as the float bit pattern the ascii format stores.
QByteArray PackedRgb(quint8 r, quint8 g, quint8 b)
{
    const quint32 packed = (quint32(r) << 16) | (quint32(g) << 8) | b;
    return QByteArray::number(packed);
}

// The header of a binary PCD file of x, y, z floats followed by raw bytes.
QByteArray BinaryPcd(const QByteArray& headerTail, const QByteArray& body)
{
    return "VERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\n" + headerTail + "DATA binary\n" + body;
}

QByteArray Floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values)
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

// 50 points with intensity 7.5 written by PCL itself; empty on failure.
QString WritePclCloud(const QString& folder, bool compressed)
{
    pcl::PointCloud<pcl::PointXYZI> cloud;
    for (int i = 0; i < 50; ++i) {
        pcl::PointXYZI point;
        point.x = float(i);
        point.y = float(i % 7);
        point.z = 0.5f * float(i);
        point.intensity = 7.5f;
        cloud.push_back(point);
    }
    const QString path = folder + "/cloud.pcd";
    const std::string native = QFile::encodeName(path).toStdString();
    pcl::PCDWriter writer;
    const int result = compressed ? writer.writeBinaryCompressed(native, cloud) : writer.writeBinary(native, cloud);
    return result == 0 ? path : QString();
}

} // namespace

class PcdImportTest : public QObject
{
    Q_OBJECT

    // The two binary forms PCL writes, as rows of a "compressed" column.
    static void PclForms()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("binary") << false;
        QTest::newRow("binary_compressed") << true;
    }

private slots:
    void Convert_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("intensity");
        QTest::addColumn<int>("red");

        QTest::newRow("rgb") << AsciiPcd("x y z rgb", "4 4 4 4", "F F F U", {"1 2 3 " + PackedRgb(255, 1, 2)})
                             << 2 << 2 << 1 << 0 << 65280;
        QTest::newRow("intensity") << AsciiPcd("x y z intensity", "4 4 4 4", "F F F F", {"1 2 3 37.9"}) << 1 << 0
                                   << 1 << 37 << 0;
        QTest::newRow("rgb wins over intensity")
            << AsciiPcd("x y z rgb intensity", "4 4 4 4 4", "F F F U F", {"1 2 3 " + PackedRgb(1, 1, 1) + " 50"})
            << 2 << 2 << 1 << 0 << 256;
        QTest::newRow("upper-case names ignored")
            << AsciiPcd("x y z RGB Intensity", "4 4 4 4 4", "F F F U F", {"1 2 3 5 6"}) << 0 << 0 << 1 << 0 << 0;
        QTest::newRow("binary") << BinaryPcd("WIDTH 2\nHEIGHT 1\nPOINTS 2\n", Floats({1, 2, 3, 4, 5, 6})) << 0 << 0 << 2
                                << 0 << 0;
        QTest::newRow("binary, double intensity with a count of 2")
            << QByteArray("FIELDS x y z intensity\nSIZE 4 4 4 8\nTYPE F F F F\nCOUNT 1 1 1 2\nPOINTS 1\nDATA binary\n")
                   + Floats({1, 2, 3, 0, 0, 0, 0})
            << 1 << 0 << 1 << 0 << 0;
        QTest::newRow("nan points dropped")
            << AsciiPcd("x y z", "4 4 4", "F F F", {"nan nan nan", "4 5 6", "1 nan 1"}) << 0 << 0 << 1 << 0 << 0;
    }
    void Convert()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(int, format);
        QFETCH(int, points);
        QFETCH(int, intensity);
        QFETCH(int, red);
        QTemporaryDir dir;
        const QString pcd = test::WriteFixture(test::MakeTempDir(dir), "cloud.pcd", content);
        QCOMPARE(DetectPcdFields(pcd), kind);
        QString error;
        QVERIFY2(ConvertPcdToLas(pcd, dir.path() + "/out.las", &error), qPrintable(error));
        const test::LasTestFile las = test::LasTestFile::Read(dir.path() + "/out.las");
        QVERIFY(las.ok);
        QCOMPARE(las.pointFormat, format);
        QCOMPARE(int(las.count), points);
        QCOMPARE(int(las.points[0].intensity), intensity);
        QCOMPARE(int(las.points[0].red), red);
    }

    // A PCD file written by PCL itself in the compressed form: our own
    // header reading must take it as PCL does.
    void CompressedFromPcl()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QString pcd = WritePclCloud(folder, true);
        QVERIFY(!pcd.isEmpty());
        QCOMPARE(DetectPcdFields(pcd), 1);
        QString error;
        QVERIFY2(ConvertPcdToLas(pcd, folder + "/out.las", &error), qPrintable(error));
        const test::LasTestFile las = test::LasTestFile::Read(folder + "/out.las");
        QVERIFY(las.ok);
        QCOMPARE(int(las.count), 50);
        QCOMPARE(int(las.points[0].intensity), 7);
    }

    // Random damage to PCL-written binary files: each copy is refused with a
    // message or imported, without a sanitizer report.
    void DamageSweep_data() { PclForms(); }
    void DamageSweep()
    {
        QFETCH(bool, compressed);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QString source = WritePclCloud(folder, compressed);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray valid = file.readAll();
        std::mt19937 random(compressed ? 7 : 3);
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = valid;
            if (round % 3 == 0) {
                bytes.truncate(qsizetype(random() % std::uint32_t(valid.size())));
            } else {
                for (int flips = 0; flips < 1 + round % 3; ++flips)
                    bytes[qsizetype(random() % std::uint32_t(valid.size()))] ^= char(1 << (random() % 8));
            }
            const QString pcd = test::WriteFixture(folder, "damaged.pcd", bytes);
            QString error;
            if (!ConvertPcdToLas(pcd, folder + "/out.las", &error))
                QVERIFY2(!error.isEmpty(), qPrintable("silent failure in round " + QString::number(round)));
        }
    }

    // A cloud PCL wrote, cut short as a stopped copy leaves it: the message
    // says where the file ends and where its points would have ended, which
    // is where the whole file ended.
    void CutShortCloudsSayWhereTheyEnd_data() { PclForms(); }
    void CutShortCloudsSayWhereTheyEnd()
    {
        QFETCH(bool, compressed);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QString source = WritePclCloud(folder, compressed);
        QVERIFY(!source.isEmpty());
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 whole = file.size();
        const qint64 cut = whole * 2 / 3;
        QVERIFY(file.resize(cut));
        file.close();
        QString message;
        QVERIFY(!ConvertPcdToLas(source, folder + "/out.las", &message));
        QCOMPARE(message, QString("Failed to load PCD file %1: the file is cut short or damaged: it ends at byte %2, "
                                  "but its %3points run to byte %4. Copy or export it again from its source.")
                              .arg(source)
                              .arg(cut)
                              .arg(QString(compressed ? "compressed 50 " : "50 "))
                              .arg(whole));
        QVERIFY(!QFile::exists(folder + "/out.las"));
    }

    // Each damaged header is refused before PCL sees it, also when only the
    // fields are asked for, and the message names the file (<path>). A body
    // that cannot hold the declared points says where the file ends, against
    // where its points would, and what to do.
    void Failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("fieldsRefused"); // DetectPcdFields only measures an ascii body
        const QString header = "Failed to read PCD file header of <path>: ";
        const QString load = "Failed to load PCD file <path>: ";
        const QString again = ". Copy or export it again from its source.";
        // Where the body of a fixture starts: after its DATA line.
        const auto body = [](const QByteArray& pcd) { return pcd.indexOf('\n', pcd.indexOf("DATA ")) + 1; };
        QTest::newRow("not pcd") << QByteArray("hello world\n")
                                 << header + "the header has no FIELDS or no DATA line" << true;
        const QByteArray fewerRows = AsciiPcd("x y z", "4 4 4", "F F F", {"1.00000 2.00000 3.00000"})
                                         .replace("POINTS 1", "POINTS 3")
                                         .replace("WIDTH 1", "WIDTH 3");
        QTest::newRow("fewer rows than declared")
            << fewerRows
            << load + QString("the file is cut short or damaged: it ends at byte %1 after rows for 1 of the 3 points "
                              "its header declares")
                          .arg(fewerRows.size())
                   + again
            << false;
        QTest::newRow("no coordinate fields") << AsciiPcd("a b", "4 4", "F F", {"1 2"})
                                              << header + "the header has no x, y and z fields" << true;
        // PCL would reserve 4 billion points of 12 bytes for this 82-byte file.
        QTest::newRow("POINTS beyond a tiny ascii file")
            << QByteArray("FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\nPOINTS 4000000000\nDATA ascii\n1 2 3\n")
            << load + "the file is cut short or damaged: its 6 bytes of text after the header cannot hold the "
                      "4000000000 points its header declares" + again
            << true;
        QByteArray binary = AsciiPcd("x y z", "4 4 4", "F F F", {}).replace("DATA ascii", "DATA binary")
                                .replace("POINTS 0", "POINTS 3").replace("WIDTH 0", "WIDTH 3");
        const QByteArray binaryShort = binary + QByteArray(20, '\0');
        QTest::newRow("binary body short")
            << binaryShort
            << load + QString("the file is cut short or damaged: it ends at byte %1, but its 3 points run to byte %2")
                          .arg(binaryShort.size())
                          .arg(body(binaryShort) + 36)
                   + again
            << true;
        const QByteArray binaryBeyond = BinaryPcd("POINTS 30000000\n", Floats({1, 2, 3}));
        QTest::newRow("binary POINTS beyond the file")
            << binaryBeyond
            << load + QString("the file is cut short or damaged: it ends at byte %1, but its 30000000 points run to "
                              "byte %2")
                          .arg(binaryBeyond.size())
                          .arg(body(binaryBeyond) + 360000000)
                   + again
            << true;
        QByteArray compressed = binary;
        compressed.replace("DATA binary", "DATA binary_compressed");
        QTest::newRow("compressed, nothing after the header")
            << compressed + QByteArray("\x10\x00", 2)
            << load + QString("the file is cut short: it ends at byte %1, before the first of its 3 points")
                          .arg(compressed.size() + 2)
                   + again
            << true;
        QTest::newRow("compressed size beyond file")
            << compressed + QByteArray("\xff\x00\x00\x00\x24\x00\x00\x00", 8)
            << load + QString("the file is cut short or damaged: it ends at byte %1, but its compressed 3 points run "
                              "to byte %2")
                          .arg(compressed.size() + 8)
                          .arg(body(compressed) + 8 + 255)
                   + again
            << true;
        QTest::newRow("compressed expansion beyond LZF")
            << compressed + QByteArray("\x04\x00\x00\x00\x00\x00\x00\x40", 8) + QByteArray(4, '\0')
            << load + QString("the file is damaged at byte %1: its 3 points are said to expand to 1073741824 bytes, "
                              "where they take 36")
                          .arg(body(compressed))
                   + again
            << true;
        QTest::newRow("compressed expansion short of the points")
            << compressed + QByteArray("\x04\x00\x00\x00\x10\x00\x00\x00", 8) + QByteArray(4, '\0')
            << load + QString("the file is damaged at byte %1: its 3 points are said to expand to 16 bytes, where "
                              "they take 36")
                          .arg(body(compressed))
                   + again
            << true;
        // PCL reads a float from a one-byte field and imports garbage.
        QTest::newRow("float of one byte") << AsciiPcd("x y z", "4 4 1", "F F F", {"1 2 3"})
                                           << header + "field z has SIZE 1 with TYPE F" << true;
        QTest::newRow("float of two bytes, binary")
            << QByteArray("FIELDS x y z\nSIZE 4 4 2\nTYPE F F F\nCOUNT 1 1 1\nPOINTS 1\nDATA binary\n") + QByteArray(10, '\0')
            << header + "field z has SIZE 2 with TYPE F" << true;
        QTest::newRow("integer of three bytes") << AsciiPcd("x y z intensity", "4 4 4 3", "F F F U", {"1 2 3 4"})
                                                << header + "field intensity has SIZE 3 with TYPE U" << true;
        QTest::newRow("unknown type") << AsciiPcd("x y z", "4 4 4", "F F D", {"1 2 3"})
                                      << header + "field z has SIZE 4 with TYPE D" << true;
        QTest::newRow("COUNT 0") << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3"}).replace("COUNT 1 1 1", "COUNT 1 0 1")
                                 << header + "field y has COUNT 0" << true;
        QTest::newRow("SIZE short of the fields")
            << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3"}).replace("SIZE 4 4 4", "SIZE 4 4")
            << header + "SIZE, TYPE and COUNT do not each give one value for each of the 3 fields" << true;
        QTest::newRow("WIDTH x HEIGHT is not POINTS")
            << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3", "4 5 6"}).replace("HEIGHT 1", "HEIGHT 2")
            << header + "WIDTH 2 times HEIGHT 2 is not POINTS 2" << true;
        QTest::newRow("no COUNT") << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3"}).replace("COUNT", "C\x0fUNT")
                                  << header + "SIZE, TYPE and COUNT do not each give one value for each of the 3 fields"
                                  << true;
        QTest::newRow("no POINTS") << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3"}).replace("POINTS 1", "POINTR 1")
                                   << header + "the header has no POINTS line" << true;
        QTest::newRow("negative POINTS")
            << AsciiPcd("x y z", "4 4 4", "F F F", {"1 2 3"}).replace("POINTS 1", "POINTS -1")
            << header + "POINTS -1 is not a count" << true;
    }
    void Failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(bool, fieldsRefused);
        QTemporaryDir dir;
        const QString pcd = test::WriteFixture(test::MakeTempDir(dir), "cloud.pcd", content);
        if (fieldsRefused)
            QCOMPARE(DetectPcdFields(pcd), -1);
        QString message;
        QVERIFY(!ConvertPcdToLas(pcd, dir.path() + "/out.las", &message));
        QCOMPARE(message, error.replace("<path>", pcd));
    }

    void OnlyNanPoints()
    {
        QTemporaryDir dir;
        const QString pcd = test::WriteFixture(test::MakeTempDir(dir), "cloud.pcd",
                                               AsciiPcd("x y z", "4 4 4", "F F F", {"nan nan nan"}));
        QString message;
        QVERIFY(!ConvertPcdToLas(pcd, dir.path() + "/out.las", &message));
        QCOMPARE(message, QString("PCD file contains no valid points"));
    }
};

KORVANE_TEST(PcdImportTest)
#include "PcdImportTest.moc"
