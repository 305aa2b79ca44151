/*
 * Geometry for the far-data rules. Each bounds array is min x, y, z then max x, y, z; it is
 * reduced to its centre, and centres are compared by straight-line distance against kFarCloudM.
 * FarCloudsFrom measures every cloud against one new cloud. FarRegionOutliers picks the heaviest
 * cluster as an anchor and reports what lies beyond it. FarHiddenClouds records which file's load
 * hid which cloud, so that Release can show those clouds again or hand them to another file.
 */
#include "mainwindow/files/FarClouds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

namespace {

// Sum of the three axis spans, not a volume. Bounds {0,0,0, 10,20,5} give 10 + 20 + 5 = 35, so a
// flat or thin cloud still has an extent.
double Extent(const double bounds[6])
{
    return std::abs(bounds[3] - bounds[0]) + std::abs(bounds[4] - bounds[1]) + std::abs(bounds[5] - bounds[2]);
}

} // namespace

void BoundsCentre(const double bounds[6], double centre[3])
{
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = (bounds[axis] + bounds[axis + 3]) * 0.5;
}

double CentreDistance(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::optional<double> NearestCloudDistance(const std::vector<PlacedCloud>& clouds, const double centre[3])
{
    std::optional<double> nearest;
    for (const PlacedCloud& cloud : clouds) {
        double other[3];
        BoundsCentre(cloud.bounds, other);
        const double distance = CentreDistance(centre, other);
        // The first cloud always sets the result, so an empty list is the only way to get none.
        if (!nearest || distance < *nearest)
            nearest = distance;
    }
    return nearest;
}

std::vector<std::string> FarCloudsFrom(const std::vector<PlacedCloud>& clouds, const std::string& newId)
{
    std::vector<std::string> far;
    const PlacedCloud* added = nullptr;
    for (const PlacedCloud& cloud : clouds) {
        // There is no break here. If the id occurs more than once, the last match is the
        // reference, and the loop below skips every entry with that id.
        if (cloud.id == newId)
            added = &cloud;
    }
    if (!added)
        return far;
    double reference[3];
    BoundsCentre(added->bounds, reference);
    for (const PlacedCloud& cloud : clouds) {
        if (cloud.id == newId)
            continue;
        double centre[3];
        BoundsCentre(cloud.bounds, centre);
        // The comparison is strict, so a centre exactly 100 km away is not far.
        if (CentreDistance(centre, reference) > kFarCloudM)
            far.push_back(cloud.id);
    }
    return far;
}

std::vector<QString> FarRegionOutliers(const std::vector<PlacedCloud>& clouds)
{
    std::vector<const PlacedCloud*> candidates;
    for (const PlacedCloud& cloud : clouds) {
        // Clouds with no extent, such as a single point, neither add to scores nor become
        // outliers.
        if (Extent(cloud.bounds) > 1e-9)
            candidates.push_back(&cloud);
    }
    std::vector<QString> outliers;
    if (candidates.size() < 2)
        return outliers;
    std::vector<std::array<double, 3>> centres(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        BoundsCentre(candidates[i]->bounds, centres[i].data());
    std::size_t anchor = 0;
    double bestScore = -1.0;
    // A cloud's score includes its own extent, since its distance to itself is zero. Example: A at
    // the origin and B 50 km away, extent 10 each, and C 300 km away with extent 100 score 20, 20
    // and 100. C becomes the anchor, and A and B are reported. The strict > keeps the earliest
    // cloud on a tie.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        double score = 0.0;
        for (std::size_t j = 0; j < candidates.size(); ++j) {
            if (CentreDistance(centres[i].data(), centres[j].data()) <= kFarCloudM)
                score += Extent(candidates[j]->bounds);
        }
        if (score > bestScore) {
            bestScore = score;
            anchor = i;
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (CentreDistance(centres[i].data(), centres[anchor].data()) > kFarCloudM)
            outliers.push_back(candidates[i]->name);
    }
    return outliers;
}

void FarHiddenClouds::Add(const std::string& hiddenFor, const std::string& cloudId)
{
    // A cloud is recorded under one file at most, so hiding it again for another file moves it
    // there.
    Forget(cloudId);
    m_HiddenFor[hiddenFor].push_back(cloudId);
}

void FarHiddenClouds::Forget(const std::string& cloudId)
{
    for (auto it = m_HiddenFor.begin(); it != m_HiddenFor.end();) {
        std::erase(it->second, cloudId);
        // Lists that become empty are erased, so Take and Release only find files that still hide
        // something.
        it = it->second.empty() ? m_HiddenFor.erase(it) : std::next(it);
    }
}

std::vector<std::string> FarHiddenClouds::Take(const std::string& hiddenFor)
{
    const auto it = m_HiddenFor.find(hiddenFor);
    if (it == m_HiddenFor.end())
        return {};
    std::vector<std::string> clouds = std::move(it->second);
    m_HiddenFor.erase(it);
    return clouds;
}

std::vector<std::string> FarHiddenClouds::Release(const std::string& leaving, const std::vector<PlacedCloud>& staying,
                                                  const std::vector<PlacedCloud>& placed)
{
    std::vector<std::string> released;
    for (const std::string& id : Take(leaving)) {
        const auto cloud =
            std::find_if(placed.begin(), placed.end(), [&id](const PlacedCloud& p) { return p.id == id; });
        // A cloud that is no longer loaded is dropped, because Take has already removed it from
        // the record.
        if (cloud == placed.end())
            continue;
        // FarCloudsFrom skips the cloud by its id, so only its distance to the staying clouds
        // counts. If any of them are far, the first one in staying order takes the cloud over.
        std::vector<PlacedCloud> around = staying;
        around.push_back(*cloud);
        const std::vector<std::string> far = FarCloudsFrom(around, id);
        if (far.empty())
            released.push_back(id);
        else
            Add(far.front(), id);
    }
    return released;
}

} // namespace korvane
