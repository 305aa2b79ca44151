#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "project/ProjectDocument.h"
#include "viewport/FenceClipBox.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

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

} // namespace korvane
