#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

namespace korvane {

namespace platform {
class RawMouseSource;
}

// Relative motion of every mouse-class device (a 3D trackball, a second
// mouse), each named with a stable id "product::path" ("#2", "#3", ... added
// when two devices would share one), tracked as devices come and go.
class TrackballInput : public QObject
{
    Q_OBJECT

public:
    // Uses the system's raw input for the running GUI platform.
    explicit TrackballInput(QObject* parent = nullptr);
    // Uses the given source (tests, other back ends).
    TrackballInput(std::unique_ptr<platform::RawMouseSource> source, QObject* parent = nullptr);
    ~TrackballInput() override;

    // True at once when running; otherwise starts the source, which reports
    // the present devices through deviceAdded. Call after connecting.
    bool Start();
    bool IsRunning() const;
    // (id, display name) in arrival order.
    QList<QPair<QString, QString>> ListDevices() const;

signals:
    void deviceAdded(const QString& id, const QString& productString);
    void deviceRemoved(const QString& id);
    void rawDelta(const QString& deviceId, int dx, int dy);

private:
    class Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace korvane
