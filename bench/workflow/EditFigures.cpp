// Feature editing in a real window over a big loaded bundle: the commit tail
// of one drawn polyline (save into the slot, the loaded copy provisioned in
// place, selection and overlay) and the Move preview that follows the mouse.
#include "RoadFeatures.h"
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "editing/ToolState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace korvane::bench {

namespace {

// The same name is used to find the vector file through the editing session and to ask the
// viewport about its line geometry.
constexpr const char* kLinesSlot = "__bundle_lines__";

// Milliseconds at a quantile of the sorted copy of `values`.
double Quantile(std::vector<double> values, double q)
{
    // With no samples every figure reads 0.0, so an empty run still prints.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // The index is rounded to the nearest rank over 0..n-1. With 5 samples and q 0.5, 0.5*4+0.5 =
    // 2.5 gives index 2, the middle value. With 20 samples and q 0.99, 0.99*19+0.5 = 19.31 gives
    // index 19. The min keeps q at or above 1 on the last element.
    const std::size_t at = std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5));
    return values[at];
}

QString Figures(const std::vector<double>& ms, const char* high = "max")
{
    // Only "p99" selects the 99th quantile; any other label reports q 1.0, the largest sample.
    // Each Quantile call sorts its own copy, so `ms` is left unchanged.
    const double top = QLatin1String(high) == QLatin1String("p99") ? Quantile(ms, 0.99) : Quantile(ms, 1.0);
    return QStringLiteral("median %1 ms, %2 %3 ms").arg(Quantile(ms, 0.5), 0, 'f', 1).arg(QLatin1String(high)).arg(top, 0, 'f', 1);
}

std::size_t LoadedLines(MainWindow& window)
{
    // A missing slot counts as 0 lines, so the waits below see 0 rather than failing before the
    // file has loaded.
    const VectorFileRef file = window.Editing().FindVectorFile(kLinesSlot);
    return file ? file.geometry->m_Polylines.size() : 0;
}

// Waits for the viewport's next frame; false after `timeoutMs`.
bool WaitForFrame(PointCloudGLWidget& viewport, int timeoutMs)
{
    QEventLoop loop;
    bool swapped = false;
    // The lambda writes `swapped` and quits the loop, and `loop` is its context object. A swap
    // that arrives first ends the wait before the timer does.
    const QMetaObject::Connection connection = QObject::connect(&viewport, &QOpenGLWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    // The timer also belongs to `loop`, so it can only quit this wait.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The repaint is requested after the connection exists, so a fast swap cannot be missed.
    viewport.update();
    loop.exec();
    // The lambda captures locals by reference, so it is disconnected before they go out of scope.
    QObject::disconnect(connection);
    return swapped;
}

// A project whose bundle lines slot holds `records` road polylines, saved,
// closed and opened again so the slot loads as a user finds it.
bool OpenProjectWithLines(MainWindow& window, const QString& folder, std::uint64_t records)
{
    // Each record count gets its own project name and subfolder under `folder`.
    const QString name = QStringLiteral("lines_%1").arg(records);
    QDir().mkpath(QDir(folder).filePath(name));
    if (!CreateProject(window, name, QDir(folder).filePath(name), RoadSurveyLayers()))
        return false;
    // The generator is asked for 3*records+32 features with no vertex cap. Only up to `records`
    // polylines are kept, and points and polygons are dropped, so the lines slot holds polylines
    // alone.
    PendingEdits edits = RoadSurveyFeatures(3 * records + 32, std::numeric_limits<std::uint64_t>::max());
    edits.polylines.resize(std::min<std::size_t>(edits.polylines.size(), records));
    edits.points.clear();
    edits.polygons.clear();
    window.PendingDrawings() = std::move(edits);
    // Save(false) writes the pending drawings into the project's slots. The failure text comes
    // from LastSaveError.
    if (!window.Projects().Save(false)) {
        Print(QStringLiteral("saving the slots failed: %1").arg(window.Projects().LastSaveError()));
        return false;
    }
    // The project file path is read while the document is still open, because the reopen below
    // needs it.
    const QString path = window.findChild<ProjectDocument*>()->ProjectFilePath();
    if (!window.Projects().CloseProject() || !window.OpenProjectAtPath(path, false)) {
        Print(QStringLiteral("the project %1 could not be reopened").arg(path));
        return false;
    }
    // Polling continues for up to 120 s until the reopened slot reports at least `records`
    // polylines.
    if (!WaitUntil([&] { return LoadedLines(window) >= records; }, 120000)) {
        Print(QStringLiteral("the lines slot did not load %1 records (%2 loaded)").arg(records).arg(LoadedLines(window)));
        return false;
    }
    // The viewport builds the file on a worker and uploads it in slices: a
    // figure taken before it is drawn would time an empty scene.
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    if (!WaitUntil([&] { return viewport->HasLineGeometry(kLinesSlot) && !viewport->IsLineGeometryPending(kLinesSlot); },
                   120000)) {
        Print(QStringLiteral("the viewport did not take the lines slot"));
        return false;
    }
    Settle(1000);
    return true;
}

} // namespace

// Each draw adds a three-vertex polyline and finishes it. Four durations are recorded per draw,
// all on one clock started just before Finish. The function returns 0 on success and 1 on the
// first failure.
int RunDrawCommitFigures(MainWindow& window, const QString& folder, std::uint64_t records, int draws)
{
    if (!OpenProjectWithLines(window, folder, records))
        return 1;
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    viewport->EnterEditingMode();
    window.Tools().OnEditObjectChanged(1);
    PolylineDrawingTool* tool = viewport->DrawingTool();
    // A null tool means the edit-object change did not arm drawing, and no draw can be made.
    if (!tool) {
        Print(QStringLiteral("no drawing tool armed"));
        return 1;
    }
    // savedAt is 0 until the Saved signal stores the clock's elapsed time. It is reset to 0 before
    // each draw, so 0 means no save was seen for that draw.
    qint64 savedAt = 0;
    QElapsedTimer clock;
    const QMetaObject::Connection saved =
        QObject::connect(&window.Projects(), &ProjectCommands::Saved, [&] { savedAt = clock.nsecsElapsed(); });
    std::vector<double> whole, save, frame, shown;
    StallMeter stalls;
    stalls.Start();
    for (int draw = 0; draw < draws; ++draw) {
        const std::size_t before = LoadedLines(window);
        // Each draw is shifted 10 m in x. For draw 3 the vertices are at x 400030, 400035 and
        // 400040, and the middle one sits 3 m higher in y.
        const double x = 400000.0 + 10.0 * draw, y = 5199990.0;
        tool->AddVertex(x, y, 0.2);
        tool->AddVertex(x + 5.0, y + 3.0, 0.3);
        tool->AddVertex(x + 10.0, y, 0.4);
        savedAt = 0;
        clock.start();
        // Finish runs the commit synchronously. `done` is therefore the whole tail on the GUI
        // thread.
        tool->Finish();
        const qint64 done = clock.nsecsElapsed();
        const bool painted = WaitForFrame(*viewport, 5000);
        // This is the time from Finish returning to the next swapped frame, not counting Finish
        // itself.
        const qint64 painting = clock.nsecsElapsed() - done;
        // The viewport rebuilds the file with the new record on a worker.
        const bool installed = WaitUntil([&] { return !viewport->IsLineGeometryPending(kLinesSlot); }, 30000);
        // `drawn` runs from the same start, so it includes Finish, the frame and the worker
        // rebuild.
        const qint64 drawn = clock.nsecsElapsed();
        const std::size_t after = LoadedLines(window);
        const int selected = window.Editing().SelectedPosition();
        // A draw passes only with exactly one more record, a Saved signal, and the new last record
        // selected (500 records before gives 501 after and selection 500), plus a painted frame
        // and installed geometry.
        if (after != before + 1 || savedAt == 0 || selected != int(after - 1) || !painted || !installed) {
            Print(QStringLiteral("draw %1 did not commit as expected: %2 -> %3 records, saved %4, selected %5, "
                                 "painted %6")
                      .arg(draw)
                      .arg(before)
                      .arg(after)
                      .arg(savedAt != 0)
                      .arg(selected)
                      .arg(painted));
            return 1;
        }
        // Nanoseconds are divided by 1e6 to give milliseconds.
        whole.push_back(double(done) / 1e6);
        save.push_back(double(savedAt) / 1e6);
        frame.push_back(double(painting) / 1e6);
        shown.push_back(double(drawn) / 1e6);
        Settle(50);
    }
    stalls.Stop();
    QObject::disconnect(saved);
    // Qt fills the lowest-numbered placeholder first. The three-string arg fills %3 to %5, the
    // stall fills %6, and `shown` fills %7, even though %7 appears earlier in the text.
    Print(QStringLiteral("draw commit into a loaded lines slot of %1 records, %2 draws: whole tail %3; "
                         "save with provisioning %4; next frame %5; the viewport drawing the new file %7; longest GUI stall %6 ms")
              .arg(records)
              .arg(draws)
              .arg(Figures(whole), Figures(save), Figures(frame))
              .arg(stalls.LongestMs(), 0, 'f', 0)
              .arg(Figures(shown)));
    window.Projects().CloseProject();
    return 0;
}

// The middle record is armed for Move and fed mouse moves in a circle around its first vertex.
// Handler time and time to the next frame are measured against idle frames. The function returns 0
// on success and 1 on failure.
int RunTransformPreviewFigures(MainWindow& window, const QString& folder, std::uint64_t records, int moves)
{
    if (!OpenProjectWithLines(window, folder, records))
        return 1;
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    viewport->EnterEditingMode();
    // With 1000 records the moved record is index 500.
    const int position = int(records / 2);
    const VectorFileRef file = window.Editing().FindVectorFile(kLinesSlot);
    // The first vertex's x, y and z become both the camera focus and the point projected to the
    // widget.
    const std::vector<double>& coords = file.geometry->m_Polylines[std::size_t(position)].m_Coords;
    // A plan view of the record, 200 m across, as a user moving it would have.
    Camera& camera = viewport->GetCamera();
    camera.SetOrthographic(true);
    camera.SetFocalPoint(coords[0], coords[1], coords[2]);
    camera.SetPosition(coords[0], coords[1], coords[2] + 200.0);
    camera.SetViewUp(0, 1, 0);
    // One frame is drawn with the new camera before its projection is used.
    WaitForFrame(*viewport, 5000);
    QPointF centre;
    // A false result means the vertex falls outside the widget, so there is no point to press on.
    if (!viewport->ProjectToWidget({coords[0], coords[1], coords[2]}, centre)) {
        Print(QStringLiteral("the record is not in view"));
        return 1;
    }
    auto* transforms = window.findChild<RecordTransforms*>(QStringLiteral("recordTransforms"));
    if (!transforms)
        return 1;
    // The widget position of the vertex is the point the Move starts from. The tool state's
    // pendingTransform shows whether it armed.
    transforms->ArmRecordTransform(TransformKind::Move, kLinesSlot, position, centre.toPoint());
    if (!window.Tools().State().pendingTransform) {
        Print(QStringLiteral("Move did not arm on record %1").arg(position));
        return 1;
    }
    // What a frame of this scene costs by itself, to compare the moves with.
    std::vector<double> idle;
    for (int frame = 0; frame < 20; ++frame) {
        QElapsedTimer clock;
        clock.start();
        WaitForFrame(*viewport, 5000);
        idle.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::vector<double> handled, painted;
    StallMeter stalls;
    stalls.Start();
    for (int move = 0; move < moves; ++move) {
        // Each step adds 2π/50, so 50 moves make one circle of radius 40 px. Move 0 is 40 px right
        // of the centre and move 25 is 40 px left of it.
        const double angle = 2.0 * std::numbers::pi * move / 50.0;
        const QPointF at = centre + QPointF(40.0 * std::cos(angle), 40.0 * std::sin(angle));
        // The coordinates are copied before the event so the live ones can be compared after it.
        const std::vector<double> previous = file.geometry->m_Polylines[std::size_t(position)].m_Coords;
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QElapsedTimer clock;
        clock.start();
        // sendEvent delivers synchronously, so `handled` is the move handler's own time.
        QCoreApplication::sendEvent(viewport, &event);
        handled.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (file.geometry->m_Polylines[std::size_t(position)].m_Coords == previous) {
            Print(QStringLiteral("move %1 left the record where it was").arg(move));
            return 1;
        }
        if (!WaitForFrame(*viewport, 5000)) {
            Print(QStringLiteral("no frame after move %1").arg(move));
            return 1;
        }
        // The same clock keeps running, so `painted` covers the handler plus the wait for the
        // frame.
        painted.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    stalls.Stop();
    transforms->CancelTransform();
    // The two-string arg fills %3 and %4, the stall fills %5, and the idle figures fill %6.
    Print(QStringLiteral("Move preview over a loaded lines slot of %1 records, %2 mouse moves: handled %3; "
                         "to the frame showing it %4 (a frame of the still scene %6); longest GUI stall %5 ms")
              .arg(records)
              .arg(moves)
              .arg(Figures(handled, "p99"), Figures(painted, "p99"))
              .arg(stalls.LongestMs(), 0, 'f', 0)
              .arg(Figures(idle, "p99")));
    window.Projects().CloseProject();
    return 0;
}

} // namespace korvane::bench
