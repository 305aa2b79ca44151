#include "editing/RecordCopy.h"

#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/UndoHistory.h"
#include "project/LayerTable.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

namespace {

struct ProvisionState {
    std::unordered_set<int> ids;
    std::unordered_map<int, int> slotByCode;
    bool setBounds = false;
};

bool Differs(double a, double b)
{
    return !(a == b);
}

// A closed line or ring repeats its first vertex at the end, once.
std::vector<double> ClosedIfNeeded(std::vector<double> coords, bool closed)
{
    const std::size_t n = coords.size() / 3;
    if (closed && n >= 2) {
        const std::size_t last = (n - 1) * 3;
        if (Differs(coords[last], coords[0]) || Differs(coords[last + 1], coords[1])
            || Differs(coords[last + 2], coords[2]))
            coords.insert(coords.end(), {coords[0], coords[1], coords[2]});
    }
    return coords;
}

QString CanonicalPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

} // namespace

void TranslateVertices(std::vector<double>& coords, double dx, double dy, double dz)
{
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        coords[i] += dx;
        coords[i + 1] += dy;
        coords[i + 2] += dz;
    }
}

RecordCopy::RecordCopy(EditingHost& host, UndoHistory& history) : m_Host(host), m_History(history) {}

void RecordCopy::CommitCopy(const PendingTransform& transform)
{
    const LayerTable* catalog = m_Host.LayerCatalog();
    if (transform.kind != TransformKind::Copy || !catalog)
        return;
    VectorFileRef file = m_Host.FindVectorFile(transform.fileId);
    if (!file)
        return;
    std::vector<double> coords = transform.saved.m_Coords;
    TranslateVertices(coords, transform.offset[0], transform.offset[1], transform.offset[2]);
    const int number = transform.saved.m_ObjectId >= 1 ? transform.saved.m_ObjectId : transform.polylineIndex;
    logging::LogInfoText(
        QStringLiteral("Copy: %1 by %2")
            .arg(logging::FileRecordLabel(QString::fromStdString(transform.shpPath), number),
                 logging::FormatXyz(transform.offset[0], transform.offset[1], transform.offset[2])));

    // The writer recreates a slot it cannot open; a copy must never do that
    // to a file that vanished or broke, so the file is read first.
    std::string error;
    const int shapeType = EditedGeometryShapeExporter::ReadShapeType(transform.shpPath, &error);
    if (shapeType < 0) {
        if (error.empty())
            error = "Could not read the shape type of " + transform.shpPath;
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1").arg(QString::fromStdString(error)));
        return;
    }
    if (coords.empty()) {
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1")
                .arg(QCoreApplication::translate("korvane::RecordCopy", "the record has no vertices")));
        return;
    }
    PendingEdits edits;
    GeometryBundlePaths paths;
    int kindBit = kProvisionPolylines;
    if (shapeType == SHPT_POINTZ) {
        edits.points.push_back(PendingPoint{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1,
                                            coords[0], coords[1], coords[2]});
        paths.points = transform.shpPath;
        kindBit = kProvisionPoints;
    } else if (shapeType == SHPT_POLYGONZ) {
        edits.polygons.push_back(
            PendingPolygon{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1, coords});
        paths.polygons = transform.shpPath;
        kindBit = kProvisionPolygons;
    } else {
        edits.polylines.push_back(PendingPolyline{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1,
                                                  coords, transform.saved.m_Closed});
        paths.lines = transform.shpPath;
    }
    LayerDbfInfoMap layers;
    for (const LayerDefinition& layer : catalog->Layers())
        layers[layer.code] = LayerDbfInfo{layer.name.toUtf8().toStdString(), layer.typeMask, layer.color.rgba()};
    const ShapeWriteResult result =
        EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, layers, m_Host.AttributeSchema());
    if (!result.ok) {
        m_Host.ShowToastError(QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1")
                                  .arg(QString::fromStdString(result.error)));
        return;
    }
    if (result.duplicateCount > 0 && result.pointCount + result.polylineCount + result.polygonCount == 0) {
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy skipped: identical to an existing record."));
        return;
    }
    ProvisionCopiedRecords(file, edits, kindBit);
    m_Host.GeometryChanged(file.id);
    m_Host.RefreshShapeDataDialog();
}

void RecordCopy::ProvisionCopiedRecords(const VectorFileRef& file, const PendingEdits& edits, int kindMask)
{
    if (!file)
        return;
    LineGeometry& store = *file.geometry;
    ProvisionState state;
    for (const LinePolyline& record : store.m_Polylines) {
        if (record.m_ObjectId > 0)
            state.ids.insert(record.m_ObjectId);
        if (static_cast<std::uint32_t>(record.m_StyleIndex) < store.m_Styles.size())
            state.slotByCode.emplace(record.m_LayerCode, record.m_StyleIndex);
    }
    state.setBounds = store.m_Polylines.empty();
    const LayerTable* catalog = m_Host.LayerCatalog();

    const auto add = [&](int layerCode, const std::vector<QString>& attributes, int objectId, int recordIndex,
                         std::vector<double> coords, bool closed) {
        if (objectId < 1 || !state.ids.insert(objectId).second || coords.size() < 3)
            return;
        auto slot = state.slotByCode.find(layerCode);
        if (slot == state.slotByCode.end()) {
            const LayerDefinition* layer = catalog ? catalog->FindByCode(layerCode) : nullptr;
            store.m_Styles.push_back(layer ? LineStyle{layer->name.toUtf8().toStdString(), layer->color.rgba(),
                                                       static_cast<std::uint8_t>(layer->typeMask & 0xFF)}
                                           : LineStyle{"Layer " + std::to_string(layerCode), 0xFFCCCCCCu, 0});
            slot = state.slotByCode.emplace(layerCode, static_cast<int>(store.m_Styles.size()) - 1).first;
        }
        LinePolyline record;
        record.m_StyleIndex = slot->second;
        record.m_Closed = closed;
        record.m_Coords = std::move(coords);
        record.m_LayerCode = layerCode;
        record.m_Attributes = attributes;
        record.m_ObjectId = objectId;
        record.m_RecordIndex = recordIndex;
        for (std::size_t i = 0; i + 2 < record.m_Coords.size(); i += 3) {
            for (int axis = 0; axis < 3; ++axis) {
                const double value = record.m_Coords[i + static_cast<std::size_t>(axis)];
                if (state.setBounds) {
                    store.m_BoundsMin[axis] = store.m_BoundsMax[axis] = value;
                } else {
                    store.m_BoundsMin[axis] = std::min(store.m_BoundsMin[axis], value);
                    store.m_BoundsMax[axis] = std::max(store.m_BoundsMax[axis], value);
                }
            }
            state.setBounds = false;
        }
        store.m_Polylines.push_back(record);
        if (recordIndex >= 0)
            m_History.PushRecordEdit(RecordEdit{file.id, file.path, recordIndex, LinePolyline{}, record});
    };

    if (kindMask & kProvisionPolylines)
        for (const PendingPolyline& r : edits.polylines)
            add(r.layerCode, r.attributes, r.objectId, r.recordIndex, ClosedIfNeeded(r.coords, r.closed), r.closed);
    if (kindMask & kProvisionPolygons)
        for (const PendingPolygon& r : edits.polygons)
            add(r.layerCode, r.attributes, r.objectId, r.recordIndex, ClosedIfNeeded(r.coords, true), true);
    if (kindMask & kProvisionPoints)
        for (const PendingPoint& r : edits.points)
            add(r.layerCode, r.attributes, r.objectId, r.recordIndex, {r.x, r.y, r.z, r.x, r.y, r.z}, true);
    if (kindMask & kProvisionRectangles)
        for (const PendingRectangle& r : edits.rectangles)
            add(r.layerCode, r.attributes, r.objectId, r.recordIndex,
                {r.x0, r.y0, r.z, r.x1, r.y0, r.z, r.x1, r.y1, r.z, r.x0, r.y1, r.z, r.x0, r.y0, r.z}, true);

    if (file.bounds) {
        for (int axis = 0; axis < 3; ++axis) {
            file.bounds[axis] = store.m_BoundsMin[axis];
            file.bounds[axis + 3] = store.m_BoundsMax[axis];
        }
    }
}

void RecordCopy::ProvisionAfterSave(const GeometryBundlePaths& target, const PendingEdits& edits)
{
    if (edits.IsEmpty())
        return;
    const std::pair<const std::string*, int> slotPaths[] = {
        {&target.lines, kProvisionPolylines},
        {&target.polygons, kProvisionPolygons | kProvisionRectangles},
        {&target.points, kProvisionPoints},
    };
    for (const auto& [path, mask] : slotPaths) {
        if (path->empty())
            continue;
        const QString canonical = CanonicalPath(*path);
        if (canonical.isEmpty())
            continue;
        for (const VectorFileRef& file : m_Host.VectorFiles()) {
            if (file && EditedGeometryShapeExporter::EndsWithShp(file.path) && CanonicalPath(file.path) == canonical) {
                ProvisionCopiedRecords(file, edits, mask);
                m_Host.GeometryChanged(file.id);
                break;
            }
        }
    }
}

} // namespace korvane
