#pragma once

#include "octree/NodeMeshData.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeMetadata.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace korvane {

// Reads and decodes the point records of single nodes from an octree
// folder's octree.bin. Thread-safe: file access is serialised by a mutex,
// decoding runs outside it, so several threads decode in parallel.
class OctreeLoader
{
public:
    // Byte offsets of the decoded attributes inside one record (-1 absent).
    struct Layout {
        int position = -1;
        int rgb = -1;
        int intensity = -1;
        int classification = -1;
        int returnNumber = -1;
        int numberOfReturns = -1;
        int pointSourceId = -1;
    };

    // The loader keeps its own copy of the metadata: background queries hold
    // the loader after the cloud that made it is unloaded or rebuilt.
    OctreeLoader(const std::string& octreeFolder, const OctreeMetadata* metadata);
    ~OctreeLoader();
    OctreeLoader(const OctreeLoader&) = delete;
    OctreeLoader& operator=(const OctreeLoader&) = delete;

    // Opens octree.bin (once): Success, FileNotFound when it cannot be
    // opened, InvalidFormat when records carry no usable "position".
    int Open();
    // The decoded node, or null for an empty node, an unopened file, a
    // failed read or a node whose byte range does not fit the file or its
    // point count.
    NodeMeshDataPtr LoadNode(const OctreeNode& node);

    const std::string& FilePath() const { return m_FilePath; }
    const Layout& AttributeLayout() const { return m_Layout; }
    int ColorShift() const { return m_ColorShift; }

private:
    NodeMeshDataPtr Decode(const std::vector<unsigned char>& bytes, uint64_t count) const;
    void WarnOnce(const OctreeNode& node, const char* problem);

    std::string m_Folder;
    std::string m_FilePath;
    std::unique_ptr<const OctreeMetadata> m_Metadata;
    Layout m_Layout;
    int m_ColorShift = 8;
    // A stored intensity v decodes to (v - min) * scale: the metadata's
    // range, or the whole 16 bits when it names none.
    float m_IntensityMin = 0.0f;
    float m_IntensityScale = 1.0f / 65535.0f;
    bool m_HasRange = false;
    double m_RangeMin[3] = {};
    double m_RangeMax[3] = {};

    std::mutex m_Mutex;
    QFile m_File;
    std::atomic_bool m_Warned{false};
};

} // namespace korvane
