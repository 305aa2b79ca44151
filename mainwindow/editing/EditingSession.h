#pragma once

#include "core/GeometryBundlePaths.h"
#include "editing/CoordsWindowBinding.h"
#include "editing/EditingHost.h"
#include "editing/RecordCommands.h"
#include "editing/RecordCopy.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

namespace korvane {

class EditedAttribsInspector;
class PointCloudGLWidget;
class ProjectDocument;
class UserPrompts;
struct PendingEdits;

// The window's side of editing records that are already in their shapefiles:
// it answers the edits' questions about loaded files, owns the history, the
// record commands, copies and the coordinates window, and keeps the one
// selected record.
class EditingSession : public QObject, public EditingHost
{
    Q_OBJECT
public:
    // What the session reaches of the window; every hook may be empty and
    // the viewport and inspector hooks may return null.
    struct Hooks {
        std::function<PointCloudGLWidget*()> viewport;
        std::function<EditedAttribsInspector*()> inspector;
        std::function<void(const QString&)> toastError;
        std::function<bool()> edgeDetectionRunning;
        std::function<void()> edgeDetectionBusy;
        std::function<bool(const std::string&, bool, double)> applyOrthoZ;
        std::function<void()> clearPickCycling;
        std::function<void()> refreshShapeDataDialog;
        std::function<void()> rebuildOverlay;
    };

    EditingSession(LoadedClouds& clouds, ProjectDocument& document, UserPrompts& prompts, QWidget* window,
                   Hooks hooks, QObject* parent = nullptr);
    ~EditingSession() override;

    UndoHistory& History() { return m_History; }
    RecordCommands& Commands() { return m_Commands; }
    RecordCopy& Copies() { return m_Copy; }
    RecordWriter& Writer() { return m_Writer; }
    CoordsWindowBinding& Coords() { return *m_Coords; }

    // The one selected record: a loaded file's id and the record's position
    // in its store; an empty id and -1 mean none.
    void SetGeometrySelection(const std::string& fileId, int position);
    const std::string& SelectedFileId() const { return m_SelectedFileId; }
    int SelectedPosition() const { return m_SelectedPosition; }

    // A cell of the Shape DBF Data table was edited.
    void OnShapeDataEdited(const std::string& fileId, int position);
    // Shows the record in the Edit Attributes dock and raises it: always with
    // `force`, else only while the project's edit-attributes setting is on.
    void OpenAttribsForRecord(const std::string& fileId, int position, bool force);
    // A project was opened, created or closed: the history starts empty.
    void ResetForProject();

    // EditingHost
    VectorFileRef FindVectorFile(const std::string& id) override;
    std::vector<VectorFileRef> VectorFiles() override;
    const LayerTable* LayerCatalog() override;
    std::vector<QString> AttributeSchema() override;
    void GeometryChanged(const std::string& fileId) override;
    void Warn(const QString& title, const QString& text) override;
    void ShowToastError(const QString& text) override;
    bool IsEdgeDetectionRunning() override;
    void ShowEdgeDetectionBusyMessage() override;
    QString FileName(const std::string& fileId) override;
    bool ApplyOrthoZ(const std::string& fileId, bool hasZ, double z) override;
    void ClearSelection() override { SetGeometrySelection({}, -1); }
    void ClearPickCycling() override;
    void RefreshShapeDataDialog() override;
    void RebuildGeometryOverlay() override;
    void ClearEditTarget() override;
    void RecordRemoved(const std::string& fileId, int position) override;
    void RecordRewritten(const std::string& fileId, int position) override;
    void RecordLayerChanged(const std::string& fileId, int position) override;

signals:
    void SelectionChanged(const std::string& fileId, int position);

private:
    PointCloudGLWidget* Viewport() const;
    void ShowRecordInInspector(const std::string& fileId, int position);

    LoadedClouds& m_Clouds;
    ProjectDocument& m_Document;
    UserPrompts& m_Prompts;
    QPointer<QWidget> m_Window;
    Hooks m_Hooks;
    RecordWriter m_Writer;
    UndoHistory m_History;
    RecordCommands m_Commands;
    RecordCopy m_Copy;
    std::unique_ptr<CoordsWindowBinding> m_Coords;
    std::string m_SelectedFileId;
    int m_SelectedPosition = -1;
};

} // namespace korvane
