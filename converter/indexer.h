#pragma once

#include "converter/ConverterSupport.h"
#include "converter/OctreeNode.h"
#include "converter/PointAttributes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The indexing pass: every chunk file becomes a local octree, the chunk roots
// are merged into the top of the tree, and octree.bin, hierarchy.bin and
// metadata.json are written.
namespace indexer {

using korvane::Attributes;
using korvane::Buffer;
using korvane::Node;
using korvane::Options;
using korvane::Sampler;
using korvane::State;
using korvane::Vector3;

// Node names may not exceed what a hierarchy batch record can hold.
constexpr int kMaxNameLength = 31;
constexpr int kMaxLevel = kMaxNameLength - 1;
constexpr std::int64_t kMaxPointsPerLeaf = 10000;

struct Chunk {
    Vector3 min;
    Vector3 max;
    std::string path;
    std::string name;
};

struct Chunks {
    std::vector<std::shared_ptr<Chunk>> items;
    Vector3 min;
    Vector3 max;
    Attributes attributes;
};

std::shared_ptr<Chunks> loadChunkList(const std::string& targetFolder);
std::string chunkNameFromFileName(const std::string& fileName);

struct Indexer;

// Gathers finished node blocks into large staging buffers and writes them to
// octree.bin on a thread of its own. Write failures are reported by finish().
class Writer
{
public:
    explicit Writer(Indexer* owner);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Stops the writing thread when the indexing ended early.
    ~Writer();

    void writeAndUnload(Node* node);
    void finish();

    std::int64_t pendingBytes() const { return m_pendingBytes.load(); }

private:
    // A staging buffer and the block copies still running into it; the
    // writing thread waits for them before it writes the buffer.
    struct Staging {
        explicit Staging(std::shared_ptr<Buffer> block) : buffer(std::move(block)) {}
        std::shared_ptr<Buffer> buffer;
        std::atomic<int> copiesInFlight{0};
    };

    void run();

    Indexer* m_owner;
    std::int64_t m_capacity = 16 * 1024 * 1024;
    std::shared_ptr<Staging> m_currentBuffer;
    std::deque<std::shared_ptr<Staging>> m_pendingBuffers;
    // Buffers written out, kept for the next staging: a fresh one would be
    // faulted in page by page each time.
    std::vector<std::shared_ptr<Buffer>> m_spareBuffers;
    std::atomic<std::int64_t> m_pendingBytes{0};
    bool m_finishRequested = false;
    bool m_abort = false;
    std::string m_error;
    std::atomic<bool> m_failed{false};
    std::string m_path;
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

struct HierarchyRecord {
    std::string name;
    std::int64_t byteOffset = 0;
    std::int64_t byteSize = 0;
    std::int64_t numPoints = 0;
};

class HierarchyFlusher
{
public:
    explicit HierarchyFlusher(std::string path);
    // Appends the records to the batch files; the caller holds fileMutex.
    void writeRecords(const std::vector<HierarchyRecord>& records, int step);

    std::mutex mutex;     // guards buffer
    std::mutex fileMutex; // serialises appends to the batch files
    std::string path;
    std::vector<HierarchyRecord> buffer;
};

struct WrittenChunkRoot {
    std::shared_ptr<Node> node;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

struct CRNode {
    std::string name;
    Node* node = nullptr;
    std::vector<std::shared_ptr<CRNode>> children;
    std::vector<WrittenChunkRoot> writtenRoots;
    std::int64_t pointCount = 0;
};

struct HierarchySummary {
    std::int64_t stepSize = 4;
    std::int64_t firstChunkSize = 0;
};

struct Indexer {
    explicit Indexer(const std::string& targetFolder);
    ~Indexer();

    std::string targetFolder;
    Options options;
    Attributes attributes;
    std::shared_ptr<Node> root;
    std::shared_ptr<Writer> writer;
    std::shared_ptr<HierarchyFlusher> hierarchyFlusher;
    std::atomic<std::int64_t> nextByteOffset{0};
    double spacing = 1.0;
    // The conversion's cancellation flag (may be null), looked at between splits.
    const std::atomic<bool>* cancel = nullptr;
    std::int64_t octreeDepth = 0;
    std::mutex depthMutex;
    // The deepest level of any node handed to the hierarchy.
    std::atomic<std::int64_t> writtenDepth{0};

    std::FILE* chunkRootsFile = nullptr;
    std::mutex chunkRootsMutex;
    std::int64_t chunkRootsBytes = 0;
    std::vector<WrittenChunkRoot> writtenChunkRoots;

    void storeChunkRoot(const std::shared_ptr<Node>& chunkRoot);
    void closeChunkRootsFile();
    std::vector<CRNode> processChunkRoots();
    std::string buildMetadataJson(Options options, State& state, HierarchySummary summary);
};

// Builds the octree below `node` from its records; leaves hold at most
// 10000 records except at the deepest level a hierarchy record can name.
void buildHierarchy(Indexer* indexer, Node* node, std::shared_ptr<Buffer> points,
                    std::int64_t numPoints);

void attachChunkRoot(const std::shared_ptr<Node>& root, const std::shared_ptr<Node>& chunkRoot,
                     std::mutex& treeMutex);

void doIndexing(const std::string& targetFolder, State& state, const Options& options,
                Sampler& sampler);

} // namespace indexer
