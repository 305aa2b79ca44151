#pragma once

#include "core/Camera.h"
#include "octree/LodViewport.h"
#include "viewport/FenceClipBox.h"
#include "viewport/FrameTimeStats.h"
#include "viewport/GLUploadWorker.h"
#include "viewport/GlPrograms.h"
#include "viewport/NodeBufferRecycler.h"
#include "viewport/StereoCursorZ.h"
#include "viewport/ViewportCapture.h"

#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWindow>
#include <QPoint>

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QTimer;

namespace korvane {

class LodRenderManagerGL;
class SplatRenderer;
struct SplatSet;

// The 3D viewport: one OpenGL 3.3 core window that streams level-of-detail
// point nodes onto the GPU and draws them per eye (mono or one of the stereo
// modes), with eye-dome lighting. The viewer container embeds it in the
// widget tree. GUI thread only; GL work happens only while the window's
// context is valid and current.
class PointCloudGLWidget : public QOpenGLWindow, public QOpenGLFunctions_3_3_Core, public LodViewport
{
    Q_OBJECT

public:
    static constexpr double kRecenterDistance = 100000.0;
    static constexpr int kEdlMaxFailures = 6;

    explicit PointCloudGLWidget();
    ~PointCloudGLWidget() override;

    // --- LodViewport
    Camera& GetCamera() override { return m_Camera; }
    int ViewportWidth() const override { return width(); }
    int ViewportHeight() const override { return height(); }
    Vec3d ReferenceOrigin() const override { return m_ReferenceOrigin; }
    bool CanAcceptUpload() const override;
    void UploadNodeMesh(const std::string& cloudId, const std::string& nodeName, NodeMeshDataPtr mesh) override;
    void QueueNodeUpload(const std::string& nodeKey, NodeMeshDataPtr mesh) override;
    void ReleaseNodeBuffers(const std::string& cloudId, const std::string& nodeName) override;
    void ReleaseNodeBuffersByKey(const std::string& nodeKey) override;
    void ReleaseCloudNodeBuffers(const std::string& cloudId) override;
    void ReleaseAllNodeBuffers() override;

    // --- Accessors
    const Camera& GetCamera() const { return m_Camera; }
    int GetCloudColorMode(const std::string& cloudId) const;
    bool GetCloudElevationRange(const std::string& cloudId, double& minZ, double& maxZ) const;
    float GetFrameTimeStats() const;
    int GetStereoMode() const { return m_StereoMode; }
    QString GetGraphicsDescription() const;
    bool IsOrthographic() const { return m_Camera.IsOrthographic(); }
    bool IsReferenceOriginSet() const { return m_ReferenceOriginSet; }
    // The target exists and the composite can shade it; otherwise the scene
    // is drawn straight into the frame's framebuffer.
    bool IsEdlActive() const
    {
        return m_EdlEnabled && m_Edl.framebuffer != 0 && m_Programs[size_t(ProgramId::Edl)].id != 0;
    }
    bool IsEdlDisabled() const { return m_EdlDisabled; }
    // False while the camera holds NaN or infinite values: such a camera is
    // not drawn with and selects no nodes.
    bool CameraIsFinite() const;
    // True once initializeGL found a usable OpenGL 3.3 core context.
    bool IsGlReady() const { return m_GlReady; }
    bool CircleSplatsSupported() const { return m_CirclesSupported; }
    size_t PendingUploadCount() const { return m_PendingUploadCount; }
    // False when node uploads run on the viewport's own context.
    bool IsUploadWorkerReady() const { return UploadWorkerReady(); }
    size_t DrawnNodeCount() const { return m_NodeDrawList.size(); }
    size_t RecycledBufferCount() const;
    // Points of the adopted (drawable) nodes.
    uint64_t ResidentPointCount() const;

    // --- Scene settings: clouds
    void SetCloudVisible(const std::string& cloudId, bool visible);
    void SetCloudColorMode(const std::string& cloudId, int mode);
    void SetColorHandler(int handlerIndex);
    void SetCloudLayerColor(const std::string& cloudId, const QColor& color);
    void SetCloudElevationRange(const std::string& cloudId, double minZ, double maxZ);
    void SetClassificationVisibility(const std::bitset<256>& visible);
    void SetClassificationColors(const std::array<QColor, 256>& colors);
    void SetReferenceOrigin(double x, double y, double z);
    void RegisterSnapCloud(LodRenderManagerGL* manager);

    // --- Scene settings: appearance
    void SetPointSizeFloat(float size);
    void SetPointSizingMode(int mode);
    void SetQualityMode(int mode);
    void SetOpacity(float opacity);
    void SetBackgroundMode(int mode);
    void SetBenchmarkMode(bool enabled);
    void SetVSyncEnabled(bool enabled);
    void SetEdlEnabled(bool enabled);
    void SetEdlRadius(float radius);
    void SetEdlStrength(float strength);

    // --- Scene settings: camera and stereo
    void SetFieldOfView(int degrees);
    void SetProjectionOrthographic(bool ortho);
    void SetStereoEyeAngle(float degrees);
    void SetStereoMode(int mode);
    void SetNavigationMode(int mode);
    void NotifyCameraChanged();

    // Coloured line segments (pairs of vertices, relative to the reference
    // origin) of the level-of-detail node boxes; empty hides them.
    void SetOctreeBoxLines(std::vector<float> positions, std::vector<float> colors);

    // A still of the next mono frame; false with error set when none could
    // be taken.
    bool CaptureViewport(bool hideGeometry, ViewportCapture& out, QString& error);

    // --- Gaussian splats (PointCloudGLWidgetSplats.cpp). A cloud in colour
    // mode Splats is drawn by the splat renderer once it holds the cloud's
    // splats, and as points otherwise (no renderer on this GPU, an empty set,
    // a set the driver could not store).
    void SetCloudSplats(const std::string& cloudId, std::shared_ptr<const SplatSet> splats);
    bool HasSplatCloud(const std::string& cloudId) const;
    void RemoveSplatCloud(const std::string& cloudId);
    bool HasSplatRenderer() const { return m_SplatRenderer != nullptr; }

    // --- Stereo cursor and raw input (PointCloudGLWidgetRawInput.cpp)
    StereoCursorZ& GetStereoCursorZ() { return m_StereoCursorZ; }
    // The virtual stereo cursor in widget pixels; meaningful while active.
    QPointF VirtualCursorPosition() const { return m_VirtualCursor; }
    bool IsVirtualCursorActive() const { return m_VirtualCursorActive; }
    // True once raw motion moved the stereo cursor since stereo was entered.
    bool IsRawCursorInUse() const { return m_RawMotionSeen; }
    double PrimaryMouseSensitivity() const { return m_PrimaryMouseSensitivity; }
    qint64 LastTrackballMotionMs() const { return m_LastTrackballMotionMs; }

public slots:
    void MarkTrackballMotion();
    void OnPrimaryMouseDelta(int dx, int dy);
    void OnTrackballStereoDelta();
    void SetPrimaryMouseSensitivity(double pixelsPerCount);
    void SetPrimaryMouseRawInput(bool enabled);
    void SetHideOsCursorInStereo(bool enabled);
    void SetPrimaryMouseAssigned(bool assigned);

signals:
    void EdlUnavailable();
    void CameraChanged();
    void CloudFirstUpload(std::string cloudId, bool hasClassification);
    void PointPicked(float x, float y, float z);
    void MouseWorldCoordinates(double x, double y, double z, QString zSource);
    void MouseWorldCoordinatesCleared();
    void FocalPointAxisVisibilityChanged(bool visible);
    void StereoModeChanged(int mode);
    void CircleSplatSupportProbed(bool supported);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    using MatrixProvider = std::function<void(double, double, double, float[16])>;

    struct NodeGpuBuffers {
        GLuint vertexArray = 0;
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint classBuffer = 0;
        uint32_t pointCount = 0;
        std::string cloudId;
    };
    struct EdlTarget {
        GLuint framebuffer = 0;
        GLuint colorTexture = 0;
        GLuint depthTexture = 0;
        GLuint quadArray = 0;
        GLuint quadBuffer = 0;
        int width = 0;
        int height = 0;
    };
    struct StereoTarget {
        GLuint framebuffer = 0;
        GLuint leftTexture = 0;
        GLuint rightTexture = 0;
        GLuint depthStencil = 0;
        GLuint quadArray = 0;
        GLuint quadBuffer = 0;
        int width = 0;
        int height = 0;
    };
    // A rectangle of the bound framebuffer in its pixels, origin bottom left.
    struct EyeRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Programs (PointCloudGLWidgetPrograms.cpp)
    GLuint CompileShader(GLenum stage, const char* source);
    GLuint LinkProgram(const char* vertex, const char* fragment);
    GLuint LinkProgramWithGeometry(const char* vertex, const char* geometry, const char* fragment);
    void BuildPrograms();
    void UploadClassMask();
    void ProbePointCoord();
    void DeletePrograms();
    void CreateScreenQuad(GLuint& vertexArray, GLuint& buffer);
    // Draws a screen quad with two textures on units 0 and 1, depth test
    // off; the caller has made the program current and set its uniforms.
    void DrawTexturedQuad(GLuint quadArray, GLuint texture0, GLuint texture1);

    // Render targets (PointCloudGLWidgetTargets.cpp)
    void EnsureEdlTarget(int width, int height);
    void ReleaseEdlTarget();
    void EnsureStereoTarget(int width, int height);
    void ReleaseStereoTarget();
    GLuint CreateColorTexture(int width, int height);
    void OnEdlRetryTimeout();

    // The frame (PointCloudGLWidgetFrame.cpp)
    void DrawStereo(int deviceWidth, int deviceHeight);
    void DrawEye(int eye, GLuint framebuffer, EyeRect rect);
    void DrawQuadBufferEyes(int deviceWidth, int deviceHeight);
    void ComputeEyeViewProjection(int eye, double originX, double originY, double originZ, float out[16]) const;
    void UpdateCameraSnapshot();
    void RecenterReferenceOriginIfFar();
    void OnCameraSettleTimeout();

    // The per-eye scene pass (PointCloudGLWidgetScenePass.cpp)
    void RenderEye(const float viewProj[16], GLuint framebuffer, EyeRect rect);
    void RenderBackground();
    void RenderPointNodes(const float viewProj[16]);
    void RenderOctreeBoxes(const float viewProj[16]);
    void CompositeEdl();
    // Empty until vector and overlay geometry exist: the passes that draw
    // after the scene.
    void RenderOverlayPasses(const float viewProj[16]);

    // Node buffers (PointCloudGLWidgetNodeBuffers.cpp)
    void OnUploadCompleted(const GLUploadWorker::Result& result);
    bool UploadWorkerReady() const;
    GLuint CreateNodeVertexArray(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer);
    void UploadSynchronously(const std::string& key, const std::vector<float>& positions,
                             const std::vector<float>& colors, const std::vector<uint8_t>& classes);
    void DeleteNodeBuffers(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer);
    void RecycleNodeRecord(const NodeGpuBuffers& record, NodeBufferCapacity capacity);
    void RebuildNodeDrawList();
    void RecolorCloud(const std::string& cloudId);
    void RecolorAllClouds();
    void RebuildRelativeGeometry();
    void ReleaseRecycledBuffers();
    std::vector<float> ComputeColors(const std::string& cloudId, const NodeMeshData& mesh) const;

    // Capture (PointCloudGLWidgetCapture.cpp)
    void GrabCaptureFrame(int width, int height);

    // Splats (PointCloudGLWidgetSplats.cpp)
    void CreateSplatRenderer();
    // Frees the renderer's GL objects and the renderer; the context must be
    // current.
    void ReleaseSplatRenderer();
    bool DrawsCloudAsSplats(const std::string& cloudId) const;
    void RenderSplats();
    void RenderSplatDepth();

    // Stereo cursor and raw input (PointCloudGLWidgetRawInput.cpp)
    void EnterVirtualCursor();
    void LeaveVirtualCursor();
    void ShowSystemCursor(bool show);
    bool RawStereoInputApplies() const;
    QPoint ClampedVirtualCursor() const;
    void SynthesizeMouseMove();
    void WarpSystemCursor();

    // Runs work with the context current, when there is a usable one.
    bool WithContext(const std::function<void()>& work);

    // 1. Camera and navigation
    Camera m_Camera;
    int m_NavigationMode = 2;
    std::array<double, 13> m_CameraSnapshot{};
    bool m_CameraMoving = false;
    QTimer* m_CameraSettleTimer = nullptr;
    QPointF m_LastMousePos;
    Qt::MouseButton m_DragButton = Qt::NoButton;

    // 2. Rendering settings
    float m_PointSize = 2.0f;
    int m_PointSizingMode = 0;
    int m_QualityMode = 0;
    float m_Opacity = 1.0f;
    int m_BackgroundMode = 0;
    std::array<float, 3> m_ClearColor{0.1f, 0.1f, 0.1f};
    bool m_EdlEnabled = true;
    float m_EdlRadius = 2.0f;
    float m_EdlStrength = 7.0f;
    int m_EdlFailures = 0;
    bool m_EdlRetryPending = false;
    bool m_EdlDisabled = false;
    EdlTarget m_Edl;
    bool m_BenchmarkMode = false;
    bool m_VSyncEnabled = false;
    bool m_CirclesSupported = true;
    QString m_GlVendor;
    QString m_GlRenderer;
    QElapsedTimer m_FrameClock;
    FrameTimeStats m_FrameStats{1'000'000'000};

    // 3. Clouds
    std::unordered_map<std::string, NodeGpuBuffers> m_NodeBuffers;
    std::vector<const NodeGpuBuffers*> m_NodeDrawList;
    std::unordered_map<std::string, NodeMeshDataPtr> m_NodeMeshes;
    std::unordered_map<std::string, NodeBufferCapacity> m_NodeBufferCapacity;
    std::unordered_set<std::string> m_PendingUploads;
    size_t m_PendingUploadCount = 0;
    std::unordered_map<std::string, int> m_UploadsInFlight; // requests per key not answered yet
    std::unique_ptr<GLUploadWorker> m_UploadWorker;
    NodeBufferRecycler m_RecycledBuffers;
    bool m_WarnedSynchronousUploads = false;
    std::unordered_set<std::string> m_HiddenClouds;
    std::unordered_map<std::string, int> m_CloudColorModes;
    std::unordered_map<std::string, QColor> m_CloudLayerColors;
    std::unordered_map<std::string, std::pair<double, double>> m_CloudElevationRanges;
    std::bitset<256> m_VisibleClasses;
    std::array<QColor, 256> m_ClassPalette;
    std::vector<LodRenderManagerGL*> m_SnapClouds;
    Vec3d m_ReferenceOrigin;
    bool m_ReferenceOriginSet = false;
    std::unordered_map<std::string, Vec3d> m_CloudOrigins;
    std::unordered_set<std::string> m_FirstUploadClouds;

    // Octree node boxes
    GLuint m_BoxArray = 0;
    GLuint m_BoxBuffers[2] = {0, 0};
    GLsizei m_BoxVertexCount = 0;

    // Gaussian splats: null without a usable GL context or when the
    // renderer's programs do not build here.
    std::unique_ptr<SplatRenderer> m_SplatRenderer;
    QMetaObject::Connection m_ContextLossConnection;
    // Clip boxes of the enabled fences; splats and points outside all of
    // them are not drawn.
    std::vector<FenceClipBox> m_FenceClipBoxes;

    // 6. Stereo cursor height, moved by the trackball.
    StereoCursorZ m_StereoCursorZ;

    // 7. Stereo
    int m_StereoMode = 0;
    float m_StereoEyeAngle = 6.0f;
    StereoTarget m_Stereo;
    bool m_WarnedNoStereoBuffers = false;
    bool m_WarnedBadCamera = false;
    // Virtual stereo cursor, driven by the primary mouse's raw motion.
    QPointF m_VirtualCursor;
    bool m_VirtualCursorActive = false;
    bool m_PrimaryMouseRawInput = true;
    bool m_PrimaryMouseAssigned = false;
    double m_PrimaryMouseSensitivity = 1.0;
    bool m_RawMotionSeen = false;
    bool m_HideOsCursorInStereo = true;
    bool m_SystemCursorHidden = false;
    QCursor m_SavedCursor;
    qint64 m_LastTrackballMotionMs = 0;
    // Set while a synthesized move runs through mouseMoveEvent.
    bool m_SynthesizedMove = false;

    // 11. Capture
    bool m_CaptureRequested = false;
    bool m_CaptureHideGeometry = false;
    bool m_CaptureGrabbed = false;
    ViewportCapture m_Capture;

    // Frame and GL state
    bool m_GlReady = false;
    bool m_ScreenHeightDirty = true;
    ProgramSet m_Programs;
    GLuint m_BackgroundArray = 0;
    GLuint m_BackgroundBuffer = 0;
    MatrixProvider m_MatrixProvider;
    bool m_PaintedSinceBenchmark = false;
};

} // namespace korvane
