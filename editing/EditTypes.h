#pragma once

#include "core/LineGeometry.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// One change of one shapefile record: no vertices before means the change
// added the record, no vertices after means it removed it.
struct RecordEdit {
    std::string m_CloudId;
    std::string m_ShpPath; // UTF-8, as it was when the edit was made
    std::int32_t m_RecordIndex = -1;
    LinePolyline m_Before;
    LinePolyline m_After;
};

// One change of an orthophoto's Z override.
struct OrthoZEdit {
    std::string m_CloudId;
    bool m_HasBeforeZ = false;
    double m_BeforeZ = 0.0;
    bool m_HasAfterZ = false;
    double m_AfterZ = 0.0;
};

using UndoEntry = std::variant<RecordEdit, OrthoZEdit>;
// One step of Undo or Redo, entries in the order they were recorded.
using UndoGroup = std::vector<UndoEntry>;

// The pending vertex edit of Move Vertex and Insert Vertex. The store already
// holds the dragged geometry; `saved` is the record before the drag.
struct EditTarget {
    std::string fileId;
    std::string shpPath;
    std::int32_t polylineIndex = -1;
    std::int32_t vertexIndex = -1;
    LinePolyline saved;
};

enum class TransformKind : int {
    Move = 0,
    Copy = 1,
    Scale = 2,
    Rotate = 3,
};

// The one pending whole-record transform. Its preview lives in the store.
struct PendingTransform {
    TransformKind kind = TransformKind::Move;
    std::string fileId;
    std::string shpPath;
    std::int32_t polylineIndex = -1;
    LinePolyline saved;              // the record when the transform was armed
    std::vector<double> baseCoords;  // what the preview is computed from
    double pivot[3] = {0.0, 0.0, 0.0};
    double offset[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    double angle = 0.0; // radians
    double anchor[3] = {0.0, 0.0, 0.0}; // where a Move or Copy started
    bool dragging = false;              // a rotate drag is in progress
    double previous[2] = {0.0, 0.0};    // pivot-relative vector of the last drag position
    std::int32_t copyIndex = -1;        // the temporary copy's position (Copy only)
};

} // namespace korvane
