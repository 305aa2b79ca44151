#include "importers/SpzReader.h"

#include "importers/SampleValues.h"

#include <QFile>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace korvane::splat {

namespace {

constexpr std::uint32_t kMagic = 0x5053474E;
constexpr double kShC0 = 0.28209479177387814;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* p)
{
    return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32;
}

struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

GzFile OpenGz(const QString& path)
{
    return GzFile(gzopen(QFile::encodeName(path).constData(), "rb"));
}

// gzread takes an unsigned int count, so large arrays are read in pieces.
bool GzReadAll(gzFile_s* file, std::uint8_t* out, std::uint64_t size)
{
    while (size > 0) {
        const unsigned chunk = unsigned(std::min<std::uint64_t>(size, 1u << 30));
        if (gzread(file, out, chunk) != int(chunk))
            return false;
        out += chunk;
        size -= chunk;
    }
    return true;
}

double HalfToDouble(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    double value;
    if (exponent == 0)
        value = std::ldexp(double(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? HUGE_VAL : std::nan("");
    else
        value = std::ldexp(double(mantissa + 1024), exponent - 25);
    return (half & 0x8000) ? -value : value;
}

} // namespace

bool ReadSpzHeader(const QString& path, SpzHeader& header, QString& error)
{
    header = SpzHeader{};
    std::uint8_t bytes[32] = {};
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot open file: ") + path;
            return false;
        }
        header.gzip = probe.read(reinterpret_cast<char*>(bytes), 2) == 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
    }
    if (header.gzip) {
        GzFile file = OpenGz(path);
        if (!file) {
            error = QStringLiteral("Cannot open file: ") + path;
            return false;
        }
        if (gzread(file.get(), bytes, 16) != 16) {
            error = QStringLiteral("SPZ file is truncated (header).");
            return false;
        }
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot open file: ") + path;
            return false;
        }
        if (file.read(reinterpret_cast<char*>(bytes), 32) != 32) {
            error = QStringLiteral("SPZ file is truncated (header).");
            return false;
        }
    }
    if (Le32(bytes) != kMagic) {
        error = QStringLiteral("Not an SPZ file (missing NGSP magic).");
        return false;
    }
    header.version = Le32(bytes + 4);
    header.pointCount = Le32(bytes + 8);
    header.shDegree = bytes[12];
    header.fractionalBits = bytes[13];
    if (header.gzip) {
        if (header.version < 1 || header.version > 3) {
            error = QStringLiteral("Unsupported SPZ version %1 in a gzip container (expected 1\u20133).").arg(header.version);
            return false;
        }
        if (header.pointCount == 0) {
            error = QStringLiteral("SPZ file contains no splats.");
            return false;
        }
        return true;
    }
    if (header.version != 4) {
        error = QStringLiteral("Unsupported SPZ version %1 (supported: 1\u20133 gzip, 4 ZSTD).").arg(header.version);
        return false;
    }
    header.streamCount = bytes[15];
    header.streamTableOffset = Le32(bytes + 16);
    if (header.streamCount < 5) {
        error = QStringLiteral("SPZ file has too few streams.");
        return false;
    }
    if (header.pointCount == 0) {
        error = QStringLiteral("SPZ file contains no splats.");
        return false;
    }
    return true;
}

bool ReadSpzStreams(const QString& path, const SpzHeader& header, const std::uint64_t sizes[5],
                    std::vector<std::uint8_t> arrays[5], QString& error)
{
    if (header.gzip) {
        // A decompressed size can be checked only by reading, so the arrays
        // are at most the size a gzip stream can expand to from this file.
        const std::uint64_t fileSize = std::uint64_t(QFile(path).size());
        std::uint64_t total = 0;
        for (int i = 0; i < 5; ++i)
            total += sizes[i];
        if (total > fileSize * 1032 + 16) {
            error = QStringLiteral("SPZ file is truncated or corrupt (gzip data).");
            return false;
        }
        GzFile file = OpenGz(path);
        if (!file) {
            error = QStringLiteral("Cannot open file: ") + path;
            return false;
        }
        std::uint8_t skipped[16];
        if (gzread(file.get(), skipped, 16) != 16) {
            error = QStringLiteral("SPZ file is truncated or corrupt (gzip data).");
            return false;
        }
        for (int i = 0; i < 5; ++i) {
            arrays[i].resize(std::size_t(sizes[i]));
            if (!GzReadAll(file.get(), arrays[i].data(), sizes[i])) {
                error = QStringLiteral("SPZ file is truncated or corrupt (gzip data).");
                return false;
            }
        }
        return true;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open file: ") + path;
        return false;
    }
    std::vector<std::uint8_t> table(std::size_t(header.streamCount) * 16);
    if (!file.seek(header.streamTableOffset)
        || file.read(reinterpret_cast<char*>(table.data()), qint64(table.size())) != qint64(table.size())) {
        error = QStringLiteral("SPZ file is truncated (stream table).");
        return false;
    }
    std::uint64_t position = std::uint64_t(header.streamTableOffset) + table.size();
    const std::uint64_t fileSize = std::uint64_t(file.size());
    std::vector<std::uint8_t> compressed;
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t compressedSize = Le64(table.data() + i * 16);
        const std::uint64_t uncompressedSize = Le64(table.data() + i * 16 + 8);
        if (uncompressedSize != sizes[i]) {
            error = QStringLiteral("SPZ stream %1 has an unexpected size (%2 bytes, expected %3).")
                        .arg(i)
                        .arg(uncompressedSize)
                        .arg(sizes[i]);
            return false;
        }
        // Sizes from the table are checked against the file before allocating.
        if (position > fileSize || compressedSize > fileSize - position || !file.seek(qint64(position))) {
            error = QStringLiteral("SPZ file is truncated (stream %1).").arg(i);
            return false;
        }
        compressed.resize(std::size_t(compressedSize));
        if (file.read(reinterpret_cast<char*>(compressed.data()), qint64(compressedSize)) != qint64(compressedSize)) {
            error = QStringLiteral("SPZ file is truncated (stream %1).").arg(i);
            return false;
        }
        // A zstd block of at most 128 KiB takes at least four bytes, so no
        // stream expands more than 32768 times: larger claims are damage.
        if (sizes[i] > compressedSize * 32768 + 65536) {
            error = QStringLiteral("SPZ file is truncated (stream %1).").arg(i);
            return false;
        }
        const unsigned long long content = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
        if (content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR && content != sizes[i]) {
            error = QStringLiteral("SPZ stream %1 failed to decompress: size mismatch").arg(i);
            return false;
        }
        arrays[i].resize(std::size_t(sizes[i]));
        const std::size_t produced =
            ZSTD_decompress(arrays[i].data(), arrays[i].size(), compressed.data(), compressed.size());
        if (ZSTD_isError(produced)) {
            error = QStringLiteral("SPZ stream %1 failed to decompress: %2").arg(i).arg(ZSTD_getErrorName(produced));
            return false;
        }
        if (produced != sizes[i]) {
            error = QStringLiteral("SPZ stream %1 failed to decompress: size mismatch").arg(i);
            return false;
        }
        position += compressedSize;
    }
    return true;
}

void DecodeSmallestThree(const std::uint8_t bytes[4], double out[4])
{
    std::uint32_t c = Le32(bytes);
    const unsigned largest = c >> 30;
    double sum = 0.0;
    for (int index = 3; index >= 0; --index) {
        if (unsigned(index) == largest)
            continue;
        const std::uint32_t magnitude = c & 0x1FFu;
        const bool negative = (c >> 9) & 1u;
        double value = double(magnitude) * 0.7071067811865476 / 511.0;
        if (negative)
            value = -value;
        out[index] = value;
        sum += value * value;
        c >>= 10;
    }
    out[largest] = std::sqrt(std::max(0.0, 1.0 - sum));
}

bool ReadSpzInfo(const QString& path, ReaderInfo& info, QString& error)
{
    SpzHeader header;
    if (!ReadSpzHeader(path, header, error))
        return false;
    info.count = header.pointCount;
    info.hasColor = true;
    info.hasAlpha = true;
    return true;
}

bool StreamSpz(const QString& path, const PointCallback& callback, QString& error)
{
    SpzHeader header;
    if (!ReadSpzHeader(path, header, error))
        return false;
    const std::uint64_t n = header.pointCount;
    const bool halfPositions = header.gzip && header.version == 1;
    const bool packedRotation = header.version >= 3;
    const std::uint64_t sizes[5] = {halfPositions ? 6 * n : 9 * n, n, 3 * n, 3 * n, packedRotation ? 4 * n : 3 * n};
    std::vector<std::uint8_t> arrays[5];
    if (!ReadSpzStreams(path, header, sizes, arrays, error))
        return false;
    const std::vector<std::uint8_t>& positions = arrays[0];
    const std::vector<std::uint8_t>& alphas = arrays[1];
    const std::vector<std::uint8_t>& colours = arrays[2];
    const std::vector<std::uint8_t>& scales = arrays[3];
    const std::vector<std::uint8_t>& rotations = arrays[4];
    // Fractional bits of 32 or more would shift beyond any stored integer.
    const double fixedScale = std::ldexp(1.0, -int(std::min<std::uint8_t>(header.fractionalBits, 63)));

    OutPoint point;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t a = alphas[i];
        if (a < 26)
            continue;
        double p[3];
        for (int c = 0; c < 3; ++c) {
            if (halfPositions) {
                const std::uint8_t* h = positions.data() + i * 6 + c * 2;
                p[c] = HalfToDouble(std::uint16_t(h[0] | h[1] << 8));
            } else {
                const std::uint8_t* b = positions.data() + i * 9 + c * 3;
                std::int32_t v = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16);
                if (v & 0x800000)
                    v -= 0x1000000;
                p[c] = double(v) * fixedScale;
            }
        }
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        point = OutPoint{};
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
        std::uint16_t* channels[3] = {&point.red, &point.green, &point.blue};
        for (int c = 0; c < 3; ++c)
            *channels[c] = UnitToChannel(((colours[i * 3 + c] / 255.0 - 0.5) / 0.15) * kShC0 + 0.5);
        point.alpha = std::uint16_t(a * 257);
        double s[3];
        for (int c = 0; c < 3; ++c)
            s[c] = std::exp(scales[i * 3 + c] * 0.0625 - 10.0);
        point.maxScale = std::max({s[0], s[1], s[2]});
        double w, x, y, z;
        if (packedRotation) {
            double q[4];
            DecodeSmallestThree(rotations.data() + i * 4, q);
            x = q[0];
            y = q[1];
            z = q[2];
            w = q[3];
        } else {
            const std::uint8_t* r = rotations.data() + i * 3;
            x = r[0] / 127.5 - 1.0;
            y = r[1] / 127.5 - 1.0;
            z = r[2] / 127.5 - 1.0;
            w = std::sqrt(std::max(0.0, 1.0 - (x * x + y * y + z * z)));
        }
        SetCovariance(point, w, x, y, z, s[0], s[1], s[2]);
        // Y-up to Z-up: (x, y, z) -> (x, -z, y).
        const double py = point.y;
        point.y = -point.z;
        point.z = py;
        float* cv = point.covariance;
        const float xx = cv[0], xy = cv[1], xz = cv[2], yy = cv[3], yz = cv[4], zz = cv[5];
        cv[0] = xx;
        cv[1] = -xz;
        cv[2] = xy;
        cv[3] = zz;
        cv[4] = -yz;
        cv[5] = yy;
        callback(point);
    }
    return true;
}

} // namespace korvane::splat
