#pragma once

// Sessions recorded in the real window through its own controls, and the
// program's self-test run over them as the self-test dialog runs it.
#include "WindowFixture.h"

#include "sessions/SelfTestReport.h"
#include "sessions/SessionRecorderDock.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace korvane::test {

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// The program replays one bundle of the folder, as the self-test dialog runs it.
inline ChildRun RunSelfTest(const QString& sessionsDir, const QString& bundleName, const QString& home)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The child keeps its settings and logs away from the user's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("TEMP"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVANE_PROGRAM_PATH),
                  {QStringLiteral("--self-test"), sessionsDir, QStringLiteral("--filter"), bundleName});
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

inline QList<SelfTestResult> Report(const QString& sessionsDir)
{
    QList<SelfTestResult> results;
    ReadSelfTestReport(sessionsDir + QStringLiteral("/self-test-report.json"), &results, nullptr);
    return results;
}

// Records a session in the real window: the recorder started from its dock,
// the user's steps, the recorder stopped. The name of the one bundle
// written, or empty when a step could not be done.
inline QString RecordSession(MainWindow& window, const QString& projectFolder, const std::function<bool()>& steps)
{
    Find<QAction>(&window, "tools.record-session")->trigger();
    auto* dock = Named<SessionRecorderDock>(&window, "session-recorder-dock");
    auto* start = dock ? Named<QPushButton>(dock, "session-recorder.start-button") : nullptr;
    if (!start || !start->isEnabled())
        return {};
    QTest::mouseClick(start, Qt::LeftButton);
    auto* stop = Named<QPushButton>(dock, "session-recorder.stop-button");
    if (!stop->isEnabled())
        return {};
    if (!steps())
        return {};
    QTest::mouseClick(stop, Qt::LeftButton);
    const QStringList bundles =
        QDir(projectFolder).entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
    return bundles.size() == 1 ? bundles.first() : QString();
}

// Clicks the tool bar's button of an action, as the user does.
inline bool ClickToolButton(MainWindow& window, const char* toolBar, const char* action)
{
    QAbstractButton* button = ToolBarButton(window, toolBar, action);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// A new project "site" of three layers that take every kind: "Survey" (1),
// "Works" (2) and "Old works" (3).
inline bool CreateSurveyProject(MainWindow& window, const QString& location)
{
    return CreateSiteProject(window, location,
                             {{QStringLiteral("Survey"), 0x0F, 1, QColor(255, 200, 0)},
                              {QStringLiteral("Works"), 0x0F, 2, QColor(0, 200, 255)},
                              {QStringLiteral("Old works"), 0x0F, 3, QColor(160, 160, 160)}});
}

// What a surveyor does right after opening a project, every step through
// the window's own controls: the top view, layer 1 made current, Draw
// Point, one click where `target` shows, Esc, layer 2 hidden, Ctrl+S. The
// name of the one bundle written, or empty.
inline QString RecordPointOnAProject(MainWindow& window, const QString& projectFolder, const Vec3d& target)
{
    return RecordSession(window, projectFolder, [&] {
        if (!ClickToolButton(window, "NavigationToolBar", "nav.top"))
            return false;
        auto* layer1 = Named<QRadioButton>(&window, "panel.layers.current-1");
        auto* visible2 = Named<QCheckBox>(&window, "panel.layers.visible-2");
        if (!layer1 || !visible2)
            return false;
        QTest::mouseClick(layer1, Qt::LeftButton, {}, layer1->rect().center());
        if (!ClickToolButton(window, "DrawingToolBar", "object.point"))
            return false;
        PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
        if (!viewport->DrawingTool()->IsArmed())
            return false;
        QPointF shown;
        if (!viewport->ProjectToWidget(target, shown))
            return false;
        // The recorder stores where the cursor settled, and the lines it
        // snaps to reach the viewport a moment after they are drawn: the
        // pointer moves over the target, as a hand does, until the cursor
        // has found it.
        int step = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                QTest::mouseMove(viewport, shown.toPoint() + QPoint(++step % 2, 0));
                return viewport->IsCursor3DValid();
            },
            10000);
        if (!settled)
            return false;
        QTest::mouseMove(viewport, shown.toPoint());
        QTest::mousePress(viewport, Qt::LeftButton, {}, shown.toPoint());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.toPoint());
        QTest::keyClick(viewport, Qt::Key_Escape);
        QTest::mouseClick(visible2, Qt::LeftButton, {}, visible2->rect().center());
        if (visible2->isChecked())
            return false;
        // A window shortcut reaches only the active window.
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        return true;
    });
}

} // namespace korvane::test
