#include "services/IssueReportService.h"

#include "core/SystemInfo.h"
#include "core/logging/LogFiles.h"
#include "services/ApiClient.h"
#include "services/ReportIssueDialog.h"

#include <QMessageBox>

namespace korvane::issues {

IssueReportService::IssueReportService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
{
}

void IssueReportService::OpenDialog(QWidget* parent, const QString& gpu, bool signedIn, bool preferPreviousLog)
{
    if (m_Dialog) {
        m_Dialog->SelectLogSource(preferPreviousLog);
        m_Dialog->raise();
        m_Dialog->activateWindow();
        return;
    }
    auto* dialog = new ReportIssueDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const SystemInfo info = CollectSystemInfo();
    dialog->SetSystemInfo(info.appVersion, (info.os + QLatin1Char(' ') + info.osVersion).trimmed(), gpu);
    dialog->SetLogPaths(logging::CurrentSessionLogPath(), logging::PreviousSessionLogPath());
    dialog->SelectLogSource(preferPreviousLog);
    dialog->SetSignedIn(signedIn);
    connect(dialog, &ReportIssueDialog::sendRequested, this, &IssueReportService::Submit);
    m_Dialog = dialog;
    dialog->show();
}

void IssueReportService::SetSignedIn(bool signedIn)
{
    if (m_Dialog)
        m_Dialog->SetSignedIn(signedIn);
}

void IssueReportService::Submit()
{
    if (!m_Dialog || !m_Client)
        return;
    const IssueReport report = m_Dialog->CollectReport();
    m_Dialog->SetSending(true);
    QPointer<ReportIssueDialog> dialog = m_Dialog;
    m_Client->Post(QStringLiteral("/issues"), BuildIssuePayload(report),
                   [dialog](bool ok, int status, const QJsonObject& body) {
                       if (!dialog)
                           return;
                       dialog->SetSending(false);
                       if (ok) {
                           QMessageBox::information(dialog, tr("Report an Issue"),
                                                    tr("Thank you — your report was sent."));
                           if (dialog)
                               dialog->accept();
                           return;
                       }
                       const QString message = body.value(QLatin1String("message")).toString();
                       QString text;
                       if (status == 0)
                           text = tr("Could not reach the server. Check your connection and try again, or save the "
                                     "report to a file.");
                       else if (status == 401)
                           text = tr("Your session has expired. Please sign in again, then resend.");
                       else if (status == 413)
                           text = tr("The report is too large to send. Save it to a file instead.");
                       else if (status == 429)
                           text = tr("You have sent several reports recently. Please try again a little later.");
                       else if (!message.isEmpty())
                           text = tr("The server rejected this report: %1").arg(message);
                       else
                           text = tr("The server rejected this report (error %1).").arg(status);
                       dialog->ShowError(text);
                   });
}

} // namespace korvane::issues
