#include "importers/LasOutput.h"

#include <QFile>

#include <laszip/laszip_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane {

namespace {

constexpr double kLargestStep = 2147483647.0; // INT32_MAX

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool StampGeneratingSoftware(const QString& path, const char* software)
{
    constexpr qint64 kGeneratingSoftwareOffset = 58;
    char field[32] = {};
    std::strncpy(field, software, sizeof field);
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(kGeneratingSoftwareOffset)
           && file.write(field, sizeof field) == qint64(sizeof field);
}

} // namespace

void LasPointBounds::Add(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (count == 0 || v[i] < min[i])
            min[i] = v[i];
        if (count == 0 || v[i] > max[i])
            max[i] = v[i];
    }
    ++count;
}

double QuantizeLasBound(double b, double offset, double scale)
{
    return std::round((b - offset) / scale) * scale + offset;
}

double SplatLasScale(double extent)
{
    const double scale = std::pow(10.0, std::ceil(std::log10(std::max(extent, 1e-12) / 1073741824.0)));
    return std::clamp(scale, 1e-6, 0.001);
}

std::uint32_t LasLegacyPointCount(std::uint64_t count)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

bool FitLasScale(double preferred, const LasPointBounds& bounds, const QString& sourcePath,
                 double* scale, QString* error)
{
    double halfExtent = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(bounds.min[i]) || !std::isfinite(bounds.max[i])) {
            SetError(error, QStringLiteral("Coordinates of %1 are not finite and cannot be stored in a LAS file.")
                                .arg(sourcePath));
            return false;
        }
        halfExtent = std::max(halfExtent, (bounds.max[i] - bounds.min[i]) * 0.5);
    }
    double chosen = preferred;
    // One step of margin for the rounding of the extremes.
    while (halfExtent / chosen + 1.0 > kLargestStep) {
        chosen *= 10.0;
        if (!std::isfinite(chosen)) {
            SetError(error, QStringLiteral("Coordinates of %1 span too large an extent to be stored in a LAS file.")
                                .arg(sourcePath));
            return false;
        }
    }
    *scale = chosen;
    return true;
}

LasOutputHeader MakeLasHeader(const LasPointBounds& bounds, double scale, bool withColor)
{
    LasOutputHeader header;
    header.withColor = withColor;
    header.count = bounds.count;
    for (int i = 0; i < 3; ++i) {
        header.scale[i] = scale;
        header.offset[i] = (bounds.min[i] + bounds.max[i]) * 0.5;
        header.min[i] = QuantizeLasBound(bounds.min[i], header.offset[i], scale);
        header.max[i] = QuantizeLasBound(bounds.max[i], header.offset[i], scale);
    }
    return header;
}

LasPointWriter::~LasPointWriter()
{
    Abort();
}

QString LasPointWriter::LibraryError() const
{
    laszip_CHAR* text = nullptr;
    if (m_Writer && laszip_get_error(m_Writer, &text) == 0 && text && *text)
        return QString::fromLocal8Bit(text);
    return QStringLiteral("unknown");
}

bool LasPointWriter::Open(const QString& path, const LasOutputHeader& values, QString* error)
{
    Abort();
    if (laszip_create(&m_Writer) != 0 || !m_Writer) {
        m_Writer = nullptr;
        SetError(error, QStringLiteral("Failed to create laszip writer"));
        return false;
    }
    laszip_header* header = nullptr;
    laszip_get_header_pointer(m_Writer, &header);
    header->version_major = 1;
    header->version_minor = 2;
    std::memset(header->generating_software, 0, sizeof header->generating_software);
    std::strncpy(header->generating_software, values.software, sizeof header->generating_software);
    header->point_data_format = (values.withColor ? 2 : 0) + (values.withGpsTime ? 1 : 0);
    header->point_data_record_length = (values.withColor ? 26 : 20) + (values.withGpsTime ? 8 : 0);
    header->x_scale_factor = values.scale[0];
    header->y_scale_factor = values.scale[1];
    header->z_scale_factor = values.scale[2];
    header->x_offset = values.offset[0];
    header->y_offset = values.offset[1];
    header->z_offset = values.offset[2];
    header->min_x = values.min[0];
    header->min_y = values.min[1];
    header->min_z = values.min[2];
    header->max_x = values.max[0];
    header->max_y = values.max[1];
    header->max_z = values.max[2];
    header->number_of_point_records = LasLegacyPointCount(values.count);
    header->extended_number_of_point_records = values.count;

    const QByteArray nativePath = QFile::encodeName(path);
    if (laszip_open_writer(m_Writer, nativePath.constData(), 0) != 0) {
        SetError(error, QStringLiteral("Failed to open LAS writer: ") + LibraryError());
        laszip_destroy(m_Writer);
        m_Writer = nullptr;
        return false;
    }
    m_Open = true;
    m_Path = path;
    laszip_point* point = nullptr;
    laszip_get_point_pointer(m_Writer, &point);
    m_Point = point;
    m_WithColor = values.withColor;
    m_Software = values.software;
    return true;
}

bool LasPointWriter::Write(double x, double y, double z, std::uint16_t intensity, std::uint16_t red,
                           std::uint16_t green, std::uint16_t blue, const char* failText, QString* error,
                           double gpsTime)
{
    auto* point = static_cast<laszip_point*>(m_Point);
    // Only the fields the importers own are reset: the extra-bytes pointer of
    // the record belongs to the library.
    point->return_number = 0;
    point->number_of_returns = 0;
    point->scan_direction_flag = 0;
    point->edge_of_flight_line = 0;
    point->classification = 0;
    point->synthetic_flag = 0;
    point->keypoint_flag = 0;
    point->withheld_flag = 0;
    point->scan_angle_rank = 0;
    point->user_data = 0;
    point->point_source_ID = 0;
    point->gps_time = gpsTime;
    const double coordinates[3] = {x, y, z};
    laszip_set_coordinates(m_Writer, coordinates);
    point->intensity = intensity;
    point->rgb[0] = m_WithColor ? red : 0;
    point->rgb[1] = m_WithColor ? green : 0;
    point->rgb[2] = m_WithColor ? blue : 0;
    point->rgb[3] = 0;
    if (laszip_write_point(m_Writer) != 0) {
        SetError(error, QString::fromLatin1(failText) + LibraryError());
        return false;
    }
    return true;
}

bool LasPointWriter::Close(QString* error)
{
    return Finish(true, error);
}

bool LasPointWriter::Finish(bool stamp, QString* error)
{
    bool ok = true;
    if (m_Open && laszip_close_writer(m_Writer) != 0) {
        SetError(error, QStringLiteral("Failed to close LAS writer: ") + LibraryError());
        ok = false;
    }
    const bool wasOpen = m_Open;
    m_Open = false;
    if (m_Writer)
        laszip_destroy(m_Writer);
    // LASzip stamps its own name over the generating software when it
    // writes the header, so the field is set once the file is complete.
    if (ok && wasOpen && stamp && !StampGeneratingSoftware(m_Path, m_Software)) {
        SetError(error, QStringLiteral("Failed to close LAS writer: cannot update the header of ") + m_Path);
        ok = false;
    }
    m_Writer = nullptr;
    m_Point = nullptr;
    return ok;
}

void LasPointWriter::Abort()
{
    Finish(false, nullptr);
}

} // namespace korvane
