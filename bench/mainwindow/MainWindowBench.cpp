// Start-up of the main window (constructor to first painted viewport frame,
// with the longest stall of the GUI thread meanwhile), the cost of the
// window's application-wide event filter, which sees every event, and the
// control panel's "Make all visible" on the classes end to end (up to 256
// signals, each handled by the window and the viewport).
//
// Run under a display with GL, e.g.:
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" bench_mainwindow [EVENTS]

#include "support/BenchSupport.h"

#include "app/SurfaceFormat.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/startup/StartupTimeline.h"
#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace korvane;

namespace {

// Sends `count` everyday events (mouse moves over a label, hover moves and
// events of an application type) and returns the nanoseconds they took.
qint64 SendEvents(QWidget* target, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(i % 50, 3), QPointF(i % 50, 3), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QHoverEvent hover(QEvent::HoverMove, QPointF(i % 50, 4), QPointF(i % 50, 4), QPointF(i % 50, 3));
        QCoreApplication::sendEvent(target, &hover);
        QEvent custom(QEvent::User);
        QCoreApplication::sendEvent(target, &custom);
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QSurfaceFormat::setDefaultFormat(DefaultSurfaceFormat());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KorvaneBench"));
    QApplication::setApplicationName(QStringLiteral("KorvaneBench"));
    QSettings().clear();
    IconRegistry::Init();
    const int events = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;

    // Start-up: constructor, show, first frame of the viewport.
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    const qint64 constructed = clock.nsecsElapsed();
    window.resize(1280, 800);
    window.show();
    qint64 firstFrame = -1;
    bench::StallMeter watchdog(1);
    watchdog.Start();
    QObject::connect(window.Viewer()->GlWidget(), &QOpenGLWindow::frameSwapped, &app, [&] {
        if (firstFrame < 0)
            firstFrame = clock.nsecsElapsed();
    });
    QElapsedTimer limit;
    limit.start();
    while (firstFrame < 0 && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watchdog.Stop();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("start-up: constructor %.1f ms, first painted frame %.1f ms, longest GUI-thread stall %.1f ms\n",
                constructed / 1e6, firstFrame / 1e6, watchdog.LongestMs());
    std::printf("constructor phases (as logged): %s\n", qPrintable(window.Startup().PhasesText()));

    // The event filter: the same events with and without it.
    auto* label = new QLabel(QStringLiteral("bench"), &window);
    label->show();
    SendEvents(label, 1000); // warm-up
    const qint64 with = SendEvents(label, events);
    qApp->removeEventFilter(&window);
    const qint64 without = SendEvents(label, events);
    qApp->installEventFilter(&window);
    const double sent = 3.0 * events;
    bench::Report(QStringLiteral("events with the window's filter"), sent, QStringLiteral("events"), with);
    bench::Report(QStringLiteral("events without it"), sent, QStringLiteral("events"), without);
    std::printf("event filter: %.3f µs per event\n", double(with - without) / sent / 1000.0);

    auto* all = window.findChild<QCheckBox*>(QStringLiteral("panel.classification.make-all-visible"));
    int classSignals = 0;
    QObject::connect(window.findChild<ControlPanel*>(), &ControlPanel::ClassificationVisibilityChanged, &window,
                     [&classSignals] { ++classSignals; });
    QElapsedTimer classes;
    classes.start();
    all->setChecked(false);
    QCoreApplication::processEvents();
    all->setChecked(true);
    QCoreApplication::processEvents();
    bench::Report(QStringLiteral("Make all visible off and on, through the window"), classSignals,
                  QStringLiteral("signals"), classes.nsecsElapsed());
    window.close();
    return 0;
}
