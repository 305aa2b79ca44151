#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace korvane::account {

class AuthService;

// The modal sign-in dialog with its sign-in, register and forgot-password
// pages. It closes itself when a sign-in completes. Where the program needs a
// signed-in user, closing it while nobody is signed in asks whether to quit
// the program instead; a sign-in the user asked for just closes.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(AuthService* service, QWidget* parent = nullptr);

    void ShowRegisterPage();
    // Off for a sign-in the user opened: closing it then asks nothing.
    void SetSignInRequired(bool required) { m_SignInRequired = required; }
    bool SignInRequired() const { return m_SignInRequired; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildSignInPage();
    QWidget* BuildRegisterPage();
    QWidget* BuildForgotPage();
    void ShowSignInPage();
    void ShowForgotPage();
    void SubmitSignIn();
    void SubmitRegistration();
    void SubmitForgotPassword();
    void OnVerificationPending();
    void OnError(const QString& message);
    void OnForgotAcknowledged();
    void SetRegisterInputsEnabled(bool enabled);
    // Style null keeps the label's own.
    void ShowStatus(QLabel* label, const char* style, const QString& text);
    void HideStatus(QLabel* label);
    void FitHeight();
    void AskQuit();
    // It may close: signed in, not required, or the quit was confirmed.
    bool MayClose() const;
    static void FitLineEdit(QLineEdit* edit);
    QLineEdit* MakeEmailEdit();
    static QLineEdit* MakePasswordEdit();

    AuthService* m_Service;
    bool m_SignInRequired = true;
    bool m_QuitConfirmed = false;
    QStackedWidget* m_Pages = nullptr;
    QLineEdit* m_SignInEmail = nullptr;
    QLineEdit* m_SignInPassword = nullptr;
    QLabel* m_SignInError = nullptr;
    QPushButton* m_SignInButton = nullptr;
    QLabel* m_DownloadHint = nullptr;
    QLineEdit* m_RegisterEmail = nullptr;
    QLineEdit* m_RegisterPassword = nullptr;
    QLineEdit* m_RegisterConfirm = nullptr;
    QLabel* m_RegisterStatus = nullptr;
    QPushButton* m_CreateButton = nullptr;
    QLineEdit* m_ForgotEmail = nullptr;
    QLabel* m_ForgotStatus = nullptr;
    QPushButton* m_SendResetButton = nullptr;
};

} // namespace korvane::account
