#include "WindowProbe.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/project/ProjectCommands.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QFile>
#include <QTextStream>

namespace korvane::bench {

WindowProbe::WindowProbe(MainWindow& window, bool repaint) : m_Window(window), m_RepaintOn(repaint)
{
    m_Repaint.setInterval(100);
    QObject::connect(&m_Repaint, &QTimer::timeout, [this] { m_Window.Viewer()->GlWidget()->update(); });
}

WindowProbe::~WindowProbe()
{
    QObject::disconnect(m_FrameConnection);
}

void WindowProbe::Start()
{
    m_Frames = 0;
    m_FrameTimes.clear();
    m_FrameConnection = QObject::connect(m_Window.Viewer()->GlWidget(), &QOpenGLWindow::frameSwapped, [this] {
        ++m_Frames;
        m_FrameTimes.push_back(m_Stalls.Clock().nsecsElapsed());
    });
    m_Memory.Start();
    m_Stalls.Start();
    if (m_RepaintOn)
        m_Repaint.start();
    m_Clock.start();
}

void WindowProbe::Stop()
{
    m_Elapsed = m_Clock.nsecsElapsed();
    m_Repaint.stop();
    m_Stalls.Stop();
    m_Memory.Stop();
    QObject::disconnect(m_FrameConnection);
}

QString WindowProbe::Summary() const
{
    const double seconds = double(m_Elapsed) / 1e9;
    return QStringLiteral("%1 s; longest GUI stall %2 ms (%3 over 50 ms, %8 of them in a viewport frame); %4 "
                          "viewport frames (%5/s%7); %6")
        .arg(seconds, 0, 'f', 2)
        .arg(m_Stalls.LongestMs(), 0, 'f', 0)
        .arg(m_Stalls.GapsOver(50.0))
        .arg(m_Frames)
        .arg(seconds > 0.0 ? m_Frames / seconds : 0.0, 0, 'f', 1)
        .arg(m_Memory.Summary())
        .arg(m_RepaintOn ? QString() : QStringLiteral(", none asked for"))
        .arg(m_Stalls.GapsOverHolding(50.0, m_FrameTimes));
}

void PrintIdleBaseline(MainWindow& window)
{
    WindowProbe probe(window);
    probe.Start();
    Settle(3000);
    probe.Stop();
    Print(QStringLiteral("idle window with this scene, for comparison: %1").arg(probe.Summary()));
}

void Print(const QString& line)
{
    QTextStream out(stdout);
    out << line << QStringLiteral("  [load %1]").arg(MachineLoad()) << Qt::endl;
}

bool ProbedSave(MainWindow& window, WindowProbe& probe)
{
    probe.Start();
    const bool saved = window.Projects().Save(false);
    probe.Stop();
    if (!saved)
        Print(QStringLiteral("saving failed: %1").arg(window.Projects().LastSaveError()));
    return saved;
}

} // namespace korvane::bench
