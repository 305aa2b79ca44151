#pragma once

#include "core/Vec3d.h"

#include <QOpenGLFunctions_3_3_Core>

#include <vector>

namespace korvane {

// The vertices of one overlay kept on the GPU between frames: positions at
// attribute 0 and, when given, one colour per vertex at attribute 1 (else
// the constant colour of attribute 1 applies). The owner re-specifies it
// only when the overlay changed or the origin its floats are relative to
// moved. GL calls need the owner's context current.
class OverlayBuffer
{
public:
    bool NeedsUpload(const Vec3d& origin) const { return m_Dirty || !(m_Origin == origin); }
    void MarkDirty() { m_Dirty = true; }
    void Upload(QOpenGLFunctions_3_3_Core& gl, const std::vector<float>& positions, const std::vector<float>& colors,
                const Vec3d& origin);
    // Vertices [first, first + count) of the last upload.
    void Draw(QOpenGLFunctions_3_3_Core& gl, GLenum mode, GLint first, GLsizei count) const;
    void Draw(QOpenGLFunctions_3_3_Core& gl, GLenum mode) const { Draw(gl, mode, 0, m_Count); }
    GLsizei Count() const { return m_Count; }
    void Release(QOpenGLFunctions_3_3_Core& gl);

private:
    GLuint m_Array = 0;
    GLuint m_Buffers[2] = {0, 0};
    GLsizei m_Count = 0;
    bool m_Dirty = true;
    Vec3d m_Origin;
};

// Doubles as xyz triples minus the origin, as floats.
std::vector<float> RelativeFloats(const std::vector<double>& xyz, const Vec3d& origin);

} // namespace korvane
