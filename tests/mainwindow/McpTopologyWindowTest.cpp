/*
 * Runs the agent's topology tools, run_polygon_from_polylines, cut_polygon and the auto-complete
 * kind of commit_shape, over a real HTTP loopback session on a window built by MakeMcpWindow.
 * Agent wraps one session and turns each reply into a ToolOutcome, taking its text from the HTTP
 * status or the JSON-RPC error when there is no result. The helpers read what is on disk:
 * SlotBytes concatenates a slot's three files for byte-for-byte before-and-after checks, and
 * OnDisk and LayerOnDisk follow a loaded record to its shapefile row. Each test records the undo
 * stack size before acting, so it can check that a refusal adds no step and a success adds exactly
 * one.
 */
#include "McpWindowFixture.h"
#include "mcp/LoopbackClient.h"
#include "vectorstore/ShapefileFixtures.h"

#include "core/PendingEdits.h"
#include "editing/UndoHistory.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <set>

namespace korvane::test {

namespace {

// Every vertex gets the same z, 1 by default, so the tests only vary x and y.
QJsonArray Points(std::initializer_list<std::array<double, 2>> points, double z = 1.0)
{
    QJsonArray array;
    for (const auto& p : points)
        array.append(QJsonObject{{"x", p[0]}, {"y", p[1]}, {"z", z}});
    return array;
}

// Wraps Ref objects into the JSON array the tools take as a list of polyline or polygon
// references.
QJsonArray Refs(std::initializer_list<QJsonObject> refs)
{
    QJsonArray array;
    for (const QJsonObject& ref : refs)
        array.append(ref);
    return array;
}

// An agent on the window's loopback endpoint, with one session.
class Agent
{
public:
    // m_Port is declared before m_Session, so it is set before OpenSession uses it in this
    // initializer list.
    explicit Agent(MainWindow& window)
        : m_Port(window.McpServerHost().Port())
        , m_Session(OpenSession(m_Port))
    {
    }

    // Sends one JSON-RPC tools/call over the session and returns the outcome.
    ToolOutcome Call(const QString& name, const QJsonObject& arguments)
    {
        const HttpReply reply = Exchange(
            m_Port, PostJson(RpcBody("tools/call", QJsonObject{{"name", name}, {"arguments", arguments}}), m_Session));
        ToolOutcome outcome;
        // A non-200 reply yields an outcome whose text is "HTTP" and the status, for example "HTTP
        // 404"; ok is left at its default.
        if (reply.status != 200) {
            outcome.text = QStringLiteral("HTTP %1").arg(reply.status);
            return outcome;
        }
        const QJsonObject body = reply.Json();
        // A JSON-RPC error becomes the outcome's text, so the tests can compare protocol errors
        // the same way as tool refusals.
        if (body.contains("error")) {
            outcome.text = body["error"]["message"].toString();
            return outcome;
        }
        return OutcomeOf(body["result"].toObject());
    }

    // An empty session id means OpenSession did not get one.
    bool SessionOpen() const { return !m_Session.isEmpty(); }

private:
    quint16 m_Port;
    QString m_Session;
};

std::string Base(MainWindow& window, const QString& id)
{
    // Drops the last four characters, for example "/tmp/p/lines.shp" becomes "/tmp/p/lines"; the
    // path is assumed to end in a four-character suffix.
    const std::string path = window.Editing().FindVectorFile(id.toStdString()).path;
    return path.substr(0, path.size() - 4);
}

// The bytes of a slot's three files.
QByteArray SlotBytes(MainWindow& window, const QString& id)
{
    const std::string base = Base(window, id);
    // Concatenated so a change to any one of .shp, .shx or .dbf makes the comparison fail.
    return ReadAll(base + ".shp") + ReadAll(base + ".shx") + ReadAll(base + ".dbf");
}

// A record's vertices in its shapefile, found through the loaded copy.
std::vector<double> OnDisk(MainWindow& window, const QJsonValue& ref)
{
    const QString id = ref["cloudId"].toString();
    const LinePolyline& record = Record(window, id, ref["polylineIndex"].toInt());
    // An empty vector when the loaded record has no on-disk row yet (m_RecordIndex below 0).
    return record.m_RecordIndex < 0 ? std::vector<double>{} : ShpVertices(Base(window, id), record.m_RecordIndex);
}

int LayerOnDisk(MainWindow& window, const QJsonValue& ref)
{
    const QString id = ref["cloudId"].toString();
    // Reads the LAYER field of the row the loaded record points at.
    return DbfInteger(Base(window, id), Record(window, id, ref["polylineIndex"].toInt()).m_RecordIndex, "LAYER");
}

// Ignores z, which Points keeps at 1 for every vertex.
bool HasXY(const std::vector<double>& xyz, double x, double y)
{
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
        if (std::abs(xyz[i] - x) < 1e-6 && std::abs(xyz[i + 1] - y) < 1e-6)
            return true;
    }
    return false;
}

// An order-free view of a list of references, for comparing the deleted list; duplicate references
// collapse into one.
std::set<std::pair<QString, int>> RefSet(const QJsonArray& refs)
{
    std::set<std::pair<QString, int>> set;
    for (const QJsonValue& ref : refs)
        set.insert({ref["cloudId"].toString(), ref["polylineIndex"].toInt()});
    return set;
}

} // namespace

// The agent's topology tools on a real window over its loopback endpoint:
// what they change is on disk, what they refuse changes no byte, and each
// success is one undo step.
class McpTopologyWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QSettings().clear(); }

    void polylinesBecomeOnePolygon()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(true);
        Agent agent(*window);
        QVERIFY(agent.SessionOpen());
        // layerCode defaults to 7, the layer the created polygon is checked for below.
        const auto run = [&](const QJsonArray& ids, int layer = 7) {
            return agent.Call("run_polygon_from_polylines", {{"polylineIds", ids}, {"layerCode", layer}});
        };
        // The no-project refusal is checked before the project exists.
        QCOMPARE(run(Refs({Ref(kLines, 0)})).text, QStringLiteral("No project is open."));
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        // Four sides of a square, drawn in mixed directions, and a spur from
        // one corner.
        for (const QJsonArray& line : {Points({{0, 0}, {10, 0}}), Points({{10, 10}, {10, 0}}),
                                       Points({{10, 10}, {5, 12}, {0, 10}}), Points({{0, 0}, {0, 10}}),
                                       Points({{10, 10}, {20, 20}})})
            QVERIFY(agent.Call("draw_polyline", {{"points", line}, {"layerCode", 5}}).ok);
        // A triangle in the polygons slot, so index 0 there exists for the "already closed"
        // refusal.
        QVERIFY(agent.Call("draw_polygon", {{"points", Points({{50, 50}, {60, 50}, {60, 60}})}, {"layerCode", 7}}).ok);
        UndoHistory& history = window->Editing().History();
        // Snapshots taken before the refusals: undo depth and the exact bytes of both slots.
        const std::size_t steps = history.UndoStack().size();
        const QByteArray lines = SlotBytes(*window, kLines);
        const QByteArray polygons = SlotBytes(*window, kPolygons);

        // Refusals, each with its text; no byte changes. Three listed sides
        // do not close although the fourth is in the file: only the listed
        // polylines count.
        const struct {
            // Refusals in order: an empty list, index 9 where only 0 to 4 exist, an unknown file,
            // a polygon, a repeated reference, and three sides that do not close although the
            // fourth side is in the file.
            QJsonArray ids;
            QString text;
        } refusals[] = {
            {{}, "polylineIds must not be empty."},
            {Refs({Ref(kLines, 0), Ref(kLines, 9)}), "Unknown polyline __bundle_lines__[9]"},
            {Refs({Ref("nowhere", 0)}), "Unknown polyline nowhere[0]"},
            {Refs({Ref(kPolygons, 0)}), "__bundle_polygons__[0] is already closed (a polygon), not an open polyline."},
            {Refs({Ref(kLines, 0), Ref(kLines, 1), Ref(kLines, 0)}), "__bundle_lines__[0] is listed more than once."},
            {Refs({Ref(kLines, 0), Ref(kLines, 1), Ref(kLines, 2)}),
             "The referenced polylines do not form a closed chain."},
        };
        // Each refused call must report failure with exactly its expected text.
        for (const auto& refusal : refusals) {
            const ToolOutcome refused = run(refusal.ids);
            QVERIFY2(!refused.ok, qPrintable(refusal.text));
            QCOMPARE(refused.text, refusal.text);
        }
        // No file byte, undo step or pending drawing changed after all refusals.
        QCOMPARE(SlotBytes(*window, kLines), lines);
        QCOMPARE(SlotBytes(*window, kPolygons), polygons);
        QCOMPARE(history.UndoStack().size(), steps);
        QVERIFY(window->PendingDrawings().IsEmpty());

        // The chain plus the spur: the spur stays.
        const ToolOutcome made =
            run(Refs({Ref(kLines, 2), Ref(kLines, 4), Ref(kLines, 0), Ref(kLines, 3), Ref(kLines, 1)}));
        // The references are listed out of order and include the spur at index 4, yet the four
        // sides still form one closed chain.
        QVERIFY2(made.ok, qPrintable(made.text));
        const QJsonArray created = made.structured.value("created").toArray();
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0]["cloudId"].toString(), kPolygons);
        const std::vector<double> ring = OnDisk(*window, created[0]);
        // The ring includes (5, 12), the middle vertex of the bent side, so it follows every
        // vertex of the chained polylines, not just their ends.
        for (const auto& corner : {std::array<double, 2>{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}})
            QVERIFY2(HasXY(ring, corner[0], corner[1]), qPrintable(QString::number(corner[1])));
        QCOMPARE(LayerOnDisk(*window, created[0]), 7);
        // Only the four sides are deleted; the spur is not part of the ring and stays.
        QCOMPARE(RefSet(made.structured.value("deleted").toArray()),
                 (std::set<std::pair<QString, int>>{{kLines, 0}, {kLines, 1}, {kLines, 2}, {kLines, 3}}));
        const std::string linesBase = Base(*window, kLines);
        // Deleted records read back from disk with no vertices.
        for (int row = 0; row < 4; ++row)
            QVERIFY(ShpVertices(linesBase, row).empty());
        // The spur keeps its two vertices: 6 values, 3 each.
        QCOMPARE(ShpVertices(linesBase, 4).size(), std::size_t(6));
        // Deleting four polylines and adding one polygon count as a single undo step.
        QCOMPARE(history.UndoStack().size(), steps + 1);

        // One undo brings the sides back and takes the polygon away.
        const int polygonRow = Record(*window, kPolygons, created[0]["polylineIndex"].toInt()).m_RecordIndex;
        QVERIFY(agent.Call("undo", {}).ok);
        for (int row = 0; row < 4; ++row)
            QVERIFY(!ShpVertices(linesBase, row).empty());
        // After the undo, the polygon's row has no vertices, the four sides are back, and the
        // stack is back to its old depth.
        QVERIFY(ShpVertices(Base(*window, kPolygons), polygonRow).empty());
        QCOMPARE(history.UndoStack().size(), steps);
    }

    void cutReplacesASavedPolygonByItsPieces()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(true);
        Agent agent(*window);
        const auto cut = [&](const QJsonObject& polygon, const QJsonArray& line) {
            return agent.Call("cut_polygon", {{"polygonId", polygon}, {"cutLine", line}});
        };
        // The no-project refusal is checked before the project exists.
        QCOMPARE(cut(Ref(kPolygons, 0), Points({{5, -1}, {5, 11}})).text, QStringLiteral("No project is open."));
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        // An open polyline, used below as a target that is not a polygon.
        QVERIFY(agent.Call("draw_polyline", {{"points", Points({{0, 0}, {10, 0}})}, {"layerCode", 5}}).ok);
        QVERIFY(agent.Call("draw_polygon", {{"points", Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {"layerCode", 7}})
                    .ok);
        // A second square whose loaded record is not written yet.
        QVERIFY(agent.Call("draw_polygon", {{"points", Points({{20, 0}, {30, 0}, {30, 10}, {20, 10}})}, {"layerCode", 7}})
                    .ok);
        // Marks the second square as having no on-disk row, to trigger the "save the project once"
        // refusal.
        window->Editing().FindVectorFile(kPolygons.toStdString()).geometry->m_Polylines[1].m_RecordIndex = -1;
        UndoHistory& history = window->Editing().History();
        const std::size_t steps = history.UndoStack().size();
        // Byte snapshot of the polygon slot, compared after the refusals.
        const QByteArray polygons = SlotBytes(*window, kPolygons);

        const struct {
            // Refusals in order: unknown index 3, the square with no row, an open polyline, a line
            // at x = 20 that misses polygon 0, a line that ends inside it after crossing once, and
            // a one-point line.
            QJsonObject polygon;
            QJsonArray line;
            QString text;
        } refusals[] = {
            {Ref(kPolygons, 3), Points({{5, -1}, {5, 11}}), "Unknown polygon __bundle_polygons__[3]"},
            {Ref(kPolygons, 1), Points({{25, -1}, {25, 11}}),
             "The target has no on-disk record yet — save the project once and try again."},
            {Ref(kLines, 0), Points({{5, -1}, {5, 11}}), "__bundle_lines__[0] is an open polyline, not a polygon."},
            // Beside the polygon, and ending inside it.
            {Ref(kPolygons, 0), Points({{20, -1}, {20, 11}}),
             "The cut line must cross the polygon's boundary exactly twice."},
            {Ref(kPolygons, 0), Points({{5, -1}, {5, 5}}),
             "The cut line must cross the polygon's boundary exactly twice."},
            {Ref(kPolygons, 0), Points({{5, -1}}), "Not enough input (polygon needs >= 3 vertices, cut line >= 2)."},
        };
        // Each refused call must report failure with exactly its expected text.
        for (const auto& refusal : refusals) {
            const ToolOutcome refused = cut(refusal.polygon, refusal.line);
            QVERIFY2(!refused.ok, qPrintable(refusal.text));
            QCOMPARE(refused.text, refusal.text);
        }
        // No refusal changed a byte of the polygon slot or added an undo step.
        QCOMPARE(SlotBytes(*window, kPolygons), polygons);
        QCOMPARE(history.UndoStack().size(), steps);

        // Both pieces are listed, on disk, with the original's layer.
        const ToolOutcome done = cut(Ref(kPolygons, 0), Points({{5, -1}, {5, 11}}));
        QVERIFY2(done.ok, qPrintable(done.text));
        // Exactly the original is listed as deleted.
        QCOMPARE(done.structured.value("deleted").toArray(), Refs({Ref(kPolygons, 0)}));
        const QJsonArray pieces = done.structured.value("created").toArray();
        QCOMPARE(pieces.size(), 2);
        // The two pieces are different records.
        QVERIFY(pieces[0] != pieces[1]);
        double area = 0.0;
        for (const QJsonValue& piece : pieces) {
            QCOMPARE(piece["cloudId"].toString(), kPolygons);
            const std::vector<double> ring = OnDisk(*window, piece);
            // Each piece contains both crossing points, (5, 0) and (5, 10), of the vertical cut at
            // x = 5.
            QVERIFY(HasXY(ring, 5, 0) && HasXY(ring, 5, 10));
            QCOMPARE(LayerOnDisk(*window, piece), 7);
            // Shoelace over the stored ring: each piece is half the square.
            double twice = 0.0;
            // Assumes the ring repeats its first vertex at the end, as shapefile polygon rings do.
            // For (0,0),(5,0),(5,10),(0,10),(0,0) the sum is 0 + 50 + 50 + 0 = 100, giving an area
            // of 50; abs makes the winding irrelevant.
            for (std::size_t i = 0; i + 5 < ring.size(); i += 3)
                twice += ring[i] * ring[i + 4] - ring[i + 3] * ring[i + 1];
            area += std::abs(twice) / 2.0;
        }
        // The two halves add up to the 10 × 10 square.
        QVERIFY2(std::abs(area - 100.0) < 1e-6, qPrintable(QString::number(area)));
        // The original's row is emptied on disk.
        QVERIFY(OnDisk(*window, Ref(kPolygons, 0)).empty());
        // The selection stays on the polygons file.
        QCOMPARE(window->Editing().SelectedFileId(), kPolygons.toStdString());
        QCOMPARE(history.UndoStack().size(), steps + 1);

        const std::string base = Base(*window, kPolygons);
        // The pieces' rows are read before the undo, while their loaded records still exist.
        std::vector<int> rows;
        for (const QJsonValue& piece : pieces)
            rows.push_back(Record(*window, kPolygons, piece["polylineIndex"].toInt()).m_RecordIndex);
        QVERIFY(agent.Call("undo", {}).ok);
        const std::vector<double> restored = OnDisk(*window, Ref(kPolygons, 0));
        // Undo restores the original square without the cut vertex (5, 0) and empties the pieces'
        // rows.
        QVERIFY(HasXY(restored, 0, 0) && HasXY(restored, 10, 10) && !HasXY(restored, 5, 0));
        for (const int row : rows)
            QVERIFY(ShpVertices(base, row).empty());
    }

    // The pieces are written before the original goes: a save that fails
    // leaves the polygon and its file as they were.
    void aFailedSaveKeepsTheOriginal()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(true);
        Agent agent(*window);
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        QVERIFY(agent.Call("draw_polygon", {{"points", Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {"layerCode", 7}})
                    .ok);
        const std::size_t steps = window->Editing().History().UndoStack().size();
        const std::string base = Base(*window, kPolygons);
        // Overwrites the polygon table with text that is not a table, so the save of the pieces
        // fails.
        QVERIFY(WriteAll(QString::fromStdString(base + ".dbf"), "not a table"));
        // Snapshots taken after the table was overwritten, so the comparison is against the broken
        // files as they stand.
        const QByteArray polygons = SlotBytes(*window, kPolygons);
        // The loaded coordinates of the square, checked unchanged below.
        const XyzList original = Record(*window, kPolygons, 0).m_Coords;

        const ToolOutcome refused =
            agent.Call("cut_polygon", {{"polygonId", Ref(kPolygons, 0)}, {"cutLine", Points({{5, -1}, {5, 11}})}});
        QVERIFY(!refused.ok);
        // Only the first line of the message is fixed; what follows the newline is not compared.
        QVERIFY2(refused.text.startsWith(QStringLiteral("The two pieces could not be saved; nothing was changed.\n")),
                 qPrintable(refused.text));
        // A failed save leaves the files, the loaded record, the undo depth and the pending
        // drawings as they were.
        QCOMPARE(SlotBytes(*window, kPolygons), polygons);
        QCOMPARE(Record(*window, kPolygons, 0).m_Coords, original);
        QCOMPARE(window->Editing().History().UndoStack().size(), steps);
        QVERIFY(window->PendingDrawings().IsEmpty());
    }

    // Auto-complete reaches the window's topology handler: the shape is
    // closed along the polygon it starts and ends in, saved and undoable.
    void autoCompleteClosesAlongAnExistingPolygon()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(true);
        Agent agent(*window);
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        QVERIFY(agent.Call("draw_polygon", {{"points", Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, {"layerCode", 7}})
                    .ok);
        const std::size_t steps = window->Editing().History().UndoStack().size();

        // The stroke starts at (2, 8) and ends at (8, 8), both inside the square, and runs out
        // through its top edge y = 10.
        const ToolOutcome done = agent.Call(
            "commit_shape",
            {{"kind", "polygon-auto-complete"}, {"points", Points({{2, 8}, {2, 15}, {8, 15}, {8, 8}})}, {"layerCode", 7}});
        QVERIFY2(done.ok, qPrintable(done.text));
        const QJsonArray created = done.structured.value("created").toArray();
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0]["cloudId"].toString(), kPolygons);
        // A new record, not the square at index 0.
        QVERIFY(created[0]["polylineIndex"].toInt() != 0);
        const std::vector<double> ring = OnDisk(*window, created[0]);
        // The closed shape runs along the square's edge between (2, 10) and (8, 10), where the
        // stroke crosses it; the part inside the square, such as (2, 8), is left out.
        for (const auto& corner : {std::array<double, 2>{2, 10}, {2, 15}, {8, 15}, {8, 10}})
            QVERIFY2(HasXY(ring, corner[0], corner[1]), qPrintable(QString::number(corner[0])));
        QVERIFY(!HasXY(ring, 2, 8));
        QCOMPARE(LayerOnDisk(*window, created[0]), 7);
        // The auto-complete adds exactly one undo step.
        QCOMPARE(window->Editing().History().UndoStack().size(), steps + 1);

        // The new row is read before the undo.
        const int row = Record(*window, kPolygons, created[0]["polylineIndex"].toInt()).m_RecordIndex;
        QVERIFY(agent.Call("undo", {}).ok);
        // Undo empties the new row and keeps the square it was closed against.
        QVERIFY(ShpVertices(Base(*window, kPolygons), row).empty());
        QVERIFY(!OnDisk(*window, Ref(kPolygons, 0)).empty());
    }
};

KORVANE_TEST(McpTopologyWindowTest)

} // namespace korvane::test

#include "McpTopologyWindowTest.moc"
