#include "analysis/HeightProfileDock.h"

#include <QCloseEvent>
#include <QEvent>

namespace korvane {

HeightProfileDock::HeightProfileDock(QWidget* parent)
    : QDockWidget(parent)
    , m_Plot(new QWidget(this))
{
    setObjectName(QStringLiteral("HeightProfileDock"));
    setWindowTitle(tr("Height Profile"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    m_Plot->setObjectName(QStringLiteral("HeightProfileDock.plot"));
    m_Plot->setAutoFillBackground(true);
    m_Plot->setMinimumHeight(120);
    setWidget(m_Plot);
    ApplyBackground();
}

void HeightProfileDock::SetBackgroundColor(const QColor& color)
{
    if (!color.isValid() || color == m_Background)
        return;
    m_Background = color;
    ApplyBackground();
}

void HeightProfileDock::ApplyBackground()
{
    QPalette palette = m_Plot->palette();
    palette.setColor(QPalette::Window, m_Background);
    m_Plot->setPalette(palette);
}

void HeightProfileDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    emit dockClosed();
}

void HeightProfileDock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Height Profile"));
    QDockWidget::changeEvent(event);
}

} // namespace korvane
