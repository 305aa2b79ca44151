#pragma once

#include "viewport/NodeAttributes.h"

#include <QObject>
#include <qopengl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;
class QOffscreenSurface;
class QThread;

namespace korvane {

// The viewport stops handing out node uploads while this many are queued and
// not yet answered, which keeps the upload thread's queue short.
inline constexpr std::uint64_t kMaxPendingUploads = 128;

// Copies node geometry into GL buffers on a thread of its own, through a
// context that shares its objects with the viewport's. Requests run in the
// order they are queued; each upload is answered by UploadCompleted with the
// buffers and a fence the viewport waits on before it draws them.
//
// Buffers are reused in place when the caller hands in a buffer whose
// capacity suffices. Capacities are kept per buffer, because a recycled
// position buffer and a recycled class buffer come from different nodes as
// often as not.
class GLUploadWorker : public QObject
{
    Q_OBJECT

public:
    struct Request {
        std::string key; // cloud id, "/", node name
        std::vector<float> positions; // x, y, z per point, relative to the node's origin
        std::vector<float> colors; // r, g, b per point, 0..1
        std::vector<std::uint8_t> classifications; // one per point, or empty
        std::uint64_t pointCount = 0;
        // When set, positions, colors and classifications are made from the
        // node on the upload thread (relative to origin, coloured by
        // coloring), so the viewport's thread never walks its points.
        NodeMeshDataPtr mesh;
        Vec3d origin;
        NodeColoring coloring;
        // Buffers to reuse (0: create one) and how many points each holds.
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint classBuffer = 0;
        std::uint64_t positionCapacity = 0;
        std::uint64_t colorCapacity = 0;
        std::uint64_t classCapacity = 0;
    };

    struct Result {
        std::string key;
        // 0 when nothing was uploaded; classBuffer also 0 for a node without
        // classifications.
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint classBuffer = 0;
        GLsync fence = nullptr; // null when nothing was uploaded
        std::uint64_t pointCount = 0;
        // Points each returned buffer can hold; 0 for a buffer not returned.
        std::uint64_t positionCapacity = 0;
        std::uint64_t colorCapacity = 0;
        std::uint64_t classCapacity = 0;
    };

    // Large objects of the viewport's own (vector files, splat clouds) are
    // made by its code on this thread, so that reserving and filling their
    // storage never holds the GUI thread. The function returns false when it
    // made nothing usable, having deleted what it made.
    using MakeObjects = std::function<bool(QOpenGLFunctions_3_3_Core&)>;
    struct MadeObjects {
        std::uint64_t ticket = 0;
        bool made = false;
        GLsync fence = nullptr; // set when made
    };

    // Up to three buffer names, 0 where there is none, and the buffers of a
    // whole batch of released nodes, deleted with one request.
    struct DeleteRequest {
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint classBuffer = 0;
        std::vector<GLuint> more;
    };

    // Blocks until the upload thread has tried to make its context current,
    // so IsReady is settled when the constructor returns. A worker that cannot
    // come up logs one warning and stays not ready.
    explicit GLUploadWorker(QOpenGLContext* shareContext, QObject* parent = nullptr);
    ~GLUploadWorker() override;

    // True only while the upload thread holds a current context with its
    // function table; otherwise the viewport uploads on its own context.
    bool IsReady() const;

public slots:
    // Safe to call from the owner's thread; the work runs on the upload
    // thread. Always answered by UploadCompleted, with zero buffers when the
    // worker is not ready, the request is malformed or the driver is out of
    // memory.
    void QueueUpload(korvane::GLUploadWorker::Request request);
    // Deletes the non-zero names on the upload thread; nothing when not ready.
    void QueueDeleteBuffers(korvane::GLUploadWorker::DeleteRequest request);

public:
    // Safe from any thread; runs `make` after every request queued before it
    // and answers with ObjectsMade (made false at once when not ready).
    void QueueMakeObjects(std::uint64_t ticket, MakeObjects make);

signals:
    // Emitted on the upload thread; connect it queued.
    void UploadCompleted(korvane::GLUploadWorker::Result result);
    // Emitted on the upload thread; connect it queued.
    void ObjectsMade(korvane::GLUploadWorker::MadeObjects result);

private:
    class Thread;
    std::unique_ptr<Thread> m_Thread;
    std::atomic<bool> m_Ready{false};
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::GLUploadWorker::Request)
Q_DECLARE_METATYPE(korvane::GLUploadWorker::Result)
Q_DECLARE_METATYPE(korvane::GLUploadWorker::DeleteRequest)
Q_DECLARE_METATYPE(korvane::GLUploadWorker::MadeObjects)
