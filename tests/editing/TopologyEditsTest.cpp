/*
 * Tests the TopologyEdits commands over two loaded slot files: polygon from chain, polygon from an
 * enclosing region, auto-complete, cut, explode, conforming vertex insert and join. A new polygon
 * enters PendingEdits, and the commitTail hook appends it to disk and provisions the loaded
 * copies, so checks on a store after a command see saved records. Each success must leave one undo
 * step whose Undo restores both the files and memory. Each refusal must toast or warn, leave the
 * file bytes and the undo stack unchanged, and not commit. init builds the host, writer, history,
 * commands, copy and topology in that order, and cleanup tears them down in reverse.
 */
#include "EditingFixture.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "core/logging/LogFormat.h"
#include "editing/RecordCommands.h"
#include "editing/RecordCopy.h"
#include "editing/RecordWriter.h"
#include "editing/TopologyEdits.h"
#include "editing/UndoHistory.h"
#include "vectorstore/PendingAppend.h"

#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

using Shapes = std::vector<std::vector<double>>;

// Drops the last four characters, the file extension, because ShpVertices takes the path without
// it.
std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

// A closed ring of plan points at height z, first vertex repeated.
std::vector<double> Ring(std::initializer_list<std::pair<double, double>> xy, double z = 0)
{
    std::vector<double> ring;
    for (const auto& [x, y] : xy)
        ring.insert(ring.end(), {x, y, z});
    // Appends a copy of the first x, y, z, so four corners give five vertices (15 doubles).
    ring.insert(ring.end(), ring.begin(), ring.begin() + 3);
    return ring;
}

// An open vertex list at one height, with no closing repeat.
std::vector<double> Line(std::initializer_list<std::pair<double, double>> xy, double z = 0)
{
    std::vector<double> line;
    for (const auto& [x, y] : xy)
        line.insert(line.end(), {x, y, z});
    return line;
}

// The plan area of a vertex list read as a ring (closing repeat or not).
double Area(const std::vector<double>& ring)
{
    double twice = 0;
    const std::size_t n = ring.size() / 3;
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo wraps the last vertex back to the first; with a closing repeat that extra
        // edge has zero length and adds nothing, so a 10 x 10 square gives 200 / 2 = 100 either
        // way.
        const std::size_t j = (i + 1) % n;
        twice += ring[i * 3] * ring[j * 3 + 1] - ring[j * 3] * ring[i * 3 + 1];
    }
    return std::abs(twice) / 2;
}

bool HasVertex(const std::vector<double>& coords, double x, double y)
{
    // Compares x and y only, within 1e-6; z is ignored.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        if (std::abs(coords[i] - x) < 1e-6 && std::abs(coords[i + 1] - y) < 1e-6)
            return true;
    }
    return false;
}

} // namespace

// The commands over two loaded slot files, "lines" and "polys", with a save
// that appends the pending edits into them and provisions the loaded copies,
// as the window's commit tail does.
class TopologyEditsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    QString m_Folder;
    std::unique_ptr<FakeHost> m_Host;
    std::unique_ptr<RecordWriter> m_Writer;
    std::unique_ptr<UndoHistory> m_History;
    std::unique_ptr<RecordCommands> m_Commands;
    std::unique_ptr<RecordCopy> m_Copy;
    std::unique_ptr<TopologyEdits> m_Topology;
    // New polygons made by the commands wait here until commitTail appends them to disk and clears
    // the list.
    PendingEdits m_Edits;
    std::string m_Lines, m_Polys;
    // Returned by the currentLayer hook; tests change it to make CheckPolygonLayer refuse.
    int m_CurrentLayer = 1;
    QStringList m_Info, m_Success;
    // Counts commitTail calls, so refusals can show that nothing was saved.
    int m_Commits = 0;
    std::vector<std::vector<double>> m_Markers;
    std::vector<std::pair<std::string, int>> m_Selections;

    // Stores are looked up by id on every call, so they always reflect what Setup loaded.
    LineGeometry& Lines() { return m_Host->Store("lines"); }
    LineGeometry& Polys() { return m_Host->Store("polys"); }

    // Writes both slot files with one layer code per record, then loads them into the host under
    // the ids "lines" and "polys".
    void Setup(const Shapes& lines, const std::vector<int>& lineLayers, const Shapes& polys,
               const std::vector<int>& polyLayers)
    {
        m_Lines = MakeSlotFile(m_Folder, "lines", SHPT_ARCZ, lines, lineLayers);
        m_Polys = MakeSlotFile(m_Folder, "polys", SHPT_POLYGONZ, polys, polyLayers);
        m_Host->Load("lines", m_Lines);
        m_Host->Load("polys", m_Polys);
    }

    // The live records of a store (deleted ones have no vertices).
    static int Live(const LineGeometry& store)
    {
        int live = 0;
        for (const LinePolyline& record : store.m_Polylines)
            live += record.m_Coords.empty() ? 0 : 1;
        return live;
    }

private slots:
    // Runs before each test function, so every test starts with new objects and empty records of
    // toasts, markers and selections.
    void init()
    {
        m_Folder = MakeTempDir(m_Dir);
        m_Host = std::make_unique<FakeHost>();
        // Parcel (code 1) allows polylines and polygons, while Kerb (code 2) allows polylines
        // only, which is why CheckPolygonLayer refuses layer 2.
        m_Host->catalog.Add(LayerDefinition{"Parcel", kLayerTypePolyline | kLayerTypePolygon, 1, QColor(1, 2, 3)});
        m_Host->catalog.Add(LayerDefinition{"Kerb", kLayerTypePolyline, 2, QColor(4, 5, 6)});
        m_Writer = std::make_unique<RecordWriter>();
        m_History = std::make_unique<UndoHistory>(*m_Host, *m_Writer);
        m_Commands = std::make_unique<RecordCommands>(*m_Host, *m_Writer, *m_History);
        m_Copy = std::make_unique<RecordCopy>(*m_Host, *m_History);
        m_Edits.Clear();
        m_CurrentLayer = 1;
        m_Info.clear();
        m_Success.clear();
        m_Commits = 0;
        m_Markers.clear();
        m_Selections.clear();

        TopologyEdits::Hooks hooks;
        hooks.currentLayer = [this] { return std::optional<int>(m_CurrentLayer); };
        // Acts like a save: appends the pending edits to the files with DBF info for both layers,
        // provisions the loaded copies, then clears the pending list.
        hooks.commitTail = [this](int) {
            ++m_Commits;
            GeometryBundlePaths paths{m_Lines, m_Polys, {}};
            const LayerDbfInfoMap layers{{1, {"Parcel", 6, 0xFF010203u}}, {2, {"Kerb", 2, 0xFF040506u}}};
            QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, m_Edits, layers, {}).ok);
            m_Copy->ProvisionAfterSave(paths, m_Edits);
            m_Edits.Clear();
        };
        hooks.toastInfo = [this](const QString& text) { m_Info << text; };
        hooks.toastSuccess = [this](const QString& text) { m_Success << text; };
        hooks.chainStopMarkers = [this](const XyzList& points) { m_Markers.push_back(points); };
        hooks.select = [this](const std::string& id, int position) { m_Selections.emplace_back(id, position); };
        m_Topology = std::make_unique<TopologyEdits>(*m_Host, *m_Writer, *m_History, *m_Commands, m_Edits, hooks);
    }

    void cleanup()
    {
        // Resets in reverse order of construction, so each object built from references to the
        // host, writer or history goes before them.
        m_Topology.reset();
        m_Copy.reset();
        m_Commands.reset();
        m_History.reset();
        m_Writer.reset();
        m_Host.reset();
    }

    void polygonFromChain_data()
    {
        QTest::addColumn<Shapes>("lines");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("toast");
        // Four segments form a 10 x 10 square; all four are used whole, so all four are removed.
        QTest::newRow("four polylines around a square")
            << Shapes{Line({{0, 0}, {10, 0}}), Line({{10, 0}, {10, 10}}), Line({{10, 10}, {0, 10}}),
                      Line({{0, 10}, {0, 0}})}
            << 4 << "Polygon created from polylines (4 source polylines removed).";
        // The fourth line runs on to (0, -5), past the corner, so it is used only partly and is
        // kept.
        QTest::newRow("one runs on past a corner")
            << Shapes{Line({{0, 0}, {10, 0}}), Line({{10, 0}, {10, 10}}), Line({{10, 10}, {0, 10}}),
                      Line({{0, 10}, {0, 0}, {0, -5}})}
            << 3 << "Polygon created (3 source polylines removed, 1 kept \u2014 used only partly).";
        // A single line ends 0.0004 from its start and is taken as closed; the separate second
        // line is untouched.
        QTest::newRow("one closes on itself")
            << Shapes{Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.0004}}), Line({{20, 0}, {30, 0}})} << 1
            << "Polygon created from polylines (1 source polylines removed).";
    }
    void polygonFromChain()
    {
        QFETCH(Shapes, lines);
        QFETCH(int, removed);
        QFETCH(QString, toast);
        Setup(lines, std::vector<int>(lines.size(), 1), {}, {});
        m_Topology->PolygonFromChain("lines", 0, true);
        QCOMPARE(m_Success, QStringList{toast});
        QVERIFY(m_Host->toasts.isEmpty());
        QCOMPARE(Live(Lines()), int(lines.size()) - removed);
        QCOMPARE(Live(Polys()), 1);
        // In every row the polygon is the 10 x 10 square, with area 100.
        QCOMPARE(Area(Polys().m_Polylines.back().m_Coords), 100.0);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));

        // One Undo: the sources are back, the polygon is gone.
        m_History->Undo();
        QCOMPARE(Live(Lines()), int(lines.size()));
        QCOMPARE(Live(Polys()), 0);
        // Undo restores every source's on-disk vertices exactly.
        for (int i = 0; i < int(lines.size()); ++i)
            QCOMPARE(ShpVertices(Base(m_Lines), i), lines[std::size_t(i)]);
    }

    void polygonFromChain_closedAlongASavedPolygon()
    {
        // The chain drops from (2, 0) to (8, 0) below the saved square and closes along its bottom
        // edge, giving a 6 x 5 = 30 polygon; (2, 0) and (8, 0) are spliced into the neighbour so
        // the two share them.
        Setup({Line({{2, 0}, {2, -5}, {8, -5}, {8, 0}})}, {1}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        m_Topology->PolygonFromChain("lines", 0, true);
        QCOMPARE(m_Success, QStringList{"Polygon created from polylines (1 source polylines removed)."});
        const auto& neighbour = Polys().m_Polylines[0].m_Coords;
        QCOMPARE(neighbour.size() / 3, std::size_t(7)); // 4 corners, 2 touch points, the repeat
        QVERIFY(HasVertex(neighbour, 2, 0) && HasVertex(neighbour, 8, 0));
        QCOMPARE(Area(Polys().m_Polylines.back().m_Coords), 30.0);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        QCOMPARE(m_History->UndoStack().back().size(), std::size_t(3)); // splice, added, removal

        // Undo removes the splice both on disk and in memory, back to 5 vertices.
        m_History->Undo();
        QCOMPARE(ShpVertices(Base(m_Polys), 0).size() / 3, std::size_t(5));
        QCOMPARE(Polys().m_Polylines[0].m_Coords.size() / 3, std::size_t(5));
        QCOMPARE(Live(Lines()), 1);
        QCOMPARE(Live(Polys()), 1);
    }

    void polygonFromChain_closedAlongAPendingPolygon()
    {
        Setup({Line({{2, 0}, {2, -5}, {8, -5}, {8, 0}})}, {1}, {}, {});
        PendingPolygon pending;
        pending.layerCode = 1;
        // The pending coordinates carry no closing repeat; the 7 vertices written are the 4
        // corners, the 2 touch points and a repeat.
        pending.coords = Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        m_Edits.polygons.push_back(pending);
        m_Topology->PolygonFromChain("lines", 0, true);
        // The save wrote both; the pending one with the two touch points.
        QCOMPARE(Live(Polys()), 2);
        QCOMPARE(Polys().m_Polylines[0].m_Coords.size() / 3, std::size_t(7));
    }

    void polygonFromChain_refusals()
    {
        // The two lines form an open U from (0, 0) round to (0, 10); its two free ends become one
        // marker list of 2 points x 3 = 6 doubles.
        Setup({Line({{0, 0}, {10, 0}, {10, 10}}), Line({{10, 10}, {0, 10}})}, {1, 1}, {}, {});
        const ShapefileBytes before = Snapshot(m_Lines);
        m_Topology->PolygonFromChain("lines", 0, true);
        QCOMPARE(m_Host->toasts,
                 QStringList{"No closed chain contains this polyline \u2014 see red markers at the chain stops."});
        QCOMPARE(m_Markers.size(), std::size_t(1));
        QCOMPARE(m_Markers[0].size(), std::size_t(6)); // the two free ends
        m_Topology->PolygonFromChain("lines", 7, true); // not linework: silent
        QCOMPARE(m_Host->toasts.size(), 1);

        // The layer check names the layer, or its code when the catalogue
        // lacks it.
        m_CurrentLayer = 2;
        QVERIFY(!m_Topology->CheckPolygonLayer());
        m_CurrentLayer = 9;
        QVERIFY(!m_Topology->CheckPolygonLayer());
        // mid(1) skips the chain toast that was already checked.
        QCOMPARE(m_Host->toasts.mid(1),
                 (QStringList{"Current layer 'Kerb' is not for polygons. Choose a layer for polygons to draw new "
                              "polygons!",
                              "Current layer '9' is not for polygons. Choose a layer for polygons to draw new "
                              "polygons!"}));
        QVERIFY(Snapshot(m_Lines) == before);
        QVERIFY(m_History->UndoStack().empty());
        // No refusal reached commitTail.
        QCOMPARE(m_Commits, 0);
    }

    void polygonFromEnclosing()
    {
        // Two lines on layers 1 and 2 together close the 10 x 10 square; the third line stands
        // alone.
        Setup({Line({{0, 0}, {10, 0}, {10, 10}}), Line({{10, 10}, {0, 10}, {0, 0}}), Line({{20, 0}, {30, 0}})},
              {1, 2, 1}, {}, {});
        // Each pick callback ignores its first argument, reports a fixed plan point and returns
        // true.
        const auto at = [](double px, double py) {
            return [px, py](double, double& x, double& y) {
                x = px;
                y = py;
                return true;
            };
        };
        // (50, 50) lies in no closed region, so the command refuses.
        m_Topology->PolygonFromEnclosing(at(50, 50), true);
        QCOMPARE(m_Host->toasts, QStringList{"Polygon from Polylines: no enclosing region found at this point."});
        m_Topology->PolygonFromEnclosing(at(5, 5), true);
        QCOMPARE(m_Success, QStringList{"Polygon created from the enclosing region."});
        QCOMPARE(Live(Lines()), 3); // the linework stays
        QCOMPARE(Area(Polys().m_Polylines.back().m_Coords), 100.0);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        // A second click inside the same region finds the polygon already there: an info toast and
        // no new polygon.
        m_Topology->PolygonFromEnclosing(at(4, 6), true);
        QCOMPARE(m_Info, QStringList{"A polygon already exists for this region."});
        QCOMPARE(Live(Polys()), 1);
    }

    void autoComplete_acrossASavedPolygonAndAPolyline()
    {
        // The saved square lies at z 5 with a polyline running east from its corner (10, 0); the
        // stroke crosses the square's right edge at (10, 4) and the polyline at (14, 0).
        Setup({Line({{10, 0}, {20, 0}})}, {1}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5)}, {1});
        QVERIFY(m_Topology->AutoComplete(1, Line({{9, 5}, {15, -1}}), true, std::nullopt));
        QVERIFY(m_Host->toasts.isEmpty());
        QCOMPARE(Lines().m_Polylines[0].m_Coords.size() / 3, std::size_t(3));
        QCOMPARE(Polys().m_Polylines[0].m_Coords.size() / 3, std::size_t(6));
        // The polyline's split point is written to disk at once, not only in memory.
        QCOMPARE(ShpVertices(Base(m_Lines), 0).size() / 3, std::size_t(3));
        QVERIFY(HasVertex(Polys().m_Polylines[0].m_Coords, 10, 4));
        QVERIFY(HasVertex(Lines().m_Polylines[0].m_Coords, 14, 0));
        QCOMPARE(Live(Polys()), 2);
        // The new polygon is the triangle (10, 4), (10, 0), (14, 0): 4 x 4 / 2 = 8.
        QCOMPARE(Area(Polys().m_Polylines.back().m_Coords), 8.0);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));

        // Undo takes both files back to their original vertex counts and removes the new polygon.
        m_History->Undo();
        QCOMPARE(ShpVertices(Base(m_Lines), 0).size() / 3, std::size_t(2));
        QCOMPARE(ShpVertices(Base(m_Polys), 0).size() / 3, std::size_t(5));
        QCOMPARE(Live(Polys()), 1);
    }

    void autoComplete_refusals()
    {
        // Two squares 0.5 apart; the first stroke runs from inside the first square up through its
        // top edge only once.
        Setup({}, {}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Ring({{10.5, 0}, {20, 0}, {20, 10}, {10.5, 10}})},
              {1, 1});
        const ShapefileBytes before = Snapshot(m_Polys);
        // Crossing one polygon once: refused, with the near-miss gaps.
        QVERIFY(!m_Topology->AutoComplete(1, Line({{5, 5}, {5, 20}}), true, std::nullopt));
        QCOMPARE(m_Host->toasts,
                 QStringList{"Polygon auto-complete needs to cross an existing polygon or polyline exactly twice."});

        // A splice into a record not yet written: no polygon, the group closed.
        Polys().m_Polylines[0].m_RecordIndex = -1;
        // This stroke crosses the first square twice, but its record has no disk index, so the
        // splice fails with a warning.
        QVERIFY(!m_Topology->AutoComplete(1, Line({{5, -1}, {5, 11}}), true, std::nullopt));
        QCOMPARE(m_Host->warnings.size(), 1);
        QVERIFY(!m_History->IsGroupOpen());
        QVERIFY(m_Edits.polygons.empty());
        QCOMPARE(m_Commits, 0);
        QVERIFY(Snapshot(m_Polys) == before);
    }

    void cut_data()
    {
        QTest::addColumn<bool>("polygon");
        QTest::addColumn<double>("areaOrLength");
        // A cut at x = 4 splits the square into areas 40 and 60, and the polyline y = -5 into
        // lengths 4 and 6.
        QTest::newRow("polygon") << true << 40.0;
        QTest::newRow("polyline") << false << 4.0;
    }
    void cut()
    {
        QFETCH(bool, polygon);
        QFETCH(double, areaOrLength);
        Setup({Line({{0, -5}, {10, -5}})}, {2}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        if (polygon)
            QVERIFY(m_Topology->Cut(Line({{4, -1}, {4, 11}})));
        else
            QVERIFY(m_Topology->Cut(Line({{4, -6}, {4, -4}})));
        LineGeometry& store = polygon ? Polys() : Lines();
        // The original record is emptied and two new pieces are appended, each with the original
        // layer code.
        QVERIFY(store.m_Polylines[0].m_Coords.empty());
        QCOMPARE(Live(store), 2);
        const LinePolyline& piece = store.m_Polylines[1];
        QCOMPARE(piece.m_LayerCode, polygon ? 1 : 2);
        if (polygon)
            QCOMPARE(Area(piece.m_Coords) + Area(store.m_Polylines[2].m_Coords), 100.0);
        else
            QCOMPARE(std::abs(piece.m_Coords[3] - piece.m_Coords[0]), areaOrLength);
        // For a polygon either piece may hold the 40 area.
        QVERIFY(!polygon || Area(piece.m_Coords) == areaOrLength || Area(store.m_Polylines[2].m_Coords) == areaOrLength);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        // Undo leaves one live record, the original with its vertices back.
        m_History->Undo();
        QCOMPARE(Live(store), 1);
        QVERIFY(!store.m_Polylines[0].m_Coords.empty());
    }

    // Records are passed over by their boxes before the exact test; a
    // polyline whose box only touches the stroke's, at the stroke's end, is
    // still found and cut there.
    void cut_strokeEndingOnAPolyline()
    {
        Setup({Line({{20, 20}, {30, 20}}), Line({{0, -5}, {10, -5}})}, {2, 2},
              {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        // The stroke starts below the square and ends on the lower polyline at (4, -5).
        QVERIFY(m_Topology->Cut(Line({{4, -1}, {4, -5}})));
        // This stroke ends on the first polyline at (24, 20).
        QVERIFY(m_Topology->Cut(Line({{24, 21}, {24, 20}})));
        QCOMPARE(Live(Lines()), 4);
        // Records 0 and 1 are emptied; 2 and 3 are the pieces of record 1, and 4 is the first
        // piece of record 0.
        QCOMPARE(Lines().m_Polylines[2].m_Coords, Line({{0, -5}, {4, -5}}));
        QCOMPARE(Lines().m_Polylines[3].m_Coords, Line({{4, -5}, {10, -5}}));
        QCOMPARE(Lines().m_Polylines[4].m_Coords, Line({{20, 20}, {24, 20}}));
    }

    void cut_refusalsChangeNoByte()
    {
        Setup({Line({{0, 0}, {10, 0}})}, {1}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        const ShapefileBytes lines = Snapshot(m_Lines), polys = Snapshot(m_Polys);
        PendingPolygon pending;
        pending.coords = Line({{30, 0}, {40, 0}, {40, 10}});
        m_Edits.polygons.push_back(pending);
        // A pending polygon is not a cut target.
        QVERIFY(!m_Topology->Cut(Line({{35, -1}, {35, 20}}))); // only a pending polygon there
        // The stroke along y = -5 crosses nothing.
        QVERIFY(!m_Topology->Cut(Line({{0, -5}, {20, -5}})));
        Polys().m_Polylines[0].m_RecordIndex = -1;
        // A target with no disk record gets its own toast.
        QVERIFY(!m_Topology->Cut(Line({{4, -1}, {4, 11}})));
        const QString none = "Cut needs a stroke that crosses one polygon's boundary exactly twice, or one polyline "
                             "exactly once.";
        QCOMPARE(m_Host->toasts,
                 (QStringList{none, none,
                              "Cut: the target has no on-disk record yet \u2014 save the project once and try "
                              "again."}));
        QVERIFY(Snapshot(m_Lines) == lines);
        QVERIFY(Snapshot(m_Polys) == polys);
        // The pending polygon is left in the list.
        QCOMPARE(m_Edits.polygons.size(), std::size_t(1));
        QVERIFY(m_History->UndoStack().empty());
    }

    void boundaryPointOnScreen_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<int>("segment"); // -1 none
        QTest::addColumn<double>("t");
        QTest::newRow("inside an edge") << QPoint(100, 75) << 12.0 << 0 << 0.5;
        QTest::newRow("beyond a corner: clamped, first on ties") << QPoint(160, 80) << 12.0 << 0 << 1.0;
        QTest::newRow("beyond the tolerance") << QPoint(160, 80) << 5.0 << -1 << 0.0;
        QTest::newRow("inside, far from the boundary") << QPoint(100, 50) << 12.0 << -1 << 0.0;
    }
    void boundaryPointOnScreen()
    {
        QFETCH(QPoint, click);
        QFETCH(double, tolerance);
        QFETCH(int, segment);
        QFETCH(double, t);
        // Identity view over 200 x 100 pixels: x = 100 + 100 wx, y = 49 - 50 wy.
        ScreenView view;
        for (int i = 0; i < 4; ++i)
            view.viewProjection[i * 5] = 1.0f;
        view.logicalWidth = 200;
        view.logicalHeight = 100;
        // The square's corners show at (50, 74), (150, 74), (150, 24) and (50, 24); (160, 80) is
        // about 11.7 px from the corner (150, 74), where edge 0 ends at t 1 and edge 1 starts, and
        // edge 0 wins the tie.
        const auto hit = NearestRingSegmentOnScreen(
            view, click, Line({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}), tolerance);
        QCOMPARE(hit ? int(hit->segment) : -1, segment);
        if (hit)
            QVERIFY(std::abs(hit->t - t) < 1e-6);
    }

    void explode_data()
    {
        QTest::addColumn<quint64>("segment");
        QTest::addColumn<double>("t");
        QTest::addColumn<std::vector<double>>("expected");
        // Cutting at segment 1, t 0, opens the ring at vertex 1, (10, 0), which becomes both ends.
        QTest::newRow("at a vertex") << quint64(1) << 0.0
                                     << Line({{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}, 2);
        // Segment 0 at t 0.25 adds (2.5, 0) as both ends; z stays 2.
        QTest::newRow("inside an edge") << quint64(0) << 0.25
                                        << Line({{2.5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2.5, 0}}, 2);
    }
    void explode()
    {
        QFETCH(quint64, segment);
        QFETCH(double, t);
        QFETCH(std::vector<double>, expected);
        Setup({}, {}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2)}, {1});
        Polys().m_Polylines[0].m_Attributes = {"north"};
        QVERIFY(m_Topology->ExplodeRecord("polys", 0, segment, t));
        QCOMPARE(Live(Polys()), 0);
        QCOMPARE(Live(Lines()), 1);
        const LinePolyline& line = Lines().m_Polylines.back();
        QCOMPARE(line.m_Coords, expected);
        // The polyline keeps the polygon's layer code.
        QCOMPARE(line.m_LayerCode, 1);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        m_History->Undo();
        QCOMPARE(Live(Polys()), 1);
        QCOMPARE(Live(Lines()), 0);
    }

    void explode_refusalsChangeNoByte()
    {
        Setup({Line({{0, 0}, {10, 0}})}, {1}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        const ShapefileBytes polys = Snapshot(m_Polys);
        // A polyline record is not a polygon, so the command toasts.
        QVERIFY(!m_Topology->ExplodeRecord("lines", 0, 0, 0.5));
        Polys().m_Polylines[0].m_RecordIndex = -1;
        // A polygon with no disk record is refused.
        QVERIFY(!m_Topology->ExplodeRecord("polys", 0, 0, 0.5));
        QCOMPARE(m_Host->toasts,
                 (QStringList{"Explode Polygon: click a polygon's boundary.",
                              "Explode Polygon: the target has no on-disk record yet \u2014 save the project once "
                              "and try again."}));
        QVERIFY(Snapshot(m_Polys) == polys);
        QVERIFY(m_History->UndoStack().empty());
    }

    void conformingInsert()
    {
        Setup({Line({{0, 0}, {10, 0}})}, {1}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2)}, {1});
        const ShapefileBytes before = Snapshot(m_Polys);
        // At an existing vertex, out of range, or not written: nothing.
        m_Topology->InsertConformingVertex("polys", 0, 1, 0.00005);
        m_Topology->InsertConformingVertex("polys", 0, 1, 0.99995);
        m_Topology->InsertConformingVertex("polys", 0, 9, 0.5);
        m_Topology->InsertConformingVertex("polys", 3, 0, 0.5);
        m_Host->Store("lines").m_Polylines[0].m_RecordIndex = -1;
        m_Topology->InsertConformingVertex("lines", 0, 0, 0.5);
        QVERIFY(Snapshot(m_Polys) == before);
        QVERIFY(m_History->UndoStack().empty());

        // The ring's last stored segment ends at the repeat of the first vertex.
        LogCapture log;
        // Segment 3 runs from (0, 10) to the repeat of (0, 0); the midpoint (0, 5, 2) goes in
        // before the repeat, and the log counts vertex and record from 1.
        m_Topology->InsertConformingVertex("polys", 0, 3, 0.5);
        QCOMPARE(ShpVertices(Base(m_Polys), 0),
                 (std::vector<double>{0, 0, 2, 10, 0, 2, 10, 10, 2, 0, 10, 2, 0, 5, 2, 0, 0, 2}));
        QCOMPARE(log.Lines("Snap:"), QStringList{"Snap: conforming vertex 5 inserted into polys.tif #1 at " +
                                                 logging::FormatXyz(0, 5, 2)});
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
    }

    void join_twoSquares()
    {
        Setup({}, {}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Ring({{10, 0}, {20, 0}, {20, 10}, {10, 10}})},
              {1, 1});
        std::string firstId;
        int first = -1;
        const std::pair<std::string, int> a{"polys", 0}, b{"polys", 1};
        // The first click stores the polygon in firstId and first, selects it and asks for the
        // second.
        m_Topology->JoinClick(&a, firstId, first);
        QCOMPARE(m_Host->toasts, QStringList{"Join Polygons: now select the second polygon."});
        QCOMPARE(m_Selections.back(), a);
        m_Topology->JoinClick(&a, firstId, first); // the same polygon again: nothing
        QCOMPARE(m_Host->toasts.size(), 1);
        // The second click joins across the shared edge x = 10, then resets firstId and first.
        m_Topology->JoinClick(&b, firstId, first);
        QVERIFY(firstId.empty());
        QCOMPARE(first, -1);
        QCOMPARE(Live(Polys()), 1);
        const auto& joined = Polys().m_Polylines.back().m_Coords;
        QCOMPARE(Area(joined), 200.0);
        QVERIFY(!HasVertex(joined, 5, 5));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        m_History->Undo();
        QCOMPARE(Live(Polys()), 2);
    }

    void join_refusalsKeepTheFirstPolygon_data()
    {
        QTest::addColumn<Shapes>("polys");
        QTest::addColumn<std::vector<int>>("layers");
        QTest::addColumn<QString>("toast");
        // Same shape, but the two polygons are on different layers.
        QTest::newRow("other layer")
            << Shapes{Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Ring({{10, 0}, {20, 0}, {20, 10}, {10, 10}})}
            << std::vector<int>{1, 2} << "Join Polygons: both polygons must be on the same layer.";
        // The rings meet only at (10, 10).
        QTest::newRow("corner only")
            << Shapes{Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}})}
            << std::vector<int>{1, 1} << "Join Polygons: the two polygons have no common edge.";
        // The second ring shares the edge x = 10 and, separately, the edge x = 0 with the first:
        // two stretches.
        QTest::newRow("two stretches")
            << Shapes{Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                      Ring({{10, 0}, {10, 10}, {12, 10}, {12, -2}, {-2, -2}, {-2, 10}, {0, 10}, {0, 0}, {5, -1}})}
            << std::vector<int>{1, 1}
            << "Join Polygons: these polygons don't share a single continuous edge, so they can't be joined.";
    }
    void join_refusalsKeepTheFirstPolygon()
    {
        QFETCH(Shapes, polys);
        QFETCH(std::vector<int>, layers);
        QFETCH(QString, toast);
        Setup({}, {}, polys, layers);
        const ShapefileBytes before = Snapshot(m_Polys);
        std::string firstId;
        int first = -1;
        const std::pair<std::string, int> a{"polys", 0}, b{"polys", 1};
        m_Topology->JoinClick(&a, firstId, first);
        m_Topology->JoinClick(&b, firstId, first);
        QCOMPARE(m_Host->toasts.last(), toast);
        // After a refusal the first polygon stays chosen, so the next click can try another
        // partner.
        QCOMPARE(firstId, std::string("polys"));
        QCOMPARE(first, 0);
        QVERIFY(Snapshot(m_Polys) == before);
        QVERIFY(m_History->UndoStack().empty());
    }

    void join_acrossFiles()
    {
        Setup({}, {}, {Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {1});
        m_Host->Load("other", MakeSlotFile(m_Folder, "other", SHPT_POLYGONZ,
                                            {Ring({{10, 0}, {20, 0}, {20, 10}, {10, 10}})}, {1}));
        std::string firstId;
        int first = -1;
        const std::pair<std::string, int> a{"polys", 0}, b{"other", 0};
        m_Topology->JoinClick(&a, firstId, first);
        m_Topology->JoinClick(&b, firstId, first);
        // The two polygons share an edge but sit in different shapefiles, so the join is refused
        // and the first stays chosen.
        QCOMPARE(m_Host->toasts.last(), QString("Join Polygons: both polygons must be in the same shapefile."));
        QCOMPARE(firstId, std::string("polys"));
    }
};

KORVANE_TEST(TopologyEditsTest)
#include "TopologyEditsTest.moc"
