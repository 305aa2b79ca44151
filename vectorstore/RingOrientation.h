#pragma once

#include <shapefil.h>

namespace korvane::EditedGeometryShapeExporter {

// The shapefile format winds outer rings clockwise and holes counter-clockwise;
// readers that follow it take a ring of the other winding for a hole. Reverses
// every polygon ring of the shape that is wound the other way; a ring is a
// hole when an odd number of the shape's other rings hold it. Shapes of other
// types are left as they are. Every writer of shapes passes them through here.
void OrientRings(SHPObject& shape);

} // namespace korvane::EditedGeometryShapeExporter
