#pragma once

#include "analysis/OctreeQuerySource.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"

#include <QPoint>

#include <set>
#include <vector>

namespace korvane {

class PointCloudGLWidget;

// The nearest polyline record of the visible shapefiles within `tolerancePx`
// of a viewport position, layers in `hiddenLayers` left out.
GuidePick PickGuideAt(const LoadedClouds& clouds, const PointCloudGLWidget& viewport, QPoint widgetPos,
                      float tolerancePx, const std::set<int>& hiddenLayers);

// Gives each source the colours its cloud has in the viewport: colour mode,
// class colours, elevation range and the classes shown.
void ColourProfileSources(std::vector<OctreeQuerySource>& sources, const LoadedClouds& clouds,
                          const PointCloudGLWidget* viewport);

} // namespace korvane
