/*
 * Checks that each control panel setting, sent as the panel's own signal, reaches the viewport
 * and, only while a project is open, the project, and that fences and class colours keep their
 * ranges and selection. Each test makes a fresh window; the ones that need a project call
 * OpenProject first, because the window's ProjectDocument exists even with no project open. The
 * Relays table drives the first two tests with the same changes and checks, so a new setting needs
 * only a new row there.
 */
#include "WindowFixture.h"

#include "editing/EditedAttribsInspector.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

// Opens a project named "relays" in the temporary folder with two layers, codes 0 and 7. Code 7 is
// the layer the "layer visibility" relay and the hidden-layer test use. A failure aborts the whole
// run through qFatal, because every later check assumes the project is open.
void OpenProject(MainWindow& window, const QTemporaryDir& dir)
{
    LayerTable catalog;
    catalog.Add(LayerDefinition{QStringLiteral("Default"), 0x0F, 0, QColor(255, 200, 0)});
    catalog.Add(LayerDefinition{QStringLiteral("Kerb"), 0x0F, 7, QColor(0, 200, 0)});
    if (!window.Projects().NewProject(QStringLiteral("relays"), dir.path(), std::move(catalog), QString(), {}))
        qFatal("the relay fixture project could not be made");
}

ProjectFence Fence(const char* id)
{
    // A 10 by 5 box from the origin, reaching from z = -1 to z = 4. The point (5, 2.5, 0) lies
    // inside it, while (5, 2.5, 10) is outside by height alone.
    ProjectFence fence;
    fence.id = id;
    fence.name = QString::fromLatin1(id);
    fence.footprint = {0.0, 0.0, 10.0, 0.0, 10.0, 5.0, 0.0, 5.0};
    fence.bottomZ = -1.0;
    fence.topZ = 4.0;
    return fence;
}

// One panel setting: the change the user makes, and what the viewport and
// the project show of it afterwards.
struct Relay {
    // Names the row in QVERIFY2 failure messages.
    const char* name;
    std::function<void(ControlPanel*)> change;
    std::function<bool(const PointCloudGLWidget&)> viewportShows; // null: the viewport has no part in it
    // Must be false with no project open and true once one is, so one predicate checks both cases.
    std::function<bool(const ProjectDocument&)> projectHolds;
};

std::vector<Relay> Relays()
{
    // Each value differs from the defaults, so a check can only pass if the change arrived.
    // Polygon fill is sent as a percentage: 60 reaches the viewport as 0.6 but is stored in the
    // project as 60. The class colour range 3 to 5 is checked at palette index 4, inside the
    // range.
    return {
        {"line width", [](ControlPanel* p) { emit p->EditedLineWidthChanged(5.5f); },
         [](const PointCloudGLWidget& v) { return v.LineWidth() == 5.5f; },
         [](const ProjectDocument& d) { return d.LineWidth() == 5.5f; }},
        {"point radius", [](ControlPanel* p) { emit p->EditedPointRadiusChanged(7.0f); },
         [](const PointCloudGLWidget& v) { return v.PointRadius() == 7.0f; },
         [](const ProjectDocument& d) { return d.PointRadius() == 7.0f; }},
        {"vertex radius", [](ControlPanel* p) { emit p->EditedVertexRadiusChanged(6.0f); },
         [](const PointCloudGLWidget& v) { return v.VertexRadius() == 6.0f; },
         [](const ProjectDocument& d) { return d.VertexRadius() == 6.0f; }},
        {"polygon fill", [](ControlPanel* p) { emit p->PolygonFillChanged(true, 60); },
         [](const PointCloudGLWidget& v) { return v.PolygonFillEnabled() && qFuzzyCompare(v.PolygonFillOpacity(), 0.6f); },
         [](const ProjectDocument& d) { return d.FillPolygons() && d.FillOpacity() == 60; }},
        {"stereo eye angle", [](ControlPanel* p) { emit p->StereoEyeAngleChanged(9.0f); },
         [](const PointCloudGLWidget& v) { return v.StereoEyeAngle() == 9.0f; },
         [](const ProjectDocument& d) { return d.StereoEyeAngle() == 9.0f; }},
        {"attribute editing", [](ControlPanel* p) { emit p->EditAttributesEnabledChanged(false); }, nullptr,
         [](const ProjectDocument& d) { return !d.EditAttributes(); }},
        {"class visibility", [](ControlPanel* p) { emit p->ClassificationVisibilityChanged(6, false); }, nullptr,
         [](const ProjectDocument& d) { return !d.ClassificationMask().test(6); }},
        {"layer visibility", [](ControlPanel* p) { emit p->LayerVisibilityChanged(7, false); }, nullptr,
         [](const ProjectDocument& d) { return d.HiddenLayers().count(7) == 1; }},
        {"class colour", [](ControlPanel* p) { emit p->ClassificationColorChanged(3, 5, QColor(1, 2, 3)); }, nullptr,
         [](const ProjectDocument& d) { return d.ClassificationPalette()[4] == QColor(1, 2, 3); }},
    };
}

} // namespace

// The control panel's settings reach the viewport at once and the project
// only while one is open.
class SettingRelaysTest : public QObject
{
    Q_OBJECT

private slots:
    // Registers icons before any window is built.
    void initTestCase() { IconRegistry::Init(); }

    void withoutAProjectOnlyTheViewportChanges()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const PointCloudGLWidget& viewport = *window->Viewer()->GlWidget();
        // Watches for any dirty notification, not just the final state, so a mark that is raised
        // and then cleared still fails the test.
        QSignalSpy dirty(project, &ProjectDocument::DirtyChanged);
        for (const Relay& relay : Relays()) {
            // Rows run in order on one window, so each later row sees the settings of the rows
            // before it.
            relay.change(panel);
            if (relay.viewportShows)
                QVERIFY2(relay.viewportShows(viewport), relay.name);
            // The document exists without a project but must not take the setting.
            QVERIFY2(!relay.projectHolds(*project), relay.name);
        }
        QVERIFY(dirty.isEmpty());
        QVERIFY(!project->IsDirty());
    }

    void withAProjectBothChange()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const PointCloudGLWidget& viewport = *window->Viewer()->GlWidget();
        // Same rows as the test above, on an open project; here the project must hold every
        // setting.
        for (const Relay& relay : Relays()) {
            relay.change(panel);
            if (relay.viewportShows)
                QVERIFY2(relay.viewportShows(viewport), relay.name);
            QVERIFY2(relay.projectHolds(*project), relay.name);
        }
    }

    void classColoursChangeOnlyTheirRange()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const ClassificationPalette before = project->ClassificationPalette();
        const QColor red(255, 0, 0);
        QVERIFY(before[2] != red);
        // A range of one class, from 2 to 2, changes that entry alone. The whole palette is
        // compared against `expected`, so a neighbouring entry that changed would fail the test.
        emit panel->ClassificationColorChanged(2, 2, red);
        ClassificationPalette expected = before;
        expected[2] = red;
        QVERIFY(project->ClassificationPalette() == expected);

        // A range the wrong way round names no class.
        QSignalSpy changed(project, &ProjectDocument::ClassificationPaletteChanged);
        // Start 9 and end 4 are reversed, so the range holds no class. The spy proves no change
        // notification goes out at all, not just that the colours stay the same.
        emit panel->ClassificationColorChanged(9, 4, QColor(0, 0, 255));
        QVERIFY(changed.isEmpty());
        QVERIFY(project->ClassificationPalette() == expected);
    }

    void hidingAndShowingALayerLeavesTheHiddenSetAsItWas()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const std::set<int> before = project->HiddenLayers();
        // Layer 7 is the "Kerb" layer of the fixture project.
        emit panel->LayerVisibilityChanged(7, false);
        QCOMPARE(project->HiddenLayers().count(7), std::size_t(1));
        emit panel->LayerVisibilityChanged(7, true);
        // Compared against the set as it was before hiding, so showing the layer must remove only
        // the entry that hiding added.
        QVERIFY(project->HiddenLayers() == before);
    }

    void switchingAttributeEditingOffHidesTheInspector()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        auto* panel = window->findChild<ControlPanel*>();
        auto* inspector = window->findChild<EditedAttribsInspector*>();
        QVERIFY(inspector);
        inspector->show();
        // Turning attribute editing off hides an inspector that was showing.
        emit panel->EditAttributesEnabledChanged(false);
        QVERIFY(inspector->isHidden());
        // Turning it back on stores the flag in the project but does not show the inspector again.
        emit panel->EditAttributesEnabledChanged(true);
        QVERIFY(inspector->isHidden());
        QVERIFY(window->findChild<ProjectDocument*>()->EditAttributes());
    }

    void fencesReachTheViewportAndADeletedSelectionIsForgotten()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const PointCloudGLWidget& viewport = *window->Viewer()->GlWidget();
        project->AddFence(Fence("a"));
        project->AddFence(Fence("b"));
        ProjectFence hidden = Fence("c");
        hidden.boxVisible = false;
        project->AddFence(hidden);
        // Fence "a" is added first, so it is the first outline in viewport.Fences().
        emit panel->FenceSelected("a");

        // Only the two visible boxes are outlined.
        QCOMPARE(viewport.Fences().size(), std::size_t(2));
        // The outlines follow the order the fences were added: "a" comes before "b".
        QVERIFY(viewport.Fences()[0].selected);
        QVERIFY(!viewport.Fences()[1].selected);
        QVERIFY(viewport.PointInsideEnabledFences(Vec3d{5.0, 2.5, 0.0}));
        QVERIFY(!viewport.PointInsideEnabledFences(Vec3d{5.0, 2.5, 10.0}));

        // Deleting another fence keeps the selection.
        emit panel->FenceDeleted("b");
        QCOMPARE(viewport.Fences().size(), std::size_t(1));
        // The outline left is "a", still selected.
        QVERIFY(viewport.Fences()[0].selected);
        // Deleting the selected one forgets it: a new fence of that name is
        // not shown as selected.
        emit panel->FenceDeleted("a");
        // With both visible boxes gone, no outline remains; fence "c" still exists, only its box
        // is hidden.
        QVERIFY(viewport.Fences().empty());
        // The fence whose box is hidden still clips.
        QVERIFY(viewport.PointInsideEnabledFences(Vec3d{5.0, 2.5, 0.0}));
        // Only "c" is still enabled, so its footprint decides: (50, 50, 0) lies outside it.
        QVERIFY(!viewport.PointInsideEnabledFences(Vec3d{50.0, 50.0, 0.0}));
        project->AddFence(Fence("a"));
        emit panel->FenceBoxVisibilityToggled("c", true);
        // The new "a" and the shown "c" are outlined, neither as selected. The new "a" shares the
        // deleted fence's name, which proves the old selection was dropped rather than matched by
        // name.
        QCOMPARE(viewport.Fences().size(), std::size_t(2));
        for (const FenceDisplay& fence : viewport.Fences())
            QVERIFY(!fence.selected);

        // Disabled fences neither clip nor show; a closed project has none.
        emit panel->FenceVisibilityToggled("a", false);
        // Disabling "a" removes its outline, leaving only "c".
        QCOMPARE(viewport.Fences().size(), std::size_t(1));
        window->OnCloseProject();
        QVERIFY(viewport.Fences().empty());
        // With no fences at all, the check lets every point through, even one outside the old
        // footprint.
        QVERIFY(viewport.PointInsideEnabledFences(Vec3d{50.0, 50.0, 10.0}));
    }
};

// Adds this class to the suite run by the test registry.
KORVANE_TEST(SettingRelaysTest)

#include "SettingRelaysTest.moc"
