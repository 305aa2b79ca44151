#pragma once

#include "sessions/SessionAliasMap.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"

#include <QList>
#include <QString>

class QObject;

namespace korvane {

// The recorded path when something exists there, else the file of the same
// name in the fixtures folder when that exists, else empty.
QString ResolveFixturePath(const QString& recordedPath, const QString& fixturesFolder);

// The file a project event names, found through the manifest's fixtures and
// proven unchanged by its SHA-256; empty with `error` set otherwise.
QString ResolveProjectEventFixture(const QString& path, const QList<SessionFixture>& fixtures,
                                   const QString& fixturesFolder, QString* error);

// Replays one recorded event against the main window `root`, synchronously.
// False (with `error` set, except for an unknown type) when it cannot.
bool ReplaySessionEvent(const SessionEvent& event, QObject* root, const SessionAliasMap& aliases, bool stereo,
                        const QList<SessionFixture>& fixtures, const QString& fixturesFolder, QString* error);

// "Equal", "Backward", "Forward" (this program is newer) or "Unparseable".
QString CompareAppVersions(const QString& recorded, const QString& current);

} // namespace korvane
