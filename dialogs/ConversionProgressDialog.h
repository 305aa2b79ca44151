#pragma once

#include <QProgressDialog>

#include <functional>
#include <string>

namespace korvane {

class OctreeConverter;

// The modal progress window of an explicit convert command: follows the
// converter's running conversion, lets the user cancel it, closes itself when
// it ends and explains a failure in a message box.
class ConversionProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ConversionProgressDialog(OctreeConverter* converter, const std::string& sourcePath,
                             QWidget* parent = nullptr);

    bool CancelRequested() const { return m_cancelRequested; }
    bool Succeeded() const { return m_success; }
    // The converter's text of a failed conversion.
    const QString& ErrorText() const { return m_errorText; }
    // Shows a failure instead of the dialog's own message box (the opener's
    // prompts, which tests and automated runs answer).
    using FailureReport = std::function<void(const QString& title, const QString& text)>;
    void SetFailureReport(FailureReport report) { m_failureReport = std::move(report); }

private slots:
    void OnProgressUpdated(int percent);
    void OnPhaseChanged(const QString& phase);
    void OnConversionFinished(bool success, std::string errorMessage);
    void OnCancelRequested();

private:
    OctreeConverter* m_converter;
    // The label before the first report: the file and what to expect.
    QString m_label;
    bool m_cancelRequested = false;
    bool m_finished = false;
    bool m_success = false;
    QString m_errorText;
    FailureReport m_failureReport;
};

} // namespace korvane
