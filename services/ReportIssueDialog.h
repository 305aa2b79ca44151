#pragma once

#include "services/IssueReport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace korvane::issues {

// The non-modal window in which the user writes an issue report, chooses the
// session log that goes with it, previews exactly what is sent, saves it to a
// file or asks to send it. Sending itself is the service's job.
class ReportIssueDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReportIssueDialog(QWidget* parent = nullptr);

    void SetSystemInfo(const QString& appVersion, const QString& os, const QString& gpu);
    void SetLogPaths(const QString& current, const QString& previous);
    void SelectLogSource(bool preferPrevious);
    void SetSignedIn(bool signedIn);
    void SetSending(bool sending);
    void ShowError(const QString& text);
    IssueReport CollectReport() const;
    // Writes the text form to `path` and reports the outcome in the status
    // line; "Save Report…" asks for the path and calls this.
    bool SaveReportTo(const QString& path);

signals:
    void sendRequested();

private:
    void UpdateState();
    void OnSendClicked();
    void ShowPreview();
    void SaveReport();
    void ShowStatus(const QString& style, const QString& text);

    QString m_AppVersion;
    QString m_Os;
    QString m_Gpu;
    QString m_CurrentLog;
    QString m_PreviousLog;
    bool m_SignedIn = false;
    bool m_Sending = false;
    bool m_ErrorShown = false;
    QPlainTextEdit* m_Description = nullptr;
    QLabel* m_Counter = nullptr;
    QCheckBox* m_IncludeLogs = nullptr;
    QRadioButton* m_ThisSession = nullptr;
    QRadioButton* m_PreviousSession = nullptr;
    QLabel* m_AlsoSent = nullptr;
    QLabel* m_Status = nullptr;
    QPushButton* m_Preview = nullptr;
    QPushButton* m_Save = nullptr;
    QPushButton* m_Send = nullptr;
    QPushButton* m_Cancel = nullptr;
};

} // namespace korvane::issues
