#pragma once

#include "mainwindow/clouds/LoadedCloud.h"
#include "project/ProjectRecords.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

class FileLoading;
class ProjectDocument;
class ViewerWidget;

// A control-point file's points as its markers and labels show them.
struct GcpPointData {
    std::vector<double> xyz; // x, y, z per point, in file order
    std::vector<QString> names;
};

// Text point files added as control points: besides their octree, their
// points are drawn as markers in the colour of their layer, and their X and
// Y columns can be swapped, which re-imports the file. GUI thread only.
class ControlPoints : public QObject
{
    Q_OBJECT

public:
    struct Host {
        std::function<void(const QString&)> toastInfo;
        std::function<void(const QString&)> toastError;
        std::function<bool()> edgeDetectionBusy;
        // Refusal text while the file is still being imported, else empty.
        std::function<QString(const std::string&)> importRefusal;
    };

    ControlPoints(ProjectDocument& document, FileLoading& files, Host host, QObject* parent = nullptr);

    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }

    void RefreshGcpMarkers(const std::string& id);
    void SwitchGcpXy(const std::string& id);

    const QHash<QString, GcpPointData>& Points() const { return m_Points; }
    QColor MarkerColor(const ProjectFileEntry& file) const;

signals:
    void MarkersChanged(std::string id);

private:
    ProjectDocument& m_Document;
    FileLoading& m_Files;
    Host m_Host;
    ViewerWidget* m_Viewer = nullptr;
    QHash<QString, GcpPointData> m_Points;
};

} // namespace korvane
