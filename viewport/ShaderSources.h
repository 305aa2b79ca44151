#pragma once

namespace korvane::shaders {

// GLSL sources of the viewport's programs, each beginning with
// "#version 330 core". Attribute locations are fixed in the sources so that
// vertex arrays can be built before any program is bound.

// Level-of-detail points: size, profile band, fence clip, class mask.
extern const char* const kPointVertex;
extern const char* const kPointFragment;

// Shared vertex stages.
extern const char* const kVertexColorVertex; // aPos, aColor -> vColor
extern const char* const kPositionOnlyVertex; // aPos
extern const char* const kScreenQuadVertex;  // aPos (vec2), aTexCoord -> vTexCoord

extern const char* const kSolidColorFragment;      // uColor
extern const char* const kSolidColorAlphaFragment; // uColor, uAlpha
extern const char* const kVertexColorFragment;     // vColor
extern const char* const kVertexColorAlphaFragment; // vColor, uAlpha

// Markers: one point becomes a screen-aligned quad of a fixed pixel radius.
extern const char* const kMarkerGeometry;
extern const char* const kMarkerFragment;

// Wide and dashed lines: one segment becomes a quad of a pixel width.
const char* WideLineGeometry();
const char* DashedLineGeometry();
extern const char* const kWideLineFragment; // gColor, uAlpha; also the segment quad's
extern const char* const kDashedLineFragment;

// Instanced segments drawn as 4-vertex strips.
extern const char* const kSegmentQuadVertex;

extern const char* const kBackgroundVertex;
extern const char* const kBackgroundFragment;

extern const char* const kEdlFragment;
extern const char* const kInterlacedFragment;
extern const char* const kCheckerboardFragment;

extern const char* const kOrthophotoVertex;
extern const char* const kOrthophotoFragment;

// The gl_PointCoord probe's throwaway program.
extern const char* const kProbeVertex;
extern const char* const kProbeFragment;

} // namespace korvane::shaders
