#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Distances beyond which data is taken to belong to another region, in
// metres: a new LAS/LAZ file is questioned beyond 50 km from the nearest
// cloud; clouds and banners use 100 km.
inline constexpr double kCrossRegionWarningM = 50000.0;
inline constexpr double kFarCloudM = 100000.0;

// One loaded entry as the far-data rules see it.
struct PlacedCloud {
    std::string id;
    QString name;
    double bounds[6] = {}; // min x, y, z, max x, y, z
};

void BoundsCentre(const double bounds[6], double centre[3]);
double CentreDistance(const double a[3], const double b[3]);

// The smallest distance from `centre` to the centre of one of `clouds`; none
// without clouds.
std::optional<double> NearestCloudDistance(const std::vector<PlacedCloud>& clouds, const double centre[3]);

// The clouds lying more than 100 km from the new one, in order; the new
// cloud itself is never among them.
std::vector<std::string> FarCloudsFrom(const std::vector<PlacedCloud>& clouds, const std::string& newId);

// The point files lying more than 100 km from the main cluster: each cloud
// is scored by the summed extents of the clouds within 100 km of it; the
// best (the earliest on a tie) is the anchor. Fewer than two clouds have no
// outlier; clouds without extent take no part.
std::vector<QString> FarRegionOutliers(const std::vector<PlacedCloud>& clouds);

} // namespace korvane
