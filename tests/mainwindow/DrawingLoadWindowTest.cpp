// Drawings added through the project panel and converted by the real
// korvane-cad-convert: a closed outline shows all its sides, and a damaged
// drawing is never shown as if it were whole.
#include "support/TestRegistry.h"
#include "DxfFixture.h"
#include "ViewportPixels.h"
#include "WindowFixture.h"

#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"
#include "viewport/ViewportCapture.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// A DXF of `layers` layers (the first, "RED", in colour 1) and the
// entities given.
QByteArray Dxf(int layers, const QByteArray& entities)
{
    std::vector<DxfLayer> table;
    for (int i = 0; i < layers; ++i)
        table.push_back(i == 0 ? DxfLayer{"RED", 1} : DxfLayer{"SURVEY_LAYER_" + QByteArray::number(i), 7});
    return SmallDxf(table, entities);
}

// `count` lines on layer RED, one above the other.
QByteArray Lines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const QByteArray y = QByteArray::number(i);
        lines += "0\nLINE\n8\nRED\n10\n0\n20\n" + y + "\n30\n5\n11\n50\n21\n" + y + "\n31\n5\n";
    }
    return lines;
}

QString WriteDrawing(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class DrawingLoadWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A closed LWPOLYLINE keeps its closed flag in the exchange file without
    // repeating its first corner; its fourth side is drawn all the same.
    void aClosedOutlineShowsAllItsSides()
    {
        QTemporaryDir dir;
        // Two points beyond its corners keep the framed square off the viewport's edges.
        const QByteArray square = "0\nLWPOLYLINE\n8\nRED\n90\n4\n70\n1\n38\n5\n"
                                  "10\n0\n20\n0\n10\n40\n20\n0\n10\n40\n20\n40\n10\n0\n20\n40\n"
                                  "0\nPOINT\n8\n0\n10\n-20\n20\n-20\n30\n5\n"
                                  "0\nPOINT\n8\n0\n10\n60\n20\n60\n30\n5\n";
        const QString drawing = WriteDrawing(dir, QStringLiteral("outline.dxf"), Dxf(1, square));
        QVERIFY(!drawing.isEmpty());
        const RealConverter converter;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const std::string id = AddWithButton(*window, drawing);
        QVERIFY(!id.empty());
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return gl.HasLineGeometry(id) && gl.PendingLineGeometryBuilds() == 0; },
                                60000));
        QVERIFY2(window->Files().LoadErrors().isEmpty(),
                 qPrintable(window->Files().LoadErrors().values().join('\n')));
        // Four sides and each point's zero-length segment.
        QCOMPARE(gl.LineSegmentCount(id), size_t(6));

        ViewportCapture capture;
        QString error;
        QVERIFY2(gl.CaptureViewport(false, capture, error), qPrintable(error));
        const QColor red(255, 0, 0);
        // Along the first side and along the closing one, from (0, 40) to (0, 0).
        for (const Vec3d at : {Vec3d{20, 0, 5}, Vec3d{0, 10, 5}, Vec3d{0, 20, 5}, Vec3d{0, 30, 5}}) {
            const QColor seen = ColorAt(capture.image, gl, at);
            QVERIFY2(Near(seen, red), qPrintable(QStringLiteral("%1,%2 shows %3").arg(at.x).arg(at.y).arg(seen.name())));
        }
        window->Files().UnloadAll();
    }

    // A drawing cut off part-way converts "with errors" and exit code 0.
    // Cut inside its entities, the lines before the cut are shown and a
    // warning names the file; cut before any entity (at 8,000 bytes, inside
    // the layer table), the load fails: a red row with the conversion's
    // message, nothing drawn and the camera where it was.
    void aDamagedDrawingIsNeverShownAsWhole_data()
    {
        QTest::addColumn<bool>("insideEntities");
        QTest::newRow("cut inside ENTITIES") << true;
        QTest::newRow("cut at 8,000 bytes") << false;
    }
    void aDamagedDrawingIsNeverShownAsWhole()
    {
        QFETCH(bool, insideEntities);
        QTemporaryDir dir;
        const QByteArray whole = Dxf(200, Lines(100));
        const qsizetype entities = whole.indexOf("ENTITIES");
        QVERIFY(entities > 8000);
        const qsizetype cut = insideEntities ? entities + (whole.size() - entities) / 2 : 8000;
        const QString drawing = WriteDrawing(dir, QStringLiteral("damaged.dxf"), whole.left(cut));
        QVERIFY(!drawing.isEmpty());
        const RealConverter converter;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        const Vec3d position = gl.GetCamera().Position();
        const Vec3d focus = gl.GetCamera().FocalPoint();

        const std::string id = AddWithButton(*window, drawing);
        QVERIFY(!id.empty());
        const QString key = QString::fromStdString(id);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return window->Files().LoadErrors().contains(key)
                       || (gl.HasLineGeometry(id) && gl.PendingLineGeometryBuilds() == 0);
            },
            60000));
        const QStringList& asked = window->Prompts().Asked();
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.back().contains(QStringLiteral("damaged.dxf")), qPrintable(asked.back()));
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        QVERIFY(tree);
        QTreeWidgetItem* row = TreeRow(tree, id);
        QVERIFY(row);
        if (insideEntities) {
            QVERIFY2(asked.back().contains(QStringLiteral("some of its entities may be missing")),
                     qPrintable(asked.back()));
            QVERIFY(!window->Files().LoadErrors().contains(key));
            QVERIFY(!row->data(0, LoadFailedRole).toBool());
            // Some of the lines, not all of them.
            QVERIFY(gl.LineSegmentCount(id) > 0);
            QVERIFY(gl.LineSegmentCount(id) < 100);
        } else {
            const QString error = window->Files().LoadErrors().value(key);
            QVERIFY2(error.startsWith(QStringLiteral("Failed to convert CAD file:\ndamaged.dxf"))
                         && error.contains(QStringLiteral("damaged or cut short")),
                     qPrintable(error));
            QVERIFY(row->data(0, LoadFailedRole).toBool());
            QCOMPARE(row->foreground(0).color(), QColor(192, 96, 96));
            QVERIFY(!gl.HasLineGeometry(id));
            QVERIFY(!FindLoadedCloud(window->Files().Clouds(), id));
            const Vec3d nowPosition = gl.GetCamera().Position();
            const Vec3d nowFocus = gl.GetCamera().FocalPoint();
            QCOMPARE(nowPosition.x, position.x);
            QCOMPARE(nowPosition.y, position.y);
            QCOMPARE(nowPosition.z, position.z);
            QCOMPARE(nowFocus.x, focus.x);
            QCOMPARE(nowFocus.y, focus.y);
            QCOMPARE(nowFocus.z, focus.z);
        }
        // A read with errors leaves no cache that a later load would trust.
        QVERIFY(!QFile::exists(drawing + QStringLiteral(".kvlines")));
        window->Files().UnloadAll();
    }
};

KORVANE_TEST(DrawingLoadWindowTest)

} // namespace korvane::test

#include "DrawingLoadWindowTest.moc"
