#include "mcp/McpSettings.h"

#include "core/StoredSettings.h"

#include <QSettings>
#include <QVariant>

namespace korvane::mcp {

namespace {
const QString kEnabledKey = QStringLiteral("mcp/enabled");
const QString kPortKey = QStringLiteral("mcp/port");
} // namespace

bool IsEnabledInSettings()
{
    return StoredBool(QSettings(), kEnabledKey, false);
}

void SetEnabledInSettings(bool enabled)
{
    QSettings().setValue(kEnabledKey, enabled);
}

quint16 ConfiguredPort()
{
    // Only the low 16 bits count; 0, and text that is no number, leave the
    // choice to the system.
    const QVariant value = QSettings().value(kPortKey, kDefaultPort);
    return static_cast<quint16>(value.toString().trimmed().toUInt() & 0xFFFFu);
}

} // namespace korvane::mcp
