#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace korvane {

// The fence clip test shared by the point shader and the splat projection
// shader, so that points and splats clip to exactly the same boxes (the
// semantics of FenceClipBox). It goes right after the "#version" line. The
// bound 16 is kMaxFenceClipBoxes.
inline constexpr char kFenceClipGlsl[] = R"(#define KORVANE_MAX_FENCE_CLIP 16
uniform int uFenceClipCount;
uniform vec2 uFenceC0[KORVANE_MAX_FENCE_CLIP];
uniform vec2 uFenceU[KORVANE_MAX_FENCE_CLIP];
uniform vec2 uFenceV[KORVANE_MAX_FENCE_CLIP];
uniform vec2 uFenceZ[KORVANE_MAX_FENCE_CLIP];

// True without fences, else when p lies in at least one box; a box with an
// edge shorter than 1e-6 is ignored.
bool InsideFences(vec3 p)
{
    if (uFenceClipCount <= 0)
        return true;
    for (int i = 0; i < KORVANE_MAX_FENCE_CLIP; ++i) {
        if (i >= uFenceClipCount)
            break;
        vec2 u = uFenceU[i];
        vec2 v = uFenceV[i];
        float uu = dot(u, u);
        float vv = dot(v, v);
        if (uu <= 1e-12 || vv <= 1e-12)
            continue;
        vec2 q = p.xy - uFenceC0[i];
        float qu = dot(q, u);
        float qv = dot(q, v);
        if (p.z >= uFenceZ[i].x && p.z <= uFenceZ[i].y && qu >= 0.0 && qu <= uu && qv >= 0.0 && qv <= vv)
            return true;
    }
    return false;
}
)";

// Joins string literals into one NUL-terminated array at compile time, so
// that shader sources built from shared pieces stay constants.
template <std::size_t... N>
constexpr auto JoinGlsl(const char (&... parts)[N])
{
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    std::size_t at = 0;
    ((std::copy_n(parts, N - 1, joined.begin() + at), at += N - 1), ...);
    return joined;
}

} // namespace korvane
