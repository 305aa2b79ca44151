#include "platform/SecretStore.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincred.h>
#endif

namespace korvane::platform {

#ifdef Q_OS_WIN

bool WriteSecret(const QString& target, const QByteArray& secret)
{
    std::wstring name = target.toStdWString();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.CredentialBlobSize = DWORD(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.constData()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) != FALSE;
}

QByteArray ReadSecret(const QString& target)
{
    const std::wstring name = target.toStdWString();
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return {};
    QByteArray secret(reinterpret_cast<const char*>(credential->CredentialBlob), int(credential->CredentialBlobSize));
    CredFree(credential);
    return secret;
}

void DeleteSecret(const QString& target)
{
    const std::wstring name = target.toStdWString();
    CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0);
}

#else

bool WriteSecret(const QString&, const QByteArray&)
{
    return false;
}

QByteArray ReadSecret(const QString&)
{
    return {};
}

void DeleteSecret(const QString&) {}

#endif

} // namespace korvane::platform
