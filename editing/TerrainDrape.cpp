/*
 * Projects one polyline record's vertices onto the point-cloud surface. DrapeVertices walks the
 * flat x,y,z list and replaces each height that the surface index resolves to a finite value.
 * ProjectToTerrain checks the file and position and runs that search between the busy hooks. It
 * then either rewrites the on-disk record through the writer and pushes one undo entry, or, for a
 * record with a negative record index, replaces the coordinates in memory. It finishes by logging,
 * toasting and asking the host to refresh its views.
 */
#include "editing/TerrainDrape.h"

#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"

#include <QCoreApplication>

#include <cmath>

namespace korvane {

namespace {

// Texts are marked with their context where they are written.
QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::TerrainDrape", text);
}

} // namespace

int DrapeVertices(XyzList& coords, const std::vector<TerrainSurfaceSource>& sources, const TerrainPointFilter& filter)
{
    const TerrainSurfaceSearch search{1.0, 64.0};
    // One index for the whole line: each node is bucketed once, not per vertex.
    TerrainSurfaceIndex index(sources);
    int projected = 0;
    // The i + 2 bound ignores a trailing partial triple: a list of 7 values drapes the vertices
    // starting at 0 and 3 and leaves the last value alone.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        // z starts at the vertex's current height and is written back only when ZAt succeeds and
        // the value is finite, so a NaN or infinite result leaves the vertex unchanged.
        double z = coords[i + 2];
        if (index.ZAt(coords[i], coords[i + 1], search, filter, z) && std::isfinite(z)) {
            coords[i + 2] = z;
            ++projected;
        }
    }
    return projected;
}

TerrainDrape::TerrainDrape(EditingHost& host, RecordWriter& writer, UndoHistory& history, Hooks hooks)
    : m_Host(host), m_Writer(writer), m_History(history), m_Hooks(std::move(hooks))
{
}

void TerrainDrape::ProjectToTerrain(const std::string& fileId, int position,
                                    const std::vector<TerrainSurfaceSource>& sources, const TerrainPointFilter& filter)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    // A missing file or an out-of-range position returns silently, with no toast.
    if (!file || position < 0 || static_cast<std::size_t>(position) >= file.geometry->m_Polylines.size())
        return;
    const QString title = Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "Project to Terrain"));
    if (sources.empty()) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "No visible point cloud to project onto.")));
        return;
    }
    // The record is copied before any change so the undo entry still holds the original after the
    // writer replaces the stored one.
    const LinePolyline before = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    XyzList coords = before.m_Coords;
    // busy(true) and busy(false) bracket only the search; the early returns above never touch the
    // busy hook.
    if (m_Hooks.busy)
        m_Hooks.busy(true);
    const int projected = DrapeVertices(coords, sources, filter);
    if (m_Hooks.busy)
        m_Hooks.busy(false);
    const int total = static_cast<int>(VertexCount(coords));
    // The label uses the object id when it is 1 or more, otherwise the record's position in the
    // list.
    const QString label = logging::FileRecordLabel(QString::fromStdString(file.path),
                                                   before.m_ObjectId >= 1 ? before.m_ObjectId : position);
    // When no vertex found a surface, nothing is written and no undo step is made.
    if (projected == 0) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "No surface found under %1 \u2014 nothing was changed.")).arg(label));
        return;
    }
    if (before.m_RecordIndex >= 0) {
        std::string error;
        // On a failed write, the host is still told the geometry changed before the warning shows
        // the writer's error text, and no undo entry is pushed.
        if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, coords, error)) {
            // The writer left the record as it was.
            m_Host.GeometryChanged(fileId);
            m_Host.Warn(title, Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "Failed to rewrite shapefile record:\n%1")).arg(QString::fromStdString(error)));
            return;
        }
        // after is read from the store once the writer has updated it, so the undo entry pairs
        // both states.
        const LinePolyline& after = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
        m_History.PushRecordEdit(RecordEdit{fileId, file.path, before.m_RecordIndex, before, after});
    } else {
        // Only in memory: the save writes it with the rest.
        file.geometry->m_Polylines[static_cast<std::size_t>(position)].m_Coords = coords;
    }
    logging::LogInfoText(
        QStringLiteral("Project to Terrain: %1, %2 of %3 vertices").arg(label).arg(projected).arg(total));
    // The toast differs when some vertices kept their height: with 10 vertices and 7 projected it
    // reports 7 of 10 and 3 kept.
    if (m_Hooks.toastInfo)
        m_Hooks.toastInfo(projected == total
                              ? Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "Projected all %1 vertices to the terrain.")).arg(total)
                              : Tr(QT_TRANSLATE_NOOP("korvane::TerrainDrape", "Projected %1 of %2 vertices; %3 had no surface and kept their height."))
                                    .arg(projected)
                                    .arg(total)
                                    .arg(total - projected));
    m_Host.GeometryChanged(fileId);
    m_Host.RefreshShapeDataDialog();
    m_Host.RebuildGeometryOverlay();
}

} // namespace korvane
