/*
 * Tests TerrainDrape::ProjectToTerrain, which sets each vertex's z from the point cloud under it,
 * writes the record through RecordWriter and pushes one undo step. The fixture writes a generated
 * octree folder so that real metadata, a hierarchy and a loader exist. The surface itself comes
 * from a hand-built cached root node. Data rows vary the vertex layout, a point filter and a class
 * mask. Each row checks the info toast, the balance of busy calls, that the disk and memory agree,
 * and that Undo brings back the original vertices. A separate test covers refusals and a record
 * that exists only in memory.
 */
#include "EditingFixture.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "octree/OctreeFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "core/logging/LogFormat.h"
#include "editing/RecordWriter.h"
#include "editing/TerrainDrape.h"
#include "editing/UndoHistory.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"

#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// A tilted plane, so each draped vertex gets its own height: (-40, -40) gives 1 - 20 - 10 = -29
// and (40, 40) gives 31, both far from the input z of 0.
double Plane(double x, double y)
{
    return 1.0 + 0.5 * x + 0.25 * y;
}

// Drops the last four characters, the file extension, because ShpVertices takes the path without
// it.
std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

using Vertices = std::vector<double>;

// Chooses the fence filter that drape() passes: none, or one that keeps only points with x < 0.
enum class Filter { None, WestOnly, Nothing };

} // namespace

// Declaring the metatype lets QTest::addColumn<Filter> and QFETCH carry the enum.
Q_DECLARE_METATYPE(Filter)

// The drape over a synthetic node cache: one cached root node holding two
// patches of a tilted plane far apart, the west one of class 2 and the east
// one of class 6, with nothing on disk.
class TerrainDrapeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    OctreeMetadata m_Metadata;
    std::shared_ptr<OctreeHierarchy> m_Hierarchy;
    std::shared_ptr<OctreeLoader> m_Loader;
    NodeMeshDataPtr m_Root;

    // Every surface source uses the one cached node "r"; the default mask sets all 256 class bits
    // (4 words x 64), so every class counts.
    TerrainSurfaceSource Source(std::array<std::uint64_t, 4> mask = {~0ull, ~0ull, ~0ull, ~0ull}) const
    {
        TerrainSurfaceSource source;
        source.hierarchy = m_Hierarchy;
        source.loader = m_Loader;
        source.cachedNodes = {{"r", m_Root}};
        source.classMask = mask;
        return source;
    }

private slots:
    void initTestCase()
    {
        const QString folder = MakeTempDir(m_Dir) + "/cloud_octree";
        // Writes an octree over the cube -50..50, so the metadata, the hierarchy and the loader
        // below can be read back from real files.
        const auto octree = GeneratedOctree::Make({-50, -50, -50, 50, 50, 50}, 9, 0, false);
        QVERIFY(octree.Write(folder));
        QCOMPARE(ReadOctreeMetadata((folder + "/metadata.json").toStdString(), m_Metadata), Success);
        m_Hierarchy = std::make_shared<OctreeHierarchy>();
        QCOMPARE(m_Hierarchy->Load((folder + "/hierarchy.bin").toStdString(), m_Metadata), Success);
        m_Loader = std::make_shared<OctreeLoader>(folder.toStdString(), &m_Metadata);
        auto mesh = std::make_shared<NodeMeshData>();
        // Two 11 x 11 grids with unit spacing: the west patch spans -45..-35 in x and y (class 2),
        // the east patch spans 35..45 (class 6); a point such as (40, -40) lies over neither.
        for (const double origin : {-45.0, 35.0}) {
            for (int i = 0; i <= 10; ++i) {
                for (int j = 0; j <= 10; ++j) {
                    const double x = origin + i, y = origin + j;
                    mesh->positions.insert(mesh->positions.end(), {x, y, Plane(x, y)});
                    mesh->classifications.push_back(origin < 0 ? 2 : 6);
                }
            }
        }
        // pointCount must match the points pushed: 2 patches x 121 = 242.
        mesh->pointCount = mesh->classifications.size();
        m_Root = mesh;
    }

    void drape_data()
    {
        QTest::addColumn<Vertices>("vertices");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("hideClass6");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QList<bool>>("draped");
        const Vertices across{-40, -40, 0, 40, 40, 0};
        QTest::newRow("tilted plane") << across << Filter::None << false
                                      << "Projected all 2 vertices to the terrain." << QList<bool>{true, true};
        // The middle vertex (40, -40) has no patch under it, so it keeps z 0 while both ends are
        // draped.
        QTest::newRow("gap") << Vertices{-40, -40, 0, 40, -40, 0, 40, 40, 0} << Filter::None << false
                             << "Projected 2 of 3 vertices; 1 had no surface and kept their height."
                             << QList<bool>{true, false, true};
        // WestOnly rejects every east-patch point (x >= 0), so the vertex at (40, 40) finds no
        // surface.
        QTest::newRow("fence filter") << across << Filter::WestOnly << false
                                      << "Projected 1 of 2 vertices; 1 had no surface and kept their height."
                                      << QList<bool>{true, false};
        QTest::newRow("hidden class") << across << Filter::None << true
                                      << "Projected 1 of 2 vertices; 1 had no surface and kept their height."
                                      << QList<bool>{true, false};
    }
    void drape()
    {
        QFETCH(Vertices, vertices);
        QFETCH(Filter, filter);
        QFETCH(bool, hideClass6);
        QFETCH(QString, toast);
        QFETCH(QList<bool>, draped);
        QTemporaryDir dir;
        FakeHost host;
        RecordWriter writer;
        UndoHistory history(host, writer);
        QStringList info;
        int busy = 0;
        TerrainDrape drape(host, writer, history,
                           {[&](const QString& text) { info << text; }, [&](bool on) { busy += on ? 1 : -10; }});
        const std::string shp = MakeSlotFile(MakeTempDir(dir), "lines", SHPT_ARCZ, {vertices}, {1});
        host.Load("lines", shp);
        std::array<std::uint64_t, 4> mask{~0ull, ~0ull, ~0ull, ~0ull};
        // Class 6 is bit 6 of the first mask word; clearing it hides the east patch.
        if (hideClass6)
            mask[0] &= ~(1ull << 6);
        const TerrainPointFilter fence = filter == Filter::WestOnly ? [](const double* p) { return p[0] < 0; }
                                                                    : TerrainPointFilter{};
        drape.ProjectToTerrain("lines", 0, {Source(mask)}, fence);
        QCOMPARE(info, QStringList{toast});
        QCOMPARE(busy, -9);
        // The file and the in-memory record must hold the same coordinates after the write.
        const std::vector<double> written = ShpVertices(Base(shp), 0);
        QCOMPARE(written, host.Store("lines").m_Polylines[0].m_Coords);
        for (int v = 0; v < draped.size(); ++v) {
            const double x = written[std::size_t(v) * 3], y = written[std::size_t(v) * 3 + 1];
            const double z = written[std::size_t(v) * 3 + 2];
            // A draped vertex must lie on the plane at its x, y; any other vertex keeps its input
            // z of 0.
            QVERIFY2(std::abs(z - (draped[v] ? Plane(x, y) : 0.0)) < 1e-6, qPrintable(QString::number(v)));
        }
        // One drape is one undo step, and undoing it restores the file's original vertices.
        QCOMPARE(history.UndoStack().size(), std::size_t(1));
        history.Undo();
        QCOMPARE(ShpVertices(Base(shp), 0), vertices);
    }

    void refusalsChangeNoByte()
    {
        QTemporaryDir dir;
        FakeHost host;
        RecordWriter writer;
        UndoHistory history(host, writer);
        TerrainDrape drape(host, writer, history, {});
        const std::string shp = MakeSlotFile(MakeTempDir(dir), "lines", SHPT_ARCZ, {{-40, -40, 0, 40, 40, 0}}, {1});
        host.Load("lines", shp);
        const ShapefileBytes before = Snapshot(shp);
        // With no sources the call toasts that there is no visible point cloud.
        drape.ProjectToTerrain("lines", 0, {}, {});
        // A filter that rejects every point leaves no surface; the toast names the record through
        // FileRecordLabel, numbered from 1, so record 0 shows as 1.
        drape.ProjectToTerrain("lines", 0, {Source()}, [](const double*) { return false; });
        drape.ProjectToTerrain("lines", 5, {Source()}, {}); // no such record: silent
        QCOMPARE(host.toasts,
                 (QStringList{"No visible point cloud to project onto.",
                              QString("No surface found under %1 \u2014 nothing was changed.")
                                  .arg(logging::FileRecordLabel(QString::fromStdString(shp), 1))}));
        // None of the three refusals writes a byte or adds an undo step.
        QVERIFY(Snapshot(shp) == before);
        QVERIFY(history.UndoStack().empty());

        // A record that exists only in memory changes there only.
        host.Store("lines").m_Polylines[0].m_RecordIndex = -1;
        drape.ProjectToTerrain("lines", 0, {Source()}, {});
        // RecordIndex -1 marks a record with no place on disk; it is still draped in memory, to
        // Plane(-40, -40) = -29.
        QCOMPARE(host.Store("lines").m_Polylines[0].m_Coords[2], Plane(-40, -40));
        QVERIFY(Snapshot(shp) == before);
        QVERIFY(history.UndoStack().empty());
    }
};

KORVANE_TEST(TerrainDrapeTest)
#include "TerrainDrapeTest.moc"
