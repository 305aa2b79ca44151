#include "sessions/SnapshotDiff.h"

#include <cmath>
#include <optional>

namespace korvane {

namespace {

using MaybeDiff = std::optional<SnapshotDiff>;

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

MaybeDiff Texts(const QString& path, const QString& recorded, const QString& observed)
{
    if (recorded == observed)
        return std::nullopt;
    return MakeDiff(path, recorded, observed);
}

MaybeDiff Ints(const QString& path, qint64 recorded, qint64 observed)
{
    if (recorded == observed)
        return std::nullopt;
    return MakeDiff(path, QString::number(recorded), QString::number(observed));
}

MaybeDiff Bools(const QString& path, bool recorded, bool observed)
{
    if (recorded == observed)
        return std::nullopt;
    return MakeDiff(path, BoolText(recorded), BoolText(observed));
}

// A NaN on either side never counts as a difference.
MaybeDiff Doubles(const QString& path, double recorded, double observed, double tolerance)
{
    if (!(std::fabs(recorded - observed) > tolerance))
        return std::nullopt;
    return MakeNumberDiff(path, recorded, observed);
}

MaybeDiff Vectors(const QString& name, const double* recorded, const double* observed, double tolerance)
{
    for (int i = 0; i < 3; ++i) {
        if (MaybeDiff diff = Doubles(QStringLiteral("camera.%1[%2]").arg(name).arg(i), recorded[i], observed[i], tolerance))
            return diff;
    }
    return std::nullopt;
}

MaybeDiff Camera(const SnapshotCamera& recorded, const SnapshotCamera& observed)
{
    if (!recorded.IsSet())
        return std::nullopt;
    if (MaybeDiff diff = Vectors(QStringLiteral("position"), recorded.position, observed.position, 1e-6))
        return diff;
    if (MaybeDiff diff = Vectors(QStringLiteral("focalPoint"), recorded.focalPoint, observed.focalPoint, 1e-6))
        return diff;
    if (MaybeDiff diff = Vectors(QStringLiteral("viewUp"), recorded.viewUp, observed.viewUp, 1e-9))
        return diff;
    return Doubles(QStringLiteral("camera.viewAngleRad"), recorded.viewAngleRad, observed.viewAngleRad, 1e-9);
}

MaybeDiff Clouds(const QList<SnapshotCloud>& recorded, const QList<SnapshotCloud>& observed)
{
    if (MaybeDiff diff = Ints(QStringLiteral("clouds.length"), recorded.size(), observed.size()))
        return diff;
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        const SnapshotCloud& r = recorded[i];
        const SnapshotCloud& o = observed[i];
        const QString prefix = QStringLiteral("clouds[%1].").arg(i);
        if (MaybeDiff diff = Texts(prefix + QStringLiteral("cloudId"), r.cloudId, o.cloudId))
            return diff;
        if (MaybeDiff diff = Texts(prefix + QStringLiteral("sha256"), r.sha256, o.sha256))
            return diff;
        if (MaybeDiff diff = Texts(prefix + QStringLiteral("absolutePath"), r.absolutePath, o.absolutePath))
            return diff;
        if (MaybeDiff diff = Bools(prefix + QStringLiteral("visible"), r.visible, o.visible))
            return diff;
    }
    return std::nullopt;
}

MaybeDiff Schema(const QStringList& recorded, const QStringList& observed)
{
    if (MaybeDiff diff = Ints(QStringLiteral("attributeSchema.length"), recorded.size(), observed.size()))
        return diff;
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        if (MaybeDiff diff = Texts(QStringLiteral("attributeSchema[%1]").arg(i), recorded[i], observed[i]))
            return diff;
    }
    return std::nullopt;
}

MaybeDiff Layers(const QList<SnapshotLayer>& recorded, const QList<SnapshotLayer>& observed)
{
    if (MaybeDiff diff = Ints(QStringLiteral("layers.length"), recorded.size(), observed.size()))
        return diff;
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        const QString prefix = QStringLiteral("layers[%1].").arg(i);
        if (MaybeDiff diff = Ints(prefix + QStringLiteral("code"), recorded[i].code, observed[i].code))
            return diff;
        if (MaybeDiff diff = Texts(prefix + QStringLiteral("name"), recorded[i].name, observed[i].name))
            return diff;
        if (recorded[i].argb != observed[i].argb) {
            return MakeDiff(prefix + QStringLiteral("argb"), QString::number(recorded[i].argb, 16),
                            QString::number(observed[i].argb, 16));
        }
    }
    return std::nullopt;
}

MaybeDiff Stereo(const StateSnapshot& recorded, const StateSnapshot& observed)
{
    if (MaybeDiff diff = Bools(QStringLiteral("stereoMode"), recorded.stereoMode, observed.stereoMode))
        return diff;
    if (MaybeDiff diff = Ints(QStringLiteral("stereoModeIndex"), recorded.stereoModeIndex, observed.stereoModeIndex))
        return diff;
    if (recorded.stereoMode != (recorded.stereoModeIndex != 0)) {
        return MakeDiff(QStringLiteral("stereoModeIndex/stereoMode"),
                        QStringLiteral("index %1 with flag %2").arg(recorded.stereoModeIndex).arg(BoolText(recorded.stereoMode)),
                        QStringLiteral("a consistent index/flag pair"));
    }
    if (recorded.stereoMode)
        return Doubles(QStringLiteral("stereoCursorZ"), recorded.stereoCursorZ, observed.stereoCursorZ, 1e-9);
    return std::nullopt;
}

MaybeDiff Found(const SnapshotDiff& diff)
{
    return diff.equal ? std::nullopt : MaybeDiff(diff);
}

MaybeDiff FirstDifference(const StateSnapshot& r, const StateSnapshot& o)
{
    if (MaybeDiff diff = Clouds(r.clouds, o.clouds))
        return diff;
    if (MaybeDiff diff = Camera(r.camera, o.camera))
        return diff;
    if (MaybeDiff diff = Texts(QStringLiteral("armedTool"), r.armedTool, o.armedTool))
        return diff;
    if (MaybeDiff diff = Texts(QStringLiteral("selectedCloudId"), r.selectedCloudId, o.selectedCloudId))
        return diff;
    if (MaybeDiff diff = Ints(QStringLiteral("selectedIndex"), r.selectedIndex, o.selectedIndex))
        return diff;
    if (MaybeDiff diff = Texts(QStringLiteral("mode"), r.mode, o.mode))
        return diff;
    if (MaybeDiff diff = Texts(QStringLiteral("projectPath"), r.projectPath, o.projectPath))
        return diff;
    if (MaybeDiff diff = Bools(QStringLiteral("projectDirty"), r.projectDirty, o.projectDirty))
        return diff;
    if (MaybeDiff diff = Stereo(r, o))
        return diff;
    if (MaybeDiff diff = Schema(r.attributeSchema, o.attributeSchema))
        return diff;
    if (MaybeDiff diff = Layers(r.layers, o.layers))
        return diff;
    return Found(DiffGeometry(r.geometry, o.geometry));
}

} // namespace

SnapshotDiff MakeDiff(const QString& fieldPath, const QString& recorded, const QString& observed)
{
    return {false, fieldPath, recorded, observed};
}

SnapshotDiff MakeNumberDiff(const QString& fieldPath, double recorded, double observed)
{
    return MakeDiff(fieldPath, QString::number(recorded, 'g', 17), QString::number(observed, 'g', 17));
}

SnapshotDiff DiffGeometry(const GeometryDigest& recorded, const GeometryDigest& observed)
{
    if (!recorded.present)
        return {};
    const GeometryDigest seen = observed.present ? observed : GeometryDigest{};
    if (MaybeDiff diff = Ints(QStringLiteral("geometry.polylines"), recorded.polylines, seen.polylines))
        return *diff;
    if (MaybeDiff diff = Ints(QStringLiteral("geometry.polygons"), recorded.polygons, seen.polygons))
        return *diff;
    if (MaybeDiff diff = Ints(QStringLiteral("geometry.points"), recorded.points, seen.points))
        return *diff;
    if (recorded.sha256 != seen.sha256) {
        return MakeDiff(QStringLiteral("geometry.vertices"), QStringLiteral("as recorded"),
                        QStringLiteral("different (moved by more than 1 mm)"));
    }
    return {};
}

SnapshotDiff DiffCameraAndGeometry(const StateSnapshot& recorded, const StateSnapshot& observed)
{
    const SnapshotDiff geometry = DiffGeometry(recorded.geometry, observed.geometry);
    if (!geometry.equal)
        return geometry;
    return Camera(recorded.camera, observed.camera).value_or(SnapshotDiff{});
}

SnapshotDiff DiffStateSnapshots(const StateSnapshot& recorded, const StateSnapshot& observed)
{
    return FirstDifference(recorded, observed).value_or(SnapshotDiff{});
}

} // namespace korvane
