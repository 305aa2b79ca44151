#pragma once

#include "core/ProfileBand.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <vector>

namespace korvane {

// The arithmetic of the height-profile plot, kept free of widgets so that it
// can be checked exactly and reused by whatever paints the plot.

// Metres for a width-slider value: 0.1 m steps up to 10 m, whole metres beyond.
double ProfileWidthForSlider(int value);
// "1.00 m" below 10 m, "11 m" from 10 m on.
QString ProfileWidthLabel(double metres);

// Every s-th sample, s = ceil(n / cap), when there are more than cap.
std::vector<ProfileSample> ThinProfileSamples(const std::vector<ProfileSample>& samples, size_t cap = 50000);

// A round step (1, 2 or 5 times a power of ten) giving about n ticks over x.
double NiceTickStep(double x, int n);
// Decimals that show a tick step exactly, 0 to 3.
int TickDecimals(double step);

// Black on light backgrounds, white on dark ones.
QColor PlotTextColor(const QColor& background);

// A scroll bar over the visible window at a zoom: range 0..maximum.
struct PlotScrollRange {
    int maximum = 0;
    int pageStep = 1000;
    int singleStep = 100;
    int value = 0;
    bool enabled = false;
};
PlotScrollRange ProfileScrollRange(double zoom, double pan);

// Where the plot sits in a canvas of width x height pixels and which part of
// the band it shows. The frame runs from (FrameLeft, FrameTop) to
// (width - 8, height - 36).
struct PlotGeometry {
    static constexpr int FrameLeft = 54;
    static constexpr int FrameTop = 8;
    static constexpr int MinimumSize = 80;

    int width = 0;
    int height = 0;
    double length = 0.0;  // the band's XY length
    double dStart = 0.0;  // first visible distance
    double dSpan = 0.0;   // visible distance window
    double zLow = 0.0;    // padded lowest elevation
    double zSpan = 0.0;   // padded elevation span
    double zBottom = 0.0; // visible elevation window
    double zTop = 0.0;
    double zVisible = 0.0;

    // zMin > zMax means no samples: the elevation window is then [0, 0].
    static PlotGeometry Make(int width, int height, double length, double zoom, double panX, double panY,
                             double zMin, double zMax);

    bool Drawable() const { return width >= MinimumSize && height >= MinimumSize; }
    int FrameRight() const { return width - 8; }
    int FrameBottom() const { return height - 36; }
    int FrameWidth() const { return width - 62; }
    int FrameHeight() const { return height - 44; }
    bool InFrame(int x, int y) const
    {
        return x >= FrameLeft && x <= FrameRight() && y >= FrameTop && y <= FrameBottom();
    }
    int X(double distance) const { return int((distance - dStart) / dSpan * FrameWidth()) + FrameLeft; }
    int Y(double z) const { return FrameBottom() - int((z - zBottom) / zVisible * FrameHeight()); }
};

// Zoom and pan of the plot.
struct PlotView {
    double zoom = 1.0;
    double panX = 0.0;
    double panY = 0.0;
};

// The view after a wheel step of dy (120 per notch) at pixel (x, y), keeping
// the distance and elevation under the cursor in place. False when the event
// does not belong to the plot (outside the frame, no vertical delta, nothing
// drawn); then the view is unchanged.
bool WheelZoomProfile(const PlotGeometry& geometry, const PlotView& view, int x, int y, int dy, PlotView* out);

} // namespace korvane
