/*
 * Reads the lines, arcs, circles, points and polylines of a DWG drawing and hands each one to a
 * visitor. ReadDwgFile maps the file, picks a release from its first six bytes, and sends R13 to
 * 2000 through the header's section locators and later releases through the paged container
 * readers. Either way a DwgReader is built over the object bytes and run. It turns the object map
 * into a handle-sorted offset list, reads layers and block headers, then opens and decodes each
 * entity of a supported type. A bad object is counted and skipped; only file-level faults end the
 * read with a critical result.
 */
#include "cadconvert/DwgReader.h"

#include "cadconvert/CadText.h"
#include "cadconvert/Dwg2004Container.h"
#include "cadconvert/Dwg2007Container.h"
#include "cadconvert/DwgClasses.h"
#include "cadconvert/DwgBits.h"
#include "cadconvert/DwgLayout.h"
#include "cadconvert/LittleEndian.h"
#include "core/AsciiCase.h"
#include "core/DwgReleases.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace korvane {

namespace {

// Caps the locator count so the header size sums stay small before they are compared with the file
// size.
constexpr std::uint32_t kMaxSections = 16;

// The object encodings, in the order the format grew.
enum class DwgRelease { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// The Windows code page of a drawing's code page number.
const char* CodePageName(std::uint16_t number)
{
    // Numbers not listed, 30 among them, fall back to code page 1252.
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

// One object opened for reading: its type and handle, a reader placed after
// the extended data, where its handle references start and, from AutoCAD 2007
// on, a second reader on its text stream.
struct DwgObject {
    std::uint16_t m_Type = 0;
    std::uint64_t m_Handle = 0;
    // Stays empty until Open succeeds.
    DwgBitReader m_Bits{nullptr, 0};
    // Bit position in m_Bits where the handle references start. Open sets it from R2000 on; for
    // R13 and R14 the entity or table reader reads it from the data.
    std::size_t m_RefsStart = 0;
    // Empty when the object has no text stream or is from before AutoCAD 2007.
    DwgBitReader m_Strings{nullptr, 0};
};

// What every entity stores before its own data and among its references.
struct EntityCommon {
    unsigned m_Mode = 0; // 0: owner named, 1: paper space, 2: model space
    std::uint32_t m_Reactors = 0;
    bool m_NoDictionary = false;
    // Starts true because from 2004 on the flag is not stored, so no previous/next handles are
    // expected in the references.
    bool m_NoLinks = true;
    // Read only up to R14. When false, a line type handle follows the layer handle.
    bool m_ByLayerLtype = true;
    bool m_ColorBook = false;
    // A value of 3 for this flag, or for the two below, means a handle follows in the references.
    unsigned m_LtypeFlags = 0;
    unsigned m_PlotStyleFlags = 0;
    unsigned m_MaterialFlags = 0;
    // Counts the set visual style bits; each one adds a handle to skip.
    int m_VisualStyles = 0;
    std::uint64_t m_Owner = 0;
    std::uint64_t m_Next = 0;
    std::uint64_t m_Layer = 0;
};

// Decodes one drawing's objects from a buffer it does not own. Run must be called once, after
// SetCodePage and, for R13 and R14, SetLwPolylineClass.
class DwgReader {
public:
    // Keeps a reference to the visitor, so the caller's visitor must outlive the reader.
    DwgReader(DwgRelease release, const std::uint8_t* objects, std::size_t size, const CadEntityVisitor& visit)
        : m_Release(release)
        , m_Data(objects)
        , m_Size(size)
        , m_Visit(visit)
    {
    }

    void SetCodePage(std::uint16_t number) { m_Text.SetCodePage(CodePageName(number)); }
    // Up to R14 lightweight polylines are a class, numbered by the drawing.
    void SetLwPolylineClass(std::uint16_t number) { m_LwPolylineClass = number; }
    // Reads the object map, the tables and the entities; the map's offsets
    // count from the start of the objects given to the constructor.
    CadReadResult Run(const std::uint8_t* map, std::size_t mapSize);

private:
    // Relies on DwgRelease listing releases in the order they came out.
    bool AtLeast(DwgRelease release) const { return m_Release >= release; }
    bool R13To14() const { return m_Release <= DwgRelease::R14; }
    void ReadObjectMap(const std::uint8_t* map, std::size_t mapSize);
    // The type of the object at an offset, without checking it; 0 when unreadable.
    std::uint16_t PeekType(std::uint32_t offset) const;
    std::uint16_t ReadType(DwgBitReader& bits) const;
    // Thickness and extrusion: plain doubles up to R14, compressed since.
    double Thickness(DwgBitReader& bits) const { return R13To14() ? bits.BD() : bits.BT(); }
    Vec3d Extrusion(DwgBitReader& bits) const { return R13To14() ? bits.Point3() : bits.BE(); }
    bool Open(std::uint64_t handle, DwgObject& object) const;
    void PlaceStrings(DwgObject& object, std::size_t end) const;
    std::string Text(DwgObject& object);
    // Each unreadable object both sets the damaged status and adds one to the count.
    void Damaged() { m_Result.m_Status |= kCadReadDamagedObject; ++m_Result.m_UnreadObjects; }
    std::uint64_t Resolve(const DwgBitReader::Ref& ref, std::uint64_t self) const;
    bool ReadEntityCommon(DwgObject& object, EntityCommon& common) const;
    bool ReadEntityRefs(DwgObject& object, EntityCommon& common) const;
    void ReadTables();
    void ReadEntity(std::uint64_t handle);
    bool ReadVertex(std::uint64_t handle, std::uint16_t type, CadEntity& entity, std::uint64_t& next) const;
    bool ReadVertices(DwgObject& polyline, CadEntity& entity) const;
    void ReadEntityData(DwgObject& object, CadEntity& entity);

    DwgRelease m_Release;
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    const CadEntityVisitor& m_Visit;
    CadReadResult m_Result;
    CadTextDecoder m_Text;
    // Sorted by handle with duplicates removed once ReadObjectMap returns; Open's binary search
    // depends on that.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_Map; // handle, offset, in object order
    // A deque keeps existing elements in place on push_back, so the pointers in m_Layers stay
    // valid as layers are added.
    std::deque<CadDrawingLayer> m_LayerStore;
    std::unordered_map<std::uint64_t, const CadDrawingLayer*> m_Layers;
    std::unordered_map<std::uint64_t, CadSpace> m_BlockSpaces;
    // Written by ReadEntityData for a polyline and read by ReadVertices within the same ReadEntity
    // call.
    std::uint32_t m_OwnedVertices = 0; // of the polyline being read, from AutoCAD 2004 on
    // 0 means the drawing defines no such class.
    std::uint16_t m_LwPolylineClass = 0;
};

CadReadResult DwgReader::Run(const std::uint8_t* map, std::size_t mapSize)
{
    ReadObjectMap(map, mapSize);
    m_Result.m_ObjectCount = m_Map.size();
    // Tables come first so that entities can look up their layer and their owner's space.
    ReadTables();
    // Vertices and other object types are skipped here; polylines read their own vertices.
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

// Parts of at most 2032 bytes, each with its big-endian size and CRC; the
// entries step the handle up (unsigned) and the offset either way (signed).
void DwgReader::ReadObjectMap(const std::uint8_t* map, std::size_t mapSize)
{
    std::size_t position = 0;
    for (;;) {
        // Fewer than four bytes left means the map ended without its closing two-byte part.
        if (mapSize - position < 4) {
            Damaged();
            break;
        }
        // The big-endian size counts its own two bytes and the entries, not the CRC after them. So
        // a size of 2 marks the empty closing part.
        const std::size_t partSize = (static_cast<std::size_t>(map[position]) << 8) | map[position + 1];
        if (partSize < 2 || partSize > kDwgMapSectionLimit + 8 || partSize + 2 > mapSize - position) {
            Damaged();
            break;
        }
        const std::uint16_t stored = static_cast<std::uint16_t>((map[position + partSize] << 8)
                                                                | map[position + partSize + 1]);
        // A bad CRC is counted as damage, but the part's entries are still read.
        if (DwgCrc(map + position, partSize, kDwgCrcSeed) != stored)
            Damaged();
        if (partSize == 2)
            break;
        std::size_t cursor = position + 2;
        const std::size_t partEnd = position + partSize;
        // The running handle and offset restart from zero in each part.
        std::uint64_t handle = 0;
        std::int64_t location = 0;
        while (cursor < partEnd) {
            std::uint64_t handleStep = 0;
            std::int64_t locationDelta = 0;
            if (!ReadModularCharUnsigned(map, partEnd, cursor, handleStep)
                || !ReadModularChar(map, partEnd, cursor, locationDelta)) {
                Damaged();
                // Stops only this part; the next part is still read.
                break;
            }
            handle += handleStep;
            location += locationDelta;
            if (handle == 0 || location < 0 || static_cast<std::uint64_t>(location) >= m_Size) {
                Damaged();
                // Only this entry is dropped. The running sums keep the step, so later entries in
                // the part still decode.
                continue;
            }
            m_Map.emplace_back(handle, static_cast<std::uint32_t>(location));
        }
        position += partSize + 2;
    }
    // A handle listed twice keeps its first location.
    std::stable_sort(m_Map.begin(), m_Map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Map.erase(std::unique(m_Map.begin(), m_Map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                m_Map.end());
}

std::uint16_t DwgReader::ReadType(DwgBitReader& bits) const
{
    if (!AtLeast(DwgRelease::R2010)) {
        const std::uint16_t type = bits.BS();
        // The class's entities are encoded as the fixed type of later releases.
        return m_LwPolylineClass != 0 && type == m_LwPolylineClass ? kDwgTypeLwPolyline : type;
    }
    // From AutoCAD 2010 on: a 2-bit code, then one byte or a raw short.
    switch (bits.BB()) {
    case 0: return bits.RC();
    // Example: code 1 with byte 0x10 gives type 0x200.
    case 1: return static_cast<std::uint16_t>(bits.RC() + 0x1F0);
    default: return bits.RS();
    }
}

std::uint16_t DwgReader::PeekType(std::uint32_t offset) const
{
    std::size_t cursor = offset;
    std::uint32_t size = 0;
    if (!ReadModularShort(m_Data, m_Size, cursor, size))
        return 0;
    // From AutoCAD 2010 on, a modular char giving the handle stream's size in bits sits between
    // the object size and the data.
    if (AtLeast(DwgRelease::R2010)) {
        std::uint64_t handleBits = 0;
        if (!ReadModularCharUnsigned(m_Data, m_Size, cursor, handleBits))
            return 0;
    }
    if (size > m_Size - cursor)
        return 0;
    DwgBitReader bits(m_Data + cursor, size);
    return ReadType(bits);
}

bool DwgReader::Open(std::uint64_t handle, DwgObject& object) const
{
    // A binary search, valid only because m_Map is sorted by handle.
    const auto found = std::lower_bound(m_Map.begin(), m_Map.end(), handle,
                                        [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    if (found == m_Map.end() || found->first != handle)
        return false;
    std::size_t cursor = found->second;
    std::uint32_t size = 0;
    if (!ReadModularShort(m_Data, m_Size, cursor, size))
        return false;
    std::uint64_t handleBits = 0;
    if (AtLeast(DwgRelease::R2010) && !ReadModularCharUnsigned(m_Data, m_Size, cursor, handleBits))
        return false;
    // The data must fit in the buffer with two bytes left for the CRC, and the handle stream
    // cannot be larger than the data.
    if (size > m_Size - cursor || m_Size - cursor - size < 2 || handleBits > std::uint64_t(size) * 8)
        return false;
    const std::size_t frameStart = found->second;
    const std::uint16_t crc = Le16(m_Data + cursor + size);
    // The CRC covers the size prefix or prefixes and the data, starting from kDwgCrcSeed.
    if (DwgCrc(m_Data + frameStart, cursor + size - frameStart, kDwgCrcSeed) != crc)
        return false;
    object.m_Bits = DwgBitReader(m_Data + cursor, size);
    DwgBitReader& bits = object.m_Bits;
    object.m_Type = ReadType(bits);
    // From 2010 on, the handle stream is the last handleBits bits of the data, so it starts at
    // size*8 - handleBits.
    if (AtLeast(DwgRelease::R2010))
        object.m_RefsStart = std::size_t(size) * 8 - handleBits;
    else if (AtLeast(DwgRelease::R2000))
        object.m_RefsStart = bits.RL();
    object.m_Handle = bits.H().m_Value;
    // Extended data: blocks of application data, each with its size.
    for (std::uint16_t eed = bits.BS(); eed != 0 && bits.Ok(); eed = bits.BS()) {
        bits.H();
        bits.SkipBytes(eed);
    }
    if (AtLeast(DwgRelease::R2007))
        PlaceStrings(object, object.m_RefsStart);
    // The handle stored in the object must match the one it was looked up by, and the reference
    // start must lie within the data.
    return bits.Ok() && object.m_Handle == handle && object.m_RefsStart <= bits.BitCount();
}

// From AutoCAD 2007 on texts sit in their own stream at the end of the data:
// the last data bit says whether there is one, and the 16 (or 32) bits before
// it give its size in bits.
void DwgReader::PlaceStrings(DwgObject& object, std::size_t end) const
{
    object.m_Strings = DwgBitReader(nullptr, 0);
    // With no known end of data there is no room for a text stream.
    if (end == 0 || end > object.m_Bits.BitCount())
        return;
    DwgBitReader probe = object.m_Bits;
    probe.Seek(end - 1);
    // The flag bit and a 16-bit size need at least 17 bits before the end.
    if (!probe.B() || end < 17)
        return;
    std::size_t at = end - 17;
    probe.Seek(at);
    std::size_t length = probe.RS();
    // With the top bit set, the size has 15 low bits plus a further 16 bits stored just before.
    // Example: 0x8005, then 0x0002, gives 5 | (2 << 15) = 65541 bits.
    if (length & 0x8000u) {
        if (at < 16)
            return;
        at -= 16;
        probe.Seek(at);
        length = (length & 0x7FFFu) | (std::size_t(probe.RS()) << 15);
    }
    // The text must fit before its size field. It ends where that field starts.
    if (!probe.Ok() || length > at)
        return;
    object.m_Strings = object.m_Bits;
    object.m_Strings.Seek(at - length);
}

std::string DwgReader::Text(DwgObject& object)
{
    std::string stored;
    if (!AtLeast(DwgRelease::R2007)) {
        stored = object.m_Bits.TV();
    } else {
        // UTF-16 code units, counted before them.
        DwgBitReader& strings = object.m_Strings;
        const std::uint16_t length = strings.BS();
        // A count that runs past the stream seeks past the stream's end instead of returning a
        // partial name.
        if (std::size_t(length) * 16 > strings.BitCount() - strings.Position()) {
            strings.Seek(strings.BitCount() + 1);
            return {};
        }
        std::u16string units(length, u'\0');
        for (char16_t& unit : units)
            unit = strings.RS();
        // Cuts at the first NUL; with no NUL, find returns npos and the whole string is kept.
        units.resize(std::min(units.size(), units.find(u'\0')));
        return QString::fromStdU16String(units).toStdString();
    }
    // Names are stored with their terminating NUL by some writers.
    stored.resize(std::min(stored.size(), stored.find('\0')));
    // Texts before 2007 are in the drawing's code page and are turned into UTF-8 here.
    return m_Text.ToUtf8(stored);
}

std::uint64_t DwgReader::Resolve(const DwgBitReader::Ref& ref, std::uint64_t self) const
{
    switch (ref.m_Code) {
    // Codes 6 and 8 mean the next and previous handle; 0xA and 0xC add or subtract the value.
    // Example: self 0x20, code 0xA, value 3 gives 0x23.
    case 6: return self + 1;
    case 8: return self - 1;
    case 0xA: return self + ref.m_Value;
    case 0xC: return self - ref.m_Value;
    default: return ref.m_Value;
    }
}

bool DwgReader::ReadEntityCommon(DwgObject& object, EntityCommon& common) const
{
    DwgBitReader& bits = object.m_Bits;
    if (bits.B()) { // preview graphics
        std::uint64_t size = 0;
        if (AtLeast(DwgRelease::R2010)) {
            // From 2010 on, a 3-bit count of bytes is followed by a little-endian size of that
            // many bytes.
            const unsigned bytes = static_cast<unsigned>(bits.Bits(3));
            for (unsigned i = 0; i < bytes; ++i)
                size |= std::uint64_t(bits.RC()) << (8 * i);
        } else {
            size = bits.RL();
        }
        bits.SkipBytes(size);
    }
    // For R13 and R14 the reference start follows the preview instead of being set by Open.
    if (R13To14())
        object.m_RefsStart = bits.RL();
    // Every field is read in stored order for the release. Skipping a field that a release has
    // would shift every read after it.
    common.m_Mode = bits.BB();
    common.m_Reactors = bits.BL();
    if (AtLeast(DwgRelease::R2004))
        common.m_NoDictionary = bits.B();
    if (AtLeast(DwgRelease::R2013))
        bits.B(); // binary data
    if (R13To14())
        common.m_ByLayerLtype = bits.B();
    if (!AtLeast(DwgRelease::R2004))
        common.m_NoLinks = bits.B();
    const std::uint16_t color = bits.BS();
    if (AtLeast(DwgRelease::R2004)) {
        // From 2004 on, the colour's high bits tell which extra values follow.
        if (color & 0x8000u)
            bits.BL(); // true colour
        if (color & 0x2000u)
            bits.BL(); // transparency
        common.m_ColorBook = (color & 0x4000u) != 0;
    }
    bits.BD(); // line type scale
    if (!R13To14()) {
        common.m_LtypeFlags = bits.BB();
        common.m_PlotStyleFlags = bits.BB();
    }
    if (AtLeast(DwgRelease::R2007)) {
        common.m_MaterialFlags = bits.BB();
        bits.RC(); // shadows
    }
    if (AtLeast(DwgRelease::R2010)) {
        for (int i = 0; i < 3; ++i)
            common.m_VisualStyles += bits.B() ? 1 : 0;
    }
    bits.BS(); // invisibility
    if (!R13To14())
        bits.RC(); // line weight
    return bits.Ok();
}

bool DwgReader::ReadEntityRefs(DwgObject& object, EntityCommon& common) const
{
    DwgBitReader& bits = object.m_Bits;
    // Seeks to the references, so the entity data need not end exactly where they start.
    bits.Seek(object.m_RefsStart);
    if (common.m_Mode == 0)
        common.m_Owner = Resolve(bits.H(), object.m_Handle);
    for (std::uint32_t i = 0; i < common.m_Reactors && bits.Ok(); ++i)
        bits.H();
    if (!common.m_NoDictionary)
        bits.H();
    if (R13To14()) {
        // For R13 and R14 the layer comes before the links; later releases store it after them.
        common.m_Layer = Resolve(bits.H(), object.m_Handle);
        if (!common.m_ByLayerLtype)
            bits.H();
    }
    if (!common.m_NoLinks) {
        bits.H(); // previous
        // Only the next handle is kept; it lets ReadVertex follow a chain.
        common.m_Next = Resolve(bits.H(), object.m_Handle);
    }
    if (R13To14())
        return bits.Ok();
    if (common.m_ColorBook)
        bits.H();
    // Read after the optional colour book handle, whose presence ReadEntityCommon recorded.
    common.m_Layer = Resolve(bits.H(), object.m_Handle);
    if (common.m_LtypeFlags == 3)
        bits.H();
    if (common.m_MaterialFlags == 3)
        bits.H();
    if (common.m_PlotStyleFlags == 3)
        bits.H();
    for (int i = 0; i < common.m_VisualStyles; ++i)
        bits.H();
    return bits.Ok();
}

// Layer names and colours, and which block each block header starts.
void DwgReader::ReadTables()
{
    for (const auto& entry : m_Map) {
        // The type is peeked without checking; Open validates the object only when it is a layer
        // or block header.
        const std::uint16_t type = PeekType(entry.second);
        if (type != kDwgTypeLayer && type != kDwgTypeBlockHeader)
            continue;
        DwgObject object;
        if (!Open(entry.first, object)) {
            Damaged();
            continue;
        }
        DwgBitReader& bits = object.m_Bits;
        // For R13 and R14 table objects store their reference start at the head of the data.
        if (R13To14())
            object.m_RefsStart = bits.RL();
        bits.BL(); // reactors
        if (AtLeast(DwgRelease::R2004))
            bits.B(); // no extension dictionary
        if (AtLeast(DwgRelease::R2013))
            bits.B(); // binary data
        const std::string name = Text(object);
        bits.B(); // referenced
        if (!AtLeast(DwgRelease::R2007))
            bits.BS(); // external reference index
        bits.B(); // depends on an external reference
        if (object.m_Type == kDwgTypeLayer) {
            if (R13To14())
                bits.Bits(4); // frozen, on, frozen in new viewports, locked
            else
                bits.BS(); // flags
            auto color = static_cast<std::int16_t>(bits.BS());
            if (AtLeast(DwgRelease::R2004)) {
                // The index field is left 0; the colour value holds the index
                // under the top byte 0xC3.
                const std::uint32_t value = bits.BL();
                if ((value >> 24) == 0xC3)
                    color = static_cast<std::int16_t>(value & 0xFFu);
            }
            // A name read from a damaged text stream is not trusted either.
            if (!bits.Ok() || !object.m_Strings.Ok()) {
                Damaged();
                continue;
            }
            m_LayerStore.push_back({name, color});
            m_Layers[entry.first] = &m_LayerStore.back();
        } else {
            const std::string lower = ToLowerCopy(name);
            // Compared in lower case, so "*Model_Space" matches. Any name starting with
            // "*paper_space", such as "*Paper_Space0", counts as paper space.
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
    // The data must be read before the references because the references are found by seeking; the
    // data's end is not known beforehand.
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
        // An owner not found among the block headers is treated as an ordinary block.
        entity.m_Space = space != m_BlockSpaces.end() ? space->second : CadSpace::Block;
    }
    const auto layer = m_Layers.find(common.m_Layer);
    entity.m_Layer = layer != m_Layers.end() ? layer->second : nullptr;
    // Vertices come after ReadEntityRefs because, from 2004 on, their handles follow the common
    // references in the stream.
    if ((entity.m_Kind == CadEntityKind::Polyline2d || entity.m_Kind == CadEntityKind::Polyline3d)
        && !ReadVertices(object, entity)) {
        Damaged();
        return;
    }
    // Called only after the entity and any vertices were read without damage.
    m_Visit(entity);
}

void DwgReader::ReadEntityData(DwgObject& object, CadEntity& entity)
{
    DwgBitReader& bits = object.m_Bits;
    switch (object.m_Type) {
    case kDwgTypeLine: {
        entity.m_Kind = CadEntityKind::Line;
        if (R13To14()) {
            const Vec3d start = bits.Point3();
            entity.m_Vertices = {{start, 0.0}, {bits.Point3(), 0.0}};
            Thickness(bits);
            Extrusion(bits);
            break;
        }
        // With the flag set, no z values are stored. Each end coordinate is stored relative to the
        // start coordinate.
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
        Thickness(bits);
        Extrusion(bits);
        entity.m_Vertices = {{start, 0.0}, {end, 0.0}};
        break;
    }
    case kDwgTypePoint:
        entity.m_Kind = CadEntityKind::Point;
        entity.m_Vertices = {{bits.Point3(), 0.0}};
        Thickness(bits);
        Extrusion(bits);
        bits.BD();
        break;
    case kDwgTypeArc:
    case kDwgTypeCircle:
        entity.m_Kind = object.m_Type == kDwgTypeArc ? CadEntityKind::Arc : CadEntityKind::Circle;
        entity.m_Center = bits.Point3();
        entity.m_Radius = bits.BD();
        Thickness(bits);
        entity.m_Extrusion = Extrusion(bits);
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
        const std::uint32_t ids = AtLeast(DwgRelease::R2010) && (flags & 1024) ? bits.BL() : 0;
        const std::uint32_t widths = (flags & 32) ? bits.BL() : 0;
        // Each point takes at least 4 bits: more than the object holds is damage.
        if (!bits.Ok() || points > (bits.BitCount() - bits.Position()) / 4 || bulges > points || ids > points
            || widths > points) {
            // Seeking past the end makes ReadEntity's Ok() check treat the entity as damaged.
            bits.Seek(bits.BitCount() + 1);
            return;
        }
        entity.m_Vertices.resize(points);
        for (std::uint32_t i = 0; i < points; ++i) {
            Vec3d& p = entity.m_Vertices[i].m_Point;
            // From R2000 on, only the first point is raw; each later one is stored relative to the
            // point before it.
            if (i == 0 || R13To14()) {
                p.x = bits.RD();
                p.y = bits.RD();
            } else {
                p.x = bits.DD(entity.m_Vertices[i - 1].m_Point.x);
                p.y = bits.DD(entity.m_Vertices[i - 1].m_Point.y);
            }
        }
        // When there are fewer bulges than points, the rest keep a bulge of 0.0.
        for (std::uint32_t i = 0; i < bulges; ++i)
            entity.m_Vertices[i].m_Bulge = bits.BD();
        for (std::uint32_t i = 0; i < ids; ++i)
            bits.BL();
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
        Thickness(bits);
        entity.m_Elevation = bits.BD();
        entity.m_Extrusion = Extrusion(bits);
        // Before 2004 the vertex count is not stored; ReadVertices follows the first/last chain
        // instead.
        m_OwnedVertices = AtLeast(DwgRelease::R2004) ? bits.BL() : 0;
        break;
    }
    case kDwgTypePolyline3d:
        entity.m_Kind = CadEntityKind::Polyline3d;
        bits.RC(); // spline flags
        entity.m_Closed = (bits.RC() & 1) != 0;
        m_OwnedVertices = AtLeast(DwgRelease::R2004) ? bits.BL() : 0;
        break;
    default:
        break;
    }
}

// One vertex of an old-style polyline, and the handle of the vertex after it
// when the drawing chains them.
bool DwgReader::ReadVertex(std::uint64_t handle, std::uint16_t type, CadEntity& entity, std::uint64_t& next) const
{
    DwgObject vertex;
    // A vertex must be the kind its polyline expects; any other object ends the read as damage.
    if (!Open(handle, vertex) || vertex.m_Type != type)
        return false;
    EntityCommon common;
    if (!ReadEntityCommon(vertex, common))
        return false;
    DwgBitReader& bits = vertex.m_Bits;
    const std::uint8_t flags = bits.RC();
    CadVertex point{bits.Point3(), 0.0};
    if (type == kDwgTypeVertex2d) {
        const double startWidth = bits.BD();
        // A negative start width means no end width is stored.
        if (startWidth >= 0.0)
            bits.BD(); // end width
        point.m_Bulge = bits.BD();
        if (AtLeast(DwgRelease::R2010))
            bits.BL(); // vertex id
        bits.BD(); // tangent direction
    }
    if (!bits.Ok() || !ReadEntityRefs(vertex, common))
        return false;
    // Spline frame control points are not on the curve.
    if ((flags & 16) == 0)
        entity.m_Vertices.push_back(point);
    // With no stored links, the vertex is taken to be followed by the next handle.
    next = common.m_NoLinks ? handle + 1 : common.m_Next;
    return true;
}

// Up to AutoCAD 2000 the polyline names its first and last vertex and the
// vertices chain from one to the next; later releases list every vertex. A
// chain that leaves the drawing, changes kind or comes round again ends as
// damage.
bool DwgReader::ReadVertices(DwgObject& polyline, CadEntity& entity) const
{
    DwgBitReader& bits = polyline.m_Bits;
    const std::uint16_t vertexType = polyline.m_Type == kDwgTypePolyline2d ? kDwgTypeVertex2d : kDwgTypeVertex3d;
    std::uint64_t next = 0;
    if (AtLeast(DwgRelease::R2004)) {
        // Each handle takes at least a byte of the stream.
        if (m_OwnedVertices > (bits.BitCount() - bits.Position()) / 8)
            return false;
        for (std::uint32_t i = 0; i < m_OwnedVertices; ++i) {
            const std::uint64_t handle = Resolve(bits.H(), polyline.m_Handle);
            if (!bits.Ok() || !ReadVertex(handle, vertexType, entity, next))
                return false;
        }
        return true;
    }
    const std::uint64_t first = Resolve(bits.H(), polyline.m_Handle);
    const std::uint64_t last = Resolve(bits.H(), polyline.m_Handle);
    if (!bits.Ok())
        return false;
    // A first handle of 0 means the polyline has no vertices.
    if (first == 0)
        return true;
    std::uint64_t handle = first;
    // No chain in a well-formed drawing needs more steps than there are objects, so a cycle runs
    // out of steps and is reported as damage.
    for (std::size_t steps = 0; steps <= m_Map.size(); ++steps) {
        if (!ReadVertex(handle, vertexType, entity, next))
            return false;
        if (handle == last || next == 0)
            return true;
        handle = next;
    }
    return false;
}

CadReadResult Critical(const std::string& detail)
{
    CadReadResult result;
    result.m_Status = kCadReadCritical;
    result.m_Detail = detail;
    return result;
}

// AutoCAD R13 to 2000 keep the object map at a place the file header's
// section locators give.
CadReadResult ReadLocatorFile(DwgRelease release, const std::uint8_t* data, std::size_t size,
                              const CadEntityVisitor& visit)
{
    // The locator count sits at 0x15 and the records start at 0x19.
    if (size < 0x19)
        return Critical("the DWG file header is cut short");
    const std::uint32_t sections = Le32(data + 0x15);
    if (sections > kMaxSections || 0x19 + 9ull * sections + 2 > size)
        return Critical("the DWG file header is damaged");
    // The CRC covers the header up to the last locator record, with seed 0, and is then XOR-ed
    // with the mask for the locator count.
    const std::uint16_t crc = DwgCrc(data, 0x19 + 9 * sections, 0) ^ DwgFileHeaderCrcMask(sections);
    if (crc != Le16(data + 0x19 + 9 * sections))
        return Critical("the DWG file header is damaged (CRC)");
    std::uint64_t mapOffset = 0;
    std::uint64_t mapSize = 0;
    std::uint64_t classesOffset = 0;
    std::uint64_t classesSize = 0;
    for (std::uint32_t i = 0; i < sections; ++i) {
        // Each 9-byte record holds a section number, then a 32-bit offset and a 32-bit size.
        const std::uint8_t* record = data + 0x19 + 9 * i;
        if (record[0] == kDwgSectionObjectMap) {
            mapOffset = Le32(record + 1);
            mapSize = Le32(record + 5);
        } else if (record[0] == kDwgSectionClasses) {
            classesOffset = Le32(record + 1);
            classesSize = Le32(record + 5);
        }
    }
    // The comparison subtracts mapOffset only after it is known to be at most size, so the check
    // cannot overflow.
    if (mapSize == 0 || mapOffset > size || mapSize > size - mapOffset)
        return Critical("the DWG object map is missing or outside the file");
    DwgReader reader(release, data, size, visit);
    // The code page number is at 0x13 of the file header.
    reader.SetCodePage(Le16(data + 0x13));
    if (release <= DwgRelease::R14) {
        if (classesOffset > size || classesSize > size - classesOffset)
            return Critical("the DWG class section lies outside the file");
        std::vector<DwgClass> classes;
        std::string error;
        // A classes size of 0 leaves the class list empty, so no lightweight polyline class is
        // set.
        if (classesSize != 0 && !ReadDwgClassSection(data + classesOffset, classesSize, classes, error))
            return Critical(error);
        reader.SetLwPolylineClass(DwgClassNumber(classes, "LWPOLYLINE"));
    }
    // The objects buffer is the whole file here, so map offsets count from the start of the file.
    return reader.Run(data + mapOffset, static_cast<std::size_t>(mapSize));
}

CadReadResult ReadPagedFile(DwgRelease release, const std::uint8_t* data, std::size_t size,
                            const CadEntityVisitor& visit)
{
    DwgObjectSections sections;
    std::string error;
    const bool read = release == DwgRelease::R2007 ? ReadDwg2007Sections(data, size, sections, error)
                                                   : ReadDwg2004Sections(data, size, sections, error);
    if (!read)
        return Critical(error);
    // The objects are the container's unpacked object data; the map's offsets count from its
    // start.
    DwgReader reader(release, sections.m_Objects.data(), sections.m_Objects.size(), visit);
    // The code page is still read from the raw file header.
    reader.SetCodePage(Le16(data + 0x13));
    return reader.Run(sections.m_Handles.data(), sections.m_Handles.size());
}

} // namespace

CadReadResult ReadDwgFile(const char* path, const CadEntityVisitor& visit)
{
    QFile file(QString::fromLocal8Bit(path));
    // An empty detail marks a file that could not be opened or mapped, as opposed to a bad
    // drawing.
    if (!file.open(QIODevice::ReadOnly))
        return Critical({});
    const qint64 fileSize = file.size();
    if (fileSize < 6)
        return Critical("not a DWG drawing");
    // The mapping stays valid while file is open, which lasts until this function returns, after
    // the read is done.
    const uchar* data = file.map(0, fileSize);
    if (!data)
        return Critical({});
    const auto size = static_cast<std::size_t>(fileSize);
    const std::string version(reinterpret_cast<const char*>(data), 6);
    const std::string release = DwgReleaseName(version);
    static const std::unordered_map<std::string, DwgRelease> kReleases = {
        {"AC1012", DwgRelease::R13},   {"AC1014", DwgRelease::R14},   {"AC1015", DwgRelease::R2000},
        {"AC1018", DwgRelease::R2004}, {"AC1021", DwgRelease::R2007}, {"AC1024", DwgRelease::R2010}, {"AC1027", DwgRelease::R2013},
        {"AC1032", DwgRelease::R2018},
    };
    const auto known = kReleases.find(version);
    if (release.empty())
        return Critical("not a DWG drawing");
    // A release needs both a readable name and an entry in the table above to be read.
    if (!IsDwgReleaseRead(version) || known == kReleases.end())
        return Critical("DWG version " + version + " (" + release
                        + ") cannot be read; save the drawing as AutoCAD 2000 or 2004 DWG or as DXF");
    // R13 to 2000 locate sections through the file header; later releases use a paged container.
    if (known->second <= DwgRelease::R2000)
        return ReadLocatorFile(known->second, data, size, visit);
    return ReadPagedFile(known->second, data, size, visit);
}

} // namespace korvane
