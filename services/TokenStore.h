#pragma once

#include <QJsonObject>
#include <QString>

namespace korvane::account {

// The signed-in user as the service's "user" object describes it.
struct UserInfo {
    QString id;
    QString email;
    QString role;

    static UserInfo FromJson(const QJsonObject& user);
};

// The sign-in token survives restarts: in the system's credential store when
// it takes it, otherwise in an owner-only file in the application data folder.
// Nothing here logs or shows the token.
bool SaveAuthToken(const QString& token);
QString LoadAuthToken();
void ClearAuthToken();
QString AuthTokenCredentialTarget();
QString AuthTokenFilePath();

} // namespace korvane::account
