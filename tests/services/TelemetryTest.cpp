/*
 * Tests the telemetry service against a local HTTPS TestPeer: crash-file parsing, session and
 * heartbeat posting, and crash uploads with their deletion rules. The peer starts once for the
 * whole case and its recorded requests are cleared before each test, so request counts start from
 * zero in every test. Each test registers routes, builds an ApiClient on the peer's base URL with
 * a TelemetryService on top of it, and then waits for the peer to record the expected requests.
 */
#include "TestPeer.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "services/ApiClient.h"
#include "services/TelemetryService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using korvane::account::ApiClient;
using korvane::telemetry::CrashReport;
using korvane::telemetry::ParseCrashFile;
using korvane::telemetry::TelemetryService;
using korvane::test::PeerRequest;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;

namespace {

// Returns the file's path, or an empty string if writing or stamping fails. The file is reopened
// read-only after writing because QFileDevice::setFileTime works only on an open file.
QString WriteCrash(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& modified)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(modified, QFileDevice::FileModificationTime))
        return {};
    return path;
}

} // namespace

class TelemetryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The message is the peer's certificate error, so it is empty when only listening failed.
        QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError()));
    }

    void init()
    {
        // The peer is shared by all tests, so earlier tests' requests are dropped here.
        m_Peer.ClearRequests();
    }

    void crashFilesParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // version, os, cpu, reason, stack
        // The stack is the text after the marker, trimmed at both ends: " 0: main + 0x1A\n 1:
        // 0x7F00\n" becomes "0: main + 0x1A\n 1: 0x7F00", with the inner indentation kept.
        QTest::newRow("handler layout")
            << "version=5.60.0\nos=debian 12\ncpu=Xeon\nreason=exception 0x0000000B\n---STACK---\n 0: main + 0x1A\n 1: 0x7F00\n"
            << QStringList{"5.60.0", "debian 12", "Xeon", "exception 0x0000000B", "0: main + 0x1A\n 1: 0x7F00"};
        // Lines split at the first '=' only, so reason keeps "x=y". Without a marker the stack is
        // empty.
        QTest::newRow("no marker") << "version=1\nreason=x=y\n"
                                   << QStringList{"1", "", "", "x=y", ""};
        // CRLF endings are accepted and a later "version" overwrites an earlier one. Keys and
        // values are trimmed but compared by case, so " VERSION=3" is ignored. "noise" has no '=',
        // and a marker with nothing after it leaves the stack empty.
        QTest::newRow("crlf, repeats, junk") << "version=1\r\nversion=2\r\nnoise\r\n VERSION=3\r\n os = w \r\n---STACK---"
                                             << QStringList{"2", "w", "", "", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
    }

    void crashFilesParse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const CrashReport report = ParseCrashFile(text);
        QCOMPARE((QStringList{report.appVersion, report.os, report.cpu, report.reason, report.stackTrace}), expected);
    }

    // The session endpoint answers 500, yet heartbeats still go out and the session is posted
    // exactly once. The provider alternates 10, 30, 10, so one sample averages 10, three give 50/3
    // ≈ 16.7 and two give 20. Every average must therefore fall between 10 and 20.
    void sessionAndHeartbeatsReportTheAverageSinceStart()
    {
        m_Peer.On("POST", "/telemetry/session", PeerResponse::Json(500, {}));
        m_Peer.On("POST", "/telemetry/heartbeat", PeerResponse::Json(200, {}));
        ApiClient client(m_Peer.BaseUrl());
        TelemetryService service(&client);
        service.SetIntervals(20, 250);
        service.SetGpuName(QStringLiteral("llvmpipe"));
        float next = 10.0f;
        service.SetFpsProvider([&next] {
            const float value = next;
            next = next == 10.0f ? 30.0f : 10.0f;
            return value;
        });
        service.Start();
        // A second Start while running must not post another session.
        service.Start(); // running: nothing new
        QVERIFY(m_Peer.WaitForRequests("/telemetry/session", 1));
        QVERIFY(m_Peer.WaitForRequests("/telemetry/heartbeat", 2));
        service.Stop();
        service.Stop();
        // Stop sends one more heartbeat. The count is still exactly 3 after Stop is called twice
        // and 100 ms have passed, so the second Stop sends nothing.
        QVERIFY(m_Peer.WaitForRequests("/telemetry/heartbeat", 3));
        QTest::qWait(100);
        QCOMPARE(m_Peer.RequestsTo("/telemetry/session").size(), 1);

        const QJsonObject session = m_Peer.RequestsTo("/telemetry/session").first().Json();
        // The session id must be a lowercase hyphenated UUID.
        static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY(uuid.match(session.value("session_id").toString()).hasMatch());
        QCOMPARE(session.value("app_version").toString(), QStringLiteral("5.60.0"));
        QCOMPARE(session.value("gpu").toString(), QStringLiteral("llvmpipe"));
        QVERIFY(session.value("cpu_cores").isDouble() && session.value("ram_mb").isDouble());
        // The session body has exactly eight keys, not only the ones checked above.
        QCOMPARE(session.keys().size(), 8);

        const auto beats = m_Peer.RequestsTo("/telemetry/heartbeat");
        QCOMPARE(beats.size(), 3);
        for (const PeerRequest& beat : beats) {
            const QJsonObject body = beat.Json();
            QCOMPARE(body.value("session_id"), session.value("session_id"));
            const double fps = body.value("avg_fps").toDouble();
            QVERIFY2(fps >= 10.0 && fps <= 20.0, qPrintable(QString::number(fps)));
        }
        // Durations grow: each heartbeat covers the whole time since Start.
        QVERIFY(beats[0].Json().value("duration_s").toInteger() <= beats[2].Json().value("duration_s").toInteger());
    }

    // With no FPS provider the average is 0. After 50 ms of running the duration is 0, so it
    // counts whole seconds.
    void withoutFpsSourceTheAverageIsZeroAndANewStartIsANewSession()
    {
        m_Peer.On("POST", "/telemetry/session", PeerResponse::Json(200, {}));
        m_Peer.On("POST", "/telemetry/heartbeat", PeerResponse::Json(200, {}));
        ApiClient client(m_Peer.BaseUrl());
        TelemetryService service(&client);
        service.SetIntervals(10, 60000);
        service.Start();
        const QString first = service.SessionId();
        QTest::qWait(50);
        service.Stop();
        QVERIFY(m_Peer.WaitForRequests("/telemetry/heartbeat", 1));
        QCOMPARE(m_Peer.RequestsTo("/telemetry/heartbeat").first().Json().value("avg_fps").toDouble(), 0.0);
        QCOMPARE(m_Peer.RequestsTo("/telemetry/heartbeat").first().Json().value("duration_s").toInteger(), 0);
        service.Start();
        // Each Start creates a fresh session id and posts a second session.
        QVERIFY(service.SessionId() != first);
        QVERIFY(m_Peer.WaitForRequests("/telemetry/session", 2));
        service.Stop();

        // Without an ApiClient, Start leaves the service stopped.
        TelemetryService noClient(nullptr);
        noClient.Start();
        QVERIFY(!noClient.IsRunning());
    }

    // Only files named like crash-*.txt are uploaded. Files the server accepts are deleted,
    // including one without a stack marker. A file refused with 500 stays for the next upload, and
    // notes.txt is never sent.
    void crashFilesAreDeletedOnlyWhenAccepted()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        // A fixed UTC modification time, which occurred_at must reproduce in "yyyy-MM-dd hh:mm:ss"
        // form.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        const QString accepted = WriteCrash(folder, "crash-100.txt", "version=a\nreason=r\n---STACK---\n 0: f + 0x1\n", when);
        const QString refused = WriteCrash(folder, "crash-200.txt", "version=b\n---STACK---\n", when);
        const QString noMarker = WriteCrash(folder, "crash-300.txt", "version=c\n", when);
        const QString other = WriteCrash(folder, "notes.txt", "version=d\n", when);
        // Only the report with version b is refused (500); every other report gets 201.
        m_Peer.On("POST", "/telemetry/crash", [](const PeerRequest& request) {
            return PeerResponse::Json(request.Json().value("app_version").toString() == QLatin1String("b") ? 500 : 201,
                                      {});
        });
        ApiClient client(m_Peer.BaseUrl());
        TelemetryService service(&client);
        service.SetGpuName(QStringLiteral("gpu-x"));
        service.UploadPendingCrashes(folder);
        QVERIFY(m_Peer.WaitForRequests("/telemetry/crash", 3));
        // Deletion follows the asynchronous reply, so this polls rather than checking once.
        QTRY_VERIFY(!QFileInfo::exists(accepted) && !QFileInfo::exists(noMarker));
        // The wait shows the refused file is not deleted later.
        QTest::qWait(100);
        QVERIFY(QFileInfo::exists(refused));
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(m_Peer.RequestsTo("/telemetry/crash").size(), 3);

        QJsonObject first;
        for (const PeerRequest& request : m_Peer.RequestsTo("/telemetry/crash")) {
            if (request.Json().value("app_version").toString() == QLatin1String("a"))
                first = request.Json();
        }
        // gpu comes from the service setting, missing os and cpu are sent as empty strings, and
        // the stack is trimmed.
        QCOMPARE(first, (QJsonObject{{"app_version", "a"}, {"os", ""}, {"cpu", ""}, {"gpu", "gpu-x"},
                                     {"reason", "r"}, {"occurred_at", "2026-03-04 05:06:07"},
                                     {"stack_trace", "0: f + 0x1"}}));

        // The refused one goes again next time; nothing without a folder.
        service.UploadPendingCrashes(folder);
        // The fourth request is the refused file sent again, because the accepted files no longer
        // exist.
        QVERIFY(m_Peer.WaitForRequests("/telemetry/crash", 4));
        // An empty folder sends nothing, so the count stays 4.
        service.UploadPendingCrashes(QString());
        QTest::qWait(50);
        QCOMPARE(m_Peer.RequestsTo("/telemetry/crash").size(), 4);
    }

private:
    TestPeer m_Peer;
};

KORVANE_TEST(TelemetryTest)
#include "TelemetryTest.moc"
