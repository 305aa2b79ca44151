#include "mainwindow/docks/DockWidth.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

// A dock widened on showing never takes more than this share of the window:
// the viewport stays the larger part.
constexpr double kLargestShare = 0.4;

// On the kept dock while a widening is pending: its width before the first
// of the new docks came. Docks added together squeeze it once between them;
// each must restore the width from before, not what the other one left.
constexpr const char* kWidthBeforeDocks = "korvaneWidthBeforeDocks";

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

void WidenDockOnFirstShow(QMainWindow* window, QDockWidget* dock, QDockWidget* keep, QDockWidget* give)
{
    if (!window || !dock)
        return;
    // The width to keep is the one before the new dock takes its place: by
    // the time it shows, the window's layout has squeezed every dock.
    if (keep && !keep->property(kWidthBeforeDocks).isValid())
        keep->setProperty(kWidthBeforeDocks, keep->width());
    const auto widen = [window, dock, keep = QPointer<QDockWidget>(keep), give = QPointer<QDockWidget>(give)] {
        // Once Qt has placed the dock: its frame is known then.
        QTimer::singleShot(0, window, [window, dock, keep, give] {
            if (!dock->isVisible() || dock->isFloating())
                return;
            int keepWidth = 0;
            if (keep) {
                const QVariant before = keep->property(kWidthBeforeDocks);
                keepWidth = before.isValid() ? before.toInt() : keep->width();
                // Docks that showed in the same turn have all been placed by
                // then; a dock added later keeps what the user left.
                QTimer::singleShot(0, keep.data(), [keep] { keep->setProperty(kWidthBeforeDocks, QVariant()); });
            }
            int wanted = std::max(dock->width(),
                                  std::min(DockWidthForControls(dock), int(window->width() * kLargestShare)));
            const bool beside = keep && give && keep->isVisible() && give->isVisible() && !keep->isFloating()
                                && !give->isFloating();
            if (!beside) {
                if (dock->width() < wanted)
                    window->resizeDocks({dock}, {wanted}, Qt::Horizontal);
                return;
            }
            // The kept dock and the giving one share their area: the giver
            // takes what the kept dock and the new one need, down to its
            // minimum. Sizing the kept dock alone would size its whole area.
            const int shared = keep->width() + give->width();
            const int room = shared - keepWidth - give->minimumSizeHint().width();
            wanted = std::min(wanted, dock->width() + std::max(0, room));
            const int given = shared - keepWidth - (wanted - dock->width());
            window->resizeDocks({keep.data(), give.data(), dock}, {keepWidth, given, wanted}, Qt::Horizontal);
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
