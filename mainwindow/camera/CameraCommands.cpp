/*
 * Carries out the window's camera commands on the viewer's GL widget and keeps per-file cameras in
 * the project in step with them. A flight to a cloud or set first calls PersistPose, which stores
 * the outgoing view under m_CameraCloud if it moved since RecordPose. It then restores or frames
 * the view, moves the viewer's reference origin to the box centre and records the new pose.
 * Removing a file re-aims the view through ViewLooksAtOnly and GoesWith, and the Go To dialog,
 * built on first show, feeds FocusOn.
 */
#include "mainwindow/camera/CameraCommands.h"

#include "core/logging/LogStream.h"
#include "mainwindow/camera/CameraFraming.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The six stored bounds go into the box in order, min corner first, the same order
// LoadedGeometryBounds builds its boxes in.
BoundingBox CloudBox(const LoadedCloud& cloud)
{
    const double* b = cloud.bounds;
    return {b[0], b[1], b[2], b[3], b[4], b[5]};
}

// Per-component tolerance, so rounding noise in a camera read back does not count as a move.
bool Differs(const Vec3d& a, const Vec3d& b)
{
    return std::abs(a.x - b.x) > 1e-6 || std::abs(a.y - b.y) > 1e-6 || std::abs(a.z - b.z) > 1e-6;
}

// Entries with something to frame: clouds, orthophotos and drawings with
// records; the project's own empty drawing slots are no view.
bool Frameable(const LoadedCloud& cloud)
{
    return cloud.metadata || cloud.ortho || (cloud.geometry && !cloud.geometry->m_Polylines.empty());
}

// Whether the point lies in the box grown by its half diagonal on each side.
bool NearBox(const BoundingBox& box, const Vec3d& point)
{
    const double margin = box.HalfDiagonal();
    return point.x >= box.minX - margin && point.x <= box.maxX + margin && point.y >= box.minY - margin
           && point.y <= box.maxY + margin && point.z >= box.minZ - margin && point.z <= box.maxZ + margin;
}

// Three decimals per coordinate, for the orthophoto debug line only.
QString Triple(const Vec3d& v)
{
    return QStringLiteral("(%1 %2 %3)").arg(v.x, 0, 'f', 3).arg(v.y, 0, 'f', 3).arg(v.z, 0, 'f', 3);
}

} // namespace

CameraCommands::CameraCommands(QWidget* window, ProjectDocument& project, const LoadedClouds& clouds,
                               ErrorSink showError)
    : QObject(window)
    , m_Window(window)
    , m_Project(project)
    , m_Clouds(clouds)
    , m_ShowError(std::move(showError))
{
}

void CameraCommands::SetViewer(ViewerWidget* viewer)
{
    m_Viewer = viewer;
}

// m_Viewer is a QPointer, so a destroyed viewer also yields null here.
PointCloudGLWidget* CameraCommands::Viewport() const
{
    return m_Viewer ? m_Viewer->GlWidget() : nullptr;
}

void CameraCommands::FrameOnBoundingBox(const BoundingBox& box)
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    // Only a successful framing triggers a redraw; a bad box leaves both camera and display
    // untouched.
    if (FrameCameraOnBox(viewport->GetCamera(), box, viewport->width(), viewport->height()))
        viewport->NotifyCameraChanged();
}

void CameraCommands::NavigateToCloud(const std::string& cloudId)
{
    PointCloudGLWidget* viewport = Viewport();
    const auto found = std::find_if(m_Clouds.begin(), m_Clouds.end(),
                                    [&](const auto& cloud) { return cloud && cloud->id == cloudId; });
    // An unknown id returns before PersistPose, so the outgoing view is neither stored nor left.
    if (found == m_Clouds.end() || !viewport)
        return;
    const LoadedCloud& cloud = **found;
    // The outgoing pose must be stored while m_CameraCloud still names the cloud it belonged to.
    PersistPose();
    m_CameraCloud = cloudId;

    Camera& camera = viewport->GetCamera();
    const BoundingBox box = CloudBox(cloud);
    const ProjectFileEntry* entry = m_Project.FindFile(cloudId);
    // A stored file view is only used in perspective; an orthographic view is framed on the box
    // instead.
    const bool stored = entry && entry->hasCamera && !camera.IsOrthographic();
    if (stored) {
        RestoreFileCamera(camera, *entry, box);
        viewport->NotifyCameraChanged();
    } else {
        FrameOnBoundingBox(box);
    }
    const Vec3d centre = box.Center();
    // m_Viewer is non-null here because the viewport came from it.
    m_Viewer->SetReferenceOrigin(centre.x, centre.y, centre.z);

    if (cloud.ortho) {
        double nearClip = 0.0;
        double farClip = 0.0;
        camera.GetClippingRange(nearClip, farClip);
        logging::LogDebug().noquote() << "[ortho] NavigateToCloud" << QString::fromStdString(cloudId)
                                      << "hasCamera=" << (entry && entry->hasCamera)
                                      << "flatZ=" << cloud.ortho->drawHeight << "bboxCenter=" << Triple(centre)
                                      << "camPos=" << Triple(camera.Position())
                                      << "camFocal=" << Triple(camera.FocalPoint())
                                      << QStringLiteral("clip=(%1 %2)").arg(nearClip).arg(farClip);
    }
    // Recording after the move means PersistPose later stores only what the user changed from
    // here.
    RecordPose();
}

bool CameraCommands::LoadedGeometryBounds(const std::string& id, BoundingBox& box) const
{
    // Becomes true with the first vertex, which seeds the box so no sentinel extremes are needed.
    bool valid = false;
    for (const auto& cloud : m_Clouds) {
        if (!cloud || !cloud->geometry)
            continue;
        bool taken = false;
        // The bundle takes every cloud whose id starts with "__bundle_"; any other id takes clouds
        // whose project entry belongs to that shape set.
        if (id == "__bundle__") {
            taken = cloud->id.size() > 8 && cloud->id.rfind("__bundle_", 0) == 0;
        } else {
            const ProjectFileEntry* file = m_Project.FindFile(cloud->id);
            taken = file && file->shapeSetId == id;
        }
        if (!taken)
            continue;
        for (const LinePolyline& polyline : cloud->geometry->m_Polylines) {
            // Coordinates are flat x, y, z triples; the `i + 2` bound drops a trailing incomplete
            // triple.
            for (std::size_t i = 0; i + 2 < polyline.m_Coords.size(); i += 3) {
                const double x = polyline.m_Coords[i];
                const double y = polyline.m_Coords[i + 1];
                const double z = polyline.m_Coords[i + 2];
                // A single vertex yields a zero-size box, which FrameCameraOnBox treats as a
                // diagonal of 1.
                if (!valid) {
                    box = BoundingBox{x, y, z, x, y, z};
                    valid = true;
                    continue;
                }
                box.minX = std::min(box.minX, x);
                box.minY = std::min(box.minY, y);
                box.minZ = std::min(box.minZ, z);
                box.maxX = std::max(box.maxX, x);
                box.maxY = std::max(box.maxY, y);
                box.maxZ = std::max(box.maxZ, z);
            }
        }
    }
    return valid;
}

void CameraCommands::ResetToCloud(const std::string& id)
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    // Sets and the bundle return before PersistPose when they have no vertex, so m_CameraCloud and
    // the view stay as they were.
    if (id == "__bundle__" || m_Project.FindShapeSet(id)) {
        BoundingBox box;
        if (!LoadedGeometryBounds(id, box))
            return;
        PersistPose();
        m_CameraCloud = id;
        FrameOnBoundingBox(box);
        const Vec3d centre = box.Center();
        m_Viewer->SetReferenceOrigin(centre.x, centre.y, centre.z);
        RecordPose();
        return;
    }
    const auto found = std::find_if(m_Clouds.begin(), m_Clouds.end(),
                                    [&](const auto& cloud) { return cloud && cloud->id == id; });
    if (found == m_Clouds.end())
        return;
    // This branch does not persist the outgoing pose first, unlike the set branch and
    // NavigateToCloud.
    m_CameraCloud = id;
    const BoundingBox box = CloudBox(**found);
    FrameOnBoundingBox(box);
    const Vec3d centre = box.Center();
    m_Viewer->SetReferenceOrigin(centre.x, centre.y, centre.z);
    const Camera& camera = viewport->GetCamera();
    // The framed view becomes the file's stored camera, so a later NavigateToCloud restores this
    // framing; orthographic views are not stored.
    if (!camera.IsOrthographic() && m_Project.FindFile(id))
        m_Project.SetFileCamera(id, camera.Position(), camera.FocalPoint(), camera.ViewUp(), camera.GetViewAngle());
    RecordPose();
}

bool CameraCommands::GoesWith(const LoadedCloud& cloud, const std::string& id) const
{
    if (cloud.id == id)
        return true;
    const ProjectFileEntry* file = m_Project.FindFile(cloud.id);
    return file && file->shapeSetId == id; // a shapefile set's members leave with it
}

bool CameraCommands::ViewLooksAtOnly(const std::string& id) const
{
    // Callers must have a viewport, since it is dereferenced below. Any visible remaining entry
    // near the focal point means the view still shows something; hidden entries do not count, and
    // true needs at least one nearby entry leaving with `id`.
    if (m_CameraCloud == id)
        return true;
    const Vec3d focal = Viewport()->GetCamera().FocalPoint();
    bool nearRemoved = false;
    for (const auto& cloud : m_Clouds) {
        if (!cloud || !Frameable(*cloud) || !NearBox(CloudBox(*cloud), focal))
            continue;
        const bool removed = GoesWith(*cloud, id);
        if (!removed && cloud->visible)
            return false;
        nearRemoved = nearRemoved || removed;
    }
    return nearRemoved;
}

void CameraCommands::LeaveRemovedFile(const std::string& id)
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport || !ViewLooksAtOnly(id))
        return;
    // Clearing m_CameraCloud first keeps PersistPose from writing the removed file's view into the
    // project during the re-framing below.
    ForgetCloud();
    for (const auto& cloud : m_Clouds) {
        // The first visible, frameable entry in load order that stays is the one framed.
        if (cloud && cloud->visible && Frameable(*cloud) && !GoesWith(*cloud, id)) {
            ResetToCloud(cloud->id);
            return;
        }
    }
    // A default ProjectCamera is the project's default view; no pose is recorded, so PersistPose
    // stays idle until the next flight.
    const ProjectCamera initial;
    ApplyProjectCamera(viewport->GetCamera(), initial);
    m_Viewer->SetReferenceOrigin(initial.focalPoint.x, initial.focalPoint.y, initial.focalPoint.z);
    viewport->NotifyCameraChanged();
}

void CameraCommands::FocusOn(double x, double y, double z)
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    // Eye-to-focal offset is kept and no pose is recorded, so this move counts as a change for
    // PersistPose.
    RecentreCamera(viewport->GetCamera(), {x, y, z});
    viewport->NotifyCameraChanged();
}

void CameraCommands::PositionAlongAxis(int view)
{
    PointCloudGLWidget* viewport = Viewport();
    if (viewport && PositionCameraAlongAxis(viewport->GetCamera(), view))
        viewport->NotifyCameraChanged();
}

void CameraCommands::CaptureIntoProject()
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport || !m_Project.IsOpen())
        return;
    const Camera& camera = viewport->GetCamera();
    if (!viewport->CameraIsFinite()) {
        // The project keeps the last camera that could be drawn with.
        qWarning("[camera] the live camera holds values that are not finite; the project keeps its camera");
        return;
    }
    // Unlike the per-file pose, the project camera keeps clipping range and projection too.
    ProjectCamera stored;
    stored.position = camera.Position();
    stored.focalPoint = camera.FocalPoint();
    stored.viewUp = camera.ViewUp();
    stored.viewAngle = camera.GetViewAngle();
    camera.GetClippingRange(stored.clipNear, stored.clipFar);
    stored.orthographic = camera.IsOrthographic();
    m_Project.SetCamera(stored);
    // The per-file pose is stored as well, so a later flight finds it current.
    PersistPose();
}

void CameraCommands::PersistPose()
{
    PointCloudGLWidget* viewport = Viewport();
    // Nothing is stored without a cloud, a recorded pose and an open project.
    if (!viewport || m_CameraCloud.empty() || !m_RecordedPose.valid || !m_Project.IsOpen())
        return;
    const Camera& camera = viewport->GetCamera();
    // Orthographic or non-finite cameras and clouds without a project entry keep their stored
    // view.
    if (camera.IsOrthographic() || !viewport->CameraIsFinite() || !m_Project.FindFile(m_CameraCloud))
        return;
    // Moves within 1e-6 on every component, and an angle within 1e-6 degrees, leave the stored
    // file camera unrewritten.
    const bool changed = Differs(camera.Position(), m_RecordedPose.eye) ||
                         Differs(camera.FocalPoint(), m_RecordedPose.target) ||
                         Differs(camera.ViewUp(), m_RecordedPose.up) ||
                         std::abs(camera.GetViewAngle() - m_RecordedPose.viewAngle) > 1e-6;
    if (changed)
        m_Project.SetFileCamera(m_CameraCloud, camera.Position(), camera.FocalPoint(), camera.ViewUp(),
                                camera.GetViewAngle());
}

void CameraCommands::RecordPose()
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    const Camera& camera = viewport->GetCamera();
    // Field order is valid, eye, target, up, view angle.
    m_RecordedPose = {true, camera.Position(), camera.FocalPoint(), camera.ViewUp(), camera.GetViewAngle()};
}

void CameraCommands::BuildGoToDialog()
{
    // Parented to the window so Qt deletes it with it; edits, validators and button are parented
    // to the dialog.
    m_GoTo = new QDialog(m_Window);
    m_GoTo->setObjectName(QStringLiteral("goto-dialog"));
    m_GoTo->setWindowTitle(QCoreApplication::translate("korvane::MainWindow", "Go To"));
    auto* form = new QFormLayout(m_GoTo);
    const char* names[3] = {"goto-dialog.x", "goto-dialog.y", "goto-dialog.z"};
    const QString labels[3] = {QCoreApplication::translate("korvane::MainWindow", "X:"), QCoreApplication::translate("korvane::MainWindow", "Y:"), QCoreApplication::translate("korvane::MainWindow", "Z:")};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(m_GoTo);
        auto* validator = new QDoubleValidator(m_GoTo);
        // Standard notation rejects exponent forms such as "1e3" while typing.
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        edit->setObjectName(QString::fromLatin1(names[i]));
        form->addRow(labels[i], edit);
        m_GoToFields[i] = edit;
    }
    auto* go = new QPushButton(QCoreApplication::translate("korvane::MainWindow", "GoTo"), m_GoTo);
    go->setObjectName(QStringLiteral("goto-dialog.go"));
    go->setDefault(true);
    form->addRow(go);
    connect(go, &QPushButton::clicked, this, &CameraCommands::OnGoToPressed);
}

void CameraCommands::ShowGoToDialog()
{
    // Built once, then reused; its fields keep their objects for lookup by name.
    if (!m_GoTo)
        BuildGoToDialog();
    // Without a viewport the fields keep their previous text.
    if (PointCloudGLWidget* viewport = Viewport()) {
        const Vec3d f = viewport->GetCamera().FocalPoint();
        const double values[3] = {f.x, f.y, f.z};
        for (int i = 0; i < 3; ++i)
            m_GoToFields[i]->setText(QString::number(values[i], 'f', 3));
    }
    m_GoTo->show();
    m_GoTo->raise();
    m_GoTo->activateWindow();
}

void CameraCommands::OnGoToPressed()
{
    double values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // The validator accepts the user's locale; C notation is taken too.
        values[i] = m_GoToFields[i]->locale().toDouble(m_GoToFields[i]->text(), &ok);
        if (!ok)
            values[i] = m_GoToFields[i]->text().toDouble(&ok);
        // One bad field aborts the whole move, so the camera never moves on only some axes.
        if (!ok || !std::isfinite(values[i])) {
            m_ShowError(QCoreApplication::translate("korvane::MainWindow", "Go To: enter numeric X, Y and Z values."));
            return;
        }
    }
    FocusOn(values[0], values[1], values[2]);
}

} // namespace korvane
