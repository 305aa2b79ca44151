#include "sessions/TutorialWindowFit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace korvane {

namespace {

bool Holds(const QSize& available, const QSize& window)
{
    return available.width() >= window.width() && available.height() >= window.height();
}

} // namespace

int ChooseScreenIndex(const QList<ScreenArea>& screens, const QString& recordedName, const QSize& windowSize)
{
    if (!recordedName.isEmpty()) {
        for (qsizetype i = 0; i < screens.size(); ++i) {
            if (screens[i].name == recordedName && Holds(screens[i].available, windowSize))
                return int(i);
        }
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (Holds(screens[i].available, windowSize))
            return int(i);
    }
    int tallest = -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (tallest < 0 || screens[i].available.height() > screens[tallest].available.height())
            tallest = int(i);
    }
    return tallest;
}

void PlaceRecordedWindow(QMainWindow& window, const QString& recordedScreen, const QSize& recordedSize)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<ScreenArea> areas;
    for (const QScreen* screen : screens)
        areas.append({screen->name(), screen->availableGeometry().size()});
    const int chosen = ChooseScreenIndex(areas, recordedScreen, recordedSize);
    if (chosen < 0) {
        window.resize(recordedSize);
        return;
    }
    const QRect target(screens[chosen]->availableGeometry().topLeft(), recordedSize);
    for (int attempt = 0; attempt < 5 && window.geometry() != target; ++attempt) {
        window.setGeometry(target);
        QCoreApplication::processEvents();
    }
}

QString FitViewportToRecordedSize(QMainWindow& window, const std::function<QDockWidget*()>& viewportDock,
                                  const std::function<QSize()>& viewportSize, const QSize& recorded)
{
    const QSize chrome = window.frameGeometry().size() - window.size();
    const QScreen* screen = window.screen();
    const QSize avail = screen ? screen->availableSize() - chrome : QSize(1048576, 1048576);
    int attempts = 0;
    for (int pass = 0; pass < 6; ++pass) {
        QCoreApplication::processEvents();
        const QSize cur = viewportSize();
        const QSize win = window.size();
        if (!cur.isValid() || cur == recorded)
            break;
        const QSize delta = recorded - cur;
        if (attempts < 2) {
            ++attempts;
            QDockWidget* dock = viewportDock();
            if (dock && !dock->isFloating()) {
                if (delta.width() != 0)
                    window.resizeDocks({dock}, {dock->width() + delta.width()}, Qt::Horizontal);
                if (delta.height() != 0)
                    window.resizeDocks({dock}, {dock->height() + delta.height()}, Qt::Vertical);
            }
            continue;
        }
        const QSize wanted = win + delta;
        if (wanted.width() > avail.width() || wanted.height() > avail.height())
            break;
        window.resize(wanted);
    }
    QCoreApplication::processEvents();
    const QSize now = viewportSize();
    if (now == recorded)
        return {};
    qWarning().noquote() << QStringLiteral("[tutorial] viewport is %1x%2 but this was recorded at %3x%4 — the screen cannot "
                                           "hold the recorded viewport; replayed navigation may differ")
                                .arg(now.width())
                                .arg(now.height())
                                .arg(recorded.width())
                                .arg(recorded.height());
    return QCoreApplication::translate("korvane::TutorialPlaybackSession",
                                       "Viewport is %1×%2 but this was recorded at %3×%4 — replayed clicks may land on the "
                                       "wrong point.")
        .arg(now.width())
        .arg(now.height())
        .arg(recorded.width())
        .arg(recorded.height());
}

} // namespace korvane
