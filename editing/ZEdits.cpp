#include "editing/ZEdits.h"

#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordWriter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Texts are marked with their context where they are written.
QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::ZEdits", text);
}

const char* OpWord(FeatureCoordsWindow::ZEditOp op)
{
    switch (op) {
    case FeatureCoordsWindow::Add: return "add";
    case FeatureCoordsWindow::Subtract: return "subtract";
    case FeatureCoordsWindow::Set: break;
    }
    return "set";
}

// What is left to say after a loop of writes: nothing, or how many failed
// with the first reason.
struct WriteTally {
    int tried = 0;
    int failed = 0;
    std::string firstError;

    void Fail(const std::string& error)
    {
        if (failed++ == 0)
            firstError = error;
    }
    std::string Text() const
    {
        return Tr(QT_TRANSLATE_NOOP("korvane::ZEdits", "%1 of %2 records could not be written: %3"))
            .arg(failed)
            .arg(tried)
            .arg(QString::fromStdString(firstError))
            .toStdString();
    }
};

} // namespace

double ApplyZOp(FeatureCoordsWindow::ZEditOp op, double z, double value)
{
    switch (op) {
    case FeatureCoordsWindow::Add: return z + value;
    case FeatureCoordsWindow::Subtract: return z - value;
    case FeatureCoordsWindow::Set: break;
    }
    return value;
}

bool EditSelectedZ(EditingHost& host, RecordWriter& writer, const std::string& fileId,
                   const std::vector<std::int32_t>& positions, FeatureCoordsWindow::ZEditOp op, double value,
                   std::vector<RecordChange>& changes, std::string& error)
{
    logging::LogInfoText(QStringLiteral("Edit Z: %1 %2 m on %3 record(s) of %4")
                             .arg(QLatin1String(OpWord(op)))
                             .arg(value, 0, 'f', 3)
                             .arg(positions.size())
                             .arg(host.FileName(fileId)));
    VectorFileRef file = host.FindVectorFile(fileId);
    if (!file) {
        error = Tr(QT_TRANSLATE_NOOP("korvane::ZEdits", "Shapefile no longer loaded.")).toStdString();
        return false;
    }
    WriteTally tally;
    // A value that is no number would write NaN heights into the file.
    if (std::isfinite(value)) {
        auto& records = file.geometry->m_Polylines;
        for (const std::int32_t position : positions) {
            if (position < 0 || static_cast<std::size_t>(position) >= records.size())
                continue;
            const LinePolyline& record = records[static_cast<std::size_t>(position)];
            if (record.m_Coords.empty() || record.m_RecordIndex < 0)
                continue;
            RecordChange change{fileId, record.m_RecordIndex, record, record};
            for (std::size_t i = 2; i < change.m_After.m_Coords.size(); i += 3)
                change.m_After.m_Coords[i] = ApplyZOp(op, change.m_After.m_Coords[i], value);
            ++tally.tried;
            std::string writeError;
            if (!writer.WriteCoords(fileId, *file.geometry, file.path, position, change.m_After.m_Coords,
                                    writeError)) {
                tally.Fail(writeError);
                continue;
            }
            change.m_After = records[static_cast<std::size_t>(position)];
            changes.push_back(std::move(change));
        }
    }
    if (tally.failed > 0)
        error = tally.Text();
    if (changes.empty()) {
        if (tally.failed == 0)
            error = Tr(QT_TRANSLATE_NOOP("korvane::ZEdits", "No selected feature could be edited.")).toStdString();
        return false;
    }
    host.GeometryChanged(fileId);
    return true;
}

bool ApplyRecordChanges(EditingHost& host, RecordWriter& writer, const std::vector<RecordChange>& changes, bool redo,
                        std::string& error)
{
    const std::string nothing = Tr(QT_TRANSLATE_NOOP("korvane::ZEdits", "No selected feature could be reverted.")).toStdString();
    if (changes.empty()) {
        error = nothing;
        return false;
    }
    WriteTally tally;
    std::vector<std::string> touched;
    for (const RecordChange& change : changes) {
        VectorFileRef file = host.FindVectorFile(change.m_CloudId);
        if (!file)
            continue;
        auto& records = file.geometry->m_Polylines;
        int position = -1;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].m_RecordIndex == change.m_RecordIndex) {
                position = static_cast<int>(i);
                break;
            }
        }
        // A record deleted since the edit stays deleted: bringing its
        // vertices back here would bypass the main history.
        if (position < 0 || records[static_cast<std::size_t>(position)].m_Coords.empty())
            continue;
        const LinePolyline& target = redo ? change.m_After : change.m_Before;
        ++tally.tried;
        std::string writeError;
        if (!writer.WriteCoords(change.m_CloudId, *file.geometry, file.path, position, target.m_Coords, writeError)) {
            tally.Fail(writeError);
            continue;
        }
        if (std::find(touched.begin(), touched.end(), change.m_CloudId) == touched.end())
            touched.push_back(change.m_CloudId);
    }
    if (tally.failed > 0)
        error = tally.Text();
    if (touched.empty()) {
        if (tally.failed == 0)
            error = nothing;
        return false;
    }
    for (const std::string& id : touched)
        host.GeometryChanged(id);
    return true;
}

} // namespace korvane
