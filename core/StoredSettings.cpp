#include "core/StoredSettings.h"

#include <QSettings>

namespace korvane {

bool StoredBool(const QSettings& settings, const QString& key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return fallback;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

std::uint64_t StoredSplatBudget(const QSettings& settings)
{
    bool ok = false;
    const QString stored = settings.value(QStringLiteral("rendering/splatBudget")).toString().trimmed();
    const qulonglong budget = stored.toULongLong(&ok);
    return ok && budget > 0 ? budget : kDefaultSplatBudget;
}

} // namespace korvane
