/*
 * Tests the DWG reader on drawings the project's own writer produces, altered byte by byte.
 * Helpers walk the object map to find each object's offset and type. They can also rewrite a
 * handle inside one object and recompute its CRC, or append new DwgObjectEncoder objects behind a
 * rebuilt map and header CRC. The tests round-trip a document through the converter tool and read
 * entity kinds the writer does not produce. They also check that truncated, corrupted or randomly
 * altered files end with the expected status, entity count and message. ReadBytes counts entities
 * and vertices through the reader's callback.
 */
#include "CadTestSupport.h"
#include "cadconvert/CadColors.h"
#include "cadconvert/DwgBits.h"
#include "cadconvert/DwgObjectEncoder.h"
#include "cadconvert/DwgReader.h"
#include "cadconvert/DwgWriter.h"
#include "cadconvert/KvlinesForCad.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Reads the 32-bit little-endian map offset from the header field that WithObjects also writes.
// Each map section starts with a big-endian size that counts its own two bytes, and ends with a
// two-byte CRC that is skipped unchecked.
std::map<std::uint64_t, std::size_t> ObjectOffsets(const QByteArray& dwg)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(dwg.constData());
    const std::size_t mapOffset = qFromLittleEndian<quint32>(data + 0x19 + 9 * 2 + 1);
    std::map<std::uint64_t, std::size_t> offsets;
    std::size_t position = mapOffset;
    for (;;) {
        const std::size_t size = (std::size_t(data[position]) << 8) | data[position + 1];
        // A section of size 2 or less holds no entries and ends the map.
        if (size <= 2)
            return offsets;
        std::size_t cursor = position + 2;
        std::int64_t handle = 0;
        std::int64_t offset = 0;
        // Entries are pairs of modular chars holding deltas from the previous entry, restarting at
        // zero in each section. Example: handle 5 at 100 then handle 7 at 160 are stored as 5,
        // 100, 2, 60.
        while (cursor < position + size) {
            std::int64_t a = 0;
            std::int64_t b = 0;
            ReadModularChar(data, position + size, cursor, a);
            ReadModularChar(data, position + size, cursor, b);
            handle += a;
            offset += b;
            // A repeated handle keeps the offset of its last entry.
            offsets[std::uint64_t(handle)] = std::size_t(offset);
        }
        // Moves past the section body and its CRC.
        position += size + 2;
    }
}

// Where one object lies: its body follows a modular-short size, and its type is the first
// bit-short of the body.
struct ObjectSpan {
    std::size_t m_Body = 0; // first byte after the size
    std::size_t m_Size = 0;
    std::uint16_t m_Type = 0;
};

ObjectSpan SpanAt(const QByteArray& dwg, std::size_t offset)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(dwg.constData());
    ObjectSpan span;
    std::uint32_t size = 0;
    span.m_Body = offset;
    // ReadModularShort moves m_Body past the size field, leaving it at the body.
    ReadModularShort(data, std::size_t(dwg.size()), span.m_Body, size);
    span.m_Size = size;
    DwgBitReader bits(data + span.m_Body, size);
    span.m_Type = bits.BS();
    return span;
}

// Recomputes the CRC over the size field and body, from offset to the body's end, and stores it
// little-endian right after the body, so a patched object still passes the reader's check.
void FixObjectCrc(QByteArray& dwg, std::size_t offset, const ObjectSpan& span)
{
    auto* data = reinterpret_cast<std::uint8_t*>(dwg.data());
    const std::uint16_t crc = DwgCrc(data + offset, span.m_Body + span.m_Size - offset, 0xC0C1);
    qToLittleEndian<quint16>(crc, data + span.m_Body + span.m_Size);
}

// The second vertex of the first 3D polyline points back to the first, so
// that the chain never reaches its last vertex.
bool LoopVertexChain(QByteArray& dwg)
{
    // The chain is expected at consecutive handles: first vertex at handle + 1, second at handle +
    // 2, third at handle + 3. offsets.at throws if handle + 2 is absent.
    const auto offsets = ObjectOffsets(dwg);
    for (const auto& [handle, offset] : offsets) {
        if (SpanAt(dwg, offset).m_Type != 16)
            continue;
        const std::size_t second = offsets.at(handle + 2);
        const ObjectSpan span = SpanAt(dwg, second);
        auto* body = reinterpret_cast<std::uint8_t*>(dwg.data()) + span.m_Body;
        DwgBitReader bits(body, span.m_Size);
        bits.BS();
        // Reads the bit position where the handle references begin, then jumps there.
        const std::size_t refs = bits.RL();
        bits.Seek(refs);
        bits.H(); // owner
        bits.H(); // extension dictionary
        bits.H(); // previous
        // After owner, extension dictionary and previous, this is the bit where the next-vertex
        // link starts.
        const std::size_t next = bits.Position();
        const DwgBitReader::Ref ref = bits.H();
        // Only the expected link from the second vertex to the third is rewritten; anything else
        // leaves the bytes unchanged and returns false.
        if (ref.m_Value != handle + 3 || !bits.Ok())
            return false;
        // Same length: rewrite the handle byte that follows the code byte.
        const std::uint64_t target = handle + 1;
        // The 8 bits after next hold the code and the byte count; with a two-byte handle, the low
        // byte is second, so 8 more bits are skipped.
        const std::size_t bit = next + 8 + 8 * ((ref.m_Value > 0xFF ? 2 : 1) - 1);
        // Writes target's low 8 bits, most significant first, setting or clearing each bit in
        // place, since the field need not start on a byte boundary.
        for (int i = 0; i < 8; ++i) {
            const std::size_t at = bit + i;
            const auto mask = std::uint8_t(0x80u >> (at % 8));
            if ((target >> (7 - i)) & 1u)
                body[at / 8] |= mask;
            else
                body[at / 8] &= std::uint8_t(~mask);
        }
        // Without a fresh CRC, the reader would drop the whole object as damaged instead of
        // meeting the loop.
        FixObjectCrc(dwg, second, span);
        DwgBitReader check(body, span.m_Size);
        check.Seek(next);
        // Reads the link back to confirm the new value landed on the intended bits.
        return check.H().m_Value == target;
    }
    return false;
}

// Appends objects to a written drawing with a new object map that lists
// them too, so that the reader meets the entity kinds the writer never
// produces.
QByteArray WithObjects(const QByteArray& dwg, const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& added)
{
    // The original bytes stay in place and new objects go after them, so existing offsets remain
    // valid.
    QByteArray out = dwg;
    auto offsets = ObjectOffsets(dwg);
    for (const auto& [handle, bytes] : added) {
        // An added handle that already exists replaces its map entry.
        offsets[handle] = std::size_t(out.size());
        out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    std::vector<std::uint8_t> map;
    auto entry = offsets.begin();
    for (;;) {
        std::vector<std::uint8_t> part;
        std::int64_t handle = 0;
        std::int64_t offset = 0;
        // At most 100 entries go into each section, with deltas restarting at zero, as
        // ObjectOffsets reads them.
        for (int n = 0; n < 100 && entry != offsets.end(); ++n, ++entry) {
            AppendModularChar(part, std::int64_t(entry->first) - handle);
            AppendModularChar(part, std::int64_t(entry->second) - offset);
            handle = std::int64_t(entry->first);
            offset = std::int64_t(entry->second);
        }
        std::vector<std::uint8_t> section = {std::uint8_t((part.size() + 2) >> 8), std::uint8_t(part.size() + 2)};
        section.insert(section.end(), part.begin(), part.end());
        // Unlike the object CRC, the section CRC is stored high byte first.
        const std::uint16_t crc = DwgCrc(section.data(), section.size(), 0xC0C1);
        section.push_back(std::uint8_t(crc >> 8));
        section.push_back(std::uint8_t(crc));
        map.insert(map.end(), section.begin(), section.end());
        // The loop always ends with one empty section, which ObjectOffsets takes as the end of the
        // map.
        if (part.empty())
            break;
    }
    auto* header = reinterpret_cast<std::uint8_t*>(out.data());
    // The map starts at the current end of the file, because it is appended only after the header
    // is patched.
    qToLittleEndian<quint32>(quint32(out.size()), header + 0x19 + 9 * 2 + 1);
    qToLittleEndian<quint32>(quint32(map.size()), header + 0x19 + 9 * 2 + 5);
    const std::uint32_t sections = qFromLittleEndian<quint32>(header + 0x15);
    // The header CRC covers the fixed part and 9 bytes per section record, counted at 0x15. It is
    // XORed with 0x3CC4 and stored right after those records.
    qToLittleEndian<quint16>(DwgCrc(header, 0x19 + 9 * sections, 0) ^ 0x3CC4, header + 0x19 + 9 * sections);
    out.append(reinterpret_cast<const char*>(map.data()), qsizetype(map.size()));
    return out;
}

// The first object of a type, by handle.
std::vector<std::uint64_t> HandlesOfType(const QByteArray& dwg, std::uint16_t type)
{
    // Collects every object of the type in ascending handle order, since the map is a std::map.
    std::vector<std::uint64_t> handles;
    for (const auto& [handle, offset] : ObjectOffsets(dwg)) {
        if (SpanAt(dwg, offset).m_Type == type)
            handles.push_back(handle);
    }
    return handles;
}

// Writes the sample document as an R2000 DWG and returns its bytes; a write failure aborts the
// whole run. The temporary folder goes away on return, after the read.
QByteArray WrittenDrawing()
{
    QTemporaryDir dir;
    const QString path = MakeTempDir(dir) + "/a.dwg";
    if (WriteDwgFromKvlines(path.toLocal8Bit().constData(), SampleDocument(), kDwgVersionR2000) != 0)
        qFatal("cannot write the sample drawing");
    return ReadFile(path);
}

// One reader result, with entities and vertices summed over all callbacks.
struct Read {
    CadReadResult m_Result;
    int m_Entities = 0;
    std::size_t m_Vertices = 0;
};

// The reader takes a path, so the bytes pass through a temporary file.
Read ReadBytes(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = MakeTempDir(dir) + "/a.dwg";
    if (!WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    Read read;
    read.m_Result = ReadDwgFile(path.toLocal8Bit().constData(), [&read](const CadEntity& entity) {
        ++read.m_Entities;
        read.m_Vertices += entity.m_Vertices.size();
    });
    return read;
}

} // namespace

class DwgReaderTest : public QObject {
    Q_OBJECT

private slots:
    // .kvlines to DWG and back gives the same polylines on the same layer
    // names, every vertex once, and the nearest standard colour.
    void exportedDrawingReadsBackEqual()
    {
        // The document goes through the tool twice: .kvlines to DWG, then DWG back to .kvlines.
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const CadDocument original = SampleDocument();
        QCOMPARE(WriteKvlinesForCad((folder + "/a.kvlines").toLocal8Bit().constData(), original), 0);
        QCOMPARE(RunTool({folder + "/a.kvlines", folder + "/a.dwg"}).m_ExitCode, 0);
        const ToolRun back = RunTool({folder + "/a.dwg", folder + "/b.kvlines"});
        QCOMPARE(back.m_Stderr, QByteArray());
        QCOMPARE(back.m_ExitCode, 0);
        CadDocument read;
        QVERIFY(ReadDocument(folder + "/b.kvlines", read));

        // Layer names expected after the round trip, indexed by the original layer index.
        const std::vector<std::string> names = {"A", "B", "A (2)", "Țarc"};
        std::vector<const CadPolyline*> written;
        for (const CadPolyline& polyline : original.m_Polylines.Polylines()) {
            // Polylines with fewer than two vertices are not expected back, so they are left out
            // of the comparison.
            if (polyline.VertexCount() >= 2)
                written.push_back(&polyline);
        }
        QCOMPARE(read.m_Polylines.Count(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            const CadPolyline& got = read.m_Polylines[i];
            // Coordinates must match exactly, not within a tolerance.
            QCOMPARE(got.m_Coords, written[i]->m_Coords);
            QCOMPARE(got.m_Closed != 0, written[i]->m_Closed != 0);
            const CadLayer& layer = read.m_Layers[got.m_Layer];
            QCOMPARE(layer.m_Name, names[written[i]->m_Layer]);
            // The expected colour is the original snapped to the nearest ACI colour and converted
            // back to ARGB.
            QCOMPARE(layer.m_Color, AciToArgb(NearestAciColor(original.m_Layers[written[i]->m_Layer].m_Color)));
        }
    }

    // Lines, arcs, circles, lightweight and 2D polylines as the format stores
    // them, one of them in paper space: all arrive sampled and in world
    // coordinates.
    void otherEntityKindsAreRead()
    {
        const QByteArray good = WrittenDrawing();
        // The first type-51 object serves as the layer of every added entity; the second type-49
        // object owns the paper-space line.
        const std::uint64_t layer = HandlesOfType(good, 51).front();
        const std::uint64_t paperSpace = HandlesOfType(good, 49).at(1);
        std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> added;
        // Added handles start at 0x1000. Each encoder is built with next, and add then increments
        // it, so the encoder's handle matches its map key; the vertex links below rely on this
        // order.
        std::uint64_t next = 0x1000;
        DwgObjectEncoder::EntityLinks model;
        auto add = [&](DwgObjectEncoder& object) { added.emplace_back(next++, object.Finish()); };

        DwgObjectEncoder line(19, next); // (1, 2, 3) to (1, 5, 3)
        line.EntityCommon(model, layer);
        line.Data().B(false);
        line.Data().RD(1.0);
        line.Data().BB(0); // end x as start x
        line.Data().RD(2.0);
        line.Data().BB(3);
        line.Data().RD(5.0);
        line.Data().RD(3.0);
        line.Data().BB(0);
        line.Data().Thickness0();
        line.Data().ExtrusionZ();
        add(line);

        DwgObjectEncoder arc(17, next); // mirrored: object (3, 0), 0 to 90 degrees
        arc.EntityCommon(model, layer);
        arc.Data().Point3({3, 0, 0});
        arc.Data().BD(1.0);
        arc.Data().Thickness0();
        arc.Data().B(false);
        // Extrusion (0, 0, -1) mirrors x: the start at angle 0, object (4, 0), becomes world (-4,
        // 0, 0), and the end at 90 degrees, object (3, 1), becomes (-3, 1, 0).
        arc.Data().Point3({0, 0, -1});
        arc.Data().BD(0.0);
        arc.Data().BD(M_PI / 2);
        add(arc);

        DwgObjectEncoder circle(18, next);
        circle.EntityCommon(model, layer);
        circle.Data().Point3({5, 5, 1});
        circle.Data().BD(2.0);
        circle.Data().Thickness0();
        circle.Data().ExtrusionZ();
        add(circle);

        DwgObjectEncoder lw(77, next); // closed (0,0) bulge 1, (2,0), (2,2) at elevation 4
        lw.EntityCommon(model, layer);
        lw.Data().BS(512 | 16 | 8);
        lw.Data().BD(4.0);
        lw.Data().BL(3);
        lw.Data().BL(3);
        lw.Data().RD(0.0);
        lw.Data().RD(0.0);
        // Later points are coded against the previous one: BB(3) plus a raw double gives a new
        // value, and BB(0) repeats the previous one. This gives (2, 0) and then (2, 2).
        lw.Data().BB(3);
        lw.Data().RD(2.0);
        lw.Data().BB(0);
        lw.Data().BB(0);
        lw.Data().BB(3);
        lw.Data().RD(2.0);
        // Bulges 1, 0, 0: only the segment from (0, 0) to (2, 0) is a half circle.
        lw.Data().BD(1.0);
        lw.Data().BD(0.0);
        lw.Data().BD(0.0);
        add(lw);

        const std::uint64_t polylineHandle = next;
        DwgObjectEncoder polyline(15, polylineHandle); // the same square as an old-style polyline
        polyline.EntityCommon(model, layer);
        polyline.Data().BS(1);
        polyline.Data().BS(0);
        polyline.Data().BD(0.0);
        polyline.Data().BD(0.0);
        polyline.Data().Thickness0();
        polyline.Data().BD(4.0);
        polyline.Data().ExtrusionZ();
        // References to the first vertex, the last vertex and the end marker, which take the next
        // four handles in that order.
        polyline.Refs().Handle(4, polylineHandle + 1);
        polyline.Refs().Handle(4, polylineHandle + 3);
        polyline.Refs().Handle(3, polylineHandle + 4);
        add(polyline);
        const Vec3d corners[3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
        for (int i = 0; i < 3; ++i) {
            DwgObjectEncoder::EntityLinks links;
            links.m_Owner = polylineHandle;
            links.m_Linked = true;
            // Vertices are doubly linked by handle; 0 marks no previous on the first and no next
            // on the last.
            links.m_Previous = i > 0 ? next - 1 : 0;
            links.m_Next = i < 2 ? next + 1 : 0;
            DwgObjectEncoder vertex(10, next);
            vertex.EntityCommon(links, layer);
            vertex.Data().RC(0);
            vertex.Data().Point3(corners[i]);
            vertex.Data().BD(0.0);
            vertex.Data().BD(0.0);
            // Only the first vertex has a bulge, matching the lightweight square.
            vertex.Data().BD(i == 0 ? 1.0 : 0.0);
            vertex.Data().BD(0.0);
            add(vertex);
        }
        // The end marker is owned by the polyline but, unlike the vertices, is not linked.
        DwgObjectEncoder::EntityLinks owned;
        owned.m_Owner = polylineHandle;
        DwgObjectEncoder seqend(6, next);
        seqend.EntityCommon(owned, layer);
        add(seqend);

        DwgObjectEncoder::EntityLinks paper;
        // Owned by paper space instead of model space; its coordinates are expected back
        // unchanged.
        paper.m_Owner = paperSpace;
        DwgObjectEncoder sheetLine(19, next);
        sheetLine.EntityCommon(paper, layer);
        sheetLine.Data().B(true);
        sheetLine.Data().RD(1000.0);
        sheetLine.Data().BB(0);
        sheetLine.Data().RD(1000.0);
        sheetLine.Data().BB(0);
        sheetLine.Data().Thickness0();
        sheetLine.Data().ExtrusionZ();
        add(sheetLine);

        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/kinds.dwg", WithObjects(good, added)));
        const ToolRun run = RunTool({folder + "/kinds.dwg", folder + "/kinds.kvlines"});
        QCOMPARE(run.m_Stderr, QByteArray());
        QCOMPARE(run.m_ExitCode, 0);
        CadDocument document;
        QVERIFY(ReadDocument(folder + "/kinds.kvlines", document));
        // The 4 polylines of the written drawing come first, then the 6 added entities in handle
        // order: line, arc, circle, both squares, paper-space line. Vertices and the end marker
        // add none.
        QCOMPARE(document.m_Polylines.Count(), std::size_t(4 + 6));
        // Allows 1e-9 per axis, since sampled points come from trigonometry.
        auto near = [](const CadPolyline& p, std::size_t v, double x, double y, double z) {
            const double* c = p.m_Coords.data() + 3 * v;
            return std::abs(c[0] - x) < 1e-9 && std::abs(c[1] - y) < 1e-9 && std::abs(c[2] - z) < 1e-9;
        };
        const CadPolyline& readLine = document.m_Polylines[4];
        QCOMPARE(readLine.m_Coords, (std::vector<double>{1, 2, 3, 1, 5, 3}));
        const CadPolyline& readArc = document.m_Polylines[5];
        // 33 vertices: the quarter arc is sampled as 32 segments, both end points included.
        QCOMPARE(readArc.VertexCount(), std::size_t(33));
        QVERIFY(near(readArc, 0, -4, 0, 0));
        QVERIFY(near(readArc, 32, -3, 1, 0));
        const CadPolyline& readCircle = document.m_Polylines[6];
        // A closed circle of 32 points; point 8 is a quarter turn on, so centre (5, 5, 1) plus
        // radius 2 along y gives (5, 7, 1).
        QCOMPARE(readCircle.VertexCount(), std::size_t(32));
        QVERIFY(readCircle.m_Closed);
        QVERIFY(near(readCircle, 8, 5, 7, 1));
        for (std::size_t i : {7u, 8u}) {
            const CadPolyline& square = document.m_Polylines[i];
            // 3 corners plus 31 inner points on the bulged first segment. Point 16 is the middle
            // of the half circle around (1, 0), which the positive bulge puts at (1, -1); point 33
            // is the last corner; all lie at elevation 4.
            QCOMPARE(square.VertexCount(), std::size_t(34));
            QVERIFY(square.m_Closed);
            QVERIFY(near(square, 16, 1, -1, 4));
            QVERIFY(near(square, 33, 2, 2, 4));
        }
        // The paper-space line as stored.
        QCOMPARE(document.m_Polylines[9].m_Coords, (std::vector<double>{1000, 1000, 0, 1000, 1000, 0}));
    }

    // Damage never crashes or hangs the reader: a file it cannot start on is
    // a critical error; a damaged object or a looping vertex chain is left out
    // and the rest is read.
    void damagedDrawingsEndWithAStatus_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entities");
        QTest::addColumn<QString>("detail");
        // Each row is the clean written drawing or an altered copy, with the expected status,
        // entity count and detail text.
        const QByteArray good = WrittenDrawing();
        const auto offsets = ObjectOffsets(good);

        QTest::newRow("clean") << good << 0 << 4 << "";
        // Rows with status 0x1000 are files the reader cannot start on: no entities and a message.
        // Rows with 0x80 keep the other entities and leave detail empty.
        QTest::newRow("empty") << QByteArray() << 0x1000 << 0 << "not a DWG drawing";
        QTest::newRow("AutoCAD R12") << QByteArray(good).replace(0, 6, "AC1009") << 0x1000 << 0
                                     << "DWG version AC1009 (AutoCAD R11/R12) cannot be read; save the drawing as "
                                        "AutoCAD 2000 or 2004 DWG or as DXF";
        // Only the version string changes, so the 2000 layout sits under a newer version name and
        // must be caught as a damaged header.
        QTest::newRow("AutoCAD 2007 name on a 2000 layout") << QByteArray(good).replace(0, 6, "AC1021") << 0x1000 << 0
                                                            << "the DWG file header is damaged";
        QTest::newRow("AutoCAD 2004 name on a 2000 layout") << QByteArray(good).replace(0, 6, "AC1018") << 0x1000 << 0
                                                            << "the DWG file header is damaged";
        QTest::newRow("cut in the file header") << good.left(20) << 0x1000 << 0 << "the DWG file header is cut short";
        QByteArray badHeader = good;
        // Flips one bit at 0x1E, inside the range the header CRC covers.
        badHeader[0x1E] = char(badHeader[0x1E] ^ 0x40);
        QTest::newRow("file header CRC") << badHeader << 0x1000 << 0 << "the DWG file header is damaged (CRC)";
        // Half the file keeps the header but loses the map, which lies further in.
        QTest::newRow("cut before the map") << good.left(good.size() / 2) << 0x1000 << 0
                                            << "the DWG object map is missing or outside the file";
        QByteArray hugeSections = good;
        // A section count of 0x7FFFFFFF, far more records than the file holds, must be refused as
        // a damaged header.
        qToLittleEndian<quint32>(0x7FFFFFFF, hugeSections.data() + 0x15);
        QTest::newRow("huge section count") << hugeSections << 0x1000 << 0 << "the DWG file header is damaged";

        // The last object is the final 3D polyline's end marker; damage the
        // point instead, the first entity after the tables.
        QByteArray badObject = good;
        for (const auto& [handle, offset] : offsets) {
            if (SpanAt(good, offset).m_Type == 27) {
                // Flips one bit a few bytes past the point's start, so its CRC check fails; only
                // the point is lost and 3 of 4 entities remain.
                badObject[int(offset + 6)] = char(badObject[int(offset + 6)] ^ 0x10);
                break;
            }
        }
        QTest::newRow("damaged point") << badObject << 0x80 << 3 << "";
        // A lightweight polyline claiming more points than its object holds.
        DwgObjectEncoder::EntityLinks model;
        // Only one coordinate follows the 0x7FFFFFFF count, so the reader must stop at the
        // object's end. The added object is dropped and the 4 original entities remain.
        DwgObjectEncoder huge(77, 0x1000);
        huge.EntityCommon(model, HandlesOfType(good, 51).front());
        huge.Data().BS(0);
        huge.Data().BL(0x7FFFFFFF);
        huge.Data().RD(1.0);
        QTest::newRow("huge point count") << WithObjects(good, {{0x1000, huge.Finish()}}) << 0x80 << 4 << "";
        QByteArray loop = good;
        // A drawing without the expected vertex chain fails here instead of producing a row.
        QVERIFY(LoopVertexChain(loop));
        QTest::newRow("looping vertex chain") << loop << 0x80 << 3 << "";
    }
    void damagedDrawingsEndWithAStatus()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, entities);
        QFETCH(QString, detail);
        const Read read = ReadBytes(bytes);
        QCOMPARE(read.m_Result.m_Status, status);
        QCOMPARE(read.m_Entities, entities);
        QCOMPARE(QString::fromStdString(read.m_Result.m_Detail), detail);
    }

    // Objects that cannot be located or read are counted in the warning, so
    // a partly read drawing never passes as whole.
    void lostObjectsAreCountedInTheWarning()
    {
        QByteArray bytes = WrittenDrawing();
        int damaged = 0;
        for (const auto& [handle, offset] : ObjectOffsets(bytes)) {
            const std::uint16_t type = SpanAt(bytes, offset).m_Type;
            if (type == 27 || type == 16) { // the point and the 3D polylines
                // The same one-bit change as the damaged-point row, applied to every such object;
                // each counts once in the warning.
                bytes[int(offset + 6)] = char(bytes[int(offset + 6)] ^ 0x10);
                ++damaged;
            }
        }
        // At least the point and one 3D polyline must be found for the count to mean anything.
        QVERIFY(damaged >= 2);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/d.dwg", bytes));
        const ToolRun run = RunTool({folder + "/d.dwg", folder + "/d.kvlines"});
        // Partial data still converts with exit code 0; only the warning on standard error reports
        // the loss, and err=128 equals the 0x80 status of partial reads.
        QCOMPARE(run.m_ExitCode, 0);
        QCOMPARE(run.m_Stderr, ToolLine(QString("warning: %1 loaded with errors (libredwg err=128), proceeding with "
                                                "partial data; objects that could not be located or read: %2")
                                            .arg(folder + "/d.dwg")
                                            .arg(damaged)));
    }

    // Random damage anywhere in the file: the reader ends every time, within
    // the file (the sanitizers watch every access).
    void randomDamageIsContained()
    {
        const QByteArray good = WrittenDrawing();
        // A fixed seed makes every run alter the same bytes, so a failure can be repeated.
        QRandomGenerator random(20260101);
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = good;
            // One to eight bytes are overwritten with random values, which may equal the old ones.
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i) {
                const int at = int(random.bounded(bytes.size()));
                bytes[at] = char(random.bounded(256));
            }
            if (round % 3 == 0)
                bytes.truncate(int(random.bounded(bytes.size())));
            const Read read = ReadBytes(bytes);
            // Damage may remove entities but never adds any beyond the 4 of the clean drawing.
            QVERIFY(read.m_Entities <= 4);
        }
    }
};

KORVANE_TEST(DwgReaderTest)
#include "DwgReaderTest.moc"
