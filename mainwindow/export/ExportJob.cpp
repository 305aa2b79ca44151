#include "mainwindow/export/ExportJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <system_error>
#include <thread>

namespace korvane {

namespace {

// How often the waiting GUI thread looks at the job's done flag.
constexpr int kPollIntervalMs = 30;

// Starts `job` on a thread that sets `done` when it returns.
bool StartJob(std::thread& worker, std::function<void()>& job, std::atomic<bool>& done)
{
    try {
        worker = std::thread([&job, &done] {
            job();
            done.exchange(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Serves the events `flags` admits until `done` is set.
void WaitFor(const std::atomic<bool>& done, QEventLoop::ProcessEventsFlags flags)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kPollIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&done, &loop] {
        if (done.load())
            loop.quit();
    });
    timer.start();
    if (!done.load())
        loop.exec(flags);
    timer.stop();
}

} // namespace

bool RunExportJob(QWidget* parent, const QString& title, const QString& label, std::function<void()> job,
                  std::atomic<bool>* cancel)
{
    std::atomic<bool> done{false};
    std::thread worker;
    if (!StartJob(worker, job, done))
        return false;

    QProgressDialog dialog(label, QString(), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("export.busy"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setCancelButton(nullptr);
    if (cancel) {
        dialog.setCancelButtonText(QCoreApplication::translate("korvane::ExportCommands", "Cancel"));
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [cancel] { cancel->store(true); });
    }
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.show();

    WaitFor(done, QEventLoop::AllEvents);
    worker.join();
    dialog.hide();
    return true;
}

bool RunExportJobWithoutDialog(std::function<void()> job)
{
    std::atomic<bool> done{false};
    std::thread worker;
    if (!StartJob(worker, job, done))
        return false;
    WaitFor(done, QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    worker.join();
    return true;
}

} // namespace korvane
