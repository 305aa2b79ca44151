/*
 * Drains the GL error queue in a bounded loop, letting GL_OUT_OF_MEMORY outrank whatever error
 * came first.
 */
#include "viewport/GlErrors.h"

#include <QOpenGLFunctions_3_3_Core>

namespace korvane {

namespace {

constexpr int kMaxPendingErrors = 32;

} // namespace

void ClearGlErrors(QOpenGLFunctions_3_3_Core& gl)
{
    TakeGlError(gl);
}

GLenum TakeGlError(QOpenGLFunctions_3_3_Core& gl)
{
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < kMaxPendingErrors; ++i) {
        const GLenum error = gl.glGetError();
        if (error == GL_NO_ERROR)
            break;
        // With INVALID_VALUE then OUT_OF_MEMORY pending, this returns OUT_OF_MEMORY.
        if (first == GL_NO_ERROR || error == GL_OUT_OF_MEMORY)
            first = error;
    }
    return first;
}

} // namespace korvane
