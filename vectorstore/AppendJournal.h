#pragma once

#include <limits>
#include <string>
#include <vector>

namespace korvane::EditedGeometryShapeExporter {

// An append into a slot is bracketed by a journal file, base + ".kvappend",
// holding the number of records the slot had before it. The shapes are
// closed before the attribute rows, and the journal goes only once both are
// on the disk; a journal found later therefore means that an append was cut
// off, and which records it may have left half written.
std::string AppendJournalPath(const std::string& slotPath);
bool BeginSlotAppend(const std::string& slotPath, int recordCount, std::string* error);
void EndSlotAppend(const std::string& slotPath);
// Notes in the journal that a record failed after its first byte: whatever
// the files hold from record `keptRecords` on is cut by every repair, even
// when shapes and rows agree, as the failed record's row may be only partly
// filled. False when the journal could not be rewritten (a full disk).
bool LimitSlotAppend(const std::string& slotPath, int recordCount, int keptRecords);

// What a repair did to one slot.
struct SlotRepair {
    bool repaired = false;
    int keptRecords = 0;
    // One line per record removed, naming it and what it held.
    std::vector<std::string> lostRecords;
};

// Puts a slot back into step after an append that was cut off: every record
// that has both its shape and its attribute row is kept, up to the limit the
// journal or `keepAtMost` sets, and the tail of each file past the records
// kept is removed. Only the records of the journalled append are touched; a
// slot whose earlier records do not match is left alone and reported.
// Without a journal nothing is done. False with `error` when the slot could
// not be put right.
bool RepairInterruptedAppend(const std::string& slotPath, SlotRepair* repair, std::string* error,
                             int keepAtMost = std::numeric_limits<int>::max());

} // namespace korvane::EditedGeometryShapeExporter
