#pragma once

#include "analysis/AnalysisWorkers.h"
#include "analysis/EdgeTypes.h"
#include "analysis/OctreeQuerySource.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class EdgeDetectionDock;
struct EdgeDetectionOverlay;
struct EdgeJobControl;

// What a click in the viewport found for a guide.
struct GuidePick {
    // Dropped: the hit named a record its store no longer has.
    enum Outcome { Nothing, NotOpen, Dropped, Picked };
    Outcome outcome = Nothing;
    std::vector<EdgePoint> vertices;
    std::string cloudId;
    int record = -1;
};

// The visible octree clouds whose XY bounds meet the guide's box grown by
// margin on every side (touching counts), in load order.
std::vector<OctreeQuerySource> EdgeSourcesFor(const LoadedClouds& clouds, const std::vector<EdgePoint>& guide,
                                              double margin);

// The main window's side of edge detection: the dock's states, starting a
// job on the clouds around the guide, its snapshots, pause, accept and
// cancel, and handing the accepted polylines to the drawing commit. The job
// runs on a worker owned here; ending the flow cancels and joins it.
class EdgeDetectionFlow : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // Creates and places the dock (the main window's right dock area).
        std::function<void(EdgeDetectionDock*)> addDock;
        std::function<std::vector<OctreeQuerySource>(const std::vector<EdgePoint>& guide, double margin)> sources;
        // Creates the polylines on the current layer as one undo step and
        // selects the newest; returns the layer's code, or -1 when no
        // project is open to take them.
        std::function<int(const std::vector<std::vector<EdgePoint>>& polylines)> commit;
        // Selects the guide record, and forgets that selection unless
        // something else (the committed polylines) was selected meanwhile.
        std::function<void(const std::string& cloudId, int record)> selectGuide;
        std::function<void(const std::string& cloudId, int record)> clearGuideSelection;
        std::function<void()> showBusyMessage;
        // The nearest polyline of the visible shapefiles at a viewport position.
        std::function<GuidePick(QPoint widgetPos)> pickGuide;
        std::function<void(const EdgeDetectionOverlay&)> showOverlay;
        std::function<void()> clearOverlay;
        std::function<void(bool)> showProfileCircles;
        std::function<void(const QString&)> toastError;
    };

    EdgeDetectionFlow(QWidget* dockParent, Hooks hooks, QObject* parent);
    ~EdgeDetectionFlow() override;

    void SetArmed(bool armed);
    bool Armed() const { return m_Armed; }
    // A guide the user picked: at least two vertices, not closed.
    void SetGuide(std::vector<EdgePoint> guide, std::string cloudId, int record);
    // A left click in the viewport while armed: the guide is picked one
    // double-click interval later, unless a double click came meanwhile.
    void OnViewportClick(QPoint widgetPos);
    void OnViewportDoubleClick();
    // Picks the guide at a viewport position now.
    void PickAt(QPoint widgetPos);
    // One Escape step; false when the tool is not armed (the key is not ours).
    bool OnEscape();
    // A project is about to be unloaded: nothing of it may stay picked.
    void OnProjectUnloading();
    void ShowReady(const QString& message = QString());
    void Start();
    void OnProgress(int generation, std::shared_ptr<const EdgeProgress> progress);
    void Accept();
    void Cancel(bool discard);
    void Commit();
    // True while a job exists: running, paused or finishing.
    bool Busy() const { return bool(m_Job); }
    // What every other tool asks before it arms.
    bool RefusesOtherTool();
    void Shutdown();

    EdgeDetectionDock* Dock() const { return m_Dock; }
    int Generation() const { return m_Generation; }
    const std::shared_ptr<const EdgeProgress>& LastProgress() const { return m_LastProgress; }
    bool HasGuide() const { return !m_Guide.empty(); }
    QTimer* PickTimer() { return &m_PickTimer; }

signals:
    void ArmedChanged(bool armed);

private:
    void CreateDock();
    void OnCancelClicked();
    void ShowWaiting();
    void DropJob();
    void ShowOverlay(const EdgeProgress* progress);

    QWidget* m_DockParent;
    Hooks m_Hooks;
    EdgeDetectionDock* m_Dock = nullptr;
    bool m_Armed = false;
    std::shared_ptr<EdgeJobControl> m_Job;
    int m_Generation = 0;
    std::vector<EdgePoint> m_Guide;
    std::string m_GuideCloudId;
    int m_GuideRecord = -1;
    std::shared_ptr<const EdgeProgress> m_LastProgress;
    bool m_CommitOnFinish = false;
    QTimer m_PickTimer;
    QPoint m_PendingClick;
    QElapsedTimer m_DoubleClickClock;
    AnalysisWorkers m_Workers;
};

} // namespace korvane
