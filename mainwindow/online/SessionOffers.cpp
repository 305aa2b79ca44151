#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/Version.h"
#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "core/logging/RunningSessions.h"
#include "mainwindow/online/OnlineServices.h"
#include "project/ProjectDocument.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace korvane {

namespace {

// How often a waiting crash offer looks again for a free screen.
constexpr int kModalRecheckMs = 500;

} // namespace

void MainWindow::UpdateWindowTitle()
{
    QString base = QStringLiteral("%1 %2").arg(QLatin1String(kProductName), QLatin1String(kProductVersion));
    if (const QString email = d->online ? d->online->SignedInEmail() : QString(); !email.isEmpty())
        base += QStringLiteral(" — ") + email;
    if (!d->project || !d->project->IsOpen()) {
        setWindowTitle(base);
        return;
    }
    // A project file saved on its own does not save the drawn features.
    const bool unsaved = d->project->IsDirty() || !d->pendingEdits.IsEmpty();
    const QString dirty = unsaved ? QStringLiteral("*") : QString();
    setWindowTitle(QStringLiteral("%1%2 - %3").arg(dirty, d->project->Name(), base));
}

void MainWindow::OfferReportAfterCrash()
{
    if (logging::IsAutomatedRun())
        return;
    const QString previous = logging::PreviousSessionLogPath();
    if (previous.isEmpty() || logging::SessionEndedNormally(previous))
        return;
    // The newest earlier log may be that of a copy still running: its end
    // is not written yet, and nothing closed unexpectedly.
    if (logging::OtherSessionRunning(logging::SessionLogDirectory(), logging::CurrentSessionLogPath())) {
        logging::LogInfoText(QStringLiteral("[issues] another Korvane is running: %1 is not taken for a crash")
                                 .arg(QDir::toNativeSeparators(previous)));
        return;
    }
    // Each crashed session is offered once, over any number of starts.
    const QString fileName = QFileInfo(previous).fileName();
    const QString offeredKey = QStringLiteral("issues/offeredForSession");
    if (d->settings.value(offeredKey).toString() == fileName)
        return;
    // Behind another modal window the offer could not be answered: it waits
    // until that window has gone.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kModalRecheckMs, this, &MainWindow::OfferReportAfterCrash);
        return;
    }
    d->settings.setValue(offeredKey, fileName);
    qWarning().noquote() << "[issues] the previous session did not end normally:" << previous;

    auto* box = new QMessageBox(QMessageBox::Information, tr("Korvane closed unexpectedly"),
                                tr("Korvane closed unexpectedly last time. Would you like to report the issue? "
                                   "The log of that session can be included."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("dialog.report-after-crash"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    QPushButton* report = box->addButton(tr("Report…"), QMessageBox::AcceptRole);
    report->setObjectName(QStringLiteral("report-after-crash.report"));
    QPushButton* dismiss = box->addButton(tr("Not Now"), QMessageBox::RejectRole);
    dismiss->setObjectName(QStringLiteral("report-after-crash.dismiss"));
    connect(report, &QPushButton::clicked, this, [this] { ShowReportIssueDialog(true); });
    box->show();
}

void MainWindow::ShowReportIssueDialog(bool includePreviousSessionLog)
{
    if (d->online)
        d->online->ShowReportIssueDialog(includePreviousSessionLog);
}

} // namespace korvane
