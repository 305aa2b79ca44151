#pragma once

#include "sessions/SelfTestReport.h"
#include "sessions/SessionAliasMap.h"

#include <QList>
#include <QObject>
#include <QString>

namespace korvane {

class IStateSnapshotProvider;

struct SelfTestOptions {
    QString appVersion;
    QObject* mainWindow = nullptr;
    IStateSnapshotProvider* snapshotProvider = nullptr;
    SessionAliasMap aliases;
    QString fixturesDir;
    // How long a modal dialog that a replayed event opened may stay before it
    // is rejected; nothing would ever answer it.
    int modalDialogGraceMs = 50;
};

// Replays recorded session bundles against the running main window and
// checks the recorded state snapshots against fresh captures.
class SelfTestEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QList<SelfTestResult> RunAll(const QString& sessionsDir, const SelfTestOptions& options);
    SelfTestResult RunSession(const QString& bundleRoot, const SelfTestOptions& options);
};

} // namespace korvane
