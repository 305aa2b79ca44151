// Large objects (vector files, splat clouds) made on the upload thread:
// reserving and filling their storage costs a software renderer hundreds of
// milliseconds, which the GUI thread does not wait for. The window adopts
// them on a later turn, after their fence, or frees them when it goes first.
#include "viewport/PointCloudGLWidget.h"

namespace korvane {

void PointCloudGLWidget::MakeObjectsOnUploadThread(GLUploadWorker::MakeObjects make, MadeObjectsHandlers handlers)
{
    const uint64_t ticket = ++m_ObjectsTicket;
    m_ObjectsInFlight.emplace(ticket, std::move(handlers));
    m_UploadWorker->QueueMakeObjects(ticket, std::move(make));
}

void PointCloudGLWidget::OnObjectsMade(const GLUploadWorker::MadeObjects& result)
{
    const auto it = m_ObjectsInFlight.find(result.ticket);
    if (it == m_ObjectsInFlight.end())
        return;
    MadeObjectsHandlers handlers = std::move(it->second);
    m_ObjectsInFlight.erase(it);
    WithContext([&] {
        if (result.fence) {
            glWaitSync(result.fence, 0, GL_TIMEOUT_IGNORED);
            glDeleteSync(result.fence);
        }
        handlers.adopt(result.made);
    });
}

void PointCloudGLWidget::DiscardObjectsInFlight()
{
    // The upload thread is stopped, so every one of them was made (or not)
    // and nothing writes to their names any more; the answers still queued
    // die with this window.
    for (auto& [ticket, handlers] : m_ObjectsInFlight)
        handlers.discard();
    m_ObjectsInFlight.clear();
}

} // namespace korvane
