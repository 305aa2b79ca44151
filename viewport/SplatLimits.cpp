/*
 * Turns GPU limits and camera state into decisions for the splat renderer: the texture width, how
 * many splats fit, whether a new sort is needed, whether to draw at half resolution, and which
 * depth format matches the main target. Each function reads only its arguments and touches no GL
 * state.
 */
#include "viewport/SplatLimits.h"

#include <algorithm>
#include <cmath>

namespace korvane {

int SplatTextureWidth(std::int64_t maxTextureSize)
{
    return int(std::clamp<std::int64_t>(maxTextureSize, 2, 4096));
}

std::uint64_t SplatCapacity(std::uint64_t count, int textureWidth, std::int64_t maxTextureSize,
                            std::int64_t maxTextureBufferSize)
{
    // A negative limit counts as 0, so nothing fits. Example: a buffer limit of 134217728 texels
    // gives 134217728 / 3 = 44739242 splats.
    const std::uint64_t byBuffer = std::uint64_t(std::max<std::int64_t>(maxTextureBufferSize, 0)) / 3;
    // Example: width 4096 and a maximum size of 16384 give 4096 * 16384 / 2 = 33554432 splats; the
    // smallest of the three limits wins.
    const std::uint64_t byTexture =
        std::uint64_t(std::max(textureWidth, 0)) * std::uint64_t(std::max<std::int64_t>(maxTextureSize, 0)) / 2;
    return std::min({byBuffer, byTexture, count});
}

QString SplatLimitMessage(std::uint64_t kept)
{
    return QStringLiteral("Splat cloud limited to %1 splats by the GPU's texture limits.").arg(kept);
}

bool SplatSortNeeded(bool requestedBefore, const double lastPosition[3], const double lastDirection[3],
                     const double position[3], const double direction[3])
{
    if (!requestedBefore)
        return true;
    const double moved = std::abs(position[0] - lastPosition[0]) + std::abs(position[1] - lastPosition[1]) +
                         std::abs(position[2] - lastPosition[2]);
    const double dot = direction[0] * lastDirection[0] + direction[1] * lastDirection[1] +
                       direction[2] * lastDirection[2];
    // Both tests are tolerances. A shift of 5e-7 on each of two axes sums to exactly 1e-6, which
    // is not more than the limit, so it alone requests no sort.
    return moved > 1e-6 || dot < 0.999999;
}

bool WantHalfResolution(bool moving, double lastFullResolutionColourMs, double thresholdMs, int width, int height)
{
    return moving && lastFullResolutionColourMs >= thresholdMs && width >= 2 && height >= 2;
}

GLenum HalfResolutionDepthFormat(GLenum componentType, int depthBits, int stencilBits)
{
    // A float depth buffer needs a float format; otherwise a blit between the two targets would
    // not match.
    if (componentType == GL_FLOAT)
        return stencilBits > 0 ? GL_DEPTH32F_STENCIL8 : GL_DEPTH_COMPONENT32F;
    switch (depthBits) {
    case 24:
        return stencilBits > 0 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    case 16:
        return GL_DEPTH_COMPONENT16;
    case 32:
        return GL_DEPTH_COMPONENT32;
    default:
        // Any other depth width has no matching format here.
        return 0;
    }
}

} // namespace korvane
