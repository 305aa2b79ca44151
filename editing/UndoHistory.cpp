/*
 * Keeps the project's undo and redo stacks of groups, where each entry is either a record geometry
 * edit or an orthophoto Z change. Edits come in singly through Append and PushRecordEdit, or in
 * bulk as PreparedEdits built on a worker and merged by PushRecordEdits. Between BeginEditGroup
 * and EndEditGroup they collect in m_PendingGroup and become one step at the end. Recording any
 * edit empties the redo stack. Step pops a group, applies its entries through the host and the
 * record writer, moves the group to the other stack and clears selection and pick cycling.
 */
#include "editing/UndoHistory.h"

#include "core/ReleaseOffThread.h"
#include "core/logging/Descriptions.h"
#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordWriter.h"

#include <QCoreApplication>

#include <iterator>

namespace korvane {

namespace {

// The record a change is told by: the one it leads to, or the one it removed.
const LinePolyline& DescribedRecord(const LinePolyline& from, const LinePolyline& to)
{
    // Empty coordinates in `to` mean the record was removed, so the old record is described
    // instead.
    return to.m_Coords.empty() ? from : to;
}

QString ChangeText(const RecordEdit& edit, const LinePolyline& from, const LinePolyline& to)
{
    const LinePolyline& described = DescribedRecord(from, to);
    // An object id below 1 falls back to the record index for the label.
    const int number = described.m_ObjectId >= 1 ? described.m_ObjectId : edit.m_RecordIndex;
    return logging::DescribeGeometryChange(FeatureKindName(described),
                                           logging::FileRecordLabel(QString::fromStdString(edit.m_ShpPath), number),
                                           static_cast<int>(from.VertexCount()), static_cast<int>(to.VertexCount()),
                                           from.m_LayerCode, to.m_LayerCode);
}

// Entries let go of at once (a history cleared, a redo stack dropped) are
// freed off the GUI thread once there are many: a save of a million records
// leaves a million steps, which take the allocator about half a second.
void Release(std::vector<UndoGroup>& steps)
{
    // Counting stops once the threshold is reached, so a huge stack is handed off without being
    // walked in full.
    std::size_t entries = 0;
    for (const UndoGroup& step : steps) {
        entries += step.size();
        if (entries >= kElementsFreedInPlace) {
            ReleaseOffThread(std::move(steps));
            break;
        }
    }
    // After a move the vector is valid but unspecified; clear leaves it empty either way.
    steps.clear();
}

void Release(UndoGroup& group)
{
    if (group.size() >= kElementsFreedInPlace)
        ReleaseOffThread(std::move(group));
    group.clear();
}

QString OrthoZText(bool has, double z)
{
    return has ? QString::number(z, 'f', 3) : QStringLiteral("automatic");
}

} // namespace

QString FeatureKindName(const LinePolyline& record)
{
    if (IsPointFeature(record))
        return QStringLiteral("point");
    return record.m_Closed ? QStringLiteral("polygon") : QStringLiteral("polyline");
}

UndoHistory::UndoHistory(EditingHost& host, RecordWriter& writer, QObject* parent)
    : QObject(parent), m_Host(host), m_Writer(writer)
{
}

void UndoHistory::BeginEditGroup()
{
    // A nested Begin keeps the entries already collected, and one End closes the group.
    if (m_GroupOpen)
        return;
    m_PendingGroup.clear();
    m_GroupOpen = true;
}

void UndoHistory::EndEditGroup()
{
    if (!m_GroupOpen)
        return;
    UndoGroup group;
    group.swap(m_PendingGroup);
    m_GroupOpen = false;
    // Entries that PushRecordEdits left out of the log while the group was open are reported once,
    // when it closes.
    if (m_UnloggedEdits > 0) {
        logging::LogInfoText(QStringLiteral("Edit: \u2026 and %1 more").arg(m_UnloggedEdits));
        m_UnloggedEdits = 0;
    }
    // An empty group adds no step and leaves the redo stack alone.
    if (group.empty())
        return;
    m_UndoStack.push_back(std::move(group));
    Release(m_RedoStack);
    emit HistoryChanged();
}

void UndoHistory::PushRecordEdit(RecordEdit edit)
{
    PreparedEdits prepared = PlanRecordEdits();
    PrepareRecordEdit(prepared, std::move(edit));
    PushRecordEdits(std::move(prepared));
}

void UndoHistory::PrepareRecordEdit(PreparedEdits& prepared, RecordEdit edit)
{
    // Outside a group, each edit is logged and becomes a step of its own.
    if (!prepared.forGroup) {
        logging::LogInfoText(QStringLiteral("Edit: %1").arg(ChangeText(edit, edit.m_Before, edit.m_After)));
        prepared.steps.push_back(UndoGroup{std::move(edit)});
        return;
    }
    // Counts the group's earlier entries as well. With 15 already pending, the first five prepared
    // edits are logged and the sixth and later are only counted.
    if (prepared.groupSize + prepared.entries.size() >= static_cast<std::size_t>(kLoggedEntriesPerGroup))
        ++prepared.unlogged;
    else
        logging::LogInfoText(QStringLiteral("Edit: %1").arg(ChangeText(edit, edit.m_Before, edit.m_After)));
    prepared.entries.push_back(std::move(edit));
}

void PreparedEdits::Drop(std::size_t from, std::size_t to)
{
    if (forGroup)
        entries.erase(entries.begin() + std::ptrdiff_t(from), entries.begin() + std::ptrdiff_t(to));
    else
        steps.erase(steps.begin() + std::ptrdiff_t(room + from), steps.begin() + std::ptrdiff_t(room + to));
}

void PreparedEdits::LeaveRoomForStack()
{
    // Room is made only once, only for standalone steps, and only when there are both stack steps
    // to hold and prepared steps.
    if (forGroup || room > 0 || stackSize == 0 || steps.empty())
        return;
    // PushRecordEdits moves the current stack into these placeholders and swaps vectors, so the
    // prepared vector becomes the stack.
    steps.insert(steps.begin(), stackSize, UndoGroup{});
    room = stackSize;
}

PreparedEdits UndoHistory::PlanRecordEdits() const
{
    PreparedEdits plan;
    plan.forGroup = m_GroupOpen;
    plan.groupSize = m_PendingGroup.size();
    plan.stackSize = m_UndoStack.size();
    return plan;
}

void UndoHistory::PushRecordEdits(PreparedEdits&& prepared)
{
    if (prepared.IsEmpty())
        return;
    // Room planned for a stack of a different size, or a group opened since planning, is dropped
    // because the placeholders no longer fit.
    if (prepared.room > 0 && (prepared.room != m_UndoStack.size() || m_GroupOpen)) {
        prepared.steps.erase(prepared.steps.begin(), prepared.steps.begin() + std::ptrdiff_t(prepared.room));
        prepared.room = 0;
    }
    // The group closed after planning, so each entry becomes its own step. The unlogged count is
    // logged here, because no EndEditGroup will report it.
    if (prepared.forGroup && !m_GroupOpen) {
        if (prepared.unlogged > 0)
            logging::LogInfoText(QStringLiteral("Edit: \u2026 and %1 more").arg(prepared.unlogged));
        prepared.unlogged = 0;
        for (UndoEntry& entry : prepared.entries)
            prepared.steps.push_back(UndoGroup{std::move(entry)});
    } else if (!prepared.forGroup && m_GroupOpen) {
        for (UndoGroup& step : prepared.steps)
            std::move(step.begin(), step.end(), std::back_inserter(prepared.entries));
    }
    if (m_GroupOpen) {
        std::move(prepared.entries.begin(), prepared.entries.end(), std::back_inserter(m_PendingGroup));
        m_UnloggedEdits += prepared.unlogged;
    } else if (prepared.room > 0 || m_UndoStack.empty()) {
        std::move(m_UndoStack.begin(), m_UndoStack.end(), prepared.steps.begin());
        m_UndoStack.swap(prepared.steps);
    } else {
        m_UndoStack.insert(m_UndoStack.end(), std::make_move_iterator(prepared.steps.begin()),
                           std::make_move_iterator(prepared.steps.end()));
    }
    // A recorded edit drops the redo stack even when it only joins an open group.
    Release(m_RedoStack);
    emit HistoryChanged();
}

void UndoHistory::PushOrthoZEdit(OrthoZEdit edit)
{
    logging::LogInfoText(QStringLiteral("Edit: %1").arg(DescribeOrthoZEdit(edit, true)));
    Append(std::move(edit));
}

void UndoHistory::Append(UndoEntry entry)
{
    if (m_GroupOpen)
        m_PendingGroup.push_back(std::move(entry));
    else
        m_UndoStack.push_back(UndoGroup{std::move(entry)});
    Release(m_RedoStack);
    emit HistoryChanged();
}

void UndoHistory::Clear()
{
    Release(m_UndoStack);
    Release(m_RedoStack);
    Release(m_PendingGroup);
    m_GroupOpen = false;
    m_UnloggedEdits = 0;
    emit HistoryChanged();
}

void UndoHistory::Undo()
{
    Step(false);
}

void UndoHistory::Redo()
{
    Step(true);
}

void UndoHistory::Step(bool redo)
{
    // Both the refusal and its message come before the before-step hook runs.
    if (m_Host.IsEdgeDetectionRunning()) {
        m_Host.ShowEdgeDetectionBusyMessage();
        return;
    }
    // The hook runs before the emptiness check, so a step it pushes is the one an Undo then takes.
    if (m_BeforeStep)
        m_BeforeStep();
    std::vector<UndoGroup>& from = redo ? m_RedoStack : m_UndoStack;
    if (from.empty())
        return;
    UndoGroup group = std::move(from.back());
    from.pop_back();
    LogUndoRedo(redo ? QStringLiteral("Redo") : QStringLiteral("Undo"), group, redo);
    if (redo) {
        for (const UndoEntry& entry : group)
            ApplyUndoEntry(entry, true);
        m_UndoStack.push_back(std::move(group));
    } else {
        // Reverse order, so later changes within the group are taken back before earlier ones.
        for (auto it = group.rbegin(); it != group.rend(); ++it)
            ApplyUndoEntry(*it, false);
        m_RedoStack.push_back(std::move(group));
    }
    // Selection and pick cycling are cleared because the step may have rewritten or removed the
    // records they point at.
    m_Host.ClearPickCycling();
    m_Host.ClearSelection();
    m_Host.RefreshShapeDataDialog();
    emit HistoryChanged();
}

void UndoHistory::ApplyUndoEntry(const UndoEntry& entry, bool redo)
{
    if (const auto* edit = std::get_if<RecordEdit>(&entry)) {
        ApplyRecordEdit(*edit, redo);
        return;
    }
    const OrthoZEdit& ortho = std::get<OrthoZEdit>(entry);
    if (redo)
        m_Host.ApplyOrthoZ(ortho.m_CloudId, ortho.m_HasAfterZ, ortho.m_AfterZ);
    else
        m_Host.ApplyOrthoZ(ortho.m_CloudId, ortho.m_HasBeforeZ, ortho.m_BeforeZ);
}

void UndoHistory::ApplyRecordEdit(const RecordEdit& edit, bool redo)
{
    // An entry with a negative record index is skipped without a message.
    if (edit.m_RecordIndex < 0)
        return;
    const LinePolyline& target = redo ? edit.m_After : edit.m_Before;
    VectorFileRef file = m_Host.FindVectorFile(edit.m_CloudId);
    if (!file)
        return;
    int position = -1;
    // The entry keeps the record index, not a position, so the position is found by scanning the
    // loaded file.
    for (std::size_t i = 0; i < file.geometry->m_Polylines.size(); ++i) {
        if (file.geometry->m_Polylines[i].m_RecordIndex == edit.m_RecordIndex) {
            position = static_cast<int>(i);
            break;
        }
    }
    // Empty target coordinates mean the step removes the record, for example undoing a creation.
    const bool remove = target.m_Coords.empty();
    const QString failure = remove
        ? QCoreApplication::translate("korvane::UndoHistory", "Undo/redo failed to remove record: %1")
        : QCoreApplication::translate("korvane::UndoHistory", "Undo/redo failed to rewrite record: %1");
    std::string error;
    if (position < 0) {
        // The record is no longer in the store: nothing in memory to bring
        // along, so nothing is written either.
        error = "record " + std::to_string(edit.m_RecordIndex) + " of " + edit.m_ShpPath + " is not loaded";
        m_Host.ShowToastError(failure.arg(QString::fromStdString(error)));
        return;
    }
    // Only the geometry is written, so only the geometry changes in memory:
    // the layer and attribute values stay as the DBF holds them.
    if (!m_Writer.WriteCoords(edit.m_CloudId, *file.geometry, edit.m_ShpPath, position,
                              remove ? std::vector<double>{} : target.m_Coords, error)) {
        m_Host.ShowToastError(failure.arg(QString::fromStdString(error)));
        return;
    }
    // The host is told of the change only after the write succeeded, so a failed write leaves the
    // display unchanged.
    m_Host.GeometryChanged(edit.m_CloudId);
    // A record taken away by the step must not stay open for editing.
    if (remove)
        m_Host.RecordRemoved(edit.m_CloudId, position);
    else
        m_Host.RecordRewritten(edit.m_CloudId, position);
}

QString UndoHistory::DescribeUndoEntry(const RecordEdit& edit, bool redo) const
{
    // Undo describes the change backwards, from the after state to the before state.
    return redo ? ChangeText(edit, edit.m_Before, edit.m_After) : ChangeText(edit, edit.m_After, edit.m_Before);
}

QString UndoHistory::DescribeOrthoZEdit(const OrthoZEdit& edit, bool forward) const
{
    const QString before = OrthoZText(edit.m_HasBeforeZ, edit.m_BeforeZ);
    const QString after = OrthoZText(edit.m_HasAfterZ, edit.m_AfterZ);
    // Forward shows before → after; otherwise the two are swapped.
    return QStringLiteral("orthophoto %1 Z %2 \u2192 %3")
        .arg(m_Host.FileName(edit.m_CloudId), forward ? before : after, forward ? after : before);
}

void UndoHistory::LogUndoRedo(const QString& label, const UndoGroup& group, bool redo)
{
    QStringList lines;
    for (const UndoEntry& entry : group) {
        const QString text = std::holds_alternative<RecordEdit>(entry)
            ? DescribeUndoEntry(std::get<RecordEdit>(entry), redo)
            : DescribeOrthoZEdit(std::get<OrthoZEdit>(entry), redo);
        lines << QStringLiteral("%1: %2").arg(label, text);
    }
    // Lines from ElideList that begin with an ellipsis carry no label yet, so the Undo or Redo
    // label is put in front of them.
    for (const QString& line : logging::ElideList(lines, kLoggedEntriesPerGroup)) {
        if (line.startsWith(QChar(0x2026)))
            logging::LogInfoText(QStringLiteral("%1: %2").arg(label, line));
        else
            logging::LogInfoText(line);
    }
}

} // namespace korvane
