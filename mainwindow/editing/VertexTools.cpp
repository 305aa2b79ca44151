#include "mainwindow/editing/VertexTools.h"

#include "core/Camera.h"
#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/ToolState.h"
#include "mainwindow/editing/EditingSession.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStyleHints>
#include <QTimer>

namespace korvane {

namespace {

bool IsShp(const std::string& path)
{
    return QString::fromStdString(path).endsWith(QLatin1String(".shp"), Qt::CaseInsensitive);
}

QString Canonical(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::VertexTools", text);
}

Vec3d VertexOf(const std::vector<double>& coords, int index)
{
    const auto i = static_cast<std::size_t>(index) * 3;
    return {coords[i], coords[i + 1], coords[i + 2]};
}

} // namespace

VertexTools::VertexTools(ToolState& state, LoadedClouds& clouds, ProjectDocument& document, EditingSession& session,
                         Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_State(state)
    , m_Clouds(clouds)
    , m_Document(document)
    , m_Session(session)
    , m_Hooks(std::move(hooks))
{
}

PointCloudGLWidget* VertexTools::Viewport() const
{
    return m_Hooks.viewport ? m_Hooks.viewport() : nullptr;
}

int VertexTools::Radius() const
{
    return m_Hooks.snapRadiusPx ? m_Hooks.snapRadiusPx() : 12;
}

std::optional<ScreenView> VertexTools::View() const
{
    if (m_ViewOverride)
        return m_ViewOverride;
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return std::nullopt;
    ScreenView view;
    view.origin = viewport->ReferenceOrigin();
    viewport->GetCamera().GetViewProjection(view.origin.x, view.origin.y, view.origin.z, view.viewProjection);
    view.logicalWidth = viewport->width();
    view.logicalHeight = viewport->height();
    view.devicePixelRatio = viewport->devicePixelRatio();
    return view;
}

QStringList VertexTools::EditableShapefilePaths(bool includePoints) const
{
    QStringList paths;
    if (!m_Document.IsOpen())
        return paths;
    if (m_Document.IsCurrentSinkInternal()) {
        const GeometryBundlePaths sink = m_Document.CurrentSinkPaths();
        for (const std::string* path : {&sink.lines, &sink.polygons, includePoints ? &sink.points : nullptr}) {
            if (path && !path->empty())
                paths << Canonical(*path);
        }
    } else if (const ProjectFileEntry* entry = m_Document.FindFile(m_Document.CurrentSinkExternalFileId())) {
        paths << QFileInfo(m_Document.AbsolutePath(entry->path)).canonicalFilePath();
    }
    paths.removeAll(QString());
    return paths;
}

std::set<int> VertexTools::CollectHiddenLayerCodes() const
{
    return m_Document.IsOpen() ? m_Document.HiddenLayers() : std::set<int>{};
}

std::vector<LoadedCloud*> VertexTools::CandidateFiles(bool includePoints) const
{
    std::vector<LoadedCloud*> files;
    const QStringList editable = EditableShapefilePaths(includePoints);
    for (const auto& cloud : m_Clouds) {
        if (cloud->geometry && IsShp(cloud->path) && editable.contains(Canonical(cloud->path)))
            files.push_back(cloud.get());
    }
    return files;
}

void VertexTools::OnLeftClickedInViewport(QPoint widgetPos)
{
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ClearHighlightedVertexMarker();
    if (m_State.explodeArmed) {
        if (m_Hooks.explodeAt)
            m_Hooks.explodeAt(widgetPos);
        return;
    }
    if (m_Hooks.edgeDetectionArmed && m_Hooks.edgeDetectionArmed()) {
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (m_DoubleClickClock.isValid() && m_DoubleClickClock.elapsed() <= interval)
            return;
        if (!m_EdgeClickTimer) {
            m_EdgeClickTimer = new QTimer(this);
            m_EdgeClickTimer->setSingleShot(true);
            connect(m_EdgeClickTimer, &QTimer::timeout, this, [this] {
                if (m_Hooks.edgeDetectionArmed && m_Hooks.edgeDetectionArmed() && m_Hooks.edgeDetectionAt)
                    m_Hooks.edgeDetectionAt(m_EdgeClickPos);
            });
        }
        m_EdgeClickPos = widgetPos;
        m_EdgeClickTimer->start(interval);
        return;
    }
    if (m_State.joinArmed) {
        if (m_Hooks.joinAt)
            m_Hooks.joinAt(widgetPos);
        return;
    }
    if (m_State.pendingTransform) {
        if (m_Hooks.transformClick)
            m_Hooks.transformClick(widgetPos);
        return;
    }
    if (m_State.deleteArmed) {
        TryDeleteVertex(widgetPos);
        return;
    }
    if (m_State.moveArmed || m_State.insertArmed) {
        if (m_State.pendingVertex)
            m_Session.Commands().CommitMove(m_State.pendingVertex);
        else if (m_State.moveArmed)
            TryMoveVertex(widgetPos);
        else
            TryInsertVertex(widgetPos);
        return;
    }
    if (m_Hooks.armedSelectKind && m_Hooks.armedSelectKind() && Viewport())
        SelectClick(widgetPos);
}

void VertexTools::OnDoubleClicked()
{
    if (m_EdgeClickTimer)
        m_EdgeClickTimer->stop();
    m_DoubleClickClock.start();
}

// The vertex (or, for Insert, the segment) under the click in the files the
// tool may edit; none without an open project or a view.
std::optional<VertexTools::PickedVertex> VertexTools::PickAt(QPoint widgetPos, bool segment) const
{
    if (!m_Document.IsOpen())
        return std::nullopt;
    // Insert works on lines and rings only; the other tools take points too.
    const std::vector<LoadedCloud*> candidates = CandidateFiles(!segment);
    const std::optional<ScreenView> view = View();
    if (candidates.empty() || !view)
        return std::nullopt;
    std::vector<PickFile> files;
    for (LoadedCloud* cloud : candidates)
        files.push_back({cloud->id, cloud->geometry.get()});
    const auto pick = segment ? PickSegment(*view, widgetPos, Radius(), files, m_Session.SelectedFileId(),
                                            m_Session.SelectedPosition())
                              : PickVertex(*view, widgetPos, Radius(), files, m_Session.SelectedFileId(),
                                           m_Session.SelectedPosition());
    if (!pick)
        return std::nullopt;
    return PickedVertex{candidates[pick->file], *pick};
}

bool VertexTools::TryDeleteVertex(QPoint widgetPos)
{
    const std::optional<PickedVertex> picked = PickAt(widgetPos, false);
    if (!picked)
        return false;
    const VertexPick* pick = &picked->pick;
    LoadedCloud& cloud = *picked->cloud;
    LineGeometry& store = *cloud.geometry;
    LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(pick->record)];
    if (IsPointFeature(record))
        return m_Session.Commands().DeleteRecord(cloud.id, pick->record, Tr(QT_TRANSLATE_NOOP("korvane::VertexTools", "Delete Point")));
    const int count = static_cast<int>(record.VertexCount());
    if (count < (record.m_Closed ? 5 : 3))
        return false;
    const LinePolyline before = record;
    logging::LogInfoText(QStringLiteral("Delete Vertex: %1 vertex %2 %3")
                             .arg(logging::FileRecordLabel(QString::fromStdString(cloud.path),
                                                           record.m_ObjectId < 1 ? -1 : record.m_ObjectId))
                             .arg(pick->vertex + 1)
                             .arg(logging::FormatPoint(VertexOf(record.m_Coords, pick->vertex))));
    std::vector<double> coords = record.m_Coords;
    const bool end = pick->vertex == 0 || pick->vertex == count - 1;
    if (record.m_Closed && end) {
        coords.erase(coords.begin(), coords.begin() + 3);
        std::copy(coords.begin(), coords.begin() + 3, coords.end() - 3);
    } else {
        const auto at = coords.begin() + static_cast<std::ptrdiff_t>(pick->vertex) * 3;
        coords.erase(at, at + 3);
    }
    const QString title = Tr(QT_TRANSLATE_NOOP("korvane::VertexTools", "Delete Vertex"));
    if (record.m_RecordIndex < 0) {
        m_Session.Warn(title, Tr(QT_TRANSLATE_NOOP("korvane::VertexTools", "Cannot edit a record that has not been persisted to the "
                                                                "shapefile yet (m_RecordIndex < 0).")));
        return false;
    }
    std::string error;
    if (!m_Session.Writer().WriteCoords(cloud.id, store, cloud.path, pick->record, coords, error)) {
        m_Session.Warn(title, Tr(QT_TRANSLATE_NOOP("korvane::VertexTools", "Failed to rewrite shapefile record:\n%1")).arg(QString::fromStdString(error)));
        return false;
    }
    m_Session.GeometryChanged(cloud.id);
    m_Session.ClearPickCycling();
    const LinePolyline& after = store.m_Polylines[static_cast<std::size_t>(pick->record)];
    m_Session.History().PushRecordEdit(RecordEdit{cloud.id, cloud.path, after.m_RecordIndex, before, after});
    return true;
}

void VertexTools::TryInsertVertex(QPoint widgetPos)
{
    const std::optional<PickedVertex> picked = PickAt(widgetPos, true);
    if (!picked)
        return;
    const VertexPick* pick = &picked->pick;
    LoadedCloud& cloud = *picked->cloud;
    LinePolyline& record = cloud.geometry->m_Polylines[static_cast<std::size_t>(pick->record)];
    const LinePolyline before = record;
    const Vec3d point = PointOnSegment(record.m_Coords, pick->vertex, pick->t);
    logging::LogInfoText(QStringLiteral("Insert Vertex: %1 new vertex %2 %3")
                             .arg(logging::FileRecordLabel(QString::fromStdString(cloud.path),
                                                           record.m_ObjectId < 1 ? -1 : record.m_ObjectId))
                             .arg(pick->vertex + 2)
                             .arg(logging::FormatXyz(point.x, point.y, point.z)));
    const auto at = record.m_Coords.begin() + static_cast<std::ptrdiff_t>(pick->vertex + 1) * 3;
    record.m_Coords.insert(at, {point.x, point.y, point.z});
    m_State.pendingVertex = EditTarget{cloud.id, cloud.path, pick->record, pick->vertex + 1, before};
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetEditTargetVertex(cloud.id, pick->record, pick->vertex + 1);
    m_Session.GeometryChanged(cloud.id);
}

void VertexTools::TryMoveVertex(QPoint widgetPos)
{
    const std::optional<PickedVertex> picked = PickAt(widgetPos, false);
    if (!picked)
        return;
    const VertexPick* pick = &picked->pick;
    LoadedCloud& cloud = *picked->cloud;
    const LinePolyline& record = cloud.geometry->m_Polylines[static_cast<std::size_t>(pick->record)];
    m_State.pendingVertex = EditTarget{cloud.id, cloud.path, pick->record, pick->vertex, record};
    logging::LogDebug().noquote() << QStringLiteral(
        "[VERTEX] MoveStart shp=%1 polylineIndex=%2/%3 vertexIndex=%4 verts=%5 closed=%6")
                                         .arg(QString::fromStdString(cloud.path))
                                         .arg(pick->record)
                                         .arg(cloud.geometry->m_Polylines.size())
                                         .arg(pick->vertex)
                                         .arg(record.VertexCount())
                                         .arg(record.m_Closed ? "yes" : "no");
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetEditTargetVertex(cloud.id, pick->record, pick->vertex);
}

void VertexTools::OnMouseMovedDragVertex(QPoint /*widgetPos*/)
{
    if (!(m_State.moveArmed || m_State.insertArmed) || !m_State.pendingVertex)
        return;
    const EditTarget& edit = *m_State.pendingVertex;
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, edit.fileId);
    PointCloudGLWidget* viewport = Viewport();
    if (!cloud || !viewport || edit.polylineIndex < 0
        || static_cast<std::size_t>(edit.polylineIndex) >= cloud->geometry->m_Polylines.size())
        return;
    LinePolyline& record = cloud->geometry->m_Polylines[static_cast<std::size_t>(edit.polylineIndex)];
    const int count = static_cast<int>(record.VertexCount());
    if (edit.vertexIndex < 0 || edit.vertexIndex >= count)
        return;
    double x = 0.0, y = 0.0, z = 0.0;
    if (!viewport->GetCursor3D(x, y, z))
        return;
    const auto set = [&](int vertex) {
        const auto i = static_cast<std::size_t>(vertex) * 3;
        record.m_Coords[i] = x;
        record.m_Coords[i + 1] = y;
        record.m_Coords[i + 2] = z;
    };
    set(edit.vertexIndex);
    // A ring stays closed, and a point's two stored vertices stay one.
    if (record.m_Closed && count > 1 && (edit.vertexIndex == 0 || edit.vertexIndex == count - 1))
        set(edit.vertexIndex == 0 ? count - 1 : 0);
    // An open line's vertex moves in place; handing over the whole file per
    // mouse move would rebuild every record. A ring's fill is triangulated
    // with the rest of the file, so a polygon still goes the long way.
    if (record.m_Closed)
        viewport->SetLineGeometry(edit.fileId, *cloud->geometry);
    else
        viewport->MoveLineVertex(edit.fileId, edit.polylineIndex, edit.vertexIndex, x, y, z);
    viewport->update();
}

void VertexTools::SelectClick(QPoint widgetPos)
{
    auto& features = m_State.featureCycle;
    if (features.Repeats(widgetPos)) {
        features.index = (features.index + 1) % static_cast<int>(features.hits.size());
        const FeatureHit& hit = features.hits[static_cast<std::size_t>(features.index)];
        m_Session.SetGeometrySelection(hit.sourceId, hit.polylineIndex);
        m_Session.OpenAttribsForRecord(hit.sourceId, hit.polylineIndex, false);
        return;
    }
    auto& points = m_State.pointCycle;
    PointCloudGLWidget* viewport = Viewport();
    const auto showPoint = [&](const PickRecord& point) {
        if (viewport)
            viewport->SetEdgeGuidePolyline({point.x, point.y, point.z});
        logging::LogInfoText(QStringLiteral("Select: point %1 in %2")
                                 .arg(logging::FormatPoint({point.x, point.y, point.z}),
                                      CloudFileNameForId(m_Clouds, point.cloudId)));
    };
    if (points.Repeats(widgetPos)) {
        points.index = (points.index + 1) % static_cast<int>(points.hits.size());
        showPoint(points.hits[static_cast<std::size_t>(points.index)]);
        return;
    }
    const std::optional<ScreenView> view = View();
    if (!view || !viewport)
        return;
    const std::optional<int> armed = m_Hooks.armedSelectKind ? m_Hooks.armedSelectKind() : std::nullopt;
    if (!armed)
        return;
    const int kind = *armed;
    const auto radius = static_cast<float>(Radius());
    std::vector<FeatureHit> hits = PickFeaturesAt(widgetPos, kind);
    if (!hits.empty()) {
        features.position = widgetPos;
        features.hits = std::move(hits);
        features.index = 0;
        features.valid = true;
        points.Clear();
        viewport->SetEdgeGuidePolyline({});
        m_Session.SetGeometrySelection(features.hits.front().sourceId, features.hits.front().polylineIndex);
        m_Session.OpenAttribsForRecord(features.hits.front().sourceId, features.hits.front().polylineIndex, false);
        return;
    }
    if (kind == 2 || kind == 3) {
        features.valid = false;
        points.valid = false;
        return;
    }
    std::vector<CloudPickSource> clouds;
    for (const auto& cloud : m_Clouds) {
        if (cloud->visible && cloud->lod)
            clouds.push_back({cloud->id, cloud->lod.get()});
    }
    std::vector<PickRecord> picked = PickCloudPoints(widgetPos, clouds, viewport->GetCamera(), view->origin,
                                                     view->logicalWidth, view->logicalHeight,
                                                     view->devicePixelRatio, radius);
    if (picked.empty()) {
        features.valid = false;
        points.valid = false;
        return;
    }
    points.position = widgetPos;
    points.hits = std::move(picked);
    points.index = 0;
    points.valid = true;
    features.Clear();
    m_Session.SetGeometrySelection({}, -1);
    showPoint(points.hits.front());
}

std::vector<FeatureHit> VertexTools::PickFeaturesAt(QPoint widgetPos, int kind) const
{
    const std::optional<ScreenView> view = View();
    PointCloudGLWidget* viewport = Viewport();
    if (!view || !viewport)
        return {};
    std::vector<VectorPickSource> sources;
    for (const auto& cloud : m_Clouds) {
        if (cloud->geometry && cloud->visible && IsShp(cloud->path))
            sources.push_back({cloud->id, cloud->geometry.get()});
    }
    if (sources.empty())
        return {};
    const std::set<int> hidden = CollectHiddenLayerCodes();
    const std::unordered_set<std::int32_t> hiddenSet(hidden.begin(), hidden.end());
    return PickFeatures(widgetPos, kind, sources, viewport->GetCamera(), view->origin, view->logicalWidth,
                        view->logicalHeight, view->devicePixelRatio, static_cast<float>(Radius()), hiddenSet);
}

} // namespace korvane
