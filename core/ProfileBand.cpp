#include "core/ProfileBand.h"

#include <cmath>

namespace korvane {

namespace {

const int kProfileBandMetaType = qRegisterMetaType<ProfileBand>("korvane::ProfileBand");

} // namespace

double ProfileBand::Length() const
{
    return std::hypot(endX - startX, endY - startY);
}

bool ProfileBand::IsValid() const
{
    return Length() >= 1e-6;
}

double ProfileBand::DistanceAlong(double x, double y) const
{
    const double length = Length();
    if (length < 1e-6)
        return 0.0;
    return ((x - startX) * (endX - startX) + (y - startY) * (endY - startY)) / length;
}

bool ProfileBand::Contains(double x, double y) const
{
    const double length = Length();
    if (length < 1e-6)
        return false;
    const double ux = (endX - startX) / length;
    const double uy = (endY - startY) / length;
    const double along = (x - startX) * ux + (y - startY) * uy;
    const double across = -uy * (x - startX) + ux * (y - startY);
    return along >= 0.0 && along <= length && std::abs(across) <= width / 2.0;
}

} // namespace korvane
