/*
 * Compacts the shapefiles handed in, one at a time. A file that is the program's own, or that this
 * session marked, is purged of deleted records. Any other file only has an interrupted earlier
 * purge recovered. Each failure is counted and written as a warning, and the loop goes on with the
 * next file.
 */
#include "mainwindow/project/RecordCompaction.h"

#include "core/logging/LogStream.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/Purge.h"
#include "vectorstore/ShapelibSupport.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace korvane {

namespace {

QString Native(const std::string& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// The path is matched first as given, then in canonical form, so that a marked path still matches
// when it is spelled differently. A missing file has an empty canonical path and falls through to
// the field check.
bool IsOwnOrMarked(const std::string& path, const std::set<std::string>& markedDeleted)
{
    if (markedDeleted.count(path))
        return true;
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    if (!canonical.isEmpty() && markedDeleted.count(canonical.toStdString()))
        return true;
    return EditedGeometryShapeExporter::HasFrameworkFields(path);
}

void WarnFailure(const std::string& path, const std::string& error)
{
    qWarning().noquote() << QStringLiteral("Could not remove deleted records from %1: %2")
                                .arg(Native(path), QString::fromStdString(error));
}

} // namespace

int CompactDeletedRecords(const std::vector<std::string>& shpPaths, const std::set<std::string>& markedDeleted)
{
    namespace exporter = EditedGeometryShapeExporter;
    int failures = 0;
    for (const std::string& path : shpPaths) {
        std::string error;
        if (!IsOwnOrMarked(path, markedDeleted)) {
            // A foreign file is never rewritten, but a swap that a crash
            // interrupted is still put right.
            if (!exporter::RecoverInterruptedPurge(exporter::ShapefileBasePath(path), &error)) {
                ++failures;
                WarnFailure(path, error);
            }
            continue;
        }
        int removed = 0;
        if (!exporter::PurgeDeletedRecords(path, &removed, &error)) {
            ++failures;
            WarnFailure(path, error);
            continue;
        }
        // Only a purge that removed at least one record is logged.
        if (removed > 0)
            logging::LogInfoText(QStringLiteral("Project: removed %1 deleted record(s) from %2").arg(removed).arg(Native(path)));
    }
    return failures;
}

} // namespace korvane
