#pragma once

#include <QString>

#include <cstdint>

namespace korvane {

// Bounds and count of the points an importer is about to write; the LAS
// header has to be complete before the writer opens.
struct LasPointBounds {
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};
    std::uint64_t count = 0;

    void Add(double x, double y, double z);

    // From any extent record with minX … maxZ members.
    template <typename Extent>
    static LasPointBounds FromExtent(const Extent& extent, std::uint64_t count)
    {
        return {{extent.minX, extent.minY, extent.minZ}, {extent.maxX, extent.maxY, extent.maxZ}, count};
    }
};

// Header values shared by every importer's LAS 1.2 output.
struct LasOutputHeader {
    bool withColor = false;
    bool withGpsTime = false; // point format 1 (3 with colour)
    const char* software = "Korvane"; // the generating-software field
    double scale[3] = {0.001, 0.001, 0.001};
    double offset[3] = {0.0, 0.0, 0.0};
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};
    std::uint64_t count = 0;
};

// b snapped to the grid of scale counted from offset, halves away from zero.
double QuantizeLasBound(double b, double offset, double scale);

// The scale the splat conversion derives from the largest extent.
double SplatLasScale(double extent);

// The legacy 32-bit point count: all bits set when the count does not fit.
std::uint32_t LasLegacyPointCount(std::uint64_t count);

// The smallest power-of-ten scale not below `preferred` whose signed 32-bit
// integers reach from the centre to both ends of every axis. The fixed 0.001
// grid would silently wrap for clouds wider than about 4,000 km.
bool FitLasScale(double preferred, const LasPointBounds& bounds, const QString& sourcePath,
                 double* scale, QString* error);

// Offsets at the box centre, bounds snapped to the grid of `scale`.
LasOutputHeader MakeLasHeader(const LasPointBounds& bounds, double scale, bool withColor);

// The LASzip writer as every importer drives it: header filled once, one
// reused point record, the library's error text in every failure message.
class LasPointWriter
{
public:
    LasPointWriter() = default;
    LasPointWriter(const LasPointWriter&) = delete;
    LasPointWriter& operator=(const LasPointWriter&) = delete;
    ~LasPointWriter();

    bool Open(const QString& path, const LasOutputHeader& header, QString* error);
    // `failText` starts the message of a failed write ("Failed to write point: ").
    bool Write(double x, double y, double z, std::uint16_t intensity, std::uint16_t red,
               std::uint16_t green, std::uint16_t blue, const char* failText, QString* error,
               double gpsTime = 0.0);
    // Finishes the file; the writer is destroyed whatever the result.
    bool Close(QString* error);
    // Closes without looking at the result, after an earlier failure.
    void Abort();

private:
    QString LibraryError() const;
    bool Finish(bool stamp, QString* error);

    QString m_Path;
    void* m_Writer = nullptr;
    void* m_Point = nullptr;
    bool m_WithColor = false;
    bool m_Open = false;
    const char* m_Software = "Korvane";
};

} // namespace korvane
