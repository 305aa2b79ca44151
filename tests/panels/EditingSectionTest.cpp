/*
 * Exercises the Editing Controls section of ControlPanel through its named child widgets and its
 * setters. CheckedMask rebuilds the snap element bitmask from the four checkboxes, so the visible
 * state can be compared with GetSnapElements. The tests cover the starting state, mask
 * normalization against disabled boxes, and the stereo view of the boxes, which leaves the stored
 * mask untouched. They also cover snap mode and radius, the drawing appearance sliders, enabling
 * by edit mode, and the signals that radios and the hue slider send when clicked.
 */
#include "panels/ControlPanel.h"
#include "panels/HueSlider.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "PanelWidgets.h"

using namespace korvane;

namespace {

using test::Find;

// Shorthand for looking up a checkbox by object name through test::Find.
QCheckBox* Box(ControlPanel& panel, const char* name)
{
    return Find<QCheckBox>(panel, name);
}

using test::ValueText;

int CheckedMask(ControlPanel& panel)
{
    return (Box(panel, "snap.element.line")->isChecked() ? 1 : 0) | (Box(panel, "snap.element.vertex")->isChecked() ? 2 : 0)
           | (Box(panel, "snap.element.terrain")->isChecked() ? 4 : 0)
           | (Box(panel, "snap.element.orthophoto")->isChecked() ? 8 : 0);
}

} // namespace

// The Editing Controls section: snap settings, draw objects, drawing
// appearance, the 3D cursor and the vertex tools.
class EditingSectionTest : public QObject
{
    Q_OBJECT

private slots:
    // View mode defaults: 3D snap, terrain only and conforming insert on. Polyline is checked yet
    // disabled, as is auto vectoring; the cross glyph is selected; fill opacity is disabled at
    // 25%.
    void startsWithTheDocumentedState()
    {
        ControlPanel panel;
        QVERIFY(Find<QRadioButton>(panel, "snap.3d")->isChecked());
        QCOMPARE(CheckedMask(panel), 4);
        QVERIFY(panel.GetConformingSnapInsert());
        QVERIFY(Find<QRadioButton>(panel, "panel.object.polyline")->isChecked());
        QVERIFY(!Find<QRadioButton>(panel, "panel.vectoring.auto")->isEnabled());
        QVERIFY(!Find<QRadioButton>(panel, "panel.object.polyline")->isEnabled());
        QVERIFY(Find<QRadioButton>(panel, "panel.cursor.cursorglyph.cross")->isChecked());
        QVERIFY(!Find<QSlider>(panel, "panel.editing.fill-opacity")->isEnabled());
        QCOMPARE(ValueText(Find<QSlider>(panel, "panel.editing.fill-opacity")), QString("25%"));
        QCOMPARE(Find<QRadioButton>(panel, "panel.object.polyline")->toolTip(),
                 QString("Draw polylines (left-click to add a vertex, right-click to finish; Esc discards)"));
        // The glyph button factory is static. Given 7 it returns a widget with no object name;
        // given 3, the returned widget's icon size is 22 by 22.
        QCOMPARE(ControlPanel::MakeCursorGlyphButtons(7, &panel)->objectName(), QString());
        QCOMPARE(ControlPanel::MakeCursorGlyphButtons(3, &panel)->iconSize(), QSize(22, 22));
    }

    void snapElementBoxes()
    {
        ControlPanel panel;
        QSignalSpy changed(&panel, &ControlPanel::SnapElementsChanged);
        // The only checked box stays checked.
        Box(panel, "snap.element.terrain")->click();
        QVERIFY(Box(panel, "snap.element.terrain")->isChecked());
        QCOMPARE(changed.count(), 0);
        // Clicking vertex adds bit 2 to terrain's 4 and emits 6.
        Box(panel, "snap.element.vertex")->click();
        QCOMPARE(changed.takeFirst().first().toInt(), 6);

        // An empty mask falls back to terrain alone, 6 to 4, with one signal. Applying the empty
        // mask again changes nothing and stays silent.
        panel.ApplySnapElements(0);
        QCOMPARE(panel.GetSnapElements(), 4);
        QCOMPARE(CheckedMask(panel), 4);
        QCOMPARE(changed.count(), 1);
        panel.ApplySnapElements(0);
        QCOMPARE(changed.count(), 1);

        // A disabled box is dropped from an applied mask: 3 keeps only line (1), and 2 keeps
        // nothing and falls back to 4.
        Box(panel, "snap.element.vertex")->setEnabled(false);
        panel.ApplySnapElements(3);
        QCOMPARE(panel.GetSnapElements(), 1);
        QCOMPARE(CheckedMask(panel), 1);
        panel.ApplySnapElements(2);
        QCOMPARE(panel.GetSnapElements(), 4);
    }

    void stereoSnappingRefusesClicks()
    {
        ControlPanel panel;
        panel.ApplySnapElements(5);
        QSignalSpy changed(&panel, &ControlPanel::SnapElementsChanged);
        QSignalSpy blocked(&panel, &ControlPanel::snapBlockedInStereo);
        // Entering stereo snapping unchecks every box while GetSnapElements keeps 5. Clicks are
        // refused with snapBlockedInStereo. SetSnapElementsInStereo shows its mask only while
        // stereo is active, and leaving stereo restores 5. None of this emits SnapElementsChanged.
        panel.SetStereoSnapActive(true);
        QCOMPARE(CheckedMask(panel), 0);
        Box(panel, "snap.element.orthophoto")->click();
        QVERIFY(!Box(panel, "snap.element.orthophoto")->isChecked());
        QCOMPARE(blocked.count(), 1);
        panel.SetSnapElementsInStereo(2);
        QCOMPARE(CheckedMask(panel), 2);
        panel.SetStereoSnapActive(false);
        QCOMPARE(CheckedMask(panel), 5);
        panel.SetSnapElementsInStereo(8);
        QCOMPARE(CheckedMask(panel), 5);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(panel.GetSnapElements(), 5);
    }

    void snapModes()
    {
        ControlPanel panel;
        QSignalSpy changed(&panel, &ControlPanel::SnapModeChanged);
        // Mode 1 is the default 3D, so applying it is silent; 0 checks snap.2d and emits. The
        // radius clamps to 4..64 here too.
        panel.ApplySnapMode(1);
        QCOMPARE(changed.count(), 0);
        panel.ApplySnapMode(0);
        QVERIFY(Find<QRadioButton>(panel, "snap.2d")->isChecked());
        QCOMPARE(changed.count(), 1);
        Find<QRadioButton>(panel, "snap.plane")->click();
        QCOMPARE(panel.SnapMode(), 2);
        QCOMPARE(changed.last().first().toInt(), 2);
        panel.ApplySnapRadiusPx(2);
        QCOMPARE(panel.GetSnapRadiusPx(), 4);
        panel.ApplySnapRadiusPx(100);
        QCOMPARE(panel.GetSnapRadiusPx(), 64);
    }

    void drawingAppearanceSetters()
    {
        ControlPanel panel;
        QSignalSpy width(&panel, &ControlPanel::EditedLineWidthChanged);
        QSignalSpy fill(&panel, &ControlPanel::PolygonFillChanged);
        QSignalSpy committed(&panel, &ControlPanel::EditedDrawSettingsCommitted);
        // Setters clamp to the slider ranges and stay silent: line width 0.4 shows 1, vertex
        // radius 2.5 shows 3, and point radius 25 lands at 20.
        panel.SetEditedLineWidth(0.4f);
        QCOMPARE(Find<QSlider>(panel, "panel.editing.line-width")->value(), 1);
        QCOMPARE(ValueText(Find<QSlider>(panel, "panel.editing.line-width")), QString("1"));
        panel.SetEditedVertexRadius(2.5f);
        QCOMPARE(Find<QSlider>(panel, "panel.editing.vertex-radius")->value(), 3);
        panel.SetEditedPointRadius(25.0f);
        QCOMPARE(Find<QSlider>(panel, "panel.editing.point-radius")->value(), 20);
        QCOMPARE(width.count(), 0);

        // Opacity 150 clamps to 100%, and the slider stays disabled while fill is off; the setter
        // emits nothing.
        panel.SetPolygonFill(false, 150);
        QCOMPARE(ValueText(Find<QSlider>(panel, "panel.editing.fill-opacity")), QString("100%"));
        QVERIFY(!Find<QSlider>(panel, "panel.editing.fill-opacity")->isEnabled());
        QCOMPARE(fill.count(), 0);
        // Clicking the fill box enables the slider and emits PolygonFillChanged(true, 100) and
        // EditedDrawSettingsCommitted once each.
        Box(panel, "panel.editing.fill-polygon")->click();
        QVERIFY(Find<QSlider>(panel, "panel.editing.fill-opacity")->isEnabled());
        QCOMPARE(fill.count(), 1);
        QCOMPARE(fill.last(), (QList<QVariant>{true, 100}));
        QCOMPARE(committed.count(), 1);

        // A slider change reports its value as a float width, 7 as 7.0, and the value label
        // follows.
        Find<QSlider>(panel, "panel.editing.line-width")->setValue(7);
        QCOMPARE(width.last().first().toFloat(), 7.0f);
        QCOMPARE(ValueText(Find<QSlider>(panel, "panel.editing.line-width")), QString("7"));

        QSignalSpy insert(&panel, &ControlPanel::ConformingSnapInsertChanged);
        QSignalSpy attributes(&panel, &ControlPanel::EditAttributesEnabledChanged);
        // Both setters update state without emitting their change signals.
        panel.SetConformingSnapInsert(false);
        panel.SetEditAttributesEnabled(true);
        QVERIFY(!panel.GetConformingSnapInsert());
        QVERIFY(Box(panel, "panel.editing.edit-attributes")->isChecked());
        QCOMPARE(insert.count() + attributes.count(), 0);
    }

    void editModeEnablesTheToolsAndEveryDrawObject()
    {
        const QStringList enabled{"point", "polyline", "polygon", "rectangle", "cutpolygon", "polygon-auto",
                                  "circle", "arc", "curve", "polygonFromPolylines"};
        ControlPanel panel;
        // Edit mode enables all ten draw object radios and the move tool, but union vectoring
        // stays disabled. View mode disables the objects and vertex insert but keeps snapping
        // usable.
        panel.SetEditingControlsEnabled(true);
        for (const QString& name : enabled)
            QVERIFY2(Find<QRadioButton>(panel, qPrintable("panel.object." + name))->isEnabled(), qPrintable(name));
        QVERIFY(Find<QRadioButton>(panel, "panel.move.vertex")->isEnabled());
        QVERIFY(!Find<QRadioButton>(panel, "panel.vectoring.union")->isEnabled());
        panel.SetEditingControlsEnabled(false);
        QVERIFY(!Find<QRadioButton>(panel, "panel.object.point")->isEnabled());
        QVERIFY(!Find<QRadioButton>(panel, "panel.insert.vertex")->isEnabled());
        // The snap settings stay usable in view mode.
        QVERIFY(Find<QRadioButton>(panel, "snap.2d")->isEnabled());
    }

    void radiosReportEveryClick()
    {
        ControlPanel panel;
        panel.SetEditingControlsEnabled(true);
        QSignalSpy moves(&panel, &ControlPanel::MoveModeChanged);
        QSignalSpy deletes(&panel, &ControlPanel::DeleteModeChanged);
        QSignalSpy objects(&panel, &ControlPanel::EditObjectChanged);
        QSignalSpy glyphs(&panel, &ControlPanel::CursorGlyphChanged);
        QSignalSpy colours(&panel, &ControlPanel::CursorColorChanged);
        // Radios emit on every click. A repeat click on the already checked move-vertex radio
        // emits 1 a second time.
        Find<QRadioButton>(panel, "panel.move.vertex")->click();
        Find<QRadioButton>(panel, "panel.move.vertex")->click();
        QCOMPARE(moves.count(), 2);
        QCOMPARE(moves.last().first().toInt(), 1);
        Find<QRadioButton>(panel, "panel.delete.selection")->click();
        QCOMPARE(deletes.last().first().toInt(), 0);
        Find<QRadioButton>(panel, "panel.object.arc")->click();
        QCOMPARE(objects.last().first().toInt(), 7);
        Find<QRadioButton>(panel, "panel.cursor.cursorglyph.crosshair")->click();
        QCOMPARE(glyphs.last().first().toInt(), 3);
        auto* hue = panel.findChild<HueSlider*>();
        // Sized so that x 120 and y 9 fall inside the slider; one click emits exactly one
        // CursorColorChanged.
        hue->resize(360, 18);
        QTest::mouseClick(hue, Qt::LeftButton, Qt::NoModifier, QPoint(120, 9));
        QCOMPARE(colours.count(), 1);
    }
};

KORVANE_TEST(EditingSectionTest)
#include "EditingSectionTest.moc"
