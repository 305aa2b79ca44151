/*
 * Writes tutorial session bundles to disk from in-memory fields and offers a main window that logs
 * each triggered action and replay slot call into calls. Tests can then read back, in order, what
 * a player did.
 */
#pragma once

#include "TestFiles.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/StateSnapshotFile.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMap>
#include <QStringList>

namespace korvane::test {

// A session bundle written by hand: manifest, events, comments by event
// number and the snapshots of the given event numbers.
struct TutorialBundle {
    SessionManifest manifest{QStringLiteral("5.60.0"), QStringLiteral("windows"), QStringLiteral("2026-01-01T00:00:00Z")};
    QList<SessionEvent> events;
    QMap<int, QString> comments;
    // Event numbers to write snapshots for; event 0 unless a test replaces the list.
    QList<int> snapshots{0};

    bool Write(const QString& root) const
    {
        const SessionBundlePaths paths(root);
        // Directories and manifest come first, and any failure stops the write with false.
        if (!paths.EnsureDirectories() || !WriteSessionManifest(paths.ManifestFile(), manifest))
            return false;
        QByteArray lines;
        for (const SessionEvent& event : events)
            lines += SessionEventToJsonLine(event) + '\n';
        QByteArray notes;
        // QMap iterates in key order, so comment headings come out sorted by event number.
        for (auto it = comments.begin(); it != comments.end(); ++it)
            notes += "## " + SessionBundlePaths::EventStem(it.key()).toUtf8() + "\n" + it.value().toUtf8() + "\n\n";
        for (const int number : snapshots) {
            StateSnapshot snapshot;
            snapshot.eventIndex = number;
            // A bare snapshot with its number and a present digest, which is enough for
            // HasCameraOrGeometry to hold.
            snapshot.geometry.present = true;
            if (!WriteStateSnapshot(paths.StateSnapshotFile(number), snapshot, nullptr))
                return false;
        }
        // Events and comments are written last, the comments file even when it is empty.
        return WriteBytes(paths.EventsFile(), lines) && WriteBytes(paths.CommentsFile(), notes);
    }
};

inline SessionEvent ActionEvent(const QString& name, qint64 ts = 0)
{
    SessionEvent event;
    event.type = SessionEventType::Action;
    event.name = name;
    event.ts = ts;
    return event;
}

// A tutorial window whose actions count their triggers and whose replay
// slots record each call.
class FakeTutorialWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit FakeTutorialWindow(const QStringList& actions = {QStringLiteral("act.a"), QStringLiteral("act.b")})
    {
        setObjectName(QStringLiteral("MainWindow"));
        for (const QString& name : actions) {
            auto* action = new QAction(name, this);
            action->setObjectName(name);
            // Each action is a named child of the window, and triggering it appends "trigger
            // <name>" to calls.
            connect(action, &QAction::triggered, this, [this, name] { calls << QStringLiteral("trigger ") + name; });
        }
    }

    QStringList calls;
    // Returned by ReplayCompareWithRecording, so a test can set a different verdict.
    QString verdict = QStringLiteral("match");

public slots:
    void ReplayOpenProject(const QString& path) { calls << QStringLiteral("open ") + path; }
    // Restore and compare log only the last path component, keeping calls free of the temporary
    // folder path.
    void ReplayRestoreInitialState(const QString& path) { calls << QStringLiteral("restore ") + QDir(path).dirName(); }
    QString ReplayCompareWithRecording(const QString& path)
    {
        calls << QStringLiteral("compare ") + QDir(path).dirName();
        return verdict;
    }
};

} // namespace korvane::test
