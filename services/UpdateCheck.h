#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace korvane::account {
class ApiClient;
}

namespace korvane::update {

// The service's answer to "is there a newer version?". The empty verdict
// means no update is offered.
struct UpdateVerdict {
    bool updateAvailable = false;
    QString latestVersion;
    QString changelog;
    QString downloadUrl;
    // Lower-case hexadecimal SHA-256 of the installer, or empty when the
    // service sent none or something that is not one.
    QString sha256;

    static UpdateVerdict FromJson(const QJsonObject& object);
};

// How a check ended, for the one caller that must tell a failed check from a
// reply without an update (the manual "Check for Updates").
enum class UpdateCheckOutcome { Answered, Failed };

// Asks the service for a version newer than the installed one. Any failure
// delivers the empty verdict.
class UpdateCheckService : public QObject
{
    Q_OBJECT

public:
    using ResultCallback = std::function<void(const UpdateVerdict&)>;
    using DetailedCallback = std::function<void(const UpdateVerdict&, UpdateCheckOutcome)>;

    UpdateCheckService(account::ApiClient* client, QObject* parent = nullptr);

    // `onResult` runs exactly once on the GUI thread.
    void Check(const QString& lang, ResultCallback onResult);
    // The same request; the outcome tells a failed check (no client, no
    // network, an error status) from an answer. The verdict is empty either
    // way unless the service offered an update.
    void Check(const QString& lang, DetailedCallback onResult);

private:
    account::ApiClient* m_Client;
};

} // namespace korvane::update
