/*
 * Sets up and tears down the viewport window and answers its simple queries. The constructor fills
 * the class palette, asks for a 3.3 core format with a 32-bit depth buffer and wires the animation
 * and navigation timers, none of which is started here. initializeGL checks the context and, only
 * when it passes, sets m_GlReady, builds the programs and starts the upload thread. Every later GL
 * step, the destructor's and WithContext's included, is skipped while m_GlReady is false or the
 * window is invalid. The destructor stops the upload worker and the tile loaders before any GL
 * object is freed, then frees them with the context current.
 */
#include "viewport/PointCloudGLWidget.h"

#include "core/DefaultClassColors.h"
#include "viewport/GlContextCheck.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/SplatRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QTimer>

#include <cmath>

namespace korvane {

namespace {

// A null answer from the driver becomes an empty string, which GetGraphicsDescription then leaves
// out.
QString GlString(QOpenGLContext* context, GLenum name)
{
    const GLubyte* text = context->functions()->glGetString(name);
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

PointCloudGLWidget::PointCloudGLWidget()
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate, nullptr)
{
    // Each palette entry takes its default class colour, and every one of the 256 classes starts
    // visible.
    static constexpr auto kClassColors = DefaultClassColors();
    for (size_t i = 0; i < m_ClassPalette.size(); ++i)
        m_ClassPalette[i] = QColor(kClassColors[i].r, kClassColors[i].g, kClassColors[i].b);
    m_VisibleClasses.set();

    // Stereo buffers are requested only when the start-up check kept them in
    // the default format: on drivers without stereo visuals, asking again can
    // cost the depth buffer.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(32);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // QWindow takes the format only when its native window is created, so it is set here, before
    // that happens.
    setFormat(format);

    m_FrameClock.start();

    m_CameraSettleTimer = new QTimer(this);
    m_CameraSettleTimer->setSingleShot(true);
    // Single shot: OnCameraSettleTimeout runs once, 150 ms after the latest start, so restarting
    // it through a burst of moves yields one settle.
    m_CameraSettleTimer->setInterval(150);
    connect(m_CameraSettleTimer, &QTimer::timeout, this, &PointCloudGLWidget::OnCameraSettleTimeout);

    // Registered so these types can be carried by queued signal connections.
    qRegisterMetaType<SnapEdgeRef>();
    qRegisterMetaType<ProfileBand>();
    m_DrawingTool = std::make_unique<PolylineDrawingTool>();
    m_SelectionBlinkTimer = new QTimer(this);
    // About sixty repaints a second while the selection pulses.
    m_SelectionBlinkTimer->setInterval(16);
    connect(m_SelectionBlinkTimer, &QTimer::timeout, this, [this] {
        // Without blinking the selection pulses once and then rests.
        if (!m_SelectionBlink && m_SelectionBlinkClock.elapsed() > 999)
            m_SelectionBlinkTimer->stop();
        update();
    });
    m_MarkerAnimationTimer = new QTimer(this);
    m_MarkerAnimationTimer->setInterval(33);
    // The timer stops itself on the first tick at which neither the cursor point nor the
    // highlighted vertex is shown.
    connect(m_MarkerAnimationTimer, &QTimer::timeout, this, [this] {
        if (!MarkersAnimate()) {
            m_MarkerAnimationTimer->stop();
            return;
        }
        update();
    });
    m_ChainStopTimer = new QTimer(this);
    m_ChainStopTimer->setInterval(33);
    connect(m_ChainStopTimer, &QTimer::timeout, this, [this] {
        // 150 ticks of 33 ms, about five seconds: the markers are then cleared and their buffer
        // marked for re-upload, and this tick's update draws them gone.
        if (++m_ChainStopTicks > 149) {
            m_ChainStopTimer->stop();
            m_ChainStopMarkers.clear();
            m_ChainStopBuffer.MarkDirty();
        }
        update();
    });
    m_PfpTimer = new QTimer(this);
    m_PfpTimer->setInterval(33);
    connect(m_PfpTimer, &QTimer::timeout, this, &PointCloudGLWidget::OnPfpPreviewBlinkTick);
    m_ArrowTimer = new QTimer(this);
    m_ArrowTimer->setInterval(16);
    connect(m_ArrowTimer, &QTimer::timeout, this, &PointCloudGLWidget::ArrowKeyNavigationTick);
}

PointCloudGLWidget::~PointCloudGLWidget()
{
    // The worker's thread must be gone before its shared buffers are freed
    // here.
    m_UploadWorker.reset();
    // Tile loaders are stopped even when no usable context exists, before their entries' textures
    // are freed below.
    for (auto& [id, entry] : m_Orthophotos) {
        if (entry.loader)
            entry.loader->Stop();
    }
    // Without a ready, valid context nothing can be deleted through it; only the thread shutdown
    // above takes place.
    if (!m_GlReady || !isValid())
        return;
    makeCurrent();
    // Objects still being made on the upload thread go first, through their discard handlers.
    DiscardObjectsInFlight();
    ReleaseSplatRenderer();
    for (auto& [id, entry] : m_Orthophotos)
        DeleteOrthoTextures(entry);
    if (m_OrthoQuadArray)
        glDeleteVertexArrays(1, &m_OrthoQuadArray);
    if (m_OrthoQuadBuffer)
        glDeleteBuffers(1, &m_OrthoQuadBuffer);
    ReleaseAllNodeBuffers();
    ReleaseRecycledBuffers();
    // The ids are collected first, so no iteration over m_LineGeometries is open while
    // RemoveLineGeometry runs.
    std::vector<std::string> vectorIds;
    for (const auto& entry : m_LineGeometries)
        vectorIds.push_back(entry.first);
    for (const std::string& id : vectorIds)
        RemoveLineGeometry(id, true);
    for (auto& [id, pending] : m_PendingLineBuilds)
        DropStagedUpload(pending);
    DeleteFillMesh(m_VectorLayerFill);
    if (m_VectorLayerBuffers.vertexArray) {
        glDeleteVertexArrays(1, &m_VectorLayerBuffers.vertexArray);
        const GLuint layerBuffers[] = {m_VectorLayerBuffers.positionBuffer, m_VectorLayerBuffers.colorBuffer,
                                       m_VectorLayerBuffers.classBuffer};
        glDeleteBuffers(3, layerBuffers);
    }
    ReleaseOverlayBuffers();
    if (m_ScratchArray)
        glDeleteVertexArrays(1, &m_ScratchArray);
    // glDeleteBuffers ignores zero names, so these pairs need no check for never-made buffers.
    glDeleteBuffers(2, m_ScratchBuffers);
    glDeleteBuffers(2, m_DepthPackBuffers);
    if (m_BoxArray)
        glDeleteVertexArrays(1, &m_BoxArray);
    glDeleteBuffers(2, m_BoxBuffers);
    ReleaseStereoTarget();
    ReleaseEdlTarget();
    if (m_BackgroundArray)
        glDeleteVertexArrays(1, &m_BackgroundArray);
    if (m_BackgroundBuffer)
        glDeleteBuffers(1, &m_BackgroundBuffer);
    DeletePrograms();
    doneCurrent();
}

bool PointCloudGLWidget::WithContext(const std::function<void()>& work)
{
    // False means work did not run: there is no usable context to run it in.
    if (!m_GlReady || !isValid())
        return false;
    // The context is made current only when it is not already, and released only in that case, so
    // a call from within paintGL or another WithContext leaves the caller's context current.
    const bool wasCurrent = QOpenGLContext::currentContext() == context();
    if (!wasCurrent)
        makeCurrent();
    work();
    if (!wasCurrent)
        doneCurrent();
    return true;
}

void PointCloudGLWidget::initializeGL()
{
    // Whether the function table resolved is kept for the check below, which refuses the context
    // when it did not.
    const bool resolved = initializeOpenGLFunctions();
    m_GlVendor = GlString(context(), GL_VENDOR);
    m_GlRenderer = GlString(context(), GL_RENDERER);
    const QString problem = UnsupportedContextError(context()->format(), resolved, m_GlRenderer);
    if (!problem.isEmpty()) {
        // Nothing is drawn through this context; setters keep storing.
        qCritical().noquote() << "[gl]" << problem;
        return;
    }
    m_GlReady = true;

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // The clear colour is always opaque; only its RGB comes from m_ClearColor.
    glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);

    BuildPrograms();
    CreateSplatRenderer();
    // The screen height is set once here; resizeGL only marks it dirty for a later frame to
    // refresh.
    if (const GlProgram& point = m_Programs[size_t(ProgramId::Point)]; point.id) {
        glUseProgram(point.id);
        if (point.Has(Uniform::ScreenHeight))
            glUniform1f(point.Loc(Uniform::ScreenHeight), float(height()));
        glUseProgram(0);
    }
    UploadClassMask();
    ProbePointCoord();
    emit CircleSplatSupportProbed(m_CirclesSupported);

    // Diagnostics aid: KORVANE_DEBUG_NO_UPLOAD_THREAD=1 keeps every upload on
    // this context, the path taken where the upload thread cannot start.
    if (!m_UploadWorker && qEnvironmentVariableIntValue("KORVANE_DEBUG_NO_UPLOAD_THREAD") == 0) {
        // The worker gets this context to share objects with; its signals are queued, so results
        // are handled on the GUI thread.
        m_UploadWorker = std::make_unique<GLUploadWorker>(context());
        connect(m_UploadWorker.get(), &GLUploadWorker::UploadCompleted, this,
                &PointCloudGLWidget::OnUploadCompleted, Qt::QueuedConnection);
        connect(m_UploadWorker.get(), &GLUploadWorker::ObjectsMade, this, &PointCloudGLWidget::OnObjectsMade,
                Qt::QueuedConnection);
    }

    // A node without a class buffer reads class 0. The immediate form is not
    // part of the core function table, so it is looked up.
    using VertexAttribI4ui = void(QOPENGLF_APIENTRYP)(GLuint, GLuint, GLuint, GLuint, GLuint);
    // Attribute 2 carries the class; this constant is read by every vertex array that leaves that
    // attribute disabled.
    if (auto setClass = reinterpret_cast<VertexAttribI4ui>(context()->getProcAddress("glVertexAttribI4ui")))
        setClass(2, 0, 0, 0, 0);

    // Stays null when the driver does not export the entry point.
    m_VertexAttrib3f = reinterpret_cast<VertexAttrib3f>(context()->getProcAddress("glVertexAttrib3f"));

    // The gradient reads the corners of the screen quad and ignores its
    // texture coordinates.
    CreateScreenQuad(m_BackgroundArray, m_BackgroundBuffer);
}

void PointCloudGLWidget::resizeGL(int w, int h)
{
    // A zero height is treated as 1: w 800, h 0 gives aspect 800 instead of a division by zero.
    m_Camera.SetAspect(double(w) / double(h == 0 ? 1 : h));
    m_ScreenHeightDirty = true;
    if (m_EdlEnabled)
        update();
}

bool PointCloudGLWidget::CameraIsFinite() const
{
    // All three camera vectors and, below, the view angle, aspect and both clip distances must be
    // finite; one NaN or infinity anywhere gives false.
    const Vec3d values[] = {m_Camera.Position(), m_Camera.FocalPoint(), m_Camera.ViewUp()};
    for (const Vec3d& v : values) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    }
    double nearClip = 0.0;
    double farClip = 0.0;
    m_Camera.GetClippingRange(nearClip, farClip);
    return std::isfinite(m_Camera.GetViewAngle()) && std::isfinite(m_Camera.GetAspect()) && std::isfinite(nearClip)
           && std::isfinite(farClip);
}

int PointCloudGLWidget::GetCloudColorMode(const std::string& cloudId) const
{
    const auto it = m_CloudColorModes.find(cloudId);
    // A cloud never given a mode reads mode 0.
    return it == m_CloudColorModes.end() ? 0 : it->second;
}

QColor PointCloudGLWidget::GetCloudLayerColor(const std::string& cloudId) const
{
    const auto it = m_CloudLayerColors.find(cloudId);
    // An invalid QColor stands for no colour given.
    return it == m_CloudLayerColors.end() ? QColor() : it->second;
}

bool PointCloudGLWidget::GetCloudElevationRange(const std::string& cloudId, double& minZ, double& maxZ) const
{
    const auto it = m_CloudElevationRanges.find(cloudId);
    // On false, minZ and maxZ are left untouched.
    if (it == m_CloudElevationRanges.end())
        return false;
    minZ = it->second.first;
    maxZ = it->second.second;
    return true;
}

float PointCloudGLWidget::GetFrameTimeStats() const
{
    return m_FrameStats.Fps();
}

QString PointCloudGLWidget::GetGraphicsDescription() const
{
    // Joins what is known: "vendor / renderer" with both, either one alone, or an empty string
    // when neither was read.
    if (m_GlVendor.isEmpty())
        return m_GlRenderer;
    if (m_GlRenderer.isEmpty())
        return m_GlVendor;
    return m_GlVendor + QStringLiteral(" / ") + m_GlRenderer;
}

} // namespace korvane
