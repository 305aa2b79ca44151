#pragma once

#include "core/Vec3d.h"

#include <QMetaType>
#include <QString>

#include <array>
#include <string>

namespace korvane {

enum class GcpShape : int { Circle = 0, Triangle = 1, Rhombus = 2 };
enum class GcpLabelMode : int { None = 0, Id = 1, Z = 2, IdAndZ = 3 };

// Role of a data file in the project.
enum ProjectFileRole : int { kRoleData = 0, kRoleControlPoints = 1 };

// One data file of the project. Optional groups carry a has-flag; their values
// mean something only while it is set.
struct ProjectFileEntry {
    std::string id;        // UUID text without braces
    std::string path;      // relative to the project folder when inside it
    std::string localName; // file name with suffix
    std::string format;    // lower-case suffix
    bool visible = true;
    int role = kRoleData;
    int colorMode = -1;

    bool hasCamera = false;
    Vec3d position{};
    Vec3d focalPoint{};
    Vec3d viewUp{0.0, 0.0, 1.0};
    double viewAngle = 30.0;

    bool hasOrthoZOverride = false;
    double orthoZOverride = 0.0;
    // An orthophoto's opacity in percent, 0 to 100.
    int orthoOpacity = 100;

    bool hasElevationRange = false;
    double elevationMin = 0.0;
    double elevationMax = 0.0;

    bool hasLayerCode = false;
    int layerCode = -1;

    int gcpSize = 3;
    GcpShape gcpShape = GcpShape::Circle;

    int splatScale = 1;
    bool hasSplatTarget = false;
    Vec3d splatTarget{};

    bool hasTextColumns = false;
    int xColumn = -1;
    int yColumn = -1;
    int zColumn = -1;
    int idColumn = -1;

    std::string shapeSetId;

    friend bool operator==(const ProjectFileEntry&, const ProjectFileEntry&) = default;
};

// A trio of slot shapefiles; its members are the file entries naming its id.
struct ProjectShapeSet {
    std::string id;
    QString name;

    friend bool operator==(const ProjectShapeSet&, const ProjectShapeSet&) = default;
};

struct ProjectFence {
    std::string id;
    QString name;
    std::array<double, 8> footprint{}; // x, y of four corners in order
    double bottomZ = 0.0;
    double topZ = 0.0;
    bool enabled = true;
    bool boxVisible = true;

    friend bool operator==(const ProjectFence&, const ProjectFence&) = default;
};

struct ProjectCamera {
    Vec3d position{0.0, 100.0, 0.0};
    Vec3d focalPoint{};
    Vec3d viewUp{0.0, 0.0, 1.0};
    double viewAngle = 30.0;
    double clipNear = 0.1;
    double clipFar = 10000.0;
    bool orthographic = false;

    friend bool operator==(const ProjectCamera&, const ProjectCamera&) = default;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::GcpShape)
Q_DECLARE_METATYPE(korvane::GcpLabelMode)
