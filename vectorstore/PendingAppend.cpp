#include "vectorstore/PendingAppend.h"

#include "vectorstore/AppendJournal.h"
#include "vectorstore/IdSidecar.h"
#include "vectorstore/RingOrientation.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace korvane::EditedGeometryShapeExporter {

namespace {

bool SlotFilesExist(const std::string& path)
{
    const std::string base = ShapefileBasePath(path);
    return !FindSidecar(base, "shp").empty() || !FindSidecar(base, "dbf").empty();
}

// Steps that only read or create: nothing existing is changed here, so every
// needed slot can be checked before any of them is migrated or written.
bool OpenSlotFiles(BundleSlot& slot, const std::vector<QString>& schema, ShapeWriteResult& result)
{
    if (slot.path.empty()) {
        result.Fail("Bundle slot path is empty.");
        return false;
    }
    SlotRepair repair;
    std::string repairError;
    if (!RepairInterruptedAppend(slot.path, &repair, &repairError)) {
        result.Fail(std::move(repairError));
        return false;
    }
    for (std::string& lost : repair.lostRecords) {
        qWarning().noquote() << QString::fromStdString("Removed the half-written " + lost);
        result.lostRecords.push_back(std::move(lost));
    }
    // Taken before the files are opened for update, which drops it.
    std::optional<SlotIndex> kept = TakeSlotIndex(slot.path);
    const std::string base = ShapefileBasePath(slot.path);
    ClearShapelibError();
    slot.shp = OpenShp(base, "rb+");
    if (!slot.shp) {
        if (SlotFilesExist(slot.path)) {
            std::string message = "Failed to open bundle slot (its existing files were left untouched): " + slot.path;
            AppendShapelibError(message);
            result.Fail(std::move(message));
            return false;
        }
        std::string createError;
        if (!CreateShapefileFiles(slot.path, schema, slot.shapeType, slot.measureColumn, &createError)) {
            result.Fail("Failed to recreate missing bundle slot " + slot.path + ": " + createError);
            return false;
        }
        result.recreatedSlots.push_back(slot.path);
        slot.shp = OpenShp(base, "rb+");
        if (!slot.shp) {
            std::string message = "Failed to open just-created bundle slot: " + slot.path;
            AppendShapelibError(message);
            result.Fail(std::move(message));
            return false;
        }
    }
    int shapeCount = 0;
    int shapeType = 0;
    SHPGetInfo(slot.shp.get(), &shapeCount, &shapeType, nullptr, nullptr);
    if (shapeType != slot.shapeType) {
        result.Fail("Bundle slot has wrong shape type (expected " + std::to_string(slot.shapeType) + ", got "
                    + std::to_string(shapeType) + "): " + slot.path);
        return false;
    }
    slot.dbf = OpenDbf(base, "rb+");
    if (!slot.dbf) {
        result.Fail("Failed to open DBF for bundle slot: " + base + ".dbf");
        return false;
    }
    // Rows are addressed by shape index: a DBF out of step with its shapes
    // would put attributes on the wrong features.
    const int rowCount = DBFGetRecordCount(slot.dbf.get());
    if (rowCount != shapeCount) {
        result.Fail("Bundle slot DBF has " + std::to_string(rowCount) + " rows for " + std::to_string(shapeCount)
                    + " shapes: " + slot.path);
        return false;
    }
    slot.columns = ResolveSlotColumns(slot.dbf.get(), schema);
    if (!slot.columns.HasFramework()) {
        result.Fail("Bundle slot DBF is missing one or more framework fields (LAYER, KIND, LNAME, LTYPE, LCOLOR): "
                    + slot.path);
        return false;
    }
    // Names cut to the same 10 bytes by earlier writers share one column:
    // writing both would put one attribute's values into the other's column.
    if (const int shared = slot.columns.SharedUserColumn(); shared >= 0) {
        result.Fail("Bundle slot DBF has no column of its own for attribute \""
                    + schema[static_cast<std::size_t>(shared)].toStdString() + "\": " + slot.path);
        return false;
    }
    if (kept && kept->recordCount == shapeCount && kept->userColumns == slot.columns.user) {
        slot.signatures = std::move(kept->signatures);
        slot.lastId = kept->highestId;
        slot.indexed = true;
    }
    return true;
}

bool PrepareSlot(BundleSlot& slot, const std::vector<QString>& schema, ShapeWriteResult& result)
{
    std::string error;
    if (!EnsureIdColumn(slot, &error)) {
        result.Fail(error);
        return false;
    }
    if (slot.measureColumn) {
        slot.measureColumnIndex = DBFGetFieldIndex(slot.dbf.get(), slot.measureColumn);
        if (slot.measureColumnIndex < 0) {
            slot.measureColumnIndex = DBFAddField(slot.dbf.get(), slot.measureColumn, FTDouble, 20, 6);
            if (slot.measureColumnIndex < 0) {
                result.Fail(std::string("Failed to add ") + slot.measureColumn + " column to bundle slot: " + slot.path);
                return false;
            }
        }
    }
    WriteCpgIfMissing(ShapefileBasePath(slot.path));
    if (slot.indexed) {
        // A purge raises the sidecar, but it also drops the kept index; the
        // sidecar is read again all the same, as another program may raise it.
        slot.lastId = std::max(slot.lastId, ReadIdSidecar(slot.path));
    } else {
        if (!IndexExistingRecords(slot, schema, &error)) {
            result.Fail(error);
            return false;
        }
        slot.lastId = HighestSlotId(slot);
        slot.indexed = true;
    }
    slot.opened = true;
    return true;
}

// Whether `records` more identifiers fit above the slot's highest one;
// otherwise the save fails naming the slot before it writes anything.
bool HasRoomForIds(const BundleSlot& slot, std::size_t records, ShapeWriteResult& result)
{
    const std::size_t room = static_cast<std::size_t>(std::numeric_limits<int>::max() - std::max(slot.lastId, 0));
    if (records <= room)
        return true;
    result.Fail("No record can be added to " + slot.path + ": its identifiers (the " + kIdColumn
                + " column or its .kvid file) have reached " + std::to_string(slot.lastId) + ", and "
                + std::to_string(records) + " more would pass " + std::to_string(std::numeric_limits<int>::max())
                + ", the highest a record can have. Save the drawing into another shapefile set.");
    return false;
}

// After a failed append: a slot whose files the write left out of step, or
// that holds the start of a failed record, is put back at once, and how many
// of its records stay is returned. Without a repair, only the records it had
// before are sure to stay. Nothing is reported as lost: what the cut takes is
// still pending.
int SettleSlot(const BundleSlot& slot, int before)
{
    if (!QFile::exists(QString::fromStdString(AppendJournalPath(slot.path))))
        return std::numeric_limits<int>::max();
    SlotRepair repair;
    std::string error;
    const int keepAtMost = slot.cutBackTo >= 0 ? slot.cutBackTo : std::numeric_limits<int>::max();
    if (RepairInterruptedAppend(slot.path, &repair, &error, keepAtMost))
        return repair.keptRecords;
    qWarning().noquote() << QString::fromStdString(error);
    return before;
}

// A record the failed append did not keep counts as not written: no
// identifier, no position, so the caller keeps it pending and the next save
// writes it; the records kept stay written and counted.
template <typename Records>
void ForgetUnkept(Records& records, int kept, std::int32_t& counter)
{
    for (auto& record : records) {
        if (record.recordIndex >= kept) {
            record.recordIndex = -1;
            record.objectId = 0;
            --counter;
        }
    }
}

} // namespace

BundleSlot MakeBundleSlot(int kind, const std::string& path)
{
    BundleSlot slot;
    slot.path = path;
    slot.kind = kind;
    slot.shapeType = SlotShapeType(kind);
    slot.measureColumn = SlotMeasureColumn(kind);
    return slot;
}

bool OpenBundleSlot(BundleSlot& slot, const std::vector<QString>& schema, ShapeWriteResult& result)
{
    if (slot.opened)
        return true;
    return OpenSlotFiles(slot, schema, result) && PrepareSlot(slot, schema, result);
}

void CloseBundleSlot(BundleSlot& slot, ShapeWriteResult& result)
{
    int shapes = 0;
    SHPGetInfo(slot.shp.get(), &shapes, nullptr, nullptr, nullptr);
    const bool inStep = shapes == DBFGetRecordCount(slot.dbf.get());
    ClearShapelibError();
    slot.shp.reset();
    slot.dbf.reset();
    const std::string closeError = TakeShapelibError();
    if (!closeError.empty() && result.ok)
        result.Fail("Failed to write bundle slot " + slot.path + " \xE2\x80\x94 " + closeError);
    if (!inStep || !closeError.empty() || slot.cutBackTo >= 0)
        return;
    EndSlotAppend(slot.path);
    if (result.ok && slot.opened)
        KeepSlotIndex(slot.path, {std::move(slot.signatures), slot.lastId, shapes, slot.columns.user, {}});
}

bool EnsureIdColumn(BundleSlot& slot, std::string* error)
{
    if (slot.columns.id >= 0)
        return true;
    DBFHandle dbf = slot.dbf.get();
    slot.columns.id = DBFAddField(dbf, kIdColumn, FTInteger, 10, 0);
    if (slot.columns.id < 0) {
        *error = std::string("Failed to add ") + kIdColumn + " column to: " + slot.path;
        return false;
    }
    // Adding a column may renumber nothing before it, but resolve again to be
    // independent of where shapelib placed it.
    const int rows = DBFGetRecordCount(dbf);
    for (int i = 0; i < rows; ++i) {
        if (!DBFWriteIntegerAttribute(dbf, i, slot.columns.id, i + 1)) {
            *error = std::string("Failed to back-fill ") + kIdColumn + " for record " + std::to_string(i)
                     + " in: " + slot.path;
            return false;
        }
    }
    return true;
}

VertexLists ShapeVertices(const SHPObject& shape)
{
    VertexLists lists;
    lists.xs.assign(shape.padfX, shape.padfX + shape.nVertices);
    lists.ys.assign(shape.padfY, shape.padfY + shape.nVertices);
    if (shape.padfZ)
        lists.zs.assign(shape.padfZ, shape.padfZ + shape.nVertices);
    else
        lists.zs.assign(static_cast<std::size_t>(shape.nVertices), 0.0);
    return lists;
}

bool StoredRecordSignature(const BundleSlot& slot, int i, std::string& signature)
{
    ShpObjectPtr shape(SHPReadObject(slot.shp.get(), i));
    if (!shape)
        return false;
    DBFHandle dbf = slot.dbf.get();
    const int layer = DBFReadIntegerAttribute(dbf, i, slot.columns.layer);
    const int kind = DBFReadIntegerAttribute(dbf, i, slot.columns.kind);
    std::vector<std::string> values(slot.columns.user.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
        const int column = slot.columns.user[c];
        if (column >= 0 && !DBFIsAttributeNULL(dbf, i, column))
            values[c] = StoredDbfText(dbf, column, DBFReadStringAttribute(dbf, i, column));
    }
    // Rings written before their orientation was enforced still match the
    // same record written now.
    OrientRings(*shape);
    signature = RecordSignature(kind, layer, values, ShapeVertices(*shape));
    return true;
}

bool IndexExistingRecords(BundleSlot& slot, const std::vector<QString>& schema, std::string* error)
{
    Q_ASSERT(schema.size() == slot.columns.user.size());
    int count = 0;
    SHPGetInfo(slot.shp.get(), &count, nullptr, nullptr, nullptr);
    slot.signatures.clear();
    slot.signatures.reserve(static_cast<std::size_t>(count));
    std::string signature;
    for (int i = 0; i < count; ++i) {
        if (!StoredRecordSignature(slot, i, signature)) {
            *error = "Corrupt record " + std::to_string(i) + " in: " + slot.path;
            return false;
        }
        slot.signatures.emplace(std::hash<std::string>{}(signature), i);
    }
    return true;
}

int HighestSlotId(const BundleSlot& slot)
{
    if (slot.columns.id < 0)
        return 0;
    int highest = ReadIdSidecar(slot.path);
    const int rows = DBFGetRecordCount(slot.dbf.get());
    for (int i = 0; i < rows; ++i)
        highest = std::max(highest, DBFReadIntegerAttribute(slot.dbf.get(), i, slot.columns.id));
    return highest;
}

void KeepIndexAfterRewrite(const std::string& slotPath, SlotIndex index, int record)
{
    BundleSlot slot;
    slot.path = slotPath;
    const std::string base = ShapefileBasePath(slotPath);
    slot.shp = OpenShp(base, "rb");
    slot.dbf = slot.shp ? OpenDbf(base, "rb") : DbfPtr();
    if (!slot.dbf)
        return;
    int count = 0;
    SHPGetInfo(slot.shp.get(), &count, nullptr, nullptr, nullptr);
    slot.columns = ResolveSlotColumns(slot.dbf.get(), {});
    slot.columns.user = index.userColumns;
    std::string signature;
    if (count != index.recordCount || DBFGetRecordCount(slot.dbf.get()) != count
        || !StoredRecordSignature(slot, record, signature))
        return;
    slot.shp.reset();
    slot.dbf.reset();
    index.signatures.emplace(std::hash<std::string>{}(signature), record);
    KeepSlotIndex(slotPath, std::move(index));
}

ShpObjectPtr BuildShape(int shapeType, const VertexLists& v)
{
    if (shapeType == SHPT_POINTZ)
        return ShpObjectPtr(SHPCreateSimpleObject(shapeType, 1, v.xs.data(), v.ys.data(), v.zs.data()));
    const int partStart = 0;
    ShpObjectPtr shape(SHPCreateObject(shapeType, -1, 1, &partStart, nullptr, v.Count(), v.xs.data(), v.ys.data(),
                                       v.zs.data(), nullptr));
    if (shape)
        OrientRings(*shape);
    return shape;
}

bool AppendRecordToSlot(BundleSlot& slot, int recordKind, int layerCode, const std::vector<QString>& attributes,
                        const VertexLists& vertices, const LayerDbfInfoMap& layers, int& kindCounter,
                        int& assignedId, int& recordIndex, ShapeWriteResult& result)
{
    recordIndex = -1;
    const std::vector<std::string> values = UserColumnValues(attributes, slot.columns.user.size());
    ShpObjectPtr shape = BuildShape(slot.shapeType, vertices);
    if (!shape) {
        result.Fail("Failed to build record for bundle slot: " + slot.path);
        return false;
    }
    // The record is compared in the form the slot stores it, as the records
    // already there were read back.
    std::vector<std::string> storedValues(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        storedValues[i] = StoredDbfText(slot.dbf.get(), slot.columns.user[i], values[i]);
    const std::string signature = RecordSignature(recordKind, layerCode, storedValues, ShapeVertices(*shape));
    const std::size_t hash = std::hash<std::string>{}(signature);
    for (auto [match, end] = slot.signatures.equal_range(hash); match != end; ++match) {
        std::string stored;
        if (StoredRecordSignature(slot, match->second, stored) && stored == signature) {
            ++result.duplicateCount;
            return true;
        }
    }
    // Refused before anything is written: the next number does not fit.
    if (!HasRoomForIds(slot, 1, result))
        return false;
    const LayerDbfInfo layer = LookupLayerDbfInfo(layers, layerCode);
    int recordsBefore = 0;
    SHPGetInfo(slot.shp.get(), &recordsBefore, nullptr, nullptr, nullptr);
    // From the first byte of the record on, a failure may leave a part of it
    // in the files.
    const auto fail = [&](std::string message) {
        slot.cutBackTo = recordsBefore;
        result.Fail(std::move(message));
        return false;
    };
    // shapelib says nothing when a value is cut to its column's width, only
    // when the disk refuses a row.
    const auto failRow = [&](const std::string& what) {
        std::string message = "Failed to write " + what + " into bundle slot " + slot.path;
        const std::string diskError = TakeShapelibError();
        AppendDetail(message, diskError.empty() ? "a value is wider than its column" : diskError);
        fail(std::move(message));
        result.valueTooWide = diskError.empty();
        return false;
    };
    ClearShapelibError();
    const int r = SHPWriteObject(slot.shp.get(), -1, shape.get());
    if (r < 0) {
        std::string message = "Failed to append record to bundle slot: " + slot.path;
        AppendShapelibError(message);
        return fail(std::move(message));
    }

    DBFHandle dbf = slot.dbf.get();
    const SlotColumns& c = slot.columns;
    const int id = slot.lastId + 1;
    const std::string color = ColorToHex(layer.color);
    const bool frameworkOk = (c.id < 0 || DBFWriteIntegerAttribute(dbf, r, c.id, id))
                             && DBFWriteIntegerAttribute(dbf, r, c.layer, layerCode)
                             && DBFWriteIntegerAttribute(dbf, r, c.kind, recordKind)
                             && WriteClampedString(dbf, r, c.layerName, layer.name.c_str())
                             && DBFWriteIntegerAttribute(dbf, r, c.layerType, layer.typeMask)
                             && WriteClampedString(dbf, r, c.layerColor, color.c_str());
    if (!frameworkOk)
        return failRow("the attribute row of a record on layer " + std::to_string(layerCode));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!WriteClampedString(dbf, r, c.user[i], values[i].c_str()))
            return failRow("an attribute of a record on layer " + std::to_string(layerCode));
    }
    if (slot.measureColumnIndex >= 0) {
        const double measure = slot.shapeType == SHPT_POLYGONZ ? PlanarArea(vertices.xs, vertices.ys)
                                                                : PlanarLength(vertices.xs, vertices.ys);
        if (!DBFWriteDoubleAttribute(dbf, r, slot.measureColumnIndex, measure)) {
            char value[32];
            std::snprintf(value, sizeof value, "%.6g", measure);
            return failRow(std::string("the ") + slot.measureColumn + " " + value + " of a record on layer "
                           + std::to_string(layerCode));
        }
    }
    slot.signatures.emplace(hash, r);
    slot.lastId = id;
    assignedId = id;
    recordIndex = r;
    ++kindCounter;
    return true;
}

ShapeWriteResult AppendPendingEdits(const GeometryBundlePaths& slotPaths, PendingEdits& edits,
                                    const LayerDbfInfoMap& layers, const std::vector<QString>& schema)
{
    ShapeWriteResult result;
    if (edits.IsEmpty())
        return result;

    BundleSlot polylines = MakeBundleSlot(kSlotPolylines, slotPaths.lines);
    BundleSlot polygons = MakeBundleSlot(kSlotPolygons, slotPaths.polygons);
    BundleSlot points = MakeBundleSlot(kSlotPoints, slotPaths.points);

    std::vector<BundleSlot*> needed;
    if (!edits.points.empty())
        needed.push_back(&points);
    if (!edits.polylines.empty())
        needed.push_back(&polylines);
    if (!edits.polygons.empty() || !edits.rectangles.empty())
        needed.push_back(&polygons);
    for (BundleSlot* slot : needed) {
        if (!OpenSlotFiles(*slot, schema, result))
            return result;
    }
    for (BundleSlot* slot : needed) {
        if (!PrepareSlot(*slot, schema, result))
            return result;
    }
    const std::size_t incoming[3] = {edits.polylines.size(), edits.polygons.size() + edits.rectangles.size(),
                                     edits.points.size()};
    for (BundleSlot* slot : needed) {
        const std::size_t records = slot == &polylines ? incoming[0] : slot == &polygons ? incoming[1] : incoming[2];
        if (!HasRoomForIds(*slot, records, result))
            return result;
    }
    std::vector<BundleSlot*> journalled;
    std::vector<int> countsBefore;
    for (BundleSlot* slot : needed) {
        int count = 0;
        SHPGetInfo(slot->shp.get(), &count, nullptr, nullptr, nullptr);
        countsBefore.push_back(count);
        std::string error;
        if (!BeginSlotAppend(slot->path, count, &error)) {
            result.Fail(std::move(error));
            for (BundleSlot* begun : journalled)
                EndSlotAppend(begun->path);
            return result;
        }
        journalled.push_back(slot);
    }
    auto write = [&](BundleSlot& slot, int kind, auto& record, const VertexLists& vertices, int& counter) {
        int id = 0;
        int index = -1;
        if (!AppendRecordToSlot(slot, kind, record.layerCode, record.attributes, vertices, layers, counter, id, index,
                                result))
            return false;
        if (id > 0)
            record.objectId = id;
        if (index >= 0)
            record.recordIndex = index;
        return true;
    };

    auto writeAll = [&] {
        for (PendingPoint& point : edits.points) {
            if (!write(points, kRecordKindPoint, point, PointVertices(point), result.pointCount))
                return;
        }
        for (PendingPolyline& polyline : edits.polylines) {
            const VertexLists vertices = PolylineVertices(polyline);
            if (!vertices.Empty() && !write(polylines, kRecordKindPolyline, polyline, vertices, result.polylineCount))
                return;
        }
        for (PendingPolygon& polygon : edits.polygons) {
            const VertexLists vertices = PolygonRing(polygon);
            if (!vertices.Empty() && !write(polygons, kRecordKindPolygon, polygon, vertices, result.polygonCount))
                return;
        }
        for (PendingRectangle& rectangle : edits.rectangles) {
            if (!write(polygons, kRecordKindRectangle, rectangle, RectangleRing(rectangle), result.rectangleCount))
                return;
        }
    };
    writeAll();
    // Before the files are closed with the failed record in them, so that a
    // repair after a kill cuts it too.
    for (std::size_t i = 0; i < journalled.size(); ++i) {
        if (journalled[i]->cutBackTo >= 0)
            LimitSlotAppend(journalled[i]->path, countsBefore[i], journalled[i]->cutBackTo);
    }
    // Also after a failure: the shapes go before their rows, and a journal
    // stays only for a slot that did not reach the disk in step or holds a
    // failed record.
    for (BundleSlot* slot : journalled)
        CloseBundleSlot(*slot, result);
    if (result.ok)
        return result;
    std::map<const BundleSlot*, int> kept;
    for (std::size_t i = 0; i < journalled.size(); ++i)
        kept[journalled[i]] = SettleSlot(*journalled[i], countsBefore[i]);
    ForgetUnkept(edits.points, kept[&points], result.pointCount);
    ForgetUnkept(edits.polylines, kept[&polylines], result.polylineCount);
    ForgetUnkept(edits.polygons, kept[&polygons], result.polygonCount);
    ForgetUnkept(edits.rectangles, kept[&polygons], result.rectangleCount);
    return result;
}

} // namespace korvane::EditedGeometryShapeExporter
