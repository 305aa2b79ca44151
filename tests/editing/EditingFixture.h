#pragma once

#include "editing/EditingHost.h"
#include "project/LayerTable.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// Plain stand-in for the window above editing: loaded files, a catalogue and
// a record of every message and notification.
class FakeHost : public EditingHost
{
public:
    struct File {
        std::string id;
        std::string path;
        std::unique_ptr<LineGeometry> geometry;
        double bounds[6] = {};
        bool visible = true;
    };

    std::vector<File> files;
    LayerTable catalog;
    bool projectOpen = true;
    std::vector<QString> schema;
    bool edgeDetectionRunning = false;

    QStringList warnings; // "title: text"
    QStringList toasts;
    int geometryChanges = 0;
    int busyMessages = 0;
    int selectionClears = 0;
    std::vector<std::pair<std::string, int>> removed;
    std::map<std::string, std::pair<bool, double>> orthophotos; // id -> Z override

    // Loads the shapefile into a new store under that id; fails the test
    // process when it cannot.
    File& Load(const std::string& id, const std::string& shpPath);
    void Unload(const std::string& id);
    LineGeometry& Store(const std::string& id);

    VectorFileRef FindVectorFile(const std::string& id) override;
    std::vector<VectorFileRef> VectorFiles() override;
    const LayerTable* LayerCatalog() override { return projectOpen ? &catalog : nullptr; }
    std::vector<QString> AttributeSchema() override { return schema; }
    void GeometryChanged(const std::string&) override { ++geometryChanges; }
    void Warn(const QString& title, const QString& text) override { warnings << title + ": " + text; }
    void ShowToastError(const QString& text) override { toasts << text; }
    bool IsEdgeDetectionRunning() override { return edgeDetectionRunning; }
    void ShowEdgeDetectionBusyMessage() override { ++busyMessages; }
    QString FileName(const std::string& id) override { return QString::fromStdString(id) + ".tif"; }
    bool ApplyOrthoZ(const std::string& id, bool hasZ, double z) override;
    void ClearSelection() override { ++selectionClears; }
    void RecordRemoved(const std::string& id, int position) override { removed.emplace_back(id, position); }
};

// Collects the informational log lines while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList Lines(const QString& prefix = QString()) const;

private:
    QtMessageHandler m_Previous;
};

// A slot-like shapefile (ID, LAYER, KIND, LNAME, LTYPE, LCOLOR) of one type:
// one shape per entry of `shapes` (x, y, z per vertex; a polygon ring
// closed), ids 1..n, layer codes from `layers`.
std::string MakeSlotFile(const QString& dir, const char* name, int shapeType,
                         const std::vector<std::vector<double>>& shapes, const std::vector<int>& layers);

struct ShapefileBytes {
    QByteArray shp, shx, dbf;
    friend bool operator==(const ShapefileBytes&, const ShapefileBytes&) = default;
};
ShapefileBytes Snapshot(const std::string& base);

} // namespace korvane::test
