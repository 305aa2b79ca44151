#include "viewport/StereoCursorZ.h"

#include <algorithm>

namespace korvane {

StereoCursorZ::StereoCursorZ(QObject* parent)
    : QObject(parent)
{
}

void StereoCursorZ::OnStereoEntered()
{
    SetZ(0.0);
}

void StereoCursorZ::OnStereoExited()
{
    // The height is kept so that returning to stereo through a snap or the
    // trackball continues from where the operator left it.
}

void StereoCursorZ::OnTrackballDelta(int dx, int /*dy*/)
{
    if (dx != 0)
        SetZ(m_Z + double(dx) * m_WorldPerCount);
}

void StereoCursorZ::OnSnapHit(double z)
{
    SetZ(z);
}

void StereoCursorZ::OnSensitivityChanged(double worldPerCount)
{
    // max() lets a NaN through; a NaN step would make the height NaN forever.
    m_WorldPerCount = worldPerCount >= 1e-6 ? worldPerCount : 1e-6;
}

void StereoCursorZ::SetZ(double z)
{
    if (z == m_Z)
        return;
    m_Z = z;
    emit cursorZChanged(z);
}

} // namespace korvane
