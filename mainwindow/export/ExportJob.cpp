#include "mainwindow/export/ExportJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <memory>
#include <semaphore>
#include <system_error>
#include <thread>

namespace korvane {

namespace {

// A busy dialog of a short job would only flash.
constexpr int kBusyDialogDelayMs = 400;

// A job that ends within this long is waited for without serving events: it
// ends before a missed frame shows, while a frame of a heavy scene painted
// inside the wait would hold the caller for the whole frame.
constexpr std::chrono::milliseconds kQuietWait{50};

// One job on its own thread, and what the waiting GUI thread needs to know of
// its end.
struct JobRun {
    std::binary_semaphore ended{0};
    QEventLoop loop;
    std::thread worker;
};

// Starts `job` on a thread that marks `run` ended when it returns and then
// wakes its loop at once.
bool StartJob(JobRun& run, std::function<void()>& job)
{
    try {
        run.worker = std::thread([&job, &run] {
            job();
            run.ended.release();
            QMetaObject::invokeMethod(&run.loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Waits quietly for a short job, then serves the events `flags` admits until
// the job is done; the job's end wakes the wait. Not an exec(): once the
// application has been told to quit, every exec() returns at once, and the
// window would stop painting while the job still runs.
void WaitFor(JobRun& run, QEventLoop::ProcessEventsFlags flags)
{
    if (!run.ended.try_acquire_for(kQuietWait))
        while (!run.ended.try_acquire())
            run.loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
    run.worker.join();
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
    JobRun run;
    if (!StartJob(run, job))
        return false;

    const std::unique_ptr<QProgressDialog> dialog(
        MakeBusyDialog(parent, QStringLiteral("export.busy"), title, label));
    dialog->setMinimumDuration(0);
    if (cancel) {
        dialog->setCancelButtonText(QCoreApplication::translate("korvane::ExportCommands", "Cancel"));
        QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(), [cancel] { cancel->store(true); });
    }
    dialog->show();

    WaitFor(run, QEventLoop::AllEvents);
    dialog->hide();
    return true;
}

bool RunExportJobWithoutDialog(std::function<void()> job)
{
    JobRun run;
    if (!StartJob(run, job))
        return false;
    WaitFor(run, QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return true;
}

bool RunBusyJob(QWidget* parent, const QString& objectName, const QString& title, const QString& label,
                std::function<void()> job)
{
    JobRun run;
    if (!StartJob(run, job))
        return false;
    const std::unique_ptr<QProgressDialog> dialog(MakeBusyDialog(parent, objectName, title, label));
    dialog->setMinimumDuration(kBusyDialogDelayMs);
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, dialog.get(), &QWidget::show);
    show.start(kBusyDialogDelayMs);
    WaitFor(run, QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    show.stop();
    dialog->hide();
    return true;
}

} // namespace korvane
