/*
 * Drives a main window whose online services talk over HTTP to a local TestPeer, covering sign-in
 * and sign-out, the manual and periodic update checks, the feedback invitation, stopping a
 * recording on close, and which installer addresses are accepted. Each test builds its own window
 * through MakeOnlineWindow, which stores the peer's origin as the account base URL. Before each
 * test, init clears the stored token and the peer's recorded requests, then registers default
 * answers for login, update check, version check and terms; a test overwrites a route with
 * m_Peer.On before it acts. WindowPrompts records each question in Asked and takes its answers
 * from queued answers and dialog callbacks, so a test queues them before the trigger that asks.
 */
#include "TestPeer.h"

#include "core/ActionIds.h"
#include "mainwindow/events/SessionRecordingControl.h"
#include "mainwindow/online/OnlineServices.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "services/AuthService.h"
#include "services/LoginDialog.h"
#include "services/TelemetryService.h"
#include "services/TokenStore.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include <QJsonObject>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <optional>

using namespace korvane;
using namespace korvane::test;

namespace {

// A 64-character digest; the periodic test checks that LastVerdict carries it through unchanged.
const QString Digest = QString(64, QLatin1Char('a'));

// The user object the peer sends back with a login; only the role varies, and the tests expect
// this email in the title and in the Log Out text.
QJsonObject User(const QString& role)
{
    return {{"id", "u-1"}, {"email", "ana@example.com"}, {"role", role}};
}

// An update-check reply body; the defaults leave the download URL and digest empty, as in the
// up-to-date answer that init registers.
QJsonObject Verdict(bool available, const QString& url = QString(), const QString& sha = QString())
{
    return {{"update_available", available},
            {"latest_version", "5.61.0"},
            {"changelog", "Faster."},
            {"download_url", url},
            {"sha256", sha}};
}

// Counts Stop calls and reports not recording afterwards, so the close test can tell whether
// closing stopped it exactly once.
struct FakeRecording final : SessionRecordingControl {
    bool recording = true;
    int stops = 0;
    bool IsRecording() const override { return recording; }
    void Stop() override
    {
        ++stops;
        recording = false;
    }
};

} // namespace

class OnlineWindowTest : public QObject
{
    Q_OBJECT

    // A window whose services talk to the local peer.
    std::unique_ptr<MainWindow> MakeOnlineWindow()
    {
        // Only the base URL is set, so the online requests of this window go to the peer's routes.
        return MakeWindowWith({{QStringLiteral("account/baseUrl"), m_Peer.Origin()}});
    }

    // Signs in through the peer, which answers with a user of that role.
    void SignIn(MainWindow& window, const QString& role)
    {
        // Re-registers the login route so the reply carries the requested role, replacing the
        // default surveyor user from init.
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-1"}, {"user", User(role)}}));
        // The spy exists before Login is called, so a signedIn emitted during the call or later is
        // caught; the 10 s wait covers the round trip to the peer.
        QSignalSpy signedIn(window.Online()->Auth(), &account::AuthService::signedIn);
        window.Online()->Auth()->Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signedIn.wait(10000));
    }

private slots:
    // Fails the whole case when the peer cannot start, and shows the CA error.
    void initTestCase() { QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError())); }

    void init()
    {
        // Clearing the stored token keeps a session from an earlier test out of the next window;
        // the first test relies on this to see no prompt at start.
        account::ClearAuthToken();
        m_Peer.ClearRequests();
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "tok-1"}, {"user", User("surveyor")}}));
        // The default update reply says nothing is available; the update tests replace it.
        m_Peer.On("GET", "/update/check", PeerResponse::Json(200, Verdict(false)));
        m_Peer.On("GET", "/version/check", PeerResponse::Json(200, {{"blocked", false}}));
        // The terms are reported as accepted so that telemetry may start after sign-in.
        m_Peer.On("GET", "/eula", PeerResponse::Json(200, {{"accepted", true}, {"version", "1"}}));
    }

    void cleanupTestCase() { account::ClearAuthToken(); }

    // A start without a stored session asks nothing; signing in shows the
    // account in the actions and the title and, once the terms are met,
    // starts telemetry; signing out stops it and offers the sign-in again.
    void theAccountFollowsTheSignInState()
    {
        const auto window = MakeOnlineWindow();
        // Gives the startup requests a moment, so any prompt they would raise shows up in Asked.
        QTest::qWait(100);
        QVERIFY(window->Prompts().Asked().isEmpty());
        QVERIFY(Find(window.get(), ids::Login)->isVisible());
        QVERIFY(!Find(window.get(), ids::Logout)->isVisible());
        QVERIFY(!Find(window.get(), ids::SendFeedback)->isEnabled());
        QCOMPARE(Find(window.get(), ids::SendFeedback)->toolTip(), QStringLiteral("Sign in to send feedback."));

        SignIn(*window, QStringLiteral("Admin")); // not exactly "admin"
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 5.60.0 \u2014 ana@example.com"));
        QVERIFY(!Find(window.get(), ids::Login)->isVisible());
        QCOMPARE(Find(window.get(), ids::Logout)->text(), QStringLiteral("Log &Out (ana@example.com)"));
        QVERIFY(Find(window.get(), ids::DeleteAccount)->isEnabled());
        QVERIFY(Find(window.get(), ids::SendFeedback)->isEnabled());
        // Telemetry starts asynchronously after the terms check, so its state is polled; after
        // that the peer must have seen one session request.
        QTRY_VERIFY_WITH_TIMEOUT(window->Online()->Telemetry()->IsRunning(), 10000);
        QVERIFY(m_Peer.WaitForRequests(QStringLiteral("/telemetry/session"), 1));

        // Signing out of that session offers the sign-in dialog once.
        window->Prompts().QueueDialog([](QDialog&) { return int(QDialog::Rejected); });
        // Log Out from this session opens the sign-in dialog, and the queued callback rejects it
        // so that trigger returns.
        Find(window.get(), ids::Logout)->trigger();
        // Telemetry is already stopped by the time trigger returns.
        QVERIFY(!window->Online()->Telemetry()->IsRunning());
        QCOMPARE(window->Prompts().Asked().size(), 1);
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 5.60.0"));
        QVERIFY(Find(window.get(), ids::Login)->isVisible());
    }

    // Log In from the menu may be closed again; only the sign-in that
    // follows a lost session insists on an answer.
    void aSignInFromTheMenuMayBeClosed()
    {
        const auto window = MakeOnlineWindow();
        // Stays empty unless the callback saw a LoginDialog, so a dialog of another type fails the
        // comparison instead of passing it.
        std::optional<bool> required;
        const auto note = [&required](QDialog& dialog) {
            if (auto* login = qobject_cast<account::LoginDialog*>(&dialog))
                required = login->SignInRequired();
            return int(QDialog::Rejected);
        };
        window->Prompts().QueueDialog(note);
        Find(window.get(), ids::Login)->trigger();
        QCOMPARE(required, std::optional<bool>(false));
        // Reset so that the second comparison reflects only the dialog raised by Log Out.
        required.reset();
        SignIn(*window, QStringLiteral("surveyor"));
        window->Prompts().QueueDialog(note);
        Find(window.get(), ids::Logout)->trigger();
        // The dialog shown after Log Out from a session marks sign-in as required.
        QCOMPARE(required, std::optional<bool>(true));
    }

    void anAdminCannotDeleteItselfHere()
    {
        const auto window = MakeOnlineWindow();
        // Exactly lowercase "admin", unlike the "Admin" of the first test, where deletion stayed
        // enabled.
        SignIn(*window, QStringLiteral("admin"));
        QAction* remove = Find(window.get(), ids::DeleteAccount);
        QVERIFY(remove->isVisible());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(remove->toolTip(), QStringLiteral("An admin account cannot be deleted here. Another admin must "
                                                   "change its role first."));
    }

    // The manual check tells a failure from "up to date", offers an update,
    // and downloads only from an https address.
    void theManualUpdateCheck()
    {
        const auto window = MakeOnlineWindow();
        QSignalSpy done(window->Online(), &OnlineServices::UpdateCheckDone);
        WindowPrompts& prompts = window->Prompts();
        // Queues an OK for the result box, triggers the check, then waits for UpdateCheckDone; one
        // spy serves every round because wait looks only for a new emission.
        const auto check = [&] {
            prompts.QueueAnswer(QMessageBox::Ok);
            Find(window.get(), ids::CheckForUpdates)->trigger();
            QVERIFY(done.wait(10000));
        };

        // A 503 must be reported as a failure, not as up to date.
        m_Peer.On("GET", "/update/check", PeerResponse::Json(503, {}));
        check();
        QVERIFY2(prompts.Asked().last().startsWith(QLatin1String("Check for Updates: Could not check for updates:")),
                 qPrintable(prompts.Asked().last()));

        m_Peer.On("GET", "/update/check", PeerResponse::Json(200, Verdict(false)));
        check();
        QCOMPARE(prompts.Asked().last(), QStringLiteral("Check for Updates: You are up to date."));
        // A manual check leaves update/lastCheckTime unset; the periodic test shows that its check
        // writes it.
        QVERIFY(!QSettings().contains(QStringLiteral("update/lastCheckTime")));

        // An update whose address is not https is never fetched.
        m_Peer.On("GET", "/update/check",
                  PeerResponse::Json(200, Verdict(true, QStringLiteral("http://example.com/setup.exe"), Digest)));
        // Accepts the update offer so the download path is reached; the OK queued next answers the
        // box that rejects the http address.
        prompts.QueueDialog([](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        });
        prompts.QueueAnswer(QMessageBox::Ok);
        Find(window.get(), ids::CheckForUpdates)->trigger();
        QVERIFY(done.wait(10000));
        QCOMPARE(window->Online()->LastVerdict().latestVersion, QStringLiteral("5.61.0"));
        QVERIFY(window->findChild<QToolBar*>(QStringLiteral("UpdateToolBar"))->isVisible());
        QCOMPARE(prompts.Asked().last(), QStringLiteral("Update Available: No download URL was provided by the server."));
        // No downloader was created, so nothing was fetched.
        QVERIFY(!window->Online()->Downloader());
    }

    // The periodic check stores its time and shows the update button, no
    // dialog.
    void thePeriodicUpdateCheck()
    {
        // Registered before the window exists, so the first scheduled check already gets an https
        // offer.
        m_Peer.On("GET", "/update/check",
                  PeerResponse::Json(200, Verdict(true, QStringLiteral("https://127.0.0.1/setup.exe"), Digest)));
        const auto window = MakeOnlineWindow();
        QSignalSpy done(window->Online(), &OnlineServices::UpdateCheckDone);
        // The 10 ms first check fires almost at once, while the hour-long and ten-minute intervals
        // keep later checks and feedback from running during the test.
        window->Online()->Start({.firstUpdateCheckMs = 10, .updateCheckMs = 3600000, .feedbackMs = 600000});
        QVERIFY(done.wait(10000));
        QVERIFY(QSettings().value(QStringLiteral("update/lastCheckTime")).toDateTime().isValid());
        QVERIFY(window->findChild<QToolBar*>(QStringLiteral("UpdateToolBar"))->isVisible());
        // The periodic path asks no question at all.
        QVERIFY(window->Prompts().Asked().isEmpty());
        QCOMPARE(window->Online()->LastVerdict().sha256, Digest);
    }

    // The invitation comes on the fifth ten-minute run of a signed-in user,
    // once.
    void theFeedbackInvitation()
    {
        const auto window = MakeOnlineWindow();
        QSettings settings;
        // Starting the count at 3 means two calls reach 5: after the first call there is still no
        // invitation, and after the second there is.
        settings.setValue(QStringLiteral("feedback/qualifyingSessionCount"), 3);
        SignIn(*window, QStringLiteral("surveyor"));
        // With a signed-in user, each call here adds one to feedback/qualifyingSessionCount, as
        // the count of 5 after two calls shows.
        window->Online()->MaybeInviteFeedback();
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("feedback.invitation")));
        window->Online()->MaybeInviteFeedback();
        QCOMPARE(settings.value(QStringLiteral("feedback/qualifyingSessionCount")).toInt(), 5);
        auto* invitation = window->findChild<QWidget*>(QStringLiteral("feedback.invitation"));
        QVERIFY(invitation && invitation->isVisible());
        QVERIFY(settings.value(QStringLiteral("feedback/invitationShown")).toBool());
        invitation->findChild<QToolButton*>(QStringLiteral("feedback.invitation.dismiss"))->click();
        // Polled because the dismissed widget goes away after the click returns, not during it.
        QTRY_VERIFY(!window->findChild<QWidget*>(QStringLiteral("feedback.invitation")));
        // invitationShown is already set, so this call shows nothing even though the count
        // qualifies.
        window->Online()->MaybeInviteFeedback();
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("feedback.invitation")));
    }

    void closingStopsARunningRecording()
    {
        const auto window = MakeOnlineWindow();
        FakeRecording recording;
        // The window is declared first and so destroyed after recording; the pointer is cleared
        // before recording is destroyed.
        window->SetRecordingControl(&recording);
        QVERIFY(window->close());
        QCOMPARE(recording.stops, 1);
        window->SetRecordingControl(nullptr);
    }

    void onlyHttpsAddressesAreInstallers()
    {
        // Each row pairs an address with whether InstallerUrl should return a non-empty result:
        // surrounding spaces and an upper-case scheme are accepted, while other schemes, a missing
        // host, empty text and non-URL text are refused.
        const struct {
            const char* text;
            bool taken;
        } cases[] = {{"https://example.com/setup.exe", true}, {" HTTPS://example.com/a b.exe ", true},
                     {"http://example.com/setup.exe", false}, {"file:///tmp/setup.exe", false},
                     {"https:///setup.exe", false},            {"", false},
                     {"not a url", false}};
        for (const auto& c : cases)
            QVERIFY2(InstallerUrl(QString::fromUtf8(c.text)).isEmpty() != c.taken, c.text);
    }

private:
    // One peer serves every test: it is started once in initTestCase and reset in init before each
    // test.
    TestPeer m_Peer;
};

KORVANE_TEST(OnlineWindowTest)
#include "OnlineWindowTest.moc"
