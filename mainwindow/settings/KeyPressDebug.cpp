#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/logging/LogStream.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QKeySequence>

namespace korvane {

namespace {

// The first checked action among `ids`, named by the matching entry of
// `names`; "(none)" when none is checked.
template <size_t N>
QString CheckedName(const ActionHub& hub, const char* const (&ids)[N], const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (const QAction* action = hub.Action(ids[i]); action && action->isChecked())
            return QString::fromLatin1(names[i]);
    }
    return QStringLiteral("(none)");
}

} // namespace

// One line per key press while debug lines are recorded: what the key is,
// what it maps to in the viewport and what was armed at that moment. The
// armed tools are read from their actions, which always mirror them.
void MainWindow::OnKeyPressedDebug(int key, int modifiers, bool isAutoRepeat)
{
    if (isAutoRepeat || !logging::IsDebugRecordingEnabled())
        return;
    QString combination = QKeySequence(key | modifiers).toString(QKeySequence::NativeText);
    if (combination.isEmpty())
        combination = QString::number(key);
    const QString mode = d->applicationMode == 1 ? QStringLiteral("Edit") : QStringLiteral("View");
    static const char* const vertexTools[] = {ids::DeleteTool, ids::MoveVertex, ids::InsertVertex};
    static const char* const vertexNames[] = {"DeleteVertex", "MoveVertex", "InsertVertex"};
    static const char* const selectTools[] = {ids::SelectAny, ids::SelectPoint, ids::SelectPolyline,
                                              ids::SelectPolygon};
    static const char* const selectNames[] = {"Any", "Point", "Polyline", "Polygon"};
    const QString requested = PointCloudGLWidget::KeyToShortcutId(key);
    PointCloudGLWidget* viewport = d->viewer ? d->viewer->GlWidget() : nullptr;
    logging::LogDebug().noquote() << QStringLiteral("[KEY] %1 mode=%2 armed=%3 requested=%4 select=%5 %6")
                                         .arg(combination, mode, CheckedName(d->actions, vertexTools, vertexNames),
                                              requested.isEmpty() ? QStringLiteral("(unmapped)") : requested,
                                              CheckedName(d->actions, selectTools, selectNames),
                                              viewport ? viewport->DescribeState() : QStringLiteral("(no GL)"));
}

} // namespace korvane
