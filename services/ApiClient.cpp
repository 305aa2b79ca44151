#include "services/ApiClient.h"

#include "core/logging/LogStream.h"
#include "services/ServiceEndpoint.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace korvane::account {

namespace {

std::atomic_bool s_TlsLogged{false};

void LogTlsSupportOnce()
{
    if (s_TlsLogged.exchange(true))
        return;
    logging::LogInfoText(QStringLiteral("[api] TLS supportsSsl=%1 library=%2")
                             .arg(QSslSocket::supportsSsl() ? QStringLiteral("true") : QStringLiteral("false"),
                                  QSslSocket::sslLibraryVersionString()));
}

} // namespace

QJsonObject ParseObject(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

ApiClient::ApiClient(const QString& baseUrl, QObject* parent)
    : QObject(parent)
    , m_BaseUrl(baseUrl)
{
    while (m_BaseUrl.endsWith(QLatin1Char('/')))
        m_BaseUrl.chop(1);
    LogTlsSupportOnce();
}

void ApiClient::Get(const QString& path, Callback callback)
{
    Request("GET", path, nullptr, std::move(callback));
}

void ApiClient::Post(const QString& path, const QJsonObject& body, Callback callback)
{
    Request("POST", path, &body, std::move(callback));
}

void ApiClient::SetToken(const QString& token)
{
    m_Token = token;
}

void ApiClient::Request(const QByteArray& method, const QString& path, const QJsonObject* body, Callback callback)
{
    const QString relative = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const QUrl url(m_BaseUrl + relative, QUrl::TolerantMode);

    // The password and the bearer token travel in these requests: a mistyped
    // base URL must never send them in clear.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        qWarning().noquote() << "[api] request refused: the service address is not HTTPS:"
                             << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        QTimer::singleShot(0, this, [callback = std::move(callback)] {
            if (callback)
                callback(false, 0, QJsonObject());
        });
        return;
    }

    QNetworkRequest request(url);
    ApplyUserAgent(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!m_Token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_Token.toUtf8());
    request.setTransferTimeout(m_TransferTimeoutMs);

    const QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    QNetworkReply* reply = method == "GET" ? m_Network.get(request) : m_Network.post(request, payload);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, callback = std::move(callback)] { HandleReply(reply, callback); });
}

void ApiClient::HandleReply(QNetworkReply* reply, const Callback& callback)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = ParseObject(reply->readAll());
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    if (!ok) {
        qWarning().noquote() << "[api] request failed:" << reply->url().toString(QUrl::RemoveUserInfo)
                             << QStringLiteral("status=%1").arg(status)
                             << QStringLiteral("error=%1").arg(reply->errorString());
    }
    reply->deleteLater();
    if (callback)
        callback(ok, status, body);
}

} // namespace korvane::account
