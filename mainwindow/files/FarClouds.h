#pragma once

#include <QString>

#include <map>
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

// The clouds the far rule hid, by the file whose load hid them, so that they
// can show again when that file leaves. A cloud the user shows or hides
// himself is his to keep: it leaves the record.
class FarHiddenClouds
{
public:
    void Add(const std::string& hiddenFor, const std::string& cloudId);
    // The cloud is no longer hidden by the rule alone (or is gone).
    void Forget(const std::string& cloudId);
    // The clouds hidden for the file, in the order hidden; they leave the record.
    std::vector<std::string> Take(const std::string& hiddenFor);
    // The file leaves: of the clouds hidden for it, those that lie far from
    // no cloud of `staying` (the ones shown without it), in the order
    // hidden. Any other one stays hidden, now for the first cloud of
    // `staying` it lies far from. `placed`: every loaded cloud.
    std::vector<std::string> Release(const std::string& leaving, const std::vector<PlacedCloud>& staying,
                                     const std::vector<PlacedCloud>& placed);
    void Clear() { m_HiddenFor.clear(); }

private:
    std::map<std::string, std::vector<std::string>> m_HiddenFor;
};

} // namespace korvane
