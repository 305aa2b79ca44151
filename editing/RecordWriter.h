#pragma once

#include "core/LineGeometry.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The one way the edits write a record's geometry into its shapefile. Every
// command, splice, undo and redo goes through it, so the checks that protect
// the file are made in one place: the record must have a record index, and it
// must be the only record of its store with that index. A shape of several
// parts is loaded as one record per part; writing one of them back as a
// shape of one part would delete the other parts on disk.
class RecordWriter
{
public:
    // Called before a write that does not come from the coordinates window,
    // with the file id and the record's position in its store.
    using WriteHook = std::function<void(const std::string& fileId, int position)>;

    void SetBeforeWrite(WriteHook hook) { m_BeforeWrite = std::move(hook); }
    void SetAfterWrite(WriteHook hook) { m_AfterWrite = std::move(hook); }

    // Whether other records of the store share the record's record index.
    static bool SharesRecordIndex(const LineGeometry& store, int position);
    // Empty when the record may be written in place; else the refusal.
    static QString CheckWritable(const LineGeometry& store, const std::string& shpPath, int position);

    // Writes `coords` as the record's geometry (an empty list writes a NULL
    // shape) into shpPath at the record's record index and, on success, puts
    // them into the record in memory. Nothing else of the record changes.
    bool WriteCoords(const std::string& fileId, LineGeometry& store, const std::string& shpPath, int position,
                     const std::vector<double>& coords, std::string& error);

    // While one exists, writes come from the coordinates window and run no
    // hooks.
    class OwnWriteScope
    {
    public:
        explicit OwnWriteScope(RecordWriter& writer) : m_Writer(writer) { ++m_Writer.m_OwnWrites; }
        ~OwnWriteScope() { --m_Writer.m_OwnWrites; }
        OwnWriteScope(const OwnWriteScope&) = delete;
        OwnWriteScope& operator=(const OwnWriteScope&) = delete;

    private:
        RecordWriter& m_Writer;
    };

private:
    WriteHook m_BeforeWrite;
    WriteHook m_AfterWrite;
    int m_OwnWrites = 0;
};

} // namespace korvane
