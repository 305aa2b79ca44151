#include "services/AuthService.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "services/AccountPurge.h"

namespace korvane::account {

namespace {

QString MessageOr(const QJsonObject& body, const QString& fallback)
{
    const QJsonValue message = body.value(QLatin1String("message"));
    return message.isString() ? message.toString() : fallback;
}

// Without an answer (no network, an unknown host, a refused connection, a
// time-out) the service's own words cannot explain anything.
QString FailureText(int status, const QJsonObject& body, const QString& fallback)
{
    if (status == 0)
        return AuthService::tr("Could not reach the server. Check your connection and try again.");
    return MessageOr(body, fallback);
}

bool IsReplaced(const QJsonObject& body)
{
    return body.value(QLatin1String("error")).toString() == QLatin1String("session_replaced");
}

} // namespace

bool SignInDialogSuppressed()
{
    if (!logging::IsAutomatedRun())
        return false;
    logging::LogInfoText(QStringLiteral("[api] sign-in suppressed during playback/self-test"));
    return true;
}

AuthService::AuthService(const QString& baseUrl, QObject* parent)
    : QObject(parent)
    , m_Client(baseUrl, this)
    , m_PollTimer(this)
    , m_SessionTimer(this)
{
    m_PollTimer.setInterval(5000);
    m_SessionTimer.setInterval(600000);
    connect(&m_PollTimer, &QTimer::timeout, this, &AuthService::PollRegistration);
    connect(&m_SessionTimer, &QTimer::timeout, this, &AuthService::OnSessionTimer);
    m_SessionTimer.start();
}

void AuthService::SetState(AuthState state)
{
    if (state == m_State)
        return;
    m_State = state;
    emit stateChanged(int(state));
}

void AuthService::Login(const QString& email, const QString& password)
{
    m_RestorePending = false;
    SetState(SigningIn);
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    m_Client.Post(QStringLiteral("/login"), body, [this](bool ok, int status, const QJsonObject& reply) {
        if (ok && reply.contains(QLatin1String("token"))) {
            CompleteSignIn(reply.value(QLatin1String("token")).toString(),
                           reply.value(QLatin1String("user")).toObject());
            return;
        }
        SetState(SignedOut);
        emit errorOccurred(FailureText(status, reply, QStringLiteral("Sign-in failed.")));
    });
}

void AuthService::StartRegistration(const QString& email, const QString& password)
{
    m_RestorePending = false;
    SetState(SigningIn);
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("password_confirm"), password}};
    m_Client.Post(QStringLiteral("/register"), body, [this](bool ok, int status, const QJsonObject& reply) {
        if (ok && reply.contains(QLatin1String("pending_token"))) {
            m_PendingToken = reply.value(QLatin1String("pending_token")).toString();
            SetState(VerificationPending);
            emit verificationPending();
            m_PollTimer.start();
            return;
        }
        SetState(SignedOut);
        emit errorOccurred(FailureText(status, reply, QStringLiteral("Registration failed.")));
    });
}

void AuthService::PollRegistration()
{
    if (m_PendingToken.isEmpty()) {
        m_PollTimer.stop();
        return;
    }
    const QString pending = m_PendingToken;
    QJsonObject body{{QStringLiteral("pending_token"), pending}};
    m_Client.Post(QStringLiteral("/register/poll"), body, [this, pending](bool ok, int status, const QJsonObject& reply) {
        // Polls overlap when the service is slow; once one of them ended the
        // registration (or the user left it), the others have nothing to say.
        if (pending != m_PendingToken)
            return;
        if (ok && reply.value(QLatin1String("verified")).toBool() && reply.contains(QLatin1String("token"))) {
            m_PollTimer.stop();
            m_PendingToken.clear();
            CompleteSignIn(reply.value(QLatin1String("token")).toString(),
                           reply.value(QLatin1String("user")).toObject());
            return;
        }
        if (status == 409) {
            m_PollTimer.stop();
            m_PendingToken.clear();
            SetState(SignedOut);
            emit errorOccurred(MessageOr(reply, QStringLiteral("Please sign in.")));
        }
    });
}

void AuthService::CancelRegistration()
{
    m_PollTimer.stop();
    m_PendingToken.clear();
    SetState(SignedOut);
    emit signedOut();
}

void AuthService::CompleteSignIn(const QString& token, const QJsonObject& user)
{
    m_RestorePending = false;
    m_Token = token;
    m_Client.SetToken(token);
    if (!SaveAuthToken(token))
        qWarning("[api] the sign-in could not be stored; it lasts for this run only");
    m_User = UserInfo::FromJson(user);
    SetState(SignedIn);
    emit signedIn(m_User);
}

void AuthService::RestoreSession()
{
    if (logging::IsAutomatedRun()) {
        logging::LogInfoText(QStringLiteral("[api] session restore skipped during playback/self-test"));
        return;
    }
    SendRestore();
}

void AuthService::SendRestore()
{
    const QString token = LoadAuthToken();
    if (token.isEmpty()) {
        m_RestorePending = false;
        SetState(SignedOut);
        emit signedOut();
        return;
    }
    m_RestorePending = true;
    m_RestoreInFlight = true;
    m_Client.SetToken(token);
    m_Client.Get(QStringLiteral("/session"), [this, token](bool ok, int status, const QJsonObject& reply) {
        m_RestoreInFlight = false;
        // A sign-in, registration or logout since then has the last word.
        if (!m_RestorePending)
            return;
        if (ok && reply.contains(QLatin1String("user"))) {
            CompleteSignIn(token, reply.value(QLatin1String("user")).toObject());
            return;
        }
        if (status == 0 || status >= 500) {
            if (m_State != SignedIn)
                m_Client.SetToken(m_Token);
            logging::LogInfoText(QStringLiteral("[api] session restore deferred: the service could not be "
                                                "reached (status=%1); the stored sign-in is kept and tried again "
                                                "at the next session check")
                                     .arg(status));
            return;
        }
        m_RestorePending = false;
        SignOutLocally(IsReplaced(reply));
    });
}

void AuthService::OnSessionTimer()
{
    if (m_State != SignedIn) {
        if (m_RestorePending && !m_RestoreInFlight)
            SendRestore();
        return;
    }
    m_Client.Get(QStringLiteral("/session"), [this](bool ok, int status, const QJsonObject& reply) {
        if (!ok && status == 401 && m_State == SignedIn)
            SignOutLocally(IsReplaced(reply));
    });
}

void AuthService::ClearLocalSession()
{
    ClearAuthToken();
    m_Token.clear();
    m_Client.SetToken(QString());
    m_User = UserInfo();
}

void AuthService::SignOutLocally(bool replaced)
{
    ClearLocalSession();
    SetState(SignedOut);
    if (replaced)
        emit sessionReplaced();
    emit signedOut();
}

void AuthService::ForgotPassword(const QString& email)
{
    m_Client.Post(QStringLiteral("/password/forgot"), QJsonObject{{QStringLiteral("email"), email}},
                  [this](bool, int, const QJsonObject&) { emit forgotPasswordAcknowledged(); });
}

void AuthService::Logout()
{
    m_RestorePending = false;
    m_Client.Post(QStringLiteral("/logout"), QJsonObject(), nullptr);
    ClearLocalSession();
    SetState(SignedOut);
    emit signedOut();
}

void AuthService::DeleteAccount(const QString& password)
{
    if (m_State != SignedIn) {
        emit accountDeleteFailed(tr("You are not signed in."));
        return;
    }
    QJsonObject body{{QStringLiteral("password"), password}, {QStringLiteral("confirm"), true}};
    m_Client.Post(QStringLiteral("/account/delete"), body, [this](bool ok, int, const QJsonObject& reply) {
        if (ok && reply.value(QLatin1String("deleted")).toBool()) {
            ClearLocalSession();
            PurgeLocalAccountData();
            SetState(SignedOut);
            emit accountDeleted();
            emit signedOut();
            return;
        }
        const QString error = reply.value(QLatin1String("error")).toString();
        QString message;
        if (error == QLatin1String("wrong_password"))
            message = tr("The password is not correct.");
        else if (error == QLatin1String("admin_cannot_self_delete"))
            message = tr("An admin account cannot be deleted here. Another admin must change its role first.");
        else if (error == QLatin1String("rate_limited"))
            message = tr("Too many attempts. Try again later.");
        else
            message = MessageOr(reply,
                                tr("The account could not be deleted. Check your connection and try again."));
        emit accountDeleteFailed(message);
    });
}

} // namespace korvane::account
