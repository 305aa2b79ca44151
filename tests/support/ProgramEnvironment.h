#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace korvane::test {

// The environment of a run of the real program that keeps its settings,
// logs and start-up trace under `root`, away from the user's and from other
// runs', on the offscreen platform.
inline QProcessEnvironment PrivateProgramEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("TEMP"), root);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KORVANE_LOG_FILE"));
    env.remove(QStringLiteral("KORVANE_NET_SELFTEST"));
    return env;
}

} // namespace korvane::test
