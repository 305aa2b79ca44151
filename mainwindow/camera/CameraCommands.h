#pragma once

#include "core/BoundingBox.h"
#include "core/Vec3d.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QDialog;
class QLineEdit;
class QWidget;

namespace korvane {

class PointCloudGLWidget;
class ProjectDocument;
class ViewerWidget;

// The window's camera commands: framing a box, flying to a loaded cloud,
// re-centring on a point, the Go To window and copying the live camera into
// the project. Every command does nothing without a viewport window.
class CameraCommands : public QObject
{
    Q_OBJECT

public:
    using ErrorSink = std::function<void(const QString&)>;

    CameraCommands(QWidget* window, ProjectDocument& project, const LoadedClouds& clouds, ErrorSink showError);

    void SetViewer(ViewerWidget* viewer);

    void FrameOnBoundingBox(const BoundingBox& box);
    void NavigateToCloud(const std::string& cloudId);
    // Frames the camera on the cloud, the bundle ("__bundle__") or a
    // shapefile set, ignoring a stored file view; a file's framed view is
    // stored as its view. Nothing happens for empty geometry.
    void ResetToCloud(const std::string& id);
    // The box of the loaded geometry of the bundle or of a shapefile set;
    // false when it holds no vertex.
    bool LoadedGeometryBounds(const std::string& id, BoundingBox& box) const;
    void FocusOn(double x, double y, double z);
    void PositionAlongAxis(int view);
    void CaptureIntoProject();
    void ShowGoToDialog();

    // The per-file camera of the cloud the view belongs to: stored into the
    // project when the view moved away from the pose recorded for it.
    void PersistPose();
    void RecordPose();
    const std::string& CurrentCameraCloud() const { return m_CameraCloud; }
    // A file leaves the project: a view that looked at it is framed on the
    // first shown entry that remains, else set to the project's default
    // camera, so neither the window nor the project's saved camera is left
    // looking at nothing. Called before the file is unloaded.
    void LeaveRemovedFile(const std::string& id);
    // The view belongs to no cloud any more (its project is unloading): a
    // later flight must not store the camera of the moment as the view of a
    // file that happens to keep the same id, as a reopened project's do.
    void ForgetCloud()
    {
        m_CameraCloud.clear();
        m_RecordedPose = {};
    }

    // The Go To window once opened (for tests and replay), else null.
    QDialog* GoToDialog() const { return m_GoTo; }

private:
    PointCloudGLWidget* Viewport() const;
    bool GoesWith(const LoadedCloud& cloud, const std::string& id) const;
    bool ViewLooksAtOnly(const std::string& id) const;
    void BuildGoToDialog();
    void OnGoToPressed();

    struct Pose {
        bool valid = false;
        Vec3d eye;
        Vec3d target;
        Vec3d up{0.0, 0.0, 1.0};
        double viewAngle = 30.0;
    };

    QWidget* m_Window;
    ProjectDocument& m_Project;
    const LoadedClouds& m_Clouds;
    ErrorSink m_ShowError;
    QPointer<ViewerWidget> m_Viewer;
    std::string m_CameraCloud;
    Pose m_RecordedPose;
    QDialog* m_GoTo = nullptr;
    QLineEdit* m_GoToFields[3] = {nullptr, nullptr, nullptr};
};

} // namespace korvane
