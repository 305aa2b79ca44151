#pragma once

#include "core/LineGeometry.h"

#include <QString>

#include <string>
#include <vector>

namespace korvane {

class LayerTable;

// One loaded vector file as the edits see it. The store and the bounds belong
// to the shell's loaded-file entry and stay valid while the file is loaded.
struct VectorFileRef {
    std::string id;
    std::string path;                 // UTF-8; the .shp of a shapefile
    LineGeometry* geometry = nullptr; // null: no such file
    double* bounds = nullptr;         // min x, y, z, max x, y, z of the entry
    bool visible = true;

    explicit operator bool() const { return geometry != nullptr; }
};

// What editing needs from the window above it. The shell implements it; tests
// implement it with plain objects.
class EditingHost
{
public:
    virtual ~EditingHost() = default;

    // The first loaded file with that id that holds a geometry store.
    virtual VectorFileRef FindVectorFile(const std::string& id) = 0;
    // Every loaded file that holds a geometry store, in list order.
    virtual std::vector<VectorFileRef> VectorFiles() = 0;
    // The open project's layer catalogue; null without a project.
    virtual const LayerTable* LayerCatalog() = 0;
    virtual std::vector<QString> AttributeSchema() = 0;

    // The store of that file changed: hand it to the viewport and repaint.
    virtual void GeometryChanged(const std::string& fileId) = 0;
    // A modal warning with one OK button.
    virtual void Warn(const QString& title, const QString& text) = 0;
    virtual void ShowToastError(const QString& text) = 0;

    virtual bool IsEdgeDetectionRunning() { return false; }
    virtual void ShowEdgeDetectionBusyMessage() {}

    // The file name shown for a loaded file (the id when it is not loaded).
    virtual QString FileName(const std::string& fileId) = 0;
    // Gives the orthophoto with that id the Z override; false when no loaded
    // orthophoto has that id.
    virtual bool ApplyOrthoZ(const std::string& fileId, bool hasZ, double z) = 0;

    // Follow-ups of the commands; each may do nothing.
    virtual void ClearSelection() {}
    virtual void ClearPickCycling() {}
    virtual void RefreshShapeDataDialog() {}
    virtual void RebuildGeometryOverlay() {}
    virtual void ClearEditTarget() {}
    // A record was deleted: clear the inspector and close the coordinates
    // window when they show it.
    virtual void RecordRemoved(const std::string& /*fileId*/, int /*position*/) {}
    // A record got another layer: show it again where it is shown.
    virtual void RecordLayerChanged(const std::string& /*fileId*/, int /*position*/) {}
    // Undo or Redo wrote a record's geometry back: show it again where it is
    // shown.
    virtual void RecordRewritten(const std::string& /*fileId*/, int /*position*/) {}
};

} // namespace korvane
