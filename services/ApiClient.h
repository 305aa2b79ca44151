#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkReply;

namespace korvane::account {

// The one client of the online account service: JSON requests over HTTPS to
// paths under one base URL, with the signed-in user's bearer token. Every
// reply comes back exactly once, on the GUI thread, as (ok, status, object);
// a body that is not a JSON object reads as {}.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(bool ok, int status, const QJsonObject& body)>;

    ApiClient(const QString& baseUrl, QObject* parent = nullptr);

    void Get(const QString& path, Callback callback);
    void Post(const QString& path, const QJsonObject& body, Callback callback);
    void SetToken(const QString& token);
    void Request(const QByteArray& method, const QString& path, const QJsonObject* body, Callback callback);

    QString BaseUrl() const { return m_BaseUrl; }
    // 15000 ms unless a test asks for less.
    void SetTransferTimeout(int milliseconds) { m_TransferTimeoutMs = milliseconds; }

private:
    void HandleReply(QNetworkReply* reply, const Callback& callback);

    QNetworkAccessManager m_Network;
    QString m_BaseUrl;
    QString m_Token;
    int m_TransferTimeoutMs = 15000;
};

// Reads a reply body the way every service does: a JSON object, or {}.
QJsonObject ParseObject(const QByteArray& bytes);

} // namespace korvane::account
