/*
 * Builds the account-deletion confirmation, where a password field and a confirmation-word field
 * unlock a destructive button, and a click hands the password to AuthService::DeleteAccount. After
 * that the dialog waits on the service's signals: accountDeleted accepts it, and
 * accountDeleteFailed shows the message and lets the user try again. m_Busy keeps the button off
 * between the click and either answer, and UpdateDeleteButton is the one place that recomputes the
 * button's state from m_Busy and both fields.
 */
#include "services/DeleteAccountDialog.h"

#include "services/AuthService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::account {

DeleteAccountDialog::DeleteAccountDialog(AuthService* service, QWidget* parent)
    : QDialog(parent)
    , m_Service(service)
{
    setObjectName(QStringLiteral("account.delete-dialog"));
    setWindowTitle(tr("Delete Account"));

    auto* explanation = new QLabel(this);
    explanation->setTextFormat(Qt::RichText);
    explanation->setWordWrap(true);
    explanation->setText(
        tr("<p><b>Your account will be deleted now. This cannot be undone.</b></p>"
           "<p>The service deletes your account, its sign-in and its settings on the server, and everything that "
           "could show that it was yours. Reports and feedback you already sent remain only as anonymous "
           "statistics, without their text, logs or addresses.</p>"
           "<p>On this computer Korvane removes its own sign-in, logs and crash files. Your projects and data "
           "files are left alone.</p>"
           "<p>You can register again later with the same email address; it will be a new account.</p>"));

    m_Password = new QLineEdit(this);
    m_Password->setObjectName(QStringLiteral("account.delete.password"));
    m_Password->setEchoMode(QLineEdit::Password);
    m_ConfirmWord = new QLineEdit(this);
    m_ConfirmWord->setObjectName(QStringLiteral("account.delete.confirm-word"));
    auto* form = new QFormLayout;
    form->addRow(tr("Password:"), m_Password);
    // The label and the check in UpdateDeleteButton both use tr("DELETE"), so a translation
    // changes the word shown and the word required together.
    form->addRow(tr("Type %1 to confirm:").arg(tr("DELETE")), m_ConfirmWord);

    m_Error = new QLabel(this);
    m_Error->setObjectName(QStringLiteral("account.delete.error"));
    m_Error->setWordWrap(true);
    m_Error->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_Error->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Cancel is the default button and Delete is not auto-default, so pressing Enter in a field
    // picks Cancel rather than deleting the account.
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    m_DeleteButton = buttons->addButton(tr("Delete Account"), QDialogButtonBox::DestructiveRole);
    m_DeleteButton->setObjectName(QStringLiteral("account.delete.ok"));
    m_DeleteButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(m_Error);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_DeleteButton, &QPushButton::clicked, this, &DeleteAccountDialog::OnDeleteClicked);
    connect(m_Password, &QLineEdit::textChanged, this, &DeleteAccountDialog::UpdateDeleteButton);
    connect(m_ConfirmWord, &QLineEdit::textChanged, this, &DeleteAccountDialog::UpdateDeleteButton);
    if (m_Service) {
        // Any accountDeleted from the service accepts this dialog, and any accountDeleteFailed is
        // shown here, whether or not this dialog's click started the request.
        connect(m_Service, &AuthService::accountDeleted, this, &QDialog::accept);
        connect(m_Service, &AuthService::accountDeleteFailed, this, &DeleteAccountDialog::OnDeleteFailed);
    }
    // Both fields start empty, so this leaves the Delete button disabled until the user fills
    // them.
    UpdateDeleteButton();
}

void DeleteAccountDialog::UpdateDeleteButton()
{
    // The confirmation word is trimmed and then compared case-sensitively, so " DELETE " passes
    // but "delete" does not.
    m_DeleteButton->setEnabled(!m_Busy && !m_Password->text().isEmpty()
                               && m_ConfirmWord->text().trimmed() == tr("DELETE"));
}

void DeleteAccountDialog::OnDeleteClicked()
{
    // Without a service the button can still be enabled, but a click does nothing.
    if (!m_DeleteButton->isEnabled() || !m_Service)
        return;
    // Setting busy before UpdateDeleteButton turns the button off, so a second click cannot send
    // another request while this one runs.
    m_Busy = true;
    m_Error->hide();
    UpdateDeleteButton();
    m_Service->DeleteAccount(m_Password->text());
}

void DeleteAccountDialog::OnDeleteFailed(const QString& message)
{
    m_Busy = false;
    m_Error->setText(message);
    m_Error->show();
    // Clearing a non-empty password fires textChanged, but the explicit call below is still needed
    // to re-enable the button once m_Busy is false, even when the field was already empty.
    m_Password->clear();
    UpdateDeleteButton();
}

} // namespace korvane::account
