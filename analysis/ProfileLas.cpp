/*
 * Collects the points inside a profile band from LAS files read with LASzip, and writes them to a
 * new LAS file. ScanLasForProfileBand streams one file into a vector owned by the caller and can
 * stop at a cap. ExportProfileBandLas runs it over each source ending in ".las", builds a header
 * from the bounds of all collected points, writes to a temporary file beside the target, and
 * renames it into place. Errors go through an optional string pointer, and a later error
 * overwrites an earlier one.
 */
#include "analysis/ProfileLas.h"

#include "core/logging/LogStream.h"
#include "importers/LasFileChecks.h"
#include "importers/LasOutput.h"

#include <laszip/laszip_api.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace korvane {

using logging::LogDebug;

namespace {

void SetError(std::string* error, const std::string& text)
{
    // A null error pointer discards the message.
    if (error)
        *error = text;
}

QString Native(const std::string& path)
{
    return QString::fromStdString(path);
}

} // namespace

bool HasLasExtension(const std::string& path)
{
    // Only a case-insensitive ".las" suffix passes: "a.LAS" does, "a.laz" and names shorter than
    // four characters do not.
    if (path.size() < 4)
        return false;
    const std::string tail = path.substr(path.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'l'
           && std::tolower(static_cast<unsigned char>(tail[2])) == 'a'
           && std::tolower(static_cast<unsigned char>(tail[3])) == 's';
}

bool ScanLasForProfileBand(const std::string& path, const ProfileBand& band, std::vector<ProfileLasPoint>& out,
                           size_t cap, std::string* error)
{
    LogDebug().noquote() << "[Profile]   opening:" << Native(path);
    QElapsedTimer timer;
    timer.start();
    // LASzip trusts the header and the chunks' sizes: a damaged file is
    // refused before it may ask for memory it would never fill. A plain file
    // cut short still gives the points before the cut.
    if (std::string damage; !CheckLasHeaderAgainstFile(path, &damage, PlainPoints::MayBeCut)) {
        SetError(error, damage);
        return false;
    }
    laszip_POINTER reader = nullptr;
    if (laszip_create(&reader) != 0 || !reader) {
        SetError(error, "Failed to create LAS reader for " + path);
        return false;
    }
    laszip_BOOL compressed = 0;
    if (laszip_open_reader(reader, QFile::encodeName(Native(path)).constData(), &compressed) != 0) {
        SetError(error, "Failed to open LAS file: " + path);
        laszip_destroy(reader);
        return false;
    }
    laszip_header* header = nullptr;
    laszip_get_header_pointer(reader, &header);
    const std::uint64_t count =
        header->number_of_point_records != 0 ? header->number_of_point_records : header->extended_number_of_point_records;
    LogDebug().noquote() << "[Profile]   opened: total=" << qulonglong(count) << "compressed=" << int(compressed)
                         << "maxInBand=" << qulonglong(cap);
    laszip_point* point = nullptr;
    laszip_get_point_pointer(reader, &point);
    // Stored integers become world coordinates: X = 123456 with scale 0.01 and offset 500000 gives
    // 501234.56.
    const double scale[3] = {header->x_scale_factor, header->y_scale_factor, header->z_scale_factor};
    const double offset[3] = {header->x_offset, header->y_offset, header->z_offset};
    size_t appended = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // A failed read ends the loop but still returns true with the points read so far, which is
        // how a plain file that is cut short yields its leading points.
        if (laszip_read_point(reader) != 0)
            break;
        const double x = point->X * scale[0] + offset[0];
        const double y = point->Y * scale[1] + offset[1];
        if (band.Contains(x, y)) {
            out.push_back({x, y, point->Z * scale[2] + offset[2], point->intensity, point->gps_time});
            // appended starts each call at 0 and is incremented before the test, so it never
            // equals a cap of 0 and 0 means no limit. Only this file's points count, not those
            // already in out.
            if (++appended == cap) {
                LogDebug().noquote() << "[Profile]     early-exit at i=" << qulonglong(i) << "(cap" << qulonglong(cap)
                                     << "reached)";
                break;
            }
        }
        if ((i + 1) % 5000000 == 0)
            LogDebug().noquote() << "[Profile]     scanned" << qulonglong(i + 1) << "/" << qulonglong(count)
                                 << "in-band so far=" << qulonglong(appended);
    }
    laszip_close_reader(reader);
    laszip_destroy(reader);
    LogDebug().noquote() << "[Profile]   source done in" << timer.elapsed() << "ms" << "(total=" << qulonglong(count)
                         << "in-band=" << qulonglong(appended) << "):" << Native(path);
    return true;
}

namespace {

// A unique name beside the target, so the finished file is moved over the
// target by a rename within one folder.
bool ReserveTemporaryPath(const std::string& outputPath, QString* temporary, std::string* error)
{
    const QFileInfo target(Native(outputPath));
    // The name is hidden and lies beside the target. With auto-removal off the file outlives the
    // QTemporaryFile object, so the writer can reopen it by name.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        SetError(error, "Failed to open LAS writer: cannot create a file in "
                            + QDir::toNativeSeparators(target.absolutePath()).toStdString() + " ("
                            + file.errorString().toStdString() + ")");
        return false;
    }
    *temporary = file.fileName();
    return true;
}

} // namespace

bool ExportProfileBandLas(const ProfileBand& band, const std::vector<std::string>& sourcePaths,
                          const std::string& outputPath, std::string* error, size_t* pointCount)
{
    // The count is zeroed first, so a failed export never reports an old count.
    if (pointCount)
        *pointCount = 0;
    if (!band.IsValid()) {
        SetError(error, "No valid profile band to export.");
        return false;
    }
    std::vector<ProfileLasPoint> points;
    for (const std::string& source : sourcePaths) {
        if (!HasLasExtension(source))
            continue;
        std::string sourceError;
        // A failing source is logged and its error recorded, but the export goes on. The function
        // can therefore return true with error set.
        if (!ScanLasForProfileBand(source, band, points, 0, &sourceError)) {
            logging::LogInfo().noquote() << "[Profile] export skips" << Native(source) << "-"
                                         << QString::fromStdString(sourceError);
            SetError(error, sourceError);
        }
    }
    if (points.empty()) {
        SetError(error, "No points fell inside the profile band \u2014 nothing to export.");
        return false;
    }
    // The header needs the bounds of every point, so all points are gathered in memory before
    // anything is written.
    LasPointBounds bounds;
    for (const ProfileLasPoint& p : points)
        bounds.Add(p.x, p.y, p.z);
    LasOutputHeader header = MakeLasHeader(bounds, 0.001, false);
    header.withGpsTime = true;
    header.software = "Korvane (profile export)";

    QString temporary;
    if (!ReserveTemporaryPath(outputPath, &temporary, error))
        return false;
    QString failure;
    LasPointWriter writer;
    bool ok = writer.Open(temporary, header, &failure);
    for (size_t i = 0; ok && i < points.size(); ++i) {
        const ProfileLasPoint& p = points[i];
        ok = writer.Write(p.x, p.y, p.z, p.intensity, 0, 0, 0, "Failed to write point: ", &failure, p.gpsTime);
    }
    // Close finishes the file after a clean run. After any failed write, Abort is called and ok
    // stays false.
    ok = ok ? writer.Close(&failure) : (writer.Abort(), false);
    std::error_code renameError;
    if (ok) {
        // The target is replaced only after the whole file is written and closed, and an existing
        // target is overwritten.
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                                std::filesystem::path(QFile::encodeName(Native(outputPath)).toStdString()),
                                renameError);
        if (renameError)
            failure = QStringLiteral("Failed to close LAS writer: cannot replace %1 (%2)")
                          .arg(Native(outputPath), QString::fromStdString(renameError.message()));
        ok = !renameError;
    }
    if (!ok) {
        // The temporary file is removed on any failure, so no hidden partial file is left beside
        // the target.
        QFile::remove(temporary);
        SetError(error, failure.toStdString());
        return false;
    }
    if (pointCount)
        *pointCount = points.size();
    return true;
}

} // namespace korvane
