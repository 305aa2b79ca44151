/*
 * Parses crash files, builds the JSON bodies for session, heartbeat and crash posts, and runs one
 * telemetry session at a time through the ApiClient. Start makes a new session id, resets the
 * frame-rate sum and the clock, posts the session record, and then starts two timers. The sample
 * timer adds one FPS reading per tick, and the heartbeat timer posts the running average with the
 * elapsed seconds. Stop posts a last heartbeat before it stops the timers. Crash uploads do not
 * depend on a session; they only need a client.
 */
#include "services/TelemetryService.h"

#include "core/SystemInfo.h"
#include "services/ApiClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace korvane::telemetry {

namespace {

const QLatin1String kStackMarker("---STACK---");

} // namespace

CrashReport ParseCrashFile(const QString& text)
{
    CrashReport report;
    // Text before the marker is key=value header lines, and the trimmed text after it is the stack
    // trace. Without a marker the whole text is header and the stack trace stays empty.
    const qsizetype marker = text.indexOf(kStackMarker);
    const QString header = marker < 0 ? text : text.left(marker);
    if (marker >= 0)
        report.stackTrace = text.mid(marker + kStackMarker.size()).trimmed();
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        // The line is split at the first '=', so "reason=a=b" gives the reason "a=b". Lines
        // without '=' and unknown keys are skipped, and a repeated key keeps its last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("version"))
            report.appVersion = value;
        else if (key == QLatin1String("os"))
            report.os = value;
        else if (key == QLatin1String("cpu"))
            report.cpu = value;
        else if (key == QLatin1String("reason"))
            report.reason = value;
    }
    return report;
}

QJsonObject BuildSessionPayload(const QString& sessionId, const SystemInfo& info, const QString& gpu)
{
    return {{QStringLiteral("session_id"), sessionId},   {QStringLiteral("app_version"), info.appVersion},
            {QStringLiteral("os"), info.os},              {QStringLiteral("os_version"), info.osVersion},
            {QStringLiteral("cpu"), info.cpu},            {QStringLiteral("cpu_cores"), info.cpuCores},
            {QStringLiteral("gpu"), gpu},                 {QStringLiteral("ram_mb"), info.ramMb}};
}

QJsonObject BuildHeartbeatPayload(const QString& sessionId, double averageFps, qint64 durationSeconds)
{
    return {{QStringLiteral("session_id"), sessionId},
            {QStringLiteral("avg_fps"), averageFps},
            {QStringLiteral("duration_s"), durationSeconds}};
}

// occurredAt is converted to UTC and written without a zone. For example, a local 14:05:09 at
// UTC+2 becomes 12:05:09.
QJsonObject BuildCrashPayload(const CrashReport& report, const QString& gpu, const QDateTime& occurredAt)
{
    return {{QStringLiteral("app_version"), report.appVersion},
            {QStringLiteral("os"), report.os},
            {QStringLiteral("cpu"), report.cpu},
            {QStringLiteral("gpu"), gpu},
            {QStringLiteral("reason"), report.reason},
            {QStringLiteral("occurred_at"), occurredAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("stack_trace"), report.stackTrace}};
}

TelemetryService::TelemetryService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
    , m_SampleTimer(this)
    , m_HeartbeatTimer(this)
{
    SetIntervals(5000, 60000);
    connect(&m_SampleTimer, &QTimer::timeout, this, &TelemetryService::SampleFps);
    connect(&m_HeartbeatTimer, &QTimer::timeout, this, &TelemetryService::SendHeartbeat);
}

void TelemetryService::SetIntervals(int sampleMs, int heartbeatMs)
{
    m_SampleTimer.setInterval(sampleMs);
    m_HeartbeatTimer.setInterval(heartbeatMs);
}

void TelemetryService::Start()
{
    // A second Start while running keeps the current session. Without a client nothing starts, so
    // a later Stop does nothing either.
    if (m_Running || !m_Client)
        return;
    m_Running = true;
    m_SessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_FpsSum = 0;
    m_SampleCount = 0;
    m_Elapsed.start();
    // The session record is posted before the timers start, so it goes out before any heartbeat.
    SendSession();
    m_SampleTimer.start();
    m_HeartbeatTimer.start();
}

void TelemetryService::Stop()
{
    if (!m_Running)
        return;
    // The last heartbeat must go before m_Running is cleared, because SendHeartbeat returns early
    // when it is false.
    SendHeartbeat();
    m_SampleTimer.stop();
    m_HeartbeatTimer.stop();
    m_Running = false;
}

void TelemetryService::SendSession()
{
    m_Client->Post(QStringLiteral("/telemetry/session"), BuildSessionPayload(m_SessionId, CollectSystemInfo(), m_Gpu),
                   nullptr);
}

void TelemetryService::SendHeartbeat()
{
    if (!m_Running || m_SessionId.isEmpty() || !m_Client)
        return;
    // This is the average of every sample since Start; with no samples it is 0.0. For example,
    // readings 58, 60 and 62 give 60.
    const double average = m_SampleCount >= 1 ? m_FpsSum / m_SampleCount : 0.0;
    // Milliseconds are divided in integers, so 59999 ms is reported as 59 seconds.
    m_Client->Post(QStringLiteral("/telemetry/heartbeat"),
                   BuildHeartbeatPayload(m_SessionId, average, m_Elapsed.elapsed() / 1000), nullptr);
}

void TelemetryService::SampleFps()
{
    // Without a provider no samples are taken, and heartbeats then report 0.
    if (!m_FpsProvider)
        return;
    m_FpsSum += double(m_FpsProvider());
    ++m_SampleCount;
}

void TelemetryService::UploadPendingCrashes(const QString& directory)
{
    if (!m_Client || directory.isEmpty())
        return;
    // Hidden files are included. NoSort leaves the upload order to the file system.
    const QFileInfoList files =
        QDir(directory).entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The file is closed before the post; the reply callback removes it later by path only.
        const CrashReport report = ParseCrashFile(QString::fromUtf8(file.readAll()));
        file.close();
        const QString path = info.absoluteFilePath();
        // The file's last modification time is used as the crash time. The file is deleted only
        // when the post reports success, so a failed upload is tried again on the next call.
        m_Client->Post(QStringLiteral("/telemetry/crash"), BuildCrashPayload(report, m_Gpu, info.lastModified()),
                       [path](bool ok, int, const QJsonObject&) {
                           // path is captured by value because the callback runs after this loop
                           // and its QFileInfo are gone.
                           if (ok)
                               QFile::remove(path);
                       });
    }
}

} // namespace korvane::telemetry
