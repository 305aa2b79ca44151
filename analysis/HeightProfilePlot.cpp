/*
 * Pure arithmetic for the height-profile plot: the width-slider scale, sample thinning, tick
 * steps, text contrast, scroll-bar ranges, the mapping between pixels and the visible distance and
 * elevation window, and zooming with the wheel about the cursor. PlotGeometry::Make turns a zoom
 * and two pans, each 0..1, into that window. WheelZoomProfile inverts the same formulas to find
 * new pans, so the two must change together. No state is kept between calls.
 */
#include "analysis/HeightProfilePlot.h"

#include <algorithm>
#include <cmath>

namespace korvane {

double ProfileWidthForSlider(int value)
{
    // Both branches give 10 m at value 100, and 101 gives 11 m, so the scale is continuous: 0.1 m
    // per step, then 1 m per step.
    return value <= 100 ? value * 0.1 : double(value - 90);
}

QString ProfileWidthLabel(double metres)
{
    return QStringLiteral("%1 m").arg(metres, 0, 'f', metres < 10.0 ? 2 : 0);
}

std::vector<ProfileSample> ThinProfileSamples(const std::vector<ProfileSample>& samples, size_t cap)
{
    const size_t n = samples.size();
    if (cap == 0 || n <= cap)
        return samples;
    // Ceiling division: n = 120,000 and cap 50,000 give step 3, keeping indices 0, 3, 6…, which is
    // 40,000 samples and never more than cap.
    const size_t step = (n + cap - 1) / cap;
    std::vector<ProfileSample> kept;
    kept.reserve((n + step - 1) / step);
    for (size_t i = 0; i < n; i += step)
        kept.push_back(samples[i]);
    return kept;
}

double NiceTickStep(double x, int n)
{
    if (x <= 0.0 || n < 1)
        return 1.0;
    // Example: x = 37, n = 6 gives x/n ≈ 6.17, base 1, m 6.17, so the step is 5. For x = 250, n =
    // 5, base is 10 and m is 5, so the step is 50.
    const double base = std::pow(10.0, std::floor(std::log10(x / n)));
    const double m = x / (n * base);
    if (m < 1.5)
        return base;
    if (m < 3.0)
        return 2.0 * base;
    if (m < 7.0)
        return 5.0 * base;
    return 10.0 * base;
}

int TickDecimals(double step)
{
    if (step <= 0.0)
        return 1;
    // The 1e-9 stops exact powers of ten from gaining a digit through rounding. Step 0.1 gives 1
    // decimal, 0.05 gives 2, and 10 is clamped to 0.
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 3);
}

QColor PlotTextColor(const QColor& background)
{
    const double luminance = 0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

PlotScrollRange ProfileScrollRange(double zoom, double pan)
{
    PlotScrollRange range;
    // The bar works on a fixed 0..1000 scale. At zoom 4 the page is 250, the maximum 750 and the
    // single step 25, and pan 0.5 gives value 375. At zoom 1 the maximum is 0 and the bar is
    // disabled.
    range.pageStep = std::clamp(int(1000.0 / std::max(zoom, 1.0)), 1, 1000);
    range.maximum = 1000 - range.pageStep;
    range.singleStep = std::max(1, range.pageStep / 10);
    range.value = int(range.maximum * pan);
    range.enabled = range.maximum > 0;
    return range;
}

PlotGeometry PlotGeometry::Make(int width, int height, double length, double zoom, double panX, double panY,
                                double zMin, double zMax)
{
    PlotGeometry g;
    g.width = width;
    g.height = height;
    g.length = length;
    g.dSpan = length / zoom;
    g.dStart = (length - g.dSpan) * panX;
    // With no samples the window collapses to [0, 0]. The 1e-6 floor on the pad keeps zSpan, and
    // so zVisible, above zero.
    if (zMin > zMax)
        zMin = zMax = 0.0;
    const double pad = 0.05 * std::max(1e-6, zMax - zMin);
    g.zLow = zMin - pad;
    g.zSpan = zMax + pad - g.zLow;
    g.zVisible = g.zSpan / zoom;
    // panY runs downward: 0 shows the top of the elevation range and 1 shows its bottom, matching
    // a vertical scroll bar.
    g.zBottom = g.zLow + (1.0 - panY) * (g.zSpan - g.zVisible);
    g.zTop = g.zBottom + g.zVisible;
    return g;
}

bool WheelZoomProfile(const PlotGeometry& g, const PlotView& view, int x, int y, int dy, PlotView* out)
{
    if (!g.Drawable() || !g.InFrame(x, y) || !(g.length > 0.0) || dy == 0)
        return false;
    PlotView next = view;
    // At 120 per notch, one notch multiplies the zoom by 1.5 or divides it by 1.5, clamped to
    // 1..100.
    const double zoom = std::clamp(view.zoom * std::pow(1.5, dy / 120.0), 1.0, 100.0);
    if (std::abs(zoom - view.zoom) >= 1e-9) {
        const double length = g.length;
        const double fx = double(x - PlotGeometry::FrameLeft) / std::max(1, g.FrameWidth());
        // dc is the distance under the cursor in the old window. The new panX is solved so that
        // the same fraction fx of the new window falls on dc.
        const double dc = (length - length / view.zoom) * view.panX + fx * length / view.zoom;
        next.panX = std::clamp((dc - fx * length / zoom) / std::max(1e-12, length - length / zoom), 0.0, 1.0);

        const double fy = double(y - PlotGeometry::FrameTop) / std::max(1, g.FrameHeight());
        const double span = g.zSpan;
        // Elevation is handled the same way, measured down from the old window's top, then turned
        // into a bottom edge and back into the inverted panY.
        const double top = g.zLow + (1.0 - view.panY) * (span - span / view.zoom) + span / view.zoom;
        const double zc = top - fy * span / view.zoom;
        const double bottom = zc + fy * span / zoom - span / zoom;
        next.panY = 1.0 - std::clamp((bottom - g.zLow) / std::max(1e-12, span - span / zoom), 0.0, 1.0);
        next.zoom = zoom;
        if (zoom <= 1.0)
            next.panX = next.panY = 0.0;
    }
    *out = next;
    return true;
}

} // namespace korvane
