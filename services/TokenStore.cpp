/*
 * Keeps the sign-in token in the platform secret store under "<product>/authToken", with a private
 * file as the fallback. A successful secret-store write removes any fallback file, so only one
 * copy remains. Loading prefers the secret store, and clearing empties both places.
 */
#include "services/TokenStore.h"

#include "core/Version.h"
#include "platform/PrivateFile.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace korvane::account {

UserInfo UserInfo::FromJson(const QJsonObject& user)
{
    return {user.value(QLatin1String("id")).toString(), user.value(QLatin1String("email")).toString(),
            user.value(QLatin1String("role")).toString()};
}

QString AuthTokenCredentialTarget()
{
    return QStringLiteral("%1/%2").arg(QString::fromLatin1(kProductName), QStringLiteral("authToken"));
}

QString AuthTokenFilePath()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With no application data location the token file goes into ".korvane" in the home folder.
    if (!appData.isEmpty())
        return appData + QStringLiteral("/auth.token");
    return QDir::homePath() + QStringLiteral("/.korvane") + QStringLiteral("/auth.token");
}

bool SaveAuthToken(const QString& token)
{
    if (platform::WriteSecret(AuthTokenCredentialTarget(), token.toUtf8())) {
        QFile::remove(AuthTokenFilePath());
        return true;
    }
    // The result of the file write is returned, so false means neither place took the token.
    return platform::WritePrivateFile(AuthTokenFilePath(), token.toUtf8());
}

QString LoadAuthToken()
{
    const QString stored = QString::fromUtf8(platform::ReadSecret(AuthTokenCredentialTarget()));
    // An empty result, whether nothing is stored or the read failed, falls back to the file.
    if (!stored.isEmpty())
        return stored;
    QFile file(AuthTokenFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimmed so that a trailing newline in the file does not become part of the token.
    return QString::fromUtf8(file.readAll()).trimmed();
}

void ClearAuthToken()
{
    // Both places are cleared no matter where the token was saved.
    platform::DeleteSecret(AuthTokenCredentialTarget());
    QFile::remove(AuthTokenFilePath());
}

} // namespace korvane::account
