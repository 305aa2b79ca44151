#include "viewport/GLBufferUpload.h"

#include "viewport/GlErrors.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

void Discard(QOpenGLFunctions_3_3_Core& gl, GLuint& name, std::uint64_t& capacityBytes)
{
    DeleteArrayBuffers(gl, {name});
    name = 0;
    capacityBytes = 0;
}

} // namespace

std::uint64_t BufferBytes(std::uint64_t points, std::uint64_t bytesPerPoint)
{
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    if (bytesPerPoint != 0 && points > kMax / bytesPerPoint)
        return kMax;
    return points * bytesPerPoint;
}

bool UploadArrayBuffer(QOpenGLFunctions_3_3_Core& gl, GLuint& name, std::uint64_t& capacityBytes, const void* data,
                       std::uint64_t sizeBytes)
{
    if (sizeBytes > std::uint64_t(std::numeric_limits<GLsizeiptr>::max())) {
        // Not even expressible to the driver: the same answer as a refusal.
        Discard(gl, name, capacityBytes);
        return false;
    }
    ClearGlErrors(gl);
    const auto size = GLsizeiptr(sizeBytes);
    if (name == 0)
        gl.glGenBuffers(1, &name);
    gl.glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint64 storage = 0;
    gl.glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &storage);
    const std::uint64_t held = std::min(capacityBytes, std::uint64_t(std::max<GLint64>(storage, 0)));
    if (sizeBytes <= held && sizeBytes > 0) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, size, data);
        capacityBytes = held;
    } else {
        gl.glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
        capacityBytes = sizeBytes;
    }
    if (TakeGlError(gl) != GL_OUT_OF_MEMORY)
        return true;
    // The storage is undefined now; a buffer that is kept would be drawn
    // with whatever it held before.
    Discard(gl, name, capacityBytes);
    return false;
}

void DeleteArrayBuffers(QOpenGLFunctions_3_3_Core& gl, std::initializer_list<GLuint> names)
{
    DeleteArrayBuffers(gl, std::span<const GLuint>(names.begin(), names.size()));
}

void DeleteArrayBuffers(QOpenGLFunctions_3_3_Core& gl, std::span<const GLuint> names)
{
    for (GLuint name : names) {
        if (name == 0)
            continue;
        gl.glBindBuffer(GL_ARRAY_BUFFER, name);
        gl.glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        gl.glDeleteBuffers(1, &name);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace korvane
