#pragma once

#include <qopengl.h>

#include <cstdint>
#include <initializer_list>
#include <span>

class QOpenGLFunctions_3_3_Core;

namespace korvane {

// Fills one GL_ARRAY_BUFFER with sizeBytes of data. A non-zero name whose
// storage holds sizeBytes is overwritten in place (its storage kept); a larger
// upload gives it new storage of exactly sizeBytes; name 0 creates a buffer.
// capacityBytes is what the caller believes the buffer holds; the driver's
// own size is checked too, so a wrong belief costs an allocation, never a
// partial write. On return capacityBytes is the buffer's storage size.
// Returns false when the driver reports GL_OUT_OF_MEMORY: the buffer (fresh or
// reused) is then deleted, name and capacityBytes set to 0. Leaves the array
// buffer bound.
bool UploadArrayBuffer(QOpenGLFunctions_3_3_Core& gl, GLuint& name, std::uint64_t& capacityBytes,
                       const void* data, std::uint64_t sizeBytes);

// Bytes for a number of points, saturating instead of wrapping.
std::uint64_t BufferBytes(std::uint64_t points, std::uint64_t bytesPerPoint);

// Shrinks every non-zero buffer to 0 bytes and deletes it, then unbinds the
// array buffer. Shrinking first releases the storage at once on drivers that
// would otherwise keep it until the name is reused.
void DeleteArrayBuffers(QOpenGLFunctions_3_3_Core& gl, std::initializer_list<GLuint> names);
void DeleteArrayBuffers(QOpenGLFunctions_3_3_Core& gl, std::span<const GLuint> names);

} // namespace korvane
