#include "app/program/RunModes.h"

#include "app/StartupTrace.h"
#include "core/LambdaSnapshotProvider.h"
#include "app/program/NetSelfTest.h"
#include "core/Version.h"
#include "core/logging/LogStream.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/editing/ToolArming.h"
#include "sessions/SelfTestEngine.h"
#include "sessions/TutorialPlaybackSession.h"

#include <QApplication>
#include <QStandardPaths>

#include <memory>

namespace korvane {

namespace {

QString DefaultAliasMapPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/session_alias_map.json");
}

} // namespace

int RunSelfTest(MainWindow& window, const StartupOptions& options)
{
    window.EscapePressed();
    window.EscapePressed();
    // The Escapes leave no pending interaction but also put the select tool
    // away; a recording starts from a window holding it, as every new window
    // does.
    window.Tools().SetSelectKind(0);

    SelfTestOptions run;
    run.aliases.Load(options.aliasMap.isEmpty() ? DefaultAliasMapPath() : options.aliasMap, nullptr, true);
    run.appVersion = QString::fromLatin1(kProductVersion);
    run.mainWindow = &window;
    auto snapshots = std::make_unique<LambdaSnapshotProvider>(
        [&window](StateSnapshot& out, int eventIndex) { window.BuildPhase1SessionSnapshot(out, eventIndex); });
    run.snapshotProvider = snapshots.get();
    SelfTestEngine engine;

    const QList<SelfTestResult> results =
        options.filterSet ? QList<SelfTestResult>{engine.RunSession(options.selfTestDir + QLatin1Char('/') + options.filter, run)}
                          : engine.RunAll(options.selfTestDir, run);

    int failed = 0;
    for (const SelfTestResult& result : results) {
        logging::LogInfoText(QStringLiteral("[self-test] %1: %2%3")
                                 .arg(result.sessionName, result.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
                                      result.pass ? QString() : QStringLiteral(" — ") + result.failureReason));
        failed += result.pass ? 0 : 1;
    }
    // The dialog that started this run reads the report back: a run whose
    // report is lost must not look like a pass.
    QString error;
    if (!WriteSelfTestReport(options.selfTestDir + QStringLiteral("/self-test-report.json"), results, &error)) {
        qWarning().noquote() << QStringLiteral("[self-test] could not write the report: %1").arg(error);
        return 1;
    }
    return failed > 0 ? 1 : 0;
}

int RunTutorial(MainWindow& window, const StartupOptions& options)
{
    window.hide();
    TutorialPlaybackSession session([] {
        auto* tutorial = new MainWindow;
        TutorialWindow made;
        made.window = tutorial;
        made.escape = [tutorial] { tutorial->EscapePressed(); };
        made.releasePanelWidthLimit = [tutorial] { tutorial->ReleasePanelWidthLimit(); };
        made.viewportDock = [tutorial] { return tutorial->ViewportDock(); };
        made.viewportSize = [tutorial] { return tutorial->ViewportSize(); };
        return made;
    });
    QString error;
    if (!session.Start(options.tutorialBundle, options.speed, options.loop, &error)) {
        qWarning().noquote() << QStringLiteral("[tutorial] failed to load bundle: %1").arg(error);
        return 1;
    }
    return QApplication::exec();
}

int RunInteractive()
{
    if (qEnvironmentVariableIsSet("KORVANE_NET_SELFTEST"))
        SendNetSelfTest(QCoreApplication::instance());
    StartupTrace("before app.exec()");
    return QApplication::exec();
}

} // namespace korvane
