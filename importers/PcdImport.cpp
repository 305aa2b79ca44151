#include "importers/PcdImport.h"

#include "importers/LasOutput.h"

#include <QFile>

#include <pcl/PCLPointCloud2.h>
#include <pcl/io/pcd_io.h>
#include <pcl/point_types.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace korvane {

namespace {

struct PcdPoint {
    double x;
    double y;
    double z;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint16_t intensity;
};

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

enum class PcdData { Ascii, Binary, Compressed };

// What the header of a PCD file declares, read by us: PCL's own header
// reader allocates whatever POINTS says before anything is checked.
struct PcdHeader {
    QList<QByteArray> fields;
    std::uint64_t elements = 0;  // values per point, every field's COUNT summed
    std::uint64_t pointStep = 0; // bytes per point in the binary forms
    std::uint64_t points = 0;
    PcdData data = PcdData::Ascii;
    std::uint64_t dataIndex = 0; // where the body starts
    std::uint64_t fileSize = 0;
};

// PCL reads every TYPE and SIZE pair through a fixed C type; any other pair
// makes its conversion read past the point.
bool SizeFitsType(std::uint64_t size, char type)
{
    if (type == 'F')
        return size == 4 || size == 8;
    if (type == 'I' || type == 'U')
        return size == 1 || size == 2 || size == 4 || size == 8;
    return false;
}

bool ParseCount(const QByteArray& word, std::uint64_t* value)
{
    bool ok = false;
    *value = word.toULongLong(&ok);
    return ok;
}

// Far more than any real cloud has, yet keeps a point's size in 32 bits the
// way PCL stores it.
constexpr std::uint64_t kMaxPointStep = std::uint64_t(1) << 24;

// Checks each field's SIZE, TYPE and COUNT and adds up what one point holds.
bool MeasureFields(const QList<QByteArray>& sizes, const QList<QByteArray>& types, const QList<QByteArray>& counts,
                   PcdHeader* header, QString* problem)
{
    const qsizetype fieldCount = header->fields.size();
    // Without COUNT PCL gives every field no values at all.
    if (sizes.size() != fieldCount || types.size() != fieldCount || counts.size() != fieldCount) {
        *problem = QStringLiteral("SIZE, TYPE and COUNT do not each give one value for each of the %1 fields")
                       .arg(fieldCount);
        return false;
    }
    for (qsizetype i = 0; i < fieldCount; ++i) {
        std::uint64_t size = 0;
        std::uint64_t count = 0;
        const bool typed = ParseCount(sizes[i], &size) && types[i].size() == 1 && SizeFitsType(size, types[i][0]);
        if (!typed) {
            *problem = QStringLiteral("field %1 has SIZE %2 with TYPE %3")
                           .arg(QString::fromLatin1(header->fields[i]), QString::fromLatin1(sizes[i]),
                                QString::fromLatin1(types[i]));
            return false;
        }
        if (!ParseCount(counts[i], &count) || count < 1 || count > kMaxPointStep) {
            *problem = QStringLiteral("field %1 has COUNT %2").arg(QString::fromLatin1(header->fields[i]),
                                                                   QString::fromLatin1(counts[i]));
            return false;
        }
        header->elements += count;
        header->pointStep += size * count;
    }
    if (header->pointStep > kMaxPointStep) {
        *problem = QStringLiteral("a point of %1 bytes is beyond any real cloud").arg(header->pointStep);
        return false;
    }
    return true;
}

// Reads the header lines up to DATA and checks that they agree with each
// other; *problem says what does not.
bool ParsePcdHeader(const QString& path, PcdHeader* header, QString* problem)
{
    constexpr qint64 kMaxLine = 1 << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("the file cannot be opened");
        return false;
    }
    header->fileSize = std::uint64_t(file.size());
    QList<QByteArray> sizes;
    QList<QByteArray> types;
    QList<QByteArray> counts;
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    std::optional<std::uint64_t> points;
    bool haveData = false;
    while (!haveData && !file.atEnd()) {
        const QByteArray line = file.readLine(kMaxLine).simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> words = line.split(' ');
        const QByteArray key = words.takeFirst();
        if (key == "FIELDS" || key == "COLUMNS") {
            header->fields = words;
        } else if (key == "SIZE") {
            sizes = words;
        } else if (key == "TYPE") {
            types = words;
        } else if (key == "COUNT") {
            counts = words;
        } else if (key == "WIDTH" || key == "HEIGHT" || key == "POINTS") {
            std::uint64_t value = 0;
            if (words.size() != 1 || !ParseCount(words[0], &value) || value > 0xFFFFFFFFu) {
                *problem = QStringLiteral("%1 is not a count").arg(QString::fromLatin1(line));
                return false;
            }
            (key == "WIDTH" ? width : key == "HEIGHT" ? height : points) = value;
        } else if (key == "DATA") {
            const QByteArray kind = words.value(0);
            if (kind != "ascii" && kind != "binary" && kind != "binary_compressed") {
                *problem = QStringLiteral("DATA %1 is none of ascii, binary, binary_compressed")
                               .arg(QString::fromLatin1(kind));
                return false;
            }
            header->data = kind == "ascii" ? PcdData::Ascii : kind == "binary" ? PcdData::Binary : PcdData::Compressed;
            header->dataIndex = std::uint64_t(file.pos());
            haveData = true;
        }
    }
    if (!haveData || header->fields.isEmpty()) {
        *problem = QStringLiteral("the header has no FIELDS or no DATA line");
        return false;
    }
    if (!header->fields.contains("x") || !header->fields.contains("y") || !header->fields.contains("z")) {
        *problem = QStringLiteral("the header has no x, y and z fields");
        return false;
    }
    if (!MeasureFields(sizes, types, counts, header, problem))
        return false;
    // PCL takes the count from POINTS alone and the layout from WIDTH and
    // HEIGHT; its conversion trusts that they agree.
    if (!points) {
        *problem = QStringLiteral("the header has no POINTS line");
        return false;
    }
    if (width.value_or(*points) * height.value_or(1) != *points) {
        *problem = QStringLiteral("WIDTH %1 times HEIGHT %2 is not POINTS %3")
                       .arg(width.value_or(*points))
                       .arg(height.value_or(1))
                       .arg(*points);
        return false;
    }
    header->points = *points;
    return true;
}

// Whether the body after the header can hold the points the header declares;
// *problem says where a file that cannot ends, in the words a user acts on.
// Counting ascii rows reads the whole body; without it an ascii body is only
// measured (a row holds at least one character and one separator per value).
bool PcdBodyHoldsPoints(const QString& path, const PcdHeader& header, bool countRows, QString* problem)
{
    const std::uint64_t available = header.fileSize - std::min(header.dataIndex, header.fileSize);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(header.dataIndex))) {
        *problem = QStringLiteral("the data after the header cannot be read");
        return false;
    }
    auto damaged = [&](const QString& where) {
        *problem = where + QStringLiteral(". Copy or export it again from its source.");
        return false;
    };
    auto endsBefore = [&](std::uint64_t needed, const QString& what) {
        return damaged(QStringLiteral("the file is cut short or damaged: it ends at byte %1, but its %2 run to byte %3")
                           .arg(header.fileSize)
                           .arg(what)
                           .arg(needed));
    };
    const QString points = QStringLiteral("%1 points").arg(header.points);
    if (header.data == PcdData::Binary) {
        if (available / header.pointStep < header.points)
            return endsBefore(header.dataIndex + header.points * header.pointStep, points);
        return true;
    }
    if (header.data == PcdData::Compressed) {
        quint32 sizes[2] = {0, 0};
        if (file.read(reinterpret_cast<char*>(sizes), 8) != 8)
            return damaged(QStringLiteral("the file is cut short: it ends at byte %1, before the first of its %2")
                               .arg(header.fileSize)
                               .arg(points));
        if (std::uint64_t(sizes[0]) + 8 > available)
            return endsBefore(header.dataIndex + 8 + sizes[0], QStringLiteral("compressed ") + points);
        // LZF expands at most about 100 times; a larger claim is damage and
        // would only make the reader allocate it.
        const std::uint64_t needed = header.points * header.pointStep;
        if (sizes[1] < needed || std::uint64_t(sizes[1]) > std::uint64_t(sizes[0]) * 100 + 1024)
            return damaged(QStringLiteral("the file is damaged at byte %1: its %2 are said to expand to %3 bytes, "
                                          "where they take %4")
                               .arg(header.dataIndex)
                               .arg(points)
                               .arg(sizes[1])
                               .arg(needed));
        return true;
    }
    if (header.points > (available + 1) / (2 * header.elements))
        return damaged(QStringLiteral("the file is cut short or damaged: its %1 bytes of text after the header cannot "
                                      "hold the %2 its header declares")
                           .arg(available)
                           .arg(points));
    if (!countRows)
        return true;
    std::uint64_t rows = 0;
    while (rows < header.points && !file.atEnd()) {
        if (!file.readLine().trimmed().isEmpty())
            ++rows;
    }
    if (rows < header.points)
        return damaged(QStringLiteral("the file is cut short or damaged: it ends at byte %1 after rows for %2 of the "
                                      "%3 its header declares")
                           .arg(header.fileSize)
                           .arg(rows)
                           .arg(points));
    return true;
}

// Whether PCL reads the header as we did: its conversion trusts its own
// reading, so any difference (a line one of us skips) must stop the import.
bool PclAgreesOnHeader(const std::string& path, const PcdHeader& checked)
{
    pcl::PCLPointCloud2 header;
    Eigen::Vector4f origin;
    Eigen::Quaternionf orientation;
    int version = 0;
    int dataType = 0;
    unsigned int dataIndex = 0;
    try {
        if (pcl::PCDReader().readHeader(path, header, origin, orientation, version, dataType, dataIndex, 0) < 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return std::uint64_t(header.width) * header.height == checked.points && header.point_step == checked.pointStep
        && dataType == int(checked.data) && dataIndex == checked.dataIndex;
}

// Reads the cloud whose header PCL reads as `checked` says.
template <typename PointT, typename Convert>
bool ReadCloud(const std::string& path, const PcdHeader& checked, std::vector<PcdPoint>& points,
               LasPointBounds& bounds, Convert convert)
{
    // PCL's conversion indexes the first point even of an empty cloud.
    if (checked.points == 0)
        return true;
    pcl::PointCloud<PointT> cloud;
    pcl::PCDReader reader;
    if (reader.read(path, cloud) < 0)
        return false;
    points.reserve(cloud.size());
    for (const PointT& p : cloud.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        PcdPoint out{p.x, p.y, p.z, 0, 0, 0, 0};
        convert(p, out);
        points.push_back(out);
        bounds.Add(out.x, out.y, out.z);
    }
    return true;
}

std::uint16_t TruncatedIntensity(float value)
{
    // Truncation toward zero keeping the low 16 bits; out-of-range values
    // (including NaN) have no defined conversion, so they are left at 0.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f)
        return 0;
    return static_cast<std::uint16_t>(static_cast<long long>(value));
}

} // namespace

int DetectPcdFields(const QString& pcdPath)
{
    // PCL's header reader may only see a header whose counts the file can hold.
    PcdHeader checked;
    QString problem;
    if (!ParsePcdHeader(pcdPath, &checked, &problem) || !PcdBodyHoldsPoints(pcdPath, checked, false, &problem))
        return -1;
    try {
        pcl::PCLPointCloud2 header;
        pcl::PCDReader reader;
        if (reader.readHeader(QFile::encodeName(pcdPath).toStdString(), header, 0) < 0)
            return -1;
        bool color = false;
        bool intensity = false;
        int axes = 0;
        for (const pcl::PCLPointField& field : header.fields) {
            color = color || field.name == "rgb" || field.name == "rgba";
            intensity = intensity || field.name == "intensity";
            axes |= field.name == "x" ? 1 : field.name == "y" ? 2 : field.name == "z" ? 4 : 0;
        }
        // PCL accepts a text without any field as an empty header and then
        // crashes reading its body: without x, y and z there is no PCD cloud.
        if (axes != 7)
            return -1;
        return color ? 2 : intensity ? 1 : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

bool ConvertPcdToLas(const QString& pcdPath, const QString& lasPath, QString* error)
{
    PcdHeader header;
    QString problem;
    if (!ParsePcdHeader(pcdPath, &header, &problem)) {
        SetError(error, QStringLiteral("Failed to read PCD file header of %1: %2").arg(pcdPath, problem));
        return false;
    }
    if (!PcdBodyHoldsPoints(pcdPath, header, true, &problem)) {
        SetError(error, QStringLiteral("Failed to load PCD file %1: %2").arg(pcdPath, problem));
        return false;
    }
    const int kind = DetectPcdFields(pcdPath);
    if (kind < 0) {
        SetError(error, QStringLiteral("Failed to read PCD file header of %1").arg(pcdPath));
        return false;
    }
    const std::string path = QFile::encodeName(pcdPath).toStdString();
    if (header.points > 0 && !PclAgreesOnHeader(path, header)) {
        SetError(error, QStringLiteral("Failed to read PCD file header of %1: the PCD library reads its lines "
                                       "differently, so the header is damaged or written in a form Korvane does not "
                                       "read")
                            .arg(pcdPath));
        return false;
    }
    std::vector<PcdPoint> points;
    LasPointBounds bounds;
    bool read = false;
    try {
        if (kind == 2) {
            read = ReadCloud<pcl::PointXYZRGB>(path, header, points, bounds, [](const pcl::PointXYZRGB& p, PcdPoint& out) {
                out.red = static_cast<std::uint16_t>(p.r * 256);
                out.green = static_cast<std::uint16_t>(p.g * 256);
                out.blue = static_cast<std::uint16_t>(p.b * 256);
            });
        } else if (kind == 1) {
            read = ReadCloud<pcl::PointXYZI>(path, header, points, bounds, [](const pcl::PointXYZI& p, PcdPoint& out) {
                out.intensity = TruncatedIntensity(p.intensity);
            });
        } else {
            read = ReadCloud<pcl::PointXYZ>(path, header, points, bounds, [](const pcl::PointXYZ&, PcdPoint&) {});
        }
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        // The header and the size of the body were checked: what is left is
        // point data that does not decode.
        SetError(error, QStringLiteral("Failed to load PCD file %1: its point data cannot be decoded, so the file is "
                                       "damaged. Copy or export it again from its source.")
                            .arg(pcdPath));
        return false;
    }
    if (points.empty()) {
        SetError(error, QStringLiteral("PCD file contains no valid points"));
        return false;
    }
    double scale = 0.001;
    if (!FitLasScale(0.001, bounds, pcdPath, &scale, error))
        return false;
    LasPointWriter writer;
    if (!writer.Open(lasPath, MakeLasHeader(bounds, scale, kind == 2), error))
        return false;
    for (const PcdPoint& p : points) {
        if (!writer.Write(p.x, p.y, p.z, p.intensity, p.red, p.green, p.blue, "Failed to write point: ", error)) {
            writer.Abort();
            return false;
        }
    }
    return writer.Close(error);
}

} // namespace korvane
