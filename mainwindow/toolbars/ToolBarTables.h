#pragma once

#include "mainwindow/actions/ActionTable.h"

#include <span>

namespace korvane {

// One tool bar: object name, title (also the caption of its labelled row),
// icon edge in pixels (0 keeps Qt's default) and its rows.
struct ToolBarSpec {
    const char* objectName;
    const char* title;
    int iconSize;
    std::span<const ActionRow> rows;
};

ToolBarSpec NavigationToolBar();
ToolBarSpec RenderingToolBar();
ToolBarSpec DrawingToolBar();
ToolBarSpec SelectToolBar();
ToolBarSpec SnapToolBar();
ToolBarSpec ProfileToolBar();
ToolBarSpec FencesToolBar();
ToolBarSpec UpdateToolBar();

} // namespace korvane
