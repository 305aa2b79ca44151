#include "mainwindow/editing/EditingSession.h"

#include "core/logging/LogStream.h"
#include "dialogs/UserPrompts.h"
#include "editing/EditedAttribsInspector.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"

#include <QFileInfo>

namespace korvane {

namespace {

VectorFileRef RefOf(LoadedCloud& cloud)
{
    return VectorFileRef{cloud.id, cloud.path, cloud.geometry.get(), cloud.bounds, cloud.visible};
}

} // namespace

EditingSession::EditingSession(LoadedClouds& clouds, ProjectDocument& document, UserPrompts& prompts,
                               QWidget* window, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_Clouds(clouds)
    , m_Document(document)
    , m_Prompts(prompts)
    , m_Window(window)
    , m_Hooks(std::move(hooks))
    , m_History(*this, m_Writer)
    , m_Commands(*this, m_Writer, m_History)
    , m_Copy(*this, m_History)
    , m_Coords(std::make_unique<CoordsWindowBinding>(*this, m_Writer, m_History, m_Commands, window))
{
    connect(m_Coords.get(), &CoordsWindowBinding::VertexSelected, this, [this](double x, double y, double z) {
        if (PointCloudGLWidget* viewport = Viewport())
            viewport->SetHighlightedVertexMarker(x, y, z);
    });
    connect(m_Coords.get(), &CoordsWindowBinding::HighlightCleared, this, [this] {
        if (PointCloudGLWidget* viewport = Viewport())
            viewport->ClearHighlightedVertexMarker();
    });
}

EditingSession::~EditingSession() = default;

PointCloudGLWidget* EditingSession::Viewport() const
{
    return m_Hooks.viewport ? m_Hooks.viewport() : nullptr;
}

void EditingSession::SetGeometrySelection(const std::string& fileId, int position)
{
    if (!fileId.empty() && position >= 0) {
        if (fileId != m_SelectedFileId || position != m_SelectedPosition) {
            QString kind = QStringLiteral("record");
            if (LoadedCloud* cloud = FindLoadedCloud(m_Clouds, fileId);
                cloud && static_cast<std::size_t>(position) < cloud->geometry->m_Polylines.size())
                kind = FeatureKindName(cloud->geometry->m_Polylines[static_cast<std::size_t>(position)]);
            logging::LogInfoText(QStringLiteral("Select: %1 %2")
                                     .arg(kind, FeatureDisplayName(m_Clouds, fileId, position)));
            m_SelectedFileId = fileId;
            m_SelectedPosition = position;
        }
    } else if (!m_SelectedFileId.empty()) {
        logging::LogInfoText(QStringLiteral("Select: cleared"));
        m_SelectedFileId.clear();
        m_SelectedPosition = -1;
    }
    // A new selection starts the highlight blinking from the beginning.
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetSelectedPolyline(fileId, position);
    if (!fileId.empty() && position >= 0)
        m_Coords->BindCoordsWindow(fileId, position, false);
    emit SelectionChanged(m_SelectedFileId, m_SelectedPosition);
}

void EditingSession::OnShapeDataEdited(const std::string& fileId, int position)
{
    RebuildGeometryOverlay();
    ShowRecordInInspector(fileId, position);
}

void EditingSession::OpenAttribsForRecord(const std::string& fileId, int position, bool force)
{
    EditedAttribsInspector* inspector = m_Hooks.inspector ? m_Hooks.inspector() : nullptr;
    if (!inspector || !m_Document.IsOpen() || (!force && !m_Document.EditAttributes()))
        return;
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, fileId);
    if (!cloud || position < 0 || static_cast<std::size_t>(position) >= cloud->geometry->m_Polylines.size())
        return;
    inspector->ShowShapefileRecord(fileId, position, cloud->geometry->m_Polylines[static_cast<std::size_t>(position)],
                                   m_Document.LayerCatalog());
    inspector->show();
    inspector->raise();
}

// The dock shows its copy of a record; after a change elsewhere it shows the
// record again, but only when it is showing that one.
void EditingSession::ShowRecordInInspector(const std::string& fileId, int position)
{
    EditedAttribsInspector* inspector = m_Hooks.inspector ? m_Hooks.inspector() : nullptr;
    if (inspector && inspector->isVisible() && inspector->Shows(fileId, position))
        OpenAttribsForRecord(fileId, position, true);
}

void EditingSession::ResetForProject()
{
    m_History.Clear();
    SetGeometrySelection({}, -1);
}

VectorFileRef EditingSession::FindVectorFile(const std::string& id)
{
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, id);
    return cloud ? RefOf(*cloud) : VectorFileRef{};
}

std::vector<VectorFileRef> EditingSession::VectorFiles()
{
    std::vector<VectorFileRef> files;
    for (const auto& cloud : m_Clouds) {
        if (cloud->geometry)
            files.push_back(RefOf(*cloud));
    }
    return files;
}

const LayerTable* EditingSession::LayerCatalog()
{
    return m_Document.IsOpen() ? &m_Document.LayerCatalog() : nullptr;
}

std::vector<QString> EditingSession::AttributeSchema()
{
    return m_Document.IsOpen() ? m_Document.AttributeSchema() : std::vector<QString>{};
}

void EditingSession::GeometryChanged(const std::string& fileId)
{
    PointCloudGLWidget* viewport = Viewport();
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, fileId);
    if (!viewport || !cloud)
        return;
    viewport->SetLineGeometry(fileId, *cloud->geometry);
    viewport->update();
}

void EditingSession::Warn(const QString& title, const QString& text)
{
    m_Prompts.Warning(m_Window, title, text);
}

void EditingSession::ShowToastError(const QString& text)
{
    if (m_Hooks.toastError)
        m_Hooks.toastError(text);
}

bool EditingSession::IsEdgeDetectionRunning()
{
    return m_Hooks.edgeDetectionRunning && m_Hooks.edgeDetectionRunning();
}

void EditingSession::ShowEdgeDetectionBusyMessage()
{
    if (m_Hooks.edgeDetectionBusy)
        m_Hooks.edgeDetectionBusy();
}

QString EditingSession::FileName(const std::string& fileId)
{
    return CloudFileNameForId(m_Clouds, fileId);
}

bool EditingSession::ApplyOrthoZ(const std::string& fileId, bool hasZ, double z)
{
    return m_Hooks.applyOrthoZ && m_Hooks.applyOrthoZ(fileId, hasZ, z);
}

void EditingSession::ClearPickCycling()
{
    if (m_Hooks.clearPickCycling)
        m_Hooks.clearPickCycling();
}

void EditingSession::RefreshShapeDataDialog()
{
    if (m_Hooks.refreshShapeDataDialog)
        m_Hooks.refreshShapeDataDialog();
}

void EditingSession::RebuildGeometryOverlay()
{
    if (m_Hooks.rebuildOverlay)
        m_Hooks.rebuildOverlay();
}

void EditingSession::ClearEditTarget()
{
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ClearEditTarget();
}

void EditingSession::RecordRemoved(const std::string& fileId, int position)
{
    if (EditedAttribsInspector* inspector = m_Hooks.inspector ? m_Hooks.inspector() : nullptr;
        inspector && inspector->Shows(fileId, position))
        inspector->Clear();
    m_Coords->CloseIfShowing(fileId, position);
}

void EditingSession::RecordRewritten(const std::string& fileId, int position)
{
    ShowRecordInInspector(fileId, position);
}

void EditingSession::RecordLayerChanged(const std::string& fileId, int position)
{
    if (fileId == m_SelectedFileId && position == m_SelectedPosition)
        m_Coords->BindCoordsWindow(fileId, position, false);
    ShowRecordInInspector(fileId, position);
}

} // namespace korvane
