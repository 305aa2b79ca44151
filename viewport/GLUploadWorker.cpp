/*
 * Uploads node point attributes, and runs caller-supplied object builders, on a QThread of its own
 * whose GL context shares objects with the viewport's. The public GLUploadWorker stays on its
 * owner's thread and hands each queued call to the nested Thread. Thread posts a lambda to
 * m_Receiver, which lives on the upload thread, so the lambdas run there in posting order and
 * answer through UploadCompleted and ObjectsMade. Start must succeed before anything is posted,
 * because every posted lambda dereferences m_Functions; m_Ready gates this. While not ready,
 * uploads and makes are answered at once with empty results, and deletes are dropped.
 */
#include "viewport/GLUploadWorker.h"

#include "viewport/GLBufferUpload.h"

#include <QMetaType>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QThread>
#include <QtDebug>

namespace korvane {

namespace {

// Bytes per point in each buffer: positions and colors are three floats each, a classification is
// one byte.
constexpr std::uint64_t kPositionBytes = 12;
constexpr std::uint64_t kColorBytes = 12;
constexpr std::uint64_t kClassBytes = 1;

// A request whose vectors do not hold pointCount points would make the
// driver read past their end.
bool IsWellFormed(const GLUploadWorker::Request& request)
{
    // Positions must hold exactly 3n floats, colors the same count, and classifications none or
    // exactly n; for n = 4 that is 12, 12, and 0 or 4 entries.
    const std::uint64_t n = request.pointCount;
    return request.positions.size() / 3 == n && request.positions.size() % 3 == 0
        && request.colors.size() == request.positions.size()
        && (request.classifications.empty() || request.classifications.size() == n);
}

// The point count stays the caller's, so a node shorter than it claims is
// refused as malformed rather than read past its end.
void FillFromMesh(GLUploadWorker::Request& request)
{
    const NodeMeshData& mesh = *request.mesh;
    // On any mismatch the vectors are left untouched, normally empty, so IsWellFormed refuses
    // them: a 90-point mesh in a 100-point request leaves empty vectors with n = 100.
    if (mesh.pointCount != request.pointCount || mesh.positions.size() < 3 * mesh.pointCount
        || (!mesh.classifications.empty() && mesh.classifications.size() < mesh.pointCount))
        return;
    request.positions = RelativeNodePositions(mesh, request.origin);
    request.colors = ComputeNodeColors(mesh, request.coloring);
    // Only the first pointCount classifications are copied, so a longer array still yields exactly
    // n entries.
    if (!mesh.classifications.empty())
        request.classifications.assign(mesh.classifications.begin(),
                                       mesh.classifications.begin() + std::ptrdiff_t(mesh.pointCount));
}

// The answer for an upload that produced nothing: key and pointCount let the receiver match it to
// its request, buffers stay 0 and fence null.
GLUploadWorker::Result EmptyResult(const GLUploadWorker::Request& request)
{
    GLUploadWorker::Result result;
    result.key = request.key;
    result.pointCount = request.pointCount;
    return result;
}

} // namespace

// Everything that lives on the upload thread. The public object stays on its
// owner's thread so that it can have a Qt parent; work reaches the thread as
// queued calls on m_Receiver, which preserves request order.
class GLUploadWorker::Thread
{
public:
    explicit Thread(GLUploadWorker& owner)
        : m_Owner(owner)
    {
    }

    QString Start(QOpenGLContext* shareContext);
    void Stop();
    // Queued to the upload thread, in call order.
    void PostUpload(Request request);
    void PostDelete(const DeleteRequest& request);
    void PostMake(std::uint64_t ticket, MakeObjects make);

private:
    void Upload(Request& request);
    void Delete(const DeleteRequest& request);
    void WarnOnce(bool& warned, const char* text);

    // Moved to the upload thread in Start; every queued lambda targets it, so its event queue is
    // the request queue.
    QObject m_Receiver;

    GLUploadWorker& m_Owner;
    QThread m_Thread;
    std::unique_ptr<QOpenGLContext> m_Context;
    std::unique_ptr<QOffscreenSurface> m_Surface;
    std::unique_ptr<QOpenGLFunctions_3_3_Core> m_Functions;
    // Set once the thread has started, so Stop knows it must hand the context back and join the
    // thread.
    bool m_Running = false;
    // Each warning is logged at most once per worker, so a run of failing uploads does not flood
    // the log.
    bool m_WarnedOutOfMemory = false;
    bool m_WarnedMalformed = false;
};

QString GLUploadWorker::Thread::Start(QOpenGLContext* shareContext)
{
    if (shareContext == nullptr || !shareContext->isValid())
        return QStringLiteral("no valid viewport context to share");
    // The new context takes the viewport's format and shares its objects, so buffers made here can
    // be drawn by the viewport.
    m_Context = std::make_unique<QOpenGLContext>();
    m_Context->setShareContext(shareContext);
    m_Context->setFormat(shareContext->format());
    if (!m_Context->create()) {
        m_Context.reset();
        return QStringLiteral("its context could not be created");
    }
    // The surface is created on the owner's thread before the thread starts, and is only used
    // through the context on the upload thread.
    m_Surface = std::make_unique<QOffscreenSurface>();
    m_Surface->setFormat(m_Context->format());
    m_Surface->create();
    if (!m_Surface->isValid()) {
        m_Surface.reset();
        m_Context.reset();
        return QStringLiteral("its offscreen surface could not be created");
    }

    // Receiver and context move before the thread starts, so the first queued call already finds
    // them on the upload thread, where makeCurrent runs.
    m_Receiver.moveToThread(&m_Thread);
    m_Context->moveToThread(&m_Thread);
    m_Thread.setObjectName(QStringLiteral("GLUpload"));
    m_Thread.start(QThread::InheritPriority);
    // Set before the blocking call, so the Stop on the failure path still hands back the context
    // and joins the thread.
    m_Running = true;

    bool current = false;
    // The call blocks until the lambda has run on the upload thread, which is why current may be
    // captured by reference: it outlives the call.
    QMetaObject::invokeMethod(
        &m_Receiver,
        [this, &current] {
            if (!m_Context->makeCurrent(m_Surface.get()))
                return;
            auto functions = std::make_unique<QOpenGLFunctions_3_3_Core>();
            // The context stays current for the thread's life only when the 3.3 core table
            // resolves; otherwise it is released and m_Functions stays null.
            if (!functions->initializeOpenGLFunctions()) {
                m_Context->doneCurrent();
                return;
            }
            m_Functions = std::move(functions);
            current = true;
        },
        Qt::BlockingQueuedConnection);
    if (current)
        return {};
    // Stop hands the context back, joins the thread and frees surface and context, leaving the
    // worker not ready.
    Stop();
    return QStringLiteral("its context could not be made current with OpenGL 3.3 core functions");
}

void GLUploadWorker::Thread::Stop()
{
    if (m_Running) {
        QThread* const home = QThread::currentThread();
        // The context is released and handed back on its own thread, after
        // every request queued before this point.
        QMetaObject::invokeMethod(
            &m_Receiver,
            [this, home] {
                // The function table is dropped while its context is still current on this thread.
                m_Functions.reset();
                if (QOpenGLContext::currentContext() == m_Context.get())
                    m_Context->doneCurrent();
                // Moved back to the thread that called Stop, so resetting it below happens on the
                // thread that owns it.
                m_Context->moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        // Every request queued before Stop has run by now; quit ends the event loop and wait joins
        // the thread.
        m_Thread.quit();
        m_Thread.wait();
        m_Running = false;
    }
    // Also reached when Start failed before the thread was started.
    m_Surface.reset();
    m_Context.reset();
}

void GLUploadWorker::Thread::PostUpload(Request request)
{
    // The request is moved into the lambda; mutable so Upload can fill its vectors in place.
    QMetaObject::invokeMethod(
        &m_Receiver, [this, request = std::move(request)]() mutable { Upload(request); }, Qt::QueuedConnection);
}

void GLUploadWorker::Thread::PostDelete(const DeleteRequest& request)
{
    QMetaObject::invokeMethod(&m_Receiver, [this, request] { Delete(request); }, Qt::QueuedConnection);
}

void GLUploadWorker::Thread::PostMake(std::uint64_t ticket, MakeObjects make)
{
    QMetaObject::invokeMethod(
        &m_Receiver,
        [this, ticket, make = std::move(make)] {
            MadeObjects result;
            result.ticket = ticket;
            // make runs with the upload thread's function table and may leave an array buffer
            // bound, hence the unbind after it.
            result.made = make(*m_Functions);
            m_Functions->glBindBuffer(GL_ARRAY_BUFFER, 0);
            // A fence only for a successful make, for the receiver to wait on; a failed make comes
            // back with a null fence.
            if (result.made)
                result.fence = m_Functions->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            // Flushed even when nothing was made, so whatever make submitted, deletions included,
            // reaches the driver.
            m_Functions->glFlush();
            emit m_Owner.ObjectsMade(result);
        },
        Qt::QueuedConnection);
}

void GLUploadWorker::Thread::WarnOnce(bool& warned, const char* text)
{
    if (warned)
        return;
    warned = true;
    qWarning("%s", text);
}

void GLUploadWorker::Thread::Upload(Request& request)
{
    // With a mesh, the attribute vectors are built here, off the viewport's thread.
    if (request.mesh)
        FillFromMesh(request);
    Result result = EmptyResult(request);
    QOpenGLFunctions_3_3_Core& gl = *m_Functions;
    const std::uint64_t n = request.pointCount;
    // A class buffer handed in with a node that has no classifications is not
    // part of this upload: the caller still owns it.
    const bool withClasses = !request.classifications.empty();
    // Slot 2 is 0 without classifications, so it is neither uploaded nor deleted below.
    GLuint names[3] = {request.positionBuffer, request.colorBuffer, withClasses ? request.classBuffer : 0};
    // Capacities arrive in points and become bytes for UploadArrayBuffer: positionCapacity 1000
    // gives 12000 bytes, enough to reuse that buffer in place for 800 points (9600 bytes).
    std::uint64_t bytes[3] = {BufferBytes(request.positionCapacity, kPositionBytes),
                              BufferBytes(request.colorCapacity, kColorBytes),
                              BufferBytes(request.classCapacity, kClassBytes)};
    const void* const data[3] = {request.positions.data(), request.colors.data(), request.classifications.data()};
    const std::uint64_t sizes[3] = {n * kPositionBytes, n * kColorBytes, n * kClassBytes};

    bool ok = IsWellFormed(request);
    if (!ok)
        WarnOnce(m_WarnedMalformed, "[gl] node upload refused: its attribute arrays do not match its point count");
    // Stops at the first failure: UploadArrayBuffer has then zeroed that slot, while later slots
    // still hold the buffers handed in.
    for (int i = 0; ok && i < (withClasses ? 3 : 2); ++i)
        ok = UploadArrayBuffer(gl, names[i], bytes[i], data[i], sizes[i]);
    if (!ok) {
        // The viewport drops a result without buffers, so no buffer of this
        // upload may outlive it: neither those made here nor those handed in.
        DeleteArrayBuffers(gl, {names[0], names[1], names[2]});
        gl.glFlush();
        // The out-of-memory warning is only for well-formed requests; a malformed one was already
        // warned about above.
        if (IsWellFormed(request))
            WarnOnce(m_WarnedOutOfMemory, "[gl] the graphics driver ran out of memory for node buffers; nodes "
                                          "are left out. Lower the point budget.");
        emit m_Owner.UploadCompleted(result);
        return;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    result.fence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Flushing (not finishing) makes the fence and the data visible to the
    // viewport's context without waiting for the GPU.
    gl.glFlush();
    result.positionBuffer = names[0];
    result.colorBuffer = names[1];
    result.classBuffer = names[2];
    // Capacities go back in points: a reused 12000-byte position buffer reports 1000, a fresh one
    // exactly n.
    result.positionCapacity = bytes[0] / kPositionBytes;
    result.colorCapacity = bytes[1] / kColorBytes;
    // A class buffer handed in without classifications is reported as name 0 and capacity 0, since
    // it stays with the caller.
    result.classCapacity = withClasses ? bytes[2] / kClassBytes : 0;
    emit m_Owner.UploadCompleted(result);
}

void GLUploadWorker::Thread::Delete(const DeleteRequest& request)
{
    // A request with only zero names returns without a flush.
    if (request.positionBuffer == 0 && request.colorBuffer == 0 && request.classBuffer == 0 && request.more.empty())
        return;
    // DeleteArrayBuffers skips zero names, so only the non-zero ones of a partly filled request
    // are deleted.
    DeleteArrayBuffers(*m_Functions, {request.positionBuffer, request.colorBuffer, request.classBuffer});
    DeleteArrayBuffers(*m_Functions, request.more);
    m_Functions->glFlush();
}

GLUploadWorker::GLUploadWorker(QOpenGLContext* shareContext, QObject* parent)
    : QObject(parent)
    , m_Thread(std::make_unique<Thread>(*this))
{
    // Registered so these structs can be carried by queued connections between the two threads.
    qRegisterMetaType<Request>("korvane::GLUploadWorker::Request");
    qRegisterMetaType<Result>("korvane::GLUploadWorker::Result");
    qRegisterMetaType<DeleteRequest>("korvane::GLUploadWorker::DeleteRequest");
    qRegisterMetaType<MadeObjects>("korvane::GLUploadWorker::MadeObjects");

    const QString failure = m_Thread->Start(shareContext);
    if (failure.isEmpty()) {
        m_Ready = true;
        return;
    }
    // On failure m_Ready stays false, so every later queue call takes its not-ready branch.
    qWarning("[gl] the node upload thread is not available (%s); node buffers are uploaded on the "
             "viewport's thread",
             qUtf8Printable(failure));
}

GLUploadWorker::~GLUploadWorker()
{
    // Cleared before Stop, so calls arriving during teardown are answered at once instead of being
    // posted to a thread that is ending.
    m_Ready = false;
    m_Thread->Stop();
}

bool GLUploadWorker::IsReady() const
{
    return m_Ready;
}

void GLUploadWorker::QueueUpload(Request request)
{
    if (!m_Ready) {
        // Answered synchronously on the caller's thread, with zero buffers and a null fence.
        emit UploadCompleted(EmptyResult(request));
        return;
    }
    m_Thread->PostUpload(std::move(request));
}

void GLUploadWorker::QueueDeleteBuffers(DeleteRequest request)
{
    if (!m_Ready)
        return;
    m_Thread->PostDelete(request);
}

void GLUploadWorker::QueueMakeObjects(std::uint64_t ticket, MakeObjects make)
{
    if (!m_Ready) {
        emit ObjectsMade(MadeObjects{ticket, false, nullptr});
        return;
    }
    m_Thread->PostMake(ticket, std::move(make));
}

} // namespace korvane
