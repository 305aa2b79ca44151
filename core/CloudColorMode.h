#pragma once

namespace korvane {

// How the points of a cloud are coloured. The values are stored in project
// files and sent by the control panel, so they never change.
enum class CloudColorMode : int {
    Rgb = 0,
    Color = 1,
    Elevation = 2,
    Intensity = 3,
    IntensityGradient = 4,
    Classification = 5,
    ReturnNumber = 6,
    Source = 7,
    Phong = 8,
    LevelOfDetail = 9,
    LayerColor = 10,
    Splats = 11,
};

} // namespace korvane
