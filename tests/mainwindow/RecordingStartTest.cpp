#include "WindowFixture.h"

#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionRecorderDock.h"
#include "support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int kUnlimited = QWIDGETSIZE_MAX;
constexpr auto kAllDockFeatures =
    QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

QString OpenProject(MainWindow& window, const QTemporaryDir& dir)
{
    if (!CreateProject(window, QStringLiteral("rec"), dir.path()))
        qFatal("the recording fixture project could not be made");
    window.OnSaveProject();
    return window.findChild<ProjectDocument*>()->FolderPath();
}

SessionRecorderDock* ShowRecorder(MainWindow& window)
{
    window.OnRecordSession();
    return Named<SessionRecorderDock>(&window, "session-recorder-dock");
}

// The size limits of the window and its two docks, which the layout sets
// itself when nobody fixes them.
struct Limits {
    QSize windowMinimum;
    QSize windowMaximum;
    int dockMinimum = 0;
    int dockMaximum = 0;
    QDockWidget::DockWidgetFeatures dockFeatures;
    int panelMinimum = 0;
    int panelMaximum = 0;

    static Limits Of(MainWindow& window, QDockWidget& recorderDock)
    {
        QCoreApplication::processEvents();
        auto* panelDock = Named<QDockWidget>(&window, "control-panel-dock");
        return {window.minimumSize(),      window.maximumSize(),         recorderDock.minimumWidth(),
                recorderDock.maximumWidth(), recorderDock.features(),    panelDock->minimumWidth(),
                panelDock->maximumWidth()};
    }
};

// Nothing in the window's layout is held at a fixed size any more.
void VerifyReleased(MainWindow& window, QDockWidget& recorderDock, const Limits& before)
{
    const Limits now = Limits::Of(window, recorderDock);
    QVERIFY(now.windowMinimum.width() < window.width());
    QVERIFY(now.windowMinimum.height() < window.height());
    QCOMPARE(now.windowMaximum, before.windowMaximum);
    QCOMPARE(now.dockMinimum, before.dockMinimum);
    QCOMPARE(now.dockMaximum, before.dockMaximum);
    QCOMPARE(now.dockFeatures, kAllDockFeatures);
    // The panel keeps its narrowest width; the start-up width limit is gone.
    QCOMPARE(now.panelMinimum, 93);
    QCOMPARE(now.panelMaximum, kUnlimited);
    QVERIFY(Find<QAction>(&window, "tools.record-session")->isEnabled());
    QVERIFY(Find<QAction>(&window, "view.restore-default-layout")->isEnabled());
}

} // namespace

// Starting a recording fixes the window's layout for the recording's
// length; however the recording ends, or when it never starts, the layout
// is free again.
class RecordingStartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void aRunningRecordingHoldsTheLayoutUntilItStops()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        OpenProject(*window, dir);
        SessionRecorderDock* dock = ShowRecorder(*window);
        QVERIFY(dock);
        auto* panelDock = Named<QDockWidget>(window.get(), "control-panel-dock");
        const int panelWidth = panelDock->width();
        const Limits before = Limits::Of(*window, *dock);
        QCOMPARE(before.dockFeatures, kAllDockFeatures);
        // The height profile acts on drags and cannot be reproduced.
        QAction* profile = Find<QAction>(window.get(), "profile.arm");
        profile->trigger();
        QVERIFY(profile->isChecked());

        window->OnStartRecording();
        QVERIFY(Named<QPushButton>(dock, "session-recorder.stop-button")->isEnabled());
        QVERIFY(!profile->isChecked());
        QCOMPARE(window->minimumSize(), window->size());
        QCOMPARE(window->maximumSize(), window->size());
        QCOMPARE(dock->minimumWidth(), dock->maximumWidth());
        QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(panelDock->minimumWidth(), panelWidth);
        QCOMPARE(panelDock->maximumWidth(), panelWidth);
        QVERIFY(!Find<QAction>(window.get(), "tools.record-session")->isEnabled());
        QVERIFY(!Find<QAction>(window.get(), "view.restore-default-layout")->isEnabled());
        // A save during the recording does not offer a second one.
        window->OnSaveProject();
        QVERIFY(!Find<QAction>(window.get(), "tools.record-session")->isEnabled());

        // Answering No keeps the recording.
        window->Prompts().QueueAnswer(QMessageBox::No);
        window->OnCancelRecording();
        QVERIFY(Named<QPushButton>(dock, "session-recorder.stop-button")->isEnabled());

        window->OnStopRecording();
        QVERIFY(!Named<QPushButton>(dock, "session-recorder.stop-button")->isEnabled());
        VerifyReleased(*window, *dock, before);
    }

    void aRefusedStartReleasesWhatItLocked()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const QString folder = OpenProject(*window, dir);
        SessionRecorderDock* dock = ShowRecorder(*window);
        QVERIFY(dock);
        // Files where the bundle folders of the next minute would go: the
        // recorder cannot make its folder and refuses.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int second = -2; second < 60; ++second) {
            QFile blocker(folder + QStringLiteral("/session-%1.kvsession")
                                       .arg(now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const Limits before = Limits::Of(*window, *dock);
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->OnStartRecording();

        QVERIFY(!Named<QPushButton>(dock, "session-recorder.stop-button")->isEnabled());
        const QStringList asked = window->Prompts().Asked();
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.last().startsWith(QStringLiteral("Record Session: Cannot create bundle dirs at")),
                 qPrintable(asked.last()));
        VerifyReleased(*window, *dock, before);
        // The window can be resized again.
        window->resize(1000, 700);
        QCOMPARE(window->size(), QSize(1000, 700));
    }

    // Closing the window ends a running recording with its final state, as
    // Stop does; nothing it needs has gone by then.
    void aWindowClosedWhileRecordingEndsTheBundle()
    {
        QTemporaryDir dir;
        auto window = MakeWindow();
        const QString folder = OpenProject(*window, dir);
        QVERIFY(ShowRecorder(*window));
        window->OnStartRecording();
        const QStringList bundles =
            QDir(folder).entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(bundles.size(), 1);
        const SessionBundlePaths paths(folder + QLatin1Char('/') + bundles.first());
        QVERIFY(QFileInfo::exists(paths.StateSnapshotFile(0)));
        Find<QAction>(window.get(), "file.save-project")->trigger();
        window.reset();
        const QStringList snapshots = QDir(paths.StateSnapshotsDir()).entryList(QDir::Files);
        QVERIFY2(snapshots.size() >= 2, qPrintable(snapshots.join(QLatin1Char(' '))));
    }

    void withoutAProjectNothingIsLocked()
    {
        const auto window = MakeWindow();
        SessionRecorderDock* dock = ShowRecorder(*window);
        QVERIFY(dock);
        window->OnStartRecording();
        QVERIFY(!Named<QPushButton>(dock, "session-recorder.stop-button")->isEnabled());
        QVERIFY(window->minimumSize().width() < window->width());
        QCOMPARE(window->maximumSize(), QSize(kUnlimited, kUnlimited));
    }
};

KORVANE_TEST(RecordingStartTest)

#include "RecordingStartTest.moc"
