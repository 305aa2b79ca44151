/*
 * Turns a node's point attributes into a flat RGB float array, three floats per point, for the
 * chosen colouring mode. Each mode falls back to one fixed colour when its attribute is missing or
 * shorter than the point count. RampColor maps 0 to 1 through blue, cyan, green, yellow and red.
 * The elevation, source and level-of-detail colourings all use it.
 */
#include "viewport/PointColors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Only complete triples are written. A trailing partial triple keeps its previous values.
void Fill(std::vector<float>& out, float r, float g, float b)
{
    for (std::size_t i = 0; i + 2 < out.size(); i += 3) {
        out[i] = r;
        out[i + 1] = g;
        out[i + 2] = b;
    }
}

void Grey(std::vector<float>& out, float value)
{
    Fill(out, value, value, value);
}

// Present: a value for every point. A node whose decoder dropped an
// attribute part-way is coloured like one without it.
template <typename T>
bool Present(const std::vector<T>& values, std::size_t points, std::size_t perPoint = 1)
{
    return !values.empty() && values.size() >= points * perPoint;
}

// Colours points by height on the ramp. The range comes from rangeMin and rangeMax when both are
// given, otherwise from this node's own z values. Example: lo 100, hi 120 and z 115 give t = 0.75,
// which is yellow.
void ColorElevation(const NodeMeshData& mesh, std::size_t n, std::vector<float>& out, const double* rangeMin,
                    const double* rangeMax)
{
    if (!Present(mesh.positions, n, 3)) {
        // Without heights every point sits at the bottom of the ramp.
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        RampColor(0.0f, r, g, b);
        Fill(out, r, g, b);
        return;
    }
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    if (rangeMin != nullptr && rangeMax != nullptr) {
        lo = *rangeMin;
        hi = *rangeMax;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            lo = std::min(lo, mesh.positions[i * 3 + 2]);
            hi = std::max(hi, mesh.positions[i * 3 + 2]);
        }
    }
    double range = hi - lo;
    // A flat node, whose range is under 1e-9, divides by 1 instead. Every point then gets t = 0,
    // which is blue.
    if (range < 1e-9)
        range = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (mesh.positions[i * 3 + 2] - lo) / range;
        RampColor(float(t), out[i * 3], out[i * 3 + 1], out[i * 3 + 2]);
    }
}

} // namespace

// The ramp is piecewise linear across four quarters. Example: t = 0.6 falls in the third quarter
// and gives red 0.4, green 1 and blue 0.
void RampColor(float t, float& red, float& green, float& blue)
{
    if (t < 0.25f) {
        red = 0.0f;
        green = 4.0f * t;
        blue = 1.0f;
    } else if (t < 0.5f) {
        red = 0.0f;
        green = 1.0f;
        blue = 1.0f - 4.0f * (t - 0.25f);
    } else if (t < 0.75f) {
        red = 4.0f * (t - 0.5f);
        green = 1.0f;
        blue = 0.0f;
    } else {
        red = 1.0f;
        green = 1.0f - 4.0f * (t - 0.75f);
        blue = 0.0f;
    }
}

void ComputeNodePointColors(const NodeMeshData& mesh, CloudColorMode mode, const std::array<QColor, 256>& palette,
                            std::vector<float>& out, const double* rangeMin, const double* rangeMax,
                            const QColor& layerColor)
{
    const auto n = std::size_t(mesh.pointCount);
    // The output always holds 3·pointCount floats, starting at zero. Splats are coloured exactly
    // like Rgb.
    out.assign(n * 3, 0.0f);
    if (mode == CloudColorMode::Splats)
        mode = CloudColorMode::Rgb;

    switch (mode) {
    case CloudColorMode::Rgb:
        // Byte colours from 0 to 255 are scaled down to the range 0 to 1. Intensities are copied
        // unscaled into all three channels as grey.
        if (Present(mesh.colors, n, 3)) {
            for (std::size_t i = 0; i < n * 3; ++i)
                out[i] = float(mesh.colors[i]) / 255.0f;
        } else if (Present(mesh.intensities, n)) {
            for (std::size_t i = 0; i < n; ++i)
                out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = mesh.intensities[i];
        } else {
            Grey(out, 0.7f);
        }
        return;
    case CloudColorMode::Color:
        Grey(out, 0.9f);
        return;
    case CloudColorMode::Elevation:
        ColorElevation(mesh, n, out, rangeMin, rangeMax);
        return;
    case CloudColorMode::Intensity:
        if (Present(mesh.intensities, n)) {
            for (std::size_t i = 0; i < n; ++i)
                out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = mesh.intensities[i];
        } else {
            Grey(out, 0.3f);
        }
        return;
    case CloudColorMode::IntensityGradient:
        if (Present(mesh.intensities, n)) {
            for (std::size_t i = 0; i < n; ++i) {
                const float v = mesh.intensities[i];
                out[i * 3] = 0.3f + 0.5f * v;
                out[i * 3 + 1] = 0.3f * v;
                out[i * 3 + 2] = 0.5f + 0.5f * v;
            }
        } else {
            Fill(out, 0.4f, 0.1f, 0.6f);
        }
        return;
    case CloudColorMode::Classification:
        if (Present(mesh.classifications, n)) {
            for (std::size_t i = 0; i < n; ++i) {
                // The palette has 256 entries, indexed directly by each point's class value.
                const QColor& c = palette[mesh.classifications[i]];
                out[i * 3] = float(c.redF());
                out[i * 3 + 1] = float(c.greenF());
                out[i * 3 + 2] = float(c.blueF());
            }
        } else {
            Grey(out, 0.5f);
        }
        return;
    case CloudColorMode::ReturnNumber:
        if (Present(mesh.returnNumbers, n)) {
            for (std::size_t i = 0; i < n; ++i) {
                // Return numbers are divided by 5 and capped at 1. Return 1 gives (0.84, 0.72,
                // 0.04), and 5 or above gives (1.0, 0.8, 0.2).
                const float d = std::min(1.0f, float(mesh.returnNumbers[i]) / 5.0f);
                out[i * 3] = 0.8f + 0.2f * d;
                out[i * 3 + 1] = 0.7f + 0.1f * d;
                out[i * 3 + 2] = 0.2f * d;
            }
        } else {
            Fill(out, 0.9f, 0.8f, 0.1f);
        }
        return;
    case CloudColorMode::Source:
        if (Present(mesh.pointSourceIds, n)) {
            for (std::size_t i = 0; i < n; ++i) {
                // The fractional part of id·0.618034 spreads consecutive ids apart on the ramp.
                // Example: id 1 gives t ≈ 0.618 and id 2 gives t ≈ 0.236.
                const auto t = float(std::fmod(double(mesh.pointSourceIds[i]) * 0.618034, 1.0));
                RampColor(t, out[i * 3], out[i * 3 + 1], out[i * 3 + 2]);
            }
        } else {
            Fill(out, 0.4f, 0.2f, 0.6f);
        }
        return;
    case CloudColorMode::Phong:
        Grey(out, 0.15f);
        return;
    case CloudColorMode::LevelOfDetail:
        // The level colours need every node of the cloud; the viewport
        // applies them when it recolours the cloud.
        Fill(out, 0.4f, 0.8f, 0.2f);
        return;
    case CloudColorMode::LayerColor:
        Fill(out, float(layerColor.redF()), float(layerColor.greenF()), float(layerColor.blueF()));
        return;
    default:
        Grey(out, 0.7f);
        return;
    }
}

// Gives every point of a node one ramp colour at level/maxLevel. A maxLevel below 1 is treated as
// 1. Example: level 2 of 4 gives t = 0.5, which is green.
void FillLevelOfDetailColors(int level, int maxLevel, std::uint64_t pointCount, std::vector<float>& out)
{
    out.assign(std::size_t(pointCount) * 3, 0.0f);
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    RampColor(float(level) / float(std::max(1, maxLevel)), r, g, b);
    Fill(out, r, g, b);
}

} // namespace korvane
