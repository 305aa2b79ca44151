#pragma once

// Polylines saved in a project's bundle through the drawing tool, a
// shapefile added as the current sink, and the feature menu a right click on
// them opens: where the record commands' window tests start from.
#include "WindowFixture.h"

#include "core/BoundingBox.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/BundleSlots.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QDir>

#include <string>

namespace korvane::test {

// The file id of the bundle's lines file.
inline const std::string kBundleLines = "__bundle_lines__";

// Draws (10,10)-(20,30)-(30,10) and (60,10)-(70,30)-(80,10) at height 1 with
// the polyline tool in Edit mode; the tool stays armed.
inline void DrawTwoSiteLines(MainWindow& window)
{
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    viewport->EnterEditingMode();
    window.Tools().OnEditObjectChanged(1);
    PolylineDrawingTool* tool = viewport->DrawingTool();
    for (double x : {0.0, 50.0}) {
        tool->AddVertex(x + 10.0, 10.0, 1.0);
        tool->AddVertex(x + 20.0, 30.0, 1.0);
        tool->AddVertex(x + 30.0, 10.0, 1.0);
        tool->Finish();
    }
}

// A project of lines (5), kerbs (6) and areas (7) with the two site lines
// saved in its bundle as records 0 and 1 on layer 5, seen from above.
inline bool MakeProjectWithLines(MainWindow& window, const QString& folder)
{
    if (!CreateLinesKerbsAndAreasProject(window.Projects(), folder))
        return false;
    DrawTwoSiteLines(window);
    window.Tools().OnEditObjectChanged(-1);
    BoundingBox box;
    box.maxX = 90.0;
    box.maxY = 40.0;
    box.maxZ = 2.0;
    window.FrameCameraOnBoundingBox(box);
    const VectorFileRef file = window.Editing().FindVectorFile(kBundleLines);
    return file && file.geometry->m_Polylines.size() == 2 && file.geometry->m_Polylines[1].m_RecordIndex == 1;
}

// A shapefile of `shapeType` with the program's metadata columns, added to
// the open project as Add Files adds it and made its current sink through
// the panel's command. Its file id, empty when it was not added.
inline std::string MakeExternalSinkCurrent(MainWindow& window, const QString& folder, int shapeType)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sink.shp"));
    std::string error;
    if (!EditedGeometryShapeExporter::CreateShapefileFiles(path.toStdString(), DefaultAttributeSchema(), shapeType, nullptr, &error))
        qFatal("sink: %s", error.c_str());
    window.AddFilesToProject({path});
    const auto* project = window.findChild<ProjectDocument*>();
    for (const ProjectFileEntry& file : project->Files()) {
        if (project->AbsolutePath(file.path) == path) {
            emit window.findChild<ControlPanel*>()->MakeShapefileCurrentClicked(file.id);
            return file.id;
        }
    }
    return {};
}

// Right-clicks where world (x, y, 1) shows; the feature menu that popped up,
// or null.
inline QMenu* RightClickFeature(MainWindow& window, double x, double y)
{
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    QPointF screen;
    if (!viewport->ProjectToWidget(Vec3d{x, y, 1.0}, screen))
        return nullptr;
    emit viewport->ContextMenuRequestedInViewport(screen.toPoint());
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("feature-context.menu"));
    return menu && menu->isVisible() ? menu : nullptr;
}

} // namespace korvane::test
