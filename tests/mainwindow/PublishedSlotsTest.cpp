#include "WindowFixture.h"

#include "core/LodStatistics.h"
#include "core/StateSnapshot.h"
#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

// Session replay and the MCP tools reach these slots by name, so a renamed
// slot would be skipped silently: each is invoked by name here.
class PublishedSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void pointPickedIsPassedOn()
    {
        const auto window = MakeWindow();
        QSignalSpy picked(window.get(), &MainWindow::PointPicked);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnPointPicked", Q_ARG(double, 1.0), Q_ARG(double, 2.5),
                                          Q_ARG(double, -3.0)));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(1).toDouble(), 2.5);
    }

    void mouseCoordinatesReachTheStatusBar()
    {
        const auto window = MakeWindow();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnMouseWorldCoordinates", Q_ARG(double, 10.0),
                                          Q_ARG(double, 20.0), Q_ARG(double, 30.0), Q_ARG(QString, "LAS")));
        QLabel* coordinates = nullptr;
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("X=10.000  Y=20.000  Z=30.000 (LAS)"))
                coordinates = label;
        }
        QVERIFY(coordinates);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnMouseWorldCoordinatesCleared"));
        QCOMPARE(coordinates->text(), QString());
    }

    void levelOfDetailAvailabilityFollowsTheClouds()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        QAction* boxes = Find(window.get(), "tests.octree-boxes");
        QVERIFY(QMetaObject::invokeMethod(window.get(), "SetLodControlsAvailable", Q_ARG(bool, true)));
        QVERIFY(panel->AreLodControlsAvailable());
        boxes->setChecked(true);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "SetLodControlsAvailable", Q_ARG(bool, false)));
        QVERIFY(!panel->AreLodControlsAvailable());
        QVERIFY(!boxes->isChecked());
        // Both stay disabled until their dialogs and the viewport exist.
        QVERIFY(!boxes->isEnabled());
        QVERIFY(!Find(window.get(), "settings.appearance")->isEnabled());
    }

    void levelOfDetailStatisticsGoToThePanel()
    {
        const auto window = MakeWindow();
        LodStatisticsGL stats;
        stats.nodes = 12;
        stats.gpuPoints = 345678;
        stats.budgetPercent = 4.25f;
        window->OnLodStatisticsGLUpdated(stats);
        auto* label = window->findChild<QLabel*>(QStringLiteral("panel.appearance.lod-stats"));
        QCOMPARE(label->text(), QStringLiteral("Nodes: 12\nPoints: 345678\nBudget: 4.3%"));
    }

    void sessionSnapshotStartsInViewMode()
    {
        const auto window = MakeWindow();
        StateSnapshot snapshot;
        snapshot.eventIndex = 99;
        window->BuildPhase1SessionSnapshot(snapshot, 4);
        QCOMPARE(snapshot.eventIndex, 4);
        QCOMPARE(snapshot.mode, QStringLiteral("view"));
    }
};

KORVANE_TEST(PublishedSlotsTest)

#include "PublishedSlotsTest.moc"
