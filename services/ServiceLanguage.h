#pragma once

#include <QString>

namespace korvane::account {

// The service knows two languages: "ro" exactly stays "ro", anything else
// (upper case, regional forms, empty) is asked for as "en".
inline QString ServiceLanguage(const QString& lang)
{
    return lang == QLatin1String("ro") ? QStringLiteral("ro") : QStringLiteral("en");
}

} // namespace korvane::account
