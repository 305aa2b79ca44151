#pragma once

#include <cstdint>

namespace korvane::bench {

// `bench_mcp --window [POINTS]`: the figures of the real window's view tools
// over a generated survey of POINTS points. Needs a display with GL.
int RunWindowBench(int argc, char** argv, std::uint64_t points);

} // namespace korvane::bench
