#include "converter/ConvertLasToOctree.h"
#include "octree/ClassCounts.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/TestRegistry.h"

#include <laszip/laszip_api.h>

#include <QtTest>

#include <algorithm>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace korvane;

namespace {

struct LasPoint {
    int32_t x = 0; // millimetres from the header offset
    int32_t y = 0;
    int32_t z = 0;
    uint16_t intensity = 0;
    uint8_t classification = 0;
    uint16_t rgb[3] = {};
};

constexpr double kOffset[3] = {500000.0, 4000000.0, 100.0};

// A LAS 1.2 point format 2 file (colour, classification) on a 1 mm grid.
bool WriteLas(const QString& path, const std::vector<LasPoint>& points)
{
    laszip_POINTER writer = nullptr;
    if (laszip_create(&writer) != 0)
        return false;
    laszip_header* header = nullptr;
    laszip_get_header_pointer(writer, &header);
    header->version_major = 1;
    header->version_minor = 2;
    header->header_size = 227;
    header->offset_to_point_data = 227;
    header->point_data_format = 2;
    header->point_data_record_length = 26;
    header->x_scale_factor = header->y_scale_factor = header->z_scale_factor = 0.001;
    header->x_offset = kOffset[0];
    header->y_offset = kOffset[1];
    header->z_offset = kOffset[2];
    double mins[3] = {1e300, 1e300, 1e300};
    double maxs[3] = {-1e300, -1e300, -1e300};
    for (const LasPoint& p : points) {
        const int32_t xyz[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            mins[k] = std::min(mins[k], kOffset[k] + xyz[k] * 0.001);
            maxs[k] = std::max(maxs[k], kOffset[k] + xyz[k] * 0.001);
        }
    }
    header->min_x = mins[0];
    header->min_y = mins[1];
    header->min_z = mins[2];
    header->max_x = maxs[0];
    header->max_y = maxs[1];
    header->max_z = maxs[2];
    header->number_of_point_records = laszip_U32(points.size());
    bool ok = laszip_open_writer(writer, path.toUtf8().constData(), 0) == 0;
    laszip_point* point = nullptr;
    laszip_get_point_pointer(writer, &point);
    for (size_t i = 0; ok && i < points.size(); ++i) {
        const LasPoint& p = points[i];
        point->X = p.x;
        point->Y = p.y;
        point->Z = p.z;
        point->intensity = p.intensity;
        point->classification = p.classification & 31;
        point->return_number = 1;
        point->number_of_returns = 1;
        for (int c = 0; c < 3; ++c)
            point->rgb[c] = p.rgb[c];
        ok = laszip_write_point(writer) == 0 && laszip_update_inventory(writer) == 0;
    }
    ok = laszip_close_writer(writer) == 0 && ok;
    laszip_destroy(writer);
    return ok;
}

using PointIndex = std::map<std::tuple<int32_t, int32_t, int32_t>, const LasPoint*>;

// The source point at a decoded position, which must lie on the source
// point's own millimetre to within a micrometre; a point moved by one step
// finds nothing.
const LasPoint* Find(const PointIndex& index, const double* position)
{
    int32_t cell[3];
    for (int k = 0; k < 3; ++k) {
        const double millimetres = (position[k] - kOffset[k]) * 1000.0;
        cell[k] = int32_t(std::lround(millimetres));
        if (std::abs(millimetres - cell[k]) > 1e-3)
            return nullptr;
    }
    const auto it = index.find({cell[0], cell[1], cell[2]});
    return it != index.end() ? it->second : nullptr;
}

} // namespace

// The converter's real output read back by the octree readers.
class ConverterOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void readsConvertedCloud()
    {
        QTemporaryDir dir;
        std::mt19937 random(7);
        std::vector<LasPoint> points(60000);
        PointIndex byPosition;
        uint64_t classes[256] = {};
        for (LasPoint& p : points) {
            do {
                p.x = int32_t(random() % 80000);
                p.y = int32_t(random() % 60000);
                p.z = int32_t(random() % 15000);
            } while (byPosition.contains({p.x, p.y, p.z}));
            p.intensity = uint16_t(random());
            p.classification = uint8_t(random() % 20);
            for (uint16_t& c : p.rgb)
                c = uint16_t((random() % 256) * 256);
            byPosition[{p.x, p.y, p.z}] = &p;
            ++classes[p.classification];
        }
        const QString las = dir.path() + "/site.las";
        QVERIFY(WriteLas(las, points));
        const std::string folder = (dir.path() + "/site_octree").toStdString();
        const std::string error = ConvertLasToOctree(las.toStdString(), folder, nullptr, {});
        QVERIFY2(error.empty(), error.c_str());

        OctreeMetadata metadata{};
        QCOMPARE(ReadOctreeMetadata(folder + "/metadata.json", metadata), Success);
        QCOMPARE(metadata.points, uint64_t(points.size()));
        OctreeHierarchy hierarchy;
        QCOMPARE(hierarchy.Load(folder + "/hierarchy.bin", metadata), Success);
        QVERIFY(hierarchy.Root());
        OctreeLoader loader(folder, &metadata);
        QCOMPARE(loader.Open(), int(Success));
        // The metadata holds the intensities' range; they decode to 0..1 over it.
        const int intensityIndex = metadata.AttributeIndex("intensity");
        QVERIFY(intensityIndex >= 0);
        const OctreeAttribute& intensity = metadata.attributes[size_t(intensityIndex)];
        QVERIFY(!intensity.min.empty() && !intensity.max.empty());
        const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), [](const LasPoint& a, const LasPoint& b) {
            return a.intensity < b.intensity;
        });
        QCOMPARE(intensity.min[0], double(lowest->intensity));
        QCOMPARE(intensity.max[0], double(highest->intensity));
        const auto stretched = [&](uint16_t value) {
            return float((value - intensity.min[0]) / (intensity.max[0] - intensity.min[0]));
        };

        // Every point comes back exactly once, with its attributes.
        uint64_t decoded = 0;
        int mismatches = 0;
        std::vector<const OctreeNode*> stack{hierarchy.Root()};
        std::set<const LasPoint*> seen;
        while (!stack.empty()) {
            const OctreeNode* node = stack.back();
            stack.pop_back();
            for (const OctreeNode* child : node->children) {
                if (child)
                    stack.push_back(child);
            }
            const NodeMeshDataPtr mesh = loader.LoadNode(*node);
            if (!mesh)
                continue;
            decoded += mesh->pointCount;
            for (size_t i = 0; i < mesh->pointCount; ++i) {
                const LasPoint* source = Find(byPosition, &mesh->positions[3 * i]);
                if (!source || !seen.insert(source).second || mesh->classifications[i] != source->classification
                    || mesh->colors[3 * i] != source->rgb[0] >> 8
                    || std::abs(mesh->intensities[i] - stretched(source->intensity)) > 1e-5f)
                    ++mismatches;
            }
        }
        QCOMPARE(mismatches, 0);
        QCOMPARE(decoded, uint64_t(points.size()));

        uint64_t counts[256] = {};
        QVERIFY(ScanOctreeClassCounts(metadata, folder, counts));
        QVERIFY(std::equal(counts, counts + 256, classes));
    }
};

KORVANE_TEST(ConverterOutputTest)
#include "ConverterOutputTest.moc"
