/*
 * Streams node records into octree.bin through a background thread and writes hierarchy records
 * into grouped files. writeAndUnload reserves a node's file offset and a range in the current
 * staging buffer in one locked step, copies outside the lock and queues full buffers. run writes
 * the queued buffers in order once their copies are done and keeps up to two as spares. The first
 * write error is rethrown by the next writeAndUnload or by finish, which flushes, joins and
 * closes; the destructor instead aborts and drops anything still queued.
 */
#include "converter/indexer.h"

#include "converter/ConverterLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace indexer {
namespace {

// Enough for the copies to fill one buffer while the thread writes another.
constexpr std::size_t kSpareBuffers = 2;

} // namespace

Writer::Writer(Indexer* owner) : m_owner(owner), m_path(owner->targetFolder + "/octree.bin")
{
    errno = 0;
    m_file = std::fopen(m_path.c_str(), "wb");
    if (!m_file)
        throw std::runtime_error(korvane::ioErrorText("create", m_path));
    m_thread = std::thread([this] { run(); });
}

Writer::~Writer()
{
    {
        std::lock_guard lock(m_mutex);
        // After an abort, run returns without writing the buffers still queued.
        m_abort = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_file)
        std::fclose(m_file);
}

void Writer::writeAndUnload(Node* node)
{
    // Empty nodes get no byteOffset and take no space in the file.
    if (node->numPoints == 0)
        return;
    const std::shared_ptr<Buffer> block = node->points;
    const std::int64_t size = block->size;
    node->byteSize = size;
    std::shared_ptr<Staging> target;
    std::int64_t at = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_error.empty())
            throw std::runtime_error(m_error);
        // The offset and the staging range are taken under one lock, and buffers are written in
        // queue order, so bytes reach the file in offset order.
        node->byteOffset = m_owner->nextByteOffset.fetch_add(size);
        if (!m_currentBuffer || m_currentBuffer->buffer->pos + size > m_capacity) {
            if (m_currentBuffer) {
                m_pendingBytes += m_currentBuffer->buffer->pos;
                m_pendingBuffers.push_back(std::move(m_currentBuffer));
                m_wake.notify_all();
            }
            // Capacity only grows, so a block always fits in a fresh buffer.
            m_capacity = std::max(m_capacity, size);
            std::shared_ptr<Buffer> block;
            while (!block && !m_spareBuffers.empty()) {
                if (m_spareBuffers.back()->size >= m_capacity)
                    block = m_spareBuffers.back();
                m_spareBuffers.pop_back();
            }
            if (!block)
                block = std::make_shared<Buffer>(m_capacity);
            block->pos = 0;
            m_currentBuffer = std::make_shared<Staging>(std::move(block));
        }
        target = m_currentBuffer;
        at = target->buffer->pos;
        target->buffer->pos += size;
        // Counted before unlocking, because another call may queue this buffer while the copy is
        // still running.
        ++target->copiesInFlight;
    }
    // The copy runs unlocked; the writing thread waits for it (copiesInFlight).
    std::memcpy(target->buffer->data + at, block->data, static_cast<std::size_t>(size));
    // The release pairs with the thread's acquire load, so the copied bytes are visible once the
    // thread sees zero.
    target->copiesInFlight.fetch_sub(1, std::memory_order_release);
    node->points.reset();
}

void Writer::finish()
{
    std::unique_lock lock(m_mutex);
    if (m_currentBuffer) {
        m_pendingBytes += m_currentBuffer->buffer->pos;
        m_pendingBuffers.push_back(std::move(m_currentBuffer));
    }
    m_finishRequested = true;
    m_wake.notify_all();
    // Unlocked before joining, because run needs the mutex to take each buffer.
    lock.unlock();
    // The thread ends once the queue is drained.
    if (m_thread.joinable())
        m_thread.join();
    lock.lock();
    m_spareBuffers.clear();
    errno = 0;
    // fclose flushes stdio's buffer, so a close failure is reported as a write error, but only
    // after any error the thread recorded.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!m_error.empty())
        throw std::runtime_error(m_error);
    if (!closed)
        throw std::runtime_error(korvane::ioErrorText("write", m_path));
}

void Writer::run()
{
    for (;;) {
        std::shared_ptr<Staging> staging;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_abort || m_finishRequested || !m_pendingBuffers.empty();
            });
            if (m_abort)
                return;
            if (m_pendingBuffers.empty())
                return; // finish requested and everything written
            staging = std::move(m_pendingBuffers.front());
            m_pendingBuffers.pop_front();
        }
        while (staging->copiesInFlight.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        const Buffer& buffer = *staging->buffer;
        errno = 0;
        // After the first failure, later buffers are skipped but still dequeued and counted off,
        // so finish can end.
        const bool ok = !m_failed
            && std::fwrite(buffer.data, 1, static_cast<std::size_t>(buffer.pos), m_file)
                == static_cast<std::size_t>(buffer.pos);
        std::lock_guard lock(m_mutex);
        if (!ok && !m_failed) {
            m_error = korvane::ioErrorText("write", m_path);
            m_failed = true;
        }
        m_pendingBytes -= buffer.pos;
        if (m_spareBuffers.size() < kSpareBuffers)
            m_spareBuffers.push_back(staging->buffer);
    }
}

HierarchyFlusher::HierarchyFlusher(std::string folder) : path(std::move(folder))
{
    // Anything already in the folder is deleted.
    fs::remove_all(path);
    fs::create_directories(path);
}

void HierarchyFlusher::writeRecords(const std::vector<HierarchyRecord>& records, int step)
{
    std::map<std::string, std::vector<const HierarchyRecord*>> groups;
    for (const HierarchyRecord& record : records) {
        if (record.name.size() > static_cast<std::size_t>(kMaxNameLength))
            throw std::runtime_error("PotreeConverter: the node name '" + record.name
                                     + "' is too long for the hierarchy");
        if (record.numPoints > INT32_MAX || record.byteSize > INT32_MAX)
            throw std::runtime_error("PotreeConverter: the node '" + record.name
                                     + "' is too large for the hierarchy");
        // With step 3 the key length is 4. A 3-character name goes only to group r, a 4-character
        // name such as ABCD goes to r and to ABCD, and a 6-character name goes to the group of its
        // first four characters.
        const std::size_t keyLength = static_cast<std::size_t>(step) + 1;
        if (record.name.size() <= keyLength)
            groups["r"].push_back(&record);
        else
            groups[record.name.substr(0, keyLength)].push_back(&record);
        if (record.name.size() == keyLength)
            groups[record.name].push_back(&record);
    }
    fs::create_directories(path);
    for (const auto& [key, group] : groups) {
        // Each record takes 48 bytes: the name space-padded to 31 bytes, then an int32 count, an
        // int64 offset, an int32 size and a newline, in native byte order.
        std::vector<std::uint8_t> bytes(group.size() * 48);
        for (std::size_t i = 0; i < group.size(); ++i) {
            std::uint8_t* out = bytes.data() + i * 48;
            const HierarchyRecord& record = *group[i];
            std::memset(out, ' ', 31);
            std::memcpy(out, record.name.data(), record.name.size());
            const std::int32_t numPoints = static_cast<std::int32_t>(record.numPoints);
            const std::int64_t byteOffset = record.byteOffset;
            const std::int32_t byteSize = static_cast<std::int32_t>(record.byteSize);
            std::memcpy(out + 31, &numPoints, 4);
            std::memcpy(out + 35, &byteOffset, 8);
            std::memcpy(out + 43, &byteSize, 4);
            out[47] = '\n';
        }
        korvane::appendToFile(path + "/" + key + ".bin", bytes.data(),
                              static_cast<std::int64_t>(bytes.size()));
    }
}

} // namespace indexer
