#pragma once

#include "mainwindow/clouds/LoadedCloud.h"
#include "project/ProjectRecords.h"

#include <QObject>

#include <functional>
#include <optional>

namespace korvane {

class ControlPoints;
class PointCloudGLWidget;
class ProjectDocument;

// The viewport's 3D text labels: control-point ids and heights, then an
// attribute value (or a point's height) of every record of the visible
// vector files. Rebuilt whole on every call; nothing is kept.
class GeometryOverlay : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<PointCloudGLWidget*()> viewport;
        std::function<ControlPoints*()> controlPoints;
    };

    GeometryOverlay(LoadedClouds& clouds, ProjectDocument& document, Hooks hooks, QObject* parent = nullptr);

    void Rebuild();
    // While set (the control-point dialog previews a mode), the label mode
    // used instead of the project's.
    void SetPreviewLabelMode(std::optional<GcpLabelMode> mode) { m_PreviewMode = mode; }

private:
    LoadedClouds& m_Clouds;
    ProjectDocument& m_Document;
    Hooks m_Hooks;
    std::optional<GcpLabelMode> m_PreviewMode;
};

} // namespace korvane
