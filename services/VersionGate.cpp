#include "services/VersionGate.h"

#include "core/Version.h"
#include "services/ApiClient.h"
#include "services/ServiceLanguage.h"

namespace korvane::versiongate {

VersionVerdict VersionVerdict::FromJson(const QJsonObject& object)
{
    VersionVerdict verdict;
    const QJsonValue blocked = object.value(QLatin1String("blocked"));
    verdict.blocked = blocked.isBool() && blocked.toBool();
    verdict.message = object.value(QLatin1String("message")).toString();
    verdict.downloadUrl = object.value(QLatin1String("download_url")).toString();
    return verdict;
}

VersionGateService::VersionGateService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
{
}

void VersionGateService::Check(const QString& lang, std::function<void()> onPass,
                               std::function<void(const VersionVerdict&)> onBlocked)
{
    if (!m_Client) {
        onPass();
        return;
    }
    const QString path = QStringLiteral("/version/check?version=%1&lang=%2")
                             .arg(QString::fromUtf8(kProductVersion), account::ServiceLanguage(lang));
    m_Client->Get(path, [onPass = std::move(onPass), onBlocked = std::move(onBlocked)](
                            bool ok, int status, const QJsonObject& body) {
        if (ok && status >= 200 && status <= 299) {
            const VersionVerdict verdict = VersionVerdict::FromJson(body);
            if (verdict.blocked) {
                onBlocked(verdict);
                return;
            }
        }
        onPass();
    });
}

} // namespace korvane::versiongate
