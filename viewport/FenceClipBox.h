#pragma once

namespace korvane {

// The clip box of one enabled fence, in world coordinates: a point is inside
// when bottomZ <= z <= topZ and its projections (xy - c0) on u and on v lie in
// [0, |u|^2] and [0, |v|^2]. A box with |u|^2 or |v|^2 <= 1e-12 is ignored.
struct FenceClipBox {
    double c0x = 0.0;
    double c0y = 0.0;
    double ux = 0.0; // corner 1 minus corner 0
    double uy = 0.0;
    double vx = 0.0; // corner 3 minus corner 0
    double vy = 0.0;
    double bottomZ = 0.0;
    double topZ = 0.0;
};

// Draw passes clip to the union of at most this many boxes (the shaders'
// KORVANE_MAX_FENCE_CLIP).
inline constexpr int kMaxFenceClipBoxes = 16;

} // namespace korvane
