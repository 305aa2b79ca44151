#include "viewport/SplatShaders.h"

#include "core/logging/LogStream.h"
#include "viewport/FenceClipGlsl.h"

#include <QByteArray>
#include <QOpenGLFunctions_3_3_Core>

namespace korvane {

namespace {

// One splat in, one screen-space ellipse record out (transform feedback).
constexpr char kProjectionVertexBody[] = R"(layout(location = 0) in uint aIndex;

uniform usampler2D uSplats;
uniform int uTexWidth;
uniform mat4 uViewProj;
uniform vec2 uViewport;
uniform float uInvCovScale;

out vec4 tCenter;
out vec4 tAxes;
out vec4 tColor;

const float kCullMargin = 1.5;

float HalfToFloat(uint h)
{
    uint exponent = (h >> 10u) & 31u;
    float mantissa = float(h & 1023u);
    float value = exponent == 0u ? mantissa * exp2(-24.0)
                                 : (1.0 + mantissa / 1024.0) * exp2(float(exponent) - 15.0);
    return (h & 0x8000u) != 0u ? -value : value;
}

ivec2 TexelOf(uint t)
{
    uint width = uint(uTexWidth);
    return ivec2(int(t % width), int(t / width));
}

void main()
{
    tCenter = vec4(0.0);
    tAxes = vec4(0.0);
    tColor = vec4(0.0);

    uint t = aIndex * 2u;
    uvec4 a = texelFetch(uSplats, TexelOf(t), 0);
    tColor = vec4(float(a.w & 255u), float((a.w >> 8u) & 255u), float((a.w >> 16u) & 255u),
                  float(a.w >> 24u)) / 255.0;
    if (tColor.a < 1.0 / 255.0)
        return;

    vec3 p = uintBitsToFloat(a.xyz);
    vec4 clip = uViewProj * vec4(p, 1.0);
    if (clip.w <= 1e-6 || !InsideFences(p))
        return;
    vec2 ndc = clip.xy / clip.w;
    if (abs(ndc.x) > kCullMargin || abs(ndc.y) > kCullMargin)
        return;

    uvec4 b = texelFetch(uSplats, TexelOf(t + 1u), 0);
    float xx = HalfToFloat(b.x & 0xffffu), xy = HalfToFloat(b.x >> 16u);
    float xz = HalfToFloat(b.y & 0xffffu), yy = HalfToFloat(b.y >> 16u);
    float yz = HalfToFloat(b.z & 0xffffu), zz = HalfToFloat(b.z >> 16u);
    mat3 S = mat3(xx, xy, xz, xy, yy, yz, xz, yz, zz) * uInvCovScale;

    vec3 r0 = vec3(uViewProj[0][0], uViewProj[1][0], uViewProj[2][0]);
    vec3 r1 = vec3(uViewProj[0][1], uViewProj[1][1], uViewProj[2][1]);
    vec3 r3 = vec3(uViewProj[0][3], uViewProj[1][3], uViewProj[2][3]);
    float w = clip.w;
    vec3 jx = (r0 * w - clip.x * r3) / (w * w) * (0.5 * uViewport.x);
    vec3 jy = (r1 * w - clip.y * r3) / (w * w) * (0.5 * uViewport.y);

    // 0.3 px^2 of blur keeps sub-pixel splats from aliasing.
    float c11 = dot(jx, S * jx) + 0.3;
    float c12 = dot(jx, S * jy);
    float c22 = dot(jy, S * jy) + 0.3;

    float mid = 0.5 * (c11 + c22);
    float rad = length(vec2(0.5 * (c11 - c22), c12));
    float l1 = mid + rad;
    float l2 = max(mid - rad, 0.1);
    vec2 e1;
    if (abs(c12) > 1e-9)
        e1 = normalize(vec2(c12, l1 - c11));
    else
        e1 = c11 >= c22 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 e2 = vec2(-e1.y, e1.x);
    float s1 = min(sqrt(l1), 512.0);
    float s2 = min(sqrt(l2), 512.0);

    tCenter = vec4(ndc, clip.z / clip.w, 1.0);
    tAxes = vec4(e1 * s1 * 2.0 / uViewport, e2 * s2 * 2.0 / uViewport);
}
)";
constexpr auto kProjectionVertexSource = JoinGlsl("#version 330 core\n", kFenceClipGlsl, kProjectionVertexBody);
const char* const kProjectionVertex = kProjectionVertexSource.data();

// Never runs: the projection pass discards rasterisation.
const char* const kProjectionFragment = R"(#version 330 core
out vec4 FragColor;
void main()
{
    FragColor = vec4(0.0);
}
)";

// Three vertices per projected record: a triangle whose inscribed circle is
// the ellipse's extent.
const char* const kDrawVertex = R"(#version 330 core
uniform samplerBuffer uProjected;
uniform int uDepthPass;

out vec4 vColor;
out vec2 vSigma;

const vec4 kOutside = vec4(0.0, 0.0, 2.0, 1.0);

void main()
{
    int slot = gl_VertexID / 3;
    int corner = gl_VertexID - 3 * slot;
    vec4 c = texelFetch(uProjected, 3 * slot);
    vColor = texelFetch(uProjected, 3 * slot + 2);
    vSigma = vec2(0.0);
    float threshold = uDepthPass == 1 ? 0.5 : 1.0 / 255.0;
    if (c.w < 0.5 || vColor.a < threshold) {
        gl_Position = kOutside;
        return;
    }
    vec4 axes = texelFetch(uProjected, 3 * slot + 1);
    float extent = min(sqrt(2.0 * log(vColor.a / threshold)), 3.0);
    vec2 k = corner == 0 ? vec2(0.0, 2.0) : (corner == 1 ? vec2(-1.7320508, -1.0) : vec2(1.7320508, -1.0));
    vSigma = k * extent;
    gl_Position = vec4(c.xy + (k.x * axes.xy + k.y * axes.zw) * extent, c.z, 1.0);
}
)";

const char* const kDrawFragment = R"(#version 330 core
uniform int uDepthPass;

in vec4 vColor;
in vec2 vSigma;
out vec4 FragColor;

void main()
{
    float alpha = vColor.a * exp(-0.5 * dot(vSigma, vSigma));
    if (uDepthPass == 1) {
        if (alpha < 0.5)
            discard;
        FragColor = vec4(0.0);
        return;
    }
    if (alpha < 1.0 / 255.0)
        discard;
    FragColor = vec4(vColor.rgb * alpha, alpha);
}
)";

// One full-screen triangle.
const char* const kCompositeVertex = R"(#version 330 core
out vec2 vUv;
void main()
{
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kCompositeFragment = R"(#version 330 core
uniform sampler2D uColor;
uniform vec2 uUvScale;
in vec2 vUv;
out vec4 FragColor;
void main()
{
    FragColor = texture(uColor, vUv * uUvScale);
}
)";

QByteArray InfoLog(QOpenGLFunctions_3_3_Core& gl, GLuint object, bool program)
{
    QByteArray log(2048, '\0');
    GLsizei length = 0;
    if (program)
        gl.glGetProgramInfoLog(object, GLsizei(log.size()), &length, log.data());
    else
        gl.glGetShaderInfoLog(object, GLsizei(log.size()), &length, log.data());
    log.resize(qBound(0, int(length), int(log.size())));
    return log;
}

} // namespace

const SplatShaderSources& DefaultSplatShaderSources()
{
    static const SplatShaderSources sources{kProjectionVertex, kProjectionFragment, kDrawVertex,
                                            kDrawFragment,     kCompositeVertex,    kCompositeFragment};
    return sources;
}

GLuint CompileSplatShader(QOpenGLFunctions_3_3_Core& gl, GLenum type, const char* source)
{
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    logging::LogDebug().noquote() << "[splat] shader compile failed:" << QString::fromUtf8(InfoLog(gl, shader, false));
    gl.glDeleteShader(shader);
    return 0;
}

GLuint LinkSplatProgram(QOpenGLFunctions_3_3_Core& gl, GLuint vertexShader, GLuint fragmentShader,
                        const char* const* varyings, int varyingCount)
{
    if (!vertexShader || !fragmentShader) {
        if (vertexShader)
            gl.glDeleteShader(vertexShader);
        if (fragmentShader)
            gl.glDeleteShader(fragmentShader);
        return 0;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, fragmentShader);
    if (varyings && varyingCount > 0)
        gl.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.glLinkProgram(program);
    gl.glDeleteShader(vertexShader);
    gl.glDeleteShader(fragmentShader);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return program;
    logging::LogDebug().noquote() << "[splat] program link failed:" << QString::fromUtf8(InfoLog(gl, program, true));
    gl.glDeleteProgram(program);
    return 0;
}

} // namespace korvane
