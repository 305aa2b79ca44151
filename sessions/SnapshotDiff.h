#pragma once

#include "core/StateSnapshot.h"

#include <QString>

namespace korvane {

// The first difference between a recorded and an observed snapshot.
struct SnapshotDiff {
    bool equal = true;
    QString fieldPath;
    QString recordedValue;
    QString observedValue;
};

SnapshotDiff MakeDiff(const QString& fieldPath, const QString& recorded, const QString& observed);
SnapshotDiff MakeNumberDiff(const QString& fieldPath, double recorded, double observed);

// The recorded side always comes first.
SnapshotDiff DiffGeometry(const GeometryDigest& recorded, const GeometryDigest& observed);
SnapshotDiff DiffCameraAndGeometry(const StateSnapshot& recorded, const StateSnapshot& observed);
SnapshotDiff DiffStateSnapshots(const StateSnapshot& recorded, const StateSnapshot& observed);

} // namespace korvane
