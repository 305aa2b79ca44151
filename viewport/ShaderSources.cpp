/*
 * Holds the GLSL 3.30 source strings of the viewport's programs. Most are complete literals. The
 * point vertex stage is joined from the version line, the fence-clip code and its body, so the
 * body's InsideFences call finds a definition placed before it. The wide and dashed line geometry
 * stages share one body and differ only by a DASHED define; each is built once on first call into
 * a function-local static string, whose pointer stays valid for the rest of the program.
 */
#include "viewport/ShaderSources.h"

#include "viewport/FenceClipGlsl.h"

#include <string>

namespace korvane::shaders {

// With sizing mode 1 the point size scales with screen height over clip w, so far points shrink; w
// is floored at 0.001 against division by zero. A point whose xy lies within the profile band
// turns red. For example, a band from (0,0) to (10,0) with half-width 1 colours (5, 0.5) but not
// (11, 0). A point outside the fences gets clip (2,2,2,1), which lies outside the view volume and
// is clipped away.
constexpr char kPointVertexBody[] = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
layout(location = 2) in uint aClass;
uniform mat4 uViewProj;
uniform float uPointSize;
uniform int uPointSizingMode;
uniform float uScreenHeight;
uniform int uProfileBandEnabled;
uniform vec2 uProfileBandStartXY;
uniform vec2 uProfileBandEndXY;
uniform float uProfileBandHalfWidth;
out vec3 vColor;
flat out uint vClass;

void main()
{
    vec4 clip = uViewProj * vec4(aPos, 1.0);
    gl_PointSize = uPointSizingMode == 1 ? uPointSize * uScreenHeight / max(clip.w, 0.001) : uPointSize;
    vec3 color = aColor;
    if (uProfileBandEnabled != 0) {
        vec2 axis = uProfileBandEndXY - uProfileBandStartXY;
        float len = length(axis);
        if (len > 1e-6) {
            vec2 u = axis / len;
            vec2 n = vec2(-u.y, u.x);
            vec2 p = aPos.xy - uProfileBandStartXY;
            float along = dot(p, u);
            if (along >= 0.0 && along <= len && abs(dot(p, n)) <= uProfileBandHalfWidth)
                color = vec3(1.0, 0.0, 0.0);
        }
    }
    if (!InsideFences(aPos))
        clip = vec4(2.0, 2.0, 2.0, 1.0);
    gl_Position = clip;
    vColor = color;
    vClass = aClass;
}
)";
// JoinGlsl is constexpr here, so the three pieces are joined at compile time into static storage
// that kPointVertex can point into.
constexpr auto kPointVertexSource = JoinGlsl("#version 330 core\n", kFenceClipGlsl, kPointVertexBody);
const char* const kPointVertex = kPointVertexSource.data();

// Quality mode 1 discards fragments outside the circle inscribed in the point square (distance
// over 0.5). The class mask holds 256 bits in two uvec4s: class 2 is bit 2 of uClassMask[0].x;
// class 200 is bit 8 of uClassMask[1].z (200/128 = 1, (200/32) & 3 = 2). A clear bit discards the
// fragment.
const char* const kPointFragment = R"(#version 330 core
in vec3 vColor;
flat in uint vClass;
uniform float uOpacity;
uniform int uQualityMode;
uniform uvec4 uClassMask[2];
out vec4 fragColor;
void main()
{
    if (uQualityMode == 1) {
        vec2 d = gl_PointCoord - vec2(0.5);
        if (dot(d, d) > 0.25)
            discard;
    }
    uint c = vClass & 255u;
    uvec4 words = uClassMask[c / 128u];
    uint word = words[(c / 32u) & 3u];
    if ((word & (1u << (c & 31u))) == 0u)
        discard;
    fragColor = vec4(vColor, uOpacity);
}
)";

// Outputs vColor, the name read by the vertex-colour fragment stages and by the marker and line
// geometry stages.
const char* const kVertexColorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
uniform mat4 uViewProj;
out vec3 vColor;
void main()
{
    gl_Position = uViewProj * vec4(aPos, 1.0);
    vColor = aColor;
}
)";

const char* const kPositionOnlyVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main()
{
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Positions arrive already in normalised device coordinates, so no matrix is applied.
const char* const kScreenQuadVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aTexCoord;
out vec2 vTexCoord;
void main()
{
    gl_Position = vec4(aPos, 0.0, 1.0);
    vTexCoord = aTexCoord;
}
)";

const char* const kSolidColorFragment = R"(#version 330 core
uniform vec3 uColor;
out vec4 fragColor;
void main()
{
    fragColor = vec4(uColor, 1.0);
}
)";

const char* const kSolidColorAlphaFragment = R"(#version 330 core
uniform vec3 uColor;
uniform float uAlpha;
out vec4 fragColor;
void main()
{
    fragColor = vec4(uColor, uAlpha);
}
)";

const char* const kVertexColorFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main()
{
    fragColor = vec4(vColor, 1.0);
}
)";

const char* const kVertexColorAlphaFragment = R"(#version 330 core
in vec3 vColor;
uniform float uAlpha;
out vec4 fragColor;
void main()
{
    fragColor = vec4(vColor, uAlpha);
}
)";

// The pixel radius is turned into NDC by dividing by half the viewport, then multiplied by w so
// the offset survives the perspective divide. For example, radius 5 on a 1000-pixel-wide viewport
// gives 0.01 NDC in x. gCorner spans -1..1 for the fragment stage's shape test.
const char* const kMarkerGeometry = R"(#version 330 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
uniform vec2 uViewportSize;
uniform float uPointRadius;
in vec3 vColor[];
out vec3 gColor;
out vec2 gCorner;
void main()
{
    vec4 c = gl_in[0].gl_Position;
    vec2 offset = uPointRadius / (uViewportSize * 0.5) * c.w;
    vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        gl_Position = vec4(c.xy + corners[i] * offset, c.z, c.w);
        gColor = vColor[0];
        gCorner = corners[i];
        EmitVertex();
    }
    EndPrimitive();
}
)";

// s is a shape distance that equals 1 on the outline: shape 1 uses an equilateral triangle with
// inradius 0.5, shape 2 a diamond (|x| + |y|), and any other value a disc. With outline on, the
// outer 1.5 pixels are darkened to 35%. For example, radius 6 darkens where s > 0.75; a radius of
// 1.5 or less darkens the whole marker.
const char* const kMarkerFragment = R"(#version 330 core
in vec3 gColor;
in vec2 gCorner;
uniform int uMarkerShape;
uniform int uOutline;
uniform float uPointRadius;
out vec4 fragColor;
void main()
{
    vec2 p = gCorner;
    float s;
    if (uMarkerShape == 1)
        s = max(-p.y, max(0.866 * p.x + 0.5 * p.y, -0.866 * p.x + 0.5 * p.y)) / 0.5;
    else if (uMarkerShape == 2)
        s = abs(p.x) + abs(p.y);
    else
        s = length(p);
    if (s > 1.0)
        discard;
    vec3 color = gColor;
    if (uOutline != 0 && s > 1.0 - 1.5 / max(uPointRadius, 1.5))
        color *= 0.35;
    fragColor = vec4(color, 1.0);
}
)";

namespace {

// One segment in, a quad of uLineWidth pixels out; with DASHED the corners
// also carry the pixel distance along the segment.
const char* const kLineGeometryBody = R"(
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
uniform vec2 uViewportSize;
uniform float uLineWidth;
in vec3 vColor[];
out vec3 gColor;
#ifdef DASHED
out float gDash;
#endif
void Corner(vec4 clip, vec2 offset, vec3 color, float dash)
{
    gl_Position = vec4((clip.xy / clip.w + offset) * clip.w, clip.z, clip.w);
    gColor = color;
#ifdef DASHED
    gDash = dash;
#endif
    EmitVertex();
}
void main()
{
    vec4 c0 = gl_in[0].gl_Position;
    vec4 c1 = gl_in[1].gl_Position;
    if (c0.w == 0.0 || c1.w == 0.0)
        return;
    vec2 halfSize = uViewportSize * 0.5;
    vec2 d = c1.xy / c1.w * halfSize - c0.xy / c0.w * halfSize;
    if (dot(d, d) < 1e-6)
        return;
    float len = length(d);
    d /= len;
    vec2 offset = vec2(-d.y, d.x) * (uLineWidth * 0.5) / halfSize;
    Corner(c0, offset, vColor[0], 0.0);
    Corner(c0, -offset, vColor[0], 0.0);
    Corner(c1, offset, vColor[1], len);
    Corner(c1, -offset, vColor[1], len);
    EndPrimitive();
}
)";

} // namespace

// The shared body skips a segment when either end has w of zero or its screen length squared is
// under 1e-6 pixels. Otherwise it offsets both ends by half the line width in pixels,
// perpendicular to the screen direction, and converts back to clip space. The static string is
// built once, and its c_str pointer remains valid afterwards.
const char* WideLineGeometry()
{
    static const std::string source = std::string("#version 330 core\n") + kLineGeometryBody;
    return source.c_str();
}

// The define comes before the body so its #ifdef DASHED blocks see it; the corners then carry
// gDash, which is 0 at the segment start and the segment's pixel length at its end.
const char* DashedLineGeometry()
{
    static const std::string source = std::string("#version 330 core\n#define DASHED 1\n") + kLineGeometryBody;
    return source.c_str();
}

const char* const kWideLineFragment = R"(#version 330 core
in vec3 gColor;
uniform float uAlpha;
out vec4 fragColor;
void main()
{
    fragColor = vec4(gColor, uAlpha);
}
)";

// gDash restarts at 0 on every segment. A fragment is kept while gDash mod period is at most the
// dash length. For example, period 10 and length 6 light pixels 0..6 and leave 6..10 as a gap.
const char* const kDashedLineFragment = R"(#version 330 core
in vec3 gColor;
in float gDash;
uniform float uAlpha;
uniform float uDashPeriod;
uniform float uDashLength;
out vec4 fragColor;
void main()
{
    if (mod(gDash, uDashPeriod) > uDashLength)
        discard;
    fragColor = vec4(gColor, uAlpha);
}
)";

// Each instance is one segment drawn as a 4-vertex strip: vertex IDs 0 and 1 sit at A, 2 and 3 at
// B, and IDs 0 and 2 go to side -1, giving A-, A+, B-, B+. A degenerate segment sends all four
// vertices to one point, so nothing is rasterised.
const char* const kSegmentQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosA;
layout(location = 1) in vec3 aColorA;
layout(location = 2) in vec3 aPosB;
layout(location = 3) in vec3 aColorB;
uniform mat4 uViewProj;
uniform vec2 uViewportSize;
uniform float uLineWidth;
out vec3 gColor;
void main()
{
    bool atB = gl_VertexID >= 2;
    float side = (gl_VertexID == 0 || gl_VertexID == 2) ? -1.0 : 1.0;
    gColor = atB ? aColorB : aColorA;
    vec4 a = uViewProj * vec4(aPosA, 1.0);
    vec4 b = uViewProj * vec4(aPosB, 1.0);
    vec2 halfSize = uViewportSize * 0.5;
    if (a.w == 0.0 || b.w == 0.0) {
        gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 d = b.xy / b.w * halfSize - a.xy / a.w * halfSize;
    if (dot(d, d) < 1e-6) {
        gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    d = normalize(d);
    vec4 e = atB ? b : a;
    vec2 ndc = e.xy / e.w + side * vec2(-d.y, d.x) * (uLineWidth * 0.5) / halfSize;
    gl_Position = vec4(ndc * e.w, e.z, e.w);
}
)";

// A depth of 0.999 puts the gradient quad at the far end of the depth range, behind the scene; vY
// carries NDC y for the gradient.
const char* const kBackgroundVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out float vY;
void main()
{
    gl_Position = vec4(aPos, 0.999, 1.0);
    vY = aPos.y;
}
)";

// t runs from 0 at the bottom edge to 1 at the top, blending dark grey into blue-grey.
const char* const kBackgroundFragment = R"(#version 330 core
in float vY;
out vec4 fragColor;
void main()
{
    float t = (vY + 1.0) * 0.5;
    fragColor = vec4(mix(vec3(0.05, 0.05, 0.05), vec3(0.20, 0.20, 0.30), t), 1.0);
}
)";

// Linear maps stored depth 1 to the near distance and 0 to the far one, and a depth of 0 or less
// is passed through as empty. Each of the 8 neighbours adds how much farther, in log2 distance,
// the centre is than that neighbour; an empty neighbour maps to the far distance and adds nothing.
// Shade is exp(-strength * mean). For example, strength 1 and a sum of 0.8 give exp(-0.1), about
// 0.905.
const char* const kEdlFragment = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uColorTex;
uniform sampler2D uDepthTex;
uniform float uEdlRadius;
uniform float uEdlStrength;
uniform vec2 uScreenSize;
uniform float uNearClip;
uniform float uFarClip;
out vec4 fragColor;
float Linear(float d)
{
    return uNearClip * uFarClip / (uFarClip - (1.0 - d) * (uFarClip - uNearClip));
}
void main()
{
    vec4 color = texture(uColorTex, vTexCoord);
    float depth = texture(uDepthTex, vTexCoord).r;
    if (depth <= 0.0) {
        fragColor = color;
        return;
    }
    float center = log2(Linear(depth));
    vec2 t = uEdlRadius / uScreenSize;
    vec2 offsets[8] = vec2[8](vec2(0.0, t.y), vec2(0.0, -t.y), vec2(t.x, 0.0), vec2(-t.x, 0.0),
                              vec2(t.x, t.y), vec2(-t.x, t.y), vec2(t.x, -t.y), vec2(-t.x, -t.y));
    float sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        float neighbour = texture(uDepthTex, vTexCoord + offsets[i]).r;
        sum += max(0.0, center - log2(Linear(neighbour)));
    }
    float shade = exp(-uEdlStrength * sum * 0.125);
    fragColor = vec4(color.rgb * shade, color.a);
}
)";

// Even window rows show the left eye and odd rows the right eye.
const char* const kInterlacedFragment = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uLeftEye;
uniform sampler2D uRightEye;
out vec4 fragColor;
void main()
{
    int row = int(gl_FragCoord.y);
    fragColor = (row % 2) == 0 ? texture(uLeftEye, vTexCoord) : texture(uRightEye, vTexCoord);
}
)";

// Pixels where x + y is even show the left eye, and the rest show the right eye.
const char* const kCheckerboardFragment = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uLeftEye;
uniform sampler2D uRightEye;
out vec4 fragColor;
void main()
{
    int sum = int(gl_FragCoord.x) + int(gl_FragCoord.y);
    fragColor = (sum % 2) == 0 ? texture(uLeftEye, vTexCoord) : texture(uRightEye, vTexCoord);
}
)";

// Scales the unit quad to span uOriginXY to uOriginXY + uSizeXY at height uZ.
const char* const kOrthophotoVertex = R"(#version 330 core
layout(location = 0) in vec2 aUnitPos;
uniform mat4 uViewProj;
uniform vec2 uOriginXY;
uniform vec2 uSizeXY;
uniform float uZ;
out vec2 vTexCoord;
void main()
{
    gl_Position = uViewProj * vec4(uOriginXY + aUnitPos * uSizeXY, uZ, 1.0);
    // Image rows are stored north first while the quad's y = 0 edge is south.
    vTexCoord = vec2(aUnitPos.x, 1.0 - aUnitPos.y);
}
)";

// Opacity multiplies the texel's own alpha, so transparent image areas stay transparent.
const char* const kOrthophotoFragment = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uTex;
uniform float uOpacity;
out vec4 fragColor;
void main()
{
    vec4 texel = texture(uTex, vTexCoord);
    fragColor = vec4(texel.rgb, texel.a * uOpacity);
}
)";

// Draws one point at the centre of the view, at the requested size.
const char* const kProbeVertex = R"(#version 330 core
uniform float uPointSize;
void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    gl_PointSize = uPointSize;
}
)";

// Writes gl_PointCoord x and y into red and green, so the rendered point shows how point
// coordinates run across it.
const char* const kProbeFragment = R"(#version 330 core
out vec4 fragColor;
void main()
{
    fragColor = vec4(gl_PointCoord.x, gl_PointCoord.y, 0.0, 1.0);
}
)";

} // namespace korvane::shaders
