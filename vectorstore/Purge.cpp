/*
 * Removes the records marked deleted (null shapes) from a shapefile by rewriting it without them,
 * through a file swap that can be resumed after an interruption. PurgeDeletedRecords first settles
 * any earlier interrupted purge, then scans each record's type word and saves the highest ID to
 * the sidecar. It writes the kept records into __kvpurge_tmp files, records the live file names,
 * moves the live files to __kvpurge_bak backups and moves the temps into their place. A commit
 * marker then tells RecoverInterruptedPurge that the new files are complete, so it drops the
 * backups; without the marker it moves the backups back.
 */
#include "vectorstore/Purge.h"

#include "platform/AtomicWrite.h"
#include "platform/FileReplace.h"
#include "vectorstore/IdSidecar.h"
#include "vectorstore/RingOrientation.h"
#include "vectorstore/ShapelibSupport.h"
#include "vectorstore/SlotIndexCache.h"

#include <QFile>
#include <QtEndian>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>

namespace korvane::EditedGeometryShapeExporter {

namespace {

using platform::FileExists;
using platform::MoveFileReplacing;
using platform::RemoveFileQuietly;

// The order shp, shx, dbf is shared by every array and loop here: index 0 is the shapes, 1 the
// index, 2 the rows.
const std::array<std::string, 3> kExtensions = {"shp", "shx", "dbf"};

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// The live file names of an interrupted purge, in shp, shx, dbf order. A
// purge records them before moving anything so that recovery gives the
// files back the names they had (SITE.SHP stays SITE.SHP); without a record
// the lower-case names are used.
std::array<std::string, 3> RecordedLivePaths(const std::string& basePath)
{
    std::array<std::string, 3> paths;
    for (std::size_t i = 0; i < kExtensions.size(); ++i)
        paths[i] = basePath + "." + kExtensions[i];
    QFile file(QString::fromStdString(PurgeNamesPath(basePath)));
    // With no names file, or one that cannot be read, the lower-case defaults stand.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    for (std::size_t i = 0; i < kExtensions.size() && !file.atEnd(); ++i) {
        const std::string extension = file.readLine().trimmed().toStdString();
        std::string lowered = extension;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A line is used only when it is the expected extension in some case, so a stray or
        // reordered line falls back to the default name for that position.
        if (lowered == kExtensions[i])
            paths[i] = basePath + "." + extension;
    }
    return paths;
}

bool RecordLivePaths(const std::string& basePath, const std::vector<std::string>& livePaths)
{
    QByteArray names;
    for (const std::string& live : livePaths)
        names += QByteArray::fromStdString(live.substr(live.size() - 3) + "\n");
    return platform::ReplaceFileContents(QString::fromStdString(PurgeNamesPath(basePath)), names);
}

// Marks the records that stay: a deleted record is a null shape. Only the
// type word of each record is read, through a mapping of the file, not every
// shape with its vertices: closing a project scans every loaded slot, and a
// read per record costs a seek per record.
bool FindDeletedRecords(const std::string& basePath, const std::string& shpPath, std::vector<char>& keep, int& removed,
                        std::string* error)
{
    ClearShapelibError();
    ShpPtr shp = OpenShp(basePath, "rb");
    QFile file(QString::fromStdString(shpPath));
    if (!shp || !file.open(QIODevice::ReadOnly)) {
        SetError(error, "Could not open " + shpPath);
        return false;
    }
    // A negative record count is treated as none.
    const int count = std::max(shp->nRecords, 0);
    const quint64 fileSize = static_cast<quint64>(file.size());
    const uchar* data = fileSize > 0 ? file.map(0, file.size()) : nullptr;
    // An empty file maps to null, which is accepted only when there are no records to inspect.
    if (count > 0 && !data) {
        SetError(error, "Could not read " + shpPath);
        return false;
    }
    keep.assign(static_cast<std::size_t>(count), 1);
    removed = 0;
    constexpr quint64 kHeaderBytes = 8; // record number and content length
    constexpr quint64 kTypeBytes = 4;
    for (int i = 0; i < count; ++i) {
        const quint64 offset = shp->panRecOffset[i];
        // The record's content must cover at least the four-byte type word. For example, a record
        // at offset 100 with content size 20 ends at 128, and the file must be at least 128 bytes
        // long.
        const quint64 end = offset + kHeaderBytes + std::max<quint64>(shp->panRecSize[i], kTypeBytes);
        if (end > fileSize) {
            SetError(error, "Corrupt record " + std::to_string(i) + " in " + shpPath + "; left unchanged");
            return false;
        }
        // The type word follows the eight-byte record header and is little-endian.
        if (qFromLittleEndian<qint32>(data + offset + kHeaderBytes) == SHPT_NULL) {
            keep[static_cast<std::size_t>(i)] = 0;
            ++removed;
        }
    }
    return true;
}

} // namespace

std::string PurgeTempPath(const std::string& basePath, const std::string& extension)
{
    // For the base "data/site", this gives "data/site__kvpurge_tmp.shp".
    return basePath + "__kvpurge_tmp." + extension;
}

std::string PurgeBackupPath(const std::string& basePath, const std::string& extension)
{
    return basePath + "__kvpurge_bak." + extension;
}

std::string PurgeCommitMarkerPath(const std::string& basePath)
{
    return basePath + "__kvpurge_commit";
}

std::string PurgeNamesPath(const std::string& basePath)
{
    return basePath + "__kvpurge_names";
}

void RemovePurgeTemps(const std::string& basePath)
{
    // The .cpg is included because cloning the attribute file can leave one next to the temp copy.
    for (const char* extension : {"shp", "shx", "dbf", "cpg"})
        RemoveFileQuietly(PurgeTempPath(basePath, extension));
}

bool RecoverInterruptedPurge(const std::string& basePath, std::string* error)
{
    // The marker is written only after all three new files have reached their live names, so the
    // backups are no longer needed.
    if (FileExists(PurgeCommitMarkerPath(basePath))) {
        for (const std::string& extension : kExtensions)
            RemoveFileQuietly(PurgeBackupPath(basePath, extension));
        RemoveFileQuietly(PurgeNamesPath(basePath));
        RemoveFileQuietly(PurgeCommitMarkerPath(basePath));
        RemovePurgeTemps(basePath);
        return true;
    }
    const std::array<std::string, 3> live = RecordedLivePaths(basePath);
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
        const std::string backup = PurgeBackupPath(basePath, kExtensions[i]);
        if (!FileExists(backup))
            continue;
        // The restored files no longer match any index kept for the slot.
        ForgetSlotIndex(basePath);
        // Whatever holds the live name now, which may be the new copy, is removed so the backup
        // can take its place.
        RemoveFileQuietly(live[i]);
        std::string message;
        if (!MoveFileReplacing(backup, live[i], &message)) {
            SetError(error, "Could not restore " + live[i] + " from an interrupted cleanup: " + message);
            return false;
        }
    }
    RemoveFileQuietly(PurgeNamesPath(basePath));
    RemovePurgeTemps(basePath);
    return true;
}

void RollBackPurgeSwap(const std::string& basePath, const std::vector<std::string>& livePaths)
{
    for (std::size_t i = 0; i < kExtensions.size() && i < livePaths.size(); ++i) {
        const std::string backup = PurgeBackupPath(basePath, kExtensions[i]);
        if (!FileExists(backup))
            continue;
        // Failures while restoring are not reported, since this runs only while another error is
        // already being returned.
        RemoveFileQuietly(livePaths[i]);
        MoveFileReplacing(backup, livePaths[i]);
    }
    RemoveFileQuietly(PurgeNamesPath(basePath));
    RemovePurgeTemps(basePath);
}

bool WriteCleanedCopy(const std::string& basePath, const std::string& shpPath, const std::string& dbfPath,
                      const std::vector<char>& keep, std::string* error)
{
    ClearShapelibError();
    ShpPtr source = OpenShp(basePath, "rb");
    DbfPtr sourceDbf(DBFOpen(dbfPath.c_str(), "rb"));
    if (!source || !sourceDbf) {
        SetError(error, "Could not reopen " + shpPath);
        return false;
    }
    int count = 0;
    int shapeType = 0;
    SHPGetInfo(source.get(), &count, &shapeType, nullptr, nullptr);
    // Creating the temp .shp also creates its .shx, which the swap then moves as the second file.
    ShpPtr copy(SHPCreate(PurgeTempPath(basePath, "shp").c_str(), shapeType));
    DbfPtr copyDbf(DBFCloneEmpty(sourceDbf.get(), PurgeTempPath(basePath, "dbf").c_str()));
    if (!copy || !copyDbf) {
        SetError(error, "Could not create the cleaned copy of " + shpPath);
        return false;
    }
    int row = 0;
    // The output row count is tracked separately from i: with keep {1,0,1}, source record 2
    // becomes row 1.
    for (int i = 0; i < count && i < static_cast<int>(keep.size()); ++i) {
        if (!keep[static_cast<std::size_t>(i)])
            continue;
        ShpObjectPtr shape(SHPReadObject(source.get(), i));
        // Rings are reoriented on each kept shape as it is copied.
        if (shape)
            OrientRings(*shape);
        if (!shape || SHPWriteObject(copy.get(), -1, shape.get()) < 0) {
            SetError(error, "Could not copy record " + std::to_string(i) + " of " + shpPath);
            return false;
        }
        const char* tuple = DBFReadTuple(sourceDbf.get(), i);
        // Rows are copied as raw tuples, so the cloned file must keep the source's field layout.
        if (!tuple || !DBFWriteTuple(copyDbf.get(), row, const_cast<char*>(tuple))) {
            SetError(error, "Could not copy attribute row " + std::to_string(i) + " of " + dbfPath);
            return false;
        }
        ++row;
    }
    return true;
}

bool PurgeDeletedRecords(const std::string& shapefilePath, int* removedCount, std::string* error)
{
    if (removedCount)
        *removedCount = 0;
    const std::string base = ShapefileBasePath(shapefilePath);
    // An unfinished earlier purge is settled first, so its backups and temp names are free before
    // new ones are made.
    if (!RecoverInterruptedPurge(base, error))
        return false;

    std::vector<std::string> live;
    for (const std::string& extension : kExtensions)
        live.push_back(FindSidecar(base, extension.c_str()));
    const std::string& shpPath = live[0];
    const std::string& dbfPath = live[2];
    if (shpPath.empty() || live[1].empty()) {
        SetError(error, "Shapefile not found: " + shapefilePath);
        return false;
    }

    std::vector<char> keep;
    int removed = 0;
    if (!FindDeletedRecords(base, shpPath, keep, removed, error))
        return false;
    // When nothing is deleted, the files and the slot index are left as they are.
    if (removed == 0)
        return true;
    // Records go and the others move: what appending kept is void.
    ForgetSlotIndex(base);
    const int count = static_cast<int>(keep.size());
    if (dbfPath.empty()) {
        SetError(error, "Attribute file missing for " + shpPath + "; left unchanged");
        return false;
    }

    int highestId = 0;
    {
        DbfPtr dbf(DBFOpen(dbfPath.c_str(), "rb"));
        // The shapes and rows are matched by position, so a differing row count would pair the
        // wrong attributes after removal.
        if (!dbf || DBFGetRecordCount(dbf.get()) != count) {
            SetError(error, "Attribute rows of " + dbfPath + " do not match its shapes; left unchanged");
            return false;
        }
        const int idColumn = DBFGetFieldIndex(dbf.get(), "ID");
        if (idColumn >= 0) {
            // The highest ID is taken over the sidecar and every row, deleted ones included, so it
            // survives the removal of the rows that hold it.
            highestId = ReadIdSidecar(shapefilePath);
            for (int i = 0; i < count; ++i)
                highestId = std::max(highestId, DBFReadIntegerAttribute(dbf.get(), i, idColumn));
        }
    }
    // The sidecar is written before any file changes, so a failure here leaves the shapefile as it
    // was.
    if (highestId >= 1 && !WriteIdSidecar(base, highestId)) {
        SetError(error, "Could not write " + base + ".kvid; " + shpPath + " left unchanged");
        return false;
    }

    if (!WriteCleanedCopy(base, shpPath, dbfPath, keep, error)) {
        RemovePurgeTemps(base);
        return false;
    }
    // Only shp, shx and dbf are swapped, so a temp .cpg would otherwise be left behind.
    RemoveFileQuietly(PurgeTempPath(base, "cpg"));

    // The names must be on disk before the first move, so that recovery can restore the names the
    // files had.
    if (!RecordLivePaths(base, live)) {
        RemovePurgeTemps(base);
        SetError(error, "Could not write " + PurgeNamesPath(base) + "; " + shpPath + " left unchanged");
        return false;
    }
    // Moving all three live files to backups first means that a rollback only has to move backups
    // back.
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
        std::string message;
        if (!MoveFileReplacing(live[i], PurgeBackupPath(base, kExtensions[i]), &message)) {
            RollBackPurgeSwap(base, live);
            SetError(error, "Could not replace " + live[i] + ": " + message + "; left unchanged");
            return false;
        }
    }
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
        std::string message;
        if (!MoveFileReplacing(PurgeTempPath(base, kExtensions[i]), live[i], &message)) {
            RollBackPurgeSwap(base, live);
            SetError(error, "Could not write " + live[i] + ": " + message + "; left unchanged");
            return false;
        }
    }
    {
        // From the moment this marker exists, recovery keeps the new files rather than restoring
        // the backups.
        QFile marker(QString::fromStdString(PurgeCommitMarkerPath(base)));
        marker.open(QIODevice::WriteOnly);
    }
    for (const std::string& extension : kExtensions)
        RemoveFileQuietly(PurgeBackupPath(base, extension));
    RemoveFileQuietly(PurgeNamesPath(base));
    RemoveFileQuietly(PurgeCommitMarkerPath(base));
    if (removedCount)
        *removedCount = removed;
    return true;
}

} // namespace korvane::EditedGeometryShapeExporter
