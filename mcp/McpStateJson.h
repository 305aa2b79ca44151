/*
 * Declares the plain value structs the window fills with camera, cloud, layer and project state,
 * and the builders that turn them and pending edits into JSON. Defaults mark absent data:
 * hasCamera false means no camera, and a selection index of -1 means no selection.
 */
#pragma once

#include "core/PendingEdits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace korvane::mcp {

using Triple = std::array<double, 3>;

struct CameraInfo {
    Triple position{};
    Triple focalPoint{};
    Triple viewUp{};
    // Written out unchanged under the key viewAngleDegrees.
    double viewAngle = 30.0; // degrees
};

struct CloudInfo {
    QString kind; // "cad", "orthophoto" or "pointcloud"
    QString cloudId;
    QString filePath;
    bool visible = true;
    // The two corners are written as boundingBoxMin and boundingBoxMax, each a three-number array.
    Triple boxMin{};
    Triple boxMax{};
};

struct LayerInfo {
    int code = 0;
    QString name;
    QString colorHex; // "#rrggbb"
};

// What the "project.state" resource reports; the window fills it.
struct ProjectStateInfo {
    QString projectPath;
    bool projectDirty = false;
    // Reported as the mode whenever the window leaves this field unset.
    QString mode = QStringLiteral("view");
    QString armedTool;
    QString selectionCloudId;
    // -1 means no polyline is selected; any negative value makes BuildSelectionObject report no
    // selection.
    int selectionPolylineIndex = -1;
    CameraInfo camera;
    // BuildStateObject writes camera only when this is true. Otherwise the camera field's defaults
    // are never seen.
    bool hasCamera = false;
    std::vector<CloudInfo> clouds;
    std::vector<LayerInfo> layers;
    QStringList attributeSchema;
};

// The layer-map value of the geometry collection; only the name is written.
struct LayerStyle {
    std::string name;
    int typeMask = 0;
    unsigned int rgba = 0;
};

QJsonArray CoordinateToJson(double x, double y, double z);
QJsonArray CoordinatesToJson(const std::vector<double>& coords);
QJsonObject BuildCameraObject(const CameraInfo& camera);
QJsonObject BuildCloudObject(const CloudInfo& cloud);
QJsonObject BuildStateObject(const ProjectStateInfo& info);
QJsonObject BuildSelectionObject(const QString& cloudId, int polylineIndex);
QJsonObject FeatureProperties(int layerCode, int objectId, const std::vector<QString>& attributes,
                              const QString& kind, const QMap<int, LayerStyle>& layers);
QJsonObject MakeFeature(const QJsonObject& geometry, const QJsonObject& properties);
// GeoJSON-shaped, three-dimensional: points, polylines, polygons, rectangles.
QJsonObject BuildGeometryCollection(const PendingEdits& edits, const QMap<int, LayerStyle>& layers);

} // namespace korvane::mcp
