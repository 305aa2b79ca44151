#include "vectorstore/ShapefileExport.h"

namespace korvane::EditedGeometryShapeExporter {

namespace {

constexpr int kFirstUserColumn = 6;

bool KindSelected(const ExportKinds& kinds, int kind)
{
    if (kind == kRecordKindPoint)
        return kinds[0];
    if (kind == kRecordKindPolygon || kind == kRecordKindRectangle)
        return kinds[2];
    return kinds[1];
}

// An open source shapefile with its DBF and columns.
struct Source {
    ShpPtr shp;
    DbfPtr dbf;
    SlotColumns columns;
    int count = 0;
};

bool OpenSource(const std::string& path, const std::vector<QString>& schema, Source& source, std::string& error)
{
    const std::string base = SplitShpPath(path).first;
    source.shp = OpenShp(base, "rb");
    if (!source.shp) {
        error = "Failed to open source shapefile: " + path;
        return false;
    }
    source.dbf = OpenDbf(base, "rb");
    if (!source.dbf) {
        error = "Failed to open source DBF: " + base + ".dbf";
        return false;
    }
    source.columns = ResolveSlotColumns(source.dbf.get(), schema);
    SHPGetInfo(source.shp.get(), &source.count, nullptr, nullptr, nullptr);
    return true;
}

// One live record of a source with the columns every export reads.
struct SourceRecord {
    VertexLists vertices;
    int layerCode = 0;
    int kind = 0;
};

// Reads record i; false with an error when it is unreadable, true with empty
// vertices when it is deleted.
bool ReadSourceRecord(const Source& source, int i, const std::string& path, SourceRecord& record, std::string& error)
{
    ShpObjectPtr shape(SHPReadObject(source.shp.get(), i));
    if (!shape) {
        error = "Corrupt record " + std::to_string(i) + " in: " + path;
        return false;
    }
    record.vertices = {};
    if (shape->nSHPType == SHPT_NULL || shape->nVertices <= 0)
        return true;
    record.vertices = ShapeVertices(*shape);
    record.layerCode = DBFReadIntegerAttribute(source.dbf.get(), i, source.columns.layer);
    record.kind = DBFReadIntegerAttribute(source.dbf.get(), i, source.columns.kind);
    return true;
}

std::vector<std::string> SourceUserValues(const Source& source, int row)
{
    std::vector<std::string> values(source.columns.user.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
        const int column = source.columns.user[c];
        if (column >= 0 && !DBFIsAttributeNULL(source.dbf.get(), row, column))
            values[c] = QString::fromUtf8(DBFReadStringAttribute(source.dbf.get(), row, column)).toStdString();
    }
    return values;
}

std::string ReadText(DBFHandle dbf, int row, int column)
{
    if (column < 0 || DBFIsAttributeNULL(dbf, row, column))
        return {};
    return DBFReadStringAttribute(dbf, row, column);
}

ExportTarget MakeTarget(const std::string& basePath, int shapeType, const char* measureColumn)
{
    ExportTarget target;
    target.basePath = basePath;
    target.shpPath = basePath + ".shp";
    target.shapeType = shapeType;
    target.measureColumn = measureColumn;
    return target;
}

void CloseTarget(ExportTarget& target)
{
    const bool holdsRecords = target.shp && target.writtenCount > 0;
    target.dbf.reset();
    target.shp.reset();
    if (holdsRecords && !target.basePath.empty())
        WriteCpgIfMissing(target.basePath);
}

} // namespace

std::vector<std::string> SplitExportPaths(const std::string& target, const ExportKinds& kinds)
{
    const std::string base = SplitShpPath(target).first;
    std::vector<std::string> paths;
    if (kinds[0])
        paths.push_back(base + "_points.shp");
    if (kinds[1])
        paths.push_back(base + "_polylines.shp");
    if (kinds[2])
        paths.push_back(base + "_polygons.shp");
    return paths;
}

std::unordered_set<int> CollectLayerCodes(const std::vector<std::string>& sources, const PendingEdits& pending)
{
    std::unordered_set<int> codes;
    for (const std::string& path : sources) {
        if (path.empty())
            continue;
        const std::string base = SplitShpPath(path).first;
        ShpPtr shp = OpenShp(base, "rb");
        DbfPtr dbf = shp ? OpenDbf(base, "rb") : DbfPtr();
        const int layerColumn = dbf ? DBFGetFieldIndex(dbf.get(), kLayerColumn) : -1;
        if (layerColumn < 0)
            continue;
        int count = 0;
        SHPGetInfo(shp.get(), &count, nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            ShpObjectPtr shape(SHPReadObject(shp.get(), i));
            if (shape && shape->nSHPType != SHPT_NULL && shape->nVertices > 0)
                codes.insert(DBFReadIntegerAttribute(dbf.get(), i, layerColumn));
        }
    }
    for (const PendingPoint& point : pending.points)
        codes.insert(point.layerCode);
    for (const PendingPolyline& polyline : pending.polylines) {
        if (polyline.coords.size() >= 3)
            codes.insert(polyline.layerCode);
    }
    for (const PendingPolygon& polygon : pending.polygons) {
        if (polygon.coords.size() >= 3)
            codes.insert(polygon.layerCode);
    }
    for (const PendingRectangle& rectangle : pending.rectangles)
        codes.insert(rectangle.layerCode);
    return codes;
}

bool WriteExportRow(DBFHandle dbf, int row, int id, int layerCode, int kind, const LayerDbfInfo& layer,
                    const std::vector<std::string>& userValues)
{
    const std::string color = ColorToHex(layer.color);
    bool ok = DBFWriteIntegerAttribute(dbf, row, 0, id) && DBFWriteIntegerAttribute(dbf, row, 1, layerCode)
              && DBFWriteIntegerAttribute(dbf, row, 2, kind) && WriteClampedString(dbf, row, 3, layer.name.c_str())
              && DBFWriteIntegerAttribute(dbf, row, 4, layer.typeMask) && WriteClampedString(dbf, row, 5, color.c_str());
    for (std::size_t i = 0; ok && i < userValues.size(); ++i)
        ok = WriteClampedString(dbf, row, kFirstUserColumn + static_cast<int>(i), userValues[i].c_str());
    return ok;
}

bool WritePolyLineZRecord(SHPHandle shp, DBFHandle dbf, const VertexLists& vertices, int id, int layerCode,
                          const std::vector<std::string>& userValues, int kind, const LayerDbfInfo& layer,
                          const std::string& shpPath, int* counter, ShapeWriteResult& result)
{
    // A line needs two vertices: a point, saved or pending, is written as its
    // vertex twice.
    VertexLists line = vertices;
    if (line.Count() == 1)
        line.Add(line.xs[0], line.ys[0], line.zs[0]);
    ShpObjectPtr shape = BuildShape(SHPT_ARCZ, line);
    if (!shape) {
        result.Fail("Failed to build PolyLineZ record for: " + shpPath);
        return false;
    }
    const int row = SHPWriteObject(shp, -1, shape.get());
    if (row < 0) {
        result.Fail("Failed to write PolyLineZ record to: " + shpPath);
        return false;
    }
    if (!WriteExportRow(dbf, row, id, layerCode, kind, layer, userValues)) {
        result.Fail("Failed to write DBF attributes for: " + shpPath);
        return false;
    }
    if (counter)
        ++*counter;
    return true;
}

ShapeWriteResult ExportToShapefile(const std::vector<std::string>& sources, const std::string& target,
                                   PendingEdits& pending, const LayerDbfInfoMap& layers,
                                   const std::vector<QString>& schema, const std::unordered_set<int>& excludedLayers,
                                   const ExportKinds& kinds)
{
    ShapeWriteResult result;
    const std::string base = SplitShpPath(target).first;
    // shapelib names the files it creates with lower-case extensions.
    const std::string shpPath = base + ".shp";
    ShpPtr shp(SHPCreate(shpPath.c_str(), SHPT_ARCZ));
    if (!shp) {
        result.Fail("Failed to create shapefile: " + shpPath);
        return result;
    }
    DbfPtr dbf = CreateDbf(base);
    if (!dbf) {
        result.Fail("Failed to create DBF: " + base + ".dbf");
        return result;
    }
    if (!AddFrameworkColumns(dbf.get(), schema)) {
        result.Fail("Failed to add DBF fields to: " + base + ".dbf");
        return result;
    }

    int nextId = 1;
    for (const std::string& path : sources) {
        if (path.empty())
            continue;
        Source source;
        std::string error;
        if (!OpenSource(path, schema, source, error)) {
            result.Fail(error);
            return result;
        }
        if (!source.columns.HasFramework()) {
            result.Fail("Source DBF is missing framework fields: " + path);
            return result;
        }
        for (int i = 0; i < source.count; ++i) {
            SourceRecord record;
            if (!ReadSourceRecord(source, i, path, record, error)) {
                result.Fail(error);
                return result;
            }
            if (record.vertices.Empty() || excludedLayers.count(record.layerCode)
                || !KindSelected(kinds, record.kind))
                continue;
            if (!WritePolyLineZRecord(shp.get(), dbf.get(), record.vertices, nextId, record.layerCode,
                                      SourceUserValues(source, i), record.kind,
                                      LookupLayerDbfInfo(layers, record.layerCode), shpPath, nullptr, result))
                return result;
            ++nextId;
        }
    }

    auto exportRecord = [&](auto& record, int kind, const VertexLists& vertices, int& counter) {
        if (vertices.Empty())
            return true;
        const int id = nextId++;
        if (!WritePolyLineZRecord(shp.get(), dbf.get(), vertices, id, record.layerCode,
                                  UserColumnValues(record.attributes, schema.size()), kind,
                                  LookupLayerDbfInfo(layers, record.layerCode), shpPath, &counter, result))
            return false;
        record.objectId = id;
        return true;
    };
    if (kinds[0]) {
        for (PendingPoint& point : pending.points) {
            if (excludedLayers.count(point.layerCode))
                continue;
            if (!exportRecord(point, kRecordKindPoint, PointVertices(point), result.pointCount))
                return result;
        }
    }
    if (kinds[1]) {
        for (PendingPolyline& polyline : pending.polylines) {
            if (!excludedLayers.count(polyline.layerCode)
                && !exportRecord(polyline, kRecordKindPolyline, PolylineVertices(polyline), result.polylineCount))
                return result;
        }
    }
    if (kinds[2]) {
        for (PendingPolygon& polygon : pending.polygons) {
            if (!excludedLayers.count(polygon.layerCode)
                && !exportRecord(polygon, kRecordKindPolygon, PolygonRing(polygon), result.polygonCount))
                return result;
        }
        for (PendingRectangle& rectangle : pending.rectangles) {
            if (!excludedLayers.count(rectangle.layerCode)
                && !exportRecord(rectangle, kRecordKindRectangle, RectangleRing(rectangle), result.rectangleCount))
                return result;
        }
    }
    dbf.reset();
    shp.reset();
    WriteCpgIfMissing(base);
    result.outputPath = shpPath;
    return result;
}

bool EnsureExportTarget(ExportTarget& target, const std::vector<QString>& schema, std::string& error)
{
    if (target.shp)
        return true;
    target.shp.reset(SHPCreate(target.shpPath.c_str(), target.shapeType));
    if (!target.shp) {
        error = "Failed to create shapefile: " + target.shpPath;
        return false;
    }
    target.dbf = CreateDbf(target.basePath);
    if (!target.dbf) {
        error = "Failed to create DBF: " + target.basePath + ".dbf";
        return false;
    }
    if (!AddFrameworkColumns(target.dbf.get(), schema)) {
        error = "Failed to add DBF fields to: " + target.basePath + ".dbf";
        return false;
    }
    if (target.measureColumn) {
        target.measureColumnIndex = DBFAddField(target.dbf.get(), target.measureColumn, FTDouble, 20, 6);
        if (target.measureColumnIndex < 0) {
            error = std::string("Failed to add ") + target.measureColumn + " column to: " + target.basePath + ".dbf";
            return false;
        }
    }
    return true;
}

bool WriteRecordToTarget(ExportTarget& target, const VertexLists& vertices, int kind, int layerCode,
                         const std::string& layerName, int layerType, const std::string& layerColor,
                         const std::vector<std::string>& userValues, std::string& error)
{
    if (vertices.Empty())
        return true;
    ShpObjectPtr shape = BuildShape(target.shapeType, vertices); // a point keeps its first vertex
    if (!shape) {
        error = "Failed to build record for: " + target.shpPath;
        return false;
    }
    const int row = SHPWriteObject(target.shp.get(), -1, shape.get());
    if (row < 0) {
        error = "Failed to write record to: " + target.shpPath;
        return false;
    }
    DBFHandle dbf = target.dbf.get();
    int* clamps = &target.clampedCount;
    const bool rowOk = DBFWriteIntegerAttribute(dbf, row, 0, target.nextId) && DBFWriteIntegerAttribute(dbf, row, 1, layerCode)
                       && DBFWriteIntegerAttribute(dbf, row, 2, kind)
                       && WriteClampedString(dbf, row, 3, layerName.c_str(), clamps)
                       && DBFWriteIntegerAttribute(dbf, row, 4, layerType)
                       && WriteClampedString(dbf, row, 5, layerColor.c_str(), clamps);
    ++target.nextId;
    if (!rowOk) {
        error = "Failed to write DBF row to: " + target.shpPath;
        return false;
    }
    for (std::size_t i = 0; i < userValues.size(); ++i) {
        if (!WriteClampedString(dbf, row, kFirstUserColumn + static_cast<int>(i), userValues[i].c_str(), clamps)) {
            error = "Failed to write attribute column to: " + target.shpPath;
            return false;
        }
    }
    if (target.measureColumnIndex >= 0) {
        const double measure = target.shapeType == SHPT_POLYGONZ ? PlanarArea(vertices.xs, vertices.ys)
                                                                  : PlanarLength(vertices.xs, vertices.ys);
        if (!DBFWriteDoubleAttribute(dbf, row, target.measureColumnIndex, measure)) {
            error = std::string("Failed to write ") + target.measureColumn + " column to: " + target.shpPath;
            return false;
        }
    }
    ++target.writtenCount;
    return true;
}

bool AppendToExportTarget(ExportTarget& target, const std::vector<QString>& schema, const VertexLists& vertices,
                          int kind, int layerCode, const std::vector<QString>& attributes,
                          const LayerDbfInfoMap& layers, std::string& error)
{
    if (!EnsureExportTarget(target, schema, error))
        return false;
    const LayerDbfInfo layer = LookupLayerDbfInfo(layers, layerCode);
    // Values beyond the schema have no column: writing them would land on the
    // measure column or fail.
    return WriteRecordToTarget(target, vertices, kind, layerCode, layer.name, layer.typeMask, ColorToHex(layer.color),
                               UserColumnValues(attributes, schema.size()), error);
}

SplitShapefileExportResult ExportSplitShapefiles(const std::vector<std::string>& sources, const std::string& target,
                                                 PendingEdits& pending, const LayerDbfInfoMap& layers,
                                                 const std::vector<QString>& schema,
                                                 const std::unordered_set<int>& excludedLayers,
                                                 const ExportKinds& kinds)
{
    const std::string base = SplitShpPath(target).first;
    ExportTarget points = MakeTarget(base + "_points", SHPT_POINTZ, nullptr);
    ExportTarget polylines = MakeTarget(base + "_polylines", SHPT_ARCZ, "LENGTH");
    ExportTarget polygons = MakeTarget(base + "_polygons", SHPT_POLYGONZ, "AREA");
    auto targetFor = [&](int kind) -> ExportTarget& {
        if (kind == kRecordKindPoint)
            return points;
        if (kind == kRecordKindPolygon || kind == kRecordKindRectangle)
            return polygons;
        return polylines;
    };

    std::string error;
    auto run = [&]() {
        for (const std::string& path : sources) {
            if (path.empty())
                continue;
            Source source;
            if (!OpenSource(path, schema, source, error))
                return false;
            if (!source.columns.HasFramework()) {
                error = "Source DBF is missing one or more framework fields (LAYER, KIND, LNAME, LTYPE, LCOLOR): "
                        + path;
                return false;
            }
            DBFHandle dbf = source.dbf.get();
            for (int i = 0; i < source.count; ++i) {
                SourceRecord record;
                if (!ReadSourceRecord(source, i, path, record, error))
                    return false;
                if (record.vertices.Empty() || excludedLayers.count(record.layerCode)
                    || !KindSelected(kinds, record.kind))
                    continue;
                ExportTarget& out = targetFor(record.kind);
                if (!EnsureExportTarget(out, schema, error)
                    || !WriteRecordToTarget(out, record.vertices, record.kind, record.layerCode,
                                            ReadText(dbf, i, source.columns.layerName),
                                            DBFReadIntegerAttribute(dbf, i, source.columns.layerType),
                                            ReadText(dbf, i, source.columns.layerColor), SourceUserValues(source, i),
                                            error))
                    return false;
            }
        }
        auto add = [&](auto& record, int kind, const VertexLists& vertices) {
            if (excludedLayers.count(record.layerCode) || vertices.Empty())
                return true;
            ExportTarget& out = targetFor(kind);
            if (!AppendToExportTarget(out, schema, vertices, kind, record.layerCode, record.attributes, layers, error))
                return false;
            record.objectId = out.nextId - 1;
            return true;
        };
        if (kinds[0]) {
            for (PendingPoint& point : pending.points) {
                if (!add(point, kRecordKindPoint, PointVertices(point)))
                    return false;
            }
        }
        if (kinds[1]) {
            for (PendingPolyline& polyline : pending.polylines) {
                if (!add(polyline, kRecordKindPolyline, PolylineVertices(polyline)))
                    return false;
            }
        }
        if (kinds[2]) {
            for (PendingPolygon& polygon : pending.polygons) {
                if (!add(polygon, kRecordKindPolygon, PolygonRing(polygon)))
                    return false;
            }
            for (PendingRectangle& rectangle : pending.rectangles) {
                if (!add(rectangle, kRecordKindRectangle, RectangleRing(rectangle)))
                    return false;
            }
        }
        return true;
    };

    SplitShapefileExportResult result;
    const bool ok = run();
    if (ok) {
        result.pointCount = points.writtenCount;
        result.polylineCount = polylines.writtenCount;
        result.polygonCount = polygons.writtenCount;
        result.clampedCount = points.clampedCount + polylines.clampedCount + polygons.clampedCount;
        result.pointsPath = points.writtenCount > 0 ? points.shpPath : std::string();
        result.polylinesPath = polylines.writtenCount > 0 ? polylines.shpPath : std::string();
        result.polygonsPath = polygons.writtenCount > 0 ? polygons.shpPath : std::string();
    }
    for (ExportTarget* out : {&points, &polylines, &polygons})
        CloseTarget(*out);
    result.ok = ok;
    if (!ok)
        result.error = error;
    return result;
}

} // namespace korvane::EditedGeometryShapeExporter
