#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>

namespace korvane {

struct SnapshotCloud {
    QString cloudId;
    QString absolutePath;
    QString sha256;
    bool visible = true;

    bool operator==(const SnapshotCloud&) const = default;
};

struct SnapshotCamera {
    double position[3] = {0.0, 0.0, 0.0};
    double focalPoint[3] = {0.0, 0.0, 0.0};
    double viewUp[3] = {0.0, 0.0, 1.0};
    double viewAngleRad = 0.0;
    double clippingNear = 0.0;
    double clippingFar = 0.0;
    double aspectRatio = 1.0;

    // A camera left all zero was never captured and is not compared. A NaN
    // counts as set so that a broken capture is not mistaken for none.
    bool IsSet() const
    {
        const auto set = [](double v) { return v != 0.0 || std::isnan(v); };
        for (int i = 0; i < 3; ++i) {
            if (set(position[i]) || set(focalPoint[i]))
                return true;
        }
        return set(viewAngleRad);
    }

    bool operator==(const SnapshotCamera&) const = default;
};

struct SnapshotLayer {
    int code = 0;
    QString name;
    quint32 argb = 0;

    bool operator==(const SnapshotLayer&) const = default;
};

// Digest of all vector geometry over millimetre-rounded coordinates.
struct GeometryDigest {
    bool present = false;
    int polylines = 0;
    int polygons = 0;
    int points = 0;
    QString sha256;

    bool operator==(const GeometryDigest&) const = default;
};

// The application state captured at one event of a recorded session; replay
// compares a recorded one against a fresh capture.
struct StateSnapshot {
    qint64 ts = 0;
    int eventIndex = 0;
    QList<SnapshotCloud> clouds;
    SnapshotCamera camera;
    QString armedTool;
    QString selectedCloudId;
    int selectedIndex = -1;
    QString mode;
    int controlPanelTabIndex = -1;
    bool stereoMode = false;
    int stereoModeIndex = 0;
    double stereoCursorZ = 0.0;
    QString projectPath;
    bool projectDirty = false;
    QStringList attributeSchema;
    QList<SnapshotLayer> layers;
    GeometryDigest geometry;

    bool HasCameraOrGeometry() const { return camera.IsSet() || geometry.present; }

    bool operator==(const StateSnapshot&) const = default;
};

class IStateSnapshotProvider
{
public:
    virtual ~IStateSnapshotProvider() = default;
    virtual void Capture(StateSnapshot& out, int eventIndex) = 0;
};

} // namespace korvane
