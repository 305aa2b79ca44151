#pragma once

#include "core/GeometryBundlePaths.h"
#include "core/PendingEdits.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/RecordGeometry.h"
#include "vectorstore/ShapelibSupport.h"
#include "vectorstore/SlotIndexCache.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Result of an append into bundle slots and of the single-file export.
struct ShapeWriteResult {
    bool ok = true;
    std::string error;
    std::int32_t pointCount = 0;
    std::int32_t polylineCount = 0;
    std::int32_t polygonCount = 0;
    std::int32_t rectangleCount = 0;
    std::int32_t duplicateCount = 0;
    std::string outputPath;
    std::vector<std::string> recreatedSlots;
    // Records that a save cut off earlier had left half written, removed
    // when their slot was opened: one line each, naming the record.
    std::vector<std::string> lostRecords;
    // The failure was a value wider than its column, not the disk: freeing
    // space would not help, changing the feature does.
    bool valueTooWide = false;

    void Fail(std::string message)
    {
        ok = false;
        error = std::move(message);
    }
};

namespace EditedGeometryShapeExporter {

// One slot opened for the duration of an append.
struct BundleSlot {
    std::string path;
    int kind = kSlotPolylines;
    int shapeType = 13;
    const char* measureColumn = nullptr;
    ShpPtr shp;
    DbfPtr dbf;
    SlotColumns columns;
    // The hash of every stored record's signature with its record; a record
    // is a duplicate only once the stored one's whole signature matches.
    SignatureIndex signatures;
    int lastId = 0;
    int measureColumnIndex = -1;
    bool opened = false;
    // Signatures and last ID are known, from an index kept since the last
    // save into the slot or from reading its records.
    bool indexed = false;
    // Set when a record failed after its first byte was written: the number
    // of records before it, all the slot may keep. Its files may agree on the
    // failed record (a row whose value did not fit its column is still
    // counted), so the slot is cut back to these when the append ends.
    int cutBackTo = -1;
};

BundleSlot MakeBundleSlot(int kind, const std::string& path);

// Writes every pending record into the slot of its kind, assigning fresh
// identifiers and skipping records identical to one already stored. Written
// records receive their objectId and recordIndex.
ShapeWriteResult AppendPendingEdits(const GeometryBundlePaths& slotPaths, PendingEdits& edits,
                                    const LayerDbfInfoMap& layers, const std::vector<QString>& schema);

// Opens (creating it when its files are missing) and prepares one slot.
bool OpenBundleSlot(BundleSlot& slot, const std::vector<QString>& schema, ShapeWriteResult& result);

bool AppendRecordToSlot(BundleSlot& slot, int recordKind, int layerCode, const std::vector<QString>& attributes,
                        const VertexLists& vertices, const LayerDbfInfoMap& layers, int& kindCounter,
                        int& assignedId, int& recordIndex, ShapeWriteResult& result);

// Closes the shapes, then the rows, and ends the slot's journal when both
// reached the disk with as many rows as shapes and no record failed; a
// failure to write them is reported into `result` unless it already holds
// one. A slot closed after a successful append keeps its index for the next
// save.
void CloseBundleSlot(BundleSlot& slot, ShapeWriteResult& result);

bool EnsureIdColumn(BundleSlot& slot, std::string* error);
bool IndexExistingRecords(BundleSlot& slot, const std::vector<QString>& schema, std::string* error);
// The signature of stored record i, in the form a pending record is compared
// in; false when the record cannot be read.
bool StoredRecordSignature(const BundleSlot& slot, int i, std::string& signature);
int HighestSlotId(const BundleSlot& slot);
// Keeps an index taken before record `record` of the slot was rewritten in
// place, with the record's new signature; the old one may stay, as every
// match is confirmed against the stored record.
void KeepIndexAfterRewrite(const std::string& slotPath, SlotIndex index, int record);

// One shape object of one part (a simple object for points); null on failure.
ShpObjectPtr BuildShape(int shapeType, const VertexLists& vertices);
// All vertices of a shape, parts joined; z 0 when the file has none.
VertexLists ShapeVertices(const SHPObject& shape);

} // namespace EditedGeometryShapeExporter
} // namespace korvane
