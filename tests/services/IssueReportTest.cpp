/*
 * Tests issue reporting. TailLog and ReadLogTail cut large logs down to their last whole lines,
 * and BuildIssuePayload and IssueReportText turn one IssueReport into JSON and plain text.
 * ReportIssueDialog's state follows the description, log choices and sign-in, and
 * IssueReportService sends to POST /issues on the local TestPeer. Logs are written into temporary
 * folders with WriteLog; the success test points the session log paths at them and resets those
 * paths at the end.
 */
#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "core/logging/LogFiles.h"
#include "services/ApiClient.h"
#include "services/IssueReportService.h"
#include "services/ReportIssueDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using korvane::account::ApiClient;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;
using namespace korvane::issues;

namespace {

// Prefix TailLog puts before the kept text when it cuts; its length is not counted against the
// byte limit, as the truncation cases show.
const QString kMarker = QStringLiteral("[\u2026 earlier lines omitted]\n");

// Same lookup as in the other service tests, but takes a C string name.
template <typename T>
T* Child(QWidget* root, const char* name)
{
    return root->findChild<T*>(QLatin1String(name));
}

// Writes the bytes to folder/name and returns the path; the result of the open is not reported
// back.
QString WriteLog(const QString& folder, const char* name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

class IssueReportTest : public QObject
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

    // Exactly limit bytes come back whole and untruncated. With limit+1 bytes, the last limit
    // bytes begin with the line feed after x, so the marker is followed by limit-1 b's. When the
    // last limit bytes hold no line feed, only the marker remains.
    void tailStartsAtALineAndNeverSplitsCharacters()
    {
        const qint64 limit = 1048576;
        QByteArray exact(limit, 'a');
        exact[100] = '\n';
        QCOMPARE(TailLog(exact, limit).truncated, false);
        QCOMPARE(TailLog(exact, limit).text.size(), limit);

        QByteArray oneMore = QByteArray("x\n") + QByteArray(limit - 1, 'b'); // limit + 1 bytes
        const LogTail cut = TailLog(oneMore, limit);
        QVERIFY(cut.truncated);
        QCOMPARE(cut.text, kMarker + QString(limit - 1, QLatin1Char('b')));

        QByteArray noBreak = QByteArray("line\n") + QByteArray(limit, 'c');
        QCOMPARE(TailLog(noBreak, limit).text, kMarker);

        // "é" is two bytes: the cut lands inside it, the tail starts after the
        // next line feed instead.
        const QByteArray accented = QByteArray("\xc3\xa9\xc3\xa9\n") + QByteArray("ok\n");
        // The last 5 of these 8 bytes begin inside a character, so the text restarts after the
        // following line feed.
        const LogTail small = TailLog(accented, 5);
        QCOMPARE(small.text, kMarker + QStringLiteral("ok\n"));
        // Input shorter than the limit comes back without the marker.
        QCOMPARE(TailLog(QByteArray("short"), 10).text, QStringLiteral("short"));
    }

    void bothFormsCarryTheSameReport()
    {
        IssueReport report;
        report.description = QStringLiteral("  ") + QString(4500, QLatin1Char('d')) + QStringLiteral("\n");
        report.appVersion = QStringLiteral("5.60.0");
        report.os = QStringLiteral("debian 12");
        report.gpu = QString();
        report.log = "first\nsecond\n";
        report.logSource = Previous;
        QJsonObject payload = BuildIssuePayload(report);
        // The description is trimmed and cut to 4000 characters, and the text form uses the same
        // cut.
        QCOMPARE(payload.value("description").toString(), QString(4000, QLatin1Char('d')));
        QCOMPARE(payload.value("log").toString(), QStringLiteral("first\nsecond\n"));
        QCOMPARE(payload.value("log_source").toString(), QStringLiteral("previous"));
        QCOMPARE(payload.value("log_truncated").toBool(), false);
        QCOMPARE(payload.value("gpu").toString(), QString());
        QCOMPARE(IssueReportText(report),
                 QStringLiteral("What happened:\n") + QString(4000, QLatin1Char('d'))
                     + QStringLiteral("\n\nKorvane: 5.60.0\nOS: debian 12\nGPU: \n\nLog (previous session):\nfirst\nsecond\n"));

        // With includeLog false, log and log_source are present as JSON null, log_truncated is
        // false, and the text ends with Log: not included.
        report.includeLog = false;
        payload = BuildIssuePayload(report);
        QVERIFY(payload.value("log").isNull());
        QVERIFY(payload.value("log_source").isNull());
        QCOMPARE(payload.value("log_truncated"), QJsonValue(false));
        QVERIFY(IssueReportText(report).endsWith(QStringLiteral("\nLog: not included\n")));

        // Blank text fails even with the flag true, and non-blank text fails with the flag false.
        QVERIFY(!HasSendableDescription(QStringLiteral("   "), true));
        QVERIFY(!HasSendableDescription(QStringLiteral("x"), false));
        // Empty and missing paths read as empty bytes.
        QVERIFY(ReadLogFile(QString()).isEmpty());
        QVERIFY(ReadLogTail(QString(), 10).isEmpty());
        QVERIFY(ReadLogFile(QStringLiteral("/nonexistent/korvane.log")).isEmpty());
    }

    // Reading only the end of a log gives the very tail the whole file gives.
    void tailReadMatchesWholeRead()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        // The samples include an empty file, lines exactly as long as some limits, a file with no
        // line feed and one of only line feeds. The limits from 1 to 100 therefore fall before, on
        // and after line boundaries.
        const QList<QByteArray> logs{QByteArray(), "one line\n", "abc\ndefgh\n", "abcdefghij\nk\n",
                                     "0123456789\n0123\n", QByteArray(40, 'x'), "\n\n\n\n\n\n\n\n\n\n\n\n"};
        for (const QByteArray& bytes : logs) {
            const QString path = WriteLog(folder, "log.txt", bytes);
            for (qint64 limit : {1, 5, 9, 10, 11, 12, 100}) {
                const LogTail whole = TailLog(ReadLogFile(path), limit);
                const LogTail part = TailLog(ReadLogTail(path, limit), limit);
                QCOMPARE(part.text, whole.text);
                QCOMPARE(part.truncated, whole.truncated);
            }
        }
    }

    // Starts signed out with only a current log: previous is disabled, and the sign-in notice and
    // save button are shown. Signing in enables send for a trimmed description of up to 4000
    // characters, while 4001 disables it and shows 4001 / 4000. Sending makes the text read-only.
    void dialogStateFollowsTextLogsAndSignIn()
    {
        ReportIssueDialog dialog;
        dialog.SetLogPaths(QStringLiteral("/tmp/current.log"), QString());
        dialog.SelectLogSource(true);
        auto* description = Child<QPlainTextEdit>(&dialog, "report.description");
        auto* send = Child<QPushButton>(&dialog, "report.send");
        auto* save = Child<QPushButton>(&dialog, "report.save");
        auto* status = Child<QLabel>(&dialog, "report.status");
        auto* include = Child<QCheckBox>(&dialog, "report.include-logs");
        auto* current = Child<QRadioButton>(&dialog, "report.log-current");
        auto* previous = Child<QRadioButton>(&dialog, "report.log-previous");
        dialog.show();

        QVERIFY(current->isChecked() && !previous->isEnabled());
        QVERIFY(status->isVisible() && save->isVisible());
        QCOMPARE(status->text(), QStringLiteral("Sign in to send reports. You can still save the report to a file."));
        QCOMPARE(send->toolTip(), QStringLiteral("Sign in to send reports."));

        description->setPlainText(QStringLiteral("  ") + QString(4000, QLatin1Char('x')) + QStringLiteral("  "));
        QVERIFY(!send->isEnabled());
        dialog.SetSignedIn(true);
        QVERIFY(send->isEnabled());
        QVERIFY(!status->isVisible() && !save->isVisible());
        description->setPlainText(QString(4001, QLatin1Char('x')));
        QVERIFY(!send->isEnabled());
        bool counterSeen = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            counterSeen |= label->text() == QStringLiteral("4001 / 4000");
        QVERIFY(counterSeen);

        description->setPlainText(QStringLiteral("Crash on open"));
        dialog.SetSending(true);
        QVERIFY(!send->isEnabled() && description->isReadOnly());
        QCOMPARE(send->text(), QStringLiteral("Sending…"));
        dialog.SetSending(false);
        QVERIFY(send->isEnabled());

        dialog.SetLogPaths(QStringLiteral("/tmp/current.log"), QStringLiteral("/tmp/previous.log"));
        QVERIFY(previous->isEnabled());
        include->setChecked(false);
        // Unticking the log box disables both sources, and ticking it again re-enables previous
        // now that a previous path exists.
        QVERIFY(!current->isEnabled() && !previous->isEnabled());
        include->setChecked(true);
        QVERIFY(current->isEnabled() && previous->isEnabled());

        // An error shown before sign-in changes stays in the status line and keeps save visible.
        dialog.ShowError(QStringLiteral("boom"));
        dialog.SetSignedIn(false);
        dialog.SetSignedIn(true);
        QCOMPARE(status->text(), QStringLiteral("boom")); // an error stays in sight
        QVERIFY(save->isVisible());
    }

    void previewAndSaveUseTheTextForm()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString log = WriteLog(folder, "current.log", "line one\n");
        ReportIssueDialog dialog;
        // These three values feed the Also sent line as well as the text report.
        dialog.SetSystemInfo(QStringLiteral("5.60.0"), QStringLiteral("debian 12"), QStringLiteral("llvmpipe"));
        dialog.SetLogPaths(log, QString());
        Child<QPlainTextEdit>(&dialog, "report.description")->setPlainText(QStringLiteral("It froze"));
        QCOMPARE(Child<QLabel>(&dialog, "report.also-sent")->text(),
                 QStringLiteral("Also sent: Korvane 5.60.0, debian 12, llvmpipe"));

        QString previewed;
        // Registered before the click because the preview opens modally; rejecting it lets the
        // click return.
        korvane::test::WhenModalOpens<QDialog>([&](QDialog* preview) {
            QCOMPARE(preview->objectName(), QStringLiteral("dialog.report-issue-preview"));
            previewed = Child<QPlainTextEdit>(preview, "report.preview-text")->toPlainText();
            preview->reject();
        });
        Child<QPushButton>(&dialog, "report.preview")->click();
        QVERIFY(previewed.startsWith(QStringLiteral("What happened:\nIt froze\n")));
        QVERIFY(previewed.endsWith(QStringLiteral("Log (current session):\nline one\n")));

        const QString target = folder + QStringLiteral("/report.txt");
        QVERIFY(dialog.SaveReportTo(target));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved file, read as UTF-8, equals the previewed text, so preview and save share one
        // text form.
        QCOMPARE(QString::fromUtf8(saved.readAll()), previewed);
        QVERIFY(Child<QLabel>(&dialog, "report.status")->text().startsWith(QStringLiteral("Report saved to ")));

        QVERIFY(!dialog.SaveReportTo(folder)); // a folder cannot be written
        QVERIFY(Child<QLabel>(&dialog, "report.status")->text().startsWith(QStringLiteral("Could not save the report: ")));
    }

    // Unlike feedback, 413 has its own message here. A body that is not JSON on a 500 falls back
    // to the error code.
    void sendFailuresKeepTheReport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << 0 << QByteArray()
                                     << "Could not reach the server. Check your connection and try again, or save "
                                        "the report to a file.";
        QTest::newRow("401") << 401 << QByteArray() << "Your session has expired. Please sign in again, then resend.";
        QTest::newRow("413") << 413 << QByteArray() << "The report is too large to send. Save it to a file instead.";
        QTest::newRow("429") << 429 << QByteArray()
                             << "You have sent several reports recently. Please try again a little later.";
        QTest::newRow("500 message") << 500 << QByteArray("{\"message\":\"Disk full\"}")
                                     << "The server rejected this report: Disk full";
        QTest::newRow("500 bare") << 500 << QByteArray("oops") << "The server rejected this report (error 500).";
    }

    // Sends a description and waits up to 20 s for the status text. On each failure the dialog
    // stays visible with the description kept, save shown and send enabled again.
    void sendFailuresKeepTheReport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_Peer.On("POST", "/issues", PeerResponse::Raw(status, body));
        ApiClient client(status == 0 ? QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort())
                                     : m_Peer.BaseUrl());
        IssueReportService service(&client);
        service.OpenDialog(nullptr, QStringLiteral("gpu"), true, false);
        QPointer<ReportIssueDialog> dialog = service.Dialog();
        QVERIFY(dialog);
        Child<QPlainTextEdit>(dialog, "report.description")->setPlainText(QStringLiteral("Lost my edits"));
        Child<QPushButton>(dialog, "report.send")->click();
        // The trailing underscore keeps this label apart from the int status fetched above.
        auto* status_ = Child<QLabel>(dialog, "report.status");
        QTRY_COMPARE_WITH_TIMEOUT(status_->text(), message, 20000);
        QVERIFY(dialog->isVisible());
        QCOMPARE(Child<QPlainTextEdit>(dialog, "report.description")->toPlainText(), QStringLiteral("Lost my edits"));
        QVERIFY(Child<QPushButton>(dialog, "report.save")->isVisible());
        QVERIFY(Child<QPushButton>(dialog, "report.send")->isEnabled());
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    void successThanksAndClosesTheOneDialog()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString current = WriteLog(folder, "now.log", "current run\n");
        const QString previous = WriteLog(folder, "before.log", "crashed run\n");
        // Points the session logs at the temp files; the same call with empty strings at the end
        // leaves no paths for later tests.
        korvane::logging::SetSessionLogPaths(folder, current, previous);
        m_Peer.On("POST", "/issues", PeerResponse::Json(201, {}));
        ApiClient client(m_Peer.BaseUrl());
        IssueReportService service(&client);
        service.OpenDialog(nullptr, QString(), false, false);
        QPointer<ReportIssueDialog> dialog = service.Dialog();
        // Reopening returns the same dialog and only switches the log source to previous.
        service.OpenDialog(nullptr, QString(), false, true); // raised, only the log source changes
        QCOMPARE(service.Dialog(), dialog.data());
        QVERIFY(Child<QRadioButton>(dialog, "report.log-previous")->isChecked());
        QVERIFY(!Child<QPushButton>(dialog, "report.send")->isEnabled());
        service.SetSignedIn(true);
        Child<QPlainTextEdit>(dialog, "report.description")->setPlainText(QStringLiteral("Closed by itself"));
        QString thanks;
        // Registered before send because the thank-you box appears after the reply; its text is
        // captured into thanks.
        korvane::test::AnswerMessageBox(QMessageBox::Ok, &thanks);
        Child<QPushButton>(dialog, "report.send")->click();
        // A 201 reply closes and deletes the dialog, and the request carries the previous
        // session's log with log_source previous.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        QCOMPARE(thanks, QStringLiteral("Thank you — your report was sent."));
        const QJsonObject sent = m_Peer.RequestsTo("/issues").value(0).Json();
        QCOMPARE(sent.value("description").toString(), QStringLiteral("Closed by itself"));
        QCOMPARE(sent.value("log").toString(), QStringLiteral("crashed run\n"));
        QCOMPARE(sent.value("log_source").toString(), QStringLiteral("previous"));
        korvane::logging::SetSessionLogPaths(QString(), QString(), QString());
    }

private:
    TestPeer m_Peer;
};

KORVANE_TEST(IssueReportTest)
#include "IssueReportTest.moc"
