#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QDockWidget;
class QMainWindow;

namespace korvane {

struct ScreenArea {
    QString name;
    QSize available;
};

// The screen for a recorded window: the recorded screen when it holds the
// window, else the first that holds it, else the tallest; -1 without screens.
int ChooseScreenIndex(const QList<ScreenArea>& screens, const QString& recordedName, const QSize& windowSize);

// Gives the window its recorded size on the chosen screen, at the top-left
// corner of the screen's available area.
void PlaceRecordedWindow(QMainWindow& window, const QString& recordedScreen, const QSize& recordedSize);

// Resizes the viewport dock, then the window, until the viewport has the
// recorded size or the screen cannot hold it. Returns the warning to show,
// empty when the size was reached.
QString FitViewportToRecordedSize(QMainWindow& window, const std::function<QDockWidget*()>& viewportDock,
                                  const std::function<QSize()>& viewportSize, const QSize& recorded);

} // namespace korvane
