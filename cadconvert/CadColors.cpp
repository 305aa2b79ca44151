#include "cadconvert/CadColors.h"

#include <initializer_list>

namespace korvane {

namespace {

constexpr std::uint32_t kAciColors[16] = {
    0xFFCCCCCCu, 0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu, 0xFFFFFFFFu,
    0xFF808080u, 0xFFC0C0C0u, 0xFFFF0000u, 0xFFFFAAAAu, 0xFFBD0000u, 0xFFBD7E7Eu, 0xFF810000u, 0xFF815656u,
};

int Channel(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFFu);
}

} // namespace

std::uint32_t AciToArgb(int index)
{
    return index >= 0 && index < 16 ? kAciColors[index] : 0xFFCCCCCCu;
}

int NearestAciColor(std::uint32_t argb)
{
    int best = 1;
    long bestDistance = -1;
    for (int index = 1; index < 16; ++index) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            const long delta = Channel(argb, shift) - Channel(kAciColors[index], shift);
            distance += delta * delta;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace korvane
