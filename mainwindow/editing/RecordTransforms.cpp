/*
 * Runs the interactive Move, Copy, Scale and Rotate of one shapefile record. ArmRecordTransform
 * snapshots the record into the shared ToolState as the pending transform, with a centroid pivot
 * and a cursor anchor, and for Copy adds a temporary duplicate. Mouse moves, rotate drags and
 * wheel steps change the offset, angle or scale, and RefreshTransformPreview rewrites the target
 * record from baseCoords through PreviewCoordinates. A left click or CommitPendingRotateScale
 * hands the transform to the session's commands; CancelTransform puts back the saved record or
 * removes the copy and resets the viewport modes.
 */
#include "mainwindow/editing/RecordTransforms.h"

#include "editing/ToolState.h"
#include "editing/TransformMath.h"
#include "mainwindow/editing/EditingSession.h"
#include "viewport/PointCloudGLWidget.h"

#include <QCoreApplication>

#include <cmath>

namespace korvane {

namespace {

// Case-insensitive suffix test, so "ROADS.SHP" qualifies; only records of shapefile-backed stores
// can be transformed.
bool IsShp(const std::string& path)
{
    return QString::fromStdString(path).endsWith(QLatin1String(".shp"), Qt::CaseInsensitive);
}

} // namespace

RecordTransforms::RecordTransforms(ToolState& state, EditingSession& session, Hooks hooks, QObject* parent)
    : QObject(parent), m_State(state), m_Session(session), m_Hooks(std::move(hooks))
{
}

PointCloudGLWidget* RecordTransforms::Viewport() const
{
    return m_Hooks.viewport ? m_Hooks.viewport() : nullptr;
}

// Intersects the pick ray with the horizontal plane at height z: t = (z - origin.z) / direction.z,
// e.g. origin z 100, direction z -1 and plane z 10 give t 90. A ray with |direction.z| at or below
// 1e-12 runs almost parallel to the plane and fails instead of dividing by near zero.
bool RecordTransforms::HitPlane(QPoint widgetPos, double z, double& x, double& y) const
{
    PointCloudGLWidget* viewport = Viewport();
    Vec3d origin, direction;
    if (!viewport || !viewport->WidgetToWorldRay(widgetPos.x(), widgetPos.y(), origin, direction)
        || std::abs(direction.z) <= 1e-12)
        return false;
    const double t = (z - origin.z) / direction.z;
    x = origin.x + t * direction.x;
    y = origin.y + t * direction.y;
    return true;
}

void RecordTransforms::ArmRecordTransform(TransformKind kind, const std::string& fileId, int position,
                                          QPoint widgetPos)
{
    // A refusal leaves everything untouched, including any transform already pending.
    if (m_Hooks.passEdgeGate && !m_Hooks.passEdgeGate())
        return;
    // Any earlier transform is cancelled first, restoring its record, so at most one transform is
    // ever pending.
    CancelTransform();
    const VectorFileRef file = m_Session.FindVectorFile(fileId);
    if (!file || position < 0 || static_cast<std::size_t>(position) >= file.geometry->m_Polylines.size()
        || !IsShp(file.path))
        return;
    const LinePolyline& record = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    // A record index below zero marks a record not yet written to the file, which the temporary
    // copy below also uses; such records and records without vertices are refused.
    if (record.m_RecordIndex < 0 || record.m_Coords.empty())
        return;
    if (m_Hooks.disarmExplodeAndJoin)
        m_Hooks.disarmExplodeAndJoin();

    PendingTransform transform;
    transform.kind = kind;
    transform.fileId = fileId;
    transform.shpPath = file.path;
    transform.polylineIndex = position;
    transform.saved = record;
    transform.baseCoords = record.m_Coords;
    // The pivot is the mean of the vertices' x and y, e.g. (0,0), (4,0) and (4,2) give (8/3, 2/3);
    // its z is the first vertex's height.
    const std::size_t count = record.VertexCount();
    double sumX = 0.0, sumY = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sumX += record.m_Coords[i * 3];
        sumY += record.m_Coords[i * 3 + 1];
    }
    transform.pivot[0] = sumX / static_cast<double>(count);
    transform.pivot[1] = sumY / static_cast<double>(count);
    transform.pivot[2] = record.m_Coords[2];
    // The anchor starts at the pivot and is the point that mouse offsets are measured from, so a
    // failed pick below still leaves a usable anchor.
    transform.anchor[0] = transform.pivot[0];
    transform.anchor[1] = transform.pivot[1];
    transform.anchor[2] = record.m_Coords[2];

    PointCloudGLWidget* viewport = Viewport();
    if (viewport) {
        double x = 0.0, y = 0.0, z = 0.0;
        // In an orthographic view the anchor is where the click ray meets the plane at the first
        // vertex's height, with z kept; in perspective the 3D cursor supplies all three
        // coordinates.
        if (viewport->GetCamera().IsOrthographic()) {
            if (HitPlane(widgetPos, record.m_Coords[2], x, y)) {
                transform.anchor[0] = x;
                transform.anchor[1] = y;
            }
        } else if (viewport->GetCursor3D(x, y, z)) {
            transform.anchor[0] = x;
            transform.anchor[1] = y;
            transform.anchor[2] = z;
        }
    }
    // Copy appends a duplicate with object id 0 and record index -1, so the preview moves the
    // duplicate while the original stays put; copyIndex is its position at the end of the store.
    if (kind == TransformKind::Copy) {
        LinePolyline copy = record;
        copy.m_ObjectId = 0;
        copy.m_RecordIndex = -1;
        file.geometry->m_Polylines.push_back(std::move(copy));
        transform.copyIndex = static_cast<int>(file.geometry->m_Polylines.size()) - 1;
        // The viewport learns of the new record once; the preview then
        // rewrites its vertices in place.
        m_Session.GeometryChanged(fileId);
    }
    // Stored before the viewport calls; armed refers to the stored transform from here on.
    m_State.pendingTransform = std::move(transform);
    const PendingTransform& armed = *m_State.pendingTransform;
    if (viewport) {
        // Wheel scaling is on only for Scale and rotate drags only for Rotate; the pivot marker is
        // shown only for those two kinds.
        viewport->SetWheelScaleMode(kind == TransformKind::Scale);
        viewport->SetRotateDragMode(kind == TransformKind::Rotate);
        if (kind == TransformKind::Scale || kind == TransformKind::Rotate)
            viewport->SetTransformPivot(armed.pivot[0], armed.pivot[1], armed.pivot[2]);
        else
            viewport->ClearTransformPivot();
    }
    if (kind == TransformKind::Copy)
        m_Session.SetGeometrySelection(fileId, armed.copyIndex);
    if (viewport) {
        viewport->SetSelectionBlink(true);
        viewport->SetEditTargetFeature(fileId, kind == TransformKind::Copy ? armed.copyIndex : position);
    }
    // Draws the first preview from baseCoords once everything is armed.
    RefreshTransformPreview();
    if (m_Hooks.syncCursor)
        m_Hooks.syncCursor();
}

void RecordTransforms::CancelTransform()
{
    if (!m_State.pendingTransform)
        return;
    // The pending state is emptied before any session call, so the transform counts as finished
    // while the store is restored.
    const PendingTransform transform = std::move(*m_State.pendingTransform);
    m_State.pendingTransform.reset();
    const VectorFileRef file = m_Session.FindVectorFile(transform.fileId);
    bool removed = false;
    if (file) {
        auto& records = file.geometry->m_Polylines;
        // Copy erases its temporary duplicate; the other kinds put back the saved record, undoing
        // the preview. Both indices are range-checked before use.
        if (transform.kind == TransformKind::Copy) {
            if (transform.copyIndex >= 0 && static_cast<std::size_t>(transform.copyIndex) < records.size()) {
                records.erase(records.begin() + transform.copyIndex);
                removed = true;
            }
        } else if (transform.polylineIndex >= 0 && static_cast<std::size_t>(transform.polylineIndex) < records.size()) {
            records[static_cast<std::size_t>(transform.polylineIndex)] = transform.saved;
        }
        m_Session.GeometryChanged(transform.fileId);
    }
    if (PointCloudGLWidget* viewport = Viewport()) {
        viewport->SetWheelScaleMode(false);
        viewport->SetRotateDragMode(false);
        viewport->ClearTransformPivot();
        viewport->SetSelectionBlink(false);
        viewport->ClearEditTarget();
    }
    m_Session.SetGeometrySelection({}, -1);
    // The records after the copy moved down by one: the data table's rows
    // name positions and must be read again.
    if (removed)
        m_Session.RefreshShapeDataDialog();
    if (m_Hooks.syncCursor)
        m_Hooks.syncCursor();
}

// Each call rebuilds the target from baseCoords and the current offset, angle and scale, so the
// mouse and wheel steps never compound on earlier previews.
void RecordTransforms::RefreshTransformPreview()
{
    if (!m_State.pendingTransform)
        return;
    const PendingTransform& transform = *m_State.pendingTransform;
    const VectorFileRef file = m_Session.FindVectorFile(transform.fileId);
    const int target = transform.kind == TransformKind::Copy ? transform.copyIndex : transform.polylineIndex;
    if (!file || target < 0 || static_cast<std::size_t>(target) >= file.geometry->m_Polylines.size())
        return;
    LinePolyline& record = file.geometry->m_Polylines[static_cast<std::size_t>(target)];
    record.m_Coords = PreviewCoordinates(transform);
    // A transform keeps the vertex count, so the viewport's copy takes the
    // new vertices in place: handing it the whole file per mouse move costs
    // a rebuild of every record. A ring's fill is triangulated with the
    // rest of the file, so a polygon still goes the long way.
    PointCloudGLWidget* viewport = Viewport();
    // Without a viewport, or for a closed ring, the full geometry change goes through the session
    // instead.
    if (!viewport || record.m_Closed) {
        m_Session.GeometryChanged(transform.fileId);
        return;
    }
    const std::vector<double>& coords = record.m_Coords;
    // Walks whole triples only; i / 3 is the vertex number, e.g. i = 6 moves vertex 2.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3)
        viewport->MoveLineVertex(transform.fileId, target, static_cast<int>(i / 3), coords[i], coords[i + 1],
                                 coords[i + 2]);
    viewport->update();
}

// Move commits through the command stack under the label "Move" and disarms only when the commit
// succeeds; Copy commits through the copy handler without calling disarm; for Scale a click moves
// the pivot; Rotate ignores clicks.
void RecordTransforms::OnLeftClick(QPoint /*widgetPos*/)
{
    if (!m_State.pendingTransform)
        return;
    PendingTransform& transform = *m_State.pendingTransform;
    switch (transform.kind) {
    case TransformKind::Move:
        if (m_Session.Commands().CommitTransform(&transform, QCoreApplication::translate("korvane::RecordTransforms", "Move"))
            && m_Hooks.disarm)
            m_Hooks.disarm();
        break;
    case TransformKind::Copy:
        m_Session.Copies().CommitCopy(transform);
        break;
    case TransformKind::Scale:
        SetTransformPivotAtCursor();
        break;
    case TransformKind::Rotate:
        break;
    }
}

void RecordTransforms::OnMouseMovedTransform(QPoint widgetPos)
{
    if (!m_State.pendingTransform)
        return;
    PendingTransform& transform = *m_State.pendingTransform;
    // Only Move and Copy follow the mouse; Scale and Rotate change through the wheel and drags.
    if (transform.kind != TransformKind::Move && transform.kind != TransformKind::Copy)
        return;
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    // Orthographic: the offset is measured on the plane at the pivot's height and the z offset is
    // left as it is, e.g. anchor (10, 5) and hit (13, 9) give offset (3, 4); perspective also
    // moves z, following the 3D cursor.
    if (viewport->GetCamera().IsOrthographic()) {
        double x = 0.0, y = 0.0;
        if (!HitPlane(widgetPos, transform.pivot[2], x, y))
            return;
        transform.offset[0] = x - transform.anchor[0];
        transform.offset[1] = y - transform.anchor[1];
    } else {
        double x = 0.0, y = 0.0, z = 0.0;
        if (!viewport->GetCursor3D(x, y, z))
            return;
        transform.offset[0] = x - transform.anchor[0];
        transform.offset[1] = y - transform.anchor[1];
        transform.offset[2] = z - transform.anchor[2];
    }
    RefreshTransformPreview();
}

void RecordTransforms::OnTransformRotateDragged(QPoint widgetPos)
{
    if (!m_State.pendingTransform || m_State.pendingTransform->kind != TransformKind::Rotate)
        return;
    PendingTransform& transform = *m_State.pendingTransform;
    double x = 0.0, y = 0.0;
    if (!HitPlane(widgetPos, transform.pivot[2], x, y))
        return;
    const double vx = x - transform.pivot[0];
    const double vy = y - transform.pivot[1];
    // A position almost on the pivot has no usable direction and is ignored.
    if (vx * vx + vy * vy < 1e-12)
        return;
    // The angle grows by the signed angle between successive directions; the first event of a drag
    // only records a direction, so pressing the mouse does not make the record jump.
    if (transform.dragging)
        transform.angle += SignedAngle(transform.previous[0], transform.previous[1], vx, vy);
    transform.previous[0] = vx;
    transform.previous[1] = vy;
    transform.dragging = true;
    RefreshTransformPreview();
}

void RecordTransforms::OnTransformRotateFinished()
{
    // Ending the drag makes the next drag start by recording a fresh direction.
    if (m_State.pendingTransform && m_State.pendingTransform->kind == TransformKind::Rotate)
        m_State.pendingTransform->dragging = false;
}

void RecordTransforms::OnTransformWheel(double delta)
{
    if (!m_State.pendingTransform || m_State.pendingTransform->kind != TransformKind::Scale)
        return;
    // WheelScale derives the new factor from the current one and the wheel delta; the preview then
    // redraws from baseCoords.
    m_State.pendingTransform->scale = WheelScale(m_State.pendingTransform->scale, delta);
    RefreshTransformPreview();
}

void RecordTransforms::SetTransformPivotAtCursor()
{
    if (!m_State.pendingTransform)
        return;
    PendingTransform& transform = *m_State.pendingTransform;
    if (transform.kind != TransformKind::Scale && transform.kind != TransformKind::Rotate)
        return;
    PointCloudGLWidget* viewport = Viewport();
    double x = 0.0, y = 0.0, z = 0.0;
    if (!viewport || !viewport->GetCursor3D(x, y, z))
        return;
    // Counts as changed when the scale is not 1, or when the angle is not 0 or a rotate drag is
    // under way.
    const bool changed = transform.kind == TransformKind::Scale ? transform.scale != 1.0
                                                                : (transform.angle != 0.0 || transform.dragging);
    if (changed) {
        // What was done so far stays; further changes turn about the new pivot.
        transform.baseCoords = PreviewCoordinates(transform);
        transform.scale = 1.0;
        transform.angle = 0.0;
    }
    transform.pivot[0] = x;
    transform.pivot[1] = y;
    transform.pivot[2] = z;
    // A rotate drag in progress restarts, so its next event measures directions from the new
    // pivot.
    if (transform.kind == TransformKind::Rotate)
        transform.dragging = false;
    viewport->SetTransformPivot(x, y, z);
    RefreshTransformPreview();
}

void RecordTransforms::CommitPendingRotateScale()
{
    if (!m_State.pendingTransform)
        return;
    // The command decides whether the rotate or scale is committed; disarm runs only on success,
    // so a refused commit leaves the transform pending.
    if (m_Session.Commands().CommitPendingRotateScale(&*m_State.pendingTransform) && m_Hooks.disarm)
        m_Hooks.disarm();
}

} // namespace korvane
