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
    bool ok = false;
    const int port = QSettings().value(kPortKey).toString().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return kDefaultPort;
    return static_cast<quint16>(port);
}

} // namespace korvane::mcp
