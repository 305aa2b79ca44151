#pragma once

#include "analysis/AnalysisWorkers.h"
#include "analysis/OctreeQuerySource.h"
#include "core/ProfileBand.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

class HeightProfileDock;

// The octree clouds whose XY bounds meet the band's box grown by half its
// width, in load order, each with its own snapshot of cached nodes.
// Visibility is no filter: the profile shows hidden clouds too.
std::vector<OctreeQuerySource> ProfileSourcesFor(const LoadedClouds& clouds, const ProfileBand& band);

// The main window's side of the height profile: debounces band changes,
// queries the band on worker threads (only the latest query is shown), and
// writes the band as LAS. The queries are owned here and joined when the
// flow ends, so none posts to a window or log that is gone.
class HeightProfileFlow : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::vector<OctreeQuerySource>(const ProfileBand&)> sources;
        std::function<std::vector<std::string>()> loadedPaths;
        // Empty when the user cancels.
        std::function<QString()> askLasPath;
        std::function<void(const QString& title, const QString& text)> warn;
        std::function<void(const QString& text)> toastInfo;
        std::function<void(const QString& text)> toastSuccess;
        // The viewport's band tool: armed or not, its band dropped, a band
        // whose first point is placed given up (false when there was none),
        // and the band's width.
        std::function<void(bool armed)> armBandTool;
        std::function<void()> clearBand;
        std::function<bool()> abortBandStart;
        std::function<void(double metres)> setBandWidth;
    };

    HeightProfileFlow(HeightProfileDock* dock, Hooks hooks, QObject* parent);
    ~HeightProfileFlow() override;

    void OnProfileBandChanged(const ProfileBand& band);
    void RefreshProfilePlotAsync(bool cacheOnly);
    void SaveProfileAsLas();
    // Cancels every query and waits for them; at most one node read each.
    void Shutdown();

    // The Profile tool ("profile.arm"): disarming drops the band.
    void SetToolArmed(bool armed);
    bool ToolArmed() const { return m_ToolArmed; }
    void OnProfileBandDefined(const ProfileBand& band);
    // Colours, elevation ranges or visible classes changed: the plot follows.
    void OnViewColoursChanged();
    // One Escape step; false when the tool is not armed.
    bool OnEscape();
    void OnProjectUnloading();

    const ProfileBand& Band() const { return m_Band; }
    bool HasBand() const { return m_BandShown; }
    int Generation() const { return m_Generation; }
    QTimer* RefreshTimer() { return &m_RefreshTimer; }
    size_t RunningQueries();

signals:
    // The samples of the latest query reached the dock.
    void Published(int samples);
    void ToolArmedChanged(bool armed);

private:
    void Publish(int generation, std::vector<ProfileSample> samples);
    // Empties the dock and forgets the band, its queries and their answers.
    void ForgetProfile();

    HeightProfileDock* m_Dock;
    Hooks m_Hooks;
    QTimer m_RefreshTimer;
    ProfileBand m_Band;       // the last valid band, the one the dock shows
    bool m_BandShown = false; // the viewport's band is valid now
    int m_Generation = 0;
    bool m_ToolArmed = false;
    AnalysisWorkers m_Workers;
};

} // namespace korvane
