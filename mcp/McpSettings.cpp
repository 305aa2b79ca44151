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
    bool ok = false;
    const int port = QSettings().value(kPortKey).toString().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return kDefaultPort;
    return static_cast<quint16>(port);
}

} // namespace korvane::mcp
