#pragma once

#include "editing/ShapeDataDialog.h"
#include "editing/ShapeDataHost.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace korvane {

class EditingSession;
class ProjectDocument;
class ShapeDataDialog;
class UserPrompts;

// The window's side of the Shape DBF Data dialog: opens the one dialog,
// hands it the loaded shapefiles whenever they change and answers its
// requests. The dialog reaches stores only through FindStore, by file id.
class ShapeDataWindow : public QObject, public ShapeDataHost
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int kind)> armSelectKind;
        std::function<void(double, double, double)> focusCameraOn;
        std::function<void()> flashSelection;
        // The Z edits of the selected records and their replay; both must
        // be set.
        std::function<bool(const std::string&, const std::vector<int>&, int, double, std::vector<RecordChange>&,
                           std::string&)>
            editSelectedZ;
        std::function<bool(const std::vector<RecordChange>&, bool, std::string&)> applyRecordChanges;
    };

    ShapeDataWindow(LoadedClouds& clouds, ProjectDocument& document, EditingSession& session, UserPrompts& prompts,
                    QWidget* window, Hooks hooks);
    ~ShapeDataWindow() override;

    // Opens the dialog, or raises and activates the open one.
    void Open();
    // Re-sends the list of loaded shapefiles to an open dialog.
    void Refresh();
    // The same after the current event: an unloading file is gone by then.
    void RefreshLater();
    ShapeDataDialog* Dialog() const { return m_Dialog; }

    // ShapeDataHost
    LineGeometry* FindStore(const std::string& fileId) override;
    const LayerTable* LayerCatalog() override;
    void Warn(const QString& title, const QString& text) override;
    void SetGeometrySelection(const std::string& fileId, int position) override;
    void FlashSelection() override;
    void ArmSelectKind(int kind) override;
    void ShowRecordAttributes(const std::string& fileId, int position) override;
    void FocusCameraOn(double x, double y, double z) override;
    void OpenCoordsWindow(const std::string& fileId, int position) override;
    void ChangeRecordLayerByCode(const std::string& fileId, int position, int code) override;
    void OnShapeDataEdited(const std::string& fileId, int position) override;
    bool EditSelectedZ(const std::string& fileId, const std::vector<int>& positions, int op, double value,
                       std::vector<RecordChange>& changes, std::string& error) override;
    bool ApplyRecordChanges(const std::vector<RecordChange>& changes, bool redo, std::string& error) override;

private:
    LoadedClouds& m_Clouds;
    ProjectDocument& m_Document;
    EditingSession& m_Session;
    UserPrompts& m_Prompts;
    QPointer<QWidget> m_Window;
    Hooks m_Hooks;
    QPointer<ShapeDataDialog> m_Dialog;
    bool m_RefreshQueued = false;
};

} // namespace korvane
