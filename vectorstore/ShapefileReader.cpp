#include "vectorstore/ShapefileReader.h"

#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace korvane {

namespace {

namespace ex = EditedGeometryShapeExporter;

constexpr std::uint32_t kDefaultColor = 0xFFCCCCCCu;

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

bool IsAcceptedFileType(int type, bool* hasZ)
{
    switch (type) {
    case SHPT_NULL: case SHPT_POINT: case SHPT_ARC: case SHPT_POLYGON: case SHPT_MULTIPOINT:
    case SHPT_POINTM: case SHPT_ARCM: case SHPT_POLYGONM: case SHPT_MULTIPOINTM:
        *hasZ = false;
        return true;
    case SHPT_POINTZ: case SHPT_ARCZ: case SHPT_POLYGONZ: case SHPT_MULTIPOINTZ:
        *hasZ = true;
        return true;
    default:
        return false;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct ZRange {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool seen = false;

    void Take(double z)
    {
        min = std::min(min, z);
        max = std::max(max, z);
        seen = true;
    }
};

} // namespace

QString ShapeTypeName(int shapeType)
{
    switch (shapeType) {
    case 0: return "Null";
    case 1: return "Point";
    case 3: return "PolyLine";
    case 5: return "Polygon";
    case 8: return "MultiPoint";
    case 11: return "PointZ";
    case 13: return "PolyLineZ";
    case 15: return "PolygonZ";
    case 18: return "MultiPointZ";
    case 21: return "PointM";
    case 23: return "PolyLineM";
    case 25: return "PolygonM";
    case 28: return "MultiPointM";
    case 31: return "MultiPatch";
    default: return "Unknown";
    }
}

std::uint32_t ParseLayerColor(const char* text)
{
    if (!text || text[0] != '#')
        return kDefaultColor;
    const std::size_t length = std::char_traits<char>::length(text);
    if (length != 7 && length != 9)
        return kDefaultColor;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < length; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            return kDefaultColor;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return length == 7 ? (0xFF000000u | value) : value;
}

bool CheckShapefileSidecars(const std::string& path, std::string* error)
{
    const QFileInfo info(QString::fromStdString(path));
    const QString stem = info.completeBaseName();
    const QString wanted = stem.toLower();
    const QDir folder = info.absoluteDir();
    bool hasShx = false;
    bool hasDbf = false;
    if (folder.exists()) {
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (entry.completeBaseName().toLower() != wanted)
                continue;
            const QString suffix = entry.suffix().toLower();
            hasShx = hasShx || suffix == "shx";
            hasDbf = hasDbf || suffix == "dbf";
        }
    }
    const std::string prefix = "Shapefile is missing required sidecar: " + stem.toStdString();
    if (!hasShx) {
        SetError(error, prefix + ".shx");
        return false;
    }
    if (!hasDbf) {
        SetError(error, prefix + ".dbf");
        return false;
    }
    return true;
}

DbfTextDecoder ShapefileTextDecoder(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const QString base = info.absolutePath() + "/" + info.completeBaseName();
    QFile cpg(base + ".cpg");
    if (cpg.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray name = cpg.readLine().trimmed();
        if (auto decoder = DbfTextDecoder::ForCodePageName(name))
            return std::move(*decoder);
        return DbfTextDecoder();
    }
    // Without a .cpg the DBF header's language-driver byte names the code
    // page, as in files from dBASE and from older GIS programs.
    constexpr qint64 kLanguageDriverOffset = 29;
    QFile dbf(QString::fromStdString(ex::FindSidecar(base.toStdString(), "dbf")));
    if (dbf.open(QIODevice::ReadOnly) && dbf.seek(kLanguageDriverOffset)) {
        char languageDriver = 0;
        if (dbf.getChar(&languageDriver)) {
            if (auto decoder = DbfTextDecoder::ForLanguageDriver(static_cast<std::uint8_t>(languageDriver)))
                return std::move(*decoder);
        }
    }
    return DbfTextDecoder();
}

QString ReadDbfAttributeText(DBFHandle dbf, int row, int field, DBFFieldType type, DbfTextDecoder& decoder)
{
    if (!dbf || field < 0 || row < 0 || row >= DBFGetRecordCount(dbf) || DBFIsAttributeNULL(dbf, row, field))
        return {};
    switch (type) {
    case FTInteger:
        return QString::number(DBFReadIntegerAttribute(dbf, row, field));
    case FTDouble:
        return QString::number(DBFReadDoubleAttribute(dbf, row, field), 'g', 6);
    case FTLogical: {
        const char* value = DBFReadLogicalAttribute(dbf, row, field);
        return value ? decoder.Decode(QByteArrayView(value)) : QString();
    }
    default: {
        const char* value = DBFReadStringAttribute(dbf, row, field);
        return value ? decoder.Decode(QByteArrayView(value)) : QString();
    }
    }
}

void AppendPointRecord(LineGeometry& geometry, const LinePolyline& recordTemplate, double x, double y, double z)
{
    LinePolyline record = recordTemplate;
    record.m_Closed = true;
    record.m_Coords = {x, y, z, x, y, z};
    geometry.m_Polylines.push_back(std::move(record));
}

void AppendPartRecord(LineGeometry& geometry, const LinePolyline& recordTemplate, const SHPObject& shape, int begin,
                      int end, bool closed, bool withZ)
{
    if (end <= begin)
        return;
    LinePolyline record = recordTemplate;
    record.m_Closed = closed;
    record.m_Coords.reserve(static_cast<std::size_t>(end - begin) * 3);
    for (int v = begin; v < end; ++v) {
        record.m_Coords.push_back(shape.padfX[v]);
        record.m_Coords.push_back(shape.padfY[v]);
        record.m_Coords.push_back(withZ && shape.padfZ ? shape.padfZ[v] : 0.0);
    }
    geometry.m_Polylines.push_back(std::move(record));
}

bool LoadShapefile(const std::string& path, LineGeometry& geometry, std::string* error, bool* is2D,
                   const std::vector<QString>& schema, ShapefileLoadReport* report)
{
    geometry.m_Styles.clear();
    geometry.m_Polylines.clear();
    std::fill(std::begin(geometry.m_BoundsMin), std::end(geometry.m_BoundsMin), 0.0);
    std::fill(std::begin(geometry.m_BoundsMax), std::end(geometry.m_BoundsMax), 0.0);
    if (report)
        *report = {};

    if (!CheckShapefileSidecars(path, error))
        return false;
    const std::string base = ex::SplitShpPath(path).first;
    ex::ClearShapelibError();
    ShpPtr shp = ex::OpenShp(base, "rb");
    if (!shp) {
        SetError(error, "Failed to open shapefile: " + path);
        return false;
    }
    int count = 0;
    int fileType = 0;
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(shp.get(), &count, &fileType, minBound, maxBound);
    bool hasZ = false;
    if (fileType == SHPT_MULTIPATCH) {
        SetError(error, "Shape type 31 (MultiPatch) is not supported");
        return false;
    }
    if (!IsAcceptedFileType(fileType, &hasZ)) {
        SetError(error, "Shape type " + std::to_string(fileType) + " (" + ShapeTypeName(fileType).toStdString()
                            + ") is not supported");
        return false;
    }
    if (is2D)
        *is2D = !hasZ;
    for (int axis = 0; axis < 3; ++axis) {
        geometry.m_BoundsMin[axis] = minBound[axis];
        geometry.m_BoundsMax[axis] = maxBound[axis];
    }

    DbfPtr dbf = ex::OpenDbf(base, "rb");
    DBFHandle db = dbf.get();
    auto field = [db](const char* name) { return db ? DBFGetFieldIndex(db, name) : -1; };
    const int layerField = field("LAYER");
    const int kindField = field("KIND");
    const int nameField = field("LNAME");
    const int typeField = field("LTYPE");
    const int colorField = field("LCOLOR");
    const int idField = field("ID");
    const int dbfRows = db ? DBFGetRecordCount(db) : 0;
    if (report)
        report->noIdColumn = idField < 0;

    std::vector<int> schemaFields;
    std::vector<DBFFieldType> schemaTypes;
    for (const QString& name : schema) {
        const int index = db ? ex::FindUserColumn(db, name) : -1;
        schemaFields.push_back(index);
        schemaTypes.push_back(index >= 0 ? DBFGetFieldInfo(db, index, nullptr, nullptr, nullptr) : FTInvalid);
        if (db && index < 0 && report)
            ++report->emptyFilledColumns;
    }
    if (report && db) {
        static const char* const framework[] = {"LAYER", "KIND", "LNAME", "LTYPE", "LCOLOR"};
        for (int i = 0; i < DBFGetFieldCount(db); ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(db, i, name, nullptr, nullptr);
            const std::string column = name;
            const bool isFramework = std::any_of(std::begin(framework), std::end(framework),
                                                 [&](const char* f) { return column == f; });
            const bool inSchema = std::any_of(schema.begin(), schema.end(),
                                              [&](const QString& s) { return ex::DbfFieldName(s) == column; });
            if (!isFramework && !inSchema)
                ++report->droppedColumns;
        }
    }

    DbfTextDecoder decoder = ShapefileTextDecoder(path);
    std::unordered_map<int, int> styleByCode;
    if (layerField < 0) {
        LineStyle style;
        style.m_LayerName = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
        geometry.m_Styles.push_back(style);
    }

    ZRange zRange;
    for (int i = 0; i < count; ++i) {
        ShpObjectPtr shape(SHPReadObject(shp.get(), i));
        if (!shape) {
            SetError(error, "Corrupt shapefile: record " + std::to_string(i) + " is truncated");
            return false;
        }
        // Rows past the end of a short DBF carry no attributes.
        const bool hasRow = db && i < dbfRows;
        LinePolyline recordTemplate;
        recordTemplate.m_RecordIndex = i;
        recordTemplate.m_StyleIndex = 0;
        int kind = -1;
        int id = 0;
        if (hasRow) {
            if (layerField >= 0)
                recordTemplate.m_LayerCode = DBFReadIntegerAttribute(db, i, layerField);
            if (kindField >= 0)
                kind = DBFReadIntegerAttribute(db, i, kindField);
            if (idField >= 0)
                id = DBFReadIntegerAttribute(db, i, idField);
        }
        recordTemplate.m_ObjectId = id >= 1 ? id : i + 1;
        recordTemplate.m_Attributes.reserve(schema.size());
        for (std::size_t c = 0; c < schema.size(); ++c)
            recordTemplate.m_Attributes.push_back(
                hasRow ? ReadDbfAttributeText(db, i, schemaFields[c], schemaTypes[c], decoder) : QString());

        if (layerField >= 0) {
            const int code = recordTemplate.m_LayerCode;
            auto found = styleByCode.find(code);
            if (found == styleByCode.end()) {
                LineStyle style;
                const char* name = hasRow && nameField >= 0 ? DBFReadStringAttribute(db, i, nameField) : nullptr;
                style.m_LayerName = name && *name ? std::string(name) : "Layer " + std::to_string(code);
                const bool colorNull = !hasRow || colorField < 0 || DBFIsAttributeNULL(db, i, colorField);
                style.m_Color = colorNull ? kDefaultColor : ParseLayerColor(DBFReadStringAttribute(db, i, colorField));
                style.m_TypeMask = hasRow && typeField >= 0
                                       ? static_cast<std::uint8_t>(DBFReadIntegerAttribute(db, i, typeField) & 0xFF)
                                       : 0;
                found = styleByCode.emplace(code, static_cast<int>(geometry.m_Styles.size())).first;
                geometry.m_Styles.push_back(std::move(style));
            }
            recordTemplate.m_StyleIndex = found->second;
        }

        const SHPObject& s = *shape;
        const int type = s.nSHPType;
        switch (type) {
        case SHPT_NULL:
            break;
        case SHPT_POINT:
        case SHPT_POINTM:
            if (s.nVertices >= 1)
                AppendPointRecord(geometry, recordTemplate, s.padfX[0], s.padfY[0], 0.0);
            break;
        case SHPT_POINTZ:
            if (s.nVertices >= 1) {
                const double z = s.padfZ ? s.padfZ[0] : 0.0;
                AppendPointRecord(geometry, recordTemplate, s.padfX[0], s.padfY[0], z);
                zRange.Take(z);
            }
            break;
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTM:
        case SHPT_MULTIPOINTZ:
            for (int v = 0; v < s.nVertices; ++v) {
                const double z = type == SHPT_MULTIPOINTZ && s.padfZ ? s.padfZ[v] : 0.0;
                AppendPointRecord(geometry, recordTemplate, s.padfX[v], s.padfY[v], z);
                if (type == SHPT_MULTIPOINTZ)
                    zRange.Take(z);
            }
            break;
        case SHPT_ARC: case SHPT_POLYGON: case SHPT_ARCZ: case SHPT_POLYGONZ: case SHPT_ARCM: case SHPT_POLYGONM: {
            const bool closed = type == SHPT_POLYGON || type == SHPT_POLYGONZ || type == SHPT_POLYGONM
                                || kind == 2 || kind == 3;
            const bool withZ = type == SHPT_ARCZ || type == SHPT_POLYGONZ;
            const std::size_t before = geometry.m_Polylines.size();
            if (s.nParts <= 0) {
                AppendPartRecord(geometry, recordTemplate, s, 0, s.nVertices, closed, withZ);
            } else {
                for (int p = 0; p < s.nParts; ++p) {
                    const int begin = s.panPartStart[p];
                    const int end = p + 1 < s.nParts ? s.panPartStart[p + 1] : s.nVertices;
                    if (begin < 0 || end < begin || end > s.nVertices)
                        continue;
                    AppendPartRecord(geometry, recordTemplate, s, begin, end, closed, withZ);
                }
            }
            if (withZ) {
                for (std::size_t r = before; r < geometry.m_Polylines.size(); ++r) {
                    const auto& coords = geometry.m_Polylines[r].m_Coords;
                    for (std::size_t c = 2; c < coords.size(); c += 3)
                        zRange.Take(coords[c]);
                }
            }
            break;
        }
        default:
            SetError(error, "Shapefile record " + std::to_string(i) + " has unsupported shape type "
                                + std::to_string(type) + " (" + ShapeTypeName(type).toStdString() + ")");
            return false;
        }
    }
    if (hasZ && zRange.seen) {
        geometry.m_BoundsMin[2] = zRange.min;
        geometry.m_BoundsMax[2] = zRange.max;
    }
    return true;
}

} // namespace korvane
