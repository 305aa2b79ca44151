#pragma once

#include "cadconvert/Dwg2004Container.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// Reads the object stream and the object map of an AutoCAD 2007 file
// (AC1021): the Reed-Solomon coded, compressed file header at 0x80, the page
// map and section map it names, and the coded data pages of both sections.
// False with a message naming the damaged part when any of it is damaged or
// lies outside the file; every size read is bounded by the file's own size.
bool ReadDwg2007Sections(const std::uint8_t* data, std::size_t size, DwgObjectSections& sections, std::string& error);

} // namespace korvane
