/*
 * Checks that every control addressed by object name exists exactly once under a freshly built
 * ControlPanel. A recursive search counts the QObjects carrying each expected name, and all
 * failures are gathered and compared at the end.
 */
#include "panels/ControlPanel.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;

// Replay and the MCP widget tools find the panel's controls by these names
// only; a renamed control makes them skip it silently.
class ObjectNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsFoundByName()
    {
        ControlPanel panel;
        QStringList names = {
            "panel.controls-splitter", "controlpanel.project-files-scroll", "controlpanel.classification-scroll",
            "panel.rendering.stereo-mode", "panel.rendering.stereo-eye-angle", "panel.rendering.benchmark",
            "panel.rendering.disable-vsync", "panel.project.add-files", "elevationRangeSlider", "elevationRangeLabel",
            "panel.select.any", "panel.select.point", "panel.select.polyline", "panel.select.polygon",
            "snap.2d", "snap.3d", "snap.plane", "snap.element.line", "snap.element.vertex", "snap.element.terrain",
            "snap.element.orthophoto", "snap.conformingInsert", "panel.vectoring.auto", "panel.vectoring.union",
            "panel.vectoring.intersect", "panel.object.point", "panel.object.polyline", "panel.object.polygon",
            "panel.object.rectangle", "panel.object.cutpolygon", "panel.object.polygon-auto", "panel.object.circle",
            "panel.object.arc", "panel.object.curve", "panel.object.polygonFromPolylines", "panel.editing.line-width",
            "panel.editing.vertex-radius", "panel.editing.point-radius", "panel.editing.gcp.size",
            "panel.editing.gcp.circle", "panel.editing.gcp.triangle", "panel.editing.gcp.rhombus",
            "panel.editing.fill-polygon", "panel.editing.fill-opacity", "panel.editing.edit-attributes",
            "panel.cursor.cursorglyph.dot", "panel.cursor.cursorglyph.cross", "panel.cursor.cursorglyph.square",
            "panel.cursor.cursorglyph.crosshair", "panel.delete.selection", "panel.delete.tool", "panel.move.vertex",
            "panel.insert.vertex", "panel.classification.make-all-visible", "panel.classification.class-19",
            "panel.classification.class-64", "panel.layers.make-all-visible", "panel.layers.order-alphabetically",
            "panel.layers.table", "panel.appearance.point-budget", "panel.appearance.opacity",
            "panel.appearance.edl-enable", "panel.appearance.background-white"};
        // Class codes 0 to 18 are generated here; 19 and 64 are listed above.
        for (int code = 0; code < 19; ++code)
            names << QStringLiteral("panel.classification.class-%1").arg(code);
        QStringList missing;
        for (const QString& name : names) {
            // Both zero matches and more than one match count as failures, so a duplicated name is
            // caught as well as a missing one.
            if (panel.findChildren<QObject*>(name).size() != 1)
                missing << name;
        }
        // Comparing against an empty list prints every failing name at once, rather than stopping
        // at the first.
        QCOMPARE(missing, QStringList());
    }
};

KORVANE_TEST(ObjectNamesTest)
#include "ObjectNamesTest.moc"
