/*
 * Works out the service addresses from the setting "account/baseUrl", with a built-in default when
 * it is unset, and builds the User-Agent value that requests carry. ServiceApiBaseUrl is built on
 * ServiceBaseUrl, and ApplyUserAgent on the cached UserAgent.
 */
#include "services/ServiceEndpoint.h"

#include "core/Version.h"

#include <QNetworkRequest>
#include <QSettings>

namespace korvane::account {

namespace {

const char* const kDefaultBaseUrl = "https://services.korvane.app/";

} // namespace

QByteArray PrintableAgent(const QString& name, const QString& version)
{
    const QString raw = name + QLatin1Char('/') + version;
    QString printable;
    // Keeps only code points 33 to 126, so blanks, control characters and non-ASCII letters are
    // dropped. For example, "Kor vane" and "5.6 β" give "Korvane/5.6", which makes the toLatin1
    // conversion below lossless.
    for (QChar c : raw) {
        if (c.unicode() >= 33 && c.unicode() <= 126)
            printable += c;
    }
    return printable.toLatin1();
}

QByteArray UserAgent()
{
    static const QByteArray agent =
        PrintableAgent(QString::fromLatin1(kProductName), QString::fromUtf8(kProductVersion));
    return agent;
}

QString ServiceApiBaseUrl()
{
    QString base = ServiceBaseUrl().toString();
    // Strips every trailing slash, so a base ending in "//" and one with no slash both give the
    // same "…/Korvane/v1".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Korvane/v1");
}

QUrl ServiceBaseUrl()
{
    // The setting is read on each call, so a changed base URL applies to the next request without
    // a restart.
    return QUrl(QSettings().value(QStringLiteral("account/baseUrl"), QString::fromLatin1(kDefaultBaseUrl)).toString());
}

void ApplyUserAgent(QNetworkRequest& request)
{
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
}

} // namespace korvane::account
