#pragma once

#include "editing/RecordChange.h"

#include <QString>

#include <string>
#include <vector>

namespace korvane {

class LayerTable;
struct LineGeometry;

// What the Shape DBF Data dialog asks of the window. Stores are looked up by
// file id on every use and never kept: a file can be reloaded or removed
// while the dialog is open.
class ShapeDataHost
{
public:
    virtual ~ShapeDataHost() = default;

    // The geometry store of the loaded file with that id; null when none.
    virtual LineGeometry* FindStore(const std::string& fileId) = 0;
    // The open project's layer catalogue; null without a project.
    virtual const LayerTable* LayerCatalog() = 0;
    // A modal warning with one OK button.
    virtual void Warn(const QString& title, const QString& text) = 0;

    // The viewport's selection (an empty id and -1 clear it); the select tool
    // armed for a kind (1 point, 2 polyline, 3 polygon).
    virtual void SetGeometrySelection(const std::string& fileId, int position) = 0;
    // The viewport's highlight of the selection blinks again from its start.
    virtual void FlashSelection() = 0;
    virtual void ArmSelectKind(int kind) = 0;
    // Shows the record in the Edit Attributes dock when the project's
    // edit-attributes setting is on.
    virtual void ShowRecordAttributes(const std::string& fileId, int position) = 0;
    virtual void FocusCameraOn(double x, double y, double z) = 0;
    virtual void OpenCoordsWindow(const std::string& fileId, int position) = 0;

    virtual void ChangeRecordLayerByCode(const std::string& fileId, int position, int code) = 0;
    // A cell of the table was written: labels and the dock follow.
    virtual void OnShapeDataEdited(const std::string& fileId, int position) = 0;

    // The Z of every vertex of the records at `positions`; `changes` receives
    // what was written. True with an `error` when some records could not be
    // written while others were.
    virtual bool EditSelectedZ(const std::string& fileId, const std::vector<int>& positions, int op, double value,
                               std::vector<RecordChange>& changes, std::string& error) = 0;
    // Writes the before (redo false) or after states of `changes` again.
    virtual bool ApplyRecordChanges(const std::vector<RecordChange>& changes, bool redo, std::string& error) = 0;
};

} // namespace korvane
