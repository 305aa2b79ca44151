#include "SurveyGenerator.h"

#include <laszip/laszip_api.h>

#include <cmath>
#include <random>

namespace korvane::bench {
namespace {

constexpr double kDensity = 20.0;   // points per square metre
constexpr double kStripWidth = 50.0; // metres per flight line

double Terrain(double x, double y)
{
    return 150.0 + 12.0 * std::sin(x / 170.0) + 7.0 * std::cos(y / 95.0) + 2.0 * std::sin((x + y) / 23.0);
}

struct Building {
    double x0, y0, x1, y1, height;
};

struct Tree {
    double x, y, radius, height;
};

// Deterministic features of the 50 m cell (cx, cy).
void CellFeatures(std::int64_t cx, std::int64_t cy, Building* building, bool* hasBuilding, Tree trees[6],
                  int* treeCount)
{
    std::mt19937 random(static_cast<std::uint32_t>(cx * 73856093 ^ cy * 19349663));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    *hasBuilding = unit(random) < 0.35;
    const double ox = cx * kStripWidth, oy = cy * kStripWidth;
    const double w = 10.0 + 15.0 * unit(random), d = 8.0 + 12.0 * unit(random);
    const double bx = ox + 5.0 + unit(random) * (40.0 - w), by = oy + 5.0 + unit(random) * (40.0 - d);
    *building = {bx, by, bx + w, by + d, 6.0 + 14.0 * unit(random)};
    *treeCount = static_cast<int>(unit(random) * 6.0);
    for (int i = 0; i < *treeCount; ++i)
        trees[i] = {ox + unit(random) * 50.0, oy + unit(random) * 50.0, 2.0 + 3.0 * unit(random), 6.0 + 12.0 * unit(random)};
}

} // namespace

double SurveySide(std::uint64_t points)
{
    return std::max(100.0, std::sqrt(double(points) / kDensity));
}

bool WriteSurvey(const QString& path, std::uint64_t points, bool compressed, QString* error, double shiftX,
                 double shiftY)
{
    laszip_POINTER writer = nullptr;
    laszip_create(&writer);
    laszip_header* header = nullptr;
    laszip_get_header_pointer(writer, &header);
    const double side = SurveySide(points);
    const double originX = 400000.0 + shiftX, originY = 5200000.0 + shiftY;
    header->version_major = 1;
    header->version_minor = 2;
    header->header_size = 227;
    header->offset_to_point_data = 227;
    header->point_data_format = 3;
    header->point_data_record_length = 34;
    header->x_scale_factor = header->y_scale_factor = header->z_scale_factor = 0.001;
    header->x_offset = originX;
    header->y_offset = originY;
    header->z_offset = 0.0;
    if (laszip_open_writer(writer, path.toUtf8().constData(), compressed ? 1 : 0) != 0) {
        *error = "cannot create " + path;
        laszip_destroy(writer);
        return false;
    }
    laszip_point* point = nullptr;
    laszip_get_point_pointer(writer, &point);
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::int64_t strips = static_cast<std::int64_t>(std::ceil(side / kStripWidth));
    const std::uint64_t perStrip = points / strips + 1;
    std::uint64_t written = 0;
    double gpsTime = 0.0;
    for (std::int64_t strip = 0; strip < strips && written < points; ++strip) {
        const double stripY = strip * kStripWidth;
        for (std::uint64_t i = 0; i < perStrip && written < points; ++i, ++written) {
            // Along the flight line, sweeping across the strip.
            const double x = (double(i) / perStrip) * side;
            const double y = stripY + unit(random) * kStripWidth;
            const std::int64_t cx = static_cast<std::int64_t>(x / kStripWidth);
            const std::int64_t cy = strip;
            Building building{};
            bool hasBuilding = false;
            Tree trees[6];
            int treeCount = 0;
            CellFeatures(cx, cy, &building, &hasBuilding, trees, &treeCount);
            double z = Terrain(x, y) + 0.03 * (unit(random) - 0.5);
            std::uint8_t classification = 2;
            std::uint16_t r = 120, g = 100, b = 80;
            if (hasBuilding && x >= building.x0 && x <= building.x1 && y >= building.y0 && y <= building.y1) {
                const double ground = Terrain(building.x0, building.y0);
                const bool wall = unit(random) < 0.15;
                z = wall ? ground + unit(random) * building.height : ground + building.height + 0.02 * unit(random);
                classification = 6;
                r = 170, g = 60, b = 50;
            } else {
                for (int t = 0; t < treeCount; ++t) {
                    const double dx = x - trees[t].x, dy = y - trees[t].y;
                    const double q = (dx * dx + dy * dy) / (trees[t].radius * trees[t].radius);
                    if (q < 1.0 && unit(random) < 0.8) {
                        z = Terrain(trees[t].x, trees[t].y) + trees[t].height * (0.6 + 0.4 * std::sqrt(1.0 - q) * unit(random));
                        classification = 5;
                        r = 40, g = 130, b = 40;
                        break;
                    }
                }
            }
            laszip_F64 xyz[3] = {originX + x, originY + y, z};
            laszip_set_coordinates(writer, xyz);
            point->intensity = static_cast<std::uint16_t>(200 + 3000 * unit(random));
            point->return_number = 1;
            point->number_of_returns = classification == 5 ? 2 : 1;
            point->classification = classification;
            point->point_source_ID = static_cast<std::uint16_t>(strip);
            point->gps_time = gpsTime;
            gpsTime += 1e-5;
            point->rgb[0] = static_cast<std::uint16_t>(r * 257);
            point->rgb[1] = static_cast<std::uint16_t>(g * 257);
            point->rgb[2] = static_cast<std::uint16_t>(b * 257);
            if (laszip_write_point(writer) != 0 || laszip_update_inventory(writer) != 0) {
                *error = "cannot write " + path;
                laszip_close_writer(writer);
                laszip_destroy(writer);
                return false;
            }
        }
    }
    const bool ok = laszip_close_writer(writer) == 0;
    laszip_destroy(writer);
    if (!ok)
        *error = "cannot close " + path;
    return ok;
}

} // namespace korvane::bench
