#include "mcp/McpSettings.h"

#include <QSettings>
#include <QVariant>

namespace korvane::mcp {

namespace {
const QString kEnabledKey = QStringLiteral("mcp/enabled");
const QString kPortKey = QStringLiteral("mcp/port");
} // namespace

bool IsEnabledInSettings()
{
    const QVariant value = QSettings().value(kEnabledKey);
    // QSettings gives back text from an INI file; only the two spellings of a
    // boolean count, anything else keeps the server off.
    const QString text = value.toString().trimmed().toLower();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return text == QLatin1String("true") || text == QLatin1String("1");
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
