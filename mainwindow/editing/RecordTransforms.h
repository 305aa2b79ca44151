#pragma once

#include "editing/EditTypes.h"

#include <QObject>
#include <QPoint>

#include <functional>

namespace korvane {

class EditingSession;
class PointCloudGLWidget;
struct ToolState;

// Move, Copy, Scale and Rotate of one record already in its shapefile: the
// record (for Copy a temporary copy) follows the mouse, the wheel or rotate
// drags as a preview in the loaded store, while the file stays untouched
// until a commit.
class RecordTransforms : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<PointCloudGLWidget*()> viewport;
        // False when edge detection refuses (it shows its message).
        std::function<bool()> passEdgeGate;
        std::function<void()> disarmExplodeAndJoin;
        std::function<void()> syncCursor;
        // Drops the transform after a commit, restoring nothing.
        std::function<void()> disarm;
    };

    RecordTransforms(ToolState& state, EditingSession& session, Hooks hooks, QObject* parent = nullptr);

    void ArmRecordTransform(TransformKind kind, const std::string& fileId, int position, QPoint widgetPos);
    void CancelTransform();
    void RefreshTransformPreview();

    // The left click while a transform is pending.
    void OnLeftClick(QPoint widgetPos);
    void OnMouseMovedTransform(QPoint widgetPos);
    void OnTransformRotateDragged(QPoint widgetPos);
    void OnTransformRotateFinished();
    void OnTransformWheel(double delta);
    void SetTransformPivotAtCursor();
    void CommitPendingRotateScale();

private:
    // The ray through the position hits the plane z = `z`.
    bool HitPlane(QPoint widgetPos, double z, double& x, double& y) const;
    PointCloudGLWidget* Viewport() const;

    ToolState& m_State;
    EditingSession& m_Session;
    Hooks m_Hooks;
};

} // namespace korvane
