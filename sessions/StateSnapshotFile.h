#pragma once

#include "core/StateSnapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QWidget;

namespace korvane {

// State snapshots as the JSON files of a bundle's state-snapshots folder.
// A failed read leaves `out` as it was; a failed write leaves the file.
bool WriteStateSnapshot(const QString& path, const StateSnapshot& snapshot, QString* error);
bool ReadStateSnapshot(const QString& path, StateSnapshot* out, QString* error);

QJsonObject SnapshotCameraToJson(const SnapshotCamera& camera);
bool ReadSnapshotCamera(const QJsonObject& object, SnapshotCamera* out);
bool ReadVec3(const QJsonValue& value, double out[3]);
QJsonArray Vec3ToJsonArray(const double xyz[3]);

// The widget as a PNG. On Linux a GL window inside it shows empty.
bool SaveWidgetScreenshot(QWidget* widget, const QString& path);

} // namespace korvane
