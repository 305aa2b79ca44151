#pragma once

#include "core/LineGeometry.h"
#include "core/PendingEdits.h"
#include "editing/UndoHistory.h" // PreparedEdits
#include "project/LayerTable.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvane {

struct VectorFileRef;

// Kinds of pending records to provision.
enum ProvisionKind : int {
    kProvisionPoints = 1,
    kProvisionPolylines = 2,
    kProvisionPolygons = 4,
    kProvisionRectangles = 8,
};

// Pending records made into records of one loaded store and into their
// "added" undo entries. It is taken from the store on the GUI thread, built
// on any thread (a save builds it on its worker, beside the write, so a
// million records never pass through the GUI thread one by one) and moved
// into the store on the GUI thread.
struct ProvisionBatch {
    std::string fileId;
    std::string path;
    int kindMask = 0;

    // The store as it was taken; the batch fits only that state.
    const LineGeometry* store = nullptr;
    std::size_t records = 0;
    std::size_t coords = 0; // of all its records
    std::size_t styles = 0;
    double takenMin[3] = {0.0, 0.0, 0.0};
    double takenMax[3] = {0.0, 0.0, 0.0};
    int highestId = 0;
    // With exact identifiers the set starts with every identifier of the
    // store; otherwise only the highest is known, and a record numbered at
    // or below it leaves the batch unsure.
    bool exactIds = false;
    std::unordered_set<int> ids;
    std::unordered_map<int, int> slotByCode; // each layer code's first style slot
    std::optional<LayerTable> catalog;

    // What the build made.
    std::vector<LineStyle> newStyles;
    std::vector<LinePolyline> added;
    double boundsMin[3] = {0.0, 0.0, 0.0}; // the store's bounds with the added records
    double boundsMax[3] = {0.0, 0.0, 0.0};
    bool setBounds = false; // the store held no records: the first vertex sets the bounds
    std::size_t undoFrom = 0; // its entries among those of the build's PreparedEdits
    std::size_t undoTo = 0;
    bool unsure = false;
};

// Reads the store of `file` (GUI thread); `exactIds` collects every
// identifier, which costs a pass that hashes the whole store.
ProvisionBatch TakeProvisionBatch(const VectorFileRef& file, int kindMask, const LayerTable* catalog, bool exactIds);

// Makes the records of `edits` of the batch's kinds, and adds their undo
// entries to `undo`, logging each as the history would. Touches no store, so
// it may run on any thread.
void BuildProvisionBatch(ProvisionBatch& batch, const PendingEdits& edits, PreparedEdits& undo);

// Moves the built records into `file`'s store (GUI thread); the caller
// pushes the undo entries. False, touching nothing, when the batch is unsure
// or the store changed since it was taken.
bool AdoptProvisionBatch(ProvisionBatch& batch, const VectorFileRef& file);

} // namespace korvane
