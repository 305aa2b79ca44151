#include "cadconvert/DwgWriter.h"

#include "cadconvert/CadMessages.h"
#include "cadconvert/CadText.h"
#include "cadconvert/DwgExportPlan.h"
#include "cadconvert/DwgHeaderVariables.h"
#include "cadconvert/DwgLayout.h"
#include "cadconvert/DwgObjectEncoder.h"
#include "cadconvert/DwgStandardObjects.h"
#include "cadconvert/OutputFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace korvane {

namespace {

// Handles of the objects every drawing holds; layers and entities follow.
enum FixedHandle : std::uint32_t {
    kBlockControl = 1,
    kLayerControl,
    kStyleControl,
    kLtypeControl,
    kViewControl,
    kUcsControl,
    kVportControl,
    kAppidControl,
    kDimstyleControl,
    kVpEntHdrControl,
    kNamedObjects,
    kGroupDictionary,
    kMlineStyleDictionary,
    kLayoutDictionary,
    kPlotSettingsDictionary,
    kPlotStyleDictionary,
    kLtypeByBlock,
    kLtypeByLayer,
    kLtypeContinuous,
    kStyleStandard,
    kAppidAcad,
    kModelSpace,
    kPaperSpace,
    kModelBlock,
    kModelEndblk,
    kPaperBlock,
    kPaperEndblk,
    kModelLayout,
    kPaperLayout,
    kPlotStyleNormal,
    kFirstLayer,
};

constexpr std::uint8_t kVertex3dFlag = 32;

void TableEntryCommon(DwgObjectEncoder& object, std::uint32_t owner, const std::string& name)
{
    object.ObjectCommon(owner);
    object.Data().TV(name);
    object.Data().B(false); // not referenced by an external drawing
    object.Data().BS(0); // external reference index
    object.Data().B(false); // not dependent on an external reference
    object.Refs().Handle(kDwgRefHardPointer, 0); // external reference block
}

void AppendBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
}

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendSentinel(std::vector<std::uint8_t>& out, const DwgSentinel& sentinel)
{
    out.insert(out.end(), sentinel.begin(), sentinel.end());
}

// A section framed by sentinels: its size, the data and their CRC.
std::vector<std::uint8_t> FramedSection(const DwgSentinel& start, const std::vector<std::uint8_t>& data,
                                        const DwgSentinel& end)
{
    std::vector<std::uint8_t> section;
    AppendSentinel(section, start);
    std::vector<std::uint8_t> sized;
    AppendLittleEndian(sized, data.size(), 4);
    sized.insert(sized.end(), data.begin(), data.end());
    const std::uint16_t crc = DwgCrc(sized.data(), sized.size(), kDwgCrcSeed);
    section.insert(section.end(), sized.begin(), sized.end());
    AppendLittleEndian(section, crc, 2);
    AppendSentinel(section, end);
    return section;
}

struct SectionLocation {
    std::uint64_t m_Offset = 0;
    std::uint64_t m_Size = 0;
};

class DwgFileWriter {
public:
    DwgFileWriter(OutputFile& out, const DwgExportPlan& plan)
        : m_Out(out)
        , m_Plan(plan)
    {
        m_NextHandle = kFirstLayer + static_cast<std::uint32_t>(plan.m_Layers.size());
        m_EntityHandles.reserve(plan.m_Entities.size());
        for (const DwgExportEntity& entity : plan.m_Entities) {
            m_EntityHandles.push_back(m_NextHandle);
            // A polyline is followed by its vertices and its end marker.
            m_NextHandle += entity.m_IsPoint ? 1 : static_cast<std::uint32_t>(entity.m_Source->VertexCount()) + 2;
        }
        for (std::size_t i = 0; i < plan.m_Layers.size(); ++i) {
            if (plan.m_Layers[i].m_Name == "0")
                m_Layer0 = LayerHandle(i);
        }
        MeasureExtents();
    }

    void Write();

private:
    std::uint32_t LayerHandle(std::size_t layer) const { return kFirstLayer + static_cast<std::uint32_t>(layer); }
    void MeasureExtents();
    void Section(DwgSection section, const std::vector<std::uint8_t>& bytes);
    void Object(std::uint32_t handle, DwgObjectEncoder& object);
    std::vector<std::uint8_t> HeaderVariables() const;
    void Controls();
    void Dictionaries();
    void Layouts();
    void Tables();
    void Blocks();
    void Entities();
    void Polyline(const DwgExportEntity& entity, std::uint32_t handle, const DwgObjectEncoder::EntityLinks& links);
    std::vector<std::uint8_t> ObjectMap() const;
    std::vector<std::uint8_t> FreeSpace() const;
    std::vector<std::uint8_t> FileHeader() const;

    OutputFile& m_Out;
    const DwgExportPlan& m_Plan;
    std::vector<std::uint32_t> m_EntityHandles;
    std::uint32_t m_NextHandle = 0;
    std::uint32_t m_Layer0 = 0;
    Vec3d m_ExtentsMin;
    Vec3d m_ExtentsMax;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_Map; // handle, file offset
    SectionLocation m_Sections[kDwgSectionCount];
    std::uint64_t m_ObjectsStart = 0;
};

void DwgFileWriter::Write()
{
    m_Out.Bytes(std::vector<std::uint8_t>(kDwgFileHeaderSize).data(), kDwgFileHeaderSize);
    Section(kDwgSectionHeader, FramedSection(kDwgHeaderStart, HeaderVariables(), kDwgHeaderEnd));
    Section(kDwgSectionClasses, FramedSection(kDwgClassesStart, DwgStandardClasses(), kDwgClassesEnd));
    m_ObjectsStart = m_Out.Position();
    Controls();
    Dictionaries();
    Layouts();
    Tables();
    Blocks();
    Entities();
    Section(kDwgSectionObjectMap, ObjectMap());
    Section(kDwgSectionFreeSpace, FreeSpace());
    std::vector<std::uint8_t> measurement;
    AppendLittleEndian(measurement, 0, 2); // no template description
    AppendLittleEndian(measurement, 1, 2); // metric
    Section(kDwgSectionTemplate, measurement);
    m_Out.Patch(0, FileHeader());
}

void DwgFileWriter::Section(DwgSection section, const std::vector<std::uint8_t>& bytes)
{
    m_Sections[section] = {m_Out.Position(), bytes.size()};
    m_Out.Bytes(bytes.data(), bytes.size());
}

void DwgFileWriter::Object(std::uint32_t handle, DwgObjectEncoder& object)
{
    m_Map.emplace_back(handle, static_cast<std::uint32_t>(m_Out.Position()));
    const std::vector<std::uint8_t> bytes = object.Finish();
    m_Out.Bytes(bytes.data(), bytes.size());
}

void DwgFileWriter::MeasureExtents()
{
    bool any = false;
    for (const DwgExportEntity& entity : m_Plan.m_Entities) {
        const std::vector<double>& c = entity.m_Source->m_Coords;
        for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
            const Vec3d p{c[i], c[i + 1], c[i + 2]};
            m_ExtentsMin = any ? Vec3d{std::min(m_ExtentsMin.x, p.x), std::min(m_ExtentsMin.y, p.y),
                                       std::min(m_ExtentsMin.z, p.z)}
                               : p;
            m_ExtentsMax = any ? Vec3d{std::max(m_ExtentsMax.x, p.x), std::max(m_ExtentsMax.y, p.y),
                                       std::max(m_ExtentsMax.z, p.z)}
                               : p;
            any = true;
        }
    }
}

std::vector<std::uint8_t> DwgFileWriter::HeaderVariables() const
{
    DwgHeaderHandles handles;
    handles.m_NextHandle = m_NextHandle;
    handles.m_Layer0 = m_Layer0;
    handles.m_StyleStandard = kStyleStandard;
    handles.m_LtypeByLayer = kLtypeByLayer;
    handles.m_LtypeByBlock = kLtypeByBlock;
    handles.m_LtypeContinuous = kLtypeContinuous;
    handles.m_BlockControl = kBlockControl;
    handles.m_LayerControl = kLayerControl;
    handles.m_StyleControl = kStyleControl;
    handles.m_LtypeControl = kLtypeControl;
    handles.m_ViewControl = kViewControl;
    handles.m_UcsControl = kUcsControl;
    handles.m_VportControl = kVportControl;
    handles.m_AppidControl = kAppidControl;
    handles.m_DimstyleControl = kDimstyleControl;
    handles.m_VpEntHdrControl = kVpEntHdrControl;
    handles.m_GroupDictionary = kGroupDictionary;
    handles.m_MlineStyleDictionary = kMlineStyleDictionary;
    handles.m_NamedObjects = kNamedObjects;
    handles.m_LayoutDictionary = kLayoutDictionary;
    handles.m_PlotSettingsDictionary = kPlotSettingsDictionary;
    handles.m_PlotStyleDictionary = kPlotStyleDictionary;
    handles.m_PaperSpace = kPaperSpace;
    handles.m_ModelSpace = kModelSpace;
    handles.m_ExtentsMin = m_ExtentsMin;
    handles.m_ExtentsMax = m_ExtentsMax;
    DwgBitWriter bits;
    WriteDwgHeaderVariables(bits, handles);
    return bits.Bytes();
}

void DwgFileWriter::Controls()
{
    auto control = [this](std::uint32_t handle, DwgType type, const std::vector<std::uint32_t>& entries) {
        DwgObjectEncoder object(type, handle);
        object.ObjectCommon(0);
        // A bit-long: a bit-short reads the same only below 256 entries.
        object.Data().BL(static_cast<std::uint32_t>(entries.size()));
        if (type == kDwgTypeDimstyleControl)
            object.Data().RC(0); // no further owned styles follow the entries
        for (std::uint32_t entry : entries)
            object.Refs().Handle(kDwgRefSoftOwner, entry);
        if (type == kDwgTypeBlockControl) {
            object.Refs().Handle(kDwgRefHardOwner, kModelSpace);
            object.Refs().Handle(kDwgRefHardOwner, kPaperSpace);
        } else if (type == kDwgTypeLtypeControl) {
            object.Refs().Handle(kDwgRefHardOwner, kLtypeByBlock);
            object.Refs().Handle(kDwgRefHardOwner, kLtypeByLayer);
        }
        Object(handle, object);
    };
    std::vector<std::uint32_t> layers;
    for (std::size_t i = 0; i < m_Plan.m_Layers.size(); ++i)
        layers.push_back(LayerHandle(i));
    control(kBlockControl, kDwgTypeBlockControl, {});
    control(kLayerControl, kDwgTypeLayerControl, layers);
    control(kStyleControl, kDwgTypeStyleControl, {kStyleStandard});
    control(kLtypeControl, kDwgTypeLtypeControl, {kLtypeContinuous});
    control(kViewControl, kDwgTypeViewControl, {});
    control(kUcsControl, kDwgTypeUcsControl, {});
    control(kVportControl, kDwgTypeVportControl, {});
    control(kAppidControl, kDwgTypeAppidControl, {kAppidAcad});
    control(kDimstyleControl, kDwgTypeDimstyleControl, {});
    control(kVpEntHdrControl, kDwgTypeVpEntHdrControl, {});
}

void DwgFileWriter::Dictionaries()
{
    auto dictionary = [this](std::uint32_t handle, std::uint32_t owner, const DwgDictionaryItems& items) {
        DwgObjectEncoder object(kDwgTypeDictionary, handle);
        EncodeDwgDictionary(object, owner, items);
        Object(handle, object);
    };
    dictionary(kNamedObjects, 0,
               {{"ACAD_GROUP", kGroupDictionary},
                {"ACAD_LAYOUT", kLayoutDictionary},
                {"ACAD_MLINESTYLE", kMlineStyleDictionary},
                {"ACAD_PLOTSETTINGS", kPlotSettingsDictionary},
                {"ACAD_PLOTSTYLENAME", kPlotStyleDictionary}});
    for (std::uint32_t handle : {kGroupDictionary, kMlineStyleDictionary, kPlotSettingsDictionary})
        dictionary(handle, kNamedObjects, {});
    dictionary(kLayoutDictionary, kNamedObjects, {{"Layout1", kPaperLayout}, {"Model", kModelLayout}});

    // Layers name their plot style; "Normal" is the default of named plot
    // styles.
    DwgObjectEncoder plotStyles(kDwgClassDictionaryWithDefault, kPlotStyleDictionary);
    EncodeDwgDictionary(plotStyles, kNamedObjects, {{"Normal", kPlotStyleNormal}}, kPlotStyleNormal);
    Object(kPlotStyleDictionary, plotStyles);
    DwgObjectEncoder normal(kDwgClassPlaceholder, kPlotStyleNormal);
    normal.ObjectCommon(kPlotStyleDictionary);
    Object(kPlotStyleNormal, normal);
}

void DwgFileWriter::Layouts()
{
    for (const DwgLayoutObject& layout :
         {DwgLayoutObject{"Model", true, 0, kLayoutDictionary, kModelSpace, m_ExtentsMin, m_ExtentsMax},
          DwgLayoutObject{"Layout1", false, 1, kLayoutDictionary, kPaperSpace, {}, {}}}) {
        const std::uint32_t handle = layout.m_ModelSpace ? kModelLayout : kPaperLayout;
        DwgObjectEncoder object(kDwgClassLayout, handle);
        EncodeDwgLayout(object, layout);
        Object(handle, object);
    }
}

void DwgFileWriter::Tables()
{
    for (auto [handle, name] : {std::pair{kLtypeByBlock, "ByBlock"}, std::pair{kLtypeByLayer, "ByLayer"},
                                std::pair{kLtypeContinuous, "Continuous"}}) {
        DwgObjectEncoder object(kDwgTypeLtype, handle);
        TableEntryCommon(object, kLtypeControl, name);
        object.Data().TV(handle == kLtypeContinuous ? "Solid line" : "");
        object.Data().BD(0.0); // pattern length
        object.Data().RC('A'); // alignment
        object.Data().RC(0); // no dashes
        for (int i = 0; i < 256; ++i)
            object.Data().RC(0); // text area of complex line types
        Object(handle, object);
    }
    {
        DwgObjectEncoder object(kDwgTypeStyle, kStyleStandard);
        TableEntryCommon(object, kStyleControl, "Standard");
        object.Data().B(false); // not vertical
        object.Data().B(false); // not a shape file
        object.Data().BD(0.0); // no fixed height
        object.Data().BD(1.0); // width factor
        object.Data().BD(0.0); // oblique angle
        object.Data().RC(0); // generation
        object.Data().BD(2.5); // last height
        object.Data().TV("txt");
        object.Data().TV("");
        Object(kStyleStandard, object);
    }
    {
        DwgObjectEncoder object(kDwgTypeAppid, kAppidAcad);
        TableEntryCommon(object, kAppidControl, "ACAD");
        object.Data().RC(0);
        Object(kAppidAcad, object);
    }
    for (std::size_t i = 0; i < m_Plan.m_Layers.size(); ++i) {
        const DwgExportLayer& layer = m_Plan.m_Layers[i];
        DwgObjectEncoder object(kDwgTypeLayer, LayerHandle(i));
        TableEntryCommon(object, kLayerControl, Utf8ToAnsi1252(layer.m_Name));
        // On (2), plotted (16), default line weight (31 in bits 5-9).
        object.Data().BS(2 | 16 | (31 << 5));
        object.Data().CMC(static_cast<std::int16_t>(layer.m_ColorIndex));
        object.Refs().Handle(kDwgRefHardPointer, kPlotStyleNormal);
        object.Refs().Handle(kDwgRefHardPointer, kLtypeContinuous);
        Object(LayerHandle(i), object);
    }
}

void DwgFileWriter::Blocks()
{
    const std::uint32_t first = m_EntityHandles.empty() ? 0 : m_EntityHandles.front();
    const std::uint32_t last = m_EntityHandles.empty() ? 0 : m_EntityHandles.back();
    struct Space {
        std::uint32_t header, block, endblk, first, last, layout;
        const char* name;
    };
    for (const Space& space :
         {Space{kModelSpace, kModelBlock, kModelEndblk, first, last, kModelLayout, "*Model_Space"},
          Space{kPaperSpace, kPaperBlock, kPaperEndblk, 0, 0, kPaperLayout, "*Paper_Space"}}) {
        DwgObjectEncoder header(kDwgTypeBlockHeader, space.header);
        TableEntryCommon(header, kBlockControl, space.name);
        DwgBitWriter& data = header.Data();
        data.B(false); // anonymous
        data.B(false); // has attributes
        data.B(false); // is an external reference
        data.B(false); // overlaid
        data.B(false); // loaded
        data.Point3({}); // base point
        data.TV(""); // external reference path
        data.RC(0); // no inserts
        data.TV(""); // description
        data.BL(0); // no preview
        header.Refs().Handle(kDwgRefHardOwner, space.block);
        header.Refs().Handle(kDwgRefSoftPointer, space.first);
        header.Refs().Handle(kDwgRefSoftPointer, space.last);
        header.Refs().Handle(kDwgRefHardOwner, space.endblk);
        header.Refs().Handle(kDwgRefHardPointer, space.layout);
        Object(space.header, header);

        DwgObjectEncoder::EntityLinks owned;
        owned.m_Owner = space.header;
        DwgObjectEncoder block(kDwgTypeBlock, space.block);
        block.EntityCommon(owned, m_Layer0);
        block.Data().TV(space.name);
        Object(space.block, block);
        DwgObjectEncoder endblk(kDwgTypeEndblk, space.endblk);
        endblk.EntityCommon(owned, m_Layer0);
        Object(space.endblk, endblk);
    }
}

void DwgFileWriter::Entities()
{
    const std::size_t count = m_Plan.m_Entities.size();
    for (std::size_t i = 0; i < count; ++i) {
        const DwgExportEntity& entity = m_Plan.m_Entities[i];
        const std::uint32_t handle = m_EntityHandles[i];
        DwgObjectEncoder::EntityLinks links;
        links.m_Linked = true;
        links.m_Previous = i > 0 ? m_EntityHandles[i - 1] : 0;
        links.m_Next = i + 1 < count ? m_EntityHandles[i + 1] : 0;
        if (!entity.m_IsPoint) {
            Polyline(entity, handle, links);
            continue;
        }
        DwgObjectEncoder point(kDwgTypePoint, handle);
        point.EntityCommon(links, LayerHandle(entity.m_Layer));
        const std::vector<double>& c = entity.m_Source->m_Coords;
        point.Data().Point3({c[0], c[1], c[2]});
        point.Data().Thickness0();
        point.Data().ExtrusionZ();
        point.Data().BD(0.0); // x-axis angle
        Object(handle, point);
    }
}

void DwgFileWriter::Polyline(const DwgExportEntity& entity, std::uint32_t handle,
                             const DwgObjectEncoder::EntityLinks& links)
{
    const std::uint32_t layer = LayerHandle(entity.m_Layer);
    const auto vertices = static_cast<std::uint32_t>(entity.m_Source->VertexCount());
    const std::uint32_t seqend = handle + vertices + 1;
    DwgObjectEncoder polyline(kDwgTypePolyline3d, handle);
    polyline.EntityCommon(links, layer);
    polyline.Data().RC(0); // not splined
    polyline.Data().RC(entity.m_Closed ? 1 : 0);
    polyline.Refs().Handle(kDwgRefSoftPointer, handle + 1);
    polyline.Refs().Handle(kDwgRefSoftPointer, handle + vertices);
    polyline.Refs().Handle(kDwgRefHardOwner, seqend);
    Object(handle, polyline);

    const std::vector<double>& c = entity.m_Source->m_Coords;
    for (std::uint32_t v = 0; v < vertices; ++v) {
        const std::uint32_t vertexHandle = handle + 1 + v;
        DwgObjectEncoder::EntityLinks vertexLinks;
        vertexLinks.m_Owner = handle;
        vertexLinks.m_Linked = true;
        vertexLinks.m_Previous = v > 0 ? vertexHandle - 1 : 0;
        // Readers that walk the block's entities go on from wherever the
        // last vertex points, so it points past the polyline.
        vertexLinks.m_Next = v + 1 < vertices ? vertexHandle + 1 : links.m_Next;
        DwgObjectEncoder vertex(kDwgTypeVertex3d, vertexHandle);
        vertex.EntityCommon(vertexLinks, layer);
        vertex.Data().RC(kVertex3dFlag);
        vertex.Data().Point3({c[3 * v], c[3 * v + 1], c[3 * v + 2]});
        Object(vertexHandle, vertex);
    }
    DwgObjectEncoder::EntityLinks endLinks;
    endLinks.m_Owner = handle;
    DwgObjectEncoder end(kDwgTypeSeqend, seqend);
    end.EntityCommon(endLinks, layer);
    Object(seqend, end);
}

std::vector<std::uint8_t> DwgFileWriter::ObjectMap() const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted = m_Map;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint8_t> out;
    std::size_t next = 0;
    for (;;) {
        // Each part starts its handle and offset deltas from zero.
        std::vector<std::uint8_t> part;
        std::int64_t lastHandle = 0;
        std::int64_t lastOffset = 0;
        while (next < sorted.size() && part.size() < kDwgMapSectionLimit - 16) {
            AppendModularChar(part, sorted[next].first - lastHandle);
            AppendModularChar(part, static_cast<std::int64_t>(sorted[next].second) - lastOffset);
            lastHandle = sorted[next].first;
            lastOffset = sorted[next].second;
            ++next;
        }
        std::vector<std::uint8_t> section;
        AppendBigEndian16(section, static_cast<std::uint16_t>(part.size() + 2));
        section.insert(section.end(), part.begin(), part.end());
        AppendBigEndian16(section, DwgCrc(section.data(), section.size(), kDwgCrcSeed));
        out.insert(out.end(), section.begin(), section.end());
        if (part.empty())
            return out; // the empty part ends the map
    }
}

std::vector<std::uint8_t> DwgFileWriter::FreeSpace() const
{
    std::vector<std::uint8_t> out;
    AppendLittleEndian(out, 0, 4);
    AppendLittleEndian(out, m_Map.size(), 4);
    AppendLittleEndian(out, 2461042, 4); // Julian day of the last update
    AppendLittleEndian(out, 0, 4); // and its milliseconds
    AppendLittleEndian(out, m_ObjectsStart, 4);
    out.push_back(4);
    for (std::uint32_t value : {0x32u, 0x64u, 0x200u, 0xFFFFFFFFu}) {
        AppendLittleEndian(out, value, 4);
        AppendLittleEndian(out, 0, 4);
    }
    return out;
}

std::vector<std::uint8_t> DwgFileWriter::FileHeader() const
{
    std::vector<std::uint8_t> out = {'A', 'C', '1', '0', '1', '5', 0, 0, 0, 0, 0, 0x0F, 0x01};
    AppendLittleEndian(out, 0, 4); // no preview image
    AppendLittleEndian(out, 0, 2);
    AppendLittleEndian(out, kDwgCodePageAnsi1252, 2);
    AppendLittleEndian(out, kDwgSectionCount, 4);
    for (std::uint8_t i = 0; i < kDwgSectionCount; ++i) {
        out.push_back(i);
        AppendLittleEndian(out, m_Sections[i].m_Offset, 4);
        AppendLittleEndian(out, m_Sections[i].m_Size, 4);
    }
    const std::uint16_t crc = DwgCrc(out.data(), out.size(), 0) ^ DwgFileHeaderCrcMask(kDwgSectionCount);
    AppendLittleEndian(out, crc, 2);
    AppendSentinel(out, kDwgFileHeaderEnd);
    return out;
}

// Offsets and handles are 32-bit in this version: a drawing that would pass
// 4 GiB cannot be written.
bool FitsInDwg(const DwgExportPlan& plan)
{
    std::uint64_t bytes = 0;
    std::uint64_t handles = kFirstLayer + plan.m_Layers.size();
    for (const DwgExportEntity& entity : plan.m_Entities) {
        const std::uint64_t vertices = entity.m_Source->VertexCount();
        bytes += 64 + 48 * vertices;
        handles += vertices + 2;
    }
    return bytes < std::numeric_limits<std::uint32_t>::max() && handles < std::numeric_limits<std::uint32_t>::max();
}

} // namespace

int WriteDwgFromKvlines(const char* outputPath, const CadDocument& document, int versionCode)
{
    if (versionCode != kDwgVersionR2000) {
        CadMessage("failed to create a new DWG document");
        return 1;
    }
    const DwgExportPlan plan = PlanDwgExport(document);
    if (const std::string problem = DwgExportProblem(plan); !problem.empty()) {
        CadMessage("cannot write output: %s (%s)", outputPath, problem.c_str());
        return 1;
    }
    if (!FitsInDwg(plan)) {
        CadMessage("cannot write output: %s (too large for an AutoCAD 2000 drawing)", outputPath);
        return 1;
    }
    for (const DwgLayerRename& rename : plan.m_Renames) {
        CadMessage("layer \"%s\" is written as \"%s\": CAD programs compare layer names without regard to letter "
                   "case, and \"%s\" comes before it",
                   document.m_Layers[rename.m_Layer].m_Name.c_str(), rename.m_Written.c_str(), rename.m_Earlier.c_str());
    }
    OutputFile out(outputPath);
    if (!out.Open()) {
        CadMessage("cannot open output: %s", outputPath);
        return 1;
    }
    DwgFileWriter(out, plan).Write();
    if (!out.Commit()) {
        CadMessage("cannot write output: %s", outputPath);
        return 1;
    }
    return 0;
}

} // namespace korvane
