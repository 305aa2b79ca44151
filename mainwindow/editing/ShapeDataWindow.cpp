/*
 * Acts as the shape data dialog's host, turning the dialog's requests into calls on the editing
 * session, the user prompts and the hooks given at construction. Open creates the dialog or brings
 * the existing one forward. Refresh sends it the loaded clouds that have geometry and a shapefile
 * path. The dialog is held in a QPointer, so once it is destroyed it reads as null and the methods
 * that check it do nothing. RefreshLater merges repeated requests into one Refresh that runs after
 * the current event.
 */
#include "mainwindow/editing/ShapeDataWindow.h"

#include "vectorstore/ShapelibSupport.h"
#include "dialogs/UserPrompts.h"
#include "editing/ShapeDataDialog.h"
#include "mainwindow/editing/EditingSession.h"
#include "project/ProjectDocument.h"

#include <QFileInfo>
#include <QTimer>

namespace korvane {

ShapeDataWindow::ShapeDataWindow(LoadedClouds& clouds, ProjectDocument& document, EditingSession& session,
                                 UserPrompts& prompts, QWidget* window, Hooks hooks)
    : QObject(window)
    , m_Clouds(clouds)
    , m_Document(document)
    , m_Session(session)
    , m_Prompts(prompts)
    , m_Window(window)
    , m_Hooks(std::move(hooks))
{
}

ShapeDataWindow::~ShapeDataWindow()
{
    // The dialog outlives nothing it asks: it is closed without calling back.
    if (m_Dialog) {
        m_Dialog->DetachHost();
        delete m_Dialog;
    }
}

void ShapeDataWindow::Open()
{
    if (m_Dialog) {
        m_Dialog->raise();
        m_Dialog->activateWindow();
        return;
    }
    m_Dialog = new ShapeDataDialog(*this, m_Window);
    // With no project open the dialog gets an empty attribute schema rather than the closed
    // document's.
    m_Dialog->SetAttributeSchema(m_Document.IsOpen() ? m_Document.AttributeSchema() : std::vector<QString>{});
    // Sources are filled before show, so the dialog's first paint already lists the files.
    Refresh();
    m_Dialog->show();
    m_Dialog->raise();
    m_Dialog->activateWindow();
}

void ShapeDataWindow::Refresh()
{
    if (!m_Dialog)
        return;
    std::vector<ShapeDataSource> sources;
    for (const auto& cloud : m_Clouds) {
        // Clouds without geometry, or whose path does not end in a shapefile extension, are left
        // out of the list.
        if (!cloud->geometry || !EditedGeometryShapeExporter::EndsWithShp(cloud->path))
            continue;
        const QString path = QString::fromStdString(cloud->path);
        // Each source is shown by its bare file name and keeps its full path and id; for example,
        // "/data/roads.shp" is listed as "roads.shp".
        sources.push_back({QFileInfo(path).fileName(), path, cloud->id});
    }
    m_Dialog->SetSources(sources);
}

void ShapeDataWindow::RefreshLater()
{
    // The flag keeps at most one refresh queued, and nothing is queued while no dialog is open.
    if (!m_Dialog || m_RefreshQueued)
        return;
    m_RefreshQueued = true;
    // A zero delay runs the lambda after the current event. Because this object is the context,
    // the lambda is dropped if this object is destroyed first. The flag is cleared before Refresh,
    // so a later request can queue again.
    QTimer::singleShot(0, this, [this] {
        m_RefreshQueued = false;
        Refresh();
    });
}

LineGeometry* ShapeDataWindow::FindStore(const std::string& fileId)
{
    // Null when no loaded cloud has this id, or when the matching cloud has no geometry.
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, fileId);
    return cloud ? cloud->geometry.get() : nullptr;
}

const LayerTable* ShapeDataWindow::LayerCatalog()
{
    return m_Session.LayerCatalog();
}

void ShapeDataWindow::Warn(const QString& title, const QString& text)
{
    // The warning is parented to the open dialog so it appears above it; otherwise it is parented
    // to the main window.
    m_Prompts.Warning(m_Dialog ? static_cast<QWidget*>(m_Dialog) : m_Window.data(), title, text);
}

void ShapeDataWindow::SetGeometrySelection(const std::string& fileId, int position)
{
    m_Session.SetGeometrySelection(fileId, position);
}

void ShapeDataWindow::FlashSelection()
{
    if (m_Hooks.flashSelection)
        m_Hooks.flashSelection();
}

void ShapeDataWindow::ArmSelectKind(int kind)
{
    if (m_Hooks.armSelectKind)
        m_Hooks.armSelectKind(kind);
}

void ShapeDataWindow::ShowRecordAttributes(const std::string& fileId, int position)
{
    m_Session.OpenAttribsForRecord(fileId, position, false);
}

void ShapeDataWindow::FocusCameraOn(double x, double y, double z)
{
    if (m_Hooks.focusCameraOn)
        m_Hooks.focusCameraOn(x, y, z);
}

void ShapeDataWindow::OpenCoordsWindow(const std::string& fileId, int position)
{
    m_Session.Coords().BindCoordsWindow(fileId, position, true);
}

void ShapeDataWindow::ChangeRecordLayerByCode(const std::string& fileId, int position, int code)
{
    m_Session.Commands().ChangeRecordLayerByCode(fileId, position, code);
}

void ShapeDataWindow::OnShapeDataEdited(const std::string& fileId, int position)
{
    m_Session.OnShapeDataEdited(fileId, position);
}

bool ShapeDataWindow::EditSelectedZ(const std::string& fileId, const std::vector<int>& positions, int op,
                                    double value, std::vector<RecordChange>& changes, std::string& error)
{
    // Unlike the other hooks this one is called without a check, so it must be set: calling an
    // empty std::function throws std::bad_function_call.
    return m_Hooks.editSelectedZ(fileId, positions, op, value, changes, error);
}

bool ShapeDataWindow::ApplyRecordChanges(const std::vector<RecordChange>& changes, bool redo, std::string& error)
{
    return m_Hooks.applyRecordChanges(changes, redo, error);
}

} // namespace korvane
