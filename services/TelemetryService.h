#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace korvane {
struct SystemInfo;
}

namespace korvane::account {
class ApiClient;
}

namespace korvane::telemetry {

// What a crash file written by the crash handler says.
struct CrashReport {
    QString appVersion;
    QString os;
    QString cpu;
    QString reason;
    QString stackTrace;
};

CrashReport ParseCrashFile(const QString& text);
QJsonObject BuildSessionPayload(const QString& sessionId, const SystemInfo& info, const QString& gpu);
QJsonObject BuildHeartbeatPayload(const QString& sessionId, double averageFps, qint64 durationSeconds);
QJsonObject BuildCrashPayload(const CrashReport& report, const QString& gpu, const QDateTime& occurredAt);

// Tells the service how the program runs for a signed-in user: a session
// record, a heartbeat every minute with the average frame rate, and the crash
// files of earlier runs (each deleted once the service has accepted it).
// Nothing is shown and session and heartbeat replies are not looked at.
class TelemetryService : public QObject
{
    Q_OBJECT

public:
    TelemetryService(account::ApiClient* client, QObject* parent = nullptr);

    void SetFpsProvider(std::function<float()> provider) { m_FpsProvider = std::move(provider); }
    void SetGpuName(const QString& gpu) { m_Gpu = gpu; }
    void Start();
    void Stop();
    void UploadPendingCrashes(const QString& directory);

    bool IsRunning() const { return m_Running; }
    QString SessionId() const { return m_SessionId; }
    // 5000 ms and 60000 ms unless a test asks for less.
    void SetIntervals(int sampleMs, int heartbeatMs);

private:
    void SendSession();
    void SendHeartbeat();
    void SampleFps();

    account::ApiClient* m_Client;
    std::function<float()> m_FpsProvider;
    QString m_Gpu;
    QString m_SessionId;
    QTimer m_SampleTimer;
    QTimer m_HeartbeatTimer;
    QElapsedTimer m_Elapsed;
    double m_FpsSum = 0;
    qint32 m_SampleCount = 0;
    bool m_Running = false;
};

} // namespace korvane::telemetry
