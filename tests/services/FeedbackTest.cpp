/*
 * Exercises the feedback feature against a local TestPeer server. It covers the payload's JSON
 * shape and validity rules, the star widget's mouse, key and hover handling, the dialog's
 * enablement and character limit, and FeedbackService's send path on failure, success and early
 * close. Each slot builds its own ApiClient and FeedbackService. The single m_Peer is started once
 * in initTestCase, and init clears its recorded requests and the feedback/everSent setting before
 * every slot, so one test's traffic or sent flag cannot leak into the next. Widgets are reached by
 * object name through Child, so renaming an object in the dialog breaks these lookups.
 */
#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "services/ApiClient.h"
#include "services/FeedbackDialog.h"
#include "services/FeedbackService.h"
#include "services/StarRatingWidget.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

using korvane::account::ApiClient;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;
using namespace korvane::feedback;

namespace {

// Looks up a descendant of the given type by object name and returns null when none matches;
// callers dereference the result directly, so every name used here must exist in the widget tree.
template <typename T>
T* Child(QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

// Joins the text of the five buttons named objectName plus .star-1 to .star-5, so a value of 4
// reads as four filled stars then one empty, and one comparison checks what is drawn.
QString Stars(StarRatingWidget& widget)
{
    QString text;
    for (int star = 1; star <= 5; ++star)
        text += Child<QToolButton>(&widget, widget.objectName() + QStringLiteral(".star-%1").arg(star))->text();
    return text;
}

// Fixed system details for building a dialog, so the context preview and payload do not depend on
// the machine running the tests.
korvane::SystemInfo SampleInfo()
{
    korvane::SystemInfo info;
    info.appVersion = QStringLiteral("5.60.0");
    info.os = QStringLiteral("debian");
    info.osVersion = QStringLiteral("12");
    info.cpuCores = 8;
    info.ramMb = 16384;
    return info;
}

} // namespace

class FeedbackTest : public QObject
{
    Q_OBJECT

private slots:
    // Starts the shared peer once for the whole class; if it fails, the message from
    // TestPeer::CaError explains why, and every later slot would have no server to talk to.
    void initTestCase()
    {
        QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError()));
    }

    void init()
    {
        // Drops requests from the previous slot so RequestsTo counts start at zero.
        m_Peer.ClearRequests();
        // Removes the stored sent flag so EverSent starts false; acceptedFeedbackIsRememberedOnce
        // sets it, while the failure and early-close tests check that it stays false.
        QSettings().remove(QStringLiteral("feedback/everSent"));
    }

    // With only overall set, a whitespace-only comment and unticked context are left out, and the
    // top-level app_version is trimmed. Once context is included, its object keeps app_version
    // untrimmed, and unset star counts such as stability 0 or easeOfUse are still omitted.
    void payloadCarriesOnlyWhatWasChosen()
    {
        FeedbackPayload payload;
        payload.overall = 4;
        payload.comment = QStringLiteral("   ");
        payload.includeContext = false;
        payload.appVersion = QStringLiteral(" 5.60.0 ");
        QCOMPARE(payload.ToJson(), (QJsonObject{{"overall", 4}, {"app_version", "5.60.0"}}));

        payload.comment = QStringLiteral("  fast enough  ");
        payload.performance = 3;
        payload.stability = 0; // an unset star count never goes out
        payload.includeContext = true;
        // 12345678901 is beyond the 32-bit range, so reading total_points back as the same double
        // shows the value was not cut to an int.
        payload.totalPoints = 12345678901LL;
        const QJsonObject json = payload.ToJson();
        QCOMPARE(json.value("comment").toString(), QStringLiteral("fast enough"));
        QCOMPARE(json.value("performance").toInt(), 3);
        QVERIFY(!json.contains("stability") && !json.contains("ease_of_use"));
        const QJsonObject context = json.value("context").toObject();
        // Exactly nine context keys are expected even though most system fields are empty; cpu,
        // for instance, comes back as an empty string.
        QCOMPARE(context.keys().size(), 9);
        QCOMPARE(context.value("cpu").toString(), QString());
        QCOMPARE(context.value("app_version").toString(), QStringLiteral(" 5.60.0 "));
        QCOMPARE(context.value("total_points").toDouble(), 12345678901.0);
    }

    // Area -1 means the optional features field is left unset. The rows try overall 0, 1 and 6, an
    // area present but 0, and comments of 4000 and 4001 characters.
    void validityTable_data()
    {
        QTest::addColumn<int>("overall");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("commentLength");
        QTest::addColumn<bool>("valid");
        QTest::newRow("overall only") << 1 << -1 << 0 << true;
        QTest::newRow("no overall") << 0 << 3 << 0 << false;
        QTest::newRow("overall 6") << 6 << -1 << 0 << false;
        QTest::newRow("area 0 set") << 5 << 0 << 0 << false;
        QTest::newRow("comment at limit") << 3 << 2 << 4000 << true;
        QTest::newRow("comment over") << 3 << -1 << 4001 << false;
    }

    void validityTable()
    {
        QFETCH(int, overall);
        QFETCH(int, area);
        QFETCH(int, commentLength);
        QFETCH(bool, valid);
        FeedbackPayload payload;
        payload.overall = overall;
        if (area >= 0)
            payload.features = area;
        // A space on each side shows the limit applies to the trimmed text: 4000 c's plus two
        // spaces is expected to be valid, and 4001 is not.
        payload.comment = QStringLiteral(" ") + QString(commentLength, QLatin1Char('c')) + QStringLiteral(" ");
        QCOMPARE(payload.IsValid(), valid);
    }

    // Drives the rating by button clicks, digit and arrow keys, SetValue and synthetic hover
    // events, checking the value, the valueChanged count and the drawn stars after each step.
    void starsFollowClicksKeysAndHover()
    {
        StarRatingWidget widget(QStringLiteral("rating"));
        widget.show();
        QSignalSpy changed(&widget, &StarRatingWidget::valueChanged);
        Child<QToolButton>(&widget, QStringLiteral("rating.star-4"))->click();
        QCOMPARE(widget.Value(), 4);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Stars(widget), QStringLiteral("★★★★☆"));
        Child<QToolButton>(&widget, QStringLiteral("rating.star-4"))->click();
        // A second click on the already selected star resets the rating to 0, and that reset still
        // emits valueChanged with 0.
        QCOMPARE(widget.Value(), 0);
        QCOMPARE(changed.last().at(0).toInt(), 0);

        changed.clear();
        // The value is already 0 here, so Key_0 and Backspace produce no change and no signal.
        QTest::keyClick(&widget, Qt::Key_0);
        QTest::keyClick(&widget, Qt::Key_Backspace);
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(&widget, Qt::Key_Right);
        QCOMPARE(widget.Value(), 1);
        QTest::keyClick(&widget, Qt::Key_Left);
        QCOMPARE(widget.Value(), 0);
        QTest::keyClick(&widget, Qt::Key_5);
        changed.clear();
        // After Key_5 the value is at the top, so Up emits nothing.
        QTest::keyClick(&widget, Qt::Key_Up);
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(&widget, Qt::Key_3);
        QCOMPARE(widget.Value(), 3);
        // 9 is outside the star range, and the expected result is 0 rather than the previous value
        // 3.
        widget.SetValue(9);
        QCOMPARE(widget.Value(), 0);
        widget.SetValue(4);

        QToolButton* second = Child<QToolButton>(&widget, QStringLiteral("rating.star-2"));
        // A synthetic enter event on star 2 triggers the hover preview without moving a real
        // mouse.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(second, &enter);
        QCOMPARE(Stars(widget), QStringLiteral("★★☆☆☆"));
        widget.SetValue(5); // the hover still decides what is drawn
        QCOMPARE(Stars(widget), QStringLiteral("★★☆☆☆"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(Stars(widget), QStringLiteral("★★★★★"));
    }

    void dialogStartsEmptyAndLimitsTheComment()
    {
        // The {0, 0} pair shows up in the context preview as 0 cloud(s), 0 points.
        FeedbackDialog dialog(SampleInfo(), QStringLiteral("llvmpipe"), {0, 0});
        dialog.show();
        auto* send = Child<QPushButton>(&dialog, QStringLiteral("feedback.dialog.send-button"));
        auto* counter = Child<QLabel>(&dialog, QStringLiteral("feedback.dialog.comment-counter"));
        auto* comment = Child<QPlainTextEdit>(&dialog, QStringLiteral("feedback.dialog.comment"));
        auto* include = Child<QCheckBox>(&dialog, QStringLiteral("feedback.dialog.include-context"));
        auto* previewToggle = Child<QToolButton>(&dialog, QStringLiteral("feedback.dialog.context-toggle"));
        auto* preview = Child<QLabel>(&dialog, QStringLiteral("feedback.dialog.context-preview"));
        auto* panel = Child<QWidget>(&dialog, QStringLiteral("feedback.dialog.categories-panel"));
        // Starting state: send disabled, full 4000 counter, categories and preview hidden, and
        // context included by default.
        QVERIFY(!send->isEnabled());
        QCOMPARE(counter->text(), QStringLiteral("4000 characters left"));
        QVERIFY(!panel->isVisible() && !preview->isVisible() && include->isChecked());
        QVERIFY(preview->text().endsWith(QStringLiteral("\nProject: 0 cloud(s), 0 points")));

        Child<QToolButton>(&dialog, QStringLiteral("feedback.dialog.categories-toggle"))->click();
        QVERIFY(panel->isVisible());
        Child<QToolButton>(&dialog, QStringLiteral("feedback.dialog.features.star-2"))->click();
        QVERIFY(!send->isEnabled()); // an area alone is not enough
        Child<QToolButton>(&dialog, QStringLiteral("feedback.dialog.overall.star-3"))->click();
        QVERIFY(send->isEnabled());

        // 5000 characters inserted at once are cut to 4000 with the cursor at the end, so the
        // limit also holds for pasted text, not only typing.
        comment->insertPlainText(QString(5000, QLatin1Char('p')));
        QCOMPARE(comment->toPlainText().size(), 4000);
        QCOMPARE(comment->textCursor().position(), 4000);
        QCOMPARE(counter->text(), QStringLiteral("0 characters left"));

        previewToggle->click();
        QVERIFY(preview->isVisible());
        include->setChecked(false);
        // Unticking the context box disables the preview toggle and also unchecks it, which is why
        // ticking the box again leaves the preview hidden.
        QVERIFY(!previewToggle->isEnabled() && !previewToggle->isChecked() && !preview->isVisible());
        include->setChecked(true);
        QVERIFY(previewToggle->isEnabled() && !preview->isVisible());

        const FeedbackPayload payload = dialog.BuildPayload();
        QCOMPARE(payload.overall, 3);
        QCOMPARE(payload.features.value_or(-1), 2);
        QVERIFY(!payload.easeOfUse.has_value());

        // While SetSending is true the button reads Sending... and is disabled, so its click emits
        // no submitRequested; after SetSending(false) one click gives exactly one signal.
        QSignalSpy submit(&dialog, &FeedbackDialog::submitRequested);
        dialog.SetSending(true);
        QCOMPARE(send->text(), QStringLiteral("Sending..."));
        QVERIFY(!send->isEnabled());
        send->click();
        QCOMPARE(submit.count(), 0);
        dialog.SetSending(false);
        send->click();
        QCOMPARE(submit.count(), 1);
    }

    // Each row pairs a reply status and body with the status-line text. For 500, a message field
    // in the body is quoted, and an empty object falls back to the error code. A status of 0 makes
    // the test point the client at an unused port instead of the peer.
    void sendFailuresKeepTheRatings_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << 0 << QByteArray()
                                     << "Could not reach the server. Check your connection and try again — your "
                                        "feedback has not been lost.";
        QTest::newRow("401") << 401 << QByteArray() << "Your session has expired. Please sign in again, then resend.";
        QTest::newRow("429") << 429 << QByteArray()
                             << "You have sent several pieces of feedback recently. Please try again a little later.";
        QTest::newRow("500 message") << 500 << QByteArray("{\"message\":\"Later.\"}")
                                     << "The server rejected this feedback: Later.";
        QTest::newRow("500 empty") << 500 << QByteArray("{}") << "The server rejected this feedback (error 500).";
        QTest::newRow("403") << 403 << QByteArray() << "The server rejected this feedback (error 403).";
    }

    // Sends a five-star rating with a comment and waits up to 20 s for the status text. On every
    // failure the dialog must stay open with rating and comment intact and send enabled again,
    // with no submitted signal and EverSent still false.
    void sendFailuresKeepTheRatings()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_Peer.On("POST", "/feedback", PeerResponse::Raw(status, body));
        ApiClient client(status == 0 ? QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort())
                                     : m_Peer.BaseUrl());
        FeedbackService service(&client);
        QSignalSpy submitted(&service, &FeedbackService::submitted);
        service.OpenDialog(nullptr, QString(), {2, 1000});
        // The QPointer turns null once the dialog is deleted, which the close checks at the end
        // rely on.
        QPointer<FeedbackDialog> dialog = service.Dialog();
        Child<QToolButton>(dialog, QStringLiteral("feedback.dialog.overall.star-5"))->click();
        Child<QPlainTextEdit>(dialog, QStringLiteral("feedback.dialog.comment"))->setPlainText(QStringLiteral("Nice"));
        Child<QPushButton>(dialog, QStringLiteral("feedback.dialog.send-button"))->click();
        auto* statusLine = Child<QLabel>(dialog, QStringLiteral("feedback.dialog.status"));
        QTRY_COMPARE_WITH_TIMEOUT(statusLine->text(), message, 20000);
        QVERIFY(dialog);
        QCOMPARE(dialog->BuildPayload().overall, 5);
        QCOMPARE(dialog->BuildPayload().comment, QStringLiteral("Nice"));
        QVERIFY(Child<QPushButton>(dialog, QStringLiteral("feedback.dialog.send-button"))->isEnabled());
        QCOMPARE(submitted.count(), 0);
        QVERIFY(!FeedbackService::EverSent());
        dialog->close();
        // Closing must lead to deletion of the dialog, seen as the guarded pointer becoming null.
        QTRY_VERIFY(!dialog);
    }

    void acceptedFeedbackIsRememberedOnce()
    {
        // On a 200 reply the dialog is deleted and submitted fires once. The peer sees exactly one
        // request, EverSent turns true, and the sent context carries cloud count 3 and the gpu
        // string given to the first OpenDialog.
        m_Peer.On("POST", "/feedback", PeerResponse::Json(200, {}));
        ApiClient client(m_Peer.BaseUrl());
        FeedbackService service(&client);
        QSignalSpy submitted(&service, &FeedbackService::submitted);
        service.OpenDialog(nullptr, QStringLiteral("gpu"), {3, 42});
        QPointer<FeedbackDialog> dialog = service.Dialog();
        // A second OpenDialog while one is open returns the same dialog instead of creating
        // another.
        service.OpenDialog(nullptr, QStringLiteral("other"), {});
        QCOMPARE(service.Dialog(), dialog.data());
        emit dialog->submitRequested(); // no overall rating yet: refused before sending
        QCOMPARE(Child<QLabel>(dialog, QStringLiteral("feedback.dialog.status"))->text(),
                 QStringLiteral("Please choose an overall rating before sending."));
        Child<QToolButton>(dialog, QStringLiteral("feedback.dialog.overall.star-2"))->click();
        Child<QPushButton>(dialog, QStringLiteral("feedback.dialog.send-button"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        QCOMPARE(submitted.count(), 1);
        // A single request confirms that the refused submit above never reached the network.
        QCOMPARE(m_Peer.RequestsTo("/feedback").size(), 1);
        QVERIFY(FeedbackService::EverSent());
        const QJsonObject sent = m_Peer.RequestsTo("/feedback").value(0).Json();
        QCOMPARE(sent.value("overall").toInt(), 2);
        QCOMPARE(sent.value("context").toObject().value("cloud_count").toInt(), 3);
        QCOMPARE(sent.value("context").toObject().value("gpu").toString(), QStringLiteral("gpu"));
    }

    // Closes the dialog after the request has reached the peer but before the slow reply
    // completes. The late 200 must then be ignored: no submitted signal, and the sent flag stays
    // false.
    void closingDuringTheRequestDropsTheReply()
    {
        // The padding makes the body long enough that, with trickleMs set, it is still arriving
        // when the dialog closes.
        PeerResponse slow = PeerResponse::Json(200, {{"padding", QString(200, QLatin1Char('p'))}});
        slow.trickleMs = 20;
        m_Peer.On("POST", "/feedback", slow);
        ApiClient client(m_Peer.BaseUrl());
        FeedbackService service(&client);
        QSignalSpy submitted(&service, &FeedbackService::submitted);
        service.OpenDialog(nullptr, QString(), {});
        QPointer<FeedbackDialog> dialog = service.Dialog();
        Child<QToolButton>(dialog, QStringLiteral("feedback.dialog.overall.star-1"))->click();
        Child<QPushButton>(dialog, QStringLiteral("feedback.dialog.send-button"))->click();
        QVERIFY(m_Peer.WaitForRequests("/feedback", 1));
        dialog->close();
        QTRY_VERIFY(!dialog);
        // The 600 ms wait gives a late reply time to arrive and be handled before the checks.
        QTest::qWait(600);
        QCOMPARE(submitted.count(), 0);
        QVERIFY(!FeedbackService::EverSent());
    }

private:
    // One peer shared by every slot, started in initTestCase and cleared in init.
    TestPeer m_Peer;
};

KORVANE_TEST(FeedbackTest)
#include "FeedbackTest.moc"
