#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace korvane {

// Runs `job` on a thread of its own behind an application-modal busy dialog
// and returns once the thread has been joined. The window keeps painting and
// serving its timers meanwhile. With `cancel`, the dialog offers Cancel,
// which sets the flag; the job decides how soon it stops. False when no
// thread could be started (the job did not run).
bool RunExportJob(QWidget* parent, const QString& title, const QString& label, std::function<void()> job,
                  std::atomic<bool>* cancel = nullptr);

// The same without the dialog, for a caller that is itself a request being
// answered: the window keeps painting and serving its timers, but takes no
// input and serves no sockets until the job is done.
bool RunExportJobWithoutDialog(std::function<void()> job);

// Runs `job` on a thread of its own while the window keeps painting and
// serving its timers; input and sockets wait until the job is done, so
// nothing the job works on changes under it. The application-modal busy
// dialog `objectName` shows only when the job takes longer than a blink.
bool RunBusyJob(QWidget* parent, const QString& objectName, const QString& title, const QString& label,
                std::function<void()> job);

} // namespace korvane
