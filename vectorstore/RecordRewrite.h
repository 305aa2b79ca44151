#pragma once

#include <string>
#include <vector>

namespace korvane {

// In-place edits of one record of an existing shapefile. The .dbf is never
// touched, so the record count of .shp, .shx and .dbf stays in step. Before
// writing, the bytes the write may change (the .shp and .shx headers, the
// record's old bytes and its index entry) are kept aside; a write that fails
// puts them back and cuts both files to their old length, so a failure leaves
// the files byte for byte as they were. Both run on the calling thread; the
// shapelib messages are collected per thread (see ShapelibSupport.h).

// Replaces the record's geometry with one part made of the given vertices
// (x, y, z per vertex) in the file's own shape type. Refuses zero vertices,
// non-finite coordinates and an index outside the file's records.
bool RewriteShapefileRecord(const std::string& shpPath, int recordIndex, const std::vector<double>& coords,
                            std::string& error);

// Replaces the record with a NULL shape: the record keeps its slot and its
// DBF row, and a reader skips it.
bool MarkNull(const std::string& shpPath, int recordIndex, std::string& error);

// Empties the calling thread's collected shapelib messages.
void ResetShapelibError();

} // namespace korvane
