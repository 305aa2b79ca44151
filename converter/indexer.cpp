#include "converter/indexer.h"

#include "converter/ConverterLog.h"
#include "converter/HierarchyBuilder.h"
#include "converter/WorkerPool.h"
#include "platform/MemoryRelease.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace korvane {

void childBox(const Vector3& min, const Vector3& max, int digit, Vector3* childMin, Vector3* childMax)
{
    Vector3 lo = min;
    Vector3 hi = max;
    for (int a = 0; a < 3; ++a) {
        const double centre = (max[a] - min[a]) * 0.5 + min[a];
        const int bit = 4 >> a;
        if (digit & bit)
            lo[a] = centre;
        else
            hi[a] = centre;
    }
    *childMin = lo;
    *childMax = hi;
}

} // namespace korvane

namespace indexer {
namespace {

constexpr std::int64_t kWriterBacklogLimit = 1001LL * 1024 * 1024;
constexpr std::int64_t kMergeLimit = 5'000'000;
constexpr int kHierarchyStep = 4;
const char* const kRule = "=======================================";

std::string formatCount(std::uint64_t value)
{
    return korvane::formatNumber(static_cast<std::int64_t>(value));
}

void forEachNode(Node* node, const std::function<void(Node*)>& f)
{
    f(node);
    for (const auto& child : node->children) {
        if (child)
            forEachNode(child.get(), f);
    }
}

void forEachCRNode(CRNode* node, const std::function<void(CRNode*)>& f)
{
    f(node);
    for (const auto& child : node->children) {
        if (child)
            forEachCRNode(child.get(), f);
    }
}

void forEachCRNodeChildrenFirst(CRNode* node, const std::function<void(CRNode*)>& f)
{
    for (const auto& child : node->children) {
        if (child)
            forEachCRNodeChildrenFirst(child.get(), f);
    }
    f(node);
}

// What the chunk tasks share with the driver.
struct DriverContext {
    Indexer* indexer = nullptr;
    State* state = nullptr;
    const Options* options = nullptr;
    std::shared_ptr<Chunks> chunks;
    Sampler* sampler = nullptr;
    korvane::NodeCallback onNodeCompleted;
    korvane::NodeCallback onNodeDiscarded;
    double startTime = 0.0;
    double lastReportTime = 0.0;
    std::int64_t processedPoints = 0;
    std::vector<std::shared_ptr<Node>> chunkRoots;
    std::mutex progressMutex;
    std::mutex treeMutex;
    korvane::MemoryBudget* budget = nullptr;
};

void chunkTask(const std::shared_ptr<Chunk>& chunk, DriverContext& context)
{
    State& state = *context.state;
    Indexer& indexer = *context.indexer;
    state.throwIfCancelled();
    auto chunkRoot = std::make_shared<Node>(chunk->name, chunk->min, chunk->max);

    while (indexer.writer->pendingBytes() >= kWriterBacklogLimit) {
        state.throwIfCancelled();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::error_code sizeError;
    const std::uintmax_t fileSize = fs::file_size(chunk->path, sizeError);
    if (sizeError)
        throw fs::filesystem_error("file_size", chunk->path, sizeError);
    // A chunk's records exist twice while it is split (the loaded file and
    // the copies given to the new nodes); the third share covers the cell
    // list of the split and the records the sampling gathers into inner nodes.
    korvane::MemoryReservation reservation(*context.budget, 3 * static_cast<std::int64_t>(fileSize),
                                           state);

    CONVERTER_LOG_INFO("start indexing chunk " + chunk->name + "\nfilesize: " + formatCount(fileSize)
                       + "\nmin: " + chunk->min.toString() + "\nmax: " + chunk->max.toString());

    std::shared_ptr<Buffer> buffer = korvane::readFileToBuffer(chunk->path);
    if (!context.options->keepChunks)
        fs::remove(chunk->path);
    const std::int64_t recordSize = context.chunks->attributes.bytes;
    const std::int64_t numPoints = recordSize > 0 ? buffer->size / recordSize : 0;

    buildHierarchy(&indexer, chunkRoot.get(), std::move(buffer), numPoints);
    state.throwIfCancelled();
    context.sampler->sample(chunkRoot, context.chunks->attributes, indexer.spacing,
                            context.onNodeCompleted, context.onNodeDiscarded);
    chunkRoot->children.clear();
    indexer.storeChunkRoot(chunkRoot);
    if (chunk->name.size() > 1)
        attachChunkRoot(indexer.root, chunkRoot, context.treeMutex);

    std::lock_guard lock(context.progressMutex);
    context.processedPoints += numPoints;
    state.pointsProcessed = context.processedPoints;
    ++state.chunksDone;
    const double now = korvane::secondsSinceStart();
    if (now - context.lastReportTime > 1.0) {
        state.duration = now - context.startTime;
        context.lastReportTime = now;
    }
    context.chunkRoots.push_back(chunkRoot);
    CONVERTER_LOG_INFO("finished indexing chunk " + chunk->name);
}

void loadChunkRootPoints(const std::string& path, const WrittenChunkRoot& written)
{
    auto buffer = std::make_shared<Buffer>(written.size);
    if (written.size > 0) {
        std::ifstream file(path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(written.offset));
        file.read(reinterpret_cast<char*>(buffer->data), static_cast<std::streamsize>(written.size));
        // Losing a chunk root's records would silently drop points.
        if (!file || file.gcount() != written.size)
            throw std::runtime_error("PotreeConverter: could not read '" + path + "'");
    }
    written.node->points = buffer;
}

// Samples the tree below `node` with `threads` threads: the unsampled subtrees
// two levels down do not depend on each other, so they are sampled side by
// side, and the few nodes above them after. The nodes come out as the
// children-first walk of one thread makes them.
void SampleSideBySide(const std::shared_ptr<Node>& node, const Attributes& attributes, DriverContext& context,
                      int threads)
{
    constexpr int kSubtreeDepth = 2;
    std::vector<std::shared_ptr<Node>> level{node};
    for (int depth = 0; depth < kSubtreeDepth && threads > 1; ++depth) {
        std::vector<std::shared_ptr<Node>> next;
        for (const std::shared_ptr<Node>& parent : level) {
            for (const std::shared_ptr<Node>& child : parent->children) {
                if (child && !child->sampled)
                    next.push_back(child);
            }
        }
        level = std::move(next);
    }
    if (threads > 1 && level.size() > 1) {
        korvane::WorkerPool pool(std::min<int>(threads, static_cast<int>(level.size())));
        for (const std::shared_ptr<Node>& subtree : level) {
            pool.add([&subtree, &attributes, &context] {
                context.sampler->sample(subtree, attributes, context.indexer->spacing, context.onNodeCompleted,
                                        context.onNodeDiscarded);
            });
        }
        pool.close(true);
    }
    context.sampler->sample(node, attributes, context.indexer->spacing, context.onNodeCompleted,
                            context.onNodeDiscarded);
}

// Samples the chunk roots merged into one entry of the top of the tree: their
// records, read back from the chunk-roots file, become the entry's points.
void sampleChunkRoots(const CRNode& entry, const std::string& chunkRootsPath, Indexer& indexer,
                      DriverContext& context, korvane::MemoryBudget& budget, int threads)
{
    State& state = *context.state;
    state.throwIfCancelled();
    std::int64_t bytes = 0;
    for (const WrittenChunkRoot& written : entry.writtenRoots)
        bytes += written.size;
    // The records are held once as read and once more while the sampler
    // sorts and splits them.
    korvane::MemoryReservation reservation(budget, 2 * bytes, state);
    for (const WrittenChunkRoot& written : entry.writtenRoots)
        loadChunkRootPoints(chunkRootsPath, written);
    std::shared_ptr<Node> node;
    if (entry.node == indexer.root.get()) {
        node = indexer.root;
    } else {
        // The entry's node lives in the global tree; hand the sampler an
        // aliasing pointer that the tree keeps alive.
        node = std::shared_ptr<Node>(indexer.root, entry.node);
    }
    SampleSideBySide(node, indexer.attributes, context, threads);
    for (auto& child : entry.node->children)
        child.reset();
}

} // namespace

Indexer::Indexer(const std::string& folder) : targetFolder(folder)
{
    writer = std::make_shared<Writer>(this);
    hierarchyFlusher = std::make_shared<HierarchyFlusher>(targetFolder + "/.hierarchyChunks");
    const std::string path = targetFolder + "/tmpChunkRoots.bin";
    errno = 0;
    chunkRootsFile = std::fopen(path.c_str(), "wb");
    if (!chunkRootsFile)
        throw std::runtime_error(korvane::ioErrorText("create", path));
}

Indexer::~Indexer()
{
    if (chunkRootsFile)
        std::fclose(chunkRootsFile);
}

void Indexer::storeChunkRoot(const std::shared_ptr<Node>& chunkRoot)
{
    std::lock_guard lock(chunkRootsMutex);
    const std::int64_t size = chunkRoot->points ? chunkRoot->points->size : 0;
    errno = 0;
    if (size > 0
        && std::fwrite(chunkRoot->points->data, 1, static_cast<std::size_t>(size), chunkRootsFile)
            != static_cast<std::size_t>(size))
        throw std::runtime_error(korvane::ioErrorText("write", targetFolder + "/tmpChunkRoots.bin"));
    writtenChunkRoots.push_back({chunkRoot, chunkRootsBytes, size});
    chunkRoot->points.reset();
    chunkRootsBytes += size;
}

void Indexer::closeChunkRootsFile()
{
    std::lock_guard lock(chunkRootsMutex);
    errno = 0;
    const bool ok = std::fclose(chunkRootsFile) == 0;
    chunkRootsFile = nullptr;
    if (!ok)
        throw std::runtime_error(korvane::ioErrorText("write", targetFolder + "/tmpChunkRoots.bin"));
}

std::vector<CRNode> Indexer::processChunkRoots()
{
    std::unordered_map<std::string, std::shared_ptr<CRNode>> map;
    std::vector<std::shared_ptr<CRNode>> list;
    forEachNode(root.get(), [&](Node* node) {
        auto crnode = std::make_shared<CRNode>();
        crnode->name = node->name;
        crnode->node = node;
        crnode->children.resize(node->children.size());
        list.push_back(crnode);
        map[node->name] = crnode;
    });
    for (const auto& crnode : list) {
        if (crnode->name.size() <= 1)
            continue;
        const auto parent = map.at(crnode->name.substr(0, crnode->name.size() - 1));
        parent->children[crnode->name.back() - '0'] = crnode;
    }
    for (const WrittenChunkRoot& written : writtenChunkRoots) {
        const auto crnode = map.at(written.node->name);
        crnode->writtenRoots.push_back(written);
        crnode->pointCount += written.node->numPoints;
    }
    const auto rootCR = map.at("r");
    forEachCRNodeChildrenFirst(rootCR.get(), [](CRNode* c) {
        bool hasChildren = false;
        std::int64_t sum = 0;
        for (const auto& child : c->children) {
            if (child) {
                hasChildren = true;
                sum += child->pointCount;
            }
        }
        if (!hasChildren)
            return;
        c->pointCount = sum;
        if (sum < kMergeLimit) {
            for (const auto& child : c->children) {
                if (child)
                    c->writtenRoots.insert(c->writtenRoots.end(), child->writtenRoots.begin(),
                                           child->writtenRoots.end());
            }
            c->children.clear();
        }
    });
    std::vector<CRNode> result;
    forEachCRNode(rootCR.get(), [&result](CRNode* c) {
        if (!c->writtenRoots.empty())
            result.push_back(*c);
    });
    return result;
}

void attachChunkRoot(const std::shared_ptr<Node>& root, const std::shared_ptr<Node>& chunkRoot,
                     std::mutex& treeMutex)
{
    std::lock_guard lock(treeMutex);
    Node* current = root.get();
    const std::string& name = chunkRoot->name;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        const int digit = name[i] - '0';
        if (!current->children[digit]) {
            Vector3 min, max;
            korvane::childBox(current->min, current->max, digit, &min, &max);
            current->children[digit] = std::make_shared<Node>(current->name + name[i], min, max);
        }
        current = current->children[digit].get();
    }
    current->children[name.back() - '0'] = chunkRoot;
}

void doIndexing(const std::string& targetFolder, State& state, const Options& options,
                Sampler& sampler)
{
    std::cout << "\n" << kRule << "\n=== INDEXING                           \n" << kRule << std::endl;
    const double startTime = korvane::secondsSinceStart();
    state.setName("INDEXING");
    state.currentPass = 3;
    state.pointsProcessed = 0;
    state.bytesProcessed = 0;
    state.duration = 0;

    DriverContext context;
    context.chunks = loadChunkList(targetFolder);
    Indexer indexer(targetFolder);
    indexer.options = options;
    indexer.attributes = context.chunks->attributes;
    indexer.root = std::make_shared<Node>("r", context.chunks->min, context.chunks->max);
    indexer.spacing = (context.chunks->max.x - context.chunks->min.x) / 128.0;
    indexer.cancel = state.cancel;

    korvane::MemoryBudget budget(options.memoryBudget > 0 ? options.memoryBudget
                                                          : korvane::MemoryBudget::defaultBytes());
    context.indexer = &indexer;
    context.state = &state;
    context.options = &options;
    context.sampler = &sampler;
    context.startTime = startTime;
    context.budget = &budget;
    context.onNodeCompleted = [&indexer, &state](Node* node) {
        // Sampling hands over every node; this is also the indexing's most
        // frequent place to notice a cancel.
        state.throwIfCancelled();
        indexer.writer->writeAndUnload(node);
        std::int64_t depth = indexer.writtenDepth.load();
        while (node->level() > depth && !indexer.writtenDepth.compare_exchange_weak(depth, node->level())) {
        }
        HierarchyFlusher& flusher = *indexer.hierarchyFlusher;
        std::vector<HierarchyRecord> full;
        {
            std::lock_guard lock(flusher.mutex);
            flusher.buffer.push_back({node->name, node->byteOffset, node->byteSize, node->numPoints});
            if (flusher.buffer.size() > 10000)
                full.swap(flusher.buffer);
        }
        // The batch files are appended outside the record lock, so other
        // threads finishing nodes never wait for the disk; the builder sorts
        // the records, so batches may land in any order.
        if (!full.empty()) {
            std::lock_guard lock(flusher.fileMutex);
            flusher.writeRecords(full, kHierarchyStep);
        }
    };
    context.onNodeDiscarded = [](Node*) {};

    context.lastReportTime = korvane::secondsSinceStart();
    state.chunksTotal = static_cast<std::int64_t>(context.chunks->items.size());
    state.chunksDone = 0;
    {
        // The largest chunks start first, so no large one is left to run
        // alone on one core at the end.
        std::vector<std::pair<std::uintmax_t, std::shared_ptr<Chunk>>> bySize;
        for (const auto& chunk : context.chunks->items) {
            std::error_code sizeError;
            const std::uintmax_t size = fs::file_size(chunk->path, sizeError);
            bySize.emplace_back(sizeError ? 0 : size, chunk);
        }
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        korvane::WorkerPool pool(korvane::hardwareThreads() + 4);
        for (const auto& entry : bySize)
            pool.add([chunk = entry.second, &context] { chunkTask(chunk, context); });
        pool.close(true);
    }
    indexer.closeChunkRootsFile();
    // What the chunk tasks freed stays resident otherwise, under the chunk
    // roots read back next.
    korvane::platform::ReleaseFreedMemory();
    korvane::logElapsedSeconds("chunks", startTime);
    const double chunksDone = korvane::secondsSinceStart();
    state.setValue("duration(indexing-chunks)", korvane::formatNumber(chunksDone - startTime, 3));

    const std::string chunkRootsPath = targetFolder + "/tmpChunkRoots.bin";
    {
        // The entries are disjoint subtrees below the root, so they are sampled
        // side by side; the root above them waits for all.
        // A single entry (below 5 M points in the chunk roots) would leave
        // the other cores idle, so it gets them all. Several entries already
        // run side by side, and sampling inside each as well would hold the
        // copies of more nodes at once than the budget allows for.
        const std::vector<CRNode> entries = indexer.processChunkRoots();
        const int threads = korvane::hardwareThreads();
        const int threadsPerEntry = entries.size() == 1 ? threads : 1;
        korvane::WorkerPool pool(threads);
        for (const CRNode& entry : entries) {
            pool.add([entry, &indexer, &context, &budget, &chunkRootsPath, threadsPerEntry] {
                sampleChunkRoots(entry, chunkRootsPath, indexer, context, budget, threadsPerEntry);
            });
        }
        pool.close(true);
    }
    // A single chunk is handled like any other: its root hangs below "r", so
    // the root record always describes the whole cloud cube.
    if (!indexer.root->sampled)
        SampleSideBySide(indexer.root, indexer.attributes, context, korvane::hardwareThreads());
    context.onNodeCompleted(indexer.root.get());
    korvane::logElapsedSeconds("sampling", startTime);
    state.setValue("duration(indexing-sampling)", korvane::formatNumber(korvane::secondsSinceStart() - chunksDone, 3));

    indexer.writer->finish();
    korvane::logElapsedSeconds("flushing", startTime);

    {
        HierarchyFlusher& flusher = *indexer.hierarchyFlusher;
        std::scoped_lock lock(flusher.mutex, flusher.fileMutex);
        flusher.writeRecords(flusher.buffer, kHierarchyStep);
        flusher.buffer.clear();
    }
    korvane::HierarchyBuilder builder(targetFolder + "/.hierarchyChunks", kHierarchyStep);
    builder.writeHierarchy();
    HierarchySummary summary;
    summary.stepSize = kHierarchyStep;
    summary.firstChunkSize = builder.firstChunkSize();

    korvane::writeTextFile(targetFolder + "/metadata.json",
                           indexer.buildMetadataJson(options, state, summary));
    korvane::logElapsedSeconds("metadata & hierarchy", startTime);

    std::cout << "deleting temporary files" << std::endl;
    if (!options.keepChunks) {
        fs::remove(targetFolder + "/chunks/metadata.json");
        fs::remove(targetFolder + "/chunks");
    }
    fs::remove(chunkRootsPath);
    state.setValue("duration(indexing)", korvane::formatNumber(korvane::secondsSinceStart() - startTime, 3));
}

} // namespace indexer
