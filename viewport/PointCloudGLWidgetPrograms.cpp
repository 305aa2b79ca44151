// Building the viewport's programs, the class-mask upload and the
// gl_PointCoord probe.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/ShaderSources.h"

#include <QByteArrayList>

namespace korvane {

namespace {

// Indexed by Uniform, so the order must match that enum exactly. BuildPrograms looks up each name
// by its position, and UniformName returns the entry at the enum's underlying value.
constexpr const char* kUniformNames[] = {
    "uViewProj",        "uPointSize",         "uPointSizingMode",     "uScreenHeight",  "uProfileBandEnabled",
    "uProfileBandStartXY", "uProfileBandEndXY", "uProfileBandHalfWidth", "uFenceClipCount", "uFenceC0",
    "uFenceU",          "uFenceV",            "uFenceZ",              "uOpacity",       "uQualityMode",
    "uClassMask",       "uColor",             "uAlpha",               "uViewportSize",  "uPointRadius",
    "uMarkerShape",     "uOutline",           "uLineWidth",           "uDashPeriod",    "uDashLength",
    "uLeftEye",         "uRightEye",          "uColorTex",            "uDepthTex",      "uEdlRadius",
    "uEdlStrength",     "uScreenSize",        "uNearClip",            "uFarClip",       "uOriginXY",
    "uSizeXY",          "uZ",                 "uTex",
};
// Adding or removing a name without a matching Uniform entry fails at compile time. Two names that
// swap places still compile.
static_assert(std::size(kUniformNames) == size_t(Uniform::Count));

// One row of the build table. It gives the m_Programs slot to fill, the name matched against
// KORVANE_DEBUG_SHADER_FAIL, and the stage sources. A null geometry means a two-stage program.
struct ProgramSpec {
    ProgramId id;
    const char* name; // for KORVANE_DEBUG_SHADER_FAIL
    const char* vertex;
    const char* geometry;
    const char* fragment;
};

// Build order: point, solid colour, marker, the two stereo composites,
// eye-dome lighting, background, orthophoto, then the overlay programs.
const ProgramSpec kPrograms[] = {
    {ProgramId::Point, "point", shaders::kPointVertex, nullptr, shaders::kPointFragment},
    {ProgramId::SolidColor, "solid", shaders::kPositionOnlyVertex, nullptr, shaders::kSolidColorFragment},
    {ProgramId::Marker, "marker", shaders::kVertexColorVertex, shaders::kMarkerGeometry, shaders::kMarkerFragment},
    {ProgramId::Interlaced, "interlaced", shaders::kScreenQuadVertex, nullptr, shaders::kInterlacedFragment},
    {ProgramId::Checkerboard, "checkerboard", shaders::kScreenQuadVertex, nullptr, shaders::kCheckerboardFragment},
    {ProgramId::Edl, "edl", shaders::kScreenQuadVertex, nullptr, shaders::kEdlFragment},
    {ProgramId::Background, "background", shaders::kBackgroundVertex, nullptr, shaders::kBackgroundFragment},
    {ProgramId::Orthophoto, "orthophoto", shaders::kOrthophotoVertex, nullptr, shaders::kOrthophotoFragment},
    {ProgramId::VertexColorAlpha, "vertexcoloralpha", shaders::kVertexColorVertex, nullptr,
     shaders::kVertexColorAlphaFragment},
    {ProgramId::SolidColorAlpha, "solidalpha", shaders::kPositionOnlyVertex, nullptr,
     shaders::kSolidColorAlphaFragment},
    {ProgramId::VertexColor, "vertexcolor", shaders::kVertexColorVertex, nullptr, shaders::kVertexColorFragment},
    {ProgramId::WideLine, "wideline", shaders::kVertexColorVertex, shaders::WideLineGeometry(),
     shaders::kWideLineFragment},
    {ProgramId::SegmentQuad, "segmentquad", shaders::kSegmentQuadVertex, nullptr, shaders::kWideLineFragment},
    {ProgramId::DashedLine, "dashedline", shaders::kVertexColorVertex, shaders::DashedLineGeometry(),
     shaders::kDashedLineFragment},
};

// Diagnostics aid: KORVANE_DEBUG_SHADER_FAIL lists programs (by the names
// above, comma-separated) whose fragment stage is replaced by one that does
// not compile, to see how the window copes without them.
QByteArrayList ProgramsToBreak()
{
    // Names are compared byte for byte, so a space after a comma stops that name from matching.
    // When the variable is unset, the list matches no program name, because every name in the
    // table is non-empty.
    return qgetenv("KORVANE_DEBUG_SHADER_FAIL").split(',');
}

// The version header is valid but the body is not, so CompileShader fails and returns 0. The
// program's slot then keeps id 0.
constexpr const char* kBrokenFragment = "#version 330 core\nthis does not compile\n";

} // namespace

// Valid for each value below Uniform::Count, because the enum's underlying value is used directly
// as the table index.
const char* UniformName(Uniform uniform)
{
    return kUniformNames[size_t(uniform)];
}

// Returns the shader object if compilation succeeds, else 0. A failed object is logged and deleted
// first, so callers only ever hold shaders that compiled. The log is cut to 511 characters plus
// the terminator.
GLuint PointCloudGLWidget::CompileShader(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    qWarning("Shader compilation failed: %s", log);
    glDeleteShader(shader);
    return 0;
}

GLuint PointCloudGLWidget::LinkProgram(const char* vertex, const char* fragment)
{
    return LinkProgramWithGeometry(vertex, nullptr, fragment);
}

// Every stage is compiled before any result is checked, so each failing stage logs its own error
// in one pass. A zero entry means either a failed stage or an absent geometry stage.
GLuint PointCloudGLWidget::LinkProgramWithGeometry(const char* vertex, const char* geometry, const char* fragment)
{
    const GLuint stages[3] = {CompileShader(GL_VERTEX_SHADER, vertex),
                              geometry ? CompileShader(GL_GEOMETRY_SHADER, geometry) : 0,
                              CompileShader(GL_FRAGMENT_SHADER, fragment)};
    // A geometry source that was given but failed to compile counts as failure. An absent geometry
    // source does not.
    const bool compiled = stages[0] && stages[2] && (!geometry || stages[1]);
    GLuint program = 0;
    if (compiled) {
        program = glCreateProgram();
        for (GLuint stage : stages) {
            if (stage)
                glAttachShader(program, stage);
        }
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char log[512] = {};
            glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            if (geometry)
                qWarning("Program linking (with geometry shader) failed: %s", log);
            else
                qWarning("Program linking failed: %s", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Shaders are deleted whether or not linking worked. Under GL rules, a shader still attached
    // to a linked program is only marked for deletion and lives until that program is deleted.
    for (GLuint stage : stages) {
        if (stage)
            glDeleteShader(stage);
    }
    return program;
}

// Fills the m_Programs slot named by each table row and caches the location of every uniform in
// the table. A failed program keeps id 0 and all locations -1, and GL ignores glUniform calls made
// with location -1.
void PointCloudGLWidget::BuildPrograms()
{
    const QByteArrayList broken = ProgramsToBreak();
    for (const ProgramSpec& spec : kPrograms) {
        // Only the fragment stage is swapped out, so the vertex and geometry stages of a
        // deliberately broken program still compile.
        const char* fragment = broken.contains(spec.name) ? kBrokenFragment : spec.fragment;
        GlProgram& program = m_Programs[size_t(spec.id)];
        program.id = spec.geometry ? LinkProgramWithGeometry(spec.vertex, spec.geometry, fragment)
                                   : LinkProgram(spec.vertex, fragment);
        // Every name is queried for every program. GL returns -1 for names that a program does not
        // declare or that the compiler optimised away.
        for (size_t u = 0; u < size_t(Uniform::Count); ++u)
            program.locations[u] = program.id ? glGetUniformLocation(program.id, kUniformNames[u]) : -1;
    }
}

// Each slot is reset to a default GlProgram, so a later BuildPrograms starts from empty slots and
// no old id is deleted twice.
void PointCloudGLWidget::DeletePrograms()
{
    for (GlProgram& program : m_Programs) {
        if (program.id)
            glDeleteProgram(program.id);
        program = GlProgram{};
    }
}

// Packs the 256 bits of m_VisibleClasses into eight 32-bit words: class n goes to bit n%32 of word
// n/32. For example, class 37 sets bit 5 of words[1]. The words are sent as two uvec4 values:
// words 0–3, then words 4–7.
void PointCloudGLWidget::UploadClassMask()
{
    const GlProgram& point = m_Programs[size_t(ProgramId::Point)];
    // Nothing is uploaded when the point program failed or has no ClassMask uniform.
    if (!point.Has(Uniform::ClassMask))
        return;
    GLuint words[8] = {};
    for (size_t n = 0; n < 256; ++n) {
        if (m_VisibleClasses.test(n))
            words[n / 32] |= 1u << (n % 32);
    }
    // glUniform writes to the currently bound program, so the point program is bound first. It
    // stays bound when this returns.
    glUseProgram(point.id);
    glUniform4uiv(point.Loc(Uniform::ClassMask), 2, words);
}

void PointCloudGLWidget::CreateScreenQuad(GLuint& vertexArray, GLuint& buffer)
{
    // Four vertices laid out as x, y, u, v. Clip-space corners from -1 to 1 are paired with
    // texture coordinates from 0 to 1, ordered for a triangle strip: bottom-left, bottom-right,
    // top-left, top-right.
    static constexpr float kQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The stride of 16 bytes is four floats. Attribute 0, the position, starts at offset 0;
    // attribute 1, the texture coordinate, starts at byte 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The caller must have bound the program. texture0 goes on unit 0 and texture1 on unit 1. The
// depth test is turned off for the draw and always turned back on afterwards, whatever its state
// was before.
void PointCloudGLWidget::DrawTexturedQuad(GLuint quadArray, GLuint texture0, GLuint texture1)
{
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture1);
    glBindVertexArray(quadArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // Unit 1 is still active here, so this clears unit 1 first. The code then returns to unit 0
    // and clears it, so later texture calls land on unit 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
}

// Draws a single point of size 12 into an offscreen 16x16 target with the probe program, then
// reads two opposite pixels, (3,3) and (12,12). If red or green differs between them by more than
// 16, points with a circle shape are enabled.
void PointCloudGLWidget::ProbePointCoord()
{
    const GLuint program = LinkProgram(shaders::kProbeVertex, shaders::kProbeFragment);
    if (!program)
        return;
    GLint savedFramebuffer = 0;
    GLint savedViewport[4] = {};
    // The current draw framebuffer and viewport are saved so the widget's target is put back as it
    // was found.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv(GL_VIEWPORT, savedViewport);

    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // This vertex array has no attributes. A core profile still needs some vertex array bound
    // before glDrawArrays.
    glGenVertexArrays(1, &vertexArray);

    bool counted = false;
    GLubyte low[4] = {};
    GLubyte high[4] = {};
    // If the framebuffer is incomplete, counted stays false and m_CirclesSupported is left
    // unchanged.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, 16, 16);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform1f(glGetUniformLocation(program, "uPointSize"), 12.0f);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_POINTS, 0, 1);
        glBindVertexArray(0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, low);
        glReadPixels(12, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, high);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // glGetError also reports errors left over from before the probe, so any pending error
        // throws away this reading.
        counted = glGetError() == GL_NO_ERROR;
    }

    // The depth test is turned back on without checking its earlier state. The clear colour is
    // rebuilt from m_ClearColor with alpha 1.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);

    if (!counted)
        return;
    // The threshold is 16 out of 255 per channel. Readings of (40,40) and (200,200) differ by 160,
    // so circles are supported. If both pixels read (128,128), they are not.
    m_CirclesSupported = std::abs(int(low[0]) - int(high[0])) > 16 || std::abs(int(low[1]) - int(high[1])) > 16;
    if (!m_CirclesSupported) {
        qWarning().noquote() << QStringLiteral(
                                    "[gl] gl_PointCoord probe FAILED — corners read (%1,%2) and (%3,%4) - Circles "
                                    "point shape disabled on this driver. renderer=%5")
                                    .arg(low[0])
                                    .arg(low[1])
                                    .arg(high[0])
                                    .arg(high[1])
                                    .arg(m_GlRenderer);
    }
}

} // namespace korvane
