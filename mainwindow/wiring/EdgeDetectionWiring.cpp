/*
 * Runs edge detection for the main window: a dock, a guide polyline picked in the viewport, a
 * background job that traces edges along it, and a commit hook that receives the accepted
 * polylines. The flow's state is the armed flag, the guide, m_Job while a job exists, and
 * m_LastProgress once a job has finished; ShowReady, Cancel and DropJob reset these to different
 * depths. m_Generation rises whenever a job is started or dropped, and OnProgress ignores
 * snapshots that carry an older number. Everything outside the dock is reached through the Hooks
 * callbacks, each tested before it is called.
 */
#include "mainwindow/wiring/EdgeDetectionWiring.h"

#include "mainwindow/analysis/EdgeOverlayBuild.h"

#include "analysis/EdgeDetectionDock.h"
#include "analysis/EdgeJob.h"
#include "analysis/EdgeJobControl.h"
#include "core/logging/LogStream.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace korvane {

using logging::LogInfo;

std::vector<OctreeQuerySource> EdgeSourcesFor(const LoadedClouds& clouds, const std::vector<EdgePoint>& guide,
                                              double margin)
{
    // An empty guide has no box, so no cloud is returned.
    if (guide.empty())
        return {};
    // The box is seeded from the first vertex. Example: guide (0,0),(10,5) with margin 3 gives x
    // from -3 to 13 and y from -3 to 8.
    double minX = guide[0].x, maxX = guide[0].x, minY = guide[0].y, maxY = guide[0].y;
    for (const EdgePoint& p : guide) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    minX -= margin;
    minY -= margin;
    maxX += margin;
    maxY += margin;
    return QuerySourcesInBox(clouds, minX, minY, maxX, maxY, false);
}

EdgeDetectionFlow::EdgeDetectionFlow(QWidget* dockParent, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_DockParent(dockParent)
    , m_Hooks(std::move(hooks))
{
    // Single-shot, so one click leads to at most one pick.
    m_PickTimer.setSingleShot(true);
    connect(&m_PickTimer, &QTimer::timeout, this, [this] {
        // A pending pick is only carried out if the tool is still armed when the timer fires.
        if (m_Armed)
            PickAt(m_PendingClick);
    });
}

EdgeDetectionFlow::~EdgeDetectionFlow()
{
    // Cancelling and joining here means no worker thread outlives the flow; snapshots still queued
    // afterwards are dropped by the QPointer check set up in Start.
    Shutdown();
}

void EdgeDetectionFlow::Shutdown()
{
    // The running job is told to stop first, then all workers are cancelled and joined.
    if (m_Job)
        m_Job->Cancel();
    m_Workers.CancelAll();
    m_Workers.JoinAll();
}

void EdgeDetectionFlow::CreateDock()
{
    // The dock is created on first arming only; until then m_Dock stays null, which ShowReady,
    // Start, OnProgress and Commit check for.
    m_Dock = new EdgeDetectionDock(m_DockParent);
    if (m_Hooks.addDock)
        m_Hooks.addDock(m_Dock);
    connect(m_Dock, &EdgeDetectionDock::ParametersChanged, this, [this] {
        // A settings change with a guide in place returns to Ready, which drops a running job and
        // any finished result computed with the old settings.
        if (!m_Guide.empty())
            ShowReady();
    });
    connect(m_Dock, &EdgeDetectionDock::StartClicked, this, &EdgeDetectionFlow::Start);
    connect(m_Dock, &EdgeDetectionDock::ProfileCirclesVisibilityChanged, this, [this](bool visible) {
        if (m_Hooks.showProfileCircles)
            m_Hooks.showProfileCircles(visible);
    });
    connect(m_Dock, &EdgeDetectionDock::PauseClicked, this, [this] {
        // An accepted job is finishing: it no longer pauses.
        if (!m_Job || m_CommitOnFinish)
            return;
        m_Job->SetPaused(true);
        m_Dock->SetState(EdgeDetectionDock::Paused);
        m_Dock->SetStatusText(tr("Paused. Continue, Accept the part found so far, or Cancel."));
    });
    connect(m_Dock, &EdgeDetectionDock::ContinueClicked, this, [this] {
        if (!m_Job)
            return;
        m_Job->SetPaused(false);
        m_Dock->SetState(EdgeDetectionDock::Running);
    });
    connect(m_Dock, &EdgeDetectionDock::CancelClicked, this, &EdgeDetectionFlow::OnCancelClicked);
    connect(m_Dock, &EdgeDetectionDock::AcceptClicked, this, &EdgeDetectionFlow::Accept);
    connect(m_Dock, &EdgeDetectionDock::Closed, this, [this] {
        if (m_Armed)
            SetArmed(false);
    });
    // Applies the dock's current checkbox state once, since the connection above only carries
    // later changes.
    if (m_Hooks.showProfileCircles)
        m_Hooks.showProfileCircles(m_Dock->ShowProfileCircles());
}

void EdgeDetectionFlow::SetArmed(bool armed)
{
    // Compared before m_Armed is written, so arming twice emits nothing.
    const bool changed = armed != m_Armed;
    if (armed) {
        m_Armed = true;
        if (!m_Dock)
            CreateDock();
        // Re-arming while armed also resets the dock to the waiting text; the guide itself is
        // kept.
        ShowWaiting();
        m_Dock->show();
        m_Dock->raise();
    } else {
        // The pending pick is stopped before Cancel(true) drops the job, guide, selection and
        // overlay.
        m_PickTimer.stop();
        Cancel(true);
        m_Armed = false;
        if (m_Dock) {
            m_Dock->SetState(EdgeDetectionDock::Idle);
            m_Dock->hide();
        }
    }
    // Told once the flow is in its new state: the tools put away meanwhile
    // ask it whether it is armed.
    if (changed)
        emit ArmedChanged(armed);
}

void EdgeDetectionFlow::ShowWaiting()
{
    m_Dock->SetState(EdgeDetectionDock::Idle);
    m_Dock->SetStatusText(tr("Draw a guide polyline along the edge, then click it."));
}

void EdgeDetectionFlow::SetGuide(std::vector<EdgePoint> guide, std::string cloudId, int record)
{
    // While a job exists (running, paused or finishing), a new guide is refused with the busy
    // message and the current guide stays.
    if (m_Job) {
        if (m_Hooks.showBusyMessage)
            m_Hooks.showBusyMessage();
        return;
    }
    m_Guide = std::move(guide);
    m_GuideCloudId = std::move(cloudId);
    m_GuideRecord = record;
    // ShowReady also drops any finished result, so Accept cannot commit polylines traced along the
    // previous guide.
    ShowReady();
}

void EdgeDetectionFlow::DropJob()
{
    if (m_Job) {
        m_Job->Cancel();
        m_Job.reset();
        // Raising the generation makes still-queued snapshots of the dropped job fail the check in
        // OnProgress. Nothing changes when no job exists.
        ++m_Generation;
    }
}

void EdgeDetectionFlow::ShowReady(const QString& message)
{
    // The job, pending accept and result are reset even without a dock; only the display part
    // needs one.
    DropJob();
    m_CommitOnFinish = false;
    m_LastProgress.reset();
    if (!m_Dock)
        return;
    ShowOverlay(nullptr);
    m_Dock->SetState(EdgeDetectionDock::Ready);
    m_Dock->SetStatusText(message.isEmpty() ? tr("Guide selected. Adjust the settings, then press Start.") : message);
}

void EdgeDetectionFlow::Start()
{
    // With fewer than two vertices, no job starts and nothing is shown.
    if (m_Guide.size() < 2 || !m_Dock)
        return;
    DropJob();
    m_CommitOnFinish = false;
    const EdgeDetectionParams params = m_Dock->Parameters();
    const double width = params.EffectiveSearchWidth();
    ShowOverlay(nullptr);
    // Clouds are gathered with a margin of the search width plus 2, so width 5 gives margin 7.
    // Without a sources hook the list is empty, and the flow returns to Ready with the message
    // below.
    std::vector<OctreeQuerySource> sources =
        m_Hooks.sources ? m_Hooks.sources(m_Guide, width + 2.0) : std::vector<OctreeQuerySource>{};
    if (sources.empty()) {
        ShowReady(tr("No visible point cloud around the guide polyline."));
        return;
    }
    // The new number is captured by the progress callback, which ties each snapshot to this job.
    const int generation = ++m_Generation;
    m_Job = std::make_shared<EdgeJobControl>();
    m_LastProgress.reset();
    m_Dock->SetState(EdgeDetectionDock::Running);
    m_Dock->SetStatusText(tr("Reading the point cloud along the guide…"));
    LogInfo().noquote() << QStringLiteral("Edge detection started: %1, guide of %2 vertices")
                               .arg(QString::fromUtf8(EdgeKindName(EdgeKind(params.kind))))
                               .arg(m_Guide.size());

    // Snapshots come back through the application object, which outlives
    // the job (the flow joins it), and reach the flow only while it exists.
    QPointer<EdgeDetectionFlow> self(this);
    // The snapshot is moved into the queued call, which keeps it alive until OnProgress takes it.
    EdgeProgressCallback post = [self, generation](std::shared_ptr<const EdgeProgress> progress) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, progress = std::move(progress)]() mutable {
                if (self)
                    self->OnProgress(generation, std::move(progress));
            },
            Qt::QueuedConnection);
    };
    std::vector<EdgePoint> guide = m_Guide;
    std::shared_ptr<EdgeJobControl> control = m_Job;
    std::string error;
    // Finished workers are reaped before a new job is started.
    m_Workers.ReapFinished();
    if (!StartEdgeDetectionJob(m_Workers, guide, params, sources, control, post, &error)) {
        // No tool may stay refused because a thread could not start.
        m_Job.reset();
        // Raised as DropJob would, so anything posted under this failed start's number is ignored.
        ++m_Generation;
        ShowReady(tr("Edge Detection failed: %1").arg(QString::fromStdString(error)));
    }
}

void EdgeDetectionFlow::OnProgress(int generation, std::shared_ptr<const EdgeProgress> progress)
{
    // Null snapshots, stale generations and a missing dock are ignored.
    if (!progress || generation != m_Generation || !m_Dock)
        return;
    // A non-empty message marks a failed job. m_Job is cleared first, so ShowReady's DropJob finds
    // nothing and the generation stays the same.
    if (!progress->message.empty()) {
        m_Job.reset();
        ShowReady(tr("Edge Detection failed: %1").arg(QString::fromStdString(progress->message)));
        return;
    }
    ShowOverlay(progress.get());
    const EdgeTraceResult& r = progress->result;
    const auto show = [&] {
        m_Dock->SetProgress(progress->profilesDone, progress->profilesTotal, r.foundProfiles, r.bridgedProfiles,
                            r.sparseProfiles, r.minDensity, r.spacing, r.autoSpacing, QString());
    };
    // Intermediate snapshots only refresh the overlay and counts; the job stays.
    if (!progress->finished) {
        show();
        return;
    }
    // From here Busy is false, and m_LastProgress keeps the final result for Accept.
    m_Job.reset();
    m_Workers.ReapFinished();
    m_LastProgress = progress;
    m_Dock->SetState(EdgeDetectionDock::Finished, !r.polylines.empty());
    show();
    if (r.polylines.empty()) {
        // The sparse text is used only when at least one profile was done and every done profile
        // was sparse: 40 sparse of 40 gives it, while 39 of 40 gives the generic text.
        m_Dock->SetStatusText(
            r.profilesDone != 0 && r.profilesDone == r.sparseProfiles
                ? tr("No edge found: the point cloud is too sparse for this edge type (needs at least %1 points/m²).")
                      .arg(r.minDensity, 0, 'f', 0)
                : tr("No edge of this type was found along the guide. Try another edge type or a wider search."));
    }
    // The found percentage uses integer division and is guarded against zero profiles: 37 found of
    // 40 logs 92.
    LogInfo().noquote() << QStringLiteral("Edge detection %1: %2 profiles, %3 % found, %4 bridged, %5 polyline(s) proposed")
                               .arg(progress->stoppedEarly ? QStringLiteral("stopped early") : QStringLiteral("finished"))
                               .arg(r.profilesDone)
                               .arg(r.profilesDone == 0 ? 0 : r.foundProfiles * 100 / r.profilesDone)
                               .arg(r.bridgedProfiles)
                               .arg(r.polylines.size());
    // An Accept pressed while the job ran asked for a commit on finish; it happens here, with the
    // result just stored.
    if (m_CommitOnFinish)
        Commit();
}

void EdgeDetectionFlow::Accept()
{
    // With a finished result, the commit happens at once. With a running job, the job is told to
    // accept and the commit waits for its final snapshot. With neither, nothing happens.
    if (m_LastProgress) {
        Commit();
    } else if (m_Job) {
        m_CommitOnFinish = true;
        m_Job->Accept();
        m_Dock->SetState(EdgeDetectionDock::Running);
        m_Dock->SetStatusText(tr("Finishing…"));
    }
}

void EdgeDetectionFlow::OnCancelClicked()
{
    // With a job or a result, the guide is kept and the flow returns to Ready. Otherwise the guide
    // is discarded and the dock waits for a new one.
    if (m_Job || m_LastProgress) {
        ShowReady(tr("Cancelled. Adjust the settings and press Start, or click another guide."));
        return;
    }
    Cancel(true);
    ShowWaiting();
}

void EdgeDetectionFlow::Cancel(bool discard)
{
    DropJob();
    m_CommitOnFinish = false;
    // Without discard, only the job and the pending accept are dropped; the guide, its selection
    // and the last result remain.
    if (!discard)
        return;
    m_LastProgress.reset();
    m_Guide.clear();
    // A record below 0 means none was picked, so there is no selection to clear.
    if (m_GuideRecord >= 0 && m_Hooks.clearGuideSelection)
        m_Hooks.clearGuideSelection(m_GuideCloudId, m_GuideRecord);
    m_GuideCloudId.clear();
    m_GuideRecord = -1;
    if (m_Hooks.clearOverlay)
        m_Hooks.clearOverlay();
}

void EdgeDetectionFlow::ShowOverlay(const EdgeProgress* progress)
{
    // The search width comes from the dock, so no overlay is shown before the dock exists.
    if (m_Hooks.showOverlay && m_Dock)
        m_Hooks.showOverlay(BuildEdgeDetectionOverlay(m_Guide, m_Dock->Parameters().EffectiveSearchWidth(), progress));
}

void EdgeDetectionFlow::OnViewportClick(QPoint widgetPos)
{
    if (!m_Armed)
        return;
    const int interval = QApplication::doubleClickInterval();
    // Clicks within one double-click interval after a double click are ignored: with a 400 ms
    // interval, a click 300 ms after it is dropped.
    if (m_DoubleClickClock.isValid() && m_DoubleClickClock.elapsed() <= interval)
        return;
    m_PendingClick = widgetPos;
    // Restarting the timer replaces an earlier pending click, so only the last position is picked.
    m_PickTimer.start(interval);
}

void EdgeDetectionFlow::OnViewportDoubleClick()
{
    // Cancels the pick of the double click's first press and starts the clock that mutes clicks
    // just after it.
    m_PickTimer.stop();
    m_DoubleClickClock.start();
}

void EdgeDetectionFlow::PickAt(QPoint widgetPos)
{
    // Checked before picking, so a busy flow neither selects nor replaces a guide.
    if (m_Job) {
        if (m_Hooks.showBusyMessage)
            m_Hooks.showBusyMessage();
        return;
    }
    if (!m_Hooks.pickGuide)
        return;
    GuidePick pick = m_Hooks.pickGuide(widgetPos);
    // Only Picked goes on. Dropped ends silently; the other two outcomes end with a toast.
    switch (pick.outcome) {
    case GuidePick::Nothing:
        if (m_Hooks.toastError)
            m_Hooks.toastError(tr("Edge Detection: click a guide polyline."));
        return;
    case GuidePick::NotOpen:
        if (m_Hooks.toastError)
            m_Hooks.toastError(tr("Edge Detection: the guide must be an open polyline."));
        return;
    case GuidePick::Dropped:
        return;
    case GuidePick::Picked:
        break;
    }
    // The guide record is selected before SetGuide, which cannot refuse here because the job check
    // above has already passed.
    if (m_Hooks.selectGuide)
        m_Hooks.selectGuide(pick.cloudId, pick.record);
    SetGuide(std::move(pick.vertices), std::move(pick.cloudId), pick.record);
}

bool EdgeDetectionFlow::OnEscape()
{
    if (!m_Armed)
        return false;
    // Each Escape goes back one step: a job or result goes back to Ready, a guide goes back to
    // waiting, and with no guide the tool is disarmed. Returns true whenever armed, so the key is
    // consumed.
    if (m_Job || m_LastProgress) {
        OnCancelClicked();
    } else if (m_Guide.empty()) {
        SetArmed(false);
    } else {
        Cancel(true);
        ShowWaiting();
    }
    return true;
}

void EdgeDetectionFlow::OnProjectUnloading()
{
    // Disarming already runs Cancel(true); when not armed it runs directly, so no guide selection
    // from the closing project remains.
    if (m_Armed)
        SetArmed(false);
    else
        Cancel(true);
}

void EdgeDetectionFlow::Commit()
{
    // Cleared before any early return, so a commit that did nothing is not repeated on a later
    // finish.
    m_CommitOnFinish = false;
    const std::shared_ptr<const EdgeProgress> progress = m_LastProgress;
    if (!progress || !m_Hooks.commit || !m_Dock)
        return;
    const auto& polylines = progress->result.polylines;
    if (polylines.empty()) {
        m_Dock->SetStatusText(tr("Nothing to create — no edge was found."));
        return;
    }
    const int layer = m_Hooks.commit(polylines);
    // A negative layer keeps the result and guide, so Accept can be pressed again once a project
    // is open.
    if (layer < 0) {
        m_Dock->SetStatusText(tr("Open a project to create the polylines."));
        return;
    }
    LogInfo().noquote() << QStringLiteral("Edge detection: created %1 polyline(s) on layer %2")
                               .arg(polylines.size())
                               .arg(layer);
    // Counted before Cancel(true) clears the result and guide for the next pick.
    const int count = int(polylines.size());
    Cancel(true);
    m_Dock->SetState(EdgeDetectionDock::Idle);
    // %n picks the plural form from count.
    m_Dock->SetStatusText(tr("Created %n polyline(s). Click another guide polyline to continue.", nullptr, count));
}

bool EdgeDetectionFlow::RefusesOtherTool()
{
    // When not armed, other tools may arm freely.
    if (!m_Armed)
        return false;
    if (m_Job) {
        if (m_Hooks.showBusyMessage)
            m_Hooks.showBusyMessage();
        return true;
    }
    // When armed but idle, this tool gives way by disarming, and the other tool may arm.
    SetArmed(false);
    return false;
}

} // namespace korvane
