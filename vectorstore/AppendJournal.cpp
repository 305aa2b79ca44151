#include "vectorstore/AppendJournal.h"

#include "platform/AtomicWrite.h"
#include "platform/FileReplace.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"
#include "vectorstore/SlotIndexCache.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvane::EditedGeometryShapeExporter {

namespace {

constexpr qint64 kShapeHeaderBytes = 100;
constexpr qint64 kIndexEntryBytes = 8;

struct IndexEntry {
    qint64 offset = 0; // bytes, where the record header starts
    qint64 contentBytes = 0;
    qint64 End() const { return offset + 8 + contentBytes; }
};

QString Q(const std::string& path)
{
    return QString::fromStdString(path);
}

std::string FileName(const std::string& path)
{
    return QFileInfo(Q(path)).fileName().toStdString();
}

struct Journal {
    // The records the slot had before the append; -1 when the journal is
    // missing or unreadable.
    int before = -1;
    // The records that may stay at most, set when a record failed.
    int limit = std::numeric_limits<int>::max();
};

Journal ReadJournal(const std::string& journal)
{
    QFile file(Q(journal));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    Journal read;
    bool ok = false;
    const int before = lines.front().trimmed().toInt(&ok);
    if (!ok || before < 0)
        return {};
    read.before = before;
    if (lines.size() > 1) {
        const int limit = lines[1].trimmed().toInt(&ok);
        if (ok && limit >= before)
            read.limit = limit;
    }
    return read;
}

QByteArray JournalText(int recordCount)
{
    return QByteArray::number(recordCount) + "\n";
}

qint32 BigEndianAt(const QByteArray& bytes, qint64 at)
{
    return qFromBigEndian<qint32>(bytes.constData() + at);
}

// The index entries that a reader would use: as many as the index header
// announces and the index file holds.
std::vector<IndexEntry> ReadIndex(const std::string& shx)
{
    QFile file(Q(shx));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kShapeHeaderBytes)
        return {};
    const qint64 announced = (qint64(BigEndianAt(bytes, 24)) * 2 - kShapeHeaderBytes) / kIndexEntryBytes;
    const qint64 held = (bytes.size() - kShapeHeaderBytes) / kIndexEntryBytes;
    std::vector<IndexEntry> entries;
    for (qint64 i = 0; i < std::min(announced, held); ++i) {
        const qint64 at = kShapeHeaderBytes + i * kIndexEntryBytes;
        entries.push_back({qint64(BigEndianAt(bytes, at)) * 2, qint64(BigEndianAt(bytes, at + 4)) * 2});
    }
    return entries;
}

// Whether entry i points at a whole record of the shape file: inside it,
// behind the file header, with the record header it announces.
bool PointsAtRecord(QFile& file, const IndexEntry& entry, std::size_t i)
{
    char header[8];
    return entry.offset >= kShapeHeaderBytes && entry.contentBytes >= 0 && entry.End() <= file.size()
           && file.seek(entry.offset) && file.read(header, 8) == 8 && qFromBigEndian<qint32>(header) == qint32(i + 1)
           && qint64(qFromBigEndian<qint32>(header + 4)) * 2 == entry.contentBytes;
}

// How many of the entries from `first` on point at whole records in the
// shape file, counting up to the first one that does not.
int WholeRecords(const std::string& shp, const std::vector<IndexEntry>& entries, int first)
{
    QFile file(Q(shp));
    if (!file.open(QIODevice::ReadOnly))
        return first;
    int whole = first;
    for (std::size_t i = static_cast<std::size_t>(first); i < entries.size(); ++i) {
        if (!PointsAtRecord(file, entries[i], i))
            break;
        ++whole;
    }
    return whole;
}

// The entries of the records that were there before the append were not
// written by it, so they are not taken on trust: each must lie inside the
// shape file (a record rewritten in place may have moved behind later ones),
// and the last must point at its record, as the cut is made where it ends.
bool EarlierRecordsHold(const std::string& shp, const std::vector<IndexEntry>& entries, int before)
{
    if (before == 0)
        return true;
    QFile file(Q(shp));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (int i = 0; i < before; ++i) {
        const IndexEntry& entry = entries[static_cast<std::size_t>(i)];
        if (entry.offset < kShapeHeaderBytes || entry.contentBytes < 0 || entry.End() > file.size())
            return false;
    }
    const std::size_t last = static_cast<std::size_t>(before - 1);
    return PointsAtRecord(file, entries[last], last);
}

const char* ShapeKindName(qint32 type)
{
    switch (type) {
    case SHPT_NULL:
        return "an empty shape";
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return "a point";
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return "a polyline";
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return "a polygon";
    default:
        return "a shape";
    }
}

// "a polyline of 5 vertices from (x, y)", read from the record itself.
std::string DescribeShape(const std::string& shp, const IndexEntry& entry)
{
    QFile file(Q(shp));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(entry.offset + 8))
        return "a shape";
    const QByteArray content = file.read(std::min<qint64>(entry.contentBytes, 64));
    if (content.size() < 4)
        return "a shape";
    const qint32 type = qFromLittleEndian<qint32>(content.constData());
    std::string text = ShapeKindName(type);
    char buffer[160];
    const bool point = type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM;
    if (point && content.size() >= 20) {
        std::snprintf(buffer, sizeof buffer, " at (%.3f, %.3f)", qFromLittleEndian<double>(content.constData() + 4),
                      qFromLittleEndian<double>(content.constData() + 12));
        text += buffer;
    } else if (!point && type != SHPT_NULL && content.size() >= 44) {
        const qint32 parts = qFromLittleEndian<qint32>(content.constData() + 36);
        const qint32 vertices = qFromLittleEndian<qint32>(content.constData() + 40);
        const qint64 first = 44 + qint64(parts) * 4;
        std::snprintf(buffer, sizeof buffer, " of %d vertices", vertices);
        text += buffer;
        if (parts >= 0 && vertices > 0 && first + 16 <= content.size()) {
            std::snprintf(buffer, sizeof buffer, " from (%.3f, %.3f)",
                          qFromLittleEndian<double>(content.constData() + first),
                          qFromLittleEndian<double>(content.constData() + first + 8));
            text += buffer;
        }
    }
    return text;
}

struct DbfLayout {
    qint64 headerBytes = 0;
    qint64 rowBytes = 0;
    qint64 announced = 0;
    qint64 held = 0;
    qint64 Rows() const { return std::min(announced, held); }
};

bool ReadDbfLayout(const std::string& dbf, DbfLayout* layout)
{
    QFile file(Q(dbf));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(32);
    if (header.size() < 32)
        return false;
    layout->announced = qFromLittleEndian<quint32>(header.constData() + 4);
    layout->headerBytes = qFromLittleEndian<quint16>(header.constData() + 8);
    layout->rowBytes = qFromLittleEndian<quint16>(header.constData() + 10);
    if (layout->rowBytes <= 0 || layout->headerBytes < 32)
        return false;
    layout->held = std::max<qint64>(0, (file.size() - layout->headerBytes) / layout->rowBytes);
    return true;
}

std::string DescribeRow(const std::string& base, int row)
{
    DbfPtr dbf = OpenDbf(base, "rb");
    if (!dbf || row >= DBFGetRecordCount(dbf.get()))
        return "an attribute row";
    std::string text = "an attribute row";
    const int id = DBFGetFieldIndex(dbf.get(), kIdColumn);
    if (id >= 0)
        text += " with ID " + std::to_string(DBFReadIntegerAttribute(dbf.get(), row, id));
    const int name = DBFGetFieldIndex(dbf.get(), "LNAME");
    if (name >= 0) {
        const char* layer = DBFReadStringAttribute(dbf.get(), row, name);
        if (layer && *layer)
            text += std::string(" on layer ") + layer;
    }
    return text;
}

bool Patch(QFile& file, qint64 at, const QByteArray& bytes)
{
    return file.seek(at) && file.write(bytes) == bytes.size();
}

QByteArray BigEndian32(qint64 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<qint32>(static_cast<qint32>(value), bytes.data());
    return bytes;
}

// A repair only takes away the tail an append left: it never makes a file
// longer, whatever its headers claim.
bool CutTo(QFile& file, qint64 end)
{
    return end <= file.size() && file.resize(end);
}

bool CutDbf(const std::string& dbf, const DbfLayout& layout, int rows)
{
    QFile file(Q(dbf));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray count(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(rows), count.data());
    const qint64 end = layout.headerBytes + qint64(rows) * layout.rowBytes;
    // The end-of-file mark goes where a byte of the cut tail was.
    const bool marked = end < file.size();
    return CutTo(file, marked ? end + 1 : end) && (!marked || Patch(file, end, QByteArray(1, '\x1a')))
        && Patch(file, 4, count) && file.flush();
}

// Cuts the index and the shape file after `records` records, with their
// lengths in the headers.
bool CutShapes(const std::string& shp, const std::string& shx, const std::vector<IndexEntry>& entries, int records)
{
    // A record rewritten in place may lie behind those after it.
    qint64 shpEnd = kShapeHeaderBytes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(records); ++i)
        shpEnd = std::max(shpEnd, entries[i].End());
    const qint64 shxEnd = kShapeHeaderBytes + qint64(records) * kIndexEntryBytes;
    QFile index(Q(shx));
    QFile shapes(Q(shp));
    return index.open(QIODevice::ReadWrite) && shapes.open(QIODevice::ReadWrite) && shpEnd <= shapes.size()
        && CutTo(index, shxEnd) && Patch(index, 24, BigEndian32(shxEnd / 2)) && index.flush()
        && CutTo(shapes, shpEnd) && Patch(shapes, 24, BigEndian32(shpEnd / 2)) && shapes.flush();
}

// The extent in both headers, from the records that stay.
bool RewriteExtent(const std::string& base, const std::string& shp, const std::string& shx)
{
    double box[6] = {0, 0, 0, 0, 0, 0}; // xmin, ymin, xmax, ymax, zmin, zmax
    {
        ShpPtr handle = OpenShp(base, "rb");
        if (!handle)
            return false;
        int count = 0;
        SHPGetInfo(handle.get(), &count, nullptr, nullptr, nullptr);
        bool first = true;
        for (int i = 0; i < count; ++i) {
            ShpObjectPtr shape(SHPReadObject(handle.get(), i));
            if (!shape)
                return false;
            if (shape->nSHPType == SHPT_NULL || shape->nVertices == 0)
                continue;
            const double lows[3] = {shape->dfXMin, shape->dfYMin, shape->dfZMin};
            const double highs[3] = {shape->dfXMax, shape->dfYMax, shape->dfZMax};
            const int lowAt[3] = {0, 1, 4};
            const int highAt[3] = {2, 3, 5};
            for (int axis = 0; axis < 3; ++axis) {
                box[lowAt[axis]] = first ? lows[axis] : std::min(box[lowAt[axis]], lows[axis]);
                box[highAt[axis]] = first ? highs[axis] : std::max(box[highAt[axis]], highs[axis]);
            }
            first = false;
        }
    }
    QByteArray extent(48, '\0');
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<double>(box[i], extent.data() + i * 8);
    for (const std::string& path : {shp, shx}) {
        QFile file(Q(path));
        if (!file.open(QIODevice::ReadWrite) || !Patch(file, 36, extent) || !file.flush())
            return false;
    }
    return true;
}

} // namespace

std::string AppendJournalPath(const std::string& slotPath)
{
    return ShapefileBasePath(slotPath) + ".kvappend";
}

bool BeginSlotAppend(const std::string& slotPath, int recordCount, std::string* error)
{
    QString reason;
    if (platform::ReplaceFileContents(Q(AppendJournalPath(slotPath)), JournalText(recordCount), &reason))
        return true;
    if (error)
        *error = "Could not prepare bundle slot " + slotPath + " for writing: " + reason.toStdString();
    return false;
}

void EndSlotAppend(const std::string& slotPath)
{
    platform::RemoveFileQuietly(AppendJournalPath(slotPath));
}

bool LimitSlotAppend(const std::string& slotPath, int recordCount, int keptRecords)
{
    return platform::ReplaceFileContents(Q(AppendJournalPath(slotPath)),
                                         JournalText(recordCount) + JournalText(keptRecords));
}

bool RepairInterruptedAppend(const std::string& slotPath, SlotRepair* repair, std::string* error, int keepAtMost)
{
    const std::string journal = AppendJournalPath(slotPath);
    const Journal read = ReadJournal(journal);
    const int before = read.before;
    if (before < 0) {
        // No journal, or one cut off while it was being written, which
        // happens before anything of the slot is touched.
        platform::RemoveFileQuietly(journal);
        return true;
    }
    const std::string base = ShapefileBasePath(slotPath);
    ForgetSlotIndex(slotPath);
    const std::string shp = FindSidecar(base, "shp");
    const std::string shx = FindSidecar(base, "shx");
    const std::string dbf = FindSidecar(base, "dbf");
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "Could not repair bundle slot " + slotPath + " after an interrupted save: " + why;
        return false;
    };
    if (shp.empty() || shx.empty() || dbf.empty())
        return fail("its .shp, .shx or .dbf is missing");

    const std::vector<IndexEntry> entries = ReadIndex(shx);
    DbfLayout layout;
    if (!ReadDbfLayout(dbf, &layout))
        return fail("its .dbf cannot be read");
    if (static_cast<int>(entries.size()) < before || layout.Rows() < before)
        return fail("it holds fewer than the " + std::to_string(before) + " records it had before that save");
    if (!EarlierRecordsHold(shp, entries, before))
        return fail("the index of the " + std::to_string(before)
                    + " records it had before that save does not match its .shp; it was left as it is");
    const int shapes = WholeRecords(shp, entries, before);
    const int rows = static_cast<int>(std::min<qint64>(layout.Rows(), std::numeric_limits<int>::max()));
    // A record that failed after its first byte may have left a whole shape
    // beside a row that was only partly filled: the limit cuts it all the same.
    const int limit = std::max(before, std::min(read.limit, keepAtMost));
    const int keep = std::min({shapes, rows, limit});

    SlotRepair done;
    done.keptRecords = keep;
    for (int i = keep; i < shapes; ++i)
        done.lostRecords.push_back("record " + std::to_string(i + 1) + " of " + FileName(shp) + ", "
                                   + DescribeShape(shp, entries[static_cast<std::size_t>(i)])
                                   + (i < rows ? ", whose attribute row was not written whole"
                                               : ", whose attribute row was never written"));
    for (int i = std::max(keep, shapes); i < rows; ++i)
        done.lostRecords.push_back("record " + std::to_string(i + 1) + " of " + FileName(dbf) + ", "
                                   + DescribeRow(base, i) + ", whose shape was never written");
    // Also when nothing was lost, the files may hold the unannounced tail of
    // a record that was being written. Rows first: once the index is cut
    // too, shapes and rows agree again; the journal stays until the end, so
    // a repair that is itself cut off is done again.
    if (!CutDbf(dbf, layout, keep) || !CutShapes(shp, shx, entries, keep))
        return fail("its files cannot be rewritten");
    if (!RewriteExtent(base, shp, shx))
        return fail("its extent cannot be recomputed");
    done.repaired = !done.lostRecords.empty();
    platform::RemoveFileQuietly(journal);
    if (repair)
        *repair = std::move(done);
    return true;
}

} // namespace korvane::EditedGeometryShapeExporter
