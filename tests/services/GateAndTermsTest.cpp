/*
 * Tests the startup version gate and the terms-of-use flow against the local TestPeer.
 * VersionGateService::Check calls one of its pass or block callbacks, and blocks only when the
 * reply is a 200 whose blocked field is a JSON true. EulaService fetches GET /eula, shows
 * EulaDialog when needed, posts to /eula/accept or /eula/decline, and reports success through the
 * satisfied signal. Modal dialogs are answered by handlers registered with WhenModalOpens before
 * the call that opens them. UrlSink captures https links the dialogs open.
 */
#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "services/ApiClient.h"
#include "services/EulaDialog.h"
#include "services/EulaService.h"
#include "services/VersionExpiredDialog.h"
#include "services/VersionGate.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

using korvane::account::ApiClient;
using korvane::eula::EulaDialog;
using korvane::eula::EulaService;
using korvane::test::PeerRequest;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;
using korvane::versiongate::VersionExpiredDialog;
using korvane::versiongate::VersionGateService;
using korvane::versiongate::VersionVerdict;

namespace {

// Finds a push button by its visible label and returns null if none matches, so changing a
// button's text breaks these lookups.
QPushButton* Button(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Records the URLs the dialogs ask the desktop to open.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    // Registers this object as the https handler, so QDesktopServices::openUrl calls Open instead
    // of starting a browser; the destructor unregisters it so later tests are unaffected.
    UrlSink() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open"); }
    ~UrlSink() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// Counts calls to each gate callback and keeps the verdict handed to the block callback.
struct GateResult {
    int passes = 0;
    int blocks = 0;
    VersionVerdict verdict;
};

} // namespace

class GateAndTermsTest : public QObject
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
    }

    // Only a JSON boolean true sets blocked; the string "true" and the number 1 leave it false. A
    // non-string message reads as empty, while download_url is taken as given.
    void verdictReadsOnlyRealBooleans()
    {
        QVERIFY(VersionVerdict::FromJson({{"blocked", true}}).blocked);
        QVERIFY(!VersionVerdict::FromJson({{"blocked", "true"}}).blocked);
        QVERIFY(!VersionVerdict::FromJson({{"blocked", 1}}).blocked);
        const VersionVerdict verdict = VersionVerdict::FromJson({{"message", 3}, {"download_url", "u"}});
        QCOMPARE(verdict.message, QString());
        QCOMPARE(verdict.downloadUrl, QStringLiteral("u"));
    }

    // Rows pair the UI language and reply with the expected verdict and the lang sent in the
    // query. Only "ro" goes out as ro; "RO", "ro-RO" and an empty string fall back to en. Every
    // non-200 status and a body that is not JSON pass, including a 403 whose body says blocked.
    void gateFailsOpen_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("queryLang");
        QTest::newRow("blocked") << "ro" << 200
                                 << QByteArray("{\"blocked\":true,\"message\":\"Old.\",\"download_url\":\"https://x/d\"}")
                                 << true << "ro";
        QTest::newRow("string true") << "RO" << 200 << QByteArray("{\"blocked\":\"true\"}") << false << "en";
        QTest::newRow("empty object") << "ro-RO" << 200 << QByteArray("{}") << false << "en";
        QTest::newRow("not json") << "" << 200 << QByteArray("nope") << false << "en";
        QTest::newRow("403 says blocked") << "en" << 403 << QByteArray("{\"blocked\":true}") << false << "en";
        QTest::newRow("500") << "en" << 500 << QByteArray() << false << "en";
    }

    void gateFailsOpen()
    {
        QFETCH(QString, lang);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, blocked);
        QFETCH(QString, queryLang);
        m_Peer.On("GET", "/version/check", PeerResponse::Raw(status, body));
        ApiClient client(m_Peer.BaseUrl());
        VersionGateService gate(&client);
        GateResult result;
        gate.Check(lang, [&] { ++result.passes; }, [&](const VersionVerdict& v) {
            ++result.blocks;
            result.verdict = v;
        });
        // The reply arrives asynchronously, so QTRY waits until exactly one callback has run.
        QTRY_COMPARE(result.passes + result.blocks, 1);
        QCOMPARE(result.blocks, blocked ? 1 : 0);
        if (blocked) {
            QCOMPARE(result.verdict.message, QStringLiteral("Old."));
            QCOMPARE(result.verdict.downloadUrl, QStringLiteral("https://x/d"));
        }
        // The recorded path includes the query string, so version and normalised lang are checked
        // together.
        QCOMPARE(m_Peer.RequestsTo("/version/check").value(0).path,
                 QStringLiteral("/version/check?version=5.60.0&lang=%1").arg(queryLang));
    }

    // Without an ApiClient, Check passes before returning. With a client aimed at an unused port,
    // the connection failure also passes, but only later, hence QTRY_COMPARE.
    void gateWithoutClientOrNetworkPasses()
    {
        VersionGateService noClient(nullptr);
        int passes = 0;
        noClient.Check(QStringLiteral("en"), [&] { ++passes; }, [](const VersionVerdict&) { QFAIL("blocked"); });
        QCOMPARE(passes, 1); // at once, inside the call

        ApiClient offline(QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort()));
        VersionGateService gate(&offline);
        gate.Check(QStringLiteral("en"), [&] { ++passes; }, [](const VersionVerdict&) { QFAIL("blocked"); });
        QTRY_COMPARE(passes, 2);
    }

    // The message is set as plain text, so markup shows literally, and the frame offers no close
    // button. Download opens the URL on each click and leaves the dialog visible, while Quit
    // accepts it. With an empty message and URL only one button remains, and a default message is
    // shown.
    void expiredDialogShowsPlainTextAndOffersDownload()
    {
        UrlSink sink;
        VersionExpiredDialog dialog(QStringLiteral("<b>gone</b>"), QStringLiteral("https://example.test/dl"));
        auto* label = dialog.findChild<QLabel*>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>gone</b>"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        dialog.show();
        Button(&dialog, QStringLiteral("Download update"))->click();
        Button(&dialog, QStringLiteral("Download update"))->click();
        QCOMPARE(sink.opened.size(), 2);
        QCOMPARE(sink.opened.first(), QUrl(QStringLiteral("https://example.test/dl")));
        QVERIFY(dialog.isVisible());
        Button(&dialog, QStringLiteral("Quit"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Braces are needed here: with parentheses, two QString() arguments would declare a
        // function named bare instead of an object.
        VersionExpiredDialog bare{QString(), QString()};
        QCOMPARE(bare.findChild<QDialogButtonBox*>()->buttons().size(), 1);
        QCOMPARE(bare.findChild<QLabel*>()->text(), QStringLiteral("Your version of Korvane is no longer supported."));
    }

    void termsDialogLanguageButtons()
    {
        // A language of RO starts the dialog on en, the same normalisation the gate uses.
        EulaDialog dialog(QStringLiteral("<p>Terms</p>"), QStringLiteral("RO"));
        QCOMPARE(dialog.Language(), QStringLiteral("en"));
        QSignalSpy selected(&dialog, &EulaDialog::languageSelected);
        QPushButton* english = Button(&dialog, QStringLiteral("English"));
        QPushButton* romanian = Button(&dialog, QStringLiteral("Română"));
        QVERIFY(english->isChecked());
        // Clicking the language already shown emits nothing. Clicking Romanian emits
        // languageSelected("ro") on each click until SetLanguage confirms the switch.
        english->click();
        QCOMPARE(selected.count(), 0);
        romanian->click();
        romanian->click(); // the Romanian text never came: asking again is allowed
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("ro"));
        QVERIFY(romanian->isChecked());
        english->click(); // still showing English: nothing to ask
        QCOMPARE(selected.count(), 2);
        dialog.SetLanguage(QStringLiteral("ro"));
        QVERIFY(romanian->isChecked() && !english->isChecked());
        dialog.show();
        QVERIFY(!dialog.close()); // the frame cannot close it
        // close() is refused, but Escape still rejects the dialog.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void gateWithAcceptedTermsShowsNothing()
    {
        m_Peer.On("GET", "/eula", PeerResponse::Json(200, {{"accepted", true}, {"html", "x"}, {"version", "3"}}));
        ApiClient client(m_Peer.BaseUrl());
        EulaService service(&client);
        QSignalSpy satisfied(&service, &EulaService::satisfied);
        // With accepted already true, satisfied fires without a dialog or an accept request. The
        // lambda returning true lets the reply be used; userGoneBeforeTheReplyStopsTheGate shows
        // that false drops it.
        service.EnsureAccepted(nullptr, QStringLiteral("RO"), [] { return true; });
        QVERIFY(satisfied.wait(20000));
        QCOMPARE(m_Peer.RequestsTo("/eula").value(0).path, QStringLiteral("/eula?lang=en"));
        QVERIFY(m_Peer.RequestsTo("/eula/accept").isEmpty());
    }

    void failedFetchSatisfiesTheGateButNotTheHelpPath()
    {
        m_Peer.On("GET", "/eula", PeerResponse::Json(500, {}));
        ApiClient client(m_Peer.BaseUrl());
        EulaService service(&client);
        QSignalSpy satisfied(&service, &EulaService::satisfied);
        // An empty callback is passed, and a 500 on the fetch still satisfies the gate.
        service.EnsureAccepted(nullptr, QStringLiteral("en"), {});
        QVERIFY(satisfied.wait(20000));
        // ShowTerms after the same failed fetch emits no second satisfied and leaves no modal
        // window; the 100 ms wait gives a late signal time to show up.
        service.ShowTerms(nullptr, QStringLiteral("en"));
        QVERIFY(m_Peer.WaitForRequests("/eula", 2));
        QTest::qWait(100);
        QCOMPARE(satisfied.count(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void userGoneBeforeTheReplyStopsTheGate()
    {
        m_Peer.On("GET", "/eula", PeerResponse::Json(200, {{"accepted", false}}));
        ApiClient client(m_Peer.BaseUrl());
        EulaService service(&client);
        QSignalSpy satisfied(&service, &EulaService::satisfied);
        // With the callback returning false when the reply arrives, the service neither opens the
        // dialog nor emits satisfied.
        service.EnsureAccepted(nullptr, QStringLiteral("en"), [] { return false; });
        QVERIFY(m_Peer.WaitForRequests("/eula", 1));
        QTest::qWait(150);
        QCOMPARE(satisfied.count(), 0);
        // Not busy any more: a new gate fetches again.
        service.EnsureAccepted(nullptr, QStringLiteral("en"), [] { return false; });
        QVERIFY(m_Peer.WaitForRequests("/eula", 2));
    }

    // The help path always shows the text; switching to Romanian fetches it,
    // asks the window to switch, and the acceptance carries the first version.
    void helpPathSwitchesLanguageAndAccepts()
    {
        // The handler answers each request separately, so the en and ro fetches get different text
        // and version strings.
        m_Peer.On("GET", "/eula", [](const PeerRequest& request) {
            const bool ro = request.path.endsWith(QLatin1String("lang=ro"));
            return PeerResponse::Json(200, {{"accepted", true},
                                            {"html", ro ? "<p>Termeni</p>" : "<p>Terms</p>"},
                                            {"version", ro ? "v-ro" : "v-en"}});
        });
        m_Peer.On("POST", "/eula/accept", PeerResponse::Json(200, {}));
        ApiClient client(m_Peer.BaseUrl());
        EulaService service(&client);
        QSignalSpy satisfied(&service, &EulaService::satisfied);
        QSignalSpy language(&service, &EulaService::languageChangeRequested);
        QString shownAfterSwitch;
        // Registered before ShowTerms because the terms dialog opens modally. It clicks Romanian,
        // then waits for the switch, records the shown text and accepts.
        korvane::test::WhenModalOpens<EulaDialog>([&](EulaDialog* dialog) {
            Button(dialog, QStringLiteral("Română"))->click();
            // singleShot(0) defers the wait until after the handler returns, so the event loop can
            // process the ro fetch while qWaitFor spins it for up to 20 s.
            QTimer::singleShot(0, dialog, [&, dialog] {
                (void)QTest::qWaitFor([&] { return dialog->Language() == QLatin1String("ro"); }, 20000);
                shownAfterSwitch = dialog->findChild<QTextBrowser*>()->toPlainText();
                Button(dialog, QStringLiteral("Accept"))->click();
            });
        });
        service.ShowTerms(nullptr, QStringLiteral("en"));
        QVERIFY(satisfied.wait(20000));
        QCOMPARE(shownAfterSwitch, QStringLiteral("Termeni"));
        QCOMPARE(language.count(), 1);
        QCOMPARE(language.at(0).at(0).toString(), QStringLiteral("ro"));
        const QJsonObject accepted = m_Peer.RequestsTo("/eula/accept").value(0).Json();
        QCOMPARE(accepted, (QJsonObject{{"version", "v-en"}, {"lang", "ro"}}));
    }

    void declineAsksThenSendsAndSaysGoodbye()
    {
        // The decline endpoint answers 500, yet the goodbye message still appears. Accept is never
        // posted and satisfied never fires.
        m_Peer.On("GET", "/eula", PeerResponse::Json(200, {{"accepted", false}, {"html", "t"}, {"version", "9"}}));
        m_Peer.On("POST", "/eula/decline", PeerResponse::Json(500, {}));
        ApiClient client(m_Peer.BaseUrl());
        EulaService service(&client);
        QSignalSpy satisfied(&service, &EulaService::satisfied);
        int dialogsShown = 0;
        QString question;
        QString goodbye;
        // Escape declines; "No" brings the same dialog back; then decline for good.
        std::function<void()> answerDialog = [&] {
            korvane::test::WhenModalOpens<EulaDialog>([&](EulaDialog* dialog) {
                ++dialogsShown;
                korvane::test::WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
                    question = box->windowTitle();
                    if (dialogsShown == 1) {
                        answerDialog();
                        box->button(QMessageBox::No)->click();
                    } else {
                        // The goodbye box opens after Yes is clicked, so its answer is registered
                        // first and its text is captured into goodbye.
                        korvane::test::AnswerMessageBox(QMessageBox::Ok, &goodbye);
                        box->button(QMessageBox::Yes)->click();
                    }
                });
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
        };
        answerDialog();
        service.EnsureAccepted(nullptr, QStringLiteral("en"), [] { return true; });
        QVERIFY(m_Peer.WaitForRequests("/eula/decline", 1));
        QTRY_COMPARE(goodbye, QStringLiteral("You declined the Terms of Use. Korvane will now close."));
        QCOMPARE(dialogsShown, 2);
        QCOMPARE(question, QStringLiteral("Decline Terms?"));
        QCOMPARE(satisfied.count(), 0);
        QVERIFY(m_Peer.RequestsTo("/eula/accept").isEmpty());
    }

private:
    // One peer shared by every slot of this class.
    TestPeer m_Peer;
};

KORVANE_TEST(GateAndTermsTest)
#include "GateAndTermsTest.moc"
