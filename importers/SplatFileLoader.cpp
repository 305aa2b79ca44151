#include "importers/SplatFileLoader.h"

#include "importers/GltfReader.h"
#include "importers/ImportGuard.h"
#include "importers/LasOutput.h"
#include "importers/PlyReader.h"
#include "importers/SogReader.h"
#include "importers/SplatCache.h"
#include "importers/SplatFileReader.h"
#include "importers/SplatTransformFile.h"
#include "importers/SpzReader.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t kSampleCapacity = 1000000;

QString UnsupportedExtension(const QString& extension)
{
    return QStringLiteral("Unsupported file extension '.%1' (expected .ply, .splat, .spz, .sog, .gltf or .glb).")
        .arg(extension);
}

// Readers report damage through their result; allocation failures and
// library exceptions are turned into a message as well.
const QString kCannotRead = QStringLiteral("Cannot read %1: %2");

bool ReadPlyInfo(const QString& path, SplatFileInfo& out, QString& error)
{
    std::ifstream stream(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!stream) {
        error = QStringLiteral("Cannot open file: ") + path;
        return false;
    }
    splat::PlyHeader header;
    if (!splat::ParsePlyHeader(stream, header, error))
        return false;
    const splat::PlyElement& vertex = header.elements[std::size_t(header.vertexIndex)];
    const splat::PlyRoles roles = splat::MapPlyRoles(vertex);
    if (!splat::CheckPlyVertexElement(vertex, roles, error))
        return false;
    out.info.count = vertex.count;
    if (roles.IsGaussian()) {
        out.kind = 0;
        out.info.hasColor = true;
        out.info.hasAlpha = true;
    } else {
        out.kind = 1;
        out.info.hasColor = roles.red >= 0 && roles.green >= 0 && roles.blue >= 0;
        out.info.hasAlpha = roles.intensity >= 0;
    }
    return true;
}

double Quantile(std::vector<double>& values, double q)
{
    const std::size_t index = std::size_t(std::floor(q * double(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

struct SamplePoint {
    double x, y, z;
    bool hasCovariance;
    float trace;
};

} // namespace

bool BackgroundFilter::IsBackground(const splat::OutPoint& point) const
{
    if (!enabled)
        return false;
    const double dx = point.x - center[0];
    const double dy = point.y - center[1];
    const double dz = point.z - center[2];
    return dx * dx + dy * dy + dz * dz > maxDistanceSquared;
}

QString splat::LowerCaseExtension(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString component = path.mid(slash + 1);
    const qsizetype colon = component.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        component.truncate(colon);
    if (component == QLatin1String(".") || component == QLatin1String(".."))
        return {};
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    QString extension = component.mid(dot + 1);
    for (QChar& c : extension) {
        if (c.unicode() < 128)
            c = QChar(c.toLower());
    }
    return extension;
}

bool SplatFileLoader::ReadInfo(const QString& path, SplatFileInfo& out, QString* error)
{
    QString message;
    SplatFileInfo result;
    const QString extension = splat::LowerCaseExtension(path);
    const bool ok = GuardImport(kCannotRead, path, &message, [&]() {
        if (extension == QLatin1String("ply"))
            return ReadPlyInfo(path, result, message);
        if (extension == QLatin1String("splat")) {
            std::uint64_t size = 0;
            if (!splat::ReadSplatFileSize(path, size, message))
                return false;
            result.kind = 2;
            result.info = {size / 32, true, true};
            return true;
        }
        if (extension == QLatin1String("spz")) {
            result.kind = 3;
            return splat::ReadSpzInfo(path, result.info, message);
        }
        if (extension == QLatin1String("sog")) {
            result.kind = 4;
            return splat::ReadSogInfo(path, result.info, message);
        }
        if (extension == QLatin1String("gltf") || extension == QLatin1String("glb")) {
            result.kind = 5;
            return splat::ReadGltfInfo(path, result.info, message);
        }
        message = UnsupportedExtension(extension);
        return false;
    });
    if (!ok) {
        if (error)
            *error = message;
        return false;
    }
    out = result;
    return true;
}

bool SplatFileLoader::Stream(const QString& path, const splat::PointCallback& callback, QString& error)
{
    const QString extension = splat::LowerCaseExtension(path);
    return GuardImport(kCannotRead, path, &error, [&]() {
        if (extension == QLatin1String("ply"))
            return splat::StreamPly(path, callback, error);
        if (extension == QLatin1String("splat"))
            return splat::StreamSplatFile(path, callback, error);
        if (extension == QLatin1String("spz"))
            return splat::StreamSpz(path, callback, error);
        if (extension == QLatin1String("sog"))
            return splat::StreamSog(path, callback, error);
        if (extension == QLatin1String("gltf") || extension == QLatin1String("glb"))
            return splat::StreamGltf(path, callback, error);
        error = UnsupportedExtension(extension);
        return false;
    });
}

bool SplatFileLoader::HasSplats(const QString& path)
{
    SplatFileInfo info;
    return ReadInfo(path, info, nullptr) && info.kind != 1 && info.kind != 5;
}

bool BuildFilter(const QString& path, BackgroundFilter& filter, float& covarianceScale, QString& error)
{
    std::mt19937_64 random(24301);
    std::vector<SamplePoint> sample;
    sample.reserve(kSampleCapacity);
    std::uint64_t n = 0;
    const bool streamed = SplatFileLoader::Stream(
        path,
        [&](const splat::OutPoint& point) {
            ++n;
            const SamplePoint entry{point.x, point.y, point.z, point.hasCovariance,
                                    point.covariance[0] + point.covariance[3] + point.covariance[5]};
            if (sample.size() < kSampleCapacity) {
                sample.push_back(entry);
                return;
            }
            const std::uint64_t j = random() % n;
            if (j < kSampleCapacity)
                sample[std::size_t(j)] = entry;
        },
        error);
    if (!streamed)
        return false;

    filter = BackgroundFilter{};
    covarianceScale = 1.0f;
    std::vector<double> values;
    values.reserve(sample.size());
    for (const SamplePoint& point : sample) {
        if (point.hasCovariance)
            values.push_back(double(point.trace) / 3.0);
    }
    if (!values.empty()) {
        const double median = Quantile(values, 0.5);
        if (median > 0.0 && std::isfinite(median))
            covarianceScale = float(1.0 / median);
    }
    if (n > 999) {
        for (int axis = 0; axis < 3; ++axis) {
            values.clear();
            for (const SamplePoint& point : sample)
                values.push_back(axis == 0 ? point.x : axis == 1 ? point.y : point.z);
            filter.center[axis] = Quantile(values, 0.5);
        }
        values.clear();
        for (const SamplePoint& point : sample)
            values.push_back(std::sqrt((point.x - filter.center[0]) * (point.x - filter.center[0])
                                       + (point.y - filter.center[1]) * (point.y - filter.center[1])
                                       + (point.z - filter.center[2]) * (point.z - filter.center[2])));
        const double radius = 3.0 * Quantile(values, 0.95);
        filter.maxDistanceSquared = radius * radius;
        filter.enabled = radius > 0.0;
    }
    return true;
}

bool SplatFileLoader::Convert(const QString& in, const QString& outLas, QString* error, SplatConvertStats* stats,
                              const QString& splatCachePath, const SplatTransform& transform)
{
    QString message;
    auto fail = [&]() {
        if (error)
            *error = message;
        return false;
    };
    SplatFileInfo info;
    if (!ReadInfo(in, info, &message))
        return fail();
    const bool splatKind = info.kind != 1 && info.kind != 5;
    BackgroundFilter filter;
    float covarianceScale = 1.0f;
    if (splatKind && !BuildFilter(in, filter, covarianceScale, message))
        return fail();
    const bool wantCache = splatKind && !splatCachePath.isEmpty();
    const bool wantLas = !outLas.isEmpty();

    std::uint64_t kept = 0;
    std::uint64_t removed = 0;
    double minimum[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::max()};
    double maximum[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                         std::numeric_limits<double>::lowest()};
    const bool measured = Stream(
        in,
        [&](const splat::OutPoint& point) {
            if (filter.IsBackground(point)) {
                ++removed;
                return;
            }
            const double p[3] = {point.x, point.y, point.z};
            for (int i = 0; i < 3; ++i) {
                minimum[i] = std::min(minimum[i], p[i]);
                maximum[i] = std::max(maximum[i], p[i]);
            }
            ++kept;
        },
        message);
    if (!measured)
        return fail();
    if (kept == 0) {
        message = QStringLiteral("File contains no points to import (all splats transparent or invalid): ") + in;
        return fail();
    }

    double center[3];
    double target[3];
    const double factor = transform.factor > 0.0 ? transform.factor : 1.0;
    LasPointBounds bounds;
    for (int i = 0; i < 3; ++i) {
        center[i] = (minimum[i] + maximum[i]) / 2.0;
        target[i] = transform.hasTarget ? transform.target[i] : center[i];
        bounds.min[i] = (minimum[i] - center[i]) * factor + target[i];
        bounds.max[i] = (maximum[i] - center[i]) * factor + target[i];
    }
    bounds.count = kept;
    const double extent = std::max({bounds.max[0] - bounds.min[0], bounds.max[1] - bounds.min[1],
                                    bounds.max[2] - bounds.min[2]});
    // The splat grid is fine for small captures; a wide cloud gets the
    // coarser grid its 32-bit integers need.
    double scale = SplatLasScale(extent);
    if (!FitLasScale(scale, bounds, in, &scale, &message))
        return fail();
    const LasOutputHeader header = MakeLasHeader(bounds, scale, info.info.hasColor);

    LasPointWriter writer;
    if (wantLas && !writer.Open(outLas, header, &message))
        return fail();
    SplatCacheWriter cache;
    if (wantCache) {
        const float scaledCovariance = float(double(covarianceScale) / (factor * factor));
        if (!cache.Open(splatCachePath, kept, header.offset, scaledCovariance, message)) {
            if (wantLas) {
                writer.Abort();
                QFile::remove(outLas);
            }
            return fail();
        }
    }

    bool writeFailed = false;
    QString writeMessage;
    const bool written = Stream(
        in,
        [&](const splat::OutPoint& source) {
            if (writeFailed || filter.IsBackground(source))
                return;
            splat::OutPoint point = source;
            point.x = (source.x - center[0]) * factor + target[0];
            point.y = (source.y - center[1]) * factor + target[1];
            point.z = (source.z - center[2]) * factor + target[2];
            point.maxScale = source.maxScale * factor;
            if (point.hasCovariance) {
                for (float& value : point.covariance)
                    value = float(double(value) * factor * factor);
            }
            if (wantCache)
                cache.Add(point);
            if (wantLas
                && !writer.Write(point.x, point.y, point.z, point.alpha, point.red, point.green, point.blue,
                                 "Failed to write LAS point: ", &writeMessage))
                writeFailed = true;
        },
        message);
    // The first failure wins: a failed write stops using the stream's points.
    if (writeFailed)
        message = writeMessage;
    bool ok = written && !writeFailed;
    if (wantLas) {
        QString closeMessage;
        if (!writer.Close(&closeMessage) && ok) {
            message = closeMessage;
            ok = false;
        }
    }
    if (wantCache) {
        QString finishMessage;
        if (!cache.Finish(finishMessage) && ok) {
            message = finishMessage;
            ok = false;
        }
    }
    if (!ok) {
        if (wantLas)
            QFile::remove(outLas);
        if (wantCache)
            QFile::remove(splatCachePath);
        return fail();
    }
    if (stats) {
        stats->pointsKept = kept;
        stats->backgroundRemoved = removed;
        std::copy(center, center + 3, stats->center);
    }
    return true;
}

bool SplatFileLoader::TransformMatches(const QString& folder, const SplatTransform& requested)
{
    SplatTransform stored;
    double center[3];
    if (!ReadSplatTransform(folder, stored, center))
        return requested.factor == 1.0 && !requested.hasTarget;
    if (stored.factor != requested.factor || stored.hasTarget != requested.hasTarget)
        return false;
    if (!stored.hasTarget)
        return true;
    return stored.target[0] == requested.target[0] && stored.target[1] == requested.target[1]
           && stored.target[2] == requested.target[2];
}

} // namespace korvane
