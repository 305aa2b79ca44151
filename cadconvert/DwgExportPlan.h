#pragma once

#include "cadconvert/CadDocument.h"

#include <string>
#include <vector>

namespace korvane {

// What a DWG export writes, decided apart from the file's encoding: layers
// with unique names and the nearest colour index, then model-space points and
// 3D polylines in polyline order.
struct DwgExportLayer {
    std::string m_Name; // UTF-8, unique in the plan
    int m_ColorIndex = 7;
};

struct DwgExportEntity {
    std::size_t m_Index = 0; // the polyline's place in the document
    bool m_IsPoint = false;
    bool m_Closed = false;
    std::size_t m_Layer = 0; // index into the plan's layers
    const CadPolyline* m_Source = nullptr; // its vertices, written as they are
};

// A layer whose name had to change further than the k-th-of-a-name rule
// because an earlier layer's name equals it when letter case is ignored.
struct DwgLayerRename {
    std::size_t m_Layer = 0;
    std::string m_Written; // the name it gets
    std::string m_Earlier; // the name, as written, of the layer it would clash with
};

struct DwgExportPlan {
    std::vector<DwgExportLayer> m_Layers; // the document's layers, then "0" when none is named so
    std::vector<DwgExportEntity> m_Entities;
    std::vector<DwgLayerRename> m_Renames;
};

// Layer names made unique without regard to letter case, as CAD programs
// compare them: the k-th layer of a name (k > 1) becomes "name (k)", and a
// name that still equals an earlier one but for case (or equals a name made
// that way) takes the next free "name (k)", listed in `renames`.
std::vector<std::string> UniqueLayerNames(const CadLayerTable& layers, std::vector<DwgLayerRename>* renames = nullptr);

// A closed polyline of two equal vertices becomes a point; other polylines of
// two or more vertices a 3D polyline of exactly those vertices; shorter ones
// nothing. A polyline whose layer index is out of range goes on layer "0".
DwgExportPlan PlanDwgExport(const CadDocument& document);

// Why CAD programs would refuse the planned drawing, empty when they would
// not: a layer name that is empty, longer than 255 characters or holds one
// of the characters < > / \ " : ; ? * | = `, or a vertex with a coordinate
// that is not a finite number.
std::string DwgExportProblem(const DwgExportPlan& plan);

} // namespace korvane
