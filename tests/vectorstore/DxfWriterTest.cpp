/*
 * Tests the DXF R12 writer and its helpers. A small fixed geometry must match a golden file byte
 * for byte, and ezdxf, run in a Python process, must read it back with the same layers, points and
 * polylines. Coordinates must survive a round trip exactly, and an empty geometry must still write
 * every section. Layer naming, nearest colour index and point normalisation are checked through
 * data-driven rows, and writer failures must return false with a message.
 */
#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/DxfWriter.h"

#include <QTest>

using namespace korvane;

namespace {

// Coordinates are flat x, y, z triples, so six values make two vertices; the vector is moved in so
// callers can pass a braced list.
LinePolyline Record(int style, int layer, bool closed, std::vector<double> coords)
{
    LinePolyline record;
    record.m_StyleIndex = style;
    record.m_LayerCode = layer;
    record.m_Closed = closed;
    record.m_Coords = std::move(coords);
    return record;
}

// Two layers, an open polyline, a closed ring, a point, a lone vertex, an
// excluded record and coordinates that exercise the number format.
LineGeometry SmallGeometry()
{
    LineGeometry geometry;
    geometry.m_Styles = {{"Road edge (left)", 0xFF00FF00u, 2}, {"Kerb", 0xFFFF0000u, 4}};
    geometry.m_Polylines = {
        Record(0, 7, false, {1234567.12345, 0.5, 1e-20, 10, 20, 30}),
        Record(1, 12, true, {0, 0, 1, 4, 0, 1, 4, 3, 1, 0, 0, 1}),
        Record(1, 12, false, {2.25, 3.5, -1}),
        Record(1, 12, true, {9, 9, 9}),
        Record(0, 99, false, {5, 5, 5, 6, 6, 6}),
    };
    // Per pointRecordsAreNormalised, a lone vertex is repeated into two identical vertices and
    // marked closed; the reader test then sees the third and fourth records as POINT entities.
    MarkPointPolylines(geometry);
    return geometry;
}

} // namespace

class DxfWriterTest : public QObject {
    Q_OBJECT

private slots:
    void smallGeometryMatchesGoldenFile()
    {
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + "/small.dxf";
        std::string error;
        // The last argument lists layer codes to leave out, so the record on layer 99 is absent
        // and the reader test counts exactly two polylines.
        QVERIFY2(WriteDxfR12(path.toStdString(), SmallGeometry(), &error, {99}), error.c_str());
        // If the source-directory variable is unset, the path becomes "/golden/small.dxf" and
        // reads empty, which the next check turns into a failure instead of a comparison with
        // nothing.
        const QByteArray golden = test::ReadAll(qEnvironmentVariable("KORVANE_TEST_SOURCE_DIR") + "/golden/small.dxf");
        QVERIFY(!golden.isEmpty());
        QCOMPARE(test::ReadAll(path), golden);
    }

    // An independent reader must accept the file and see the same entities.
    void outputIsReadableByAnotherDxfReader()
    {
        const QString python = test::PythonWithEzdxf();
        // A missing interpreter fails the test rather than skipping it.
        QVERIFY2(!python.isEmpty(), "no python3 with ezdxf is installed");
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + "/small.dxf";
        QVERIFY(WriteDxfR12(path.toStdString(), SmallGeometry(), nullptr, {99}));
        // Prints the version, each layer with its colour index, then each entity; polylines show
        // the closed flag, vertex count and first vertex.
        const char* script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print(doc.dxfversion)
for layer in doc.layers:
    print('layer', layer.dxf.name, layer.dxf.color)
for e in doc.modelspace():
    if e.dxftype() == 'POINT':
        print('point', e.dxf.layer, tuple(e.dxf.location))
    else:
        print('polyline', e.dxf.layer, e.is_closed, len(e), tuple(e.vertices[0].dxf.location))
)";
        QString out;
        QString err;
        QVERIFY2(test::RunProgram(python, {"-c", script, path}, &out, &err), qPrintable(err));
        QVERIFY2(out.startsWith("AC1009\n"), qPrintable(out));
        // Spaces and parentheses become underscores, and colour 3 is the nearest index to the
        // style's green, as in aciColours.
        QVERIFY2(out.contains("layer Road_edge__left_ 3\n"), qPrintable(out));
        QVERIFY2(out.contains("layer Kerb 1\n"), qPrintable(out));
        QVERIFY2(out.contains("polyline Road_edge__left_ False 2 (1234567.12345, 0.5, 1e-20)\n"), qPrintable(out));
        // Twelve coordinates of the closed ring give four vertices.
        QVERIFY2(out.contains("polyline Kerb True 4 (0.0, 0.0, 1.0)\n"), qPrintable(out));
        QVERIFY2(out.contains("point Kerb (2.25, 3.5, -1.0)\n"), qPrintable(out));
        QVERIFY2(out.contains("point Kerb (9.0, 9.0, 9.0)\n"), qPrintable(out));
        QCOMPARE(out.count("polyline"), 2);
    }

    // Projected coordinates keep every digit they have: millimetres of a
    // 32-million easting, and values with long binary fractions read back
    // bit for bit.
    void coordinatesKeepTheirPrecision()
    {
        const QString python = test::PythonWithEzdxf();
        QVERIFY2(!python.isEmpty(), "no python3 with ezdxf is installed");
        // 0.1 + 0.2 has a long binary fraction, and -1e-7 and 1e21 check very small and very large
        // magnitudes; two triples give two vertex lines in the output.
        const std::vector<double> coords = {32431234.567, 5412345.678, 123.456, 0.1 + 0.2, -1e-7, 1e21};
        LineGeometry geometry;
        geometry.m_Styles = {{"Survey", 0xFFFFFFFFu, 0}};
        geometry.m_Polylines = {Record(0, 1, false, coords)};
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + "/utm.dxf";
        QVERIFY(WriteDxfR12(path.toStdString(), geometry));
        // Group codes 10 and 20 carry x and y; the raw text must hold the easting and northing
        // with exactly their millimetre digits.
        QVERIFY(test::ReadAll(path).contains("\n10\n32431234.567\n20\n5412345.678\n"));
        const char* script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    for v in e.vertices:
        print(*(repr(c) for c in v.dxf.location))
)";
        QString out;
        QString err;
        QVERIFY2(test::RunProgram(python, {"-c", script, path}, &out, &err), qPrintable(err));
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QStringList values = lines[0].split(' ') + lines[1].split(' ');
        QCOMPARE(values.size(), 6);
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            const double value = values[i].toDouble(&ok);
            // Exact equality: the written text must parse back to the same double, bit for bit.
            QVERIFY2(ok && value == coords[static_cast<std::size_t>(i)], qPrintable(values[i]));
        }
    }

    void emptyGeometryHasAllSections()
    {
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + "/empty.dxf";
        QVERIFY(WriteDxfR12(path.toStdString(), {}));
        // Even with no styles the LTYPE table holds CONTINUOUS, and the LAYER table is written
        // with a count of 0.
        const QByteArray expected = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                                    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n0\n"
                                    "3\nSolid line\n72\n65\n73\n0\n40\n0\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n0\n"
                                    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
        QCOMPARE(test::ReadAll(path), expected);
    }

    void layerNames_data()
    {
        QTest::addColumn<QStringList>("styles");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("expected");
        // An empty name becomes "0"; in "a.b/ü" the dot, the slash and each of ü's two UTF-8 bytes
        // become underscores, giving "a_b___".
        QTest::newRow("cleaned") << QStringList{"Road edge (left)", "", "a.b/ü"} << QList<int>{1, 2, 3}
                                 << QStringList{"Road_edge__left_", "0", "a_b___"};
        QTest::newRow("cut to 31") << QStringList{QString(40, 'x')} << QList<int>{1} << QStringList{QString(31, 'x')};
        // Names clash regardless of case, so the later one gets "_" plus its layer code.
        QTest::newRow("case clash takes the code") << QStringList{"Kerb", "kerb"} << QList<int>{12, 13}
                                                   << QStringList{"Kerb", "kerb_13"};
        // "KERB_13" would clash with "kerb_13", so the third name falls back to its index, 2.
        QTest::newRow("second clash takes the index") << QStringList{"Kerb", "kerb_13", "KERB"}
                                                      << QList<int>{12, 1, 13}
                                                      << QStringList{"Kerb", "kerb_13", "KERB_2"};
        // The four-byte suffix "_-45" leaves room for 27 letters within the 31-byte limit; the
        // uppercase name clashes with the lowercase one once both are cut to 31.
        QTest::newRow("suffix keeps 31 bytes") << QStringList{QString(40, 'y'), QString(40, 'Y')}
                                               << QList<int>{1, -45}
                                               << QStringList{QString(31, 'y'), QString(27, 'Y') + "_-45"};
    }
    void layerNames()
    {
        QFETCH(QStringList, styles);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, expected);
        LineGeometry geometry;
        for (int i = 0; i < styles.size(); ++i) {
            geometry.m_Styles.push_back({styles[i].toStdString(), 0, 0});
            // One empty polyline per style supplies the layer code used for the suffix.
            geometry.m_Polylines.push_back(Record(i, codes[i], false, {}));
        }
        QStringList names;
        for (const std::string& name : DxfLayerNames(geometry))
            names << QString::fromStdString(name);
        QCOMPARE(names, expected);
    }

    void aciColours_data()
    {
        QTest::addColumn<uint>("color");
        QTest::addColumn<int>("index");
        QTest::newRow("red") << 0xFFFF0000u << 1;
        QTest::newRow("green") << 0xFF00FF00u << 3;
        QTest::newRow("default grey") << 0xFFCCCCCCu << 9;
        QTest::newRow("black") << 0xFF000000u << 14;
        QTest::newRow("pink") << 0xFFFF8080u << 11;
        // Only the RGB bytes count; a zero alpha still maps red to 1.
        QTest::newRow("alpha ignored") << 0x00FF0000u << 1;
    }
    void aciColours()
    {
        QFETCH(uint, color);
        QFETCH(int, index);
        QCOMPARE(NearestAciColor(color), index);
    }

    void pointRecordsAreNormalised()
    {
        LineGeometry geometry;
        // A lone vertex, two identical vertices, a closed two-vertex line and an empty record.
        geometry.m_Polylines = {Record(0, 0, false, {1, 2, 3}), Record(0, 0, false, {1, 1, 1, 1, 1, 1}),
                                Record(0, 0, true, {1, 1, 1, 2, 2, 2}), Record(0, 0, false, {})};
        MarkPointPolylines(geometry);
        QCOMPARE(geometry.m_Polylines[0].m_Coords, (std::vector<double>{1, 2, 3, 1, 2, 3}));
        QVERIFY(geometry.m_Polylines[0].m_Closed);
        QVERIFY(geometry.m_Polylines[1].m_Closed);
        QVERIFY(geometry.m_Polylines[2].m_Closed);
        // An empty record is neither closed nor given coordinates.
        QVERIFY(!geometry.m_Polylines[3].m_Closed);
        QVERIFY(geometry.m_Polylines[3].m_Coords.empty());
    }

    void failures()
    {
        LineGeometry geometry;
        geometry.m_Styles = {{"A", 0, 0}};
        // Style index 1 with only one style defined must be rejected before any file is created.
        geometry.m_Polylines = {Record(1, 0, false, {0, 0, 0, 1, 1, 1})};
        QTemporaryDir dir;
        std::string error;
        QVERIFY(!WriteDxfR12(test::MakeTempDir(dir).toStdString() + "/x.dxf", geometry, &error));
        QCOMPARE(error, std::string("Polyline references an out-of-range layer"));
        QVERIFY(!WriteDxfR12("/nonexistent/x.dxf", geometry, &error));
        QCOMPARE(error, std::string("Could not create DXF file: /nonexistent/x.dxf"));
        geometry.m_Polylines[0].m_StyleIndex = 0;
        // With the index corrected, validation passes; /dev/full opens but refuses writes,
        // reaching the write-failure path.
        QVERIFY(!WriteDxfR12("/dev/full", geometry, &error));
        // rfind at position 0 checks only that the message starts with this text.
        QVERIFY2(error.rfind("Failed to write DXF", 0) == 0, error.c_str());
    }
};

KORVANE_TEST(DxfWriterTest)
#include "DxfWriterTest.moc"
