#pragma once

#include <QtGui/qopengl.h>

#include <array>

namespace korvane {

// The viewport's program catalogue, in the order the programs are built.
enum class ProgramId {
    Point,
    SolidColor,
    Marker,
    Interlaced,
    Checkerboard,
    Edl,
    Background,
    Orthophoto,
    VertexColorAlpha,
    SolidColorAlpha,
    VertexColor,
    WideLine,
    SegmentQuad,
    DashedLine,
    Count
};

// Every uniform any program uses. Each program looks all of them up once
// after linking; the ones it does not declare stay at -1.
enum class Uniform {
    ViewProj,
    PointSize,
    PointSizingMode,
    ScreenHeight,
    ProfileBandEnabled,
    ProfileBandStartXY,
    ProfileBandEndXY,
    ProfileBandHalfWidth,
    FenceClipCount,
    FenceC0,
    FenceU,
    FenceV,
    FenceZ,
    Opacity,
    QualityMode,
    ClassMask,
    Color,
    Alpha,
    ViewportSize,
    PointRadius,
    MarkerShape,
    Outline,
    LineWidth,
    DashPeriod,
    DashLength,
    LeftEye,
    RightEye,
    ColorTex,
    DepthTex,
    EdlRadius,
    EdlStrength,
    ScreenSize,
    NearClip,
    FarClip,
    OriginXY,
    SizeXY,
    Z,
    Tex,
    Count
};

// GLSL names of the Uniform values, in enum order.
const char* UniformName(Uniform uniform);

struct GlProgram {
    GLuint id = 0; // 0: not built, every pass that needs it is skipped
    std::array<GLint, size_t(Uniform::Count)> locations{};

    GLint Loc(Uniform uniform) const { return locations[size_t(uniform)]; }
    bool Has(Uniform uniform) const { return id != 0 && Loc(uniform) >= 0; }
};

using ProgramSet = std::array<GlProgram, size_t(ProgramId::Count)>;

} // namespace korvane
