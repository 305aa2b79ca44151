#include "importers/SogReader.h"

#include "importers/SampleValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <webp/decode.h>

#include <algorithm>
#include <cmath>

namespace korvane::splat {

namespace {

constexpr double kShC0 = 0.28209479177387814;

QString FirstName(const QJsonArray& files)
{
    return files.isEmpty() ? QString() : files.at(0).toString();
}

} // namespace

bool ReadSogMeta(const ZipArchive& archive, SogMeta& meta, QString& error)
{
    std::vector<std::uint8_t> bytes;
    QString zipError;
    if (!ReadZipEntry(archive, QByteArrayLiteral("meta.json"), bytes, zipError)) {
        error = QStringLiteral("Not a SOG archive: ") + zipError;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), &parseError);
    if (!document.isObject()) {
        error = QStringLiteral("SOG meta.json is not valid JSON: ") + parseError.errorString();
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    const int versionNumber = version.isDouble() ? version.toInt(1) : 1;
    if (versionNumber != 2) {
        error = QStringLiteral("Unsupported SOG version %1 (supported: 2).").arg(versionNumber);
        return false;
    }
    const double count = root.value(QStringLiteral("count")).toDouble(0.0);
    const QJsonObject means = root.value(QStringLiteral("means")).toObject();
    const QJsonArray mins = means.value(QStringLiteral("mins")).toArray();
    const QJsonArray maxs = means.value(QStringLiteral("maxs")).toArray();
    const QJsonArray meansFiles = means.value(QStringLiteral("files")).toArray();
    const QJsonObject sh0 = root.value(QStringLiteral("sh0")).toObject();
    const QJsonArray sh0Codebook = sh0.value(QStringLiteral("codebook")).toArray();
    const QJsonArray sh0Files = sh0.value(QStringLiteral("files")).toArray();
    // A count that is not a positive whole number below 2^53 cannot name pixels.
    const bool countOk = count >= 1.0 && count < 9007199254740992.0;
    if (!countOk || mins.size() != 3 || maxs.size() != 3 || meansFiles.size() < 2 || sh0Files.isEmpty()
        || sh0Codebook.size() != 256) {
        error = QStringLiteral("SOG meta.json is missing count, means or sh0 data.");
        return false;
    }
    meta = SogMeta{};
    meta.count = std::uint64_t(count);
    for (int i = 0; i < 3; ++i) {
        meta.mins[i] = mins.at(i).toDouble(0.0);
        meta.maxs[i] = maxs.at(i).toDouble(0.0);
    }
    meta.meansLowFile = meansFiles.at(0).toString();
    meta.meansHighFile = meansFiles.at(1).toString();
    meta.sh0File = sh0Files.at(0).toString();
    for (const QJsonValue& entry : sh0Codebook)
        meta.sh0Codebook.push_back(entry.toDouble(0.0));
    const QJsonObject scales = root.value(QStringLiteral("scales")).toObject();
    const QJsonArray scalesCodebook = scales.value(QStringLiteral("codebook")).toArray();
    const QJsonArray scalesFiles = scales.value(QStringLiteral("files")).toArray();
    meta.quatsFile = FirstName(root.value(QStringLiteral("quats")).toObject().value(QStringLiteral("files")).toArray());
    if (scalesCodebook.size() == 256 && !scalesFiles.isEmpty()) {
        meta.scalesFile = FirstName(scalesFiles);
        for (const QJsonValue& entry : scalesCodebook)
            meta.scalesCodebook.push_back(entry.toDouble(0.0));
    }
    return true;
}

bool DecodeSogImage(const ZipArchive& archive, const QString& name, SogImage& image, QString& error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadZipEntry(archive, name.toUtf8(), bytes, error))
        return false;
    int width = 0;
    int height = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (!pixels) {
        error = QStringLiteral("Failed to decode WebP image '%1'.").arg(name);
        return false;
    }
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
    WebPFree(pixels);
    return true;
}

bool ReadSogInfo(const QString& path, ReaderInfo& info, QString& error)
{
    ZipArchive archive;
    if (!OpenZipArchive(archive, path, error))
        return false;
    SogMeta meta;
    if (!ReadSogMeta(archive, meta, error))
        return false;
    info.count = meta.count;
    info.hasColor = true;
    info.hasAlpha = true;
    return true;
}

bool StreamSog(const QString& path, const PointCallback& callback, QString& error)
{
    ZipArchive archive;
    if (!OpenZipArchive(archive, path, error))
        return false;
    SogMeta meta;
    if (!ReadSogMeta(archive, meta, error))
        return false;
    SogImage low, high, sh0, scales, quats;
    if (!DecodeSogImage(archive, meta.meansLowFile, low, error) || !DecodeSogImage(archive, meta.meansHighFile, high, error)
        || !DecodeSogImage(archive, meta.sh0File, sh0, error))
        return false;
    const bool hasScales = !meta.scalesFile.isEmpty();
    const bool hasQuats = !meta.quatsFile.isEmpty();
    if ((hasScales && !DecodeSogImage(archive, meta.scalesFile, scales, error))
        || (hasQuats && !DecodeSogImage(archive, meta.quatsFile, quats, error)))
        return false;
    auto sameSize = [&low](const SogImage& image) { return image.width == low.width && image.height == low.height; };
    if (!sameSize(high) || !sameSize(sh0) || (hasScales && !sameSize(scales)) || (hasQuats && !sameSize(quats))
        || std::uint64_t(low.width) * std::uint64_t(low.height) < meta.count) {
        error = QStringLiteral("SOG images do not match each other or the splat count.");
        return false;
    }

    OutPoint point;
    for (std::uint64_t i = 0; i < meta.count; ++i) {
        const std::size_t p = std::size_t(i) * 4;
        const std::uint8_t a = sh0.rgba[p + 3];
        if (a < 26)
            continue;
        double position[3];
        for (int c = 0; c < 3; ++c) {
            const double q = double(high.rgba[p + c]) * 256.0 + double(low.rgba[p + c]);
            const double n = q / 65535.0 * (meta.maxs[c] - meta.mins[c]) + meta.mins[c];
            position[c] = (n < 0 ? -1.0 : 1.0) * (std::exp(std::fabs(n)) - 1.0);
        }
        // Non-finite positions are skipped as every other reader does.
        if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
            continue;
        point.x = position[0];
        point.y = position[1];
        point.z = position[2];
        point.red = UnitToChannel(meta.sh0Codebook[sh0.rgba[p]] * kShC0 + 0.5);
        point.green = UnitToChannel(meta.sh0Codebook[sh0.rgba[p + 1]] * kShC0 + 0.5);
        point.blue = UnitToChannel(meta.sh0Codebook[sh0.rgba[p + 2]] * kShC0 + 0.5);
        point.alpha = std::uint16_t(a * 257);
        point.hasCovariance = false;
        if (hasScales) {
            double s[3];
            for (int c = 0; c < 3; ++c)
                s[c] = std::exp(meta.scalesCodebook[scales.rgba[p + c]]);
            point.maxScale = std::max({s[0], s[1], s[2]});
            if (hasQuats) {
                double q[4] = {1.0, 0.0, 0.0, 0.0}; // w, x, y, z
                const std::uint8_t mode = quats.rgba[p + 3];
                if (mode >= 252) {
                    const int omitted = mode - 252;
                    double sum = 0.0;
                    int channel = 0;
                    for (int index = 0; index < 4; ++index) {
                        if (index == omitted)
                            continue;
                        const double value = (quats.rgba[p + std::size_t(channel++)] / 255.0 - 0.5) * 2.0
                                             / 1.4142135623730951;
                        q[index] = value;
                        sum += value * value;
                    }
                    q[omitted] = std::sqrt(std::max(0.0, 1.0 - sum));
                }
                SetCovariance(point, q[0], q[1], q[2], q[3], s[0], s[1], s[2]);
            }
        }
        ToZUp(point);
        callback(point);
    }
    return true;
}

} // namespace korvane::splat
