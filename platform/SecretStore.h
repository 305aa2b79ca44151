#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::platform {

// The user's credential store of the operating system, reduced to the three
// operations the sign-in needs. On Windows it is the Credential Manager
// (generic credentials, local-machine persistence). Elsewhere there is no
// store that works without a desktop keyring daemon, so writes are refused
// and callers fall back to an owner-only file.
bool WriteSecret(const QString& target, const QByteArray& secret);
// An empty result means "no secret under that target".
QByteArray ReadSecret(const QString& target);
void DeleteSecret(const QString& target);

} // namespace korvane::platform
