/*
 * Keeps one overlay's vertices in a vertex array with two float buffers. The first Upload creates
 * them, and each later one replaces their contents. Draw checks the requested range against the
 * last uploaded count. Release deletes the GL objects and marks the buffer dirty, so the next
 * Upload rebuilds them.
 */
#include "viewport/OverlayBuffer.h"

namespace korvane {

void OverlayBuffer::Upload(QOpenGLFunctions_3_3_Core& gl, const std::vector<float>& positions,
                           const std::vector<float>& colors, const Vec3d& origin)
{
    if (!m_Array) {
        gl.glGenVertexArrays(1, &m_Array);
        gl.glGenBuffers(2, m_Buffers);
        gl.glBindVertexArray(m_Array);
        for (GLuint attribute = 0; attribute < 2; ++attribute) {
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[attribute]);
            // The attribute layouts are recorded in the vertex array once; later uploads only
            // refill the same buffers, so these pointers stay valid.
            gl.glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        gl.glEnableVertexAttribArray(0);
    }
    gl.glBindVertexArray(m_Array);
    m_Count = GLsizei(positions.size() / 3);
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(m_Count) * 3 * sizeof(float)),
                    positions.empty() ? nullptr : positions.data(), GL_DYNAMIC_DRAW);
    // Only the first positions.size() colour floats are uploaded, so any extra colours are
    // ignored. Fewer colours than that disable attribute 1.
    if (!positions.empty() && colors.size() >= positions.size()) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[1]);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), colors.data(),
                        GL_DYNAMIC_DRAW);
        gl.glEnableVertexAttribArray(1);
    } else {
        gl.glDisableVertexAttribArray(1);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindVertexArray(0);
    m_Origin = origin;
    m_Dirty = false;
}

void OverlayBuffer::Draw(QOpenGLFunctions_3_3_Core& gl, GLenum mode, GLint first, GLsizei count) const
{
    // Nothing is drawn before the first upload or for a range that runs past the last upload's
    // count.
    if (!m_Array || count <= 0 || first < 0 || first + count > m_Count)
        return;
    gl.glBindVertexArray(m_Array);
    gl.glDrawArrays(mode, first, count);
    gl.glBindVertexArray(0);
}

void OverlayBuffer::Release(QOpenGLFunctions_3_3_Core& gl)
{
    if (m_Array)
        gl.glDeleteVertexArrays(1, &m_Array);
    if (m_Buffers[0])
        gl.glDeleteBuffers(2, m_Buffers);
    m_Array = 0;
    m_Buffers[0] = m_Buffers[1] = 0;
    m_Count = 0;
    m_Dirty = true;
}

std::vector<float> RelativeFloats(const std::vector<double>& xyz, const Vec3d& origin)
{
    std::vector<float> out;
    out.reserve(xyz.size() / 3 * 3);
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        out.insert(out.end(), {float(xyz[i] - origin.x), float(xyz[i + 1] - origin.y), float(xyz[i + 2] - origin.z)});
    return out;
}

} // namespace korvane
