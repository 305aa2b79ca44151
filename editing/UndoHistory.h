#pragma once

#include "editing/EditTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvane {

class EditingHost;
class RecordWriter;

// "point", "polygon" or "polyline".
QString FeatureKindName(const LinePolyline& record);

// Entries made ready for the history away from it (on a save's worker), as
// PushRecordEdit would record them one by one: outside a group each is a
// step of its own, inside the group they join it. The history moves them in
// at once.
struct PreparedEdits {
    bool forGroup = false;
    std::size_t groupSize = 0;    // entries the open group held before these
    std::size_t stackSize = 0;    // steps the undo stack held before these
    std::vector<UndoGroup> steps; // outside a group: one step per entry
    UndoGroup entries;            // inside a group
    int unlogged = 0;             // entries of the group past the logged ones
    // Empty places at the front of `steps` for the steps of the stack, which
    // the history moves in instead of moving these out (LeaveRoomForStack).
    std::size_t room = 0;

    bool IsEmpty() const { return steps.size() == room && entries.empty(); }
    // The number of entries prepared so far.
    std::size_t Count() const { return forGroup ? entries.size() : steps.size() - room; }
    // Drops the entries [from, to) of those counted by Count.
    void Drop(std::size_t from, std::size_t to);
    // Done where the entries were prepared, so that a million new steps land
    // on the stack without the history allocating or moving them.
    void LeaveRoomForStack();
};

// The project's one history of reversible edits, in steps (groups). Undo and
// Redo rewrite the records in their shapefiles through the record writer.
// There is no depth limit; the shell empties it when a project is closed or
// opened.
class UndoHistory : public QObject
{
    Q_OBJECT
public:
    // Entries of an open group logged one by one; the rest are counted.
    static constexpr int kLoggedEntriesPerGroup = 20;

    UndoHistory(EditingHost& host, RecordWriter& writer, QObject* parent = nullptr);

    void BeginEditGroup();
    void EndEditGroup();
    bool IsGroupOpen() const { return m_GroupOpen; }

    void PushRecordEdit(RecordEdit edit);
    // Where the next entries go, for PrepareRecordEdit.
    PreparedEdits PlanRecordEdits() const;
    // Logs the entry as PushRecordEdit does and adds it to `prepared`; runs
    // on any thread.
    static void PrepareRecordEdit(PreparedEdits& prepared, RecordEdit edit);
    // Records the prepared entries; a group opened or closed since they were
    // planned gets them as it now stands.
    void PushRecordEdits(PreparedEdits&& prepared);
    void PushOrthoZEdit(OrthoZEdit edit);

    // Empties both stacks and discards an open group.
    void Clear();

    const std::vector<UndoGroup>& UndoStack() const { return m_UndoStack; }
    const std::vector<UndoGroup>& RedoStack() const { return m_RedoStack; }
    bool CanUndo() const { return !m_UndoStack.empty(); }
    bool CanRedo() const { return !m_RedoStack.empty(); }

    // Run before an Undo or Redo takes its step, so that edits still held
    // open elsewhere (the coordinates window) become a step first.
    void SetBeforeStep(std::function<void()> hook) { m_BeforeStep = std::move(hook); }

    void ApplyUndoEntry(const UndoEntry& entry, bool redo);
    void ApplyRecordEdit(const RecordEdit& edit, bool redo);
    void LogUndoRedo(const QString& label, const UndoGroup& group, bool redo);
    QString DescribeUndoEntry(const RecordEdit& edit, bool redo) const;
    QString DescribeOrthoZEdit(const OrthoZEdit& edit, bool forward) const;

public slots:
    void Undo();
    void Redo();

signals:
    // Either stack changed (for the Undo and Redo actions' enabled state).
    void HistoryChanged();

private:
    void Append(UndoEntry entry);
    void Step(bool redo);

    EditingHost& m_Host;
    RecordWriter& m_Writer;
    std::vector<UndoGroup> m_UndoStack;
    std::vector<UndoGroup> m_RedoStack;
    UndoGroup m_PendingGroup;
    bool m_GroupOpen = false;
    int m_UnloggedEdits = 0;
    std::function<void()> m_BeforeStep;
};

} // namespace korvane
