#include "analysis/EdgeDetectionDock.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <cmath>

using namespace korvane;

namespace {

template <typename T>
T* Find(QWidget* root, const char* name)
{
    auto* child = root->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// Checks the four buttons, their default state and the pause text.
struct ButtonRow {
    bool start, pause, cancel, accept, startDefault;
    const char* pauseText;
};

} // namespace

class EdgeDetectionDockTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void startsFromDefaultsWithoutStoredSettings()
    {
        EdgeDetectionDock dock;
        QCOMPARE(dock.objectName(), QStringLiteral("dock.edge-detection"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Edge Detection"));
        auto* kind = Find<QComboBox>(&dock, "edge.type");
        QCOMPARE(kind->currentText(), QStringLiteral("Sidewalk Edge"));
        QCOMPARE(Find<QDoubleSpinBox>(&dock, "edge.search-width")->value(), 2.0);
        QCOMPARE(Find<QDoubleSpinBox>(&dock, "edge.spacing")->text(), QStringLiteral("Auto"));
        QCOMPARE(Find<QDoubleSpinBox>(&dock, "edge.tolerance")->text(), QStringLiteral("0.020 m"));
        auto* separation = Find<QSpinBox>(&dock, "edge.min-separation");
        QCOMPARE(separation->value(), 10);
        QVERIFY(separation->isHidden());
        QVERIFY(dock.ShowProfileCircles());
        QCOMPARE(dock.StatusText(), QStringLiteral("Draw a guide polyline along the edge, then click it."));
        const EdgeDetectionParams params = dock.Parameters();
        QCOMPARE(params.kind, std::int32_t(SidewalkEdge));
        QCOMPARE(params.minSeparation, 0.1);

        // The list order differs from the values; texts and tips follow the values.
        const struct {
            const char* text;
            EdgeKind kind;
        } items[] = {{"Sidewalk Edge", SidewalkEdge}, {"Road Edge", RoadEdge},
                     {"Road Shoulder", RoadShoulder}, {"Rail Head", RailHead},
                     {"Wires", Wires},                {"Multiple Edges Detection", MultipleEdges}};
        QCOMPARE(kind->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(kind->itemText(i), QString::fromUtf8(items[i].text));
            QCOMPARE(kind->itemData(i).toInt(), int(items[i].kind));
            QVERIFY(!kind->itemData(i, Qt::ToolTipRole).toString().isEmpty());
        }
        QVERIFY(kind->itemData(3, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Top centre of one rail")));
    }

    void storedSettingsAreReadBack()
    {
        const struct {
            int type;
            double searchWidth;
            const char* kindText;
            double radius;
        } cases[] = {{3, 0.0, "Rail Head", 1.0},
                     {9, 0.0, "Sidewalk Edge", 2.0},
                     {5, 4.5, "Wires", 4.5},
                     {1, 20.0, "Road Edge", 10.0}}; // clamped by the box
        for (const auto& c : cases) {
            QSettings settings;
            settings.clear();
            settings.setValue(QStringLiteral("edgeDetection/type"), c.type);
            settings.setValue(QStringLiteral("edgeDetection/searchWidth"), c.searchWidth);
            settings.setValue(QStringLiteral("edgeDetection/minSeparation"), 0.25);
            settings.setValue(QStringLiteral("edgeDetection/showProfileCircles"), false);
            settings.sync();
            EdgeDetectionDock dock;
            QSignalSpy changes(&dock, &EdgeDetectionDock::ParametersChanged);
            QCOMPARE(Find<QComboBox>(&dock, "edge.type")->currentText(), QString::fromUtf8(c.kindText));
            QCOMPARE(Find<QDoubleSpinBox>(&dock, "edge.search-width")->value(), c.radius);
            QCOMPARE(Find<QSpinBox>(&dock, "edge.min-separation")->value(), 25);
            QVERIFY(!dock.ShowProfileCircles());
            QTest::qWait(450); // loading settles nothing
            QCOMPARE(changes.count(), 0);
        }
    }

    void changingTheKindResetsTheRadiusAtOnce()
    {
        EdgeDetectionDock dock;
        auto* radius = Find<QDoubleSpinBox>(&dock, "edge.search-width");
        radius->setValue(5.0);
        QSignalSpy changes(&dock, &EdgeDetectionDock::ParametersChanged);
        auto* kind = Find<QComboBox>(&dock, "edge.type");
        kind->setCurrentIndex(kind->findData(int(RailHead)));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(radius->value(), 1.0);
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/type")).toInt(), int(RailHead));
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/searchWidth")).toDouble(), 1.0);
        QTest::qWait(450); // the typed radius left no timer behind
        QCOMPARE(changes.count(), 1);

        auto* separation = Find<QSpinBox>(&dock, "edge.min-separation");
        kind->setCurrentIndex(kind->findData(int(MultipleEdges)));
        QVERIFY(!separation->isHidden());
        QCOMPARE(dock.Parameters().kind, std::int32_t(MultipleEdges));
        kind->setCurrentIndex(kind->findData(int(Wires)));
        QVERIFY(separation->isHidden());
    }

    void aBurstOfEditsSettlesOnce()
    {
        EdgeDetectionDock dock;
        auto* radius = Find<QDoubleSpinBox>(&dock, "edge.search-width");
        QSignalSpy changes(&dock, &EdgeDetectionDock::ParametersChanged);
        QElapsedTimer clock;
        for (double value : {0.5, 0.6, 0.7}) {
            radius->setValue(value);
            clock.start();
            QTest::qWait(50);
        }
        QCOMPARE(changes.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 2000);
        QVERIFY(clock.elapsed() >= 390);
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/searchWidth")).toDouble(), 0.7);
        QTest::qWait(450);
        QCOMPARE(changes.count(), 1);

        Find<QSpinBox>(&dock, "edge.min-separation")->setValue(10);
        Find<QSpinBox>(&dock, "edge.min-separation")->setValue(35);
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 2000);
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/minSeparation")).toDouble(), 0.35);
        QCOMPARE(dock.Parameters().minSeparation, 0.35);
    }

    void startSettlesPendingEditsFirst()
    {
        EdgeDetectionDock dock;
        dock.SetState(EdgeDetectionDock::Ready);
        QStringList order;
        connect(&dock, &EdgeDetectionDock::ParametersChanged, this, [&] { order << QStringLiteral("params"); });
        connect(&dock, &EdgeDetectionDock::StartClicked, this, [&] { order << QStringLiteral("start"); });
        Find<QDoubleSpinBox>(&dock, "edge.tolerance")->setValue(0.05);
        QTest::qWait(100);
        Find<QPushButton>(&dock, "edge.start")->click();
        QCOMPARE(order, (QStringList{QStringLiteral("params"), QStringLiteral("start")}));
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/tolerance")).toDouble(), 0.05);
        QTest::qWait(450);
        QCOMPARE(order.size(), 2);
    }

    void buttonsFollowTheState()
    {
        const struct {
            EdgeDetectionDock::State state;
            ButtonRow row;
        } cases[] = {
            {EdgeDetectionDock::Idle, {false, false, false, false, false, "Pause"}},
            {EdgeDetectionDock::Ready, {true, false, true, false, true, "Pause"}},
            {EdgeDetectionDock::Running, {false, true, true, false, false, "Pause"}},
            {EdgeDetectionDock::Paused, {false, true, true, true, false, "Continue"}},
            {EdgeDetectionDock::Finished, {false, false, true, true, false, "Pause"}},
        };
        EdgeDetectionDock dock;
        auto* start = Find<QPushButton>(&dock, "edge.start");
        auto* pause = Find<QPushButton>(&dock, "edge.pause");
        auto* cancel = Find<QPushButton>(&dock, "edge.cancel");
        auto* accept = Find<QPushButton>(&dock, "edge.accept");
        auto* progress = Find<QProgressBar>(&dock, "edge.progress");
        QSignalSpy starts(&dock, &EdgeDetectionDock::StartClicked);
        QSignalSpy pauses(&dock, &EdgeDetectionDock::PauseClicked);
        QSignalSpy continues(&dock, &EdgeDetectionDock::ContinueClicked);
        for (const auto& c : cases) {
            dock.SetProgress(1, 2, 0, 0, 0, 0, 0, false, QStringLiteral("x"));
            dock.SetState(c.state);
            QCOMPARE(start->isEnabled(), c.row.start);
            QCOMPARE(pause->isEnabled(), c.row.pause);
            QCOMPARE(cancel->isEnabled(), c.row.cancel);
            QCOMPARE(accept->isEnabled(), c.row.accept);
            QCOMPARE(start->isDefault(), c.row.startDefault);
            QCOMPARE(accept->isDefault(), !c.row.startDefault);
            QCOMPARE(pause->text(), QString::fromLatin1(c.row.pauseText));
            const bool resets = c.state == EdgeDetectionDock::Idle || c.state == EdgeDetectionDock::Ready;
            QCOMPARE(progress->value(), resets ? 0 : 50);

            // The handlers check the state as well as the buttons do.
            const int startsBefore = starts.count();
            QMetaObject::invokeMethod(start, "clicked", Q_ARG(bool, false));
            QCOMPARE(starts.count() - startsBefore, c.state == EdgeDetectionDock::Ready ? 1 : 0);
            const int pausesBefore = pauses.count();
            const int continuesBefore = continues.count();
            QMetaObject::invokeMethod(pause, "clicked", Q_ARG(bool, false));
            QCOMPARE(pauses.count() - pausesBefore, c.state == EdgeDetectionDock::Running ? 1 : 0);
            QCOMPARE(continues.count() - continuesBefore, c.state == EdgeDetectionDock::Paused ? 1 : 0);
        }
        QSignalSpy cancels(&dock, &EdgeDetectionDock::CancelClicked);
        QSignalSpy accepts(&dock, &EdgeDetectionDock::AcceptClicked);
        cancel->click();
        accept->click();
        QCOMPARE(cancels.count(), 1);
        QCOMPARE(accepts.count(), 1);
    }

    void progressFillsTheBarAndStatus()
    {
        EdgeDetectionDock dock;
        auto* progress = Find<QProgressBar>(&dock, "edge.progress");
        dock.SetState(EdgeDetectionDock::Running);
        dock.SetProgress(0, 0, 0, 0, 0, 25.0, 0.0, true, QString());
        QCOMPARE(progress->value(), 0);
        QCOMPARE(dock.StatusText(), QStringLiteral("Profiles: 0 / 0 — edge found in 0 %, bridged 0\n"
                                                   "Processing — the end of the line may still adjust."));

        dock.SetProgress(50, 200, 37, 4, 3, 25.0, 0.8, true, QString());
        QCOMPARE(progress->value(), 25);
        QCOMPARE(dock.StatusText(),
                 QStringLiteral("Profiles: 50 / 200 — edge found in 74 %, bridged 4\n"
                                "Profile spacing: every 0.80 m (Auto; closer on bends)\n"
                                "3 profiles too sparse (this edge type needs at least 25 points/m²).\n"
                                "Processing — the end of the line may still adjust."));

        dock.SetState(EdgeDetectionDock::Finished);
        dock.SetProgress(1, 8, 1, 0, 0, 25.0, 1.25, false, QString());
        QCOMPARE(progress->value(), 13); // 12.5 rounds up
        QCOMPARE(dock.StatusText(), QStringLiteral("Profiles: 1 / 8 — edge found in 100 %, bridged 0\n"
                                                   "Profile spacing: every 1.25 m (closer on bends)"));

        dock.SetProgress(3, 4, 1, 0, 0, 0.0, 0.0, false, QStringLiteral("Reading the point cloud along the guide…"));
        QCOMPARE(progress->value(), 75);
        QCOMPARE(dock.StatusText(), QStringLiteral("Reading the point cloud along the guide…"));
    }

    void profileCirclesToggleIsStoredAndReported()
    {
        EdgeDetectionDock dock;
        QSignalSpy toggles(&dock, &EdgeDetectionDock::ProfileCirclesVisibilityChanged);
        QSignalSpy changes(&dock, &EdgeDetectionDock::ParametersChanged);
        Find<QCheckBox>(&dock, "edge.show-profile-circles")->click();
        QCOMPARE(toggles.count(), 1);
        QCOMPARE(toggles.at(0).at(0).toBool(), false);
        QCOMPARE(QSettings().value(QStringLiteral("edgeDetection/showProfileCircles")).toBool(), false);
        QCOMPARE(changes.count(), 0);
        // Not part of the saved parameters.
        QSettings().remove(QStringLiteral("edgeDetection/showProfileCircles"));
        dock.SaveSettings();
        QVERIFY(!QSettings().contains(QStringLiteral("edgeDetection/showProfileCircles")));
    }

    void closingReportsClosed()
    {
        QMainWindow window;
        auto* dock = new EdgeDetectionDock(&window);
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        window.show();
        QSignalSpy closed(dock, &EdgeDetectionDock::Closed);
        dock->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!dock->isVisible());
    }
};

KORVANE_TEST(EdgeDetectionDockTest)
#include "EdgeDetectionDockTest.moc"
