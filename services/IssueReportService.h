#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvane::account {
class ApiClient;
}

namespace korvane::issues {

class ReportIssueDialog;

// Opens the one report dialog, sends its report to POST "/issues" and turns
// the answer into the dialog's result: closed after a success, an error line
// (and the offer to save the report) after a failure.
class IssueReportService : public QObject
{
    Q_OBJECT

public:
    IssueReportService(account::ApiClient* client, QObject* parent = nullptr);

    void OpenDialog(QWidget* parent, const QString& gpu, bool signedIn, bool preferPreviousLog);
    void SetSignedIn(bool signedIn);
    ReportIssueDialog* Dialog() const { return m_Dialog; }

private:
    void Submit();

    account::ApiClient* m_Client;
    QPointer<ReportIssueDialog> m_Dialog;
};

} // namespace korvane::issues
