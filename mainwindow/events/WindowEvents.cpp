#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/events/SessionRecordingControl.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

#include <unordered_set>
#include <utility>

namespace korvane {

namespace {

// Below this the docks cannot all have the room they need.
bool IsSqueezed(const QSize& size)
{
    return size.width() < 640 || size.height() < 400;
}

// Only the first window of the process saves the default layout.
bool s_firstShow = true;

// The keys the viewport's tools answer to, whoever has the keyboard focus.
bool IsReservedViewportKey(int key)
{
    static const std::unordered_set<int> keys = {
        Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter,
        Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9,
        Qt::Key_C, Qt::Key_U, Qt::Key_I, Qt::Key_P, Qt::Key_L, Qt::Key_G, Qt::Key_H, Qt::Key_O, Qt::Key_A,
        Qt::Key_R, Qt::Key_N, Qt::Key_E, Qt::Key_D, Qt::Key_M, Qt::Key_S, Qt::Key_T, Qt::Key_Y, Qt::Key_V,
        Qt::Key_Z,
        Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus, Qt::Key_Underscore,
        Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
    };
    return keys.contains(key);
}

// Text fields keep what is typed into them, and so does every dialog.
bool FocusTakesTyping()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QComboBox*>(focus) ||
        qobject_cast<QKeySequenceEdit*>(focus))
        return true;
    return qobject_cast<QDialog*>(focus->window()) != nullptr;
}

} // namespace

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!s_firstShow)
        return;
    s_firstShow = false;
    QTimer::singleShot(0, this, &MainWindow::SaveDefaultLayoutOnFirstShow);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (d->fileCopyCancel) {
        // The copy stops as if its own Cancel button was pressed; its dialog
        // says so. The window stays.
        d->fileCopyCancel->exchange(true);
        // The quit is refused with the close; a later close may ask again.
        d->quitting = false;
        event->ignore();
        return;
    }
    if (d->projectCommands->IsSaving()) {
        // The close comes back once the records are written, so it saves
        // what is left and nothing drawn is lost.
        connect(d->projectCommands, &ProjectCommands::SaveEnded, this, &QWidget::close,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection | Qt::UniqueConnection));
        event->ignore();
        return;
    }
    // A quit that cannot wait for an answer (the session ends, SIGTERM)
    // stops the conversion as before.
    if (!d->quitting && !d->projectCommands->ConfirmStopConversions(ProjectCommands::Leaving::ExitProgram)) {
        event->ignore();
        return;
    }
    if (d->recording && d->recording->IsRecording())
        d->recording->Stop();
    if (!SaveProjectBeforeClose()) {
        event->ignore();
        return;
    }
    // The bundle is completed before the window goes.
    OnStopRecording();
    if (d->viewportDock) {
        removeDockWidget(d->viewportDock);
        d->viewportDock = nullptr;
    }
    event->accept();
}

bool MainWindow::SaveProjectBeforeClose()
{
    if (!d->project || !d->project->IsOpen())
        return true;
    // Drawn features go into their sink before the project file is written.
    if (d->projectCommands->Save(false)) {
        d->projectCommands->CompactLoadedShapefiles();
        return true;
    }
    const QString file = d->project->ProjectFilePath();
    const QString error = d->projectCommands->LastSaveError();
    qWarning().noquote() << "[project] save on close failed:" << file << error;
    if (d->quitting || logging::IsAutomatedRun())
        return true;
    const QMessageBox::StandardButton answer = d->prompts->Ask(
        QMessageBox::Warning, tr("Save failed"),
        tr("The project could not be saved to %1:\n%2\n\nClose anyway? Changes since the last successful save "
           "will be lost.")
            .arg(file, error),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MainWindow::SetRecordingControl(SessionRecordingControl* recording)
{
    d->recording = recording;
}

void MainWindow::BeginFileCopy(std::shared_ptr<std::atomic<bool>> cancel)
{
    d->fileCopyCancel = std::move(cancel);
}

void MainWindow::EndFileCopy()
{
    d->fileCopyCancel.reset();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == this)
            KeepLayoutThroughSqueeze(static_cast<QResizeEvent*>(event)->oldSize());
        break;
    case QEvent::Quit:
        // Whatever closes the window from here on cannot wait for an answer.
        if (watched == QCoreApplication::instance())
            d->quitting = true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (ForwardKeyToViewport(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Squeezed to less than its docks need, the window gives up their sizes and,
// grown again, hands all the room to one dock. The layout it had before the
// squeeze is put back once the window has room again. Seen before the
// window's own layout acts on the resize, so the state saved is the one that
// was on screen.
void MainWindow::KeepLayoutThroughSqueeze(const QSize& oldSize)
{
    if (!oldSize.isValid())
        return;
    if (!IsSqueezed(oldSize) && IsSqueezed(size())) {
        d->layoutBeforeSqueeze = saveState();
        return;
    }
    if (IsSqueezed(oldSize) && !IsSqueezed(size()) && !d->layoutBeforeSqueeze.isEmpty()) {
        QTimer::singleShot(0, this, [this, state = std::exchange(d->layoutBeforeSqueeze, {})] {
            if (!IsSqueezed(size()))
                restoreState(state);
        });
    }
}

bool MainWindow::ForwardKeyToViewport(QObject* watched, QKeyEvent* event)
{
    if (QApplication::activeModalWidget() || d->forwardingKey || !d->viewer)
        return false;
    const int key = event->key();
    // Ctrl+Z, Ctrl+Y and the like stay with the window's own shortcuts; Z
    // (Z Control) is a tool key only on its own.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!PointCloudGLWidget::IsPlainKey(modifiers) || (key == Qt::Key_Z && modifiers != Qt::NoModifier))
        return false;
    if (!IsReservedViewportKey(key))
        return false;
    PointCloudGLWidget* viewport = d->viewer->GlWidget();
    if (!viewport || watched == viewport || FocusTakesTyping())
        return false;
    QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<quint16>(event->count()));
    d->forwardingKey = true;
    const auto clearGuard = qScopeGuard([this] { d->forwardingKey = false; });
    QCoreApplication::sendEvent(viewport, &copy);
    return true;
}

} // namespace korvane
