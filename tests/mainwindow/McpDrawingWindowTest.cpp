/*
 * Drives the agent's drawing tools on a window built by MakeMcpWindow and reads the results back
 * from the shapefiles on disk. The helpers build JSON points, follow a tool's single created entry
 * through the loaded vector file to its record row, and read that row's vertices and LAYER value
 * with the shapefile fixtures, so each check sees what was saved rather than what is held in
 * memory. The tests cover draw_point, draw_polyline and draw_polygon, commit_shape with its five
 * kinds and its wait while a user is mid-stroke, and export_shapefile with its refusals and its
 * success without any dialog. Each test makes its own temporary project.
 */
#include "McpWindowFixture.h"
#include "vectorstore/ShapefileFixtures.h"

#include "core/DrawingKind.h"
#include "core/PendingEdits.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "support/TestRegistry.h"
#include "vectorstore/ShapelibSupport.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace korvane::test {

namespace {

// Builds the {"x","y","z"} object the drawing tools take as one vertex.
QJsonObject Point(double x, double y, double z)
{
    return QJsonObject{{"x", x}, {"y", y}, {"z", z}};
}

// Keeps the given order, which the tools treat as vertex order.
QJsonArray Points(std::initializer_list<std::array<double, 3>> points)
{
    QJsonArray array;
    for (const auto& p : points)
        array.append(Point(p[0], p[1], p[2]));
    return array;
}

// The record a draw listed as created, as its shapefile on disk holds it.
struct SavedShape {
    // Set only when the created record was found on disk; the other fields keep their defaults
    // otherwise.
    bool found = false;
    // Flattened triples as ShpVertices returns them: x0, y0, z0, x1, y1, z1 and so on.
    std::vector<double> xyz;
    // The record's LAYER value from the .dbf; stays -1 when nothing was found.
    int layer = -1;
};

// Returns an empty SavedShape unless the outcome lists exactly one created record, its file is
// loaded, its polylineIndex is in range and the loaded polyline has a non-negative record row.
SavedShape ReadCreated(MainWindow& window, const ToolOutcome& outcome)
{
    SavedShape shape;
    const QJsonArray created = outcome.structured.value("created").toArray();
    if (created.size() != 1)
        return shape;
    const QString id = created[0]["cloudId"].toString();
    const int index = created[0]["polylineIndex"].toInt();
    const VectorFileRef file = window.Editing().FindVectorFile(id.toStdString());
    if (!file || index < 0 || std::size_t(index) >= file.geometry->m_Polylines.size())
        return shape;
    // The loaded index and the on-disk row can differ, so the row comes from m_RecordIndex rather
    // than from the index the tool reported.
    const int row = file.geometry->m_Polylines[std::size_t(index)].m_RecordIndex;
    if (row < 0)
        return shape;
    // The .shp and .dbf readers take the path without its suffix and read the same row from each.
    const std::string base = StripShpSuffix(file.path);
    shape.found = true;
    shape.xyz = ShpVertices(base, row);
    shape.layer = DbfInteger(base, row, "LAYER");
    return shape;
}

// Compares each coordinate within 1e-6; a trailing incomplete triple is ignored by the i + 2
// bound.
bool HasVertex(const std::vector<double>& xyz, double x, double y, double z)
{
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
        if (std::abs(xyz[i] - x) < 1e-6 && std::abs(xyz[i + 1] - y) < 1e-6 && std::abs(xyz[i + 2] - z) < 1e-6)
            return true;
    }
    return false;
}

// Counts the polylines of the loaded file, not the records on disk; an unknown id gives 0.
std::size_t RecordCount(MainWindow& window, const QString& id)
{
    const VectorFileRef file = window.Editing().FindVectorFile(id.toStdString());
    return file ? file.geometry->m_Polylines.size() : 0;
}

PolylineDrawingTool& Tool(MainWindow& window)
{
    // Assumes the viewport has a drawing tool; the result is dereferenced without a check.
    return *window.Viewer()->GlWidget()->DrawingTool();
}

} // namespace

// The agent's draws go through the window's own drawing commit: each saves
// the project and names the record it created, which is on disk afterwards.
class McpDrawingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Clears QSettings after each test so settings written by one test do not reach the next.
    void cleanup() { QSettings().clear(); }

    void drawsSaveTheirRecordAndNameIt()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        const QJsonObject somePoint{{"point", Point(1, 2, 3)}, {"layerCode", 0}};
        // Before a project exists, both draw tools are refused with the same text and leave
        // nothing pending.
        QCOMPARE(CallTool(*window, "draw_point", somePoint).text, QStringLiteral("No project is open."));
        QCOMPARE(CallTool(*window, "draw_polyline", {{"points", Points({{0, 0, 0}, {1, 1, 1}})}, {"layerCode", 0}}).text,
                 QStringLiteral("No project is open."));
        QVERIFY(window->PendingDrawings().IsEmpty());
        QVERIFY(CreateProject(*window, "site", dir.path()));

        // A layer the catalogue does not hold is stored as given.
        ToolOutcome outcome = CallTool(*window, "draw_point", {{"point", Point(101.5, 202.25, 7)}, {"layerCode", 99}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        // A point goes to the kPoints slot, as the first created entry's cloudId shows.
        QCOMPARE(outcome.structured.value("created")[0]["cloudId"].toString(), kPoints);
        SavedShape saved = ReadCreated(*window, outcome);
        QVERIFY(saved.found);
        // The coordinates come back from disk exactly as given, including the fractional ones.
        QCOMPARE(saved.xyz, (std::vector<double>{101.5, 202.25, 7}));
        QCOMPARE(saved.layer, 99);
        // Nothing is left pending, so the draw was committed to disk rather than queued.
        QVERIFY(window->PendingDrawings().IsEmpty());
        // The selection moves to the file the new record went into.
        QCOMPARE(ReadResource(*window, "project.selection").value("cloudId").toString(), kPoints);

        outcome = CallTool(*window, "draw_polyline", {{"points", Points({{0, 0, 1}, {10, 5, 2}, {20, 0, 3}})}, {"layerCode", 0}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.structured.value("created")[0]["cloudId"].toString(), kLines);
        saved = ReadCreated(*window, outcome);
        // Vertex order and z values are kept as sent.
        QCOMPARE(saved.xyz, (std::vector<double>{0, 0, 1, 10, 5, 2, 20, 0, 3}));
        QCOMPARE(saved.layer, 0);

        // Only distinctness counts: collinear corners make a polygon.
        outcome = CallTool(*window, "draw_polygon", {{"points", Points({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}})}, {"layerCode", 0}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.structured.value("created")[0]["cloudId"].toString(), kPolygons);
        saved = ReadCreated(*window, outcome);
        // Only the first three vertices are compared; the saved ring may carry more after them,
        // such as a closing vertex.
        QVERIFY(saved.xyz.size() >= 9);
        QCOMPARE(std::vector<double>(saved.xyz.begin(), saved.xyz.begin() + 9),
                 (std::vector<double>{0, 0, 0, 5, 0, 0, 10, 0, 0}));

        // Too few distinct vertices: refused, nothing drawn or saved.
        const std::size_t lines = RecordCount(*window, kLines);
        // Counts taken before the refusals, so the checks below can show that no record was added.
        const std::size_t polygons = RecordCount(*window, kPolygons);
        // Each refusal names the tool, its points and the exact text expected back. The third case
        // is refused, so a z difference of 0.0001 does not make a third distinct point.
        const struct {
            const char* tool;
            QJsonArray points;
            const char* text;
        } refusals[] = {
            {"draw_polyline", Points({{3, 3, 3}, {3, 3, 3}}),
             "Can't create the polyline — it needs at least 2 points with different coordinates."},
            {"draw_polyline", Points({{3, 3, 3}}),
             "Can't create the polyline — it needs at least 2 points with different coordinates."},
            {"draw_polygon", Points({{0, 0, 0}, {1, 0, 0}, {0, 0, 0.0001}}),
             "Can't create the polygon — it needs at least 3 points with different coordinates."},
        };
        // Each refused call must report failure, the exact text and an empty created list.
        for (const auto& refusal : refusals) {
            const ToolOutcome refused = CallTool(*window, refusal.tool, {{"points", refusal.points}, {"layerCode", 0}});
            QVERIFY2(!refused.ok, refusal.text);
            QCOMPARE(refused.text, QString::fromUtf8(refusal.text));
            QVERIFY(refused.structured.value("created").toArray().isEmpty());
        }
        // After all refusals, nothing is pending and neither lines nor polygons gained a record.
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(RecordCount(*window, kLines), lines);
        QCOMPARE(RecordCount(*window, kPolygons), polygons);
    }

    // commit_shape drives the drawing tool as clicks would: the shapes are
    // the tool's, and the user's tool is as it was afterwards.
    void commitShapeDrawsThroughTheTool()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(CreateProject(*window, "site", dir.path()));
        PolylineDrawingTool& tool = Tool(*window);
        // The user's tool state before any agent shape, so it can be compared afterwards.
        const bool armedBefore = tool.IsArmed();
        const DrawingKind kindBefore = tool.Kind();
        const auto shape = [&](const char* kind, QJsonArray points) {
            return CallTool(*window, "commit_shape", {{"kind", kind}, {"points", points}, {"layerCode", 0}});
        };

        // A circle from a centre (100, 100) and a point 10 away from it: every saved vertex must
        // lie at distance 10 from the centre in x and y, and there must be at least 64 of them.
        ToolOutcome outcome = shape("circle", Points({{100, 100, 5}, {110, 100, 5}}));
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.structured.value("created")[0]["cloudId"].toString(), kPolygons);
        SavedShape saved = ReadCreated(*window, outcome);
        QVERIFY(saved.xyz.size() / 3 >= 64);
        for (std::size_t i = 0; i < saved.xyz.size(); i += 3)
            QVERIFY(std::abs(std::hypot(saved.xyz[i] - 100, saved.xyz[i + 1] - 100) - 10) < 1e-6);

        // A rectangle from a base (0,0)–(10,0) and a third point at height 4 gives the corners
        // (0,0), (10,0), (10,4) and (0,4).
        outcome = shape("rectangle", Points({{0, 0, 0}, {10, 0, 0}, {5, 4, 0}}));
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        saved = ReadCreated(*window, outcome);
        for (const auto& corner : {std::array<double, 2>{0, 0}, {10, 0}, {10, 4}, {0, 4}})
            QVERIFY2(HasVertex(saved.xyz, corner[0], corner[1], 0), qPrintable(QString::number(corner[0])));

        // Collinear points give a straight line.
        outcome = shape("arc", Points({{0, 0, 0}, {10, 0, 0}, {5, 0, 0}}));
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        // A straight arc is saved as an open line to kLines, keeping only its two ends: the middle
        // point (5,0,0) is dropped.
        QCOMPARE(outcome.structured.value("created")[0]["cloudId"].toString(), kLines);
        QCOMPARE(ReadCreated(*window, outcome).xyz, (std::vector<double>{0, 0, 0, 10, 0, 0}));

        outcome = shape("curve", Points({{0, 0, 0}, {10, 10, 0}, {20, 0, 0}}));
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        saved = ReadCreated(*window, outcome);
        // The curve gains vertices beyond the three given and still passes through each of them.
        QVERIFY(saved.xyz.size() / 3 > 3);
        QVERIFY(HasVertex(saved.xyz, 0, 0, 0) && HasVertex(saved.xyz, 10, 10, 0) && HasVertex(saved.xyz, 20, 0, 0));

        // After four shapes, the tool is armed and set to the same kind as before and holds no
        // vertices.
        QCOMPARE(tool.IsArmed(), armedBefore);
        QCOMPARE(tool.Kind(), kindBefore);
        QCOMPARE(tool.VertexCount(), 0);

        // Degenerate input creates nothing.
        const std::size_t lines = RecordCount(*window, kLines);
        // Counts before the degenerate cases, compared again after them.
        const std::size_t polygons = RecordCount(*window, kPolygons);
        // Coincident centre and rim points, collinear rectangle corners, three equal arc points
        // and two equal curve points: each is refused with its kind named in the text.
        const struct {
            const char* kind;
            QJsonArray points;
        } degenerate[] = {
            {"circle", Points({{1, 1, 0}, {1, 1, 0}})},
            {"rectangle", Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}})},
            {"arc", Points({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}})},
            {"curve", Points({{4, 4, 4}, {4, 4, 4}})},
        };
        for (const auto& entry : degenerate) {
            outcome = shape(entry.kind, entry.points);
            QVERIFY2(!outcome.ok, entry.kind);
            QCOMPARE(outcome.text, QStringLiteral("The points give a degenerate %1 (coincident or collinear points, "
                                                  "or zero size); nothing was created.")
                                       .arg(QLatin1String(entry.kind)));
        }
        // These points lie outside the circle and the rectangle drawn above, so there is no
        // polygon to close against.
        outcome = shape("polygon-auto-complete", Points({{500, 500, 0}, {510, 500, 0}, {510, 510, 0}}));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.text, QStringLiteral("Auto-complete found no existing polygon to close the shape against "
                                              "(the points must start and end inside the same polygon); nothing was "
                                              "created."));
        // No refusal added a record, left anything pending or changed the tool's state.
        QCOMPARE(RecordCount(*window, kLines), lines);
        QCOMPARE(RecordCount(*window, kPolygons), polygons);
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(tool.VertexCount(), 0);
        QCOMPARE(tool.IsArmed(), armedBefore);

        // The kind is compared exactly; the tool's schema lets only the five
        // names through, the window checks again.
        QCOMPARE(window->McpServerHost().Target().CommitShape("Circle", {{0, 0, 0}, {1, 0, 0}}, 0).message,
                 QStringLiteral("Unknown shape kind 'Circle'"));
    }

    // A user halfway through a stroke keeps it: the agent's shape waits.
    void commitShapeLeavesTheUsersStroke()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(CreateProject(*window, "site", dir.path()));
        PolylineDrawingTool& tool = Tool(*window);
        // The user's own stroke: an armed polyline with two vertices and no Finish yet.
        tool.Arm(0, DrawingKind::Polyline);
        tool.AddVertex(1, 2, 3);
        tool.AddVertex(4, 5, 6);
        const ToolOutcome outcome = CallTool(
            *window, "commit_shape",
            {{"kind", "circle"}, {"points", Points({{0, 0, 0}, {5, 0, 0}})}, {"layerCode", 0}});
        // The agent's shape is refused while the user's stroke is open.
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.text, QStringLiteral("The user is drawing a shape right now; try again after it is finished "
                                              "or cancelled."));
        // The stroke is kept as it was: same kind, same six coordinates.
        QVERIFY(tool.IsArmed());
        QCOMPARE(tool.Kind(), DrawingKind::Polyline);
        QCOMPARE(tool.Vertices(), (XyzList{1, 2, 3, 4, 5, 6}));
        // The circle was not written to the polygons file.
        QCOMPARE(RecordCount(*window, kPolygons), std::size_t(0));

        // Once the stroke is done, the agent's shape goes through and the
        // user's tool stays armed as it was.
        tool.Finish();
        // The same request as before, now sent after the stroke is finished.
        const ToolOutcome drawn = CallTool(
            *window, "commit_shape",
            {{"kind", "circle"}, {"points", Points({{0, 0, 0}, {5, 0, 0}})}, {"layerCode", 0}});
        QVERIFY2(drawn.ok, qPrintable(drawn.text));
        QVERIFY(tool.IsArmed());
        QCOMPARE(tool.Kind(), DrawingKind::Polyline);
        // The one record in the lines file is counted after the user's stroke was finished; the
        // agent's circle goes to the polygons file.
        QCOMPARE(RecordCount(*window, kLines), std::size_t(1));
    }

    // The export asks nothing and shows nothing; it writes only new files.
    void exportWritesAFreshShapefileWithoutADialog()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        // The out folder does not exist yet; it is created below, only after the no-project
        // refusal.
        const QString target = dir.filePath("out/agent.shp");
        QCOMPARE(CallTool(*window, "export_shapefile", {{"path", target}}).text, QStringLiteral("No project is open."));
        QVERIFY(CreateProject(*window, "site", dir.path()));
        QVERIFY(CallTool(*window, "draw_polyline", {{"points", Points({{0, 0, 1}, {10, 5, 2}})}, {"layerCode", 0}}).ok);
        QVERIFY(CallTool(*window, "draw_point", {{"point", Point(4, 4, 4)}, {"layerCode", 0}}).ok);
        // A polygon pushed straight into the pending drawings without saving, so the export's
        // record count shows that pending drawings are included: one polyline, one point and this
        // polygon give 3.
        window->PendingDrawings().polygons.push_back(PendingPolygon{0, {}, 0, -1, {0, 0, 0, 1, 0, 0, 1, 1, 0}});

        QVERIFY(QDir().mkpath(dir.filePath("out")));
        // A four-byte file that shares the target base "taken", so exporting to taken.shp must be
        // refused because of its .dbf.
        QFile taken(dir.filePath("out/taken.dbf"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
        taken.close();
        // Refusals in order: a relative path, an empty path, a wrong suffix, a missing folder, and
        // a target whose .dbf already exists.
        const struct {
            QString path;
            QString text;
        } refusals[] = {
            {"agent.shp", "The export path must be absolute: 'agent.shp'"},
            {"", "The export path must be absolute: ''"},
            {dir.filePath("out/agent.txt"), "The export path must end in .shp: " + dir.filePath("out/agent.txt")},
            {dir.filePath("none/agent.shp"), "The folder does not exist: " + dir.filePath("none")},
            {dir.filePath("out/taken.shp"),
             dir.filePath("out/taken.dbf") + " already exists; the export writes only new files."},
        };
        for (const auto& refusal : refusals) {
            const ToolOutcome refused = CallTool(*window, "export_shapefile", {{"path", refusal.path}});
            QVERIFY2(!refused.ok, qPrintable(refusal.path));
            QCOMPARE(refused.text, refusal.text);
        }
        // After the refusals, the folder holds only taken.dbf; the listing includes hidden entries
        // and folders, so no partial file or staging folder was left behind.
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"taken.dbf"});
        // The existing file keeps its four bytes.
        QCOMPARE(taken.size(), 4);

        bool dialogSeen = false;
        QTimer watch;
        // Polls every millisecond while the export runs and records any modal widget or progress
        // dialog seen.
        connect(&watch, &QTimer::timeout, [&] {
            dialogSeen = dialogSeen || QApplication::activeModalWidget() || window->findChild<QProgressDialog*>();
        });
        watch.start(1);
        // Prompt count before the export; it must not grow.
        const qsizetype asked = window->Prompts().Asked().size();
        const ToolOutcome exported = CallTool(*window, "export_shapefile", {{"path", target}});
        watch.stop();
        QVERIFY2(exported.ok, qPrintable(exported.text));
        QVERIFY(!dialogSeen);
        QCOMPARE(window->Prompts().Asked().size(), asked);
        QCOMPARE(exported.text, QStringLiteral("Exported 3 record(s) to %1").arg(target));
        QCOMPARE(exported.structured.value("data").toObject(),
                 (QJsonObject{{"path", target}, {"records", 3}}));
        const std::string base = StripShpSuffix(target.toStdString());
        QCOMPARE(ShpRecordCount(base), 3);
        QCOMPARE(DbfRecordCount(base), 3);
        // The polyline's vertex is accepted at row 0 or row 1, so this check does not fix the
        // order of the records.
        QVERIFY(HasVertex(ShpVertices(base, 0), 10, 5, 2) || HasVertex(ShpVertices(base, 1), 10, 5, 2));
        // The staging folder went with the export.
        for (const QString& name : QDir(dir.filePath("out")).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
        // The project's own files and drawings are as they were.
        QCOMPARE(window->PendingDrawings().polygons.size(), std::size_t(1));

        // A second export to the same target is refused because the file now exists, and the first
        // export's three records stay.
        const ToolOutcome again = CallTool(*window, "export_shapefile", {{"path", target}});
        QCOMPARE(again.text, QStringLiteral("%1 already exists; the export writes only new files.").arg(target));
        QCOMPARE(ShpRecordCount(base), 3);
    }
};

KORVANE_TEST(McpDrawingWindowTest)

} // namespace korvane::test

#include "McpDrawingWindowTest.moc"
