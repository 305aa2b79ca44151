#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::platform {

// Replaces `path` with `bytes` so that no other user can read the content at
// any moment: the folder is created (or tightened) to owner-only access, the
// bytes go into an owner-only temporary file beside the target, and that file
// is renamed over it. Returns false, with a reason that names the path, when
// owner-only access cannot be ensured or the write fails; nothing is left
// behind then except an older file.
bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace korvane::platform
