#pragma once

#include "core/LineGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One record's state before and after a Z edit of the Shape DBF Data dialog;
// a list of them is one step of the dialog's own undo history.
struct RecordChange {
    std::string m_CloudId;
    std::int32_t m_RecordIndex = -1;
    LinePolyline m_Before;
    LinePolyline m_After;
};

} // namespace korvane
