#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "panels/ControlPanel.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <array>

namespace korvane {

namespace {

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
    if (d->viewer)
        connect(panel, &ControlPanel::StereoModeChanged, d->viewer, &ViewerWidget::SetStereoMode);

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
    connect(panel, &ControlPanel::CursorGlyphChanged, this, [&hub](int glyph) {
        const std::array<const char*, 4> glyphs = {ids::CursorGlyph0, ids::CursorGlyph1, ids::CursorGlyph2,
                                                   ids::CursorGlyph3};
        for (int i = 0; i < 4; ++i)
            CheckQuietly(hub.Action(glyphs[static_cast<std::size_t>(i)]), i == glyph);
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
}

} // namespace korvane
