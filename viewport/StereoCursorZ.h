#pragma once

#include <QObject>

namespace korvane {

// The height of the 3D cursor in the stereo modes: moved by trackball
// counts, set by snap hits, reset when stereo is entered.
class StereoCursorZ : public QObject
{
    Q_OBJECT

public:
    explicit StereoCursorZ(QObject* parent = nullptr);

    double Z() const { return m_Z; }
    double WorldPerCount() const { return m_WorldPerCount; }

public slots:
    void OnStereoEntered();
    void OnStereoExited();
    // Only the horizontal count moves the height.
    void OnTrackballDelta(int dx, int dy);
    void OnSnapHit(double z);
    // Never below 1e-6 world units a count.
    void OnSensitivityChanged(double worldPerCount);

signals:
    // Emitted on every change, never for the same value.
    void cursorZChanged(double z);

private:
    void SetZ(double z);

    double m_Z = 0.0;
    double m_WorldPerCount = 0.01;
};

} // namespace korvane
