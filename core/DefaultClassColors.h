#pragma once

#include <array>
#include <cstdint>

namespace korvane {

struct ClassRgb {
    std::uint8_t r = 128;
    std::uint8_t g = 128;
    std::uint8_t b = 128;
};

// The colour of every LAS class before the user changes any: the ASPRS
// standard classes with a colour of their own, the rest grey. Kept as plain
// bytes so that the project model and the viewport share one table.
constexpr std::array<ClassRgb, 256> DefaultClassColors()
{
    std::array<ClassRgb, 256> colors{};
    struct Entry {
        int cls;
        std::uint8_t r, g, b;
    };
    constexpr Entry kColours[] = {
        {1, 153, 153, 153}, {2, 153, 102, 51}, {3, 0, 204, 0},      {4, 0, 153, 0},
        {5, 0, 102, 0},     {6, 229, 51, 51},  {7, 204, 204, 0},    {9, 0, 128, 255},
        {10, 76, 76, 204},  {13, 204, 204, 204}, {14, 229, 229, 0}, {15, 255, 128, 0},
        {17, 153, 153, 229},
    };
    for (const Entry& e : kColours)
        colors[static_cast<std::size_t>(e.cls)] = {e.r, e.g, e.b};
    return colors;
}

} // namespace korvane
