#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "services/ApiClient.h"
#include "services/UpdateAvailableDialog.h"
#include "services/UpdateCheck.h"
#include "services/UpdateDownloader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

using korvane::account::ApiClient;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;
using namespace korvane::update;

namespace {

const QByteArray kInstaller = korvane::test::GeneratedBytes(0, 70000);

QString Sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// How one download ended.
struct Ending {
    QString kind; // finished, failed, cancelled
    QString text;
    int count = 0;
};

void Watch(UpdateDownloader& downloader, Ending& ending)
{
    QObject::connect(&downloader, &UpdateDownloader::finished, [&ending](const QString& path) {
        ending = {QStringLiteral("finished"), path, ending.count + 1};
    });
    QObject::connect(&downloader, &UpdateDownloader::failed, [&ending](const QString& message) {
        ending = {QStringLiteral("failed"), message, ending.count + 1};
    });
    QObject::connect(&downloader, &UpdateDownloader::cancelled, [&ending] {
        ending = {QStringLiteral("cancelled"), QString(), ending.count + 1};
    });
}

// Every Korvane download folder in the temp location.
QStringList DownloadFolders()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .entryList({QStringLiteral("Korvane-update-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class UpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError()));
        m_Leftovers = DownloadFolders();
    }

    void init()
    {
        m_Peer.ClearRequests();
    }

    void verdictKeepsOnlyWellFormedDigests_data()
    {
        QTest::addColumn<QJsonValue>("sha");
        QTest::addColumn<QString>("expected");
        const QString good = Sha("x");
        QTest::newRow("upper with blanks") << QJsonValue(QStringLiteral("  ") + good.toUpper() + QStringLiteral(" "))
                                           << good;
        QTest::newRow("63 digits") << QJsonValue(good.left(63)) << QString();
        QTest::newRow("0x prefix") << QJsonValue(QStringLiteral("0x") + good.left(62)) << QString();
        QTest::newRow("number") << QJsonValue(12) << QString();
        QTest::newRow("not hex") << QJsonValue(QString(64, QLatin1Char('g'))) << QString();
    }

    void verdictKeepsOnlyWellFormedDigests()
    {
        QFETCH(QJsonValue, sha);
        QFETCH(QString, expected);
        const UpdateVerdict verdict = UpdateVerdict::FromJson(
            {{"update_available", true}, {"latest_version", "6.0"}, {"download_url", "https://x/y"}, {"sha256", sha}});
        QVERIFY(verdict.updateAvailable);
        QCOMPARE(verdict.sha256, expected);
        QVERIFY(!UpdateVerdict::FromJson({{"update_available", "true"}}).updateAvailable);
    }

    void checkTellsFailureFromNoUpdate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("failed");
        QTest::newRow("offered") << 200 << QByteArray("{\"update_available\":true,\"latest_version\":\"6\"}") << true
                                 << false;
        QTest::newRow("none") << 200 << QByteArray("{\"update_available\":false}") << false << false;
        QTest::newRow("array") << 200 << QByteArray("[]") << false << false;
        QTest::newRow("500") << 500 << QByteArray("{\"update_available\":true}") << false << true;
    }

    void checkTellsFailureFromNoUpdate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, available);
        QFETCH(bool, failed);
        m_Peer.On("GET", "/update/check", PeerResponse::Raw(status, body));
        ApiClient client(m_Peer.BaseUrl());
        UpdateCheckService service(&client);
        int calls = 0;
        UpdateVerdict verdict;
        UpdateCheckOutcome outcome = UpdateCheckOutcome::Answered;
        service.Check(QStringLiteral("ro"), UpdateCheckService::DetailedCallback(
                                                [&](const UpdateVerdict& v, UpdateCheckOutcome o) {
                                                    ++calls;
                                                    verdict = v;
                                                    outcome = o;
                                                }));
        QTRY_COMPARE(calls, 1);
        QCOMPARE(verdict.updateAvailable, available);
        QCOMPARE(outcome == UpdateCheckOutcome::Failed, failed);
        QCOMPARE(m_Peer.RequestsTo("/update/check").value(0).path,
                 QStringLiteral("/update/check?version=5.60.0&lang=ro"));
    }

    void checkWithoutClientOrNetworkSaysNoUpdate()
    {
        UpdateCheckService noClient(nullptr);
        int calls = 0;
        noClient.Check(QStringLiteral("en"), [&](const UpdateVerdict& v) {
            ++calls;
            QVERIFY(!v.updateAvailable);
        });
        QCOMPARE(calls, 1);
        ApiClient offline(QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort()));
        UpdateCheckService service(&offline);
        UpdateCheckOutcome outcome = UpdateCheckOutcome::Answered;
        service.Check(QStringLiteral("en"), UpdateCheckService::DetailedCallback(
                                                [&](const UpdateVerdict& v, UpdateCheckOutcome o) {
                                                    ++calls;
                                                    QVERIFY(!v.updateAvailable);
                                                    outcome = o;
                                                }));
        QTRY_COMPARE(calls, 2);
        QCOMPARE(outcome, UpdateCheckOutcome::Failed);
    }

    void offerEscapesServerText()
    {
        UpdateVerdict verdict;
        verdict.latestVersion = QStringLiteral("<a href=\"https://evil.test\">6.0</a>");
        verdict.changelog = QStringLiteral("<b>bold?</b>");
        UpdateAvailableDialog dialog(QStringLiteral("5.60.0"), verdict);
        auto* versions = dialog.findChild<QLabel*>(QStringLiteral("update.available-dialog.versions-label"));
        QVERIFY(versions->text().contains(QStringLiteral("&lt;a href=&quot;https://evil.test&quot;&gt;6.0&lt;/a&gt;")));
        QVERIFY(!versions->text().contains(QStringLiteral("<a ")));
        QCOMPARE(dialog.findChild<QTextEdit*>(QStringLiteral("update.available-dialog.changelog"))->toPlainText(),
                 QStringLiteral("<b>bold?</b>"));
        auto* updateNow = dialog.findChild<QPushButton*>(QStringLiteral("update.available-dialog.update-now-button"));
        QVERIFY(!updateNow->isEnabled());
        verdict.downloadUrl = QStringLiteral("https://x/y");
        UpdateAvailableDialog withUrl(QStringLiteral("5.60.0"), verdict);
        QVERIFY(withUrl.findChild<QPushButton*>(QStringLiteral("update.available-dialog.update-now-button"))->isEnabled());
    }

    void installerNameComesFromThePath()
    {
        QCOMPARE(InstallerFileName(QUrl(QStringLiteral("https://h/a/Setup%20Korvane.exe?token=1#x"))),
                 QStringLiteral("Setup Korvane.exe"));
        QCOMPARE(InstallerFileName(QUrl(QStringLiteral("https://h/dir/"))), QStringLiteral("Korvane-update.exe"));
        QCOMPARE(InstallerFileName(QUrl(QStringLiteral("https://h"))), QStringLiteral("Korvane-update.exe"));
    }

    void verifiedDownloadLandsInAPrivateFolder()
    {
        m_Peer.On("GET", "/files/Korvane-setup.exe", PeerResponse::Raw(200, kInstaller));
        UpdateDownloader downloader;
        Ending ending;
        Watch(downloader, ending);
        QSignalSpy progress(&downloader, &UpdateDownloader::progress);
        downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/Korvane-setup.exe?channel=1")),
                         Sha(kInstaller).toUpper());
        downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/other.exe")), QString()); // ignored
        QTRY_COMPARE_WITH_TIMEOUT(ending.count, 1, 20000);
        QCOMPARE(ending.kind, QStringLiteral("finished"));
        QCOMPARE(m_Peer.Requests().size(), 1);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(kInstaller.size()));
        QCOMPARE(m_Peer.Requests().first().headers.value("accept-encoding"), QByteArray("identity"));
        QVERIFY(!m_Peer.Requests().first().headers.contains("authorization"));

        const QFileInfo file(ending.text);
        QCOMPARE(file.fileName(), QStringLiteral("Korvane-setup.exe"));
        QCOMPARE(file.size(), qint64(kInstaller.size()));
        const QString folder = file.absolutePath();
        QCOMPARE(QFileInfo(folder).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, mode_t(0)); // nobody else may enter or swap it
        QDir(folder).removeRecursively();
    }

    void everyFailureEndsInItsMessageWithTheFileGone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong digest") << 0 << "does not match the published release";
        QTest::newRow("short body") << 1 << "";
        QTest::newRow("long body") << 2 << "does not match the published release";
        QTest::newRow("not found") << 3 << "Not Found";
        QTest::newRow("stall") << 4 << "The download stalled (no data for 1 seconds)";
        QTest::newRow("plain http") << 5 << "not a secure (HTTPS) address";
    }

    void everyFailureEndsInItsMessageWithTheFileGone()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        PeerResponse response = PeerResponse::Raw(200, kInstaller);
        QString expected = Sha(kInstaller);
        QString url = m_Peer.Origin() + QStringLiteral("/files/setup.exe");
        switch (mode) {
        case 0: expected = Sha("something else"); break;
        case 1:
            response.announcedLength = kInstaller.size() + 10;
            response.closeAfter = kInstaller.size();
            break;
        case 2: response.announcedLength = kInstaller.size() - 10; break;
        case 3: response = PeerResponse::Json(404, {}); break;
        case 4: response.stallAfter = 1000; break;
        case 5: url.replace(QStringLiteral("https://"), QStringLiteral("http://")); break;
        }
        if (mode == 1)
            message = QStringLiteral("The download was incomplete (%1 of %2 bytes)")
                          .arg(kInstaller.size())
                          .arg(kInstaller.size() + 10);
        m_Peer.On("GET", "/files/setup.exe", response);
        UpdateDownloader downloader;
        downloader.SetStallTimeout(1000);
        Ending ending;
        Watch(downloader, ending);
        downloader.Start(QUrl(url), expected);
        QTRY_COMPARE_WITH_TIMEOUT(ending.count, 1, 20000);
        QCOMPARE(ending.kind, QStringLiteral("failed"));
        QVERIFY2(ending.text.contains(message), qPrintable(ending.text));
        QVERIFY(!downloader.IsRunning());
        QCOMPARE(DownloadFolders(), m_Leftovers);
        QTest::qWait(50);
        QCOMPARE(ending.count, 1);
    }

    void slowButSteadyDataNeverStalls()
    {
        PeerResponse response = PeerResponse::Raw(200, kInstaller.left(400));
        response.trickleMs = 40; // 16 bytes per tick, about a second in all
        m_Peer.On("GET", "/files/slow.exe", response);
        UpdateDownloader downloader;
        downloader.SetStallTimeout(400);
        Ending ending;
        Watch(downloader, ending);
        downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/slow.exe")), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ending.count, 1, 20000);
        QCOMPARE(ending.kind, QStringLiteral("finished"));
        QCOMPARE(QFileInfo(ending.text).size(), 400);
        QDir(QFileInfo(ending.text).absolutePath()).removeRecursively();
    }

    void missingLengthIsAcceptedOnTheDigest()
    {
        PeerResponse response = PeerResponse::Raw(200, kInstaller);
        response.announcedLength = -1;
        m_Peer.On("GET", "/files/nolength.exe", response);
        UpdateDownloader downloader;
        Ending ending;
        Watch(downloader, ending);
        downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/nolength.exe")), Sha(kInstaller));
        QTRY_COMPARE_WITH_TIMEOUT(ending.count, 1, 20000);
        QCOMPARE(ending.kind, QStringLiteral("finished"));
        QDir(QFileInfo(ending.text).absolutePath()).removeRecursively();
    }

    void cancelAndDestructionRemoveThePartialFile()
    {
        PeerResponse response = PeerResponse::Raw(200, kInstaller);
        response.stallAfter = 2000;
        m_Peer.On("GET", "/files/hang.exe", response);
        {
            UpdateDownloader downloader;
            Ending ending;
            Watch(downloader, ending);
            downloader.Cancel(); // idle: nothing
            QCOMPARE(ending.count, 0);
            downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/hang.exe")), QString());
            QVERIFY(m_Peer.WaitForRequests("/files/hang.exe", 1));
            QVERIFY(QTest::qWaitFor([&] { return DownloadFolders().size() > m_Leftovers.size(); }));
            downloader.Cancel();
            QTRY_COMPARE(ending.count, 1);
            QCOMPARE(ending.kind, QStringLiteral("cancelled"));
            QCOMPARE(DownloadFolders(), m_Leftovers);
        }
        bool signalled = false;
        {
            UpdateDownloader downloader;
            connect(&downloader, &UpdateDownloader::failed, this, [&] { signalled = true; });
            connect(&downloader, &UpdateDownloader::cancelled, this, [&] { signalled = true; });
            downloader.Start(QUrl(m_Peer.Origin() + QStringLiteral("/files/hang.exe")), QString());
            QVERIFY(m_Peer.WaitForRequests("/files/hang.exe", 2));
            QTest::qWait(100);
        }
        QTest::qWait(100);
        QVERIFY(!signalled);
        QCOMPARE(DownloadFolders(), m_Leftovers);
    }

private:
    TestPeer m_Peer;
    QStringList m_Leftovers;
};

KORVANE_TEST(UpdateTest)
#include "UpdateTest.moc"
