/*
 * Builds small LAS or LAZ test files through the LASzip C API, plus a seeded generator of distinct
 * random points to fill them. WriteLasFixture fills the LASzip header from the options and the
 * points' extent, declares any extra attributes, opens the writer and writes each FixturePoint in
 * turn. It then closes the file and, when asked, rewrites the stored bounds in place.
 * MakeRandomPoints gives repeatable inputs: the same seed and count always give the same points.
 */
#include "LasFixture.h"

#include <laszip/laszip_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <tuple>

namespace korvane::test {

bool WriteLasFixture(const QString& path, const FixtureOptions& options,
                     const std::vector<FixturePoint>& points, QString* error)
{
    // Stores the message only when the caller passed an error pointer, and yields false so every
    // failure path can return it directly.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    laszip_POINTER writer = nullptr;
    if (laszip_create(&writer) != 0)
        return fail(QStringLiteral("laszip_create failed"));
    laszip_header* header = nullptr;
    laszip_get_header_pointer(writer, &header);

    // The table below is indexed by pointFormat, so the format must be 0..7; formats 6 and up also
    // need the 1.4 header size and the 64-bit point count.
    const bool extended = options.pointFormat >= 6;
    static const int recordLengths[] = {20, 28, 26, 34, 57, 63, 30, 36};
    header->version_major = 1;
    header->version_minor = extended ? 4 : 2;
    header->header_size = extended ? 375 : 227;
    header->offset_to_point_data = header->header_size;
    header->point_data_format = static_cast<laszip_U8>(options.pointFormat);
    header->point_data_record_length = static_cast<laszip_U16>(recordLengths[options.pointFormat]);
    header->x_scale_factor = header->y_scale_factor = header->z_scale_factor = options.scale;

    // Starting at plus and minus infinity lets the first point set both bounds; an empty list is
    // reset to zeros below so no infinities reach the header.
    double mins[3] = {INFINITY, INFINITY, INFINITY};
    double maxs[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const FixturePoint& p : points) {
        const double xyz[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            mins[a] = std::min(mins[a], xyz[a]);
            maxs[a] = std::max(maxs[a], xyz[a]);
        }
    }
    if (points.empty()) {
        std::fill(mins, mins + 3, 0.0);
        std::fill(maxs, maxs + 3, 0.0);
    }
    // Offsets are the floored minimum of each axis, such as 500012.345 giving 500012. They are
    // taken before any headerBounds override, so they always follow the real points.
    header->x_offset = std::floor(mins[0]);
    header->y_offset = std::floor(mins[1]);
    header->z_offset = std::floor(mins[2]);
    if (options.headerBounds) {
        for (int a = 0; a < 3; ++a) {
            mins[a] = options.headerBounds->first[a];
            maxs[a] = options.headerBounds->second[a];
        }
    }
    header->min_x = mins[0];
    header->min_y = mins[1];
    header->min_z = mins[2];
    header->max_x = maxs[0];
    header->max_y = maxs[1];
    header->max_z = maxs[2];
    if (extended) {
        // For extended formats only the 64-bit count is used and the legacy 32-bit field is left
        // at zero.
        header->extended_number_of_point_records = points.size();
        header->number_of_point_records = 0;
    } else {
        header->number_of_point_records = static_cast<laszip_U32>(points.size());
    }
    for (const FixtureExtraAttribute& attribute : options.extraAttributes) {
        // lasDataType is 1-based and must be in 1..10, because the same value minus one indexes
        // the size table below.
        if (laszip_add_attribute(writer, static_cast<laszip_U32>(attribute.lasDataType - 1), attribute.name,
                                 "test attribute", 1.0, 0.0)
            != 0) {
            laszip_destroy(writer);
            return fail(QStringLiteral("laszip_add_attribute failed"));
        }
        static const int sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
        // Each declared attribute widens every record by its byte size, for example a type 9
        // attribute adds 4 bytes.
        header->point_data_record_length += static_cast<laszip_U16>(sizes[attribute.lasDataType - 1]);
    }
    // A chunk size is set only for compressed output and only when nonzero; zero keeps LASzip's
    // default.
    if (options.compressed && options.chunkSize != 0 && laszip_set_chunk_size(writer, options.chunkSize) != 0) {
        laszip_destroy(writer);
        return fail(QStringLiteral("laszip_set_chunk_size failed"));
    }
    if (laszip_open_writer(writer, path.toUtf8().constData(), options.compressed ? 1 : 0) != 0) {
        laszip_CHAR* message = nullptr;
        laszip_get_error(writer, &message);
        const QString text = QString::fromUtf8(message ? message : "unknown");
        laszip_destroy(writer);
        return fail(QStringLiteral("cannot open writer: %1").arg(text));
    }
    laszip_point* point = nullptr;
    laszip_get_point_pointer(writer, &point);
    for (const FixturePoint& p : points) {
        laszip_F64 xyz[3] = {p.x, p.y, p.z};
        laszip_set_coordinates(writer, xyz);
        point->intensity = p.intensity;
        // Legacy fields keep only their low bits, so a return number of 9 is stored as 1 and a
        // classification of 40 as 8.
        point->return_number = p.returnNumber & 7;
        point->number_of_returns = p.numberOfReturns & 7;
        point->classification = p.classification & 31;
        // The legacy scan angle is clamped to -90..90, while the extended field below receives the
        // unclamped value.
        point->scan_angle_rank = static_cast<laszip_I8>(std::clamp<int>(p.scanAngle, -90, 90));
        point->user_data = p.userData;
        point->point_source_ID = p.pointSourceId;
        point->gps_time = p.gpsTime;
        point->rgb[0] = p.red;
        point->rgb[1] = p.green;
        point->rgb[2] = p.blue;
        if (extended) {
            point->extended_classification = p.classification;
            point->extended_return_number = p.returnNumber & 15;
            point->extended_number_of_returns = p.numberOfReturns & 15;
            point->extended_scan_angle = p.scanAngle;
            point->extended_point_type = 1;
        }
        // Copies no more than the record holds; a shorter byte vector fills only the leading extra
        // bytes.
        if (!p.extraBytes.empty() && point->num_extra_bytes > 0)
            std::memcpy(point->extra_bytes, p.extraBytes.data(),
                        std::min<std::size_t>(p.extraBytes.size(), point->num_extra_bytes));
        // The inventory is updated after every point so the closing writer can store the counts
        // and bounds it gathered.
        if (laszip_write_point(writer) != 0 || laszip_update_inventory(writer) != 0) {
            laszip_close_writer(writer);
            laszip_destroy(writer);
            return fail(QStringLiteral("cannot write a point"));
        }
    }
    // The inventory rewrites the header bounds from the points; a fixture
    // with deliberately wrong bounds patches them back afterwards.
    const bool closed = laszip_close_writer(writer) == 0;
    laszip_destroy(writer);
    if (!closed)
        return fail(QStringLiteral("cannot close writer"));
    if (options.headerBounds) {
        std::FILE* file = std::fopen(path.toUtf8().constData(), "r+b");
        if (!file)
            return fail(QStringLiteral("cannot patch header"));
        // Writes the six saved bounds, each axis as max then min, as raw doubles starting at byte
        // 179. The file is already complete here, so a failure to reopen it returns false over a
        // valid file.
        const double values[6] = {maxs[0], mins[0], maxs[1], mins[1], maxs[2], mins[2]};
        std::fseek(file, 179, SEEK_SET);
        std::fwrite(values, sizeof(double), 6, file);
        std::fclose(file);
    }
    return true;
}

std::vector<FixturePoint> MakeRandomPoints(std::size_t count, std::uint32_t seed, double sizeX,
                                           double sizeY, double sizeZ, double originX,
                                           double originY, double originZ)
{
    std::mt19937 random(seed);
    // Each coordinate is drawn in [0, size) and rounded to an integer count of millimetres, so
    // 12.3456 becomes 12346 and then origin plus 12.346.
    std::uniform_real_distribution<double> ux(0.0, sizeX), uy(0.0, sizeY), uz(0.0, sizeZ);
    std::set<std::tuple<long long, long long, long long>> taken;
    std::vector<FixturePoint> points;
    points.reserve(count);
    while (points.size() < count) {
        FixturePoint p;
        const long long ix = std::llround(ux(random) * 1000.0);
        const long long iy = std::llround(uy(random) * 1000.0);
        const long long iz = std::llround(uz(random) * 1000.0);
        // A repeated millimetre cell is discarded and redrawn, so the loop only ends once count
        // distinct cells exist. Count must therefore stay below the number of cells in the box.
        if (!taken.insert({ix, iy, iz}).second)
            continue;
        p.x = originX + ix / 1000.0;
        p.y = originY + iy / 1000.0;
        p.z = originZ + iz / 1000.0;
        // One draw feeds several fields from different bits. Bits 16 and up give classification
        // mod 32, and the top byte gives a return number of 1..3.
        const std::uint32_t r = random();
        p.intensity = static_cast<std::uint16_t>(r & 0xFFFF);
        p.classification = static_cast<std::uint8_t>((r >> 16) % 32);
        p.red = static_cast<std::uint16_t>(random());
        p.green = static_cast<std::uint16_t>(random());
        p.blue = static_cast<std::uint16_t>(random());
        // GPS time follows output order, so the third accepted point gets 0.002 whatever draws
        // were rejected.
        p.gpsTime = static_cast<double>(points.size()) * 0.001;
        p.returnNumber = static_cast<std::uint8_t>(1 + (r >> 24) % 3);
        p.numberOfReturns = 3;
        p.userData = static_cast<std::uint8_t>(r >> 8);
        p.pointSourceId = static_cast<std::uint16_t>(r >> 4);
        points.push_back(std::move(p));
    }
    return points;
}

} // namespace korvane::test
