#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "services/AuthService.h"
#include "services/DeleteAccountDialog.h"
#include "services/LoginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace korvane::account;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;

namespace {

const QJsonObject kUser{{"id", "u1"}, {"email", "ana@example.com"}, {"role", "user"}};

QPushButton* ButtonByText(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text && button->parentWidget()->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

QPushButton* ButtonOnPage(QWidget* page, const QString& text)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QList<QLineEdit*> EditsOn(QWidget* page)
{
    return page->findChildren<QLineEdit*>();
}

QLabel* VisibleLabelOn(QWidget* page, const QString& startsWith)
{
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisibleTo(page) && label->text().startsWith(startsWith))
            return label;
    }
    return nullptr;
}

struct LoginRig {
    explicit LoginRig(const QString& baseUrl)
        : service(baseUrl)
        , dialog(&service)
    {
        pages = dialog.findChild<QStackedWidget*>();
        dialog.show();
    }
    QWidget* Page(int index) const { return pages->widget(index); }

    AuthService service;
    LoginDialog dialog;
    QStackedWidget* pages = nullptr;
};

} // namespace

class AccountDialogsTest : public QObject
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
        ClearAuthToken();
    }

    void emptyPasswordAsksForBothAndSendsNothing()
    {
        LoginRig rig(m_Peer.BaseUrl());
        QWidget* page = rig.Page(0);
        EditsOn(page)[0]->setText(QStringLiteral("  ana@example.com "));
        ButtonOnPage(page, QStringLiteral("Sign in"))->click();
        QVERIFY(VisibleLabelOn(page, QStringLiteral("Enter your email and password.")));
        QTest::qWait(50);
        QCOMPARE(m_Peer.Requests().size(), 0);
    }

    void signInSendsTrimmedEmailAndCloses()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "t"}, {"user", kUser}}));
        LoginRig rig(m_Peer.BaseUrl());
        QWidget* page = rig.Page(0);
        EditsOn(page)[0]->setText(QStringLiteral("  ana@example.com "));
        EditsOn(page)[1]->setText(QStringLiteral(" pw "));
        QTest::keyClick(EditsOn(page)[1], Qt::Key_Return);
        QVERIFY(!ButtonOnPage(page, QStringLiteral("Sign in"))->isEnabled());
        QTRY_COMPARE(rig.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!rig.dialog.isVisible());
        const QJsonObject sent = m_Peer.RequestsTo("/login").value(0).Json();
        QCOMPARE(sent.value("email").toString(), QStringLiteral("ana@example.com"));
        QCOMPARE(sent.value("password").toString(), QStringLiteral(" pw "));
    }

    void failedSignInShowsMessageAndDownloadHint()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(401, {{"message", "Wrong <b>password</b>."}}));
        LoginRig rig(m_Peer.BaseUrl());
        QWidget* page = rig.Page(0);
        EditsOn(page)[0]->setText(QStringLiteral("ana@example.com"));
        EditsOn(page)[1]->setText(QStringLiteral("pw"));
        ButtonOnPage(page, QStringLiteral("Sign in"))->click();
        QTRY_VERIFY(VisibleLabelOn(page, QStringLiteral("Wrong <b>password</b>.")));
        QVERIFY(ButtonOnPage(page, QStringLiteral("Sign in"))->isEnabled());
        auto* hint = rig.dialog.findChild<QLabel*>(QStringLiteral("login.download-hint"));
        QVERIFY(hint && hint->isVisibleTo(page));
        QVERIFY(hint->text().contains(QStringLiteral("href=\"%1/download\"").arg(m_Peer.BaseUrl())));
    }

    void registrationChecksInputBeforeSending_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("two chars with @") << "a@" << "password1" << "password1"
                                          << "Please enter a valid email address.";
        QTest::newRow("no @") << "ana.example.com" << "password1" << "password1"
                              << "Please enter a valid email address.";
        QTest::newRow("short password wins over mismatch") << "ana@example.com" << "1234567" << "x"
                                                            << "Password must be at least 8 characters.";
        QTest::newRow("mismatch") << "ana@example.com" << "password1" << "password2"
                                  << "The passwords do not match.";
    }

    void registrationChecksInputBeforeSending()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        LoginRig rig(m_Peer.BaseUrl());
        rig.dialog.ShowRegisterPage();
        QWidget* page = rig.Page(1);
        QCOMPARE(rig.pages->currentIndex(), 1);
        EditsOn(page)[0]->setText(email);
        EditsOn(page)[1]->setText(password);
        EditsOn(page)[2]->setText(confirm);
        ButtonOnPage(page, QStringLiteral("Create account"))->click();
        QVERIFY(VisibleLabelOn(page, message));
        QTest::qWait(30);
        QCOMPARE(m_Peer.Requests().size(), 0);
    }

    void pendingVerificationLocksTheFormUntilBack()
    {
        m_Peer.On("POST", "/register", PeerResponse::Json(200, {{"pending_token", "p"}}));
        m_Peer.On("POST", "/register/poll", PeerResponse::Json(200, {{"verified", false}}));
        LoginRig rig(m_Peer.BaseUrl());
        rig.service.SetPollInterval(50);
        rig.dialog.ShowRegisterPage();
        QWidget* page = rig.Page(1);
        EditsOn(page)[0]->setText(QStringLiteral("ana@example.com"));
        EditsOn(page)[1]->setText(QStringLiteral("password1"));
        EditsOn(page)[2]->setText(QStringLiteral("password1"));
        ButtonOnPage(page, QStringLiteral("Create account"))->click();
        QTRY_VERIFY(VisibleLabelOn(page, QStringLiteral("Check your email")));
        QVERIFY(!EditsOn(page)[0]->isEnabled());
        QVERIFY(!ButtonOnPage(page, QStringLiteral("Create account"))->isEnabled());

        QSignalSpy signedOut(&rig.service, &AuthService::signedOut);
        ButtonOnPage(page, QStringLiteral("Back to sign in"))->click();
        QCOMPARE(signedOut.count(), 1);
        QCOMPARE(rig.pages->currentIndex(), 0);
        QVERIFY(EditsOn(page)[0]->isEnabled());
        QVERIFY(ButtonOnPage(page, QStringLiteral("Create account"))->isEnabled());
    }

    void forgotPageConfirmsWhateverTheServiceSays()
    {
        m_Peer.On("POST", "/password/forgot", PeerResponse::Json(404, {}));
        LoginRig rig(m_Peer.BaseUrl());
        ButtonByText(&rig.dialog, QStringLiteral("Forgot password?"))->click();
        QCOMPARE(rig.pages->currentIndex(), 2);
        QWidget* page = rig.Page(2);
        EditsOn(page)[0]->setText(QStringLiteral("nobody"));
        ButtonOnPage(page, QStringLiteral("Send reset link"))->click();
        QVERIFY(VisibleLabelOn(page, QStringLiteral("Please enter a valid email address.")));
        EditsOn(page)[0]->setText(QStringLiteral("nobody@example.com"));
        ButtonOnPage(page, QStringLiteral("Send reset link"))->click();
        QVERIFY(!ButtonOnPage(page, QStringLiteral("Send reset link"))->isEnabled());
        QTRY_VERIFY(VisibleLabelOn(page, QStringLiteral("If an account exists")));
        QVERIFY(ButtonOnPage(page, QStringLiteral("Send reset link"))->isEnabled());
    }

    void closingWhileSignedOutAsksToQuit()
    {
        LoginRig rig(m_Peer.BaseUrl());
        QString asked;
        korvane::test::AnswerMessageBox(QMessageBox::No, &asked);
        QTest::keyClick(&rig.dialog, Qt::Key_Escape);
        QCOMPARE(asked, QStringLiteral("You are not signed in. Do you want to quit Korvane?"));
        QVERIFY(rig.dialog.isVisible());
        korvane::test::AnswerMessageBox(QMessageBox::No, &asked);
        asked.clear();
        QVERIFY(!rig.dialog.close());
        QCOMPARE(asked, QStringLiteral("You are not signed in. Do you want to quit Korvane?"));
        QVERIFY(rig.dialog.isVisible());
    }

    // Yes to the quit question ends the sign-in for good: the quit that
    // follows closes every window, and this one does not ask again.
    void confirmingTheQuitLetsTheDialogGo()
    {
        LoginRig rig(m_Peer.BaseUrl());
        QString asked;
        korvane::test::AnswerMessageBox(QMessageBox::Yes, &asked);
        QTest::keyClick(&rig.dialog, Qt::Key_Escape);
        QCOMPARE(asked, QStringLiteral("You are not signed in. Do you want to quit Korvane?"));
        QVERIFY(!rig.dialog.isVisible());
        rig.dialog.show();
        QVERIFY(rig.dialog.close());
    }

    // A sign-in the user opened from the menu closes on Escape or the window
    // frame without any question.
    void aSignInTheUserOpenedJustCloses()
    {
        LoginRig rig(m_Peer.BaseUrl());
        rig.dialog.SetSignInRequired(false);
        auto asked = std::make_shared<QString>();
        korvane::test::WhenModalOpens<QMessageBox>(
            [asked](QMessageBox* box) {
                *asked = box->text();
                box->done(QMessageBox::No);
            },
            500);
        QTest::keyClick(&rig.dialog, Qt::Key_Escape);
        QVERIFY(!rig.dialog.isVisible());
        rig.dialog.show();
        QVERIFY(rig.dialog.close());
        // The watcher must be gone before the next test opens boxes of its own.
        QTest::qWait(600);
        QVERIFY2(asked->isEmpty(), qPrintable(*asked));
    }

    // However long a message is, it takes lines of its own: nothing on the
    // page lies over another, the message shows whole, and the dialog gives
    // the room back once the message goes.
    void messagesNeverLieOverTheFields_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("sign in") << 0;
        QTest::newRow("register") << 1;
        QTest::newRow("forgot password") << 2;
    }
    void messagesNeverLieOverTheFields()
    {
        QFETCH(int, page);
        LoginRig rig(m_Peer.BaseUrl());
        QVERIFY(QTest::qWaitForWindowExposed(&rig.dialog));
        const QSize before = rig.dialog.size();
        rig.pages->setCurrentIndex(page);
        const QString message = QStringLiteral(
            "Could not reach the server. Check your connection and try again; if your network uses a proxy, "
            "make sure it lets the program through, then sign in once more.");
        emit rig.service.errorOccurred(message);
        QWidget* shown = rig.Page(page);
        QLabel* label = VisibleLabelOn(shown, QStringLiteral("Could not reach the server."));
        QVERIFY(label);
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));

        QList<QWidget*> parts;
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            if (widget->isVisibleTo(shown) && widget->parentWidget() == shown)
                parts << widget;
        }
        QVERIFY(parts.size() >= 4);
        for (QWidget* a : parts) {
            const QRect area = a->geometry();
            QVERIFY2(shown->rect().contains(area), qPrintable(a->metaObject()->className()));
            for (QWidget* b : parts) {
                if (a != b) {
                    QVERIFY2(!area.intersects(b->geometry()),
                             qPrintable(QStringLiteral("%1 over %2").arg(a->metaObject()->className(),
                                                                         b->metaObject()->className())));
                }
            }
        }
        QVERIFY(rig.dialog.rect().contains(shown->mapTo(&rig.dialog, shown->rect().bottomRight())));

        if (page == 0)
            ButtonOnPage(shown, QStringLiteral("Register"))->click();
        ButtonOnPage(rig.pages->currentWidget(), QStringLiteral("Back to sign in"))->click();
        QVERIFY(!label->isVisibleTo(shown));
        QTRY_COMPARE(rig.dialog.height(), before.height());
    }

    // The dialog has a Cancel button: a sign-in the user opened closes on it,
    // a required one asks whether to quit, as its window's close does.
    void cancelClosesOrAsksToQuit_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("opened from the menu") << false;
        QTest::newRow("required") << true;
    }
    void cancelClosesOrAsksToQuit()
    {
        QFETCH(bool, required);
        LoginRig rig(m_Peer.BaseUrl());
        rig.dialog.SetSignInRequired(required);
        auto* cancel = rig.dialog.findChild<QPushButton*>(QStringLiteral("login.cancel"));
        QVERIFY(cancel && cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!cancel->isDefault());
        QString asked;
        if (required)
            korvane::test::AnswerMessageBox(QMessageBox::No, &asked);
        cancel->click();
        if (required) {
            QCOMPARE(asked, QStringLiteral("You are not signed in. Do you want to quit Korvane?"));
            QVERIFY(rig.dialog.isVisible());
        } else {
            QVERIFY(!rig.dialog.isVisible());
            QCOMPARE(rig.dialog.result(), int(QDialog::Rejected));
        }
    }

    void deleteButtonNeedsPasswordAndExactWord_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lower case") << "pw" << "delete" << false;
        QTest::newRow("no password") << "" << "DELETE" << false;
        QTest::newRow("blanks around") << "pw" << " DELETE " << true;
        QTest::newRow("exact") << "pw" << "DELETE" << true;
    }

    void deleteButtonNeedsPasswordAndExactWord()
    {
        QFETCH(QString, password);
        QFETCH(QString, word);
        QFETCH(bool, enabled);
        DeleteAccountDialog dialog(nullptr);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("account.delete.ok"));
        QVERIFY(button && !button->isEnabled());
        dialog.findChild<QLineEdit*>(QStringLiteral("account.delete.password"))->setText(password);
        dialog.findChild<QLineEdit*>(QStringLiteral("account.delete.confirm-word"))->setText(word);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void wrongPasswordIsShownAndClearedThenDeletionCloses()
    {
        m_Peer.On("POST", "/login", PeerResponse::Json(200, {{"token", "t"}, {"user", kUser}}));
        m_Peer.On("POST", "/account/delete", PeerResponse::Json(403, {{"error", "wrong_password"}}));
        AuthService service(m_Peer.BaseUrl());
        QSignalSpy signedIn(&service, &AuthService::signedIn);
        service.Login(QStringLiteral("ana@example.com"), QStringLiteral("pw"));
        QVERIFY(signedIn.wait(20000));

        DeleteAccountDialog dialog(&service);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("account.delete-dialog"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("account.delete.password"));
        auto* word = dialog.findChild<QLineEdit*>(QStringLiteral("account.delete.confirm-word"));
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("account.delete.ok"));
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("account.delete.error"));
        password->setText(QStringLiteral("wrong"));
        word->setText(QStringLiteral("DELETE"));
        button->click();
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The password is not correct."));
        QVERIFY(password->text().isEmpty());
        QCOMPARE(word->text(), QStringLiteral("DELETE"));
        QVERIFY(!button->isEnabled());

        m_Peer.On("POST", "/account/delete", PeerResponse::Json(200, {{"deleted", true}}));
        password->setText(QStringLiteral("pw"));
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(service.State(), SignedOut);
    }

private:
    TestPeer m_Peer;
};

KORVANE_TEST(AccountDialogsTest)
#include "AccountDialogsTest.moc"
