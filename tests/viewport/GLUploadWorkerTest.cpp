/*
 * OpenGL tests for GLUploadWorker and UploadArrayBuffer, needing a 3.3 core context. The test
 * thread owns a viewport context that the worker shares with. Upload queues a request, waits for
 * the UploadCompleted result to arrive queued on this thread, then waits on its fence. After that,
 * CheckContents reads the buffers back through the shared context and compares them with the
 * request. init makes a fresh context and worker for each test, and cleanup destroys the worker
 * before the context. The recycling tests hand buffer names and capacities into requests and check
 * whether each buffer is kept, grown, left alone or deleted.
 */
#include "support/TestRegistry.h"
#include "viewport/GLBufferUpload.h"
#include "viewport/GLUploadWorker.h"
#include "viewport/NodeBufferRecycler.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QtTest>

#include <sys/mman.h>

#include <memory>
#include <numeric>

using namespace korvane;

namespace {

// The viewport's side: a context the worker shares with, current on the test
// thread, used to wait on fences and read buffers back.
struct ViewportContext {
    // The context must be created before the worker is built, because the worker is given it as
    // its share context.
    QOpenGLContext context;
    QOffscreenSurface surface;
    QOpenGLFunctions_3_3_Core gl;

    bool Create()
    {
        QSurfaceFormat format;
        // Version 3.3 core provides the sync objects and glGetBufferParameteri64v that these tests
        // rely on.
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(format);
        if (!context.create())
            return false;
        surface.setFormat(context.format());
        surface.create();
        // The context is made current on the test thread, so every later gl call here (Read, Size,
        // fence waits, deletes) goes through it.
        return surface.isValid() && context.makeCurrent(&surface) && gl.initializeOpenGLFunctions();
    }

    // Read binds the buffer, copies count elements of T from offset 0, and unbinds so that no
    // array-buffer binding is left behind.
    template <typename T>
    std::vector<T> Read(GLuint buffer, std::size_t count)
    {
        std::vector<T> out(count);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(T)), out.data());
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }

    GLint64 Size(GLuint buffer)
    {
        // Starting at -1 makes a query that never wrote a value stand out from a real size.
        GLint64 size = -1;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    }
};

// A node of n points whose values tell nodes and points apart.
GLUploadWorker::Request MakeRequest(const std::string& key, std::uint64_t n, bool classified, float seed)
{
    // Positions count up from the seed, so each node's values differ. Colours cycle through i %
    // 256 / 255. Classifications wrap through uint8_t: for seed 3 and i 2, the position is 5 and
    // the class is 5.
    GLUploadWorker::Request request;
    request.key = key;
    request.pointCount = n;
    request.positions.resize(n * 3);
    request.colors.resize(n * 3);
    for (std::size_t i = 0; i < n * 3; ++i) {
        request.positions[i] = seed + float(i);
        request.colors[i] = float(i % 256) / 255.0f;
    }
    // An unclassified request keeps an empty classifications vector, which CheckContents uses to
    // skip the class buffer.
    if (classified) {
        request.classifications.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            request.classifications[i] = std::uint8_t(int(seed) + int(i));
    }
    return request;
}

} // namespace

class GLUploadWorkerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewportContext> m_View;
    std::unique_ptr<GLUploadWorker> m_Worker;

    // Answers delivered the way the viewport receives them: queued onto this
    // thread.
    std::vector<GLUploadWorker::Result> m_Results;

    void Listen(GLUploadWorker& worker)
    {
        // The queued connection runs the lambda on the test thread's event loop, which qWaitFor
        // keeps spinning.
        connect(&worker, &GLUploadWorker::UploadCompleted, this,
                [this](const GLUploadWorker::Result& result) { m_Results.push_back(result); }, Qt::QueuedConnection);
    }

    bool WaitForResults(std::size_t count)
    {
        // qWaitFor processes events for up to 30 s and returns false on timeout.
        return QTest::qWaitFor([&] { return m_Results.size() >= count; }, 30000);
    }

    GLUploadWorker::Result Upload(GLUploadWorker::Request request)
    {
        // Clearing first makes front() the answer to this request alone. On timeout a default
        // Result is returned and the caller's checks fail.
        m_Results.clear();
        m_Worker->QueueUpload(std::move(request));
        if (!WaitForResults(1))
            return {};
        auto result = m_Results.front();
        if (result.fence != nullptr) {
            // The viewport waits on the fence before it draws the buffers.
            m_View->gl.glWaitSync(result.fence, 0, GL_TIMEOUT_IGNORED);
            // glWaitSync only makes the server wait. glClientWaitSync, with a flush and a 10 s
            // timeout in nanoseconds, blocks the test until the upload has finished, so reads see
            // the data.
            const GLenum state = m_View->gl.glClientWaitSync(result.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000'000);
            if (state == GL_TIMEOUT_EXPIRED || state == GL_WAIT_FAILED)
                qWarning("fence never signalled");
            // The fence belongs to the receiver of the result, so it is deleted once it has been
            // waited on.
            m_View->gl.glDeleteSync(result.fence);
        }
        return result;
    }

    // The worker's own buffers must hold exactly what the request carried.
    void CheckContents(const GLUploadWorker::Result& result, const GLUploadWorker::Request& request)
    {
        // Positions and colours hold three floats per point; the class buffer holds one byte per
        // point.
        const std::size_t n = request.pointCount;
        QCOMPARE(m_View->Read<float>(result.positionBuffer, n * 3), request.positions);
        QCOMPARE(m_View->Read<float>(result.colorBuffer, n * 3), request.colors);
        if (!request.classifications.empty())
            QCOMPARE(m_View->Read<std::uint8_t>(result.classBuffer, n), request.classifications);
    }

private slots:
    void init()
    {
        // Each test gets a new context and worker, so no buffer names carry over between tests.
        m_View = std::make_unique<ViewportContext>();
        if (!m_View->Create())
            QFAIL("no OpenGL 3.3 core context: GL tests need Xvfb with GLX");
        m_Worker = std::make_unique<GLUploadWorker>(&m_View->context);
        QVERIFY(m_Worker->IsReady());
        m_Results.clear();
        Listen(*m_Worker);
    }

    void cleanup()
    {
        // The worker is reset before the view, so the context it shares with outlives it.
        m_Worker.reset();
        m_View.reset();
    }

    void FreshUploadCreatesBuffersAndFence()
    {
        const auto request = MakeRequest("c/r", 500, true, 1.0f);
        const auto result = Upload(request);
        QCOMPARE(result.key, std::string("c/r"));
        QCOMPARE(result.pointCount, 500u);
        // A fresh upload creates three separate buffers, each with a capacity equal to the point
        // count.
        QVERIFY(result.positionBuffer != 0 && result.colorBuffer != 0 && result.classBuffer != 0);
        QVERIFY(result.positionBuffer != result.colorBuffer);
        QCOMPARE(result.positionCapacity, 500u);
        QCOMPARE(result.colorCapacity, 500u);
        QCOMPARE(result.classCapacity, 500u);
        CheckContents(result, request);
    }

    // A recycled buffer is overwritten in place when it is large enough and
    // given new storage (same name) when it is not.
    void ReusedBufferKeepsOrGrowsItsStorage_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("capacity");
        // Each row gives points and the expected capacity. 800 points fit in 1000 and keep it,
        // 1200 points grow it to 1200, and 1000 points keep 1000.
        QTest::newRow("fits") << 800 << 1000;
        QTest::newRow("grows") << 1200 << 1200;
        QTest::newRow("exact") << 1000 << 1000;
    }
    void ReusedBufferKeepsOrGrowsItsStorage()
    {
        QFETCH(int, points);
        QFETCH(int, capacity);
        // This first upload makes 1000-point position and class buffers to reuse.
        const auto first = Upload(MakeRequest("c/r", 1000, true, 5.0f));
        auto request = MakeRequest("c/r0", std::uint64_t(points), true, 9.0f);
        request.positionBuffer = first.positionBuffer;
        request.positionCapacity = first.positionCapacity;
        request.classBuffer = first.classBuffer;
        request.classCapacity = first.classCapacity;
        const auto result = Upload(request);
        QCOMPARE(result.positionBuffer, first.positionBuffer);
        QCOMPARE(result.classBuffer, first.classBuffer);
        // The request carries no colour buffer, so the worker makes a new one.
        QVERIFY(result.colorBuffer != first.colorBuffer);
        QCOMPARE(result.positionCapacity, std::uint64_t(capacity));
        QCOMPARE(result.classCapacity, std::uint64_t(capacity));
        // A position takes three floats, 12 bytes, so a capacity of 1000 means 12000 bytes of
        // storage.
        QCOMPARE(m_View->Size(result.positionBuffer), GLint64(capacity) * 12);
        CheckContents(result, request);
        // The first colour buffer is not recycled, so the test deletes it itself.
        m_View->gl.glDeleteBuffers(1, &first.colorBuffer);
    }

    // A capacity that overstates the buffer (a caller's bookkeeping fault)
    // must cost an allocation, not a partial write that leaves stale data.
    void OverstatedCapacityStillUploadsEverything()
    {
        const auto small = Upload(MakeRequest("c/r", 100, true, 1.0f));
        auto request = MakeRequest("c/r1", 300, true, 40.0f);
        request.positionBuffer = small.positionBuffer;
        // The capacity says 5000 points, but the buffer was made for 100.
        request.positionCapacity = 5000;
        request.classBuffer = small.classBuffer;
        request.classCapacity = 5000;
        const auto result = Upload(request);
        // The result's capacity is the 300 points actually stored, not the 5000 claimed.
        QCOMPARE(result.positionCapacity, 300u);
        QCOMPARE(result.classCapacity, 300u);
        CheckContents(result, request);
    }

    void NodeWithoutClassesLeavesTheHandedInClassBufferAlone()
    {
        const auto classified = Upload(MakeRequest("c/r", 64, true, 3.0f));
        auto request = MakeRequest("c/r2", 200, false, 7.0f);
        request.classBuffer = classified.classBuffer;
        request.classCapacity = classified.classCapacity;
        const auto result = Upload(request);
        // An unclassified result carries no class buffer, and the handed-in one is neither used
        // nor deleted.
        QCOMPARE(result.classBuffer, 0u);
        QCOMPARE(result.classCapacity, 0u);
        QVERIFY(m_View->gl.glIsBuffer(classified.classBuffer));
        // The untouched buffer still holds the 64 bytes of the first upload.
        QCOMPARE(m_View->Read<std::uint8_t>(classified.classBuffer, 64),
                 MakeRequest("c/r", 64, true, 3.0f).classifications);
        CheckContents(result, request);
    }

    // Classified and unclassified nodes reuse each other's buffers through
    // the recycler; each buffer keeps its own capacity, so a class buffer
    // made for a small node is never mistaken for a large one.
    void ClassifiedAndUnclassifiedNodesShareRecycledBuffers()
    {
        NodeBufferRecycler recycler;
        const auto a = Upload(MakeRequest("c/r", 100, true, 1.0f));
        // Each buffer carries its own capacity, in the order {position, classes}.
        recycler.Push({a.positionBuffer, 0, a.classBuffer, {a.positionCapacity, a.classCapacity}});

        // Unclassified node: takes the position buffer; the class buffer
        // goes back on the stack alone.
        auto reuse = recycler.TakeForUpload(false);
        // b's 400 points exceed the 100-point position buffer, so it grows to 400.
        auto b = MakeRequest("c/r3", 400, false, 2.0f);
        b.positionBuffer = reuse.positionBuffer;
        b.positionCapacity = reuse.capacity.position;
        b.classBuffer = reuse.classBuffer;
        const auto bResult = Upload(b);
        QCOMPARE(bResult.positionBuffer, a.positionBuffer);
        CheckContents(bResult, b);
        // The class-only set left behind by TakeForUpload(false) is still on the stack.
        QCOMPARE(recycler.Size(), 1u);
        // b's position buffer goes back on the stack with capacity 400 and no class buffer.
        recycler.Push({bResult.positionBuffer, 0, 0, {bResult.positionCapacity, 0}});

        // Classified node of 250 points: the position buffer (400) fits, the
        // class buffer (100) must grow.
        reuse = recycler.TakeForUpload(true);
        auto c = MakeRequest("c/r4", 250, true, 11.0f);
        c.positionBuffer = reuse.positionBuffer;
        c.positionCapacity = reuse.capacity.position;
        c.classBuffer = reuse.classBuffer;
        c.classCapacity = reuse.capacity.classes;
        const auto cResult = Upload(c);
        // The 400-point position buffer is kept, since 250 points fit in it.
        QCOMPARE(cResult.positionCapacity, 400u);
        QCOMPARE(cResult.classCapacity, 250u);
        CheckContents(cResult, c);

        // The class-only set is now on top. Its 100-point class buffer fits d's 90 points, so it
        // keeps both its name and its capacity of 100.
        reuse = recycler.TakeForUpload(true);
        auto d = MakeRequest("c/r5", 90, true, 13.0f);
        d.positionBuffer = reuse.positionBuffer;
        d.classBuffer = reuse.classBuffer;
        d.classCapacity = reuse.capacity.classes;
        const auto dResult = Upload(d);
        QCOMPARE(dResult.classBuffer, a.classBuffer);
        QCOMPARE(dResult.classCapacity, 100u);
        CheckContents(dResult, d);
    }

    void DeleteRequestDeletesOnlyNamedBuffers()
    {
        const auto a = Upload(MakeRequest("c/r", 10, true, 1.0f));
        // The fields are position, colour and class, then a list. The colour field is 0, so a's
        // colour buffer must survive.
        m_Worker->QueueDeleteBuffers({a.positionBuffer, 0, a.classBuffer, {}});
        // Requests run in order: once a later upload is answered the
        // deletion has happened.
        Upload(MakeRequest("c/r6", 10, false, 1.0f));
        // The later upload has been answered, so the deletion has already run.
        QVERIFY(!m_View->gl.glIsBuffer(a.positionBuffer));
        QVERIFY(!m_View->gl.glIsBuffer(a.classBuffer));
        QVERIFY(m_View->gl.glIsBuffer(a.colorBuffer));
    }

    // The buffers a camera change releases go in one request.
    void DeleteRequestDeletesItsWholeList()
    {
        const auto a = Upload(MakeRequest("c/r", 10, true, 1.0f));
        const auto b = Upload(MakeRequest("c/r1", 10, true, 1.0f));
        // The list is deleted along with the named fields. A field left at 0 deletes nothing, so
        // a's class buffer and b's position buffer stay.
        m_Worker->QueueDeleteBuffers({0, a.colorBuffer, 0, {b.colorBuffer, 0, b.classBuffer, a.positionBuffer}});
        Upload(MakeRequest("c/r6", 10, false, 1.0f));
        for (const GLuint gone : {a.colorBuffer, b.colorBuffer, b.classBuffer, a.positionBuffer})
            QVERIFY(!m_View->gl.glIsBuffer(gone));
        for (const GLuint kept : {a.classBuffer, b.positionBuffer})
            QVERIFY(m_View->gl.glIsBuffer(kept));
    }

    void MalformedRequestIsRefusedAndFreesWhatItCarried()
    {
        const auto a = Upload(MakeRequest("c/r", 10, true, 1.0f));
        auto request = MakeRequest("c/r7", 10, true, 1.0f);
        // A point count that does not match the vectors makes the request malformed.
        request.pointCount = 1'000'000; // vectors hold 10 points
        request.positionBuffer = a.positionBuffer;
        request.positionCapacity = a.positionCapacity;
        // The worker must log this warning, and ignoreMessage makes it an expected message rather
        // than a failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("node upload refused"));
        const auto result = Upload(request);
        QCOMPARE(result.positionBuffer, 0u);
        QCOMPARE(result.colorBuffer, 0u);
        QVERIFY(result.fence == nullptr);
        QCOMPARE(result.positionCapacity, 0u);
        // The position buffer handed in with the refused request is deleted, not kept.
        QVERIFY(!m_View->gl.glIsBuffer(a.positionBuffer));
    }

    // More than the driver can hold: the buffer is dropped (not left with
    // undefined storage) and the caller hears of it.
    void OutOfMemoryDropsTheBuffer()
    {
        auto& gl = m_View->gl;
        // This is 4 GiB plus one page, beyond what a 32-bit size can hold.
        constexpr std::uint64_t kHuge = (std::uint64_t(1) << 32) + 4096;
        // Readable zero pages that cost no memory until touched.
        void* pages = mmap(nullptr, kHuge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(pages != MAP_FAILED);
        const auto a = Upload(MakeRequest("c/r", 10, false, 1.0f));
        GLuint name = a.positionBuffer;
        // Here the capacity is given in bytes (12 per point). UploadArrayBuffer takes the name and
        // capacity by reference and sets both to 0 when it fails.
        std::uint64_t capacity = a.positionCapacity * 12;
        const bool ok = UploadArrayBuffer(gl, name, capacity, pages, kHuge);
        // The mapping is released before any check, so a QFAIL below does not leave it mapped.
        munmap(pages, kHuge);
        if (ok)
            QFAIL("this driver accepted a buffer above 4 GiB; the out-of-memory path cannot be shown here");
        QCOMPARE(name, 0u);
        QCOMPARE(capacity, 0u);
        QVERIFY(!gl.glIsBuffer(a.positionBuffer));
        // The error raised by the failed allocation must already have been read off, leaving none
        // pending.
        QCOMPARE(gl.glGetError(), GLenum(GL_NO_ERROR));
    }

    void WorkerWithoutContextIsNotReadyAndAnswersEmpty_data()
    {
        QTest::addColumn<bool>("createdContext");
        // The worker is given either no share context or a QOpenGLContext that was never created.
        // Both must leave it not ready.
        QTest::newRow("null share context") << false;
        QTest::newRow("share context never created") << true;
    }
    void WorkerWithoutContextIsNotReadyAndAnswersEmpty()
    {
        QFETCH(bool, createdContext);
        QOpenGLContext uncreated;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("node upload thread is not available"));
        GLUploadWorker worker(createdContext ? &uncreated : nullptr);
        QVERIFY(!worker.IsReady());
        m_Results.clear();
        Listen(worker);
        // A worker that is not ready still answers an upload, with the key and point count echoed
        // and no buffers or fence. The delete request produces no answer, so exactly one result
        // arrives.
        worker.QueueUpload(MakeRequest("c/r", 10, true, 1.0f));
        worker.QueueDeleteBuffers({1, 2, 3, {}});
        QVERIFY(WaitForResults(1));
        QCOMPARE(m_Results.size(), 1u);
        const auto result = m_Results.front();
        QCOMPARE(result.key, std::string("c/r"));
        QCOMPARE(result.pointCount, 10u);
        QCOMPARE(result.positionBuffer, 0u);
        QCOMPARE(result.classBuffer, 0u);
        QVERIFY(result.fence == nullptr);
    }

    // Requests run one at a time in arrival order; a worker destroyed with
    // requests still queued finishes them first and shuts down cleanly.
    void RequestsAnswerInOrderAndSurviveDestruction()
    {
        for (int i = 0; i < 20; ++i)
            m_Worker->QueueUpload(MakeRequest("c/r" + std::to_string(i), 1000, i % 2 == 0, float(i)));
        // The worker is destroyed with all 20 uploads still queued. The answers must still arrive,
        // in queue order.
        m_Worker.reset();
        QVERIFY(WaitForResults(20));
        QCOMPARE(m_Results.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            const auto& result = m_Results[std::size_t(i)];
            QCOMPARE(result.key, "c/r" + std::to_string(i));
            QVERIFY(result.positionBuffer != 0);
            // Even-numbered nodes are classified, so only they get a class buffer.
            QCOMPARE(result.classBuffer != 0, i % 2 == 0);
            // The test owns each result's fence and buffers, so it frees them.
            m_View->gl.glDeleteSync(result.fence);
            m_View->gl.glDeleteBuffers(1, &result.positionBuffer);
            m_View->gl.glDeleteBuffers(1, &result.colorBuffer);
            m_View->gl.glDeleteBuffers(1, &result.classBuffer);
        }
    }

    // The viewport calls the slots by name with queued invocations.
    void SlotsAnswerQueuedInvocationsByName()
    {
        // Invoking by name with Q_ARG needs the Request type registered with the meta-type system
        // under its full namespaced name.
        QVERIFY(QMetaObject::invokeMethod(m_Worker.get(), "QueueUpload", Qt::QueuedConnection,
                                          Q_ARG(korvane::GLUploadWorker::Request, MakeRequest("c/r", 3, true, 1))));
        QVERIFY(WaitForResults(1));
        const auto result = m_Results.front();
        QVERIFY(result.positionBuffer != 0);
        m_View->gl.glDeleteSync(result.fence);
        // The delete request sends no answer back, so only the success of the queued invocation is
        // checked.
        QVERIFY(QMetaObject::invokeMethod(
            m_Worker.get(), "QueueDeleteBuffers", Qt::QueuedConnection,
            Q_ARG(korvane::GLUploadWorker::DeleteRequest,
                  (GLUploadWorker::DeleteRequest{result.positionBuffer, result.colorBuffer, result.classBuffer, {}}))));
    }
};

KORVANE_TEST(GLUploadWorkerTest)
#include "GLUploadWorkerTest.moc"
