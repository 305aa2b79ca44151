#include "panels/ControlPanel.h"
#include "support/TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvane;

class ControlPanelTest : public QObject
{
    Q_OBJECT

private slots:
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
        panel.ApplySnapElements(1);
        QSignalSpy changed(&panel, &ControlPanel::SnapElementsChanged);
        panel.ApplySnapElements(mask);
        QCOMPARE(panel.GetSnapElements(), kept);
        QCOMPARE(changed.count(), kept == 1 ? 0 : 1);
    }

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
        panel.SetStereoMode(8);
        panel.SetStereoMode(-1);
        panel.SetStereoMode(7);
        QCOMPARE(panel.StereoMode(), 7);
        QCOMPARE(changed.count(), 1);
    }

    void commandsReportThroughThePanelSignals()
    {
        ControlPanel panel;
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
};

KORVANE_TEST(ControlPanelTest)

#include "ControlPanelTest.moc"
