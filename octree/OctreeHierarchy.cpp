#include "octree/OctreeHierarchy.h"

#include "octree/OctreeFiles.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <queue>
#include <unordered_set>
#include <vector>

namespace korvane {

namespace {

struct NodeRecord {
    uint8_t type = 0; // 0 normal, 1 leaf, 2 proxy
    uint8_t childMask = 0;
    uint32_t numPoints = 0;
    int64_t byteOffset = 0;
    int64_t byteSize = 0;
};

constexpr uint8_t kProxy = 2;

NodeRecord RecordAt(const std::string& bytes, int64_t offset)
{
    const char* p = bytes.data() + offset;
    NodeRecord record;
    record.type = uint8_t(p[0]);
    record.childMask = uint8_t(p[1]);
    record.numPoints = qFromLittleEndian<uint32_t>(p + 2);
    record.byteOffset = qFromLittleEndian<int64_t>(p + 6);
    record.byteSize = qFromLittleEndian<int64_t>(p + 14);
    return record;
}

struct Proxy {
    OctreeNode* node;
    int64_t chunkOffset;
    int64_t chunkSize;
};

// Builds the tree from the bytes of hierarchy.bin. Everything read from the
// file is distrusted: each proxy chunk is resolved once, the node count is
// bounded by the records the file holds, and levels by kMaxLevel, so a
// crafted file can neither loop nor exhaust memory.
class HierarchyParser
{
public:
    HierarchyParser(const std::string& bytes, std::deque<OctreeNode>& nodes,
                    std::unordered_map<std::string_view, OctreeNode*>& byName)
        : m_Bytes(bytes)
        , m_End(int64_t(bytes.size()))
        , m_MaxNodes(size_t(m_End / OctreeHierarchy::kRecordSize))
        , m_Nodes(nodes)
        , m_ByName(byName)
    {
        m_ByName.reserve(m_MaxNodes);
    }

    OctreeNode* Parse(const BoundingBox& rootBox)
    {
        const NodeRecord rootRecord = RecordAt(m_Bytes, 0);
        OctreeNode* root = AddNode("r", 0, rootBox);
        root->numPoints = rootRecord.numPoints;
        root->byteOffset = rootRecord.byteOffset;
        root->byteSize = rootRecord.byteSize;
        m_ResolvedChunks.insert(0);
        WalkChunk(root, rootRecord, 0, m_End);

        std::vector<Proxy> pending;
        while (!m_Proxies.empty()) {
            pending.swap(m_Proxies);
            m_Proxies.clear();
            for (const Proxy& proxy : pending)
                Resolve(proxy);
            pending.clear();
        }
        return root;
    }

    // The first thing found wrong, for the one warning of a load.
    const char* Problem() const { return m_Problem; }

private:
    void Note(const char* problem)
    {
        if (!m_Problem)
            m_Problem = problem;
    }

    OctreeNode* AddNode(std::string name, uint32_t level, const BoundingBox& box)
    {
        OctreeNode& node = m_Nodes.emplace_back();
        node.index = uint32_t(m_Nodes.size() - 1);
        node.name = std::move(name);
        node.level = level;
        node.box = box;
        m_ByName.emplace(node.name, &node);
        return &node;
    }

    void Resolve(const Proxy& proxy)
    {
        if (proxy.chunkOffset < 0 || proxy.chunkOffset > m_End - OctreeHierarchy::kRecordSize) {
            Note("a proxy chunk lies outside the file");
            return;
        }
        if (!m_ResolvedChunks.insert(proxy.chunkOffset).second) {
            Note("a proxy chunk is referenced more than once");
            return;
        }
        const NodeRecord record = RecordAt(m_Bytes, proxy.chunkOffset);
        if (record.type == kProxy) {
            Note("a proxy chunk starts with another proxy");
            return;
        }
        proxy.node->numPoints = record.numPoints;
        proxy.node->byteOffset = record.byteOffset;
        proxy.node->byteSize = record.byteSize;
        // min(end of file, offset + size), written so that no size overflows.
        const int64_t room = m_End - proxy.chunkOffset;
        const int64_t chunkEnd = proxy.chunkOffset + std::clamp<int64_t>(proxy.chunkSize, 0, room);
        WalkChunk(proxy.node, record, proxy.chunkOffset, chunkEnd);
    }

    // Breadth-first over the records of one chunk [start, end).
    void WalkChunk(OctreeNode* chunkRoot, const NodeRecord& rootRecord, int64_t start, int64_t end)
    {
        if (rootRecord.type == kProxy || rootRecord.childMask == 0)
            return;
        std::queue<std::pair<OctreeNode*, uint8_t>> queue;
        queue.emplace(chunkRoot, rootRecord.childMask);
        int64_t cursor = start + OctreeHierarchy::kRecordSize;
        while (!queue.empty()) {
            const auto [parent, childMask] = queue.front();
            queue.pop();
            if (parent->level >= OctreeHierarchy::kMaxLevel) {
                Note("the tree is deeper than any octree can be");
                return;
            }
            for (int i = 0; i < 8; ++i) {
                if (!(childMask & (1u << i)))
                    continue;
                if (cursor + OctreeHierarchy::kRecordSize > end) {
                    if (end == m_End)
                        Note("the file ends inside a node's children");
                    break;
                }
                if (m_Nodes.size() >= m_MaxNodes) {
                    Note("it names more nodes than it has records");
                    return;
                }
                const NodeRecord record = RecordAt(m_Bytes, cursor);
                cursor += OctreeHierarchy::kRecordSize;
                OctreeNode* child = AddNode(parent->name + char('0' + i), parent->level + 1,
                                            ChildBox(parent->box, i));
                child->numPoints = record.numPoints;
                parent->children[size_t(i)] = child;
                if (record.type == kProxy) {
                    m_Proxies.push_back({child, record.byteOffset, record.byteSize});
                } else {
                    child->byteOffset = record.byteOffset;
                    child->byteSize = record.byteSize;
                    if (record.childMask != 0)
                        queue.emplace(child, record.childMask);
                }
            }
        }
    }

    const std::string& m_Bytes;
    const int64_t m_End;
    const size_t m_MaxNodes;
    std::deque<OctreeNode>& m_Nodes;
    std::unordered_map<std::string_view, OctreeNode*>& m_ByName;
    std::vector<Proxy> m_Proxies;
    std::unordered_set<int64_t> m_ResolvedChunks;
    const char* m_Problem = nullptr;
};

} // namespace

BoundingBox ChildBox(const BoundingBox& parent, int index)
{
    const Vec3d c = parent.Center();
    BoundingBox box = parent;
    if (index & 4)
        box.minX = c.x;
    else
        box.maxX = c.x;
    if (index & 2)
        box.minY = c.y;
    else
        box.maxY = c.y;
    if (index & 1)
        box.minZ = c.z;
    else
        box.maxZ = c.z;
    return box;
}

OctreeLoadResult OctreeHierarchy::Load(const std::string& path, const OctreeMetadata& metadata)
{
    std::string bytes;
    if (const OctreeLoadResult read = ReadWholeFile(path, bytes); read != Success)
        return read;
    if (int64_t(bytes.size()) < kRecordSize)
        return InvalidFormat;

    m_Nodes.clear();
    m_ByName.clear();
    m_Root = nullptr;

    HierarchyParser parser(bytes, m_Nodes, m_ByName);
    m_Root = parser.Parse(metadata.boundingBox);
    if (parser.Problem()) {
        qWarning().noquote() << QStringLiteral("[octree] Hierarchy '%1' is damaged (%2); kept the %3 nodes read before that.")
                                    .arg(QString::fromStdString(path), QString::fromLatin1(parser.Problem()))
                                    .arg(m_Nodes.size());
    }
    return Success;
}

OctreeNode* OctreeHierarchy::FindNode(const std::string& name) const
{
    const auto it = m_ByName.find(name);
    return it != m_ByName.end() ? it->second : nullptr;
}

} // namespace korvane
