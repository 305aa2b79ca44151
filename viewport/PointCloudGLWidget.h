#pragma once

#include "core/Camera.h"
#include "core/ProfileBand.h"
#include "core/SnapElementMask.h"
#include "octree/LodViewport.h"
#include "viewport/FrameTimeStats.h"
#include "viewport/GLUploadWorker.h"
#include "viewport/GlPrograms.h"
#include "viewport/EdgeOverlay.h"
#include "viewport/FenceClipBox.h"
#include "viewport/NodeBufferRecycler.h"
#include "viewport/OverlayBuffer.h"
#include "viewport/OverlayLayout.h"
#include "viewport/OrthoTiles.h"
#include "octree/OrthoTileLoader.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/StereoCursorZ.h"
#include "viewport/StereoSnapState.h"
#include "viewport/VectorLayerBuild.h"
#include "viewport/ViewportCapture.h"
#include "viewport/ViewportInteraction.h"

#include <QColor>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWindow>
#include <QPoint>
#include <QVariantMap>

#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QTimer;

namespace korvane {

class LayerTable;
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
    bool UploadsInBackground() const override { return UploadWorkerReady(); }
    void UploadNodeMesh(const std::string& cloudId, const std::string& nodeName, NodeMeshDataPtr mesh) override;
    void QueueNodeUpload(const std::string& nodeKey, NodeMeshDataPtr mesh) override;
    void ReleaseNodeBuffers(const std::string& cloudId, std::span<const OctreeNode* const> nodes) override;
    void ReleaseNodeBuffers(const std::string& cloudId, const std::string& nodeName);
    void ReleaseNodeBuffersByKey(const std::string& nodeKey);
    void ReleaseCloudNodeBuffers(const std::string& cloudId) override;
    void ReleaseAllNodeBuffers() override;

    // --- Accessors
    const Camera& GetCamera() const { return m_Camera; }
    int GetCloudColorMode(const std::string& cloudId) const;
    // The flat colour of mode 10; invalid when none was given.
    QColor GetCloudLayerColor(const std::string& cloudId) const;
    bool GetCloudElevationRange(const std::string& cloudId, double& minZ, double& maxZ) const;
    const std::bitset<256>& GetClassificationVisibility() const { return m_VisibleClasses; }
    const std::array<QColor, 256>& GetClassificationColors() const { return m_ClassPalette; }
    // 0 pan (Left/Right strafe), 1 steer (Left/Right turn about the focal point).
    int GetArrowKeyMode() const { return m_ArrowKeyMode; }
    void SetArrowKeyMode(int mode) { m_ArrowKeyMode = mode == 1 ? 1 : 0; }
    float GetFrameTimeStats() const;
    int GetStereoMode() const { return m_StereoMode; }
    QString GetGraphicsDescription() const;
    bool IsOrthographic() const { return m_Camera.IsOrthographic(); }
    bool IsReferenceOriginSet() const { return m_ReferenceOriginSet; }
    // What the cloud's nodes are stored relative to; none before its first node.
    std::optional<Vec3d> CloudOrigin(const std::string& cloudId) const;
    // The target exists and the composite can shade it; otherwise the scene
    // is drawn straight into the frame's framebuffer.
    bool IsEdlActive() const
    {
        return m_EdlEnabled && m_Edl.framebuffer != 0 && m_Programs[size_t(ProgramId::Edl)].id != 0;
    }
    bool IsEdlDisabled() const { return m_EdlDisabled; }
    // Where the last frame's depth is: a target kept while shading is off
    // holds an old frame.
    GLuint SceneDepthFramebuffer() const { return IsEdlActive() ? m_Edl.framebuffer : defaultFramebufferObject(); }
    // False while the camera holds NaN or infinite values: such a camera is
    // not drawn with and selects no nodes.
    bool CameraIsFinite() const;
    // True once initializeGL found a usable OpenGL 3.3 core context.
    bool IsGlReady() const { return m_GlReady; }
    bool CircleSplatsSupported() const { return m_CirclesSupported; }
    size_t PendingUploadCount() const { return m_PendingUploadCount; }
    // False when node uploads run on the viewport's own context.
    bool IsUploadWorkerReady() const { return UploadWorkerReady(); }
    // The upload thread itself, for diagnostics and tests; null before the
    // first frame or without one.
    GLUploadWorker* UploadWorker() const { return m_UploadWorker.get(); }
    // Large objects (vector files, splat sets) being made on the upload
    // thread and not adopted yet.
    size_t ObjectsInFlight() const { return m_ObjectsInFlight.size(); }
    size_t DrawnNodeCount() const { return NodeDrawList().size(); }
    size_t RecycledBufferCount() const;
    // Uploads of the overlays kept between frames (fences, markers, guides,
    // previews, the edge overlay) since the window was created.
    uint64_t OverlayUploadCount() const { return m_OverlayUploads; }
    // Points of the adopted (drawable) nodes.
    uint64_t ResidentPointCount() const;

    // --- Scene settings: clouds
    void SetCloudVisible(const std::string& cloudId, bool visible);
    bool IsCloudHidden(const std::string& cloudId) const { return m_HiddenClouds.contains(cloudId); }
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
    float PointSizeFloat() const { return m_PointSize; }
    float Opacity() const { return m_Opacity; }

    // --- Scene settings: camera and stereo
    void SetFieldOfView(int degrees);
    void SetProjectionOrthographic(bool ortho);
    void SetStereoEyeAngle(float degrees);
    float StereoEyeAngle() const { return m_StereoEyeAngle; }
    void SetStereoMode(int mode);
    // The operator sets the cursor height; only in stereo.
    void SetStereoZControl(bool enabled);
    bool IsStereoZControl() const { return m_StereoSnap.ZControl(); }
    void SetNavigationMode(int mode);
    void NotifyCameraChanged();

    // Coloured line segments (pairs of vertices, relative to the reference
    // origin) of the level-of-detail node boxes; empty hides them.
    void SetOctreeNodeBoxLines(std::vector<float> positions, std::vector<float> colors);

    // A still of the next mono frame; false with error set when none could
    // be taken.
    bool CaptureViewport(bool hideGeometry, ViewportCapture& out, QString& error);


    // --- Vector layers
    // Builds or replaces the buffers of one loaded vector file; does not
    // repaint. From the worker threshold on, the build runs on a worker, its
    // buffers are made on the upload thread, and the file's earlier record
    // stays drawn until LineGeometryReady; the newest call for a file wins.
    void SetLineGeometry(const std::string& cloudId, const LineGeometry& geometry);
    bool IsLineGeometryPending(const std::string& cloudId) const;
    size_t PendingLineGeometryBuilds() const { return m_PendingLineBuilds.size(); }
    // Vertex count from which a file is built on a worker (default 5000).
    void SetLineGeometryWorkerThreshold(size_t vertices);
    void RemoveLineGeometry(const std::string& cloudId, bool quiet);
    // The drawn features not yet written; both must outlive their use here.
    void SetVectorLayers(const PendingEdits* edits, const LayerTable* layers);
    // Vertices of the drawn features not yet written, as last uploaded.
    int PendingLayerVertexCount() const { return m_VectorLayerBuffers.vertexCount; }
    void SetHiddenLayers(const std::unordered_set<int>& codes);
    const std::unordered_set<int>& HiddenLayers() const { return m_HiddenLayerCodes; }
    // Rewrites one vertex in place during a vertex drag; the caller repaints.
    void MoveLineVertex(const std::string& shapeSetId, int polylineIndex, int vertexIndex, double x, double y,
                        double z);
    bool HasLineGeometry(const std::string& cloudId) const { return m_LineGeometries.contains(cloudId); }
    size_t LineSegmentCount(const std::string& cloudId) const;
    // The geometry drawn for a file, vertex moves included, without the
    // records' attributes; null while none is installed.
    const LineGeometry* InstalledLineGeometry(const std::string& cloudId) const;

    // --- Vector appearance and selection
    void SetLineWidth(float pixels);
    void SetPointRadius(float pixels);
    void SetVertexRadius(float pixels);
    void SetDrawingColor(const QColor& color);
    void SetPolygonFill(bool fill, float opacity);
    float LineWidth() const { return m_LineWidth; }
    float PointRadius() const { return m_PointRadius; }
    float VertexRadius() const { return m_VertexRadius; }
    bool PolygonFillEnabled() const { return m_PolygonFill; }
    float PolygonFillOpacity() const { return m_FillOpacity; }
    // The fence outlines as last handed over.
    const std::vector<FenceDisplay>& Fences() const { return m_Fences; }
    void SetSelectedPolyline(const std::string& shapeSetId, int polylineIndex);
    void SetSelectionBlink(bool enabled);
    // Pulses the highlight again from its start; nothing without a selection.
    void RestartSelectionBlink();
    void SetEditTargetFeature(const std::string& shapeSetId, int polylineIndex);
    void SetEditTargetVertex(const std::string& shapeSetId, int polylineIndex, int vertexIndex);
    void ClearEditTarget();
    // The record or vertex that snapping leaves out while it is edited.
    const SnapEditTarget& EditTarget() const { return m_EditTarget; }
    // A cloud with a marker set is drawn as its markers: its nodes leave the
    // draw list. An empty set removes the markers and gives the points back.
    void SetGcpMarkers(const std::string& cloudId, std::vector<double> xyz, const QColor& color, int sizePx,
                       int shape);
    void SetGcpStyle(const std::string& cloudId, const QColor& color, int sizePx, int shape);
    struct GcpGlyphStyle {
        QColor color;
        int sizePx = 0;
        int shape = 0;
    };
    // How a file's control-point markers are drawn; none without markers.
    std::optional<GcpGlyphStyle> GcpMarkerStyle(const std::string& cloudId) const;
    void SetTransformPivot(double x, double y, double z);
    void ClearTransformPivot();
    // While on, the wheel scales the pending record transform
    // (TransformWheel) instead of zooming.
    void SetWheelScaleMode(bool on) { m_ScaleArmed = on; }
    bool IsWheelScaleMode() const { return m_ScaleArmed; }
    // While on, a left drag turns the pending record transform
    // (TransformRotateDragged) instead of the camera, and its release reports
    // a pivot click or the end of the drag.
    void SetRotateDragMode(bool on) { m_RotateArmed = on; }
    bool IsRotateDragMode() const { return m_RotateArmed; }
    void SetFocalPointAxisVisible(bool visible);
    void SetToolCursorOverlay(bool visible, float value);
    void SetMouseCursorGlyph(int kind, const QColor& color);
    int MouseCursorGlyph() const { return m_CursorGlyph; }
    const QColor& MouseCursorColor() const { return m_CursorGlyphColor; }
    // The pulses of the selection and of the markers are running.
    bool IsSelectionBlinkRunning() const;
    bool IsMarkerAnimationRunning() const;

    // --- Overlays
    void SetFenceClip(std::vector<FenceClipBox> boxes);
    void SetFences(std::vector<FenceDisplay> fences);
    void SetFenceAdjustMode(bool enabled);
    // While on, a left drag turns the selected fence about its centre
    // (FenceRotateDragged) instead of the camera.
    void SetFenceRotateMode(bool enabled);
    bool IsFenceRotateMode() const { return m_FenceRotate; }
    void SetChainStopMarkers(std::vector<double> points);
    void SetEdgeGuidePolyline(std::vector<double> points);
    const std::vector<double>& EdgeGuidePolyline() const { return m_EdgeGuide; }
    void SetEdgeDetectionOverlay(const EdgeDetectionOverlay& input);
    void SetEdgeProfileCirclesVisible(bool visible);
    void ClearEdgeDetectionOverlay();
    void SetPfpPreview(std::vector<double> markerPoints, std::vector<double> segmentVertices);

    // --- Snapping and the 3D cursor
    void SetSnapElementsMask(int mask);
    int SnapElementsMask() const { return m_SnapElements; }
    void SetSnapMode(int mode);
    int SnapMode() const { return m_SnapMode; }
    void SetSnapRadiusPx(int pixels);
    int SnapRadiusPx() const { return m_SnapRadius; }
    void SetPerpendicularSnapArmed(bool armed);
    bool IsPerpendicularSnapArmed() const { return m_PerpendicularSnapArmed; }
    void UnregisterSnapCloud(LodRenderManagerGL* manager);
    void ResetStuckStereoSnap();
    SnapResult UpdateSnap(int x, int y);
    bool GetCursor3D(double& x, double& y, double& z) const;
    Q_INVOKABLE bool IsCursor3DValid() const { return m_Cursor.valid; }
    const Cursor3D& Cursor() const { return m_Cursor; }
    const SnapDescription& LastSnapDescription() const { return m_SnapDescription; }
    void RefreshSnapAtCursor(Qt::KeyboardModifiers modifiers);
    QString DescribeState() const;
    static QString KeyToShortcutId(int key);
    // The single-key tools answer only a plain key (Shift allowed): Ctrl,
    // Alt or Meta make it another command.
    static bool IsPlainKey(Qt::KeyboardModifiers modifiers)
    {
        return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
    float LastHoverDepth() const { return m_HoverDepth; }

    // --- Picking
    bool WidgetToWorldRay(int x, int y, Vec3d& origin, Vec3d& direction) const;
    // Logical widget pixel of a world point; false behind the camera.
    bool ProjectToWidget(const Vec3d& world, QPointF& out) const;
    bool IntersectDrawingPlane(int xd, int yd, int deviceWidth, int deviceHeight, Vec3d& out) const;
    bool FindNearestCloudPoint(const Vec3d& point, double radius, Vec3d& out) const;
    bool TerrainZAt(double x, double y, double& z) const;
    bool PointInsideEnabledFences(const Vec3d& p) const;
    std::function<bool(const Vec3d&)> EnabledFenceTest() const;
    bool PickFenceHandle(const QPoint& press);
    void DragFenceHandle(int x, int y);
    void DragFenceRotation(int x, int y);

    // --- Painter overlay
    struct AttributeLabel {
        Vec3d position;
        QPoint offset;
        QColor color;
        QString text; // lines separated by '\n'
    };
    void SetAttributeLabels(std::vector<AttributeLabel> labels);
    const std::vector<AttributeLabel>& AttributeLabels() const { return m_AttributeLabels; }
    void SetLabelTextSize(int size);
    void SetHighlightedVertexMarker(double x, double y, double z);
    void ClearHighlightedVertexMarker();
    // Why a left press and release of the armed drawing tool added no
    // vertex: nothing under the pointer to place it on (no cloud point, line
    // or terrain), or the button was held too long for a click though the
    // pointer stayed.
    enum class DrawingClickRefusal : int { NothingUnderPointer = 0, HeldTooLong = 1 };
    Q_ENUM(DrawingClickRefusal)

    void ShowViewportMessage(const QString& text, int kind);
    void ClearViewportMessage();
    void SetBannerText(const QString& text);
    void SetBusyMessage(bool visible, const QString& text);
    void SetRecordingIndicator(bool recording, bool recorderDockVisible);
    // A message is visible from 90 ms after it was asked for until its time
    // on the window's clock is over, whether or not a frame was painted since.
    bool IsViewportMessageVisible() const;
    QString ViewportMessageText() const;
    const QString& BannerText() const { return m_BannerText; }
    // Where the message, banner and busy boxes are drawn at the current size.
    OverlayBoxes ViewportOverlayBoxes() const;
    int ViewportMessageKind() const { return m_MessageKind; }
    bool IsBusyMessageVisible() const { return m_Busy; }

    // --- Orthophotos
    // Shows a placed tiled image at height z: its overview at once, native
    // tiles read on a thread of its own as the view comes close.
    void SetCloudOrthoTiles(const std::string& cloudId, const std::string& tiffPath,
                            const OrthoGeoreference& georeference, const std::vector<uint8_t>& overviewPixels,
                            int overviewWidth, int overviewHeight, double z);
    void RemoveCloudOrtho(const std::string& cloudId);
    void SetCloudOrthoZ(const std::string& cloudId, double z);
    // An orthophoto's opacity, clamped to 0..1; other clouds have none.
    void SetCloudOpacity(const std::string& cloudId, float opacity);
    float CloudOpacity(const std::string& cloudId) const;
    // The boxes of the shown vector files and of the shown orthophotos at
    // their display height, which the clipping planes must hold besides the
    // clouds.
    std::vector<BoundingBox> VectorAndOrthoBounds() const;
    bool HasOrthophoto(const std::string& cloudId) const { return m_Orthophotos.contains(cloudId); }
    size_t OrthoTileTextureCount(const std::string& cloudId) const;
    size_t PendingOrthoTileCount() const { return m_PendingOrthoTiles.size(); }
    // Tile textures made since the window was created.
    uint64_t OrthoTilesUploaded() const { return m_OrthoTilesUploaded; }
    static constexpr size_t kOrthoTileBudget = 512;
    static constexpr int kOrthoTilesPerFrame = 4;

    // --- Drawing, modes and profile band
    PolylineDrawingTool* DrawingTool() const { return m_DrawingTool.get(); }
    int AppMode() const { return m_AppMode; }
    void EnterEditingMode();
    // Back to View mode, as the Space key switches; a drawing in progress is
    // dropped.
    void LeaveEditingMode();
    // True while EnterEditingMode reports its change of mode.
    bool IsEditingModeChangeFromProgram() const { return m_ModeChangeFromProgram; }
    void SetProfileToolArmed(bool armed);
    void SetProfileBandWidth(double width);
    void ClearProfileBand();
    void AbortProfileBandDefinition();
    const ProfileBand& GetProfileBand() const { return m_ProfileBand; }
    int ProfileBandState() const { return m_ProfileBandState; }
    void SetPfpPickMode(bool enabled) { m_PfpPickMode = enabled; }
    bool IsPfpPickMode() const { return m_PfpPickMode; }
    int NavigationMode() const { return m_NavigationMode; }
    double ArrowSpeed() const { return m_ArrowSpeed; }
    bool IsFocalPointAxisVisible() const { return m_FocalAxisVisible; }
    bool ComputePerpendicularGuide(Vec3d& a, Vec3d& b) const;

public slots:
    void SetCursorFromReplay(QVariantMap rec);
    void SetStereoCursorZFromReplay(double z);
    void ArrowKeyNavigationTick();

    // --- Gaussian splats (PointCloudGLWidgetSplats.cpp). A cloud in colour
    // mode Splats is drawn by the splat renderer once it holds the cloud's
    // splats, and as points otherwise (no renderer on this GPU, an empty set,
    // a set the driver could not store).
    // With the upload thread running, the set is staged there and adopted
    // on a later event-loop turn (the cloud's earlier splats stay drawn
    // meanwhile); the newest call for a cloud wins.
    void SetCloudSplats(const std::string& cloudId, std::shared_ptr<const SplatSet> splats);
    bool HasSplatCloud(const std::string& cloudId) const;
    bool IsSplatCloudPending(const std::string& cloudId) const { return m_PendingSplats.contains(cloudId); }
    void RemoveSplatCloud(const std::string& cloudId);
    bool HasSplatRenderer() const { return m_SplatRenderer != nullptr; }
    // Splats the last frame drew (0 before a cloud's first sort is done).
    std::uint64_t LastDrawnSplats() const;

    // --- Stereo cursor and raw input (PointCloudGLWidgetRawInput.cpp)
    StereoCursorZ& GetStereoCursorZ() { return m_StereoCursorZ; }
    // The virtual stereo cursor in widget pixels; meaningful while active.
    QPointF VirtualCursorPosition() const { return m_VirtualCursor; }
    bool IsVirtualCursorActive() const { return m_VirtualCursorActive; }
    // True once raw motion moved the stereo cursor since stereo was entered.
    bool IsRawCursorInUse() const { return m_RawMotionSeen; }
    double PrimaryMouseSensitivity() const { return m_PrimaryMouseSensitivity; }
    qint64 LastTrackballMotionMs() const { return m_LastTrackballMotionMs; }
    // The input time windows (trackball hold, trace throttles) read this
    // clock in milliseconds; tests step one by hand, so a loaded machine
    // cannot stretch a window.
    void SetMillisecondClock(std::function<qint64()> clock) { m_Now = std::move(clock); }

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
    // A file's buffers built on a worker are installed; a repaint is on its way.
    void LineGeometryReady(std::string cloudId);
    void PointPicked(float x, float y, float z);
    void MouseWorldCoordinates(double x, double y, double z, QString zSource);
    void MouseWorldCoordinatesCleared();
    void FocalPointAxisVisibilityChanged(bool visible);
    void StereoModeChanged(int mode);
    void CircleSplatSupportProbed(bool supported);
    void EscapePressed();
    void KeyPressedDebug(int key, int modifiers, bool isAutoRepeat);
    void EditingShortcutTriggered(QString id);
    void SelectShortcutTriggered(QString id);
    void AppModeChanged(int mode);
    void TransformCommitRequested();
    void TransformWheel(double delta);
    void TransformRotateDragged(QPoint widgetPos);
    void TransformRotateFinished();
    void TransformRotatePivotClicked();
    void MouseMovedInWidget(QPoint widgetPos);
    void LeftClickedInViewport(QPoint widgetPos);
    void LeftDoubleClickedInViewport();
    void ContextMenuRequestedInViewport(QPoint widgetPos);
    void RightClickIgnoredByDrawingTool();
    // A left press and release of the armed drawing tool that added no
    // vertex, and why.
    void DrawingClickRefused(korvane::PointCloudGLWidget::DrawingClickRefusal why);
    void ProfileSkyClickRejected();
    void PolygonFromPolylinesClicked(QPoint widgetPos);
    void ConformingSnapVertexPlaced(korvane::SnapEdgeRef edge);
    void FenceHandleDragged(std::string id, bool topRing, std::array<double, 8> footprint, double ringZ);
    void FenceRotateDragged(std::string id, std::array<double, 8> footprint);
    void FencePlaneDragFinished(std::string id);
    void StereoSnapMomentaryChanged(int activeBits);
    void StereoZControlChanged(bool enabled);
    void ViewportEntered();
    void ProfileBandChanged(korvane::ProfileBand band);
    void ProfileBandDefined(korvane::ProfileBand band);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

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
    // The vector, marker, rubber-band and cursor passes drawn over the
    // scene, in their fixed order.
    void RenderOverlayPasses(const float viewProj[16]);

    // Objects made on the upload thread (PointCloudGLWidgetMadeObjects.cpp).
    // `adopt` runs here with the context current once the objects' fence is
    // passed (made false when the upload thread failed to make them); when
    // this window goes first, `discard` frees them instead.
    struct MadeObjectsHandlers {
        std::function<void(bool made)> adopt;
        std::function<void()> discard;
    };
    void MakeObjectsOnUploadThread(GLUploadWorker::MakeObjects make, MadeObjectsHandlers handlers);
    void OnObjectsMade(const GLUploadWorker::MadeObjects& result);
    void DiscardObjectsInFlight();

    // Node buffers (PointCloudGLWidgetNodeBuffers.cpp)
    void OnUploadCompleted(const GLUploadWorker::Result& result);
    bool UploadWorkerReady() const;
    GLuint CreateNodeVertexArray(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer);
    void UploadSynchronously(const std::string& key, const std::vector<float>& positions,
                             const std::vector<float>& colors, const std::vector<uint8_t>& classes);
    void DeleteNodeBuffers(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer);
    void DeleteNodeBufferList(std::vector<GLuint> buffers);
    void RecycleNodeRecord(const NodeGpuBuffers& record, NodeBufferCapacity capacity);
    // Releasing in two steps, so that many nodes released together cost one
    // context switch and one deletion: each node's record is taken out of
    // the tables, then all of them are freed at once.
    using DetachedNodeBuffers = std::vector<std::pair<NodeGpuBuffers, NodeBufferCapacity>>;
    void DetachNodeBuffers(const std::string& nodeKey, DetachedNodeBuffers& detached);
    void FreeDetachedNodeBuffers(DetachedNodeBuffers& detached);
    // Marks the draw list out of date: it is rebuilt once when next read,
    // however many nodes came and went since (a camera change hands over
    // and releases hundreds).
    void InvalidateNodeDrawList();
    const std::vector<const NodeGpuBuffers*>& NodeDrawList() const;
    void RecolorCloud(const std::string& cloudId);
    void RecolorAllClouds();
    void RebuildRelativeGeometry();
    void ReleaseRecycledBuffers();
    NodeColoring ColoringOf(const std::string& cloudId) const;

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

    // Vector layers (PointCloudGLWidgetVectorLayers.cpp)
    struct LineGeometryGpu {
        GLuint vertexArray = 0;
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLsizei vertexCount = 0;
        std::vector<std::pair<GLint, GLsizei>> ranges;
        std::vector<std::uint8_t> closing; // see LineGeometryArrays
        std::vector<GLsizei> counts;
        std::vector<GLint> dotFirsts;
        std::vector<GLsizei> dotCounts;
        GLuint pointIndexBuffer = 0; // the vertex of each point marker
        GLsizei pointCount = 0;
        GLuint segmentArray = 0;
        GLuint segmentBuffer = 0;
        GLsizei segmentCount = 0;
        FillMesh fill;
        std::shared_ptr<LineGeometry> geometry;
        std::shared_ptr<std::vector<BoundingBox>> recordBoxes; // for snapping
    };
    struct VectorLayerBuffers {
        GLuint vertexArray = 0;
        GLuint positionBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint classBuffer = 0;
        GLsizei vertexCount = 0;
        std::vector<VectorDrawRange> lines;
        std::vector<VectorDrawRange> dots;
        std::vector<VectorDrawRange> points;
    };
    struct GcpMarkerSet {
        std::vector<double> xyz;
        QColor color;
        int size = 8;
        int shape = 0;
        OverlayBuffer buffer;
    };
    // A build on its way (PointCloudGLWidgetLineBuilds.cpp) and the vertex
    // moves made meanwhile, replayed on the result.
    struct PendingLineBuild {
        struct Move {
            int polyline = -1;
            int vertex = -1;
            Vec3d position;
        };
        // The arrived build and its buffers: made on the upload thread, or
        // filled here a slice per turn without one.
        struct Staged {
            LineGeometryBuild build;
            LineGeometryGpu record;
            size_t uploadedBytes = 0;
            bool onUploadThread = false; // its buffers are being made there
        };
        uint64_t generation = 0;
        std::vector<Move> moves;
        std::shared_ptr<Staged> staged;
    };
    // Builds on a worker the geometry that `geometry` gives there.
    void StartLineGeometryBuild(const std::string& cloudId, std::function<std::shared_ptr<LineGeometry>()> geometry);
    void OnLineGeometryBuilt(const std::string& cloudId, uint64_t generation, LineGeometryBuild build);
    void UploadLineGeometrySlice(const std::string& cloudId, uint64_t generation);
    void OnLineGeometryBuffersMade(const std::string& cloudId, uint64_t generation,
                                   const std::shared_ptr<PendingLineBuild::Staged>& staged, bool made);
    // Installs the staged record once its buffers hold their data.
    void FinishLineGeometryUpload(const std::string& cloudId);
    // GL objects of a record; with fill false their storage is only reserved.
    // The context must be current.
    void CreateLineGeometryObjects(LineGeometryGpu& record, const LineGeometryArrays& arrays, bool fill);
    // A record's buffers, made on whichever context is current; with fill
    // false their storage is only reserved.
    static void CreateLineGeometryBuffers(QOpenGLFunctions_3_3_Core& gl, LineGeometryGpu& record,
                                          const LineGeometryArrays& arrays, bool fill);
    // The vertex arrays over a record's buffers (they are not shared between
    // contexts); the context must be current.
    void CreateLineGeometryArrays(LineGeometryGpu& record);
    // Replaces the file's record; the context must be current.
    void InstallLineGeometry(const std::string& cloudId, LineGeometryGpu record, LineGeometryBuild build);
    void DropStagedUpload(PendingLineBuild& pending);
    void DropPendingLineBuild(const std::string& cloudId);
    void DeleteLineGeometryObjects(LineGeometryGpu& record);
    void UploadVectorLayers();
    void RebuildLineGeometryPositions(LineGeometryGpu& record);
    void DeleteFillMesh(FillMesh& fill);
    void DrawFillMesh(FillMesh& fill);

    // Vector and overlay passes (PointCloudGLWidgetVectorPasses.cpp)
    void RenderPolygonFills(const float viewProj[16]);
    void RenderLineGeometry(const float viewProj[16]);
    void RenderSelectionHighlight(const float viewProj[16]);
    void RenderEditedLayers(const float viewProj[16]);
    void RenderGcpMarkers(const float viewProj[16]);
    void RenderFences(const float viewProj[16]);
    void RebuildFenceBuffers();
    void RenderEdgeGuide(const float viewProj[16]);
    void RenderChainStopMarkers(const float viewProj[16]);
    void RenderProfileBandMarkers(const float viewProj[16]);
    // Returns the vertices drawn.
    int RenderEdgeOverlay();
    void RenderPfpPreview(const float viewProj[16]);
    void OnPfpPreviewBlinkTick();
    // Re-specifies an overlay's buffer when it changed; counts the uploads.
    void UploadOverlay(OverlayBuffer& buffer, const std::vector<float>& positions, const std::vector<float>& colors,
                       const Vec3d& origin);
    void ReleaseOverlayBuffers();
    // Streams positions (and colours) into a scratch array and draws them;
    // for what follows the mouse and changes every frame anyway.
    void DrawScratch(GLenum mode, const std::vector<float>& positions, const std::vector<float>& colors);
    // A wide-line program set up for this view with the given width.
    const GlProgram* UseLineProgram(ProgramId id, const float viewProj[16], float lineWidth, float alpha);
    const GlProgram* UseMarkerProgram(const float viewProj[16], float radius, int shape, bool outline);
    void SetConstantColor(float r, float g, float b);
    // Profile band and fence clip uniforms of the point pass: once per pass,
    // and per cloud for the cloud's own origin.
    void SetPointClipUniforms(const GlProgram& point);
    void SetPointCloudClipUniforms(const GlProgram& point, const Vec3d& origin);
    double PixelWorldSize(const Vec3d& at) const;

    // Rubber band and cursor aids (PointCloudGLWidgetRubberBand.cpp, PointCloudGLWidgetCursorAids.cpp)
    void RenderRubberBand(const float viewProj[16]);
    void RenderCursorPoint(const float viewProj[16]);
    void RenderCursorGlyph(const float viewProj[16]);
    void RenderToolCursorCircle(const float viewProj[16]);
    void RenderTransformPivot(const float viewProj[16]);
    void RenderFocalPointAxis(const float viewProj[16]);
    void RenderFocusFrame();
    // The 3D-cursor point or the highlighted vertex is shown: both pulse.
    bool MarkersAnimate() const;
    // The 3D cursor is drawn in Edit mode or stereo while the pointer is over the viewport.
    bool CursorGlyphDrawn() const;

    // Snapping and picking (PointCloudGLWidgetSnapping.cpp, PointCloudGLWidgetPicking.cpp)
    std::uint8_t EffectiveSnapMask() const;
    std::vector<VectorSnapSource> VisibleVectorSources() const;
    SnapDrawing DrawingSnapTargets() const;
    std::vector<SnapNode> SnapNodesOf(const LodRenderManagerGL& manager) const;
    bool SnapToTerrain(int xd, int yd, int deviceWidth, int deviceHeight, Vec3d& out);
    // Moves a terrain hit read from the depth buffer (pixel xd, yd of depth
    // `depth`, on the ray from rayStart along direction) onto the surface of
    // the drawn cloud points around it. False leaves the hit as it was read.
    bool SettleOnCloudPoints(int xd, int yd, float depth, const Vec3d& rayStart, const Vec3d& direction,
                             Vec3d& hit) const;
    // The drawn points of visible classes (inside the enabled fences) within
    // radius of centre, appended to out.
    void CloudPointsNear(const Vec3d& centre, double radius, std::vector<Vec3d>& out) const;
    std::vector<std::array<float, 4>> ReadDepthWindow(int xd, int yd, int deviceWidth, int deviceHeight, int radius);
    bool IntersectOrthoPlane(int xd, int yd, int deviceWidth, int deviceHeight, double z, double& x,
                             double& y) const;
    bool UnprojectPixel(double xd, double yd, double depth, int deviceWidth, int deviceHeight, Vec3d& out) const;
    // A pixel and its depth, as read from the depth target, back to the world
    // through the camera that drew that depth: between a camera change and
    // the next frame the current camera would put the old depths on new
    // rays. False when no frame of this window size has been drawn.
    bool UnprojectDrawnDepth(double xd, double yd, double depth, Vec3d& out) const;
    bool DrawnDepthMatches(int deviceWidth, int deviceHeight) const;
    bool SnapToPerpendicularGuide(int x, int y, Vec3d& out) const;
    float ReadHoverDepth(int xd, int yd);
    float ReadDepthAt(int xd, int yd);

    // Painter overlay (PointCloudGLWidgetTextOverlay.cpp)
    void RenderTextOverlay();
    qint64 MessageAgeMs() const;
    bool ProjectForOverlay(const Vec3d& world, QPointF& out) const;

    // Orthophotos (PointCloudGLWidgetOrthophotos.cpp)
    struct OrthophotoEntry {
        GLuint overview = 0;
        double minX = 0.0;
        double minY = 0.0;
        double maxX = 0.0;
        double maxY = 0.0;
        std::unique_ptr<OrthoTileLoader> loader;
        OrthoGeoreference georeference;
        std::string path;
        double z = 0.0;
        float opacity = 1.0f;
        std::unordered_map<uint64_t, GLuint> tiles;
        OrthoTileRecency recency{kOrthoTileBudget};
        std::unordered_set<uint64_t> failed;    // null reads: never asked again
        std::unordered_set<uint64_t> requested; // asked for, not delivered yet
        bool warnedFailed = false;
        size_t seenNow = 0; // resident tiles in view this frame
    };
    void OnOrthoTileReady(const std::string& cloudId, uint32_t tileX, uint32_t tileY, OrthoTileDataPtr tile);
    void UpdateOrthoTileRequests();
    void ProcessPendingOrthoTiles();
    void UploadOrthoTile(OrthophotoEntry& entry, const OrthoTileData& tile);
    void EvictOrthoTiles(OrthophotoEntry& entry);
    void RenderOrthophotos(const float viewProj[16]);
    void DeleteOrthoTextures(OrthophotoEntry& entry);

    // Input (PointCloudGLWidgetInput.cpp, PointCloudGLWidgetCursor.cpp)
    void HandleHoverMove(const QPointF& position);
    // The cursor where a click was released, read there and then: hover
    // moves read the depth of the move before them, and may have run before
    // the frame under the pointer was drawn.
    void SettleCursorForClick(const QPointF& position);
    // The throttled "[MOUSE]" debug line of a move without a button.
    void TraceMouse(const QPointF& position);
    void WarpToStereoCursor();
    void HandleRelease(QMouseEvent* event);
    bool HandleStereoSnapKey(QKeyEvent* event, bool pressed);
    void RecentreOnDoubleClick(const QPointF& position);
    // `CameraChanged` and a repaint, only when the camera differs from `before`.
    void NotifyIfCameraMoved(const Camera& before);
    void LogCursorBranch(int code, const char* name);
    void SetAppMode(int mode);
    bool IsClick(const QPointF& release, quint64 releaseTime) const;

    // The constant-colour entry point: not part of Qt's core function table.
    using VertexAttrib3f = void(QOPENGLF_APIENTRYP)(GLuint, GLfloat, GLfloat, GLfloat);
    VertexAttrib3f m_VertexAttrib3f = nullptr;

    // 4. Vector geometry
    std::unordered_map<std::string, LineGeometryGpu> m_LineGeometries;
    std::unordered_map<std::string, PendingLineBuild> m_PendingLineBuilds;
    uint64_t m_LineBuildGeneration = 0;
    size_t m_LineBuildWorkerThreshold = 5000;
    struct {
        const PendingEdits* edits = nullptr;
        const LayerTable* layers = nullptr;
    } m_VectorLayerSource;
    VectorLayerBuffers m_VectorLayerBuffers;
    FillMesh m_VectorLayerFill;
    std::unordered_set<int> m_HiddenLayerCodes;
    float m_LineWidth = 2.0f;
    float m_VertexRadius = 3.0f;
    float m_PointRadius = 3.0f;
    QColor m_DrawingColor{255, 255, 255};
    bool m_PolygonFill = false;
    float m_FillOpacity = 0.25f;
    std::string m_SelectedShapeSet;
    int m_SelectedPolyline = -1;
    bool m_SelectionBlink = false;
    QTimer* m_SelectionBlinkTimer = nullptr;
    // Pulses the 3D-cursor point and the highlighted vertex; runs only while
    // one of them is shown.
    QTimer* m_MarkerAnimationTimer = nullptr;
    QElapsedTimer m_SelectionBlinkClock;
    SnapEditTarget m_EditTarget;
    std::unique_ptr<PolylineDrawingTool> m_DrawingTool;
    bool m_WarnedNonFiniteGeometry = false;

    // 5. Markers and overlays
    std::unordered_map<std::string, GcpMarkerSet> m_GcpMarkers;
    bool m_PivotShown = false;
    Vec3d m_Pivot;
    bool m_ToolCursorShown = false;
    float m_ToolCursorValue = 6.0f;
    bool m_FocalAxisVisible = true;
    int m_CursorGlyph = 1;
    QColor m_CursorGlyphColor{Qt::red};
    std::vector<FenceClipBox> m_FenceClip;
    std::vector<FenceDisplay> m_Fences;
    bool m_FenceAdjust = false;
    bool m_FenceRotate = false;
    std::vector<double> m_ChainStopMarkers;
    int m_ChainStopTicks = 0;
    QTimer* m_ChainStopTimer = nullptr;
    std::vector<double> m_EdgeGuide;
    EdgeDetectionOverlay m_EdgeOverlayInput;
    EdgeOverlayArrays m_EdgeOverlay;
    bool m_EdgeOverlayActive = false;
    bool m_EdgeProfileCirclesVisible = true;
    std::vector<double> m_PfpMarkers;
    std::vector<double> m_PfpSegments;
    int m_PfpTicks = 0;
    QTimer* m_PfpTimer = nullptr;
    bool m_PfpPickMode = false;
    bool m_ModeChangeFromProgram = false;
    GLuint m_ScratchArray = 0;
    GLuint m_ScratchBuffers[2] = {0, 0};
    GLuint m_SegmentScratchArray = 0;
    // Overlays kept on the GPU between frames, re-specified when they change
    // or the reference origin moves.
    OverlayBuffer m_FenceVerticals;
    OverlayBuffer m_FenceRings;
    OverlayBuffer m_FenceHandles;
    OverlayBuffer m_EdgeGuideBuffer;
    OverlayBuffer m_ChainStopBuffer;
    OverlayBuffer m_PfpMarkerBuffer;
    OverlayBuffer m_PfpSegmentBuffer;
    OverlayBuffer m_EdgeOverlayLines;
    OverlayBuffer m_EdgeOverlayPoints;
    uint64_t m_OverlayUploads = 0;

    std::unordered_map<std::string, OrthophotoEntry> m_Orthophotos;
    std::deque<std::pair<std::string, OrthoTileDataPtr>> m_PendingOrthoTiles;
    GLuint m_OrthoQuadArray = 0;
    GLuint m_OrthoQuadBuffer = 0;
    uint64_t m_OrthoTilesUploaded = 0;

    // 6. Snapping and cursor
    std::uint8_t m_SnapElements = SnapTerrain;
    std::uint8_t m_SnapMode = 1;
    std::uint8_t m_SnapFallbackMode = 1;
    int m_SnapRadius = 12;
    bool m_PerpendicularSnapArmed = false;
    StereoSnapState m_StereoSnap;
    StereoCursorZ m_StereoCursorZ;
    Cursor3D m_Cursor;
    SnapResult m_LastSnap;
    SnapDescription m_SnapDescription;
    FenceHandleDrag m_HandleDrag;
    FenceRotateDrag m_RotateDrag;
    // Set while a move made by the window itself (snap refresh, virtual
    // stereo cursor) runs through mouseMoveEvent.
    bool m_SyntheticMove = false;
    // Set while SettleCursorForClick reads the depth under the click at once.
    bool m_DepthReadNow = false;
    // The cursor was set by replay after the last hover move.
    bool m_CursorFromReplay = false;
    // Set while RefreshSnapAtCursor re-evaluates the cursor where it stands.
    bool m_RefreshInProgress = false;
    qint64 m_LastMouseTraceMs = 0;
    int m_LastMouseTraceShape = -1;

    // Input state
    int m_AppMode = 0;
    bool m_HasFocus = false;
    QPointF m_PressPos;
    // The press's own time stamp: a click is timed by when the hand pressed
    // and released, not by when a busy window got round to the events.
    std::optional<quint64> m_PressTime;
    // The pointer left the click distance while the button was down.
    bool m_PressWandered = false;
    bool m_AfterDoubleClick = false;
    // Where the last left click was taken; the second release of a double
    // click there is the same click again.
    std::optional<QPointF> m_LastLeftClick;
    GLuint m_DepthPackBuffers[2] = {0, 0};
    int m_DepthPackNext = 0;
    bool m_DepthPackPending = false;
    float m_HoverDepth = 0.0f;
    // The camera and device size of the last frame drawn into the depth
    // target; every depth read is unprojected with it.
    struct DrawnDepthFrame {
        Camera camera;
        int width = 0;
        int height = 0;
        bool valid = false;
    } m_DrawnDepth;
    bool m_ArrowHeld[4] = {false, false, false, false}; // left, right, up, down
    double m_ArrowSpeed = 1.0;
    int m_ArrowKeyMode = 0;
    QTimer* m_ArrowTimer = nullptr;
    Vec3d m_SpeedSamplePos;
    qint64 m_SpeedSampleTime = -1;
    double m_TravelSpeedKmh = 0.0;
    qint64 m_TravelSpeedUntil = 0;
    int m_LastBranchCode = -1;
    qint64 m_LastBranchTime = 0;
    bool m_ScaleArmed = false;
    bool m_RotateArmed = false;

    // 9. Messages and labels of the painter overlay
    std::vector<AttributeLabel> m_AttributeLabels;
    int m_LabelTextSize = 10;
    Vec3d m_HighlightedVertex;
    bool m_HighlightedVertexShown = false;
    QString m_MessageText;
    int m_MessageKind = 1;
    bool m_MessageVisible = false;
    qint64 m_MessageShownAtMs = 0; // on m_Now
    qint64 m_MessageGeneration = 0;
    QString m_BannerText;
    bool m_Busy = false;
    QString m_BusyText;
    bool m_Recording = false;
    bool m_RecorderDockVisible = false;
    bool m_RecordingBlinkOn = true;
    QTimer* m_RecordingBlinkTimer = nullptr;

    // 8. Profile band (the state is 0 none, 1 start placed, 2 defined)
    ProfileBand m_ProfileBand{0, 0, 0, 0, 0, 0, 1.0};
    int m_ProfileBandState = 0; // 0 none, 1 start placed, 2 defined
    bool m_ProfileToolArmed = false;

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
    // Points into m_NodeBuffers: read only through NodeDrawList().
    mutable std::vector<const NodeGpuBuffers*> m_NodeDrawList;
    mutable bool m_NodeDrawListStale = false;
    std::unordered_map<std::string, NodeMeshDataPtr> m_NodeMeshes;
    std::unordered_map<std::string, NodeBufferCapacity> m_NodeBufferCapacity;
    std::unordered_set<std::string> m_PendingUploads;
    size_t m_PendingUploadCount = 0;
    std::unordered_map<std::string, int> m_UploadsInFlight; // requests per key not answered yet
    std::unique_ptr<GLUploadWorker> m_UploadWorker;
    std::unordered_map<uint64_t, MadeObjectsHandlers> m_ObjectsInFlight;
    uint64_t m_ObjectsTicket = 0;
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
    // Generation of the set on its way per cloud; only the newest is adopted.
    std::unordered_map<std::string, uint64_t> m_PendingSplats;
    uint64_t m_SplatGeneration = 0;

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
    std::function<qint64()> m_Now = [] { return QDateTime::currentMSecsSinceEpoch(); };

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
