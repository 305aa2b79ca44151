/*
 * Drives a modal progress window from the converter's signals. Percentages move the bar, phase
 * texts extend the opening label, and the finish signal closes the window: accept on success,
 * reject otherwise. Cancel calls the converter's Cancel and rejects at once, and the later finish
 * signal then only rejects again, so a cancelled run never reports a failure. The opener reads
 * CancelRequested, Succeeded and ErrorText once the dialog has returned.
 */
#include "dialogs/ConversionProgressDialog.h"

#include "converter/OctreeConverter.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace korvane {

ConversionProgressDialog::ConversionProgressDialog(OctreeConverter* converter, const std::string& sourcePath,
                                                   QWidget* parent)
    : QProgressDialog(parent), m_converter(converter)
{
    setObjectName(QStringLiteral("conversion-progress"));
    setWindowTitle(QStringLiteral("Converting Point Cloud"));
    m_label = QStringLiteral("Converting: %1\nThis may take several minutes for large files...")
                  .arg(QString::fromStdString(sourcePath));
    setLabelText(m_label);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("conversion-progress.cancel"));
    setCancelButton(cancelButton);
    setRange(0, 100);
    setValue(0);
    // A minimum duration of zero shows the window at once instead of after Qt's default delay, so
    // short conversions show it too.
    setMinimumDuration(0);
    setWindowModality(Qt::WindowModal);
    // With auto-close and auto-reset on, reaching 100 would hide and reset the window before the
    // finish signal decides between accept and reject.
    setAutoClose(false);
    setAutoReset(false);

    connect(converter, &OctreeConverter::ProgressUpdated, this, &ConversionProgressDialog::OnProgressUpdated);
    connect(converter, &OctreeConverter::PhaseChanged, this, &ConversionProgressDialog::OnPhaseChanged);
    connect(converter, &OctreeConverter::ConversionFinished, this,
            &ConversionProgressDialog::OnConversionFinished);
    connect(this, &QProgressDialog::canceled, this, &ConversionProgressDialog::OnCancelRequested);
}

void ConversionProgressDialog::OnProgressUpdated(int percent)
{
    // Out-of-range reports are held to the bar's range: 120 shows 100, and -5 shows 0.
    setValue(std::clamp(percent, 0, 100));
}

void ConversionProgressDialog::OnPhaseChanged(const QString& phase)
{
    // A bar alone says neither what runs nor how much is left.
    setLabelText(phase.isEmpty() ? m_label : m_label + QStringLiteral("\n\n") + phase);
}

void ConversionProgressDialog::OnCancelRequested()
{
    // A second cancel, or one after the end, is ignored, so the converter's Cancel runs at most
    // once.
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_converter->Cancel();
    reject();
}

void ConversionProgressDialog::OnConversionFinished(bool success, std::string errorMessage)
{
    // Set first, so a cancel raised while the window closes is ignored by OnCancelRequested.
    m_finished = true;
    // After a cancel, the run's own result is dropped and no failure is shown.
    if (m_cancelRequested) {
        reject();
        return;
    }
    m_success = success;
    if (success) {
        setValue(100);
        accept();
        return;
    }
    m_errorText = QString::fromStdString(errorMessage);
    reject();
    // The window is already hidden by reject when the failure is reported, through the opener's
    // callback if one was set.
    const QString title = tr("Conversion Failed");
    const QString text = tr("Failed to convert point cloud to octree format.\n\nError: %1").arg(m_errorText);
    if (m_failureReport)
        m_failureReport(title, text);
    else
        QMessageBox::critical(parentWidget(), title, text);
}

} // namespace korvane
