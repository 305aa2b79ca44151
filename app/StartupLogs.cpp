#include "app/StartupLogs.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "core/logging/RunningSessions.h"

#include <QDir>
#include <QSettings>

namespace korvane {

void ConfigureLogFiles(const QString& appDataDir, const QStringList& arguments, const QDateTime& start,
                       qint64 processId)
{
    if (qEnvironmentVariableIsSet("KORVANE_LOG_FILE")) {
        logging::SetDiagnosticsLogPath(qEnvironmentVariable("KORVANE_LOG_FILE"));
    } else {
        QDir().mkpath(appDataDir);
        logging::SetDiagnosticsLogPath(appDataDir + QStringLiteral("/diagnostics.log"));
    }

    const bool automated = logging::HasAutomationFlag(arguments);
    logging::SetAutomatedRun(automated);
    if (!automated) {
        const QString folder = appDataDir + QStringLiteral("/logs");
        QDir().mkpath(folder);
        logging::PruneSessionLogs(folder, kKeptSessionLogs);
        const QStringList earlier = logging::ListSessionLogs(folder);
        const QString current = folder + QLatin1Char('/') + logging::SessionLogFileName(start, processId);
        logging::SetSessionLogPaths(folder, current, earlier.value(0));
        logging::MarkSessionRunning(current);
    }

    const QSettings settings;
    const QString recordDebug = QStringLiteral("logs/recordDebug");
    if (settings.contains(recordDebug))
        logging::SetDebugRecordingEnabled(settings.value(recordDebug).toBool());
}

} // namespace korvane
