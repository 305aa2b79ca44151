#pragma once

#include "core/LineGeometry.h"
#include "viewport/PointCloudGLWidget.h"

#include <QColor>
#include <QString>

#include <vector>

namespace korvane {

class LayerTable;

using GeometryLabel = PointCloudGLWidget::AttributeLabel;

// The labels of one control-point file: its points (x, y, z each), their id
// texts (possibly fewer than the points), colour and pixel offset.
struct GcpLabelSet {
    const std::vector<double>* xyz = nullptr;
    const std::vector<QString>* names = nullptr;
    QColor color;
    int dx = 0;
};

// What the feature labels read of the project.
struct FeatureLabelSettings {
    QString pointAttribute;    // "$Z": the point's height
    QString polylineAttribute;
    QString polygonAttribute;
    const std::vector<QString>* schema = nullptr;
    const LayerTable* catalog = nullptr;
};

// Appends one label per control point for the mode (1 id, 2 z, 3 both).
void AppendGcpLabels(const GcpLabelSet& set, int mode, std::vector<GeometryLabel>& out);
// Appends the labels of one visible vector file's records: a point beside
// its vertex, a polyline beside its first vertex and at its centre, a polygon
// at its centre; in the layer's colour, else the style's, else white.
void AppendFeatureLabels(const LineGeometry& store, const FeatureLabelSettings& settings,
                         std::vector<GeometryLabel>& out);

} // namespace korvane
