/*
 * Drives a MainWindow through its shell behaviour: the status-bar layout in several language,
 * project and drawing states, and the coordinate readout. It also covers the two-way links between
 * toolbar or status-bar controls and the ControlPanel, toolbar captions, switches read back from
 * QSettings, the floating-viewport placeholder, the profile colour and the layer combo. Windows
 * come from MakeWindow or straight from std::make_unique<MainWindow>. Almost every check finds its
 * widget or action by object name, so those names are part of what is tested. Stored settings
 * persist between windows, which is why the tests that use them set or clear them first.
 */
#include "WindowFixture.h"

#include "analysis/HeightProfileDock.h"
#include "core/PendingEdits.h"
#include "core/FindObjectByName.h"
#include "mainwindow/statusbar/ElidingLabel.h"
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
    // Scans only the window's direct tool-bar children and keeps the first QLabel under each. Tool
    // bars without a label are left out, so the map's keys are exactly the tool bars that carry a
    // caption.
    QMap<QString, QLabel*> captions;
    for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (QLabel* label = bar->findChild<QLabel*>())
            captions.insert(bar->objectName(), label);
    }
    return captions;
}

// The third value of each entry is the layer code the combo shows (110, 205). The second comes
// back as the item's Qt::UserRole + 1 data, as the layer-combo test checks.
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

    // Whatever else the status bar shows at the default window size, the
    // armed tool and the snap elements show whole and no field lies on
    // another: the "Snap radius:" caption gives way first (and never shows at
    // 919 px or less), then the long form of the unsaved count, whose tool
    // tip keeps the sentence.
    void statusBarKeepsToolAndSnapWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("drawing");
        QTest::addColumn<int>("unsaved");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<bool>("layerWhole"); // the layer combo shows the whole name
        // Only the row without a project expects the "Snap radius:" caption to fit. The rows
        // without a project and in Romanian do not expect the layer name to show whole.
        QTest::newRow("no project") << QString() << false << false << 0 << true << false;
        QTest::newRow("viewing a project") << QString() << true << false << 0 << false << true;
        QTest::newRow("drawing with unsaved features") << QString() << true << true << 3 << false << true;
        QTest::newRow("drawing in Romanian") << QStringLiteral("ro") << true << true << 12 << false << false;
    }
    void statusBarKeepsToolAndSnapWhole()
    {
        QFETCH(QString, language);
        QFETCH(bool, project);
        QFETCH(bool, drawing);
        QFETCH(int, unsaved);
        QFETCH(bool, caption);
        QFETCH(bool, layerWhole);
        // An empty language builds the default window, whose armed-tool text starts with "Draw".
        const auto window = MakeWindow(language);
        QTemporaryDir dir;
        if (project) {
            QVERIFY(CreateSiteProject(*window, MakeTempDir(dir),
                                      {{QStringLiteral("Building outline"), 0x06, 10, QColor(Qt::red)},
                                       {QStringLiteral("Road edge"), 0x02, 30, QColor(Qt::blue)}}));
        }
        if (drawing) {
            QAbstractButton* polyline = ToolBarButton(*window, "DrawingToolBar", "object.polyline");
            QVERIFY(polyline && polyline->isEnabled());
            QTest::mouseClick(polyline, Qt::LeftButton);
        }
        // Each fake polyline is on layer 10 with two 3D vertices, (0,0,0) and (1,i,0). The lines
        // are pushed straight into the pending drawings, and ShowUnsavedFeatures then refreshes
        // the count label.
        for (int i = 0; i < unsaved; ++i) {
            PendingPolyline line;
            line.layerCode = 10;
            line.coords = {0.0, 0.0, 0.0, 1.0, double(i), 0.0};
            window->PendingDrawings().polylines.push_back(line);
        }
        window->ShowUnsavedFeatures();
        // The layout expectations below hold only at this default size, so the size is asserted
        // rather than assumed.
        QCOMPARE(window->size(), QSize(1280, 800));

        auto* bar = Find<QWidget>(window.get(), "statusbar.container");
        const QList<ElidingLabel*> indicators = bar->findChildren<ElidingLabel*>();
        // The armed tool and the snap elements are the only two ElidingLabels; the first holds the
        // tool text.
        QCOMPARE(indicators.size(), 2);
        // A label counts as whole when it is visible, non-empty and its contents rect is at least
        // as wide as its text's advance, meaning it has not had to elide.
        const auto whole = [&indicators] {
            for (const ElidingLabel* label : indicators) {
                if (label->text().isEmpty() || !label->isVisible()
                    || label->contentsRect().width() < label->fontMetrics().horizontalAdvance(label->text()))
                    return false;
            }
            return true;
        };
        // QTRY waits for the layout to settle. On failure, both texts are printed side by side.
        QTRY_VERIFY2(whole(), qPrintable(indicators[0]->text() + " | " + indicators[1]->text()));
        // The tool text starts with "Draw" (or "Desen" in Romanian) exactly when the polyline tool
        // was clicked above.
        QCOMPARE(indicators[0]->text().startsWith(language.isEmpty() ? "Draw" : "Desen"), drawing);

        QList<QWidget*> fields;
        // Only visible direct children of the container count as fields. Each must lie inside the
        // bar and overlap no other; a pair is skipped only when a field meets itself.
        for (QWidget* field : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (field->isVisible())
                fields << field;
        }
        for (QWidget* field : fields) {
            QVERIFY2(bar->rect().contains(field->geometry()), qPrintable(field->objectName()));
            for (QWidget* other : fields) {
                QVERIFY2(field == other || !field->geometry().intersects(other->geometry()),
                         qPrintable(field->objectName() + " over " + other->objectName()));
            }
        }
        auto* count = Find<QLabel>(window.get(), "statusbar.unsaved-features");
        QCOMPARE(count->isVisible(), unsaved > 0);
        if (unsaved > 0) {
            // Whatever the wording, the count ends in ": N", so this check holds in Romanian too.
            // The full sentence in the tool tip is compared only in English.
            QVERIFY(count->text().endsWith(QStringLiteral(": %1").arg(unsaved)));
            if (language.isEmpty())
                QCOMPARE(count->toolTip(), QStringLiteral("Unsaved drawn features: %1").arg(unsaved));
        }
        // The caption text is translated in the MainWindow context so it is found in whichever
        // language the window loaded.
        QLabel* radiusCaption =
            StatusLabel(*window, QCoreApplication::translate("korvane::MainWindow", "Snap radius:"));
        QVERIFY(radiusCaption);
        QCOMPARE(radiusCaption->isVisible(), caption);
        if (layerWhole) {
            auto* layer = Find<QComboBox>(window.get(), "statusbar.layer-combo");
            // The combo must be wider than its text plus its icon, otherwise part of the layer
            // name would be cut.
            QVERIFY2(layer->width() > layer->fontMetrics().horizontalAdvance(layer->currentText())
                                          + layer->iconSize().width(),
                     qPrintable(layer->currentText()));
        }

        // At 900 px the status bar should end at 919 px or less, where the caption must be hidden.
        window->resize(900, 800);
        QTRY_VERIFY(window->statusBar()->width() <= 919);
        QTRY_VERIFY(!radiusCaption->isVisible());
    }

    void coordinatesShowThreeDecimalsAndTheDepthSource()
    {
        const auto window = MakeWindow();
        // Three decimals, with two spaces between fields; an empty source adds nothing after Z.
        window->OnMouseWorldCoordinates(1.5, -2.0, 3.25, QString());
        QLabel* label = StatusLabel(*window, QStringLiteral("X=1.500  Y=-2.000  Z=3.250"));
        QVERIFY(label);
        // 512345.1234 rounds to 512345.123, and a non-empty source is appended in parentheses.
        window->OnMouseWorldCoordinates(512345.1234, 0.0, -7.0, QStringLiteral("terrain"));
        QCOMPARE(label->text(), QStringLiteral("X=512345.123  Y=0.000  Z=-7.000 (terrain)"));
        // Clearing leaves an empty label rather than stale numbers.
        window->OnMouseWorldCoordinatesCleared();
        QCOMPARE(label->text(), QString());
    }

    void snapRadiusSliderAndPanelFollowEachOther()
    {
        const auto window = MakeWindow();
        auto* slider = Find<QSlider>(window.get(), "statusbar.snap-radius");
        auto* panel = window->findChild<ControlPanel*>();
        QCOMPARE(slider->value(), panel->GetSnapRadiusPx());
        // Moving the slider updates both the panel and the "30 px" readout.
        slider->setValue(30);
        QCOMPARE(panel->GetSnapRadiusPx(), 30);
        QVERIFY(StatusLabel(*window, QStringLiteral("30 px")));
        // Asking the panel for 100 leaves the slider and its readout at 64.
        panel->ApplySnapRadiusPx(100);
        QCOMPARE(slider->value(), 64);
        QVERIFY(StatusLabel(*window, QStringLiteral("64 px")));
    }

    void stereoComboAndPanelFollowEachOther()
    {
        const auto window = MakeWindow();
        auto* combo = Find<QComboBox>(window.get(), "rendering.stereo-mode");
        auto* panel = window->findChild<ControlPanel*>();
        // Eight stereo modes. The combo index is the panel's mode number in both directions, as
        // indices 3 and 5 show.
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
        // The mask starts at 4, with terrain as the only element. The vertex action adds 2, giving
        // 6, and turning terrain off leaves 2.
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
        // A command sent to the panel moves the checked toolbar action as well.
        panel->ApplyCommand(QStringLiteral("snap.plane"));
        QVERIFY(Find(window.get(), "snap.plane")->isChecked());
        QVERIFY(!Find(window.get(), "snap.2d")->isChecked());
    }

    void perpendicularSnapAndOrthoBoxMirrorEachOther()
    {
        const auto window = MakeWindow();
        QAction* perpendicular = Find(window.get(), "snap.perpendicular");
        auto* box = Find<QCheckBox>(window.get(), "statusbar.ortho");
        // Checking the action ticks the ortho box and stores "snap/perpendicularArmed"; clicking
        // the box undoes both.
        perpendicular->setChecked(true);
        QVERIFY(box->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("snap/perpendicularArmed")).toBool(), true);
        box->click();
        QVERIFY(!perpendicular->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("snap/perpendicularArmed")).toBool(), false);

        // The stored choice comes back with the next window.
        QSettings().setValue(QStringLiteral("snap/perpendicularArmed"), true);
        // A fresh window reads the stored true and arms both controls on start-up.
        auto window2 = std::make_unique<MainWindow>();
        QVERIFY(Find(window2.get(), "snap.perpendicular")->isChecked());
        QVERIFY(Find<QCheckBox>(window2.get(), "statusbar.ortho")->isChecked());
    }

    void toolBarCaptionsFollowNamesAndOrientation()
    {
        const auto window = MakeWindow();
        const auto captions = Captions(*window);
        // QMap keeps its keys sorted, so the seven captioned tool bars are listed alphabetically.
        QCOMPARE(captions.keys(), (QStringList{"DrawingToolBar", "FencesToolBar", "NavigationToolBar",
                                               "ProfileToolBar", "RenderingToolBar", "SelectToolBar", "SnapToolBar"}));
        for (QLabel* caption : captions)
            QVERIFY(caption->isVisibleTo(window.get()));
        window->SetToolbarNamesVisible(false);
        for (QLabel* caption : captions)
            QVERIFY(!caption->isVisibleTo(window.get()));
        window->SetToolbarNamesVisible(true);

        auto* snap = Find<QToolBar>(window.get(), "SnapToolBar");
        // Docking in the left area turns the bar vertical and hides its caption; back at the top,
        // the caption returns.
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
        // Values that are not booleans: the window must fall back to perpendicular off and
        // captions shown.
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

        // A real false is honoured: a rebuilt window shows no captions.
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
        // While docked, the viewport leaves the window without a central widget.
        QVERIFY(!window->centralWidget());
        viewport->setFloating(true);
        // The sync is called directly after setFloating, and events are processed, before the
        // placeholder is looked up.
        window->SyncFloatingViewportPlaceholder();
        QCoreApplication::processEvents();
        QWidget* placeholder = window->centralWidget();
        QVERIFY(placeholder);
        QCOMPARE(placeholder->objectName(), QStringLiteral("viewport-floating-placeholder"));
        // Exactly one placeholder, so repeated syncs must not stack them.
        QCOMPARE(window->findChildren<QWidget*>(QStringLiteral("viewport-floating-placeholder")).size(), 1);
        QCOMPARE(Find<QLabel>(window.get(), "viewport-floating-placeholder.label")->text(),
                 QStringLiteral("The 3D viewport is in a separate window."));

        Find<QPushButton>(window.get(), "viewport-floating-placeholder.redock")->click();
        QVERIFY(!viewport->isFloating());
        // QTRY lets the placeholder disappear after the click, once events have run, and not only
        // at once.
        QTRY_VERIFY(!window->findChild<QWidget*>(QStringLiteral("viewport-floating-placeholder")));
        QVERIFY(!window->centralWidget());
    }

    void profileColourGoesToAnOpenProjectOnly()
    {
        const auto window = MakeWindow();
        auto* dock = window->findChild<HeightProfileDock*>();
        auto* project = window->findChild<ProjectDocument*>();
        const QColor before = project->ProfileBackgroundColor();
        // With no project open, a colour from the dock must not reach the project.
        emit dock->backgroundColorChanged(QColor(Qt::darkBlue));
        QCOMPARE(project->ProfileBackgroundColor(), before);

        // In the other direction, a colour set on the project is pushed to the dock.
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

        // Without a project the combo stays hidden after populating.
        window->PopulateLayerCombo();
        QVERIFY(!combo->isVisibleTo(window.get()));

        QString error;
        QCOMPARE(project->Create(QStringLiteral("site"), MakeTempDir(dir), TwoLayers(), {}, {}, &error),
                 ProjectDocument::CreateResult::Created);
        // Code 999 is not in the table, so populating repairs the current layer to the first code,
        // 110, in the project, combo and panel alike.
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
        // The repair happens without emitting CurrentLayerChanged.
        QCOMPARE(layerChanges.count(), 0);
    }

    // "mcp/enabled" is stored, and the server follows it.
    void mcpSwitchIsStored()
    {
        // "maybe" is not a boolean, so the switch must start off.
        QSettings().setValue(QStringLiteral("mcp/enabled"), QStringLiteral("maybe"));
        QSettings().setValue(QStringLiteral("mcp/port"), 0);
        auto window = std::make_unique<MainWindow>();
        QAction* enabled = Find(window.get(), "settings.mcp-enabled");
        QVERIFY(!enabled->isChecked());
        enabled->trigger();
        QCOMPARE(QSettings().value(QStringLiteral("mcp/enabled")).toBool(), true);
        // Only the address prefix of the status is checked, not the port.
        QVERIFY(Find(window.get(), "settings.mcp-status")->text().startsWith("Status: listening on 127.0.0.1:"));
        // Removes the whole "mcp" group so the stored switch does not carry into later windows.
        QSettings().remove(QStringLiteral("mcp"));
    }
};

KORVANE_TEST(ShellBehaviourTest)

#include "ShellBehaviourTest.moc"
