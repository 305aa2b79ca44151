// The agent's edits of records already in their shapefiles: undo and redo,
// the selection, deletion and the layer change. They go through the same
// record commands and history as the user's edits.
#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "mainwindow/editing/EditingSession.h"
#include "mcp/McpActionTools.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapelibSupport.h"

#include <QJsonObject>

#include <QCoreApplication>

namespace korvane {

namespace {

// The agent reads the messages in the interface's language.
QString Tr(const char* text)
{
    // Uses the same translation context as the markers in this file and in the drawing actions.
    return QCoreApplication::translate("korvane::McpActionTargetAdapter", text);
}

} // namespace

using mcp::FailResult;
using mcp::McpActionResult;
using mcp::McpGeometryRef;

// Formats a reference as id[index]; for example, file id "roads" with index 4 gives "roads[4]".
// The topology actions use it in their messages as well.
QString RefLabel(const McpGeometryRef& ref)
{
    return QStringLiteral("%1[%2]").arg(ref.cloudId).arg(ref.polylineIndex);
}

// Null when the window gave no editing accessor or the accessor returns none. The draw, edit and
// topology actions all reach the session through here.
EditingSession* McpActionTargetAdapter::Editing() const
{
    return m_Parts.editing ? m_Parts.editing() : nullptr;
}

// Returns an empty string when the record may be changed, otherwise a short reason. The checks run
// in order: known file, shapefile path, index in range, not already deleted (asked only for
// deletion), and already written to the shapefile.
QString McpActionTargetAdapter::RecordProblem(const McpGeometryRef& ref, bool deletion) const
{
    EditingSession* editing = Editing();
    // Without a session, every reference fails as "no such geometry file".
    const VectorFileRef file = editing ? editing->FindVectorFile(ref.cloudId.toStdString()) : VectorFileRef{};
    if (!file)
        return Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "no such geometry file"));
    if (!EditedGeometryShapeExporter::EndsWithShp(file.path))
        return Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "not a shapefile record"));
    // The negative test comes first, because the cast would turn -1 into a huge unsigned index.
    if (ref.polylineIndex < 0 || static_cast<std::size_t>(ref.polylineIndex) >= file.geometry->m_Polylines.size())
        return Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "no such record"));
    const LinePolyline& record = file.geometry->m_Polylines[static_cast<std::size_t>(ref.polylineIndex)];
    // A record with no coordinates is one that has been deleted.
    if (deletion && record.m_Coords.empty())
        return Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "already deleted"));
    // A negative m_RecordIndex marks a record that has no row in the shapefile yet.
    if (record.m_RecordIndex < 0)
        return Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "not saved to the shapefile yet"));
    return {};
}

// Steps the session's shared history, so it undoes or redoes the user's edits as well as the
// agent's.
McpActionResult McpActionTargetAdapter::DoUndoRedo(bool redo)
{
    EditingSession* editing = Editing();
    if (!editing)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "%1: this window has no edit history."))
                              .arg(redo ? QStringLiteral("redo") : QStringLiteral("undo")));
    // Nothing to step over is no failure: the history is as asked.
    if (redo)
        editing->History().Redo();
    else
        editing->History().Undo();
    return McpActionResult();
}

// The selection holds one record. An empty list clears it; otherwise only the first id is checked
// and applied, and the extra ids produce a note rather than a failure.
McpActionResult McpActionTargetAdapter::DoSetSelection(const std::vector<McpGeometryRef>& ids)
{
    EditingSession* editing = Editing();
    if (!editing)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "set_selection: this window has no selection.")));
    if (ids.empty()) {
        editing->SetGeometrySelection({}, -1);
        return McpActionResult();
    }
    // A record that is not there would be reported as selected by every
    // later read, so it is refused rather than passed on.
    const McpGeometryRef& first = ids.front();
    const VectorFileRef file = editing->FindVectorFile(first.cloudId.toStdString());
    // Unlike RecordProblem, this accepts a record outside a shapefile or not yet saved. It only
    // has to exist and must not have been emptied by deletion.
    const bool held = file && first.polylineIndex >= 0
        && static_cast<std::size_t>(first.polylineIndex) < file.geometry->m_Polylines.size()
        && !file.geometry->m_Polylines[static_cast<std::size_t>(first.polylineIndex)].m_Coords.empty();
    if (!held)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Nothing was selected: %1 names no loaded record.")).arg(RefLabel(first)));
    editing->SetGeometrySelection(first.cloudId.toStdString(), first.polylineIndex);
    McpActionResult result;
    if (ids.size() > 1)
        result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Only the first id was applied — selection is single-record."));
    return result;
}

// Every reference must pass RecordProblem before anything is deleted. An empty list succeeds with
// nothing deleted.
McpActionResult McpActionTargetAdapter::DoDeleteGeometry(const std::vector<McpGeometryRef>& ids)
{
    if (ids.empty())
        return McpActionResult();
    EditingSession* editing = Editing();
    const QString problems =
        mcp::CheckGeometryRefs(ids, [this](const McpGeometryRef& ref) { return RecordProblem(ref, true); });
    if (!problems.isEmpty())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Nothing was deleted. Invalid: %1")).arg(problems));
    UndoHistory& history = editing->History();
    // The loop only breaks and never returns, so EndEditGroup is always reached and the group
    // stays balanced.
    history.BeginEditGroup();
    McpActionResult result;
    for (const McpGeometryRef& ref : ids) {
        if (!editing->Commands().DeleteRecord(ref.cloudId.toStdString(), ref.polylineIndex, QStringLiteral("Delete"))) {
            // The result keeps the references deleted before the failure; their count goes into
            // the message.
            result.ok = false;
            result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Stopped at %1 after deleting %2 record(s); one undo reverts them."))
                                 .arg(RefLabel(ref))
                                 .arg(result.deleted.size());
            break;
        }
        result.deleted.append(mcp::GeometryRefJson(ref));
    }
    // All of the call's deletions are one step, also when it stopped early.
    history.EndEditGroup();
    return result;
}

// An empty list succeeds with nothing modified.
McpActionResult McpActionTargetAdapter::DoSetLayer(const std::vector<McpGeometryRef>& ids, int layerCode)
{
    if (ids.empty())
        return McpActionResult();
    EditingSession* editing = Editing();
    if (!editing || !m_Parts.document || !m_Parts.document->IsOpen())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No project is open.")));
    // An unknown layer code fails before any record is checked.
    if (!m_Parts.document->LayerCatalog().FindByCode(layerCode))
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Nothing was changed: layer code %1 is not in the project's layers."))
                              .arg(layerCode));
    // Every reference is checked before the first row is written, so a bad
    // list changes nothing.
    const QString problems =
        mcp::CheckGeometryRefs(ids, [this](const McpGeometryRef& ref) { return RecordProblem(ref, false); });
    if (!problems.isEmpty())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Nothing was changed. Invalid: %1")).arg(problems));
    McpActionResult result;
    for (const McpGeometryRef& ref : ids) {
        if (!editing->Commands().ChangeRecordLayerByCode(ref.cloudId.toStdString(), ref.polylineIndex, layerCode)) {
            // The rows written so far keep the new layer: they are listed.
            result.ok = false;
            result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Failed to change layer for %1 after changing %2 record(s)."))
                                 .arg(RefLabel(ref))
                                 .arg(result.modified.size());
            return result;
        }
        // Records are listed in call order, so after a failure the list shows exactly which rows
        // already hold the new layer.
        result.modified.append(mcp::GeometryRefJson(ref));
    }
    return result;
}

} // namespace korvane
