/*
 * Builds the modal offer of a new version: a rich-text label with the installed and the offered
 * version, the change log read-only, and two buttons wired to accept and reject. The caller reads
 * the dialog's result, and only "Update Now" accepts it. Object names are fixed so that each part
 * can be found by name.
 */
#include "services/UpdateAvailableDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvane::update {

UpdateAvailableDialog::UpdateAvailableDialog(const QString& installedVersion, const UpdateVerdict& verdict,
                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Update Available"));
    setModal(true);
    setObjectName(QStringLiteral("update.available-dialog"));

    // The versions come from the server: escaped, so they can never add
    // markup or links to the rich-text label.
    auto* versions = new QLabel(tr("Installed version: <b>%1</b><br>New version: <b>%2</b>")
                                    .arg(installedVersion.toHtmlEscaped(), verdict.latestVersion.toHtmlEscaped()),
                                this);
    // Rich text is forced so that the <b> and <br> tags are always rendered and not left for Qt to
    // guess.
    versions->setTextFormat(Qt::RichText);
    versions->setObjectName(QStringLiteral("update.available-dialog.versions-label"));

    auto* changelog = new QTextEdit(this);
    changelog->setReadOnly(true);
    // The change log is set as plain text, so any markup in it is shown literally and not
    // interpreted.
    changelog->setPlainText(verdict.changelog);
    // 420 pixels wide plus the 20-pixel left and right margins set below fit inside the dialog's
    // minimum width of 460.
    changelog->setMinimumSize(420, 200);
    changelog->setObjectName(QStringLiteral("update.available-dialog.changelog"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* updateNow = buttons->addButton(tr("Update Now"), QDialogButtonBox::AcceptRole);
    updateNow->setObjectName(QStringLiteral("update.available-dialog.update-now-button"));
    // Without a download URL "Update Now" stays disabled, so the dialog can only be dismissed.
    updateNow->setEnabled(!verdict.downloadUrl.isEmpty());
    QPushButton* later = buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("update.available-dialog.later-button"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(versions);
    layout->addWidget(new QLabel(tr("What's new:"), this));
    // Stretch 1 gives the change log all extra height when the dialog is enlarged.
    layout->addWidget(changelog, 1);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

} // namespace korvane::update
