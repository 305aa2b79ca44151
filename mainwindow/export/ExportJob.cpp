#include "mainwindow/export/ExportJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <system_error>
#include <thread>

namespace korvane {

namespace {

// A busy dialog of a short job would only flash.
constexpr int kBusyDialogDelayMs = 400;

// Starts `job` on a thread that sets `done` when it returns and then wakes
// `loop` at once.
bool StartJob(std::thread& worker, std::function<void()>& job, std::atomic<bool>& done, QEventLoop& loop)
{
    try {
        worker = std::thread([&job, &done, &loop] {
            job();
            done.exchange(true);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Serves the events `flags` admits until `done` is set; the job's end wakes
// the wait. Not an exec(): once the application has been told to quit, every
// exec() returns at once, and the window would stop painting while the job
// still runs.
void WaitFor(QEventLoop& loop, const std::atomic<bool>& done, QEventLoop::ProcessEventsFlags flags)
{
    while (!done.load())
        loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
}

QProgressDialog* MakeBusyDialog(QWidget* parent, const QString& objectName, const QString& title,
                                const QString& label)
{
    auto* dialog = new QProgressDialog(label, QString(), 0, 0, parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButton(nullptr);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return dialog;
}

} // namespace

bool RunExportJob(QWidget* parent, const QString& title, const QString& label, std::function<void()> job,
                  std::atomic<bool>* cancel)
{
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    if (!StartJob(worker, job, done, loop))
        return false;

    const std::unique_ptr<QProgressDialog> dialog(
        MakeBusyDialog(parent, QStringLiteral("export.busy"), title, label));
    dialog->setMinimumDuration(0);
    if (cancel) {
        dialog->setCancelButtonText(QCoreApplication::translate("korvane::ExportCommands", "Cancel"));
        QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(), [cancel] { cancel->store(true); });
    }
    dialog->show();

    WaitFor(loop, done, QEventLoop::AllEvents);
    worker.join();
    dialog->hide();
    return true;
}

bool RunExportJobWithoutDialog(std::function<void()> job)
{
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    if (!StartJob(worker, job, done, loop))
        return false;
    WaitFor(loop, done, QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    worker.join();
    return true;
}

bool RunBusyJob(QWidget* parent, const QString& objectName, const QString& title, const QString& label,
                std::function<void()> job)
{
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    if (!StartJob(worker, job, done, loop))
        return false;
    const std::unique_ptr<QProgressDialog> dialog(MakeBusyDialog(parent, objectName, title, label));
    dialog->setMinimumDuration(kBusyDialogDelayMs);
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, dialog.get(), &QWidget::show);
    show.start(kBusyDialogDelayMs);
    WaitFor(loop, done, QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    show.stop();
    worker.join();
    dialog->hide();
    return true;
}

} // namespace korvane
