#pragma once

#include <QString>
#include <qopengl.h>

#include <cstdint>

namespace korvane {

// Width of the splat textures: GL_MAX_TEXTURE_SIZE, at most 4096, at least 2.
int SplatTextureWidth(std::int64_t maxTextureSize);

// How many splats of a set fit the GPU: two texels each in a 2D texture of
// textureWidth x maxTextureSize, three texels each in the buffer texture of
// projected records. 64-bit throughout: limits of modern GPUs multiply past
// 32 bits.
std::uint64_t SplatCapacity(std::uint64_t count, int textureWidth, std::int64_t maxTextureSize,
                            std::int64_t maxTextureBufferSize);
QString SplatLimitMessage(std::uint64_t kept);

// Whether a sort must be requested for a camera: always the first time, then
// when it moved by more than 1e-6 (sum of absolute differences) or turned so
// that the directions' dot product falls below 0.999999.
bool SplatSortNeeded(bool requestedBefore, const double lastPosition[3], const double lastDirection[3],
                     const double position[3], const double direction[3]);

// Half resolution is worth trying only while the camera moves, once a
// full-resolution colour pass took at least the threshold, and for a
// viewport of at least 2 x 2 pixels.
bool WantHalfResolution(bool moving, double lastFullResolutionColourMs, double thresholdMs, int width, int height);

// Depth format of the half-resolution target matching the target it stands
// in for, so that depth can be blitted between them; 0 when none matches.
GLenum HalfResolutionDepthFormat(GLenum componentType, int depthBits, int stencilBits);

} // namespace korvane
