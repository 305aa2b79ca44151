#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace korvane::test {

// Stands in for the main window's replay slots: records each call.
class FakeMainWindow : public QWidget
{
    Q_OBJECT

public:
    FakeMainWindow() { setObjectName(QStringLiteral("MainWindow")); }

    QStringList calls;

public slots:
    void ReplayOpenProject(const QString& path) { calls << QStringLiteral("open ") + path; }
    void ReplayAddLasFile(const QString& path) { calls << QStringLiteral("add ") + path; }
    void ReplaySaveProject() { calls << QStringLiteral("save"); }
    void ReplayFenceRenamed(const QString& id, const QString& name) { calls << QStringLiteral("fence %1 %2").arg(id, name); }
    void ReplayFileRemoved(const QString& id) { calls << QStringLiteral("remove ") + id; }
    void ReplayNavigateToCloud(const QString& id) { calls << QStringLiteral("navigate ") + id; }
    void ReplayResetCameraToCloud(const QString& id) { calls << QStringLiteral("reset ") + id; }
};

// Stands in for the viewport window's cursor slots.
class FakeViewport : public QWidget
{
    Q_OBJECT

public:
    bool cursorValid = false;
    QList<QVariantMap> restored;
    QList<double> stereoZ;

    Q_INVOKABLE bool IsCursor3DValid() const { return cursorValid; }

public slots:
    void SetCursorFromReplay(QVariantMap rec) { restored << rec; }
    void SetStereoCursorZFromReplay(double z) { stereoZ << z; }
};

} // namespace korvane::test
