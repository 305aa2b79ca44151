#pragma once

#include <qopengl.h>

#include <cstdint>
#include <initializer_list>

class QOpenGLFunctions_3_3_Core;

namespace korvane {

// Fills one GL_ARRAY_BUFFER with sizeBytes of data. A non-zero name whose
// capacity suffices is overwritten in place (its storage kept); a larger
// upload gives it new storage of exactly sizeBytes; name 0 creates a buffer.
// Returns false when the driver reports GL_OUT_OF_MEMORY: the buffer (fresh or
// reused) is then deleted and name set to 0. Leaves the array buffer bound.
bool UploadArrayBuffer(QOpenGLFunctions_3_3_Core& gl, GLuint& name, std::uint64_t capacityBytes,
                       const void* data, std::uint64_t sizeBytes);

// Shrinks every non-zero buffer to 0 bytes and deletes it, then unbinds the
// array buffer. Shrinking first releases the storage at once on drivers that
// would otherwise keep it until the name is reused.
void DeleteArrayBuffers(QOpenGLFunctions_3_3_Core& gl, std::initializer_list<GLuint> names);

// Discards errors left by earlier calls so that the next check sees only its
// own.
void ClearGLErrors(QOpenGLFunctions_3_3_Core& gl);

} // namespace korvane
