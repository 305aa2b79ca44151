#pragma once

#include <qopengl.h>

class QOpenGLFunctions_3_3_Core;

namespace korvane {

// Sources of the splat renderer's three programs.
struct SplatShaderSources {
    const char* projectionVertex;
    const char* projectionFragment;
    const char* drawVertex;
    const char* drawFragment;
    const char* compositeVertex;
    const char* compositeFragment;
};

const SplatShaderSources& DefaultSplatShaderSources();

// 0 on failure, after logging the info log on the debug stream.
GLuint CompileSplatShader(QOpenGLFunctions_3_3_Core& gl, GLenum type, const char* source);
// Links two compiled shaders (0 when either failed) and deletes them; the
// transform-feedback varyings, if given, are interleaved. 0 on failure.
GLuint LinkSplatProgram(QOpenGLFunctions_3_3_Core& gl, GLuint vertexShader, GLuint fragmentShader,
                        const char* const* varyings = nullptr, int varyingCount = 0);

} // namespace korvane
