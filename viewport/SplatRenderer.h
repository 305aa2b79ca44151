#pragma once

#include "viewport/SplatFrameInput.h"
#include "viewport/SplatShaders.h"

#include <qopengl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QOpenGLFunctions_3_3_Core;

namespace korvane {

struct SplatSet;
class SplatSorter;

// Draws Gaussian splat clouds as screen-space ellipses blended back to front
// over what the frame already holds. One instance lives in the viewport
// window; every call except construction and destruction needs the window's
// context current. Each cloud has a SplatSorter thread that orders it for
// the newest camera; a finished sort calls onSortReady (on that thread), which
// should only queue a repaint.
class SplatRenderer
{
public:
    // What the viewport logs when Initialize fails.
    static const char* const k_UnavailableWarning;

    SplatRenderer(QOpenGLFunctions_3_3_Core* gl, std::function<void()> onSortReady);
    // Stops the sorters; makes no GL calls (ReleaseGL comes first).
    ~SplatRenderer();
    SplatRenderer(const SplatRenderer&) = delete;
    SplatRenderer& operator=(const SplatRenderer&) = delete;

    // Builds the programs; false means splats cannot be drawn here.
    bool Initialize(const SplatShaderSources& sources = DefaultSplatShaderSources());
    // A renderer that initialised, or null after logging k_UnavailableWarning.
    static std::unique_ptr<SplatRenderer> Create(QOpenGLFunctions_3_3_Core* gl, std::function<void()> onSortReady,
                                                 const SplatShaderSources& sources = DefaultSplatShaderSources());

    // A cloud's GL objects and the sorter's positions, made away from the
    // renderer (on a context sharing its objects, on any thread); only the
    // vertex array and the sorter are left for AdoptCloud.
    struct StagedCloud {
        GLuint splatTexture = 0;
        GLuint indexBuffer = 0;
        GLuint projectedBuffer = 0;
        GLuint projectedTexture = 0;
        std::uint64_t capacity = 0;
        double origin[3] = {0.0, 0.0, 0.0};
        float covScale = 1.0f;
        std::vector<float> positions;
    };
    // What staging needs of the renderer's context, read by Initialize.
    struct Limits {
        int textureWidth = 4096;
        GLint maxTextureSize = 0;
        GLint maxTextureBufferSize = 0;
    };
    const Limits& GetLimits() const { return m_Limits; }

    // The padded copy, the texture and buffer uploads and the positions of a
    // set: the costly part of SetCloud. False, with nothing made, for a set
    // with nothing to draw or one the GPU could not store (logged).
    static bool StageCloud(QOpenGLFunctions_3_3_Core& gl, const SplatSet& set, const Limits& limits,
                           StagedCloud& out);
    // Frees what StageCloud made, on any context sharing the renderer's.
    static void DeleteStagedCloud(QOpenGLFunctions_3_3_Core& gl, StagedCloud& staged);
    // Replaces the cloud's splats by a staged cloud, taking its objects; the
    // objects must be complete (their fence passed) on the renderer's context.
    void AdoptCloud(const std::string& id, StagedCloud&& staged);

    bool HasCloud(const std::string& id) const;
    // Replaces the cloud's splats; an empty or null set only removes it.
    void SetCloud(const std::string& id, std::shared_ptr<const SplatSet> set);
    // Waits for a sort the cloud's sorter is running.
    void RemoveCloud(const std::string& id);
    // Draws one eye into the bound framebuffer and viewport.
    void Render(const std::vector<std::string>& ids, const SplatFrameInput& frame);
    // Writes the nearly opaque parts of the last Render into the depth buffer.
    void RenderDepth();
    void ReleaseGL();

    // 50 ms in the stereo modes, 100 ms otherwise; written before every Render.
    void SetHalfResolutionThresholdMs(double ms) { m_HalfResolutionThresholdMs = ms; }
    double LastFullResolutionColourMs() const { return m_LastFullResolutionColourMs; }
    int TextureWidth() const { return m_TextureWidth; }
    // Splats the last Render drew (after culling), for diagnostics and tests.
    std::uint64_t LastDrawnSplats() const;
    bool LastFrameHalfResolution() const { return m_LastFrameHalfResolution; }

private:
    struct CloudGpu;
    struct TimerRecord {
        GLuint query = 0;
        int phase = 0; // 0 projection, 1 colour, 2 depth
        bool halfResolution = false;
    };

    void DestroyCloud(CloudGpu& cloud);
    static bool UploadCloud(QOpenGLFunctions_3_3_Core& gl, StagedCloud& cloud, const SplatSet& set, std::uint64_t n,
                            int textureWidth);
    void ProjectCloud(CloudGpu& cloud, const SplatFrameInput& frame);
    void UpdateCloudOrder(CloudGpu& cloud, const SplatFrameInput& frame);

    bool BeginHalfResolution(int width, int height);
    void CompositeHalfResolution();
    void ReleaseHalfResolutionTarget();

    void BeginGpuTimer(int phase, bool force, bool halfResolution);
    void EndGpuTimer();
    void CollectGpuTimings();
    void ReportGpuTimings();

    QOpenGLFunctions_3_3_Core* m_Gl;
    std::function<void()> m_OnSortReady;

    GLuint m_ProjectionProgram = 0;
    GLuint m_DrawProgram = 0;
    GLuint m_EmptyVertexArray = 0;
    int m_TextureWidth = 4096;
    Limits m_Limits;

    struct {
        GLint splats = -1, texWidth = -1, viewProj = -1, viewport = -1, invCovScale = -1;
        GLint fenceClipCount = -1, fenceC0 = -1, fenceU = -1, fenceV = -1, fenceZ = -1;
        GLint projected = -1, depthPass = -1;
    } m_Uniform;

    std::unordered_map<std::string, std::unique_ptr<CloudGpu>> m_Clouds;
    std::vector<CloudGpu*> m_LastDrawn;

    GLuint m_CompositeProgram = 0;
    GLint m_CompositeColorLocation = -1;
    GLint m_CompositeUvScaleLocation = -1;

    GLuint m_HalfFramebuffer = 0;
    GLuint m_HalfColorTexture = 0;
    GLuint m_HalfDepthRenderbuffer = 0;
    int m_HalfCapacityWidth = 0;
    int m_HalfCapacityHeight = 0;
    GLenum m_HalfDepthFormat = 0;
    bool m_HalfResolutionDisabled = false;
    GLuint m_SavedFramebuffer = 0;
    GLint m_SavedViewport[4] = {0, 0, 0, 0};
    int m_HalfWidth = 0;
    int m_HalfHeight = 0;
    bool m_LastFrameHalfResolution = false;

    double m_LastFullResolutionColourMs = 0.0;
    double m_HalfResolutionThresholdMs = 100.0;

    std::vector<GLuint> m_FreeQueries;
    std::deque<TimerRecord> m_PendingTimers;
    bool m_TimerActive = false;

    double m_PhaseMs[3] = {0.0, 0.0, 0.0};
    int m_FramesCounted = 0;
    std::uint64_t m_SplatsCounted = 0;
    bool m_HalfResolutionUsed = false;
    std::int64_t m_LastReportNs = 0;
};

} // namespace korvane
