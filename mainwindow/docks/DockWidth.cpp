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
    // The width to keep is the one before the new dock takes its place: by
    // the time it shows, the window's layout has squeezed every dock.
    const int keepWidth = keep ? keep->width() : 0;
    const auto widen = [window, dock, keep = QPointer<QDockWidget>(keep), keepWidth] {
        // Once Qt has placed the dock: its frame is known then.
        QTimer::singleShot(0, window, [window, dock, keep, keepWidth] {
            if (!dock->isVisible() || dock->isFloating())
                return;
            const int wanted = std::min(DockWidthForControls(dock), int(window->width() * kLargestShare));
            if (keep && keep->isVisible() && !keep->isFloating())
                window->resizeDocks({dock, keep.data()}, {std::max(wanted, dock->width()), keepWidth},
                                    Qt::Horizontal);
            else if (dock->width() < wanted)
                window->resizeDocks({dock}, {wanted}, Qt::Horizontal);
        });
    };
    // A dock added to a shown window may be visible already: it never says
    // so again.
    if (!dock->isHidden() && window->isVisible()) {
        widen();
        return;
    }
    auto done = std::make_shared<bool>(false);
    QObject::connect(dock, &QDockWidget::visibilityChanged, window, [dock, widen, done](bool visible) {
        if (!visible || *done || dock->isFloating())
            return;
        *done = true;
        widen();
    });
}

} // namespace korvane
