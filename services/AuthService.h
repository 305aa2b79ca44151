#pragma once

#include "services/ApiClient.h"
#include "services/TokenStore.h"

#include <QObject>
#include <QTimer>

namespace korvane::account {

enum AuthState { SignedOut = 0, SigningIn = 1, VerificationPending = 2, SignedIn = 3 };

// The sign-in state machine and the owner of the program's one service
// client: password sign-in, registration with e-mail verification, password
// reset, session restore at start-up, a periodic session check, sign-out and
// account deletion.
class AuthService : public QObject
{
    Q_OBJECT

public:
    AuthService(const QString& baseUrl, QObject* parent = nullptr);

    ApiClient* Client() { return &m_Client; }
    AuthState State() const { return m_State; }
    const UserInfo& CurrentUser() const { return m_User; }

    void Login(const QString& email, const QString& password);
    void StartRegistration(const QString& email, const QString& password);
    void CancelRegistration();
    void ForgotPassword(const QString& email);
    // Restores the stored session. A service that cannot be reached (no
    // answer, or a 5xx) keeps the stored token and retries at every session
    // check; only a real answer signs out. Does nothing in automated runs.
    void RestoreSession();
    void Logout();
    void DeleteAccount(const QString& password);

    // 5000 ms and 600000 ms unless a test asks for less.
    void SetPollInterval(int milliseconds) { m_PollTimer.setInterval(milliseconds); }
    void SetSessionCheckInterval(int milliseconds) { m_SessionTimer.setInterval(milliseconds); }

signals:
    void stateChanged(int state);
    void signedIn(const korvane::account::UserInfo& user);
    void signedOut();
    void verificationPending();
    void errorOccurred(const QString& message);
    void forgotPasswordAcknowledged();
    void sessionReplaced();
    void accountDeleted();
    void accountDeleteFailed(const QString& message);

private:
    void SetState(AuthState state);
    void PollRegistration();
    void CompleteSignIn(const QString& token, const QJsonObject& user);
    void SignOutLocally(bool replaced);
    void ClearLocalSession();
    void OnSessionTimer();
    void SendRestore();

    ApiClient m_Client;
    QTimer m_PollTimer;
    QTimer m_SessionTimer;
    QString m_PendingToken;
    QString m_Token;
    UserInfo m_User;
    AuthState m_State = SignedOut;
    // A stored session waits for the service to become reachable.
    bool m_RestorePending = false;
    bool m_RestoreInFlight = false;
};

// True in self-test and tutorial runs, where a modal sign-in dialog would hang
// the run: the caller shows none. Logs "[api] sign-in suppressed during
// playback/self-test" each time it says so.
bool SignInDialogSuppressed();

} // namespace korvane::account
