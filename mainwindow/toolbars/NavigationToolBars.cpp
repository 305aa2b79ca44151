#include "core/ActionIds.h"
#include "mainwindow/toolbars/ToolBarTables.h"

#include <QtGlobal>

namespace korvane {

namespace {

using enum ActionHandler;

const ActionRow kNavigationRows[] = {
    {.id = ids::ArrowKeyPan, .group = "arrow-key-mode", .flags = kCheckable | kChecked,
     .icon = "arrowkey.pan",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Pan — arrow keys move the camera (Left/Right strafe, Up/Down forward/back)")},
    {.id = ids::ArrowKeySteer, .group = "arrow-key-mode", .flags = kCheckable,
     .icon = "arrowkey.steer",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Steer — Left/Right arrows turn the camera around the "
                                                         "focal point; Up/Down still drive forward/back")},
    {.flags = kSeparator},
    {.id = ids::NavSide, .icon = "nav.side",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Side view (look along X axis) — camera reposition only")},
    {.id = ids::NavFront, .icon = "nav.front",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Front view (look along Y axis) — camera reposition only")},
    {.id = ids::NavTop, .icon = "nav.top",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Top-down view (look along Z axis) — camera reposition only")},
    {.flags = kSeparator},
    {.id = ids::ProjectionPerspective, .group = "projection", .flags = kCheckable | kChecked,
     .icon = "projection.perspective",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Perspective projection (3D)")},
    {.id = ids::ProjectionOrtho, .group = "projection", .flags = kCheckable,
     .icon = "projection.ortho",
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Orthographic projection (2D) — also snaps the camera to top-down view")},
};

} // namespace

ToolBarSpec NavigationToolBar()
{
    return {"NavigationToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Navigation"), 24, kNavigationRows};
}

// The stereo-mode combo box is its only content (MainWindow::SetupRenderingToolBar).
ToolBarSpec RenderingToolBar()
{
    return {"RenderingToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Rendering"), 0, {}};
}

// The update button is its only content (MainWindow::SetupUpdateToolBar).
ToolBarSpec UpdateToolBar()
{
    return {"UpdateToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Update"), 0, {}};
}

} // namespace korvane
