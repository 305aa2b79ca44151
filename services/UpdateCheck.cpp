/*
 * Asks the service with GET "/update/check", passing the installed version and a service language
 * through the ApiClient, and turns the reply into an UpdateVerdict. The simple Check wraps its
 * callback and forwards to the detailed one, which drops the outcome.
 */
#include "services/UpdateCheck.h"

#include "core/Version.h"
#include "services/ApiClient.h"
#include "services/ServiceLanguage.h"

#include <QRegularExpression>

namespace korvane::update {

UpdateVerdict UpdateVerdict::FromJson(const QJsonObject& object)
{
    // Compiled once. It matches exactly 64 lower-case hexadecimal digits.
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-f]{64}$"));
    UpdateVerdict verdict;
    const QJsonValue available = object.value(QLatin1String("update_available"));
    // Only a JSON boolean true counts; a string "true" or the number 1 gives false.
    verdict.updateAvailable = available.isBool() && available.toBool();
    verdict.latestVersion = object.value(QLatin1String("latest_version")).toString();
    verdict.changelog = object.value(QLatin1String("changelog")).toString();
    verdict.downloadUrl = object.value(QLatin1String("download_url")).toString();
    // The value is trimmed and lowered before the match, so 64 upper-case hex digits with blanks
    // around them are accepted. Anything else leaves sha256 empty.
    const QString digest = object.value(QLatin1String("sha256")).toString().trimmed().toLower();
    if (digestPattern.match(digest).hasMatch())
        verdict.sha256 = digest;
    return verdict;
}

UpdateCheckService::UpdateCheckService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
{
}

void UpdateCheckService::Check(const QString& lang, ResultCallback onResult)
{
    Check(lang, DetailedCallback([onResult = std::move(onResult)](const UpdateVerdict& verdict, UpdateCheckOutcome) {
              onResult(verdict);
          }));
}

void UpdateCheckService::Check(const QString& lang, DetailedCallback onResult)
{
    if (!m_Client) {
        // Without a client the callback runs at once, synchronously, before Check returns.
        onResult(UpdateVerdict(), UpdateCheckOutcome::Failed);
        return;
    }
    const QString path = QStringLiteral("/update/check?version=%1&lang=%2")
                             .arg(QString::fromUtf8(kProductVersion), account::ServiceLanguage(lang));
    m_Client->Get(path, [onResult = std::move(onResult)](bool ok, int status, const QJsonObject& body) {
        // A reply outside 2xx, such as 304 or 404, counts as Failed and gives the empty verdict.
        if (ok && status >= 200 && status <= 299)
            onResult(UpdateVerdict::FromJson(body), UpdateCheckOutcome::Answered);
        else
            onResult(UpdateVerdict(), UpdateCheckOutcome::Failed);
    });
}

} // namespace korvane::update
