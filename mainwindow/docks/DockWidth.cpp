#include "mainwindow/docks/DockWidth.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

// A dock widened on showing never takes more than this share of the window:
// the viewport stays the larger part.
constexpr double kLargestShare = 0.4;

} // namespace

int DockWidthForControls(const QDockWidget* dock)
{
    const QWidget* outer = dock ? dock->widget() : nullptr;
    if (!outer)
        return 0;
    // A scroll area's hint is a guess; what it holds knows what it wants.
    int width = outer->sizeHint().width();
    if (const auto* scroll = qobject_cast<const QScrollArea*>(outer); scroll && scroll->widget()) {
        width = scroll->widget()->sizeHint().width() + 2 * scroll->frameWidth()
                + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    }
    // The dock's own frame around its widget.
    return width + (dock->width() - outer->width());
}

void WidenDockOnFirstShow(QMainWindow* window, QDockWidget* dock, QDockWidget* keep)
{
    if (!window || !dock)
        return;
    auto done = std::make_shared<bool>(false);
    QObject::connect(dock, &QDockWidget::visibilityChanged, window, [window, dock, keep, done](bool visible) {
        if (!visible || *done || dock->isFloating())
            return;
        *done = true;
        // Once Qt has placed the dock: its frame is known then.
        QTimer::singleShot(0, window, [window, dock, keep = QPointer<QDockWidget>(keep)] {
            if (!dock->isVisible() || dock->isFloating())
                return;
            const int wanted = std::min(DockWidthForControls(dock), int(window->width() * kLargestShare));
            if (dock->width() >= wanted)
                return;
            if (keep && keep->isVisible() && !keep->isFloating())
                window->resizeDocks({dock, keep.data()}, {wanted, keep->width()}, Qt::Horizontal);
            else
                window->resizeDocks({dock}, {wanted}, Qt::Horizontal);
        });
    });
}

} // namespace korvane
