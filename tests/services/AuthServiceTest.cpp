/*
 * Drives AuthService through the full account lifecycle against the shared HTTPS TestPeer:
 * sign-in, registration with verification polling, session restore, periodic session checks,
 * logout, password reset and account deletion. Each test checks the exact order of signals and
 * what ends up in the stored auth token. SignalLog records every signal as a short name, with
 * stateChanged written as state plus its number, so a test can compare the whole sequence at once.
 * init clears recorded requests, the stored token and the automated-run flag, so each test starts
 * signed out with nothing saved. Several tests also capture the log and check that neither tokens
 * nor passwords are ever written.
 */
#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "core/logging/LogFiles.h"
#include "services/AuthService.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

using namespace korvane::account;
using korvane::test::PeerRequest;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;

namespace {

// User object the peer returns wherever a sign-in succeeds; tests compare its email after
// signedIn.
const QJsonObject kUser{{"id", "u1"}, {"email", "ana@example.com"}, {"role", "user"}};
// Message expected whenever the service cannot be reached at all, which the client reports as
// status 0.
const char kUnreachable[] = "Could not reach the server. Check your connection and try again.";

// A service address where nothing listens.
QString UnreachableUrl()
{
    // UnusedPort gives a port with no listener, so requests fail with a refused connection rather
    // than an HTTP status.
    return QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort());
}

// Every signal of the service, in the order it came, as short names.
class SignalLog : public QObject
{
public:
    // Each connection uses this object as its context, so recording ends when the log is
    // destroyed. It must be built before the call that emits signals, because earlier ones are not
    // seen.
    explicit SignalLog(AuthService& service)
    {
        connect(&service, &AuthService::stateChanged, this,
                [this](int state) { events << QStringLiteral("state%1").arg(state); });
        connect(&service, &AuthService::signedIn, this, [this](const UserInfo& user) {
            events << QStringLiteral("signedIn");
            lastUser = user;
        });
        connect(&service, &AuthService::signedOut, this, [this] { events << QStringLiteral("signedOut"); });
        connect(&service, &AuthService::verificationPending, this,
                [this] { events << QStringLiteral("verificationPending"); });
        connect(&service, &AuthService::errorOccurred, this, [this](const QString& message) {
            events << QStringLiteral("error");
            lastMessage = message;
        });
        connect(&service, &AuthService::forgotPasswordAcknowledged, this,
                [this] { events << QStringLiteral("forgotAcknowledged"); });
        connect(&service, &AuthService::sessionReplaced, this, [this] { events << QStringLiteral("replaced"); });
        connect(&service, &AuthService::accountDeleted, this, [this] { events << QStringLiteral("deleted"); });
        connect(&service, &AuthService::accountDeleteFailed, this, [this](const QString& message) {
            events << QStringLiteral("deleteFailed");
            lastMessage = message;
        });
    }

    bool WaitFor(const QString& event, int timeoutMs = 20000)
    {
        // Waits until the named event has been recorded at least once. After the timeout it
        // returns false, so the caller's QVERIFY fails.
        return QTest::qWaitFor([&] { return events.contains(event); }, timeoutMs);
    }

    QStringList events;
    UserInfo lastUser;
    QString lastMessage;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first so files can be placed in nested directories such as
    // logs/sub.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class AuthServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError()));
    }

    void init()
    {
        m_Peer.ClearRequests();
        // Clearing the stored token means restore tests only see a token they saved themselves.
        ClearAuthToken();
        // Resets automated mode in case an earlier test left it on.
        korvane::logging::SetAutomatedRun(false);
    }

    void cleanupTestCase()
    {
        // Leaves no token behind after the last test.
        ClearAuthToken();
    }

    void signInStoresTheTokenAndNeverLogsIt()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-SECRET-1"}, {"user", kUser}}));
        // /session answers 500, so the later session check fails without signing out.
        m_Peer.On("GET", "/session", PeerResponse::Json(500, {}));
        korvane::test::LogCapture log;
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw-123456"));
        QVERIFY(signals_.WaitFor("signedIn"));
        // State goes to 1 while the request runs and to 3 on success, then signedIn follows, with
        // no state 0 in between.
        QCOMPARE(signals_.events, (QStringList{"state1", "state3", "signedIn"}));
        QCOMPARE(signals_.lastUser.email, QStringLiteral("ana@example.com"));
        QCOMPARE(service.State(), SignedIn);
        // The reply's token is persisted, and the request body holds exactly email and password.
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-SECRET-1"));
        const QJsonObject sent = m_Peer.RequestsTo("/login").value(0).Json();
        QCOMPARE(sent, (QJsonObject{{"email", "ana@example.com"}, {"password", "pw-123456"}}));

        // Later requests carry it, and a failing one logs without it.
        service.SetSessionCheckInterval(20);
        // The session check interval was just cut to 20 ms, so a /session request comes soon and
        // must carry the stored token as Bearer.
        QVERIFY(m_Peer.WaitForRequests("/session", 1));
        QCOMPARE(m_Peer.RequestsTo("/session").value(0).headers.value("authorization"),
                 QByteArray("Bearer tok-SECRET-1"));
        QTRY_VERIFY(log.Contains(QStringLiteral("[api] request failed:")));
        QCOMPARE(service.State(), SignedIn); // a 500 never signs out
        // Every captured line is checked, including the request-failed warning from the 500.
        for (const QString& line : log.Messages()) {
            QVERIFY2(!line.contains(QStringLiteral("tok-SECRET-1")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("pw-123456")), qPrintable(line));
        }
    }

    void failedSignInReportsTheServiceMessage_data()
    {
        // Every failure path ends in state 0 plus an error. The service's message is used only
        // when the body has a text message field; otherwise a generic failure is shown. A 200
        // without a token also counts as failure, and status 0 selects an address where nothing
        // listens, producing the connection message.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 with message") << 401 << QByteArray("{\"message\":\"Wrong password.\"}")
                                          << QStringLiteral("Wrong password.");
        QTest::newRow("401 no body") << 401 << QByteArray() << QStringLiteral("Sign-in failed.");
        QTest::newRow("200 without token") << 200 << QByteArray("{}") << QStringLiteral("Sign-in failed.");
        QTest::newRow("message not text") << 400 << QByteArray("{\"message\":5}") << QStringLiteral("Sign-in failed.");
        QTest::newRow("unreachable") << 0 << QByteArray() << QString::fromLatin1(kUnreachable);
    }

    void failedSignInReportsTheServiceMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_Peer.On("POST", "/login", PeerResponse::Raw(status, body));
        // Rows with status 0 use an address where nothing listens, so no reply arrives at all.
        AuthService service(status == 0 ? UnreachableUrl() : m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.Login(QStringLiteral("a@b.c"), QStringLiteral("x"));
        QVERIFY(signals_.WaitFor("error"));
        QCOMPARE(signals_.events, (QStringList{"state1", "state0", "error"}));
        QCOMPARE(signals_.lastMessage, message);
        // Nothing is stored when sign-in fails.
        QCOMPARE(LoadAuthToken(), QString());
    }

    void registrationPollsUntilVerified()
    {
        int polls = 0;
        m_Peer.On("POST", "/register", PeerResponse::Json(200, {{"pending_token", "pend-1"}}));
        // The handler counts polls and answers by call number: pending, then verified without a
        // token, then a 503, then verified with token and user. It answers 400 if the pending
        // token from /register is not sent back.
        m_Peer.On("POST", "/register/poll", [&polls](const PeerRequest& request) {
            ++polls;
            if (request.Json().value("pending_token").toString() != QLatin1String("pend-1"))
                return PeerResponse::Json(400, {});
            if (polls == 1)
                return PeerResponse::Json(200, {{"verified", false}});
            if (polls == 2)
                return PeerResponse::Json(200, {{"verified", true}}); // no token yet: keep polling
            if (polls == 3)
                return PeerResponse::Json(503, {});
            return PeerResponse::Json(200, {{"verified", true}, {"token", "tok-reg"}, {"user", kUser}});
        });
        AuthService service(m_Peer.BaseUrl());
        // A 100 ms poll interval keeps the test quick and lets Polling find the poll timer by that
        // interval.
        service.SetPollInterval(kPollMs);
        SignalLog signals_(service);
        service.StartRegistration(QStringLiteral("ana@example.com"), QStringLiteral("password1"));
        QVERIFY(signals_.WaitFor("signedIn"));
        // state2 and verificationPending follow the pending token from /register. The 503 in
        // between neither ends registration nor emits an error.
        QCOMPARE(signals_.events, (QStringList{"state1", "state2", "verificationPending", "state3", "signedIn"}));
        // Success only comes on the fourth poll, and more polls may already be in flight, so at
        // least four are counted.
        QVERIFY(polls >= 4);
        const QJsonObject sent = m_Peer.RequestsTo("/register").value(0).Json();
        // The registration body repeats the password as password_confirm.
        QCOMPARE(sent.value("password_confirm").toString(), QStringLiteral("password1"));
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-reg"));
        // The poll timer must stop once signed in.
        QVERIFY(!Polling(service));
        QTest::qWait(300);
        QCOMPARE(signals_.events.count("signedIn"), 1); // late overlapping replies say nothing
    }

    void conflictEndsRegistration()
    {
        m_Peer.On("POST", "/register", PeerResponse::Json(200, {{"pending_token", "pend-2"}}));
        // A 409 on a poll ends registration. State returns to 0 and an error asks the user to sign
        // in, with no signedOut signal.
        m_Peer.On("POST", "/register/poll", PeerResponse::Json(409, {}));
        AuthService service(m_Peer.BaseUrl());
        service.SetPollInterval(kPollMs);
        SignalLog signals_(service);
        service.StartRegistration(QStringLiteral("ana@example.com"), QStringLiteral("password1"));
        QVERIFY(signals_.WaitFor("error"));
        QCOMPARE(signals_.lastMessage, QStringLiteral("Please sign in."));
        QCOMPARE(signals_.events, (QStringList{"state1", "state2", "verificationPending", "state0", "error"}));
        QVERIFY(!signals_.events.contains("signedOut"));
        QVERIFY(!Polling(service));
        QTest::qWait(300);
        // Still one error after 300 ms, so polling does not keep reporting the conflict.
        QCOMPARE(signals_.events.count("error"), 1);
    }

    // Offline, the user learns the service was not reached, not that the
    // registration itself was refused.
    void offlineRegistrationSaysTheServerWasNotReached()
    {
        AuthService service(UnreachableUrl());
        SignalLog signals_(service);
        service.StartRegistration(QStringLiteral("ana@example.com"), QStringLiteral("password1"));
        QVERIFY(signals_.WaitFor("error"));
        // No state2 appears: the /register request itself fails before any pending state, and the
        // message is the connection one.
        QCOMPARE(signals_.events, (QStringList{"state1", "state0", "error"}));
        QCOMPARE(signals_.lastMessage, QString::fromLatin1(kUnreachable));
    }

    void cancelledRegistrationStopsPolling()
    {
        m_Peer.On("POST", "/register", PeerResponse::Json(200, {{"pending_token", "pend-3"}}));
        m_Peer.On("POST", "/register/poll", PeerResponse::Json(200, {{"verified", false}}));
        AuthService service(m_Peer.BaseUrl());
        service.SetPollInterval(kPollMs);
        SignalLog signals_(service);
        service.StartRegistration(QStringLiteral("ana@example.com"), QStringLiteral("password1"));
        QVERIFY(signals_.WaitFor("verificationPending"));
        // Two polls must be seen, proving the timer repeats before the cancel.
        QVERIFY(m_Peer.WaitForRequests("/register/poll", 2));
        QVERIFY(Polling(service));
        // CancelRegistration acts synchronously: state0 and signedOut are already the last two
        // events when it returns.
        service.CancelRegistration();
        QCOMPARE(signals_.events.mid(signals_.events.size() - 2), (QStringList{"state0", "signedOut"}));
        QVERIFY(!Polling(service));
        // Replies to polls still on their way change nothing.
        QTest::qWait(500);
        // The last event is still signedOut after late replies have had time to land.
        QCOMPARE(signals_.events.last(), QStringLiteral("signedOut"));
    }

    void restoreSignsInWithTheStoredToken()
    {
        // With a saved token, RestoreSession skips the login request and asks only /session, using
        // the token as Bearer.
        QVERIFY(SaveAuthToken(QStringLiteral("tok-stored")));
        m_Peer.On("GET", "/session", PeerResponse::Json(200, {{"user", kUser}}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.RestoreSession();
        QVERIFY(signals_.WaitFor("signedIn"));
        // Restore goes straight to state 3, without the state 1 that Login passes through.
        QCOMPARE(signals_.events, (QStringList{"state3", "signedIn"}));
        QCOMPARE(m_Peer.RequestsTo("/session").value(0).headers.value("authorization"),
                 QByteArray("Bearer tok-stored"));
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-stored"));
    }

    void restoreWithoutTokenSignsOutWithoutRequest()
    {
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        // With no stored token, RestoreSession emits signedOut before returning and contacts
        // nothing.
        service.RestoreSession();
        QCOMPARE(signals_.events, QStringList{"signedOut"}); // state already 0
        QTest::qWait(50);
        QCOMPARE(m_Peer.Requests().size(), 0);
    }

    void replacedSessionClearsTheToken()
    {
        QVERIFY(SaveAuthToken(QStringLiteral("tok-old")));
        // A 401 whose error is session_replaced emits sessionReplaced before signedOut and deletes
        // the stored token.
        m_Peer.On("GET", "/session", PeerResponse::Json(401, {{"error", "session_replaced"}}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.RestoreSession();
        QVERIFY(signals_.WaitFor("signedOut"));
        QCOMPARE(signals_.events, (QStringList{"replaced", "signedOut"}));
        QCOMPARE(LoadAuthToken(), QString());
    }

    // An unreachable service never throws the user out: the token stays, no
    // sign-in dialog is asked for, and the next session tick tries again.
    void offlineStartKeepsTheTokenAndRetries()
    {
        QVERIFY(SaveAuthToken(QStringLiteral("tok-offline")));
        const quint16 port = TestPeer::UnusedPort();
        AuthService service(QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(port));
        // The 100 ms session interval sets how soon the retry comes once something answers on the
        // port.
        service.SetSessionCheckInterval(100);
        SignalLog signals_(service);
        korvane::test::LogCapture log;
        service.RestoreSession();
        // The deferral shows only in the log: no signal, the token is kept and the state stays
        // signed out.
        QTRY_VERIFY(log.Contains(QStringLiteral("session restore deferred")));
        QVERIFY(signals_.events.isEmpty());
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-offline"));
        QCOMPARE(service.State(), SignedOut);

        TestPeer late;
        // A second peer starts on the very port the service was given, so the next session tick
        // reaches it without reconfiguring the service.
        QVERIFY(late.Start(port));
        late.On("GET", "/session", PeerResponse::Json(200, {{"user", kUser}}));
        QVERIFY(signals_.WaitFor("signedIn"));
        QCOMPARE(signals_.events, (QStringList{"state3", "signedIn"}));
        QCOMPARE(late.RequestsTo("/session").value(0).headers.value("authorization"),
                 QByteArray("Bearer tok-offline"));
        // The token is checked against every log line, including those from the failed attempts.
        for (const QString& line : log.Messages())
            QVERIFY2(!line.contains(QStringLiteral("tok-offline")), qPrintable(line));
    }

    void serverErrorAtStartDefersToo()
    {
        QVERIFY(SaveAuthToken(QStringLiteral("tok-5xx")));
        // A 503 at restore is handled like an unreachable service: the token is kept and no
        // signals are emitted.
        m_Peer.On("GET", "/session", PeerResponse::Json(503, {}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.RestoreSession();
        QVERIFY(m_Peer.WaitForRequests("/session", 1));
        // 100 ms after the request has been served, nothing has been emitted.
        QTest::qWait(100);
        QVERIFY(signals_.events.isEmpty());
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-5xx"));
        // A sign-in meanwhile takes over; the deferred restore does not come back.
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-new"}, {"user", kUser}}));
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedIn"));
        // The token from the new sign-in replaces the stored one.
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-new"));
    }

    void automatedRunsRestoreNothing()
    {
        QVERIFY(SaveAuthToken(QStringLiteral("tok-auto")));
        // The flag is checked off beforehand, so its later true value comes from RestoreSession.
        QVERIFY(!SignInDialogSuppressed());
        korvane::logging::SetAutomatedRun(true);
        korvane::test::LogCapture log;
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        // In an automated run, RestoreSession sends nothing and keeps the token, but marks the
        // sign-in dialog as suppressed and logs this once.
        service.RestoreSession();
        QVERIFY(SignInDialogSuppressed());
        QTest::qWait(100);
        // Turned off before the assertions so later code in this test runs without automated mode;
        // init resets it for the next test as well.
        korvane::logging::SetAutomatedRun(false);
        QCOMPARE(log.Count(QStringLiteral("[api] sign-in suppressed during playback/self-test")), 1);
        QVERIFY(signals_.events.isEmpty());
        QCOMPARE(m_Peer.Requests().size(), 0);
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-auto"));
    }

    void sessionCheckActsOnlyOnUnauthorized()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-c"}, {"user", kUser}}));
        // A 500 keeps the user signed in even with a session_replaced body, so only the status
        // decides.
        m_Peer.On("GET", "/session", PeerResponse::Json(500, {{"error", "session_replaced"}}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedIn"));
        service.SetSessionCheckInterval(30);
        // Two checks must be seen, so the 500 has been handled at least once before the state is
        // read.
        QVERIFY(m_Peer.WaitForRequests("/session", 2));
        QCOMPARE(service.State(), SignedIn);

        // Switching the route to a 401 with another error signs out on the next tick, without
        // sessionReplaced, and clears the token.
        m_Peer.On("GET", "/session", PeerResponse::Json(401, {{"error", "expired"}}));
        QVERIFY(signals_.WaitFor("signedOut"));
        QVERIFY(!signals_.events.contains("replaced"));
        QCOMPARE(service.State(), SignedOut);
        QCOMPARE(LoadAuthToken(), QString());
    }

    void logoutSignsOutAtOnce()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-l"}, {"user", kUser}}));
        // /logout answers 500, yet Logout still signs out locally at once.
        m_Peer.On("POST", "/logout", PeerResponse::Json(500, {}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedIn"));
        signals_.events.clear();
        service.Logout();
        // Both signals arrive before Logout returns, and the token and current user are already
        // cleared.
        QCOMPARE(signals_.events, (QStringList{"state0", "signedOut"}));
        QCOMPARE(LoadAuthToken(), QString());
        QCOMPARE(service.CurrentUser().email, QString());
        QVERIFY(m_Peer.WaitForRequests("/logout", 1));
        // The logout request still carries the old token, although the stored one was cleared
        // before the request was answered.
        QCOMPARE(m_Peer.RequestsTo("/logout").value(0).headers.value("authorization"), QByteArray("Bearer tok-l"));
    }

    void forgotPasswordIsAcknowledgedEvenOffline()
    {
        // Acknowledgement does not depend on a reply. Even an unreachable address ends in
        // forgotPasswordAcknowledged, and the state stays signed out.
        AuthService service(QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort()));
        SignalLog signals_(service);
        service.ForgotPassword(QStringLiteral("a@b.c"));
        QVERIFY(signals_.WaitFor("forgotAcknowledged"));
        QCOMPARE(service.State(), SignedOut);
    }

    void deletionRefusalsKeepTheSession_data()
    {
        // Known error codes map to fixed messages. A 200 with deleted false is still a failure,
        // and a 503 with a text message passes the message through. Every row must leave the
        // session and token intact.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QByteArray("{\"error\":\"wrong_password\"}") << 403
                                        << QStringLiteral("The password is not correct.");
        QTest::newRow("admin") << QByteArray("{\"error\":\"admin_cannot_self_delete\"}") << 403
                               << QStringLiteral(
                                      "An admin account cannot be deleted here. Another admin must change its role first.");
        QTest::newRow("rate") << QByteArray("{\"error\":\"rate_limited\"}") << 429
                              << QStringLiteral("Too many attempts. Try again later.");
        QTest::newRow("200 not deleted") << QByteArray("{\"deleted\":false}") << 200
                                         << QStringLiteral(
                                                "The account could not be deleted. Check your connection and try again.");
        QTest::newRow("server message") << QByteArray("{\"message\":\"Maintenance.\"}") << 503
                                        << QStringLiteral("Maintenance.");
    }

    void deletionRefusalsKeepTheSession()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-d"}, {"user", kUser}}));
        m_Peer.On("POST", "/account/delete", PeerResponse::Raw(status, body));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedIn"));
        service.DeleteAccount(QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("deleteFailed"));
        QCOMPARE(signals_.lastMessage, message);
        QCOMPARE(service.State(), SignedIn);
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-d"));
        // The delete request carries the password and confirm set to true.
        QCOMPARE(m_Peer.RequestsTo("/account/delete").value(0).Json(),
                 (QJsonObject{{"password", "pw"}, {"confirm", true}}));
    }

    void deletionWhileSignedOutSendsNothing()
    {
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        service.DeleteAccount(QStringLiteral("pw"));
        // When signed out, deleteFailed is emitted synchronously with a fixed message, and no
        // request goes out.
        QCOMPARE(signals_.events, QStringList{"deleteFailed"});
        QCOMPARE(signals_.lastMessage, QStringLiteral("You are not signed in."));
        QTest::qWait(50);
        QCOMPARE(m_Peer.Requests().size(), 0);
    }

    void confirmedDeletionPurgesLocalData()
    {
        // Seeds the app data folder with logs, a hidden file in a subfolder, a crash file, a
        // diagnostics log and a project file, then checks which ones deletion removes.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Test mode makes writableLocation point into a test folder, separate from the normal user
        // location, which both the purge and the final removeRecursively act on.
        QVERIFY(QStandardPaths::isTestModeEnabled());
        const QString currentLog = appData + QStringLiteral("/logs/current.log");
        WriteFile(currentLog, "now");
        WriteFile(appData + QStringLiteral("/logs/old.log"), "old");
        WriteFile(appData + QStringLiteral("/logs/sub/.hidden"), "h");
        WriteFile(appData + QStringLiteral("/crashes/crash-1.txt"), "c");
        WriteFile(appData + QStringLiteral("/diagnostics.log"), "d");
        WriteFile(appData + QStringLiteral("/projects/keep.kvp"), "p");
        // current.log is registered as this session's log and old.log as the previous one; the
        // diagnostics path is cleared.
        korvane::logging::SetSessionLogPaths(appData + QStringLiteral("/logs"), currentLog,
                                             appData + QStringLiteral("/logs/old.log"));
        korvane::logging::SetDiagnosticsLogPath(QString());

        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-del"}, {"user", kUser}}));
        m_Peer.On("POST", "/account/delete", PeerResponse::Json(200, {{"deleted", true}}));
        AuthService service(m_Peer.BaseUrl());
        SignalLog signals_(service);
        bool purgedFirst = false;
        // Runs when accountDeleted fires and records whether old.log is already gone, proving
        // files are purged before the signal.
        connect(&service, &AuthService::accountDeleted, this, [&] {
            purgedFirst = !QFileInfo::exists(appData + QStringLiteral("/logs/old.log"));
        });
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedIn"));
        signals_.events.clear();
        service.DeleteAccount(QStringLiteral("pw"));
        QVERIFY(signals_.WaitFor("signedOut"));
        // The order is state 0 first, then deleted, then signedOut.
        QCOMPARE(signals_.events, (QStringList{"state0", "deleted", "signedOut"}));
        QVERIFY(purgedFirst);
        QCOMPARE(LoadAuthToken(), QString());
        // The current session's log survives. The previous log, hidden files in subfolders, crash
        // files and the diagnostics log are deleted, while folders and project files stay.
        QVERIFY(QFileInfo::exists(currentLog));
        QVERIFY(!QFileInfo::exists(appData + QStringLiteral("/logs/sub/.hidden")));
        QVERIFY(QFileInfo::exists(appData + QStringLiteral("/logs/sub"))); // folders stay
        QVERIFY(!QFileInfo::exists(appData + QStringLiteral("/crashes/crash-1.txt")));
        QVERIFY(!QFileInfo::exists(appData + QStringLiteral("/diagnostics.log")));
        QVERIFY(QFileInfo::exists(appData + QStringLiteral("/projects/keep.kvp")));
        // The previous-log path is cleared and the current one kept, and a truncation request is
        // left for the logger to take.
        QCOMPARE(korvane::logging::PreviousSessionLogPath(), QString());
        QCOMPARE(korvane::logging::CurrentSessionLogPath(), currentLog);
        QVERIFY(korvane::logging::TakeLogTruncationRequest());
        // Removes everything the test created under the test-mode folder.
        QDir(appData).removeRecursively();
    }

private:
    // Polls already on their way may land long after a busy machine sent
    // them, so the poll timer itself says whether polling ended.
    static bool Polling(AuthService& service)
    {
        // Finds the poll timer by its interval. This works only while tests set the poll interval
        // to kPollMs and no other child timer of the service uses the same value.
        for (QTimer* timer : service.findChildren<QTimer*>()) {
            if (timer->interval() == kPollMs && timer->isActive())
                return true;
        }
        return false;
    }

    // Used both in SetPollInterval calls and in Polling's timer match, so the two must stay equal.
    static constexpr int kPollMs = 100;
    TestPeer m_Peer;
};

KORVANE_TEST(AuthServiceTest)
#include "AuthServiceTest.moc"
