#include "octree/OctreeLoader.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>

namespace korvane {

namespace {

// An attribute is decoded with a fixed width; one that would not fit in the
// record is treated as absent rather than read past the record's end.
int FittingOffset(const OctreeMetadata& metadata, const char* name, int width)
{
    const int offset = metadata.AttributeOffset(name);
    if (offset < 0 || offset + width > metadata.bytesPerPoint)
        return -1;
    return offset;
}

} // namespace

OctreeLoader::OctreeLoader(const std::string& octreeFolder, const OctreeMetadata* metadata)
    : m_Folder(octreeFolder)
    , m_FilePath(octreeFolder + "/octree.bin")
    , m_Metadata(metadata ? std::make_unique<const OctreeMetadata>(*metadata) : nullptr)
{
    m_File.setFileName(QString::fromStdString(m_FilePath));
    if (!m_Metadata)
        return;
    const OctreeMetadata& md = *m_Metadata;
    m_Layout.position = FittingOffset(md, "position", 12);
    m_Layout.rgb = FittingOffset(md, "rgb", 6);
    m_Layout.intensity = FittingOffset(md, "intensity", 2);
    m_Layout.classification = FittingOffset(md, "classification", 1);
    m_Layout.returnNumber = FittingOffset(md, "return number", 1);
    m_Layout.numberOfReturns = FittingOffset(md, "number of returns", 1);
    m_Layout.pointSourceId = FittingOffset(md, "point source id", 2);

    // Colours stored as 8-bit values in 16-bit fields keep the low byte.
    if (const int rgb = md.AttributeIndex("rgb"); rgb >= 0) {
        const auto& max = md.attributes[size_t(rgb)].max;
        if (max.size() >= 3 && std::all_of(max.begin(), max.begin() + 3, [](double v) { return v <= 255.0; }))
            m_ColorShift = 0;
    }
    // Intensities span the cloud's own range (12-bit scanners reach 4095 of
    // 65535): 0..1 covers that range, so a picture of them has contrast.
    if (const int intensity = md.AttributeIndex("intensity"); intensity >= 0) {
        const auto& attribute = md.attributes[size_t(intensity)];
        if (!attribute.min.empty() && !attribute.max.empty() && attribute.max[0] > attribute.min[0]) {
            m_IntensityMin = float(attribute.min[0]);
            m_IntensityScale = float(1.0 / (attribute.max[0] - attribute.min[0]));
        }
    }
    if (const int position = md.AttributeIndex("position"); position >= 0) {
        const auto& attribute = md.attributes[size_t(position)];
        if (attribute.min.size() >= 3 && attribute.max.size() >= 3) {
            m_HasRange = true;
            for (int k = 0; k < 3; ++k) {
                m_RangeMin[k] = attribute.min[size_t(k)] - md.scale[size_t(k)];
                m_RangeMax[k] = attribute.max[size_t(k)] + md.scale[size_t(k)];
            }
        }
    }
}

OctreeLoader::~OctreeLoader()
{
    // Waits for a read in progress on another thread.
    std::lock_guard lock(m_Mutex);
    m_File.close();
}

int OctreeLoader::Open()
{
    std::lock_guard lock(m_Mutex);
    if (!m_Metadata || m_Layout.position < 0)
        return InvalidFormat;
    if (m_File.isOpen())
        return Success;
    return m_File.open(QIODevice::ReadOnly) ? Success : FileNotFound;
}

void OctreeLoader::WarnOnce(const OctreeNode& node, const char* problem)
{
    if (m_Warned.exchange(true))
        return;
    qWarning().noquote() << QStringLiteral("[octree] Node %1 of '%2' is skipped: %3.")
                                .arg(QString::fromStdString(node.name),
                                     QString::fromStdString(m_FilePath), QString::fromLatin1(problem));
}

NodeMeshDataPtr OctreeLoader::LoadNode(const OctreeNode& node)
{
    if (node.numPoints == 0 || node.byteSize == 0 || !m_Metadata || m_Layout.position < 0)
        return nullptr;

    // The byte range and count come from hierarchy.bin: trust them only as
    // far as the file and the record size confirm them.
    const uint64_t recordSize = uint64_t(m_Metadata->bytesPerPoint);
    if (node.byteOffset < 0 || node.byteSize < 0) {
        WarnOnce(node, "its byte range is negative");
        return nullptr;
    }
    if (node.numPoints > uint64_t(node.byteSize) / recordSize) {
        WarnOnce(node, "its byte size is too small for its point count");
        return nullptr;
    }

    std::vector<unsigned char> bytes;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_File.isOpen())
            return nullptr;
        const qint64 fileSize = m_File.size();
        if (node.byteOffset > fileSize || node.byteSize > fileSize - node.byteOffset) {
            WarnOnce(node, "its byte range lies beyond the end of the file");
            return nullptr;
        }
        bytes.resize(size_t(node.byteSize));
        if (!m_File.seek(node.byteOffset))
            return nullptr;
        if (m_File.read(reinterpret_cast<char*>(bytes.data()), node.byteSize) != node.byteSize)
            return nullptr;
    }
    return Decode(bytes, node.numPoints);
}

NodeMeshDataPtr OctreeLoader::Decode(const std::vector<unsigned char>& bytes, uint64_t count) const
{
    const OctreeMetadata& md = *m_Metadata;
    const size_t recordSize = size_t(md.bytesPerPoint);
    const unsigned char* data = bytes.data();

    auto mesh = std::make_shared<NodeMeshData>();
    std::vector<uint32_t> kept;
    kept.reserve(count);
    mesh->positions.resize(count * 3);
    double* out = mesh->positions.data();
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * recordSize + m_Layout.position;
        double xyz[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            xyz[k] = qFromLittleEndian<int32_t>(p + 4 * k) * md.scale[size_t(k)] + md.offset[size_t(k)];
            if (m_HasRange && (xyz[k] < m_RangeMin[k] || xyz[k] > m_RangeMax[k]))
                inside = false;
        }
        if (!inside)
            continue;
        kept.push_back(uint32_t(i));
        *out++ = xyz[0];
        *out++ = xyz[1];
        *out++ = xyz[2];
    }
    const size_t n = kept.size();
    mesh->positions.resize(n * 3);
    mesh->pointCount = n;
    // Built here, on the loading thread, so that snapping over a fresh node
    // never waits for it.
    mesh->pointTree = PointBoxTree(mesh->positions, n);

    auto record = [&](size_t j, int offset) { return data + size_t(kept[j]) * recordSize + size_t(offset); };
    if (m_Layout.rgb >= 0) {
        mesh->colors.resize(n * 3);
        for (size_t j = 0; j < n; ++j) {
            const unsigned char* p = record(j, m_Layout.rgb);
            for (int c = 0; c < 3; ++c)
                mesh->colors[3 * j + size_t(c)] = uint8_t(qFromLittleEndian<uint16_t>(p + 2 * c) >> m_ColorShift);
        }
    }
    if (m_Layout.intensity >= 0) {
        mesh->intensities.resize(n);
        for (size_t j = 0; j < n; ++j)
            mesh->intensities[j] = std::clamp(
                (float(qFromLittleEndian<uint16_t>(record(j, m_Layout.intensity))) - m_IntensityMin) * m_IntensityScale,
                0.0f, 1.0f);
    }
    auto bytesOf = [&](int offset, std::vector<uint8_t>& target) {
        if (offset < 0)
            return;
        target.resize(n);
        for (size_t j = 0; j < n; ++j)
            target[j] = *record(j, offset);
    };
    bytesOf(m_Layout.classification, mesh->classifications);
    bytesOf(m_Layout.returnNumber, mesh->returnNumbers);
    bytesOf(m_Layout.numberOfReturns, mesh->numberOfReturns);
    if (m_Layout.pointSourceId >= 0) {
        mesh->pointSourceIds.resize(n);
        for (size_t j = 0; j < n; ++j)
            mesh->pointSourceIds[j] = qFromLittleEndian<uint16_t>(record(j, m_Layout.pointSourceId));
    }
    return mesh;
}

} // namespace korvane
