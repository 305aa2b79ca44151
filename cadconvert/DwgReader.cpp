#include "cadconvert/DwgReader.h"

#include "cadconvert/CadText.h"
#include "cadconvert/DwgBits.h"
#include "cadconvert/DwgLayout.h"
#include "cadconvert/DwgVersion.h"
#include "core/AsciiCase.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace korvane {

namespace {

constexpr std::uint32_t kMaxSections = 16;

// The Windows code page of a drawing's code page number.
const char* CodePageName(std::uint16_t number)
{
    switch (number) {
    case 28: return "ANSI_1250";
    case 29: return "ANSI_1251";
    case 32: return "ANSI_1253";
    case 33: return "ANSI_1254";
    case 34: return "ANSI_1255";
    case 35: return "ANSI_1256";
    case 36: return "ANSI_1257";
    case 44: return "ANSI_1258";
    default: return "ANSI_1252";
    }
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return Le16(p) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}

// One object opened for reading: its type and handle, a reader placed after
// the common header, and where its handle references start.
struct DwgObject {
    std::uint16_t m_Type = 0;
    std::uint64_t m_Handle = 0;
    DwgBitReader m_Bits{nullptr, 0};
    std::size_t m_RefsStart = 0;
};

// What every entity stores before its own data and among its references.
struct EntityCommon {
    unsigned m_Mode = 0; // 0: owner named, 1: paper space, 2: model space
    std::uint32_t m_Reactors = 0;
    bool m_NoLinks = true;
    unsigned m_LtypeFlags = 0;
    unsigned m_PlotStyleFlags = 0;
    std::uint64_t m_Owner = 0;
    std::uint64_t m_Previous = 0;
    std::uint64_t m_Next = 0;
    std::uint64_t m_Layer = 0;
};

class DwgReader {
public:
    DwgReader(const std::uint8_t* data, std::size_t size, const CadEntityVisitor& visit)
        : m_Data(data)
        , m_Size(size)
        , m_Visit(visit)
    {
    }

    CadReadResult Run();

private:
    bool ReadFileHeader();
    bool ReadObjectMap(std::uint64_t offset, std::uint64_t size);
    // The type of the object at an offset, without checking it; 0 when unreadable.
    std::uint16_t PeekType(std::uint32_t offset) const;
    bool Open(std::uint64_t handle, DwgObject& object);
    void Damaged() { m_Result.m_Status |= kCadReadDamagedObject; }
    std::uint64_t Resolve(const DwgBitReader::Ref& ref, std::uint64_t self) const;
    bool ReadEntityCommon(DwgObject& object, EntityCommon& common);
    bool ReadEntityRefs(DwgObject& object, EntityCommon& common);
    void ReadTables();
    void ReadEntity(std::uint64_t handle);
    bool ReadVertices(const DwgObject& polyline, std::uint64_t first, std::uint64_t last, CadEntity& entity);
    void ReadEntityData(DwgObject& object, CadEntity& entity);

    const std::uint8_t* m_Data;
    std::size_t m_Size;
    const CadEntityVisitor& m_Visit;
    CadReadResult m_Result;
    CadTextDecoder m_Text;
    std::uint64_t m_MapOffset = 0;
    std::uint64_t m_MapSize = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_Map; // handle, offset, in object order
    std::deque<CadDrawingLayer> m_LayerStore;
    std::unordered_map<std::uint64_t, const CadDrawingLayer*> m_Layers;
    std::unordered_map<std::uint64_t, CadSpace> m_BlockSpaces;
};

CadReadResult DwgReader::Run()
{
    if (!ReadFileHeader())
        return m_Result;
    if (!ReadObjectMap(m_MapOffset, m_MapSize))
        return m_Result;
    m_Result.m_ObjectCount = m_Map.size();
    ReadTables();
    for (const auto& entry : m_Map) {
        switch (PeekType(entry.second)) {
        case kDwgTypeLine:
        case kDwgTypeArc:
        case kDwgTypeCircle:
        case kDwgTypePoint:
        case kDwgTypeLwPolyline:
        case kDwgTypePolyline2d:
        case kDwgTypePolyline3d:
            ReadEntity(entry.first);
            break;
        default:
            break;
        }
    }
    return m_Result;
}

bool DwgReader::ReadFileHeader()
{
    m_Result.m_Status = kCadReadCritical;
    const std::string version = m_Size >= 6 ? std::string(reinterpret_cast<const char*>(m_Data), 6) : std::string();
    const std::string release = DwgReleaseName(version);
    if (release.empty()) {
        m_Result.m_Detail = "not a DWG drawing";
        return false;
    }
    if (version != "AC1015") {
        m_Result.m_Detail = "DWG version " + version + " (" + release
                            + ") cannot be read; save the drawing as AutoCAD 2000 DWG or as DXF";
        return false;
    }
    if (m_Size < 0x19) {
        m_Result.m_Detail = "the DWG file header is cut short";
        return false;
    }
    m_Text.SetCodePage(CodePageName(Le16(m_Data + 0x13)));
    const std::uint32_t sections = Le32(m_Data + 0x15);
    if (sections > kMaxSections || 0x19 + 9ull * sections + 2 > m_Size) {
        m_Result.m_Detail = "the DWG file header is damaged";
        return false;
    }
    const std::uint16_t crc = DwgCrc(m_Data, 0x19 + 9 * sections, 0) ^ DwgFileHeaderCrcMask(sections);
    if (crc != Le16(m_Data + 0x19 + 9 * sections)) {
        m_Result.m_Detail = "the DWG file header is damaged (CRC)";
        return false;
    }
    for (std::uint32_t i = 0; i < sections; ++i) {
        const std::uint8_t* record = m_Data + 0x19 + 9 * i;
        if (record[0] == kDwgSectionObjectMap) {
            m_MapOffset = Le32(record + 1);
            m_MapSize = Le32(record + 5);
        }
    }
    if (m_MapSize == 0 || m_MapOffset > m_Size || m_MapSize > m_Size - m_MapOffset) {
        m_Result.m_Detail = "the DWG object map is missing or outside the file";
        return false;
    }
    m_Result.m_Status = 0;
    return true;
}

bool DwgReader::ReadObjectMap(std::uint64_t offset, std::uint64_t size)
{
    const std::size_t end = static_cast<std::size_t>(offset + size);
    auto position = static_cast<std::size_t>(offset);
    for (;;) {
        if (end - position < 4) {
            Damaged();
            break;
        }
        const std::size_t partSize = (static_cast<std::size_t>(m_Data[position]) << 8) | m_Data[position + 1];
        if (partSize < 2 || partSize > kDwgMapSectionLimit + 8 || partSize + 2 > end - position) {
            Damaged();
            break;
        }
        const std::uint16_t stored = static_cast<std::uint16_t>((m_Data[position + partSize] << 8)
                                                                | m_Data[position + partSize + 1]);
        if (DwgCrc(m_Data + position, partSize, kDwgCrcSeed) != stored)
            Damaged();
        if (partSize == 2)
            break;
        std::size_t cursor = position + 2;
        const std::size_t partEnd = position + partSize;
        std::int64_t handle = 0;
        std::int64_t location = 0;
        while (cursor < partEnd) {
            std::int64_t handleDelta = 0;
            std::int64_t locationDelta = 0;
            if (!ReadModularChar(m_Data, partEnd, cursor, handleDelta)
                || !ReadModularChar(m_Data, partEnd, cursor, locationDelta)) {
                Damaged();
                break;
            }
            handle += handleDelta;
            location += locationDelta;
            if (handle <= 0 || location < 0 || static_cast<std::uint64_t>(location) >= m_Size) {
                Damaged();
                continue;
            }
            m_Map.emplace_back(static_cast<std::uint64_t>(handle), static_cast<std::uint32_t>(location));
        }
        position += partSize + 2;
    }
    // A handle listed twice keeps its first location.
    std::stable_sort(m_Map.begin(), m_Map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Map.erase(std::unique(m_Map.begin(), m_Map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                m_Map.end());
    return true;
}

std::uint16_t DwgReader::PeekType(std::uint32_t offset) const
{
    std::size_t cursor = offset;
    std::uint32_t size = 0;
    if (!ReadModularShort(m_Data, m_Size, cursor, size) || size > m_Size - cursor)
        return 0;
    DwgBitReader bits(m_Data + cursor, size);
    return bits.BS();
}

bool DwgReader::Open(std::uint64_t handle, DwgObject& object)
{
    const auto found = std::lower_bound(m_Map.begin(), m_Map.end(), handle,
                                        [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    if (found == m_Map.end() || found->first != handle)
        return false;
    std::size_t cursor = found->second;
    std::uint32_t size = 0;
    if (!ReadModularShort(m_Data, m_Size, cursor, size) || size > m_Size - cursor || m_Size - cursor - size < 2)
        return false;
    const std::size_t frameStart = found->second;
    const std::uint16_t crc = Le16(m_Data + cursor + size);
    if (DwgCrc(m_Data + frameStart, cursor + size - frameStart, kDwgCrcSeed) != crc)
        return false;
    object.m_Bits = DwgBitReader(m_Data + cursor, size);
    DwgBitReader& bits = object.m_Bits;
    object.m_Type = bits.BS();
    object.m_RefsStart = bits.RL();
    object.m_Handle = bits.H().m_Value;
    // Extended data: blocks of application data, each with its size.
    for (std::uint16_t eed = bits.BS(); eed != 0 && bits.Ok(); eed = bits.BS()) {
        bits.H();
        bits.SkipBytes(eed);
    }
    return bits.Ok() && object.m_Handle == handle && object.m_RefsStart <= bits.BitCount();
}

std::uint64_t DwgReader::Resolve(const DwgBitReader::Ref& ref, std::uint64_t self) const
{
    switch (ref.m_Code) {
    case 6: return self + 1;
    case 8: return self - 1;
    case 0xA: return self + ref.m_Value;
    case 0xC: return self - ref.m_Value;
    default: return ref.m_Value;
    }
}

bool DwgReader::ReadEntityCommon(DwgObject& object, EntityCommon& common)
{
    DwgBitReader& bits = object.m_Bits;
    if (bits.B())
        bits.SkipBytes(bits.RL()); // preview graphics
    common.m_Mode = bits.BB();
    common.m_Reactors = bits.BL();
    common.m_NoLinks = bits.B();
    bits.BS(); // colour
    bits.BD(); // line type scale
    common.m_LtypeFlags = bits.BB();
    common.m_PlotStyleFlags = bits.BB();
    bits.BS(); // invisibility
    bits.RC(); // line weight
    return bits.Ok();
}

bool DwgReader::ReadEntityRefs(DwgObject& object, EntityCommon& common)
{
    DwgBitReader& bits = object.m_Bits;
    bits.Seek(object.m_RefsStart);
    if (common.m_Mode == 0)
        common.m_Owner = Resolve(bits.H(), object.m_Handle);
    for (std::uint32_t i = 0; i < common.m_Reactors && bits.Ok(); ++i)
        bits.H();
    bits.H(); // extension dictionary
    if (!common.m_NoLinks) {
        common.m_Previous = Resolve(bits.H(), object.m_Handle);
        common.m_Next = Resolve(bits.H(), object.m_Handle);
    }
    common.m_Layer = Resolve(bits.H(), object.m_Handle);
    if (common.m_LtypeFlags == 3)
        bits.H();
    if (common.m_PlotStyleFlags == 3)
        bits.H();
    return bits.Ok();
}

// Layer names and colours, and which block each block header starts.
void DwgReader::ReadTables()
{
    for (const auto& entry : m_Map) {
        const std::uint16_t type = PeekType(entry.second);
        if (type != kDwgTypeLayer && type != kDwgTypeBlockHeader)
            continue;
        DwgObject object;
        if (!Open(entry.first, object)) {
            Damaged();
            continue;
        }
        DwgBitReader& bits = object.m_Bits;
        bits.BL(); // reactors
        const std::string name = m_Text.ToUtf8(bits.TV());
        bits.B();
        bits.BS();
        bits.B();
        if (object.m_Type == kDwgTypeLayer) {
            bits.BS(); // flags
            const auto color = static_cast<std::int16_t>(bits.BS());
            if (!bits.Ok()) {
                Damaged();
                continue;
            }
            m_LayerStore.push_back({name, color});
            m_Layers[entry.first] = &m_LayerStore.back();
        } else {
            const std::string lower = ToLowerCopy(name);
            m_BlockSpaces[entry.first] = lower == "*model_space"                   ? CadSpace::Model
                                         : lower.rfind("*paper_space", 0) == 0 ? CadSpace::Paper
                                                                                 : CadSpace::Block;
        }
    }
}

void DwgReader::ReadEntity(std::uint64_t handle)
{
    DwgObject object;
    if (!Open(handle, object)) {
        Damaged();
        return;
    }
    EntityCommon common;
    if (!ReadEntityCommon(object, common)) {
        Damaged();
        return;
    }
    CadEntity entity;
    ReadEntityData(object, entity);
    if (!object.m_Bits.Ok() || !ReadEntityRefs(object, common)) {
        Damaged();
        return;
    }
    if (common.m_Mode == 2) {
        entity.m_Space = CadSpace::Model;
    } else if (common.m_Mode == 1) {
        entity.m_Space = CadSpace::Paper;
    } else {
        const auto space = m_BlockSpaces.find(common.m_Owner);
        entity.m_Space = space != m_BlockSpaces.end() ? space->second : CadSpace::Block;
    }
    const auto layer = m_Layers.find(common.m_Layer);
    entity.m_Layer = layer != m_Layers.end() ? layer->second : nullptr;
    if (entity.m_Kind == CadEntityKind::Polyline2d || entity.m_Kind == CadEntityKind::Polyline3d) {
        DwgBitReader& bits = object.m_Bits;
        const std::uint64_t first = Resolve(bits.H(), handle);
        const std::uint64_t last = Resolve(bits.H(), handle);
        if (!bits.Ok() || !ReadVertices(object, first, last, entity)) {
            Damaged();
            return;
        }
    }
    m_Visit(entity);
}

void DwgReader::ReadEntityData(DwgObject& object, CadEntity& entity)
{
    DwgBitReader& bits = object.m_Bits;
    switch (object.m_Type) {
    case kDwgTypeLine: {
        entity.m_Kind = CadEntityKind::Line;
        const bool flat = bits.B();
        Vec3d start;
        Vec3d end;
        start.x = bits.RD();
        end.x = bits.DD(start.x);
        start.y = bits.RD();
        end.y = bits.DD(start.y);
        if (!flat) {
            start.z = bits.RD();
            end.z = bits.DD(start.z);
        }
        bits.BT();
        bits.BE();
        entity.m_Vertices = {{start, 0.0}, {end, 0.0}};
        break;
    }
    case kDwgTypePoint:
        entity.m_Kind = CadEntityKind::Point;
        entity.m_Vertices = {{bits.Point3(), 0.0}};
        bits.BT();
        bits.BE();
        bits.BD();
        break;
    case kDwgTypeArc:
    case kDwgTypeCircle:
        entity.m_Kind = object.m_Type == kDwgTypeArc ? CadEntityKind::Arc : CadEntityKind::Circle;
        entity.m_Center = bits.Point3();
        entity.m_Radius = bits.BD();
        bits.BT();
        entity.m_Extrusion = bits.BE();
        if (object.m_Type == kDwgTypeArc) {
            entity.m_StartAngle = bits.BD();
            entity.m_EndAngle = bits.BD();
        }
        break;
    case kDwgTypeLwPolyline: {
        entity.m_Kind = CadEntityKind::LwPolyline;
        const std::uint16_t flags = bits.BS();
        if (flags & 4)
            bits.BD(); // constant width
        if (flags & 8)
            entity.m_Elevation = bits.BD();
        if (flags & 2)
            bits.BD(); // thickness
        if (flags & 1)
            entity.m_Extrusion = bits.Point3();
        entity.m_Closed = (flags & 512) != 0;
        const std::uint32_t points = bits.BL();
        const std::uint32_t bulges = (flags & 16) ? bits.BL() : 0;
        const std::uint32_t widths = (flags & 32) ? bits.BL() : 0;
        // Each point takes at least 4 bits: more than the object holds is damage.
        if (!bits.Ok() || points > (bits.BitCount() - bits.Position()) / 4 || bulges > points || widths > points) {
            bits.Seek(bits.BitCount() + 1);
            return;
        }
        entity.m_Vertices.resize(points);
        for (std::uint32_t i = 0; i < points; ++i) {
            Vec3d& p = entity.m_Vertices[i].m_Point;
            if (i == 0) {
                p.x = bits.RD();
                p.y = bits.RD();
            } else {
                p.x = bits.DD(entity.m_Vertices[i - 1].m_Point.x);
                p.y = bits.DD(entity.m_Vertices[i - 1].m_Point.y);
            }
        }
        for (std::uint32_t i = 0; i < bulges; ++i)
            entity.m_Vertices[i].m_Bulge = bits.BD();
        for (std::uint32_t i = 0; i < widths; ++i) {
            bits.BD();
            bits.BD();
        }
        break;
    }
    case kDwgTypePolyline2d: {
        entity.m_Kind = CadEntityKind::Polyline2d;
        entity.m_Closed = (bits.BS() & 1) != 0;
        bits.BS(); // curve type
        bits.BD(); // start width
        bits.BD(); // end width
        bits.BT();
        entity.m_Elevation = bits.BD();
        entity.m_Extrusion = bits.BE();
        break;
    }
    case kDwgTypePolyline3d:
        entity.m_Kind = CadEntityKind::Polyline3d;
        bits.RC(); // spline flags
        entity.m_Closed = (bits.RC() & 1) != 0;
        break;
    default:
        break;
    }
}

// Follows the vertex chain from the first vertex to the last; a chain that
// leaves the drawing, changes kind or comes round again ends as damage.
bool DwgReader::ReadVertices(const DwgObject& polyline, std::uint64_t first, std::uint64_t last, CadEntity& entity)
{
    if (first == 0)
        return true;
    const std::uint16_t vertexType = polyline.m_Type == kDwgTypePolyline2d ? kDwgTypeVertex2d : kDwgTypeVertex3d;
    std::uint64_t handle = first;
    for (std::size_t steps = 0; steps <= m_Map.size(); ++steps) {
        DwgObject vertex;
        if (!Open(handle, vertex) || vertex.m_Type != vertexType)
            return false;
        EntityCommon common;
        if (!ReadEntityCommon(vertex, common))
            return false;
        DwgBitReader& bits = vertex.m_Bits;
        const std::uint8_t flags = bits.RC();
        CadVertex point{bits.Point3(), 0.0};
        if (vertexType == kDwgTypeVertex2d) {
            const double startWidth = bits.BD();
            if (startWidth >= 0.0)
                bits.BD(); // end width
            point.m_Bulge = bits.BD();
            bits.BD(); // tangent direction
        }
        if (!bits.Ok() || !ReadEntityRefs(vertex, common))
            return false;
        // Spline frame control points are not on the curve.
        if ((flags & 16) == 0)
            entity.m_Vertices.push_back(point);
        if (handle == last)
            return true;
        handle = common.m_NoLinks ? handle + 1 : common.m_Next;
        if (handle == 0)
            return true;
    }
    return false;
}

} // namespace

CadReadResult ReadDwgFile(const char* path, const CadEntityVisitor& visit)
{
    QFile file(QString::fromLocal8Bit(path));
    CadReadResult result;
    result.m_Status = kCadReadCritical;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const qint64 size = file.size();
    if (size <= 0) {
        result.m_Detail = "not a DWG drawing";
        return result;
    }
    const uchar* data = file.map(0, size);
    if (!data)
        return result;
    DwgReader reader(data, static_cast<std::size_t>(size), visit);
    return reader.Run();
}

} // namespace korvane
