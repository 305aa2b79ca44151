/*
 * Checks DWG conversion against a folder of fixture drawings and a JSON file of expected results.
 * The first test runs the converter tool on each drawing, reads its .kvlines output back into a
 * CadDocument, and compares its layers and polylines with that file's JSON entry. Matches and Near
 * decide whether one converted polyline fits one expected entity. The second test reads two
 * AutoCAD 2007 drawings twice: once through the section container alone and once through the full
 * reader with a callback. It then checks the section sizes, the object count and the exact vertex
 * coordinates.
 */
#include "CadTestSupport.h"
#include "cadconvert/Dwg2007Container.h"
#include "cadconvert/DwgReader.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// Joins the fixture folder, compiled in as KORVANE_DWG_FIXTURES, with a file name; used both for
// drawings and for expected.json.
QString FixturePath(const QString& name)
{
    return QStringLiteral(KORVANE_DWG_FIXTURES) + "/" + name;
}

QJsonObject Expected(const QString& name)
{
    // Parsed once on the first call and kept for the whole run; later calls only look up one
    // drawing's entry.
    static const QJsonObject all = QJsonDocument::fromJson(ReadFile(FixturePath("expected.json"))).object();
    // A drawing missing from the JSON gives an empty object, which the fixture test rejects before
    // converting anything.
    return all.value(name).toObject();
}

// Each of x, y and z may differ by at most 1e-3; got must point at three doubles and want should
// hold three numbers.
bool Near(const double* got, const QJsonArray& want)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want.at(i).toDouble()) > 1e-3)
            return false;
    }
    return true;
}

// Whether a converted polyline is the expected entity: its layer and colour,
// closed flag and vertices to a millimetre. Lines, points and 3D polylines
// list every vertex; arcs and circles their sampled count and end points;
// 2D polylines their corners, each followed by 31 inner points where the
// segment after it bulges.
bool Matches(const QJsonObject& want, const CadPolyline& got, const CadDocument& document)
{
    // m_Layer indexes the document's layer table, so the polyline's name and colour come from
    // there.
    const CadLayer& layer = document.m_Layers[got.m_Layer];
    // JSON numbers are doubles, so argb is read as a double and cast to a 32-bit colour; closed is
    // compared as an integer flag.
    if (QString::fromStdString(layer.m_Name) != want["layer"].toString()
        || layer.m_Color != std::uint32_t(want["argb"].toDouble()) || got.m_Closed != want["closed"].toInt())
        return false;
    // Coordinates are flat x, y, z triples, so vertex i starts at coords + 3 * i.
    const double* coords = got.m_Coords.data();
    const std::size_t count = got.VertexCount();
    // Three forms of expectation, tried in this order: a full vertex list, a vertex count with
    // first and optional last point, or 2D corners with bulges.
    if (want.contains("verts")) {
        const QJsonArray verts = want["verts"].toArray();
        if (count != std::size_t(verts.size()))
            return false;
        for (qsizetype i = 0; i < verts.size(); ++i) {
            if (!Near(coords + 3 * i, verts.at(i).toArray()))
                return false;
        }
        return true;
    }
    if (want.contains("nverts")) {
        // When last is present it is compared with the final vertex at coords + 3 * (count - 1).
        return count == std::size_t(want["nverts"].toInt()) && Near(coords, want["first"].toArray())
               && (!want.contains("last") || Near(coords + 3 * (count - 1), want["last"].toArray()));
    }
    // Each corner is [x, y, bulge]; z comes from the shared elev value.
    const QJsonArray corners = want["corners2d"].toArray();
    const double elevation = want["elev"].toDouble();
    // at walks the converted vertices: one per corner, plus 31 sampled points when the segment
    // starting there bulges.
    std::size_t at = 0;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        const QJsonArray corner = corners.at(i).toArray();
        // The at >= count check stops before reading past the end of a polyline with too few
        // vertices.
        if (at >= count || !Near(coords + 3 * at, QJsonArray{corner.at(0), corner.at(1), elevation}))
            return false;
        // The last corner starts a segment only on a closed polyline, back to the first corner; on
        // an open one its bulge is ignored. Example: closed corners (0,0) bulge 1, (2,0), (2,2)
        // move at to 32, 33, 34.
        const bool segmentFollows = i + 1 < corners.size() || got.m_Closed;
        at += 1 + (segmentFollows && corner.at(2).toDouble() != 0.0 ? 31 : 0);
    }
    // Every converted vertex must be used up, so surplus trailing points fail the match.
    return at == count;
}

} // namespace

class DwgFixturesTest : public QObject {
    Q_OBJECT

private slots:
    // Drawings saved by AutoCAD R13 to 2018 convert to the layers, polylines
    // and vertices an independent reader takes from them: the model-space
    // entities in object order among all converted ones, and as many more as
    // paper space and the block definitions hold.
    void cadDrawingsConvertAsExpected_data()
    {
        QTest::addColumn<QString>("file");
        // Every drawing of the folder, so none is left out.
        const QStringList files = QDir(QStringLiteral(KORVANE_DWG_FIXTURES)).entryList({"*.dwg"}, QDir::Files);
        // At least 15 drawings must be found, so a wrong or empty fixture folder fails instead of
        // yielding no rows.
        QVERIFY(files.size() >= 15);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void cadDrawingsConvertAsExpected()
    {
        QFETCH(QString, file);
        const QJsonObject expected = Expected(file);
        // Every drawing in the folder needs an entry in expected.json.
        QVERIFY(!expected.isEmpty());
        QTemporaryDir dir;
        const QString output = MakeTempDir(dir) + "/out.kvlines";
        const ToolRun run = RunTool({FixturePath(file), output});
        // Any output on standard error, even a warning, fails the conversion.
        QCOMPARE(run.m_Stderr, QByteArray());
        QCOMPARE(run.m_ExitCode, 0);
        CadDocument document;
        QVERIFY(ReadDocument(output, document));

        // Each expected layer is a [name, colour] pair, the colour an ARGB hexadecimal string.
        const QJsonArray layers = expected["layers"].toArray();
        std::size_t previous = 0;
        for (const QJsonValue& value : layers) {
            const QString name = value.toArray().at(0).toString();
            const std::uint32_t colour = value.toArray().at(1).toString().toUInt(nullptr, 16);
            bool found = false;
            // Layers are found by name; the document may hold extra layers between the expected
            // ones.
            for (std::size_t i = 0; i < document.m_Layers.Count() && !found; ++i) {
                if (QString::fromStdString(document.m_Layers[i].m_Name) != name)
                    continue;
                found = true;
                QCOMPARE(document.m_Layers[i].m_Color, colour);
                // Expected layers are listed in first-use order, so each found index must not fall
                // below the previous one.
                QVERIFY2(i >= previous, qPrintable(name + " out of first-use order"));
                previous = i;
            }
            QVERIFY2(found, qPrintable("layer missing: " + name));
        }

        const QJsonArray model = expected["model_space_features"].toArray();
        // Paper-space and block-definition entities are only counted, not matched, but they are
        // converted too and raise the total.
        const std::size_t total = std::size_t(model.size()) + expected["supported_entities_in_paper_space"].toInt()
                                  + expected["supported_entities_in_block_definitions"].toInt();
        QCOMPARE(document.m_Polylines.Count(), total);
        std::size_t next = 0;
        for (qsizetype i = 0; i < model.size(); ++i) {
            const QJsonObject want = model.at(i).toObject();
            // Expected model-space entities must appear as an ordered subsequence: next skips
            // polylines that do not match, such as paper-space or block ones, and never goes back.
            while (next < document.m_Polylines.Count() && !Matches(want, document.m_Polylines[next], document))
                ++next;
            QVERIFY2(next < document.m_Polylines.Count(),
                     qPrintable(QString("model-space entity %1 (%2) not found in order").arg(i).arg(want["type"].toString())));
            // Steps past the matched polyline, so two expected entities can never match the same
            // one.
            ++next;
        }
    }


    // The AutoCAD 2007 container yields its sections at the sizes the
    // section map gives, with every object the map lists, and the entity's
    // coordinates exactly as stored.
    void autocad2007SectionsAndEntities_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("objectBytes");
        QTest::addColumn<int>("mapBytes");
        QTest::addColumn<QList<double>>("first"); // x, y of the first vertex
        QTest::addColumn<QList<double>>("last");
        QTest::addColumn<int>("vertices");
        // Object and handle section sizes in bytes, and the exact first and last x, y of the only
        // entity, are fixed per fixture.
        QTest::newRow("line") << "2007_Line.dwg" << 197309 << 676 << QList<double>{21.607766723020987, 2.811923503435004}
                              << QList<double>{11.030737292854425, 16.637544737991476} << 2;
        QTest::newRow("polyline") << "2007_Polyline.dwg" << 201285 << 676
                                  << QList<double>{9.005348630852552, 12.291278959468322}
                                  << QList<double>{10.993230097486418, 2.2124385553025974} << 5;
    }
    void autocad2007SectionsAndEntities()
    {
        QFETCH(QString, file);
        QFETCH(int, objectBytes);
        QFETCH(int, mapBytes);
        QFETCH(QList<double>, first);
        QFETCH(QList<double>, last);
        QFETCH(int, vertices);
        // The container is read from memory; the full reader below reads from the path.
        const QByteArray bytes = ReadFile(FixturePath(file));
        DwgObjectSections sections;
        std::string error;
        QVERIFY2(ReadDwg2007Sections(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                                     sections, error),
                 error.c_str());
        // m_Objects and m_Handles hold the decoded section data; their sizes must equal the table
        // values.
        QCOMPARE(int(sections.m_Objects.size()), objectBytes);
        QCOMPARE(int(sections.m_Handles.size()), mapBytes);

        std::vector<CadEntity> entities;
        std::vector<std::string> layers; // the layer lives only as long as the read
        const CadReadResult result =
            ReadDwgFile(FixturePath(file).toLocal8Bit().constData(), [&entities, &layers](const CadEntity& entity) {
                entities.push_back(entity);
                // A null layer pointer is recorded as an empty name.
                layers.push_back(entity.m_Layer ? entity.m_Layer->m_Name : std::string());
            });
        QCOMPARE(result.m_Status, 0);
        // Both fixtures hold 211 objects, of which only one becomes an entity.
        QCOMPARE(result.m_ObjectCount, std::uint64_t(211));
        QCOMPARE(entities.size(), std::size_t(1));
        const std::vector<CadVertex>& got = entities[0].m_Vertices;
        QCOMPARE(int(got.size()), vertices);
        // Compared with ==, not within a tolerance, so the stored doubles must arrive unchanged.
        QCOMPARE((QList<double>{got.front().m_Point.x, got.front().m_Point.y}), first);
        QCOMPARE((QList<double>{got.back().m_Point.x, got.back().m_Point.y}), last);
        QCOMPARE(layers[0], std::string("0"));
    }
};

KORVANE_TEST(DwgFixturesTest)
#include "DwgFixturesTest.moc"
