#pragma once

#include "core/LineGeometry.h"
#include "vectorstore/DbfCodePages.h"

#include <QString>

#include <shapefil.h>

#include <string>
#include <vector>

namespace korvane {

// How well a file's DBF matched the attribute schema it was read with.
struct ShapefileLoadReport {
    int droppedColumns = 0;     // columns neither framework nor schema (exact names)
    int emptyFilledColumns = 0; // schema columns the DBF lacks
    bool noIdColumn = false;
};

// Reads a whole shapefile of any 2D, Z or M type except MultiPatch: one record
// per point, per line part and per polygon ring, a style per layer code, and
// the bounds. A missing or unreadable DBF is no failure. On failure the error
// is set and the geometry holds what was read; callers discard it.
bool LoadShapefile(const std::string& path, LineGeometry& geometry, std::string* error = nullptr,
                   bool* is2D = nullptr, const std::vector<QString>& schema = {},
                   ShapefileLoadReport* report = nullptr);

bool CheckShapefileSidecars(const std::string& path, std::string* error);
// The .cpg's encoding when Qt knows its name; without a .cpg, the code page
// of the DBF header's language-driver byte; UTF-8 otherwise.
DbfTextDecoder ShapefileTextDecoder(const std::string& path);
QString ReadDbfAttributeText(DBFHandle dbf, int row, int field, DBFFieldType type, DbfTextDecoder& decoder);
QString ShapeTypeName(int shapeType);

void AppendPointRecord(LineGeometry& geometry, const LinePolyline& recordTemplate, double x, double y, double z);
void AppendPartRecord(LineGeometry& geometry, const LinePolyline& recordTemplate, const SHPObject& shape, int begin,
                      int end, bool closed, bool withZ);

// Colour of an LCOLOR text (#RRGGBB or #AARRGGBB); 0xFFCCCCCC otherwise.
std::uint32_t ParseLayerColor(const char* text);

} // namespace korvane
