#include "project/ClassificationPalette.h"

#include "core/DefaultClassColors.h"

namespace korvane {

ClassificationPalette DefaultClassificationPalette()
{
    static constexpr auto kColors = DefaultClassColors();
    ClassificationPalette palette;
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = QColor(kColors[i].r, kColors[i].g, kColors[i].b);
    return palette;
}

} // namespace korvane
