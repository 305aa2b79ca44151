#pragma once

#include "core/GeometryBundlePaths.h"

#include <QString>

#include <shapefil.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// The three slots of a geometry bundle.
enum SlotKind : int {
    kSlotPolylines = 0,
    kSlotPolygons = 1,
    kSlotPoints = 2,
};

// What a DBF row carries of one layer.
struct LayerDbfInfo {
    std::string name; // UTF-8
    std::int32_t typeMask = 0;
    std::uint32_t color = 0xFFCCCCCCu; // 0xAARRGGBB
};
using LayerDbfInfoMap = std::unordered_map<int, LayerDbfInfo>;

struct ResolvedShapeSet {
    QString baseName;
    GeometryBundlePaths paths;
    bool found = false;
};

namespace EditedGeometryShapeExporter {

// Framework column names, in the order a created slot holds them.
inline constexpr const char* kIdColumn = "ID";
inline constexpr const char* kLayerColumn = "LAYER";
inline constexpr const char* kKindColumn = "KIND";
inline constexpr const char* kLayerNameColumn = "LNAME";
inline constexpr const char* kLayerTypeColumn = "LTYPE";
inline constexpr const char* kLayerColorColumn = "LCOLOR";
inline constexpr int kLayerNameWidth = 80;
inline constexpr int kLayerColorWidth = 9;
inline constexpr int kUserColumnWidth = 254;

// Shape type and measure column of a slot kind; other kinds are PolyLineZ
// without a measure column.
int SlotShapeType(int kind);
const char* SlotMeasureColumn(int kind); // null when the kind has none
const char* SlotSuffix(int kind);

// folder + "/" + base + the kind's suffix; the folder's own trailing separator is kept.
std::string SlotPath(const std::string& folder, const std::string& baseName, int kind);

// Creates an empty slot of the kind. Refuses, without touching anything, when
// a .shp or .dbf of that name exists: such files may hold drawings.
bool CreateSlotShapefile(const std::string& path, const std::vector<QString>& schema, int kind,
                         std::string* error = nullptr);
// Creates .shp/.shx/.dbf (and a missing .cpg) with the framework columns, the
// schema columns and the optional measure column; refuses to replace an
// existing .shp or .dbf.
bool CreateShapefileFiles(const std::string& path, const std::vector<QString>& schema, int shapeType,
                          const char* measureColumn, std::string* error = nullptr);

bool AddFrameworkColumns(DBFHandle dbf, const std::vector<QString>& schema);
void WriteCpgIfMissing(const std::string& basePath);

int ReadShapeType(const std::string& path, std::string* error = nullptr);
bool HasFrameworkFields(const std::string& path);
std::vector<std::string> ReadDbfFieldNames(const std::string& path);

std::optional<SlotKind> ParseSlotPath(const QString& path, QString* base = nullptr);
ResolvedShapeSet ResolveShapeSet(const QString& anySlotPath);

struct SlotColumns {
    int layer = -1;
    int kind = -1;
    int layerName = -1;
    int layerType = -1;
    int layerColor = -1;
    int id = -1;
    std::vector<int> user; // one per schema column, -1 when missing

    bool HasFramework() const
    {
        return layer >= 0 && kind >= 0 && layerName >= 0 && layerType >= 0 && layerColor >= 0;
    }
    // The first schema position whose column is also an earlier position's
    // column, -1 when every found column is distinct.
    int SharedUserColumn() const;
};
SlotColumns ResolveSlotColumns(DBFHandle dbf, const std::vector<QString>& schema);

// A DBF column name holds 10 bytes: the UTF-8 name cut at a character
// boundary, the form in which columns are created and looked up.
std::string DbfFieldName(const QString& name);
// The column of a schema name: its stored form, or, for a name cut mid-character
// by earlier writers, its first 10 bytes; -1 when there is none.
int FindUserColumn(DBFHandle dbf, const QString& name);

LayerDbfInfo LookupLayerDbfInfo(const LayerDbfInfoMap& layers, int layerCode);
std::string ColorToHex(std::uint32_t color);

// Writes UTF-8 text cut to the column width at a character boundary; a cut is
// logged and counted. A negative column is a success without writing.
// A text as the column gives it back: cut to the column width at a character
// boundary, without the blanks a DBF pads with and shapelib trims on reading;
// empty for a missing column. Comparing texts in this form matches a value
// with the one written for it.
std::string StoredDbfText(DBFHandle dbf, int column, const std::string& text);

bool WriteClampedString(DBFHandle dbf, int record, int column, const char* text, int* clampCounter = nullptr);

// One UTF-8 value per schema column: missing values are empty, values beyond
// the schema are dropped.
std::vector<std::string> UserColumnValues(const std::vector<QString>& attributes, std::size_t schemaSize);

} // namespace EditedGeometryShapeExporter
} // namespace korvane
