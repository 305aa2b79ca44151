#include "WindowFixture.h"

#include "analysis/HeightProfileDock.h"
#include "core/FindObjectByName.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// The caption labels of the labelled tool-bar rows, by tool-bar name.
QMap<QString, QLabel*> Captions(MainWindow& window)
{
    QMap<QString, QLabel*> captions;
    for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (QLabel* label = bar->findChild<QLabel*>())
            captions.insert(bar->objectName(), label);
    }
    return captions;
}

LayerTable TwoLayers()
{
    LayerTable table;
    table.Add({QStringLiteral("Curb"), 2, 110, QColor(Qt::red)});
    table.Add({QStringLiteral("Tree"), 1, 205, QColor(Qt::green)});
    return table;
}

} // namespace

class ShellBehaviourTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void snapRadiusCaptionNeedsMoreThan919Pixels()
    {
        const auto window = MakeWindow();
        QLabel* caption = StatusLabel(*window, QStringLiteral("Snap radius:"));
        QVERIFY(caption);
        window->statusBar()->resize(919, window->statusBar()->height());
        QVERIFY(!caption->isVisibleTo(window->statusBar()));
        window->statusBar()->resize(920, window->statusBar()->height());
        QVERIFY(caption->isVisibleTo(window->statusBar()));
    }

    void coordinatesShowThreeDecimalsAndTheDepthSource()
    {
        const auto window = MakeWindow();
        window->OnMouseWorldCoordinates(1.5, -2.0, 3.25, QString());
        QLabel* label = StatusLabel(*window, QStringLiteral("X=1.500  Y=-2.000  Z=3.250"));
        QVERIFY(label);
        window->OnMouseWorldCoordinates(512345.1234, 0.0, -7.0, QStringLiteral("terrain"));
        QCOMPARE(label->text(), QStringLiteral("X=512345.123  Y=0.000  Z=-7.000 (terrain)"));
        window->OnMouseWorldCoordinatesCleared();
        QCOMPARE(label->text(), QString());
    }

    void snapRadiusSliderAndPanelFollowEachOther()
    {
        const auto window = MakeWindow();
        auto* slider = Find<QSlider>(window.get(), "statusbar.snap-radius");
        auto* panel = window->findChild<ControlPanel*>();
        QCOMPARE(slider->value(), panel->GetSnapRadiusPx());
        slider->setValue(30);
        QCOMPARE(panel->GetSnapRadiusPx(), 30);
        QVERIFY(StatusLabel(*window, QStringLiteral("30 px")));
        panel->ApplySnapRadiusPx(100);
        QCOMPARE(slider->value(), 64);
        QVERIFY(StatusLabel(*window, QStringLiteral("64 px")));
    }

    void stereoComboAndPanelFollowEachOther()
    {
        const auto window = MakeWindow();
        auto* combo = Find<QComboBox>(window.get(), "rendering.stereo-mode");
        auto* panel = window->findChild<ControlPanel*>();
        QCOMPARE(combo->count(), 8);
        QCOMPARE(combo->itemText(7), QStringLiteral("Active Polarization"));
        combo->setCurrentIndex(3);
        QCOMPARE(panel->StereoMode(), 3);
        panel->SetStereoMode(5);
        QCOMPARE(combo->currentIndex(), 5);
    }

    void snapElementButtonsReadTheMaskBack()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        QAction* terrain = Find(window.get(), "snap.terrain");
        QAction* las = Find(window.get(), "snap.vertex");
        QCOMPARE(panel->GetSnapElements(), 4);
        // The panel never lets the mask go empty: the last element stays on.
        terrain->trigger();
        QVERIFY(terrain->isChecked());
        QCOMPARE(panel->GetSnapElements(), 4);
        // Elements are independent of each other.
        las->trigger();
        QVERIFY(las->isChecked());
        QVERIFY(terrain->isChecked());
        QCOMPARE(panel->GetSnapElements(), 6);
        terrain->trigger();
        QVERIFY(!terrain->isChecked());
        QCOMPARE(panel->GetSnapElements(), 2);
        // Snap modes exclude each other and follow the panel.
        Find(window.get(), "snap.2d")->trigger();
        QCOMPARE(panel->SnapMode(), 0);
        QVERIFY(!Find(window.get(), "snap.3d")->isChecked());
        panel->ApplyCommand(QStringLiteral("snap.plane"));
        QVERIFY(Find(window.get(), "snap.plane")->isChecked());
        QVERIFY(!Find(window.get(), "snap.2d")->isChecked());
    }

    void perpendicularSnapAndOrthoBoxMirrorEachOther()
    {
        const auto window = MakeWindow();
        QAction* perpendicular = Find(window.get(), "snap.perpendicular");
        auto* box = Find<QCheckBox>(window.get(), "statusbar.ortho");
        perpendicular->setChecked(true);
        QVERIFY(box->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("snap/perpendicularArmed")).toBool(), true);
        box->click();
        QVERIFY(!perpendicular->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("snap/perpendicularArmed")).toBool(), false);

        // The stored choice comes back with the next window.
        QSettings().setValue(QStringLiteral("snap/perpendicularArmed"), true);
        auto window2 = std::make_unique<MainWindow>();
        QVERIFY(Find(window2.get(), "snap.perpendicular")->isChecked());
        QVERIFY(Find<QCheckBox>(window2.get(), "statusbar.ortho")->isChecked());
    }

    void toolBarCaptionsFollowNamesAndOrientation()
    {
        const auto window = MakeWindow();
        const auto captions = Captions(*window);
        QCOMPARE(captions.keys(), (QStringList{"DrawingToolBar", "FencesToolBar", "NavigationToolBar",
                                               "ProfileToolBar", "RenderingToolBar", "SelectToolBar", "SnapToolBar"}));
        for (QLabel* caption : captions)
            QVERIFY(caption->isVisibleTo(window.get()));
        window->SetToolbarNamesVisible(false);
        for (QLabel* caption : captions)
            QVERIFY(!caption->isVisibleTo(window.get()));
        window->SetToolbarNamesVisible(true);

        auto* snap = Find<QToolBar>(window.get(), "SnapToolBar");
        window->addToolBar(Qt::LeftToolBarArea, snap);
        QCOMPARE(snap->orientation(), Qt::Vertical);
        QVERIFY(!captions["SnapToolBar"]->isVisibleTo(window.get()));
        window->addToolBar(Qt::TopToolBarArea, snap);
        QVERIFY(captions["SnapToolBar"]->isVisibleTo(window.get()));
    }

    // Mistyped stored switches fall back to their defaults.
    void storedSwitchesFallBackWhenMistyped()
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("snap/perpendicularArmed"), QStringLiteral("maybe"));
        settings.setValue(QStringLiteral("ui/toolbarNamesVisible"), QStringLiteral("nope"));
        // Shown wide enough for every caption; a tool bar hides what does not fit.
        const auto build = [] {
            auto window = std::make_unique<MainWindow>();
            window->resize(2400, 800);
            window->show();
            return window;
        };
        auto window = build();
        QVERIFY(!Find(window.get(), "snap.perpendicular")->isChecked());
        for (QLabel* caption : Captions(*window))
            QVERIFY(caption->isVisibleTo(window.get()));

        settings.setValue(QStringLiteral("ui/toolbarNamesVisible"), false);
        window = build();
        for (QLabel* caption : Captions(*window))
            QVERIFY(!caption->isVisibleTo(window.get()));
    }

    void floatingViewportLeavesAPlaceholderUntilDocked()
    {
        const auto window = MakeWindow();
        QDockWidget* viewport = window->ViewportDock();
        QVERIFY(viewport);
        QVERIFY(!window->centralWidget());
        viewport->setFloating(true);
        window->SyncFloatingViewportPlaceholder();
        QCoreApplication::processEvents();
        QWidget* placeholder = window->centralWidget();
        QVERIFY(placeholder);
        QCOMPARE(placeholder->objectName(), QStringLiteral("viewport-floating-placeholder"));
        QCOMPARE(window->findChildren<QWidget*>(QStringLiteral("viewport-floating-placeholder")).size(), 1);
        QCOMPARE(Find<QLabel>(window.get(), "viewport-floating-placeholder.label")->text(),
                 QStringLiteral("The 3D viewport is in a separate window."));

        Find<QPushButton>(window.get(), "viewport-floating-placeholder.redock")->click();
        QVERIFY(!viewport->isFloating());
        QTRY_VERIFY(!window->findChild<QWidget*>(QStringLiteral("viewport-floating-placeholder")));
        QVERIFY(!window->centralWidget());
    }

    void profileColourGoesToAnOpenProjectOnly()
    {
        const auto window = MakeWindow();
        auto* dock = window->findChild<HeightProfileDock*>();
        auto* project = window->findChild<ProjectDocument*>();
        const QColor before = project->ProfileBackgroundColor();
        emit dock->backgroundColorChanged(QColor(Qt::darkBlue));
        QCOMPARE(project->ProfileBackgroundColor(), before);

        project->SetProfileBackgroundColor(QColor(Qt::darkGreen));
        QCOMPARE(dock->BackgroundColor(), QColor(Qt::darkGreen));
    }

    void layerComboOffersTheCatalogAndRepairsTheCurrentLayer()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* project = window->findChild<ProjectDocument*>();
        auto* panel = window->findChild<ControlPanel*>();
        auto* combo = Find<QComboBox>(window.get(), "statusbar.layer-combo");

        window->PopulateLayerCombo();
        QVERIFY(!combo->isVisibleTo(window.get()));

        QString error;
        QCOMPARE(project->Create(QStringLiteral("site"), MakeTempDir(dir), TwoLayers(), {}, {}, &error),
                 ProjectDocument::CreateResult::Created);
        project->SetCurrentLayerCode(999);
        QSignalSpy layerChanges(panel, &ControlPanel::CurrentLayerChanged);
        window->PopulateLayerCombo();
        QVERIFY(combo->isVisibleTo(window.get()));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("205 — Tree"));
        QCOMPARE(combo->itemData(1, Qt::UserRole + 1).toInt(), 1);
        QCOMPARE(project->CurrentLayerCode(), 110);
        QCOMPARE(combo->currentData().toInt(), 110);
        QCOMPARE(panel->CurrentLayer(), 110);
        QCOMPARE(layerChanges.count(), 0);
    }

    // "mcp/enabled" is stored, and the server follows it.
    void mcpSwitchIsStored()
    {
        QSettings().setValue(QStringLiteral("mcp/enabled"), QStringLiteral("maybe"));
        QSettings().setValue(QStringLiteral("mcp/port"), 0);
        auto window = std::make_unique<MainWindow>();
        QAction* enabled = Find(window.get(), "settings.mcp-enabled");
        QVERIFY(!enabled->isChecked());
        enabled->trigger();
        QCOMPARE(QSettings().value(QStringLiteral("mcp/enabled")).toBool(), true);
        QVERIFY(Find(window.get(), "settings.mcp-status")->text().startsWith("Status: listening on 127.0.0.1:"));
        QSettings().remove(QStringLiteral("mcp"));
    }
};

KORVANE_TEST(ShellBehaviourTest)

#include "ShellBehaviourTest.moc"
