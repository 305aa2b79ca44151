#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "mainwindow/editing/ToolArming.h"
#include "project/ProjectDocument.h"
#include "viewport/FenceClipBox.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace korvane {

// Every enabled fence clips the points; its outline shows when its box is
// visible, or while a fence tool that drags outlines is armed.
void MainWindow::SyncFencesToViewport()
{
    if (!d->viewer)
        return;
    std::vector<FenceClipBox> boxes;
    std::vector<FenceDisplay> outlines;
    if (d->project && d->project->IsOpen()) {
        const bool outlineTool = d->tools.fenceAdjustArmed || d->tools.fenceRotateArmed;
        for (const ProjectFence& fence : d->project->Fences()) {
            if (!fence.enabled)
                continue;
            const auto& c = fence.footprint;
            boxes.push_back({c[0], c[1], c[2] - c[0], c[3] - c[1], c[6] - c[0], c[7] - c[1], fence.bottomZ, fence.topZ});
            if (fence.boxVisible || outlineTool)
                outlines.push_back({fence.id, c, fence.bottomZ, fence.topZ, fence.id == d->tools.selectedFenceId});
        }
    }
    PointCloudGLWidget* viewport = d->viewer->GlWidget();
    viewport->SetFenceClip(std::move(boxes));
    viewport->SetFences(std::move(outlines));
}

// The fence tools' drags land in the project as they happen, so the clip
// follows the outline and a save keeps what was dragged.
void MainWindow::WireFenceDrags()
{
    if (!d->viewer)
        return;
    PointCloudGLWidget* viewport = d->viewer->GlWidget();
    connect(viewport, &PointCloudGLWidget::FenceHandleDragged, this,
            [this](const std::string& id, bool topRing, const std::array<double, 8>& footprint, double ringZ) {
                const ProjectFence* fence = d->project->FindFence(id);
                if (!fence)
                    return;
                double bottom = fence->bottomZ;
                double top = fence->topZ;
                // The rings never cross: a tenth of a metre stays between them.
                if (topRing)
                    top = std::max(bottom + 0.1, ringZ);
                else
                    bottom = std::min(top - 0.1, ringZ);
                d->project->SetFenceFootprint(id, footprint);
                d->project->SetFenceZRange(id, bottom, top);
                SyncFencesToViewport();
            });
    connect(viewport, &PointCloudGLWidget::FenceRotateDragged, this,
            [this](const std::string& id, const std::array<double, 8>& footprint) {
                if (!d->project->FindFence(id))
                    return;
                d->project->SetFenceFootprint(id, footprint);
                SyncFencesToViewport();
            });
    connect(viewport, &PointCloudGLWidget::FencePlaneDragFinished, this, [this] {
        SyncFencesToViewport();
        d->arming->SyncFenceRotatePivot();
    });
}

} // namespace korvane
