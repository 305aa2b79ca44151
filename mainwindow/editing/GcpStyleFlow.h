#pragma once

#include <functional>
#include <string>

class QWidget;

namespace korvane {

class ControlPanel;
class ControlPoints;
class GeometryOverlay;
class PointCloudGLWidget;
class ProjectDocument;
class UserPrompts;

// A control-point file's glyph size, shape and the label mode, chosen in the
// control-point dialog with a live preview in the viewport; OK stores them in
// the project, Cancel puts the labels back.
struct GcpStyleFlow {
    ProjectDocument& document;
    ControlPoints* controlPoints;
    GeometryOverlay& overlay;
    UserPrompts& prompts;
    std::function<PointCloudGLWidget*()> viewport;
    ControlPanel* panel;
    QWidget* parent;

    // Sends the file's stored glyph style to the viewport; labels follow.
    void ReapplyGcpStyle(const std::string& fileId) const;
    void RunGcpShapeSizeDialog(const std::string& fileId) const;
};

} // namespace korvane
