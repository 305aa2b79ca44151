#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The two data sections a paged file (AutoCAD 2004 and later) keeps its
// objects in, expanded from their pages: the object stream
// and the object map, whose offsets count from the stream's start.
struct DwgObjectSections {
    std::vector<std::uint8_t> m_Objects;
    std::vector<std::uint8_t> m_Handles;
};

// Decrypts the file header, follows the system page map and section map,
// checks each page's checksums and expands its pages. False with a message
// when any of it is damaged or lies outside the file; every size read is
// bounded by the file's own size.
bool ReadDwg2004Sections(const std::uint8_t* data, std::size_t size, DwgObjectSections& sections, std::string& error);

} // namespace korvane
