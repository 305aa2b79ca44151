#pragma once

namespace korvane {

// Eye-dome lighting as the appearance controls set it; the default is what
// the panel reports while no appearance controls exist.
struct EdlSettings {
    bool enabled = true;
    float radius = 2.0f; // sample radius in pixels
    float strength = 7.0f;
};

} // namespace korvane
