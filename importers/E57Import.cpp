#include "importers/E57Import.h"

#include "importers/ImportGuard.h"
#include "importers/LasOutput.h"
#include "importers/SampleValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t kBatchSize = 1048576;

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool HasCartesian(const e57::Data3D& header)
{
    const auto& f = header.pointFields;
    return f.cartesianXField || f.cartesianYField || f.cartesianZField;
}

bool HasSpherical(const e57::Data3D& header)
{
    const auto& f = header.pointFields;
    return f.sphericalRangeField && f.sphericalAzimuthField && f.sphericalElevationField;
}

// The read buffers of one pass over one scan, zero-filled so that fields the
// scan lacks read as 0 (a missing invalid state leaves every point valid).
struct ScanBuffers {
    std::vector<double> x, y, z;
    std::vector<std::int8_t> invalid;
    std::vector<double> intensity;
    std::vector<std::uint16_t> red, green, blue;
    bool spherical = false;
    e57::Data3DPointsData_t bound;

    ScanBuffers(const e57::Data3D& header, bool wantAttributes)
        : x(kBatchSize), y(kBatchSize), z(kBatchSize), invalid(kBatchSize)
    {
        // Scans stored as range, azimuth and elevation only are converted
        // to Cartesian coordinates rather than dropped at the origin.
        spherical = !HasCartesian(header) && HasSpherical(header);
        if (spherical) {
            bound.sphericalRange = x.data();
            bound.sphericalAzimuth = y.data();
            bound.sphericalElevation = z.data();
            bound.sphericalInvalidState = invalid.data();
        } else {
            bound.cartesianX = x.data();
            bound.cartesianY = y.data();
            bound.cartesianZ = z.data();
            bound.cartesianInvalidState = invalid.data();
        }
        if (wantAttributes && header.pointFields.intensityField) {
            intensity.assign(kBatchSize, 0.0);
            bound.intensity = intensity.data();
        }
        if (wantAttributes && header.pointFields.colorRedField) {
            red.assign(kBatchSize, 0);
            green.assign(kBatchSize, 0);
            blue.assign(kBatchSize, 0);
            bound.colorRed = red.data();
            bound.colorGreen = green.data();
            bound.colorBlue = blue.data();
        }
    }

    void ToCartesian(std::size_t count)
    {
        if (!spherical)
            return;
        for (std::size_t i = 0; i < count; ++i) {
            const double range = x[i];
            const double azimuth = y[i];
            const double elevation = z[i];
            x[i] = range * std::cos(elevation) * std::cos(azimuth);
            y[i] = range * std::cos(elevation) * std::sin(azimuth);
            z[i] = range * std::sin(elevation);
        }
    }
};

struct Placement {
    RotationMatrix r;
    double t[3];

    explicit Placement(const e57::Data3D& header)
    {
        const auto& q = header.pose.rotation;
        r = QuaternionToRotationMatrix(q.w, q.x, q.y, q.z);
        t[0] = header.pose.translation.x;
        t[1] = header.pose.translation.y;
        t[2] = header.pose.translation.z;
    }

    void Apply(double x, double y, double z, double out[3]) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = r[row][0] * x + r[row][1] * y + r[row][2] * z + t[row];
    }
};

// Runs one pass over a scan, handing every valid point in world coordinates
// with its batch index to `visit`.
template <typename Visit>
bool ForEachValidPoint(e57::Reader& reader, std::int64_t scanIndex, const E57ScanInfo& info, bool wantAttributes,
                       QString& error, Visit visit)
{
    ScanBuffers buffers(info.header, wantAttributes);
    const Placement placement(info.header);
    e57::CompressedVectorReader points = reader.SetUpData3DPointsData(scanIndex, kBatchSize, buffers.bound);
    while (true) {
        const std::int64_t count = points.read();
        if (count < 0) {
            error = points.ErrorText();
            return false;
        }
        if (count == 0)
            break;
        buffers.ToCartesian(std::size_t(count));
        for (std::size_t i = 0; i < std::size_t(count); ++i) {
            if (buffers.invalid[i] != 0)
                continue;
            double world[3];
            placement.Apply(buffers.x[i], buffers.y[i], buffers.z[i], world);
            // A NaN coordinate would slip past the bounds and reach the LAS
            // quantisation; such a point has no place and counts as invalid.
            if (!std::isfinite(world[0]) || !std::isfinite(world[1]) || !std::isfinite(world[2]))
                continue;
            visit(world, buffers, i);
        }
    }
    points.close();
    return true;
}

} // namespace

RotationMatrix QuaternionToRotationMatrix(double w, double x, double y, double z)
{
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    if (!(length > 0.0))
        return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    w /= length;
    x /= length;
    y /= length;
    z /= length;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

bool ReadE57ScanBounds(e57::Reader& reader, std::int64_t scanIndex, const E57ScanInfo& info, E57Bounds& bounds,
                       QString& error)
{
    return ForEachValidPoint(reader, scanIndex, info, false, error,
                             [&bounds](const double* p, const ScanBuffers&, std::size_t) {
                                 bounds.minX = std::min(bounds.minX, p[0]);
                                 bounds.maxX = std::max(bounds.maxX, p[0]);
                                 bounds.minY = std::min(bounds.minY, p[1]);
                                 bounds.maxY = std::max(bounds.maxY, p[1]);
                                 bounds.minZ = std::min(bounds.minZ, p[2]);
                                 bounds.maxZ = std::max(bounds.maxZ, p[2]);
                                 ++bounds.count;
                             });
}

bool WriteE57ScanPoints(e57::Reader& reader, std::int64_t scanIndex, const E57ScanInfo& info, E57WriteState& state,
                        QString& error)
{
    const bool hasIntensity = info.header.pointFields.intensityField;
    const bool scanColor = info.header.pointFields.colorRedField;
    return ForEachValidPoint(
        reader, scanIndex, info, true, error, [&](const double* p, const ScanBuffers& buffers, std::size_t i) {
            if (state.failed)
                return;
            std::uint16_t intensity = 0;
            if (hasIntensity) {
                double value = buffers.intensity[i];
                if (info.intensityRange > 0.0)
                    value = (value - info.intensityMin) / info.intensityRange;
                intensity = UnitToChannel(value);
            }
            std::uint16_t rgb[3] = {0, 0, 0};
            if (state.hasColor && scanColor) {
                const std::uint16_t raw[3] = {buffers.red[i], buffers.green[i], buffers.blue[i]};
                for (int c = 0; c < 3; ++c)
                    rgb[c] = ClampToChannel(double(raw[c]) * info.colorScale);
            }
            if (!state.writer->Write(p[0], p[1], p[2], intensity, rgb[0], rgb[1], rgb[2], "Failed to write LAS point: ",
                                     &state.error))
                state.failed = true;
        });
}

namespace {

bool ConvertE57ToLasUnguarded(const QString& e57Path, const QString& lasPath, QString* error)
{
    e57::Reader reader(e57Path, e57::ReaderOptions{});
    if (!reader.IsOpen()) {
        SetError(error, reader.ErrorText().isEmpty() ? QStringLiteral("Failed to open E57 file: ") + e57Path
                                                     : QStringLiteral("E57 error: ") + reader.ErrorText());
        return false;
    }
    const std::int64_t scanCount = reader.GetData3DCount();
    if (scanCount < 1) {
        SetError(error, QStringLiteral("E57 file contains no Data3D scans: ") + e57Path);
        return false;
    }
    std::vector<E57ScanInfo> scans(static_cast<std::size_t>(scanCount));
    bool hasColor = false;
    for (std::int64_t i = 0; i < scanCount; ++i) {
        E57ScanInfo& info = scans[std::size_t(i)];
        reader.ReadData3D(i, info.header);
        const auto& limits = info.header.intensityLimits;
        if (limits.intensityMinimum < limits.intensityMaximum) {
            info.intensityMin = limits.intensityMinimum;
            info.intensityRange = limits.intensityMaximum - limits.intensityMinimum;
        }
        const double redMax = info.header.colorLimits.colorRedMaximum;
        info.colorScale = redMax > 0.0 ? 65535.0 / redMax : 257.0;
        hasColor = hasColor || info.header.pointFields.colorRedField;
    }

    E57Bounds bounds;
    bounds.minX = bounds.minY = bounds.minZ = std::numeric_limits<double>::max();
    bounds.maxX = bounds.maxY = bounds.maxZ = std::numeric_limits<double>::lowest();
    QString readError;
    for (std::int64_t i = 0; i < scanCount; ++i) {
        if (!ReadE57ScanBounds(reader, i, scans[std::size_t(i)], bounds, readError)) {
            SetError(error, QStringLiteral("E57 error: ") + readError);
            return false;
        }
    }
    if (bounds.count == 0) {
        SetError(error, QStringLiteral("E57 file contains no valid points: ") + e57Path);
        return false;
    }

    const LasPointBounds lasBounds = LasPointBounds::FromExtent(bounds, bounds.count);
    double scale = 0.001;
    if (!FitLasScale(0.001, lasBounds, e57Path, &scale, error))
        return false;
    LasPointWriter writer;
    if (!writer.Open(lasPath, MakeLasHeader(lasBounds, scale, hasColor), error))
        return false;

    E57WriteState state;
    state.writer = &writer;
    state.hasColor = hasColor;
    for (std::int64_t i = 0; i < scanCount && !state.failed; ++i) {
        if (!WriteE57ScanPoints(reader, i, scans[std::size_t(i)], state, readError)) {
            writer.Abort();
            SetError(error, QStringLiteral("E57 error: ") + readError);
            return false;
        }
    }
    if (state.failed) {
        SetError(error, state.error);
        writer.Abort();
        return false;
    }
    return writer.Close(error);
}

} // namespace

bool ConvertE57ToLas(const QString& e57Path, const QString& lasPath, QString* error)
{
    // The reader and the LAS writer release themselves when an exception
    // unwinds the conversion.
    return GuardImport(QStringLiteral("Error reading E57: %1: %2"), e57Path, error,
                       [&]() { return ConvertE57ToLasUnguarded(e57Path, lasPath, error); });
}

} // namespace korvane
