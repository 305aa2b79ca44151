#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <array>
#include <cstdint>

namespace korvane {

namespace {

// A stored snap mode: only its low 8 bits count, and anything above 2 (or
// not a number) is 3D snapping.
std::uint8_t NarrowSnapMode(const QVariant& stored)
{
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (!ok)
        return 1;
    const auto mode = static_cast<std::uint8_t>(value & 0xff);
    return mode > 2 ? 1 : mode;
}

// Sets a check state without running the action's handlers again.
void CheckQuietly(QAction* action, bool checked)
{
    if (!action || action->isChecked() == checked)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}

} // namespace

void MainWindow::WireControlPanel()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    ActionHub& hub = d->actions;

    // First the viewport, then the combo that mirrors the choice.
    if (d->viewer) {
        connect(panel, &ControlPanel::StereoModeChanged, d->viewer, &ViewerWidget::SetStereoMode);
        // Before the viewport cursor follows it (connected with the editing).
        connect(panel, &ControlPanel::NavigationModeChanged, d->viewer, &ViewerWidget::SetNavigationMode);
    }

    connect(d->snapRadiusSlider, &QSlider::valueChanged, panel, &ControlPanel::ApplySnapRadiusPx);
    connect(panel, &ControlPanel::SnapRadiusPxChanged, this, &MainWindow::ShowSnapRadius);

    // The menu and tool-bar check states follow the panel, whoever changed it.
    connect(panel, &ControlPanel::SnapModeChanged, this, [&hub](int mode) {
        const std::array<const char*, 3> modes = {ids::Snap2d, ids::Snap3d, ids::SnapPlane};
        for (int i = 0; i < 3; ++i)
            CheckQuietly(hub.Action(modes[static_cast<std::size_t>(i)]), i == mode);
    });
    connect(panel, &ControlPanel::SnapElementsChanged, this, [this, &hub](int mask) {
        if (d->stereoModeOn)
            return;
        for (const char* id : ids::SnapElementIds)
            CheckQuietly(hub.Action(id), mask & ControlPanel::SnapElementBit(id));
    });
    // The Vectoring menu shows the panel's mode; a disabled entry is left
    // alone. The group's exclusivity unchecks the others.
    connect(panel, &ControlPanel::VectoringModeChanged, this, [&hub](int mode) {
        const std::array<const char*, 3> modes = {ids::VecAuto, ids::VecUnion, ids::VecIntersect};
        if (mode < 0 || mode >= int(modes.size()))
            return;
        if (QAction* action = hub.Action(modes[static_cast<std::size_t>(mode)]); action && action->isEnabled())
            action->setChecked(true);
    });
    connect(panel, &ControlPanel::CursorGlyphChanged, this, [&hub](int glyph) {
        const std::array<const char*, 4> glyphs = {ids::CursorGlyph0, ids::CursorGlyph1, ids::CursorGlyph2,
                                                   ids::CursorGlyph3};
        for (int i = 0; i < 4; ++i)
            CheckQuietly(hub.Action(glyphs[static_cast<std::size_t>(i)]), i == glyph);
    });
    // The 3D cursor: a glyph change keeps the colour and a colour change
    // the glyph, whether the key, the menu or the panel made it.
    connect(panel, &ControlPanel::CursorGlyphChanged, this, [this](int glyph) {
        d->cursorGlyph = glyph;
        if (d->viewer)
            d->viewer->SetMouseCursorGlyph(glyph, d->cursorColor);
    });
    connect(panel, &ControlPanel::CursorColorChanged, this, [this](const QColor& color) {
        d->cursorColor = color;
        if (d->viewer)
            d->viewer->SetMouseCursorGlyph(d->cursorGlyph, color);
    });
    connect(panel, &ControlPanel::OrthoOpacityChanged, this, [this](const std::string& id, int percent) {
        if (d->viewer)
            d->viewer->SetCloudOpacity(id, float(percent) / 100.0f);
        if (d->project && d->project->IsOpen())
            d->project->SetFileOrthoOpacity(id, percent);
    });
    connect(panel, &ControlPanel::StereoModeChanged, this, [this](int mode) {
        const QSignalBlocker blocker(d->stereoModeCombo);
        d->stereoModeCombo->setCurrentIndex(mode);
    });
    connect(d->layerCombo, &QComboBox::activated, this, [this, panel](int index) {
        const int code = d->layerCombo->itemData(index).toInt();
        panel->SetCurrentLayer(code);
        emit panel->CurrentLayerChanged(code);
    });

    // The snap settings outlive the project: stored for the next run, and
    // given to the open project too.
    connect(panel, &ControlPanel::SnapModeChanged, this, [this](int mode) {
        d->settings.setValue(QStringLiteral("snap/mode"), mode);
        if (d->project && d->project->IsOpen())
            d->project->SetSnapMode(NarrowSnapMode(mode));
    });
    connect(panel, &ControlPanel::SnapRadiusPxChanged, this, [this](int px) {
        d->settings.setValue(QStringLiteral("snap/radiusPx"), px);
        if (d->project && d->project->IsOpen())
            d->project->SetSnapRadiusPx(px);
    });
    ApplyStoredSnapSettings();
}

// The stored values run through the panel's signals, so the actions, the
// status bar and the settings above all follow them.
void MainWindow::ApplyStoredSnapSettings()
{
    ControlPanel* panel = d->controlPanel;
    panel->ApplySnapMode(NarrowSnapMode(d->settings.value(QStringLiteral("snap/mode"), 1)));
    bool ok = false;
    const int radius = d->settings.value(QStringLiteral("snap/radiusPx"), 12).toInt(&ok);
    panel->ApplySnapRadiusPx(ok ? radius : 12);
}

} // namespace korvane
