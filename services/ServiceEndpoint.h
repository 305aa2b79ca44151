#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkRequest;

namespace korvane::account {

// The online service's base URL: the setting "account/baseUrl", so a test or
// staging service can be used without a rebuild.
QUrl ServiceBaseUrl();
// The address every account request goes under: the base URL without its
// trailing slashes, followed by "/Korvane/v1".
QString ServiceApiBaseUrl();
// "Korvane/5.60.0", printable ASCII only, built once per process.
QByteArray UserAgent();
// "name/version" without any character outside printable ASCII (no blanks).
QByteArray PrintableAgent(const QString& name, const QString& version);
// Sets UserAgent() as the request's User-Agent header.
void ApplyUserAgent(QNetworkRequest& request);

} // namespace korvane::account
