#pragma once

#include <qopengl.h>

class QOpenGLFunctions_3_3_Core;

namespace korvane {

// Drops pending GL errors, so that the next check sees only its own. Bounded:
// a lost context may keep reporting.
void ClearGlErrors(QOpenGLFunctions_3_3_Core& gl);
// Drains the pending errors and returns GL_OUT_OF_MEMORY when it is among
// them, else the first one (GL_NO_ERROR when none).
GLenum TakeGlError(QOpenGLFunctions_3_3_Core& gl);

} // namespace korvane
