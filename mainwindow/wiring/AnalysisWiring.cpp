#include "mainwindow/wiring/AnalysisWiring.h"

#include "analysis/HeightProfileDock.h"
#include "analysis/ProfileLas.h"
#include "analysis/ProfileQuery.h"
#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace korvane {

using logging::LogDebug;

namespace {

constexpr size_t ProfilePointCap = 30000;

} // namespace

std::vector<OctreeQuerySource> ProfileSourcesFor(const LoadedClouds& clouds, const ProfileBand& band)
{
    const double half = band.width / 2.0;
    const double minX = std::min(band.startX, band.endX) - half;
    const double maxX = std::max(band.startX, band.endX) + half;
    const double minY = std::min(band.startY, band.endY) - half;
    const double maxY = std::max(band.startY, band.endY) + half;
    return QuerySourcesInBox(clouds, minX, minY, maxX, maxY, true);
}

HeightProfileFlow::HeightProfileFlow(HeightProfileDock* dock, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_Dock(dock)
    , m_Hooks(std::move(hooks))
{
    m_RefreshTimer.setSingleShot(true);
    m_RefreshTimer.setInterval(200);
    connect(&m_RefreshTimer, &QTimer::timeout, this, [this] { RefreshProfilePlotAsync(true); });
    connect(m_Dock, &HeightProfileDock::refreshFullDetailRequested, this,
            [this] { RefreshProfilePlotAsync(false); });
    connect(m_Dock, &HeightProfileDock::saveLasRequested, this, &HeightProfileFlow::SaveProfileAsLas);
    connect(m_Dock, &HeightProfileDock::widthChanged, this, [this](double metres) {
        if (m_Hooks.setBandWidth)
            m_Hooks.setBandWidth(metres);
    });
    connect(m_Dock, &HeightProfileDock::dockClosed, this, [this] {
        if (m_ToolArmed)
            SetToolArmed(false);
    });
}

HeightProfileFlow::~HeightProfileFlow()
{
    Shutdown();
}

void HeightProfileFlow::Shutdown()
{
    m_RefreshTimer.stop();
    m_Workers.CancelAll();
    m_Workers.JoinAll();
}

size_t HeightProfileFlow::RunningQueries()
{
    m_Workers.ReapFinished();
    return m_Workers.RunningCount();
}

void HeightProfileFlow::OnProfileBandChanged(const ProfileBand& band)
{
    LogDebug().nospace() << "[Profile] ProfileBandChanged: valid=" << band.IsValid() << " start=(" << band.startX
                         << ", " << band.startY << ", " << band.startZ << ") end=(" << band.endX << ", " << band.endY
                         << ", " << band.endZ << ") width=" << band.width;
    m_BandShown = band.IsValid();
    if (m_BandShown) {
        m_Dock->SetBand(band);
        m_Dock->SetBusy(true);
        m_Band = band;
        m_RefreshTimer.start();
    } else if (m_RefreshTimer.isActive()) {
        // The band left the viewport (the tool was put away, the dock
        // closed, a new band begun): the dock keeps the last profile, to be
        // read, refreshed or saved until a new band replaces it. A band that
        // was still waiting for its query gets it now.
        m_RefreshTimer.stop();
        RefreshProfilePlotAsync(true);
    }
}

void HeightProfileFlow::ForgetProfile()
{
    m_RefreshTimer.stop();
    ++m_Generation; // a query still running answers no one
    m_Workers.CancelAll();
    m_Band = ProfileBand{};
    m_Dock->SetBand(m_Band);
    m_Dock->SetSamples({});
    m_Dock->SetBusy(false);
}

void HeightProfileFlow::RefreshProfilePlotAsync(bool cacheOnly)
{
    const ProfileBand band = m_Band;
    if (!band.IsValid())
        return;
    std::vector<OctreeQuerySource> sources = m_Hooks.sources ? m_Hooks.sources(band) : std::vector<OctreeQuerySource>{};
    LogDebug().nospace() << "[Profile] RefreshProfilePlotAsync octree sources=" << sources.size()
                         << " (after bbox filter)";
    for (const OctreeQuerySource& source : sources)
        LogDebug().noquote() << "[Profile]   src:" << QString::fromStdString(source.path);

    const int generation = ++m_Generation;
    if (m_Hooks.toastInfo)
        m_Hooks.toastInfo(tr("Computing profile…"));
    m_Dock->SetBusy(true);
    LogDebug() << "[Profile] spawning worker thread cacheOnly=" << cacheOnly;

    // A superseded query is of no use any more: stop it at its next node.
    m_Workers.CancelAll();
    m_Workers.ReapFinished();
    QPointer<HeightProfileFlow> self(this);
    auto body = [self, band, sources = std::move(sources), generation, cacheOnly](const std::atomic<bool>& cancelled) {
        LogDebug() << "[Profile] worker thread running";
        QElapsedTimer timer;
        timer.start();
        std::vector<ProfileWorldPoint> points;
        std::string error;
        const bool ok = QueryProfileBandOctrees(band, sources, points, ProfilePointCap, &error, cacheOnly, &cancelled);
        if (cancelled.load())
            return;
        LogDebug().nospace() << "[Profile] worker done in " << timer.elapsed() << " ms: ok=" << ok
                             << " world.size=" << points.size() << " err=" << QString::fromStdString(error);
        std::vector<ProfileSample> samples = ToProfileSamples(band, points);
        // The application object outlives every query: the flow joins them.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, samples = std::move(samples)]() mutable {
                if (self)
                    self->Publish(generation, std::move(samples));
            },
            Qt::QueuedConnection);
    };
    std::string error;
    if (!m_Workers.StartTask(std::move(body), &error)) {
        logging::LogInfo().noquote() << "[Profile] cannot start the query:" << QString::fromStdString(error);
        m_Dock->SetBusy(false);
    }
}

void HeightProfileFlow::Publish(int generation, std::vector<ProfileSample> samples)
{
    m_Workers.ReapFinished();
    if (generation != m_Generation) {
        LogDebug() << "[Profile] stale result dropped (gen mismatch)";
        return;
    }
    LogDebug() << "[Profile] publishing" << samples.size() << "plot points";
    m_Dock->SetSamples(samples);
    m_Dock->SetBusy(false);
    emit Published(int(samples.size()));
}

void HeightProfileFlow::SaveProfileAsLas()
{
    const QString title = tr("Save profile as LAS");
    if (!m_Band.IsValid()) {
        if (m_Hooks.warn)
            m_Hooks.warn(title, tr("No profile band is currently defined."));
        return;
    }
    const QString path = m_Hooks.askLasPath ? m_Hooks.askLasPath() : QString();
    if (path.isEmpty())
        return;
    std::string error;
    size_t count = 0;
    const std::vector<std::string> paths = m_Hooks.loadedPaths ? m_Hooks.loadedPaths() : std::vector<std::string>{};
    if (ExportProfileBandLas(m_Band, paths, path.toUtf8().toStdString(), &error, &count)) {
        if (m_Hooks.toastSuccess)
            m_Hooks.toastSuccess(tr("Wrote %1 points to %2").arg(count).arg(path));
    } else if (m_Hooks.warn) {
        m_Hooks.warn(title, tr("Failed to write LAS file:\n%1").arg(QString::fromStdString(error)));
    }
}

void HeightProfileFlow::SetToolArmed(bool armed)
{
    const bool changed = armed != m_ToolArmed;
    m_ToolArmed = armed;
    if (m_Hooks.armBandTool)
        m_Hooks.armBandTool(armed);
    // The viewport reports the band it drops; the dock keeps its profile.
    if (!armed && m_Hooks.clearBand)
        m_Hooks.clearBand();
    if (changed)
        emit ToolArmedChanged(armed);
}

void HeightProfileFlow::OnProfileBandDefined(const ProfileBand& band)
{
    logging::LogInfo().noquote() << QStringLiteral("Profile: band %1 → %2")
                                        .arg(logging::FormatXyz(band.startX, band.startY, band.startZ),
                                             logging::FormatXyz(band.endX, band.endY, band.endZ));
    if (m_Dock->isHidden())
        m_Dock->show();
    m_Dock->raise();
}

void HeightProfileFlow::OnViewColoursChanged()
{
    if (m_Band.IsValid())
        m_RefreshTimer.start();
}

bool HeightProfileFlow::OnEscape()
{
    if (!m_ToolArmed)
        return false;
    // A band whose first point is placed is given up first; the tool stays.
    if (!(m_Hooks.abortBandStart && m_Hooks.abortBandStart()))
        SetToolArmed(false);
    return true;
}

void HeightProfileFlow::OnProjectUnloading()
{
    m_RefreshTimer.stop();
    if (m_ToolArmed)
        SetToolArmed(false);
    else if (m_BandShown && m_Hooks.clearBand)
        m_Hooks.clearBand();
    // The clouds the profile was cut from go with the project.
    ForgetProfile();
}

} // namespace korvane
