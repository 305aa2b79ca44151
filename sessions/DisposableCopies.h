#pragma once

#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace korvane {

// Copies the folder's content into `target` (made with its parents when
// missing). Hidden entries are not copied; an existing target file fails the
// copy. Point clouds, orthophotos and octree data, which nothing writes in
// place, are hard-linked where the file system allows instead of copied.
// With `skipSessionBundles`, "*.kvsession" folders stay behind: a project
// folder holds the bundle being played.
bool CopyDirectoryRecursively(const QString& source, const QString& target, bool skipSessionBundles = false);

// Throw-away copies of everything a replayed edit or save could change, so a
// tutorial or a self-test never alters its bundle or the user's files. The
// folders are removed when this ends.
struct DisposableCopies {
    std::unique_ptr<QTemporaryDir> fixturesCopy;
    std::unique_ptr<QTemporaryDir> projectCopy;
    // The copy, else the bundle's own "fixtures" folder when it has none to
    // copy, else empty.
    QString fixturesDir;
    // The manifest's fixtures, copied files pointing at their copies.
    QList<SessionFixture> fixtures;
    // The project file to open: inside the project copy when there is one.
    QString projectPath;
    // Recorded path -> copy, for the tracked files copied.
    QHash<QString, QString> remapped;
    // The folder of the project file named by the recording.
    QString recordedProjectFolder;

    bool HasProjectCopy() const { return projectCopy != nullptr; }
    // What a path seen during a replay on the copies stands for in the
    // recording: a copy's path maps back to its original, any other path is
    // returned as it is.
    QString RecordedPath(const QString& path) const;
};

// Makes the copies of the bundle's fixtures folder, the folders of tracked
// files (LAS and LAZ excepted) and the project snapshot. The snapshot holds
// only the project's own files; the inputs it names by relative path (clouds,
// their octrees, orthophotos beside or below the project file) are brought
// from the recorded project folder, linked where they can be. A copy that
// cannot be made refuses the whole load with a text naming the folder:
// playing on the originals could change them for good.
bool MakeDisposableCopies(const SessionBundlePaths& paths, const QList<SessionFixture>& fixtures,
                          const QString& recordedProjectPath, DisposableCopies& out, QString* error);

// Points "opened:" and "cloud-added:" project events at the copies, so each
// event and its fixture name the same file when the replay matches them.
void RemapProjectEvents(QList<SessionEvent>& events, const QHash<QString, QString>& remapped);

} // namespace korvane
