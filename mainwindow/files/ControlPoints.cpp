/*
 * Turns control-point text files into markers: RefreshGcpMarkers reads a file's points into
 * GcpPointData kept per id and passes them, in the layer's colour, to the GL widget, and
 * FileLoading's unload signals clear both. SwitchGcpXy stores swapped X and Y columns for a file
 * and reloads it.
 */
#include "mainwindow/files/ControlPoints.h"

#include "core/logging/LogStream.h"
#include "importers/TextPoints.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>

namespace korvane {

ControlPoints::ControlPoints(ProjectDocument& document, FileLoading& files, Host host, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Files(files)
    , m_Host(std::move(host))
{
    // QHash::remove returns how many went, so the widget is only asked to drop markers for an id
    // that had points.
    connect(&m_Files, &FileLoading::EntryUnloading, this, [this](const std::string& id) {
        if (m_Points.remove(QString::fromStdString(id)) > 0 && m_Viewer)
            m_Viewer->GlWidget()->SetGcpMarkers(id, {}, QColor(), 0, 0);
    });
    // Every stored id gets an empty marker list before the table is cleared.
    connect(&m_Files, &FileLoading::AllUnloading, this, [this] {
        if (m_Viewer) {
            for (auto it = m_Points.cbegin(); it != m_Points.cend(); ++it)
                m_Viewer->GlWidget()->SetGcpMarkers(it.key().toStdString(), {}, QColor(), 0, 0);
        }
        m_Points.clear();
    });
}

QColor ControlPoints::MarkerColor(const ProjectFileEntry& file) const
{
    const LayerTable& catalog = m_Document.LayerCatalog();
    // A file with a layer code takes that layer, or the first point layer when the code is not in
    // the catalog; one without a code takes the first point layer; white when none is found.
    const LayerDefinition* layer =
        file.hasLayerCode ? catalog.FindByCode(file.layerCode) : catalog.FirstWithType(kLayerTypePoint);
    if (!layer && file.hasLayerCode)
        layer = catalog.FirstWithType(kLayerTypePoint);
    return layer ? layer->color : QColor(Qt::white);
}

void ControlPoints::RefreshGcpMarkers(const std::string& id)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!m_Document.IsOpen() || !file || file->role != kRoleControlPoints)
        return;
    const QString path = m_Document.AbsolutePath(file->path);
    TextPoints points;
    QString error;
    const bool read = file->hasTextColumns
                          ? ReadTextPointsWithColumns(path, file->xColumn, file->yColumn, file->zColumn,
                                                      file->idColumn, points, &error)
                          : ReadTextPoints(path, points, &error);
    // A failed read is only logged; markers and data from an earlier read stay.
    if (!read) {
        logging::LogInfoText(tr("Control points of %1 could not be read: %2").arg(path, error));
        return;
    }
    GcpPointData data;
    // Interleaved: two points give x0 y0 z0 x1 y1 z1.
    data.xyz.reserve(points.x.size() * 3);
    for (size_t i = 0; i < points.x.size(); ++i) {
        data.xyz.push_back(points.x[i]);
        data.xyz.push_back(points.y[i]);
        data.xyz.push_back(points.z[i]);
    }
    data.names = points.names;
    if (m_Viewer) {
        m_Viewer->GlWidget()->SetGcpMarkers(id, data.xyz, MarkerColor(*file), file->gcpSize,
                                            static_cast<int>(file->gcpShape));
        m_Viewer->GlWidget()->update();
    }
    // insert replaces any earlier data for the id; the signal is emitted with or without a viewer.
    m_Points.insert(QString::fromStdString(id), std::move(data));
    emit MarkersChanged(id);
}

void ControlPoints::SwitchGcpXy(const std::string& id)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!m_Document.IsOpen() || !file || file->role != kRoleControlPoints)
        return;
    const QString localName = QString::fromStdString(file->localName);
    // Refusals are checked before any change: a file still importing, then a running edge
    // detection.
    if (const QString refusal = m_Host.importRefusal ? m_Host.importRefusal(id) : QString(); !refusal.isEmpty()) {
        m_Host.toastError(refusal);
        return;
    }
    if (m_Host.edgeDetectionBusy && m_Host.edgeDetectionBusy()) {
        m_Host.toastError(tr("Edge Detection is running. Finish or cancel it first."));
        return;
    }
    const QString path = m_Document.AbsolutePath(file->path);
    int x = file->xColumn;
    int y = file->yColumn;
    int z = file->zColumn;
    int name = file->idColumn;
    // Columns are guessed from the file when none are stored for it.
    if (!file->hasTextColumns && !GuessTextColumns(path, x, y, z, name)) {
        m_Host.toastError(tr("Could not read %1, so X and Y were not switched.").arg(localName));
        return;
    }
    // Stored with x and y exchanged: guessed x 0, y 1 are stored as x 1, y 0.
    m_Document.SetFileTextColumns(id, y, x, z, name);
    logging::LogInfoText(QStringLiteral("Control points: X and Y switched for %1").arg(localName));
    m_Files.UnloadEntry(id);
    // The file is unloaded first, and its companion folder is deleted so the reload builds it
    // again from the swapped columns instead of reusing the old one.
    QDir(QString::fromStdString(ProjectCompanionFolder(m_Document, path).path)).removeRecursively();
    m_Files.LoadCloudEntry(id, path);
    m_Host.toastInfo(tr("X and Y switched for %1.").arg(localName));
}

} // namespace korvane
