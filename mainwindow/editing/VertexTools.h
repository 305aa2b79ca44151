#pragma once

#include "editing/VertexPicking.h"
#include "geometry/FeaturePicking.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

class QTimer;

namespace korvane {

class EditingSession;
class PointCloudGLWidget;
class ProjectDocument;
class ToolArming;
struct ToolState;

// Left clicks in the viewport, handed to exactly one armed tool: the select
// tool with its cycling through overlapping hits, and the vertex tools that
// edit records already written to the current sink's shapefiles (Delete
// Vertex at once; Move and Insert Vertex pick on the first click, follow the
// mouse and commit on the second).
class VertexTools : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<PointCloudGLWidget*()> viewport;
        std::function<int()> snapRadiusPx;
        std::function<std::optional<int>()> armedSelectKind;
        // Clicks of tools built elsewhere; each may be empty.
        std::function<void(QPoint)> explodeAt;
        std::function<void(QPoint)> joinAt;
        std::function<void(QPoint)> edgeDetectionAt;
        std::function<bool()> edgeDetectionArmed;
        // A pending record transform takes the click.
        std::function<void(QPoint)> transformClick;
    };

    VertexTools(ToolState& state, LoadedClouds& clouds, ProjectDocument& document, EditingSession& session,
                Hooks hooks, QObject* parent = nullptr);

    void OnLeftClickedInViewport(QPoint widgetPos);
    void OnMouseMovedDragVertex(QPoint widgetPos);
    void OnDoubleClicked();

    // The canonical paths of the current sink's files the vertex tools edit.
    QStringList EditableShapefilePaths(bool includePoints) const;
    std::set<int> CollectHiddenLayerCodes() const;

    bool TryDeleteVertex(QPoint widgetPos);
    void TryInsertVertex(QPoint widgetPos);
    void TryMoveVertex(QPoint widgetPos);
    void SelectClick(QPoint widgetPos);
    // The features under the click in the visible shapefiles, hidden layers
    // left out: of `kind` (1 point, 2 polyline, 3 polygon), or of the first
    // kind that has any (0). Empty without a viewport.
    std::vector<FeatureHit> PickFeaturesAt(QPoint widgetPos, int kind) const;

    // The view picks are made in; tests set one without a viewport.
    void SetViewOverride(std::optional<ScreenView> view) { m_ViewOverride = std::move(view); }

private:
    struct PickedVertex {
        LoadedCloud* cloud = nullptr;
        VertexPick pick;
    };
    std::optional<PickedVertex> PickAt(QPoint widgetPos, bool segment) const;
    std::vector<LoadedCloud*> CandidateFiles(bool includePoints) const;
    std::optional<ScreenView> View() const;
    int Radius() const;
    PointCloudGLWidget* Viewport() const;

    ToolState& m_State;
    LoadedClouds& m_Clouds;
    ProjectDocument& m_Document;
    EditingSession& m_Session;
    Hooks m_Hooks;
    std::optional<ScreenView> m_ViewOverride;
    QElapsedTimer m_DoubleClickClock;
    QTimer* m_EdgeClickTimer = nullptr;
    QPoint m_EdgeClickPos;
};

} // namespace korvane
