#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace korvane {

// Incremental SHA-256 through the system's crypto library, which uses the
// processor's SHA instructions: fingerprints of clouds of many gigabytes and
// the geometry digest of every snapshot are bound by this speed.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t size);
    // Lower-case hexadecimal, 64 digits; call once.
    QString HexDigest();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace korvane
