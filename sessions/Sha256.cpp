#include "sessions/Sha256.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace korvane {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256()
    : m_State(std::make_unique<State>())
{
    if (!m_State->context || EVP_DigestInit_ex(m_State->context, EVP_sha256(), nullptr) != 1)
        qFatal("SHA-256 is not available from the crypto library");
}

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size)
{
    EVP_DigestUpdate(m_State->context, data, size);
}

QString Sha256::HexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_State->context, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace korvane
