#pragma once

#include <cstdint>
#include <string>

namespace korvane::EditedGeometryShapeExporter {

// Changes LAYER, LNAME and LCOLOR of one DBF row in place; the shape and every
// other column stay. Columns are found by name, so any shapefile works; a
// file without these columns is left unchanged, unless requireLayerColumn is
// set: then a file without a LAYER column (whose records all read as layer 0)
// is refused, since the change would be lost on the next load.
bool RewriteRecordAttributes(const std::string& shapefilePath, int recordIndex, int layerCode,
                             const std::string& layerName, std::uint32_t layerColor, std::string* error = nullptr,
                             bool requireLayerColumn = false);

} // namespace korvane::EditedGeometryShapeExporter
