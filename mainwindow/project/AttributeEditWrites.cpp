/*
 * Writes in-memory attribute edits into shapefile DBFs, one group of keys per DBF path. Each DBF
 * is opened once for update. Every edited record index is checked against the file's record count
 * before WriteRecord writes the row. A DBF whose whole group succeeds has its entries erased from
 * the map. A failing one keeps its entries and the loop jumps past its group, so the map ends
 * holding the edits of every DBF that failed. Only the first failure fills the output strings.
 */
#include "mainwindow/project/AttributeEditWrites.h"

#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

namespace exporter = EditedGeometryShapeExporter;

// Values and schema names are paired by position, so anything beyond the shorter list is ignored.
// A name the DBF lacks is skipped rather than failing.
bool WriteRecord(DBFHandle dbf, int record, const std::vector<QString>& values, const std::vector<QString>& schema)
{
    const std::size_t count = std::min(values.size(), schema.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int column = exporter::FindUserColumn(dbf, schema[i]);
        if (column < 0)
            continue;
        // The first value that cannot be written aborts the row; the row's earlier columns stay
        // written.
        if (!exporter::WriteClampedString(dbf, record, column, values[i].toUtf8().constData()))
            return false;
    }
    return true;
}

} // namespace

bool WriteAttributeEdits(PendingAttributeEdits& edits, const std::vector<QString>& schema, QString* failedDbf,
                         QString* error)
{
    bool allWritten = true;
    auto it = edits.begin();
    while (it != edits.end()) {
        const std::string path = it->first.first;
        const std::string base = exporter::ShapefileBasePath(path);
        // Keys are (path, record) pairs, so the upper bound of (path, INT_MAX) ends this path's
        // group: with keys (a,3),(a,7),(b,0) it lands on (b,0).
        const auto end = edits.upper_bound({path, std::numeric_limits<int>::max()});
        // Cleared so that AppendShapelibError below reports only what happened with this DBF.
        exporter::ClearShapelibError();
        DbfPtr dbf = exporter::OpenDbf(base, "rb+");
        QString problem;
        if (!dbf) {
            problem = QStringLiteral("the file could not be opened for writing");
        } else {
            const int records = DBFGetRecordCount(dbf.get());
            for (auto edit = it; edit != end && problem.isEmpty(); ++edit) {
                // A negative or out-of-range index fails the whole group, e.g. record 12 in a file
                // of 10 records.
                if (edit->first.second < 0 || edit->first.second >= records)
                    problem = QStringLiteral("record %1 is not in the file").arg(edit->first.second);
                else if (!WriteRecord(dbf.get(), edit->first.second, edit->second, schema))
                    problem = QStringLiteral("a value could not be written");
            }
            // Closed on both outcomes before the group is erased or reported.
            dbf.reset();
        }
        if (problem.isEmpty()) {
            it = edits.erase(it, end);
            continue;
        }
        std::string detail;
        exporter::AppendShapelibError(detail);
        // Only the first failing DBF is named; later failures just make the result false.
        if (allWritten) {
            if (failedDbf)
                *failedDbf = QString::fromStdString(base + ".dbf");
            if (error)
                *error = problem + QString::fromStdString(detail);
        }
        allWritten = false;
        it = end;
    }
    return allWritten;
}

} // namespace korvane
