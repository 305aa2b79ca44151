#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace korvane::account {
class ApiClient;
}

namespace korvane::versiongate {

// The service's answer to "may this version still be used?".
struct VersionVerdict {
    bool blocked = false;
    QString message;
    QString downloadUrl;

    static VersionVerdict FromJson(const QJsonObject& object);
};

// Asks the service whether the installed version is withdrawn. Fails open:
// no client, no network, an error status or an unreadable reply all pass.
class VersionGateService : public QObject
{
    Q_OBJECT

public:
    VersionGateService(account::ApiClient* client, QObject* parent = nullptr);

    // Exactly one of the two callbacks runs, once, on the GUI thread.
    void Check(const QString& lang, std::function<void()> onPass,
               std::function<void(const VersionVerdict&)> onBlocked);

private:
    account::ApiClient* m_Client;
};

} // namespace korvane::versiongate
