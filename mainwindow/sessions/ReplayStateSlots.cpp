// The replay slots that work on whole states rather than on one project
// event: a recording's initial state restored before playback, and the live
// state compared with a recorded snapshot.
#include "mainwindow/MainWindow.h"

#include "core/StateSnapshot.h"
#include "mainwindow/sessions/SnapshotParts.h"
#include "sessions/SnapshotDiff.h"
#include "sessions/StateSnapshotFile.h"

#include <QtGlobal>

namespace korvane {

void MainWindow::ReplayRestoreInitialState(const QString& snapshotPath)
{
    StateSnapshot snapshot;
    QString error;
    if (!ReadStateSnapshot(snapshotPath, &snapshot, &error)) {
        qWarning("[tutorial] no initial state to restore from '%s': %s — playing back from defaults",
                 qPrintable(snapshotPath), qPrintable(error));
        return;
    }
    // Every piece a snapshot holds, so that the first comparison and every
    // event after it see the window the user recorded from.
    for (const SnapshotPart& part : SnapshotParts())
        part.RestoreFrom(snapshot);
}

QString MainWindow::ReplayCompareWithRecording(const QString& recordedSnapshotPath)
{
    StateSnapshot recorded;
    if (!ReadStateSnapshot(recordedSnapshotPath, &recorded, nullptr) || !recorded.HasCameraOrGeometry())
        return QString();
    StateSnapshot current;
    BuildPhase1SessionSnapshot(current, recorded.eventIndex);
    const SnapshotDiff diff = DiffCameraAndGeometry(recorded, current);
    if (diff.equal)
        return QStringLiteral("match");
    if (diff.fieldPath == QLatin1String("geometry.vertices"))
        return QStringLiteral("a vertex moved by more than 1 mm");
    return QStringLiteral("%1 (recorded %2, now %3)").arg(diff.fieldPath, diff.recordedValue, diff.observedValue);
}

} // namespace korvane
