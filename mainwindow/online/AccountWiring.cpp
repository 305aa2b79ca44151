#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "mainwindow/online/OnlineServices.h"
#include "mainwindow/project/ProjectCommands.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace korvane {

// The online services, made once at the end of construction; the stored
// session is restored one event-loop turn later.
void MainWindow::SetupAccount()
{
    OnlineServices::Hooks hooks;
    hooks.graphics = [this] {
        return d->viewer ? d->viewer->GlWidget()->GetGraphicsDescription() : QString();
    };
    hooks.fps = [this] { return d->viewer ? d->viewer->GlWidget()->GetFrameTimeStats() : 0.0f; };
    hooks.feedbackContext = [this] {
        feedback::FeedbackContext context;
        for (const auto& cloud : d->loadedClouds) {
            if (cloud->geometry || cloud->ortho)
                continue;
            ++context.cloudCount;
            if (cloud->metadata)
                context.totalPoints += qint64(cloud->metadata->points);
        }
        return context;
    };
    hooks.setLanguage = [this](const QString& code) { SetInterfaceLanguage(code); };
    hooks.titleChanged = [this] { UpdateWindowTitle(); };
    hooks.promptSaveIfDirty = [this] { return d->projectCommands->PromptSaveIfDirty(); };
    hooks.startInstaller = [](const QString& path) { return QProcess::startDetached(path, {}); };
    hooks.quit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    hooks.showUpdateToolBar = [this] {
        if (d->updateToolBar)
            d->updateToolBar->show();
    };
    d->online = new OnlineServices(this, d->actions, *d->prompts, d->settings, std::move(hooks), this);
    d->online->setObjectName(QStringLiteral("onlineServices"));
    if (d->updateButton) {
        d->updateButton->setEnabled(true);
        connect(d->updateButton, &QToolButton::clicked, d->online, &OnlineServices::ShowUpdateAvailable);
    }
    d->online->Start(OnlineServices::Intervals{});
    QTimer::singleShot(0, d->online, &OnlineServices::RestoreAccountSession);
}

OnlineServices* MainWindow::Online() const
{
    return d->online;
}

} // namespace korvane
