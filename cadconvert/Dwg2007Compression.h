#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Expands data compressed with the LZ77 variant of AutoCAD 2007 files (their
// file header, system pages and data pages) into out[0, capacity). Returns the
// number of bytes written, or -1 when the stream is damaged: a copy that
// reaches before the start of the output, a run past the output's capacity or
// past the end of the input, or an opcode where a literal length belongs.
std::ptrdiff_t DwgDecompress2007(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t capacity);

} // namespace korvane
