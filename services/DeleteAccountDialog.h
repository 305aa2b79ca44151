#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane::account {

class AuthService;

// Asks for the password and a typed confirmation word before the account is
// deleted; shows the service's refusal and lets the user try again.
class DeleteAccountDialog : public QDialog
{
    Q_OBJECT

public:
    DeleteAccountDialog(AuthService* service, QWidget* parent = nullptr);

private:
    void UpdateDeleteButton();
    void OnDeleteClicked();
    void OnDeleteFailed(const QString& message);

    AuthService* m_Service;
    QLineEdit* m_Password = nullptr;
    QLineEdit* m_ConfirmWord = nullptr;
    QLabel* m_Error = nullptr;
    QPushButton* m_DeleteButton = nullptr;
    bool m_Busy = false;
};

} // namespace korvane::account
