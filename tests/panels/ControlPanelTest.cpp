/*
 * Tests ControlPanel's value rules and its text command entry point, ApplyCommand. Snap element
 * masks and snap radii are normalized before they are stored, and their signals fire only on a
 * real change. Command strings emit the same values as clicking the matching controls, gated by
 * edit mode and by the allowed draw kinds. Programmatic setters such as SetDrawObject,
 * SetSelectKind and ArmMoveTool change the radios without emitting. Each slot builds a fresh
 * panel.
 */
#include "panels/ControlPanel.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace korvane;

class ControlPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives an input mask and the stored result: only the low four bits survive, and an
    // empty result falls back to 4. For example, 0x13 keeps 3, and 0x30 keeps nothing and becomes
    // 4.
    void snapElementMaskKeepsFourBitsAndNeverEmpties_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty becomes terrain") << 0 << 4;
        QTest::newRow("high bits dropped") << 0x13 << 3;
        QTest::newRow("all four") << 0xF << 0xF;
        QTest::newRow("only high bits") << 0x30 << 4;
    }
    void snapElementMaskKeepsFourBitsAndNeverEmpties()
    {
        QFETCH(int, mask);
        QFETCH(int, kept);
        ControlPanel panel;
        // Starting from mask 1 makes every row's result differ from the start, so each row expects
        // one SnapElementsChanged; a row resulting in 1 would expect none.
        panel.ApplySnapElements(1);
        QSignalSpy changed(&panel, &ControlPanel::SnapElementsChanged);
        panel.ApplySnapElements(mask);
        QCOMPARE(panel.GetSnapElements(), kept);
        QCOMPARE(changed.count(), kept == 1 ? 0 : 1);
    }

    // The radius is clamped to 4..64. 2 becomes 4 and emits; 1 also becomes 4 and stays silent;
    // 500 becomes 64 and emits. That gives two signals, the first carrying 4.
    void snapRadiusIsClampedAndReportedOnChange()
    {
        ControlPanel panel;
        QSignalSpy changed(&panel, &ControlPanel::SnapRadiusPxChanged);
        panel.ApplySnapRadiusPx(2);
        panel.ApplySnapRadiusPx(1);
        panel.ApplySnapRadiusPx(500);
        QCOMPARE(panel.GetSnapRadiusPx(), 64);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 4);
    }

    void stereoModeOutOfRangeIsIgnored()
    {
        ControlPanel panel;
        QSignalSpy changed(&panel, &ControlPanel::StereoModeChanged);
        // 8 and -1 are rejected silently; 7 is accepted and emits once.
        panel.SetStereoMode(8);
        panel.SetStereoMode(-1);
        panel.SetStereoMode(7);
        QCOMPARE(panel.StereoMode(), 7);
        QCOMPARE(changed.count(), 1);
    }

    // snap.plane gives snap mode 2, object.arc object 7, object.polygonFromPolylines object 9,
    // cursor.glyph.3 glyph 3 and delete.tool delete mode 1. snap.vertex adds bit 2 to the default
    // mask 4, giving 6. The unknown command is ignored. takeFirst also checks each first value in
    // emission order.
    void commandsReportThroughThePanelSignals()
    {
        ControlPanel panel;
        panel.SetEditingControlsEnabled(true);
        QSignalSpy modes(&panel, &ControlPanel::SnapModeChanged);
        QSignalSpy objects(&panel, &ControlPanel::EditObjectChanged);
        QSignalSpy glyphs(&panel, &ControlPanel::CursorGlyphChanged);
        QSignalSpy deletes(&panel, &ControlPanel::DeleteModeChanged);
        QSignalSpy elements(&panel, &ControlPanel::SnapElementsChanged);
        panel.ApplyCommand(QStringLiteral("snap.plane"));
        panel.ApplyCommand(QStringLiteral("object.arc"));
        panel.ApplyCommand(QStringLiteral("object.polygonFromPolylines"));
        panel.ApplyCommand(QStringLiteral("cursor.glyph.3"));
        panel.ApplyCommand(QStringLiteral("delete.tool"));
        panel.ApplyCommand(QStringLiteral("snap.vertex"));
        panel.ApplyCommand(QStringLiteral("no.such-command"));
        QCOMPARE(modes.takeFirst().at(0).toInt(), 2);
        QCOMPARE(objects.takeFirst().at(0).toInt(), 7);
        QCOMPARE(objects.takeFirst().at(0).toInt(), 9);
        QCOMPARE(glyphs.takeFirst().at(0).toInt(), 3);
        QCOMPARE(deletes.takeFirst().at(0).toInt(), 1);
        QCOMPARE(elements.takeFirst().at(0).toInt(), 6);
    }
    void vertexToolCommandsArmAndDisarm()
    {
        ControlPanel panel;
        QSignalSpy deletes(&panel, &ControlPanel::DeleteModeChanged);
        // With editing disabled, delete.tool is ignored while delete.selection still emits 0.
        auto* tool = panel.findChild<QRadioButton*>("panel.delete.tool");
        // View mode: the tool does nothing, deleting the selection still
        // reports.
        panel.ApplyCommand("delete.tool");
        QCOMPARE(deletes.count(), 0);
        panel.ApplyCommand("delete.selection");
        QCOMPARE(deletes.takeFirst().first().toInt(), 0);

        // In edit mode delete.tool toggles. The first call checks the tool and emits 1; the second
        // emits -1 and leaves both delete radios unchecked.
        panel.SetEditingControlsEnabled(true);
        panel.ApplyCommand("delete.tool");
        QVERIFY(tool->isChecked());
        panel.ApplyCommand("delete.tool");
        QCOMPARE(deletes.takeFirst().first().toInt(), 1);
        QCOMPARE(deletes.takeFirst().first().toInt(), -1);
        QVERIFY(!tool->isChecked());
        QVERIFY(!panel.findChild<QRadioButton*>("panel.delete.selection")->isChecked());

        // The main window's arming is silent.
        QSignalSpy moves(&panel, &ControlPanel::MoveModeChanged);
        // ArmMoveTool and DisarmMoveTool only check and uncheck the radio, without
        // MoveModeChanged.
        panel.ArmMoveTool();
        QVERIFY(panel.findChild<QRadioButton*>("panel.move.vertex")->isChecked());
        panel.DisarmMoveTool();
        QVERIFY(!panel.findChild<QRadioButton*>("panel.move.vertex")->isChecked());
        QCOMPARE(moves.count(), 0);

        // Attribute editing toggles even in view mode.
        panel.SetEditingControlsEnabled(false);
        QSignalSpy attributes(&panel, &ControlPanel::EditAttributesEnabledChanged);
        panel.ApplyCommand("edit.attributes");
        QCOMPARE(attributes.count(), 1);
        QVERIFY(attributes.first().first().toBool());
    }

    void drawObjectCommandsFollowTheSink()
    {
        ControlPanel panel;
        panel.SetEditingControlsEnabled(true);
        QSignalSpy refused(&panel, &ControlPanel::DisallowedDrawKindAttempted);
        QSignalSpy objects(&panel, &ControlPanel::EditObjectChanged);
        QSignalSpy elements(&panel, &ControlPanel::SnapElementsChanged);
        // With allowed kinds set to 1, commands for other kinds emit DisallowedDrawKindAttempted
        // with their kind bit instead of EditObjectChanged; object.rectangle reports
        // DrawKindPolygon.
        panel.SetAllowedDrawKinds(1);
        panel.ApplyCommand("object.polygon-auto");
        panel.ApplyCommand("object.rectangle");
        QCOMPARE(refused.count(), 2);
        QCOMPARE(refused.at(0).first().value<ControlPanel::DrawKindBit>(), ControlPanel::DrawKindPolygonAuto);
        QCOMPARE(refused.at(1).first().value<ControlPanel::DrawKindBit>(), ControlPanel::DrawKindPolygon);
        QCOMPARE(objects.count(), 0);

        // The first Polyline after another object turns on line snapping.
        panel.ApplyCommand("object.polyline");
        QCOMPARE(objects.takeFirst().first().toInt(), 1);
        QCOMPARE(elements.count(), 1);
        QCOMPARE(panel.GetSnapElements(), 5);
        panel.ApplyCommand("object.polyline");
        QCOMPARE(objects.takeFirst().first().toInt(), 1);
        QCOMPARE(elements.count(), 1);

        // A point sink unchecks Polyline silently and enables only Point.
        panel.SetAllowedDrawKinds(8);
        QVERIFY(!panel.findChild<QRadioButton*>("panel.object.polyline")->isChecked());
        QVERIFY(panel.findChild<QRadioButton*>("panel.object.point")->isEnabled());
        QVERIFY(!panel.findChild<QRadioButton*>("panel.object.arc")->isEnabled());
        QCOMPARE(objects.count(), 0);
        // SetDrawObject(0) checks Point and -1 clears it, both silently.
        panel.SetDrawObject(0);
        QVERIFY(panel.findChild<QRadioButton*>("panel.object.point")->isChecked());
        panel.SetDrawObject(-1);
        QVERIFY(!panel.findChild<QRadioButton*>("panel.object.point")->isChecked());
        QCOMPARE(objects.count(), 0);
    }

    void snapAndSelectCommands()
    {
        ControlPanel panel;
        QSignalSpy modes(&panel, &ControlPanel::SnapModeChanged);
        QSignalSpy elements(&panel, &ControlPanel::SnapElementsChanged);
        QSignalSpy kinds(&panel, &ControlPanel::SelectKindChanged);
        // None of these four commands emits here. snap.3d is already the default mode, and terrain
        // stays checked because it is the only snap element.
        panel.ApplyCommand("snap.3d");
        panel.ApplyCommand("snap.terrain");
        panel.ApplyCommand("select.any");
        panel.ApplyCommand("vec.union");
        QCOMPARE(modes.count() + elements.count() + kinds.count(), 0);
        QVERIFY(panel.findChild<QCheckBox*>("snap.element.terrain")->isChecked());

        auto* point = panel.findChild<QRadioButton*>("panel.select.point");
        // 7 and -1 leave Point unchecked; 1 checks it. Like DisarmSelectKind, these calls stay
        // silent; only the real click emits SelectKindChanged.
        panel.SetSelectKind(7);
        panel.SetSelectKind(-1);
        QVERIFY(!point->isChecked());
        panel.SetSelectKind(1);
        QVERIFY(point->isChecked());
        panel.DisarmSelectKind();
        QVERIFY(!point->isChecked());
        QCOMPARE(kinds.count(), 0);
        point->click();
        QCOMPARE(kinds.takeFirst().first().toInt(), 1);
    }
};

KORVANE_TEST(ControlPanelTest)

#include "ControlPanelTest.moc"
