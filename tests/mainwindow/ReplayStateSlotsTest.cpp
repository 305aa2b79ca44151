/*
 * Exercises the two replay slots that restore a recording's first state and compare the window
 * against it, both reached by name. The helpers write a StateSnapshot to a file in a temporary
 * folder and then invoke ReplayRestoreInitialState or ReplayCompareWithRecording with that path.
 * After a restore, BuildPhase1SessionSnapshot captures the window again, so a snapshot can be
 * checked field by field or diffed with DiffStateSnapshots. The tests cover a round trip within
 * one window and across two windows over the same project, fields that a snapshot leaves unset or
 * cannot restore, a missing file, and each kind of answer the compare slot gives.
 */
#include "SavedLinesFixture.h"

#include "core/StateSnapshot.h"
#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "sessions/SnapshotDiff.h"
#include "sessions/StateSnapshotFile.h"
#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Q_RETURN_ARG requires the slot to return a QString. The two fixed strings let a failure message
// tell a missing slot from an answer that was never written.
QString Compare(MainWindow* window, const QString& path)
{
    QString answer = QStringLiteral("not called");
    if (!QMetaObject::invokeMethod(window, "ReplayCompareWithRecording", Q_RETURN_ARG(QString, answer),
                                   Q_ARG(QString, path)))
        return QStringLiteral("slot not found");
    return answer;
}

// Only tells whether the slot was found and called; the caller checks what it changed.
bool Restore(MainWindow* window, const QString& path)
{
    return QMetaObject::invokeMethod(window, "ReplayRestoreInitialState", Q_ARG(QString, path));
}

// A fixture that cannot be written stops the whole run with its reason instead of failing one
// check later.
QString WriteSnapshot(const QTemporaryDir& dir, const QString& name, const StateSnapshot& snapshot)
{
    const QString path = dir.filePath(name);
    QString error;
    if (!WriteStateSnapshot(path, snapshot, &error))
        qFatal("cannot write the snapshot fixture: %s", qPrintable(error));
    return path;
}

} // namespace

// Replay invokes these two by name: a tutorial starts from the recording's
// first state, and the self-test asks whether the window still matches it.
class ReplayStateSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void restoringPutsBackStereoTabModeAndSelectTool()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        StateSnapshot initial;
        initial.stereoModeIndex = 1;
        initial.controlPanelTabIndex = 1;
        // Edit mode is expected to come back as AppMode 1, and View as 0, as the cross-window test
        // checks further down.
        initial.mode = QStringLiteral("edit");
        initial.armedTool = QStringLiteral("select.polyline");
        QVERIFY(panel->CurrentTabIndex() != 1);
        // The tab index is checked to differ from 1 beforehand, so the restore has to change it.
        QVERIFY(Restore(window.get(), WriteSnapshot(dir, QStringLiteral("0.json"), initial)));

        QCOMPARE(panel->CurrentTabIndex(), 1);
        QCOMPARE(Named<QComboBox>(window.get(), "rendering.stereo-mode")->currentIndex(), 1);
        QCOMPARE(window->Viewer()->GlWidget()->GetStereoMode(), 1);
        QCOMPARE(window->Viewer()->GlWidget()->AppMode(), 1);
        QVERIFY(Find(window.get(), "select.polyline")->isChecked());
        QVERIFY(!Find(window.get(), "select.any")->isChecked());

        // What the window holds now is what a recorder would capture.
        StateSnapshot captured;
        // The restored window is captured again, so restoring and recording agree on every field
        // set above.
        window->BuildPhase1SessionSnapshot(captured, 0);
        QCOMPARE(captured.mode, QStringLiteral("edit"));
        QCOMPARE(captured.armedTool, QStringLiteral("select.polyline"));
        QCOMPARE(captured.controlPanelTabIndex, 1);
        QCOMPARE(captured.stereoModeIndex, 1);

        // A recording that started with no tool armed starts so again: no
        // select tool, and not the drawing tool that edit mode arms.
        initial.armedTool.clear();
        QVERIFY(Restore(window.get(), WriteSnapshot(dir, QStringLiteral("0.json"), initial)));
        window->BuildPhase1SessionSnapshot(captured, 0);
        QCOMPARE(captured.armedTool, QString());
        QCOMPARE(captured.mode, QStringLiteral("edit"));
        // Emptying armedTool must also leave the polyline drawing tool unarmed even in edit mode.
        QVERIFY(!window->Viewer()->GlWidget()->DrawingTool()->IsArmed());
    }

    // Whatever one window captures, a second window over the same project
    // brings back from the snapshot, from any state of its own: the
    // self-test compares the first event against all of it.
    void aSecondWindowRestoresEverythingTheFirstCaptured()
    {
        QTemporaryDir dir;
        StateSnapshot recorded;
        QString projectFile;
        {
            const auto window = MakeWindow();
            QVERIFY(MakeProjectWithLines(*window, dir.path()));
            projectFile = window->findChild<ProjectDocument*>()->ProjectFilePath();
            window->findChild<ControlPanel*>()->SetCurrentTabIndex(1);
            window->Tools().SetSelectKind(2);
            // Selects position 1 of the bundle's lines, which the second window later checks
            // against SelectedPosition.
            window->Editing().SetGeometrySelection(kBundleLines, 1);
            window->BuildPhase1SessionSnapshot(recorded, 0);
        }
        // Edit mode comes from the fixture, which draws its lines in Edit mode.
        QCOMPARE(recorded.mode, QStringLiteral("edit"));
        QCOMPARE(recorded.selectedCloudId, QString::fromStdString(kBundleLines));
        const QString path = WriteSnapshot(dir, QStringLiteral("0.json"), recorded);

        const auto window = MakeWindow();
        QVERIFY(window->Projects().OpenProjectAtPath(projectFile, false));
        // The second window is somewhere else: another view, another
        // selection, the select tool put away, back in View mode.
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        viewport->GetCamera().Orbit(0.3, 0.1);
        // The second window is moved away on purpose (another camera, position 0, no select tool),
        // so each recorded field has to be restored rather than happen to match.
        window->Editing().SetGeometrySelection(kBundleLines, 0);
        window->Tools().DisarmSelectTool();
        QVERIFY(Restore(window.get(), path));

        StateSnapshot restored;
        window->BuildPhase1SessionSnapshot(restored, 0);
        // The diff stops at the first differing field and gives its path and both values for the
        // failure message.
        const SnapshotDiff diff = DiffStateSnapshots(recorded, restored);
        QVERIFY2(diff.equal, qPrintable(QStringLiteral("%1: recorded %2, restored %3")
                                            .arg(diff.fieldPath, diff.recordedValue, diff.observedValue)));
        QCOMPARE(viewport->AppMode(), 1);
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        double position[3];
        viewport->GetCamera().GetPosition(position[0], position[1], position[2]);
        // Only the x coordinate of the camera position is compared directly; the diff above
        // already covers the rest.
        QCOMPARE(position[0], recorded.camera.position[0]);

        // And back to View mode when that is where the recording began.
        recorded.mode = QStringLiteral("view");
        // The same snapshot with only its mode changed must take the viewport back to AppMode 0
        // while keeping the polyline select tool.
        QVERIFY(Restore(window.get(), WriteSnapshot(dir, QStringLiteral("0.json"), recorded)));
        QCOMPARE(viewport->AppMode(), 0);
        QVERIFY(Find(window.get(), "select.polyline")->isChecked());
    }

    void restoringLeavesWhatTheSnapshotDoesNotName()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        panel->SetCurrentTabIndex(2);
        StateSnapshot initial;
        // A tab index of -1 leaves the current tab alone, so tab 2 must survive the restore.
        initial.controlPanelTabIndex = -1;
        initial.mode = QStringLiteral("view");
        initial.armedTool = QStringLiteral("draw.fence");
        // The expected warning is consumed here, and the test fails if it is not emitted.
        QTest::ignoreMessage(QtWarningMsg,
                             "[tutorial] initial state names an armed tool this build cannot restore: 'draw.fence'");
        QVERIFY(Restore(window.get(), WriteSnapshot(dir, QStringLiteral("0.json"), initial)));
        QCOMPARE(panel->CurrentTabIndex(), 2);
        QCOMPARE(window->Viewer()->GlWidget()->AppMode(), 0);
        // An armed tool that cannot be restored leaves select.any as it was, and draw.fence stays
        // unchecked.
        QVERIFY(Find(window.get(), "select.any")->isChecked());
        QVERIFY(!Find(window.get(), "draw.fence")->isChecked());
    }

    void restoringFromAMissingFileOnlyWarns()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        const int tab = panel->CurrentTabIndex();
        const QString missing = dir.filePath(QStringLiteral("none.json"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[tutorial\\] no initial state to restore from '%1': .+ — "
                                                               "playing back from defaults$")
                                                    .arg(QRegularExpression::escape(missing))));
        // The slot is still found and called, yet with no file it changes neither the tab nor the
        // tool.
        QVERIFY(Restore(window.get(), missing));
        QCOMPARE(panel->CurrentTabIndex(), tab);
        QVERIFY(Find(window.get(), "select.any")->isChecked());
    }

    void comparingAnswersMatchTheFirstDifferenceOrNothing()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        StateSnapshot now;
        // Captured at event 7; the empty case uses the same index, so it differs only by having no
        // camera or geometry.
        window->BuildPhase1SessionSnapshot(now, 7);
        QVERIFY(now.camera.IsSet());
        QVERIFY(now.geometry.present);

        StateSnapshot movedCamera = now;
        movedCamera.camera.position[0] += 1.0;
        StateSnapshot movedVertex = now;
        // Replacing the geometry digest must be reported as vertex movement.
        movedVertex.geometry.sha256 = QString(64, QLatin1Char('0'));
        StateSnapshot morePolylines = now;
        morePolylines.geometry.polylines = 3;
        StateSnapshot empty;
        empty.eventIndex = 7;

        struct Case {
            const char* name;
            QString path;
            QString answer;
        };
        // The missing file and the snapshot with neither camera nor geometry both give an empty
        // answer, which differs from "match".
        const Case cases[] = {
            {"missing file", dir.filePath(QStringLiteral("none.json")), QString()},
            {"neither camera nor geometry", WriteSnapshot(dir, QStringLiteral("empty.json"), empty), QString()},
            {"same state", WriteSnapshot(dir, QStringLiteral("same.json"), now), QStringLiteral("match")},
            {"vertex digest", WriteSnapshot(dir, QStringLiteral("vertex.json"), movedVertex),
             QStringLiteral("a vertex moved by more than 1 mm")},
            {"geometry count", WriteSnapshot(dir, QStringLiteral("count.json"), morePolylines),
             QStringLiteral("geometry.polylines (recorded 3, now 0)")},
            {"camera", WriteSnapshot(dir, QStringLiteral("camera.json"), movedCamera),
             QStringLiteral("camera.position[0] (recorded %1, now %2)")
                 .arg(QString::number(movedCamera.camera.position[0], 'g', 17),
                      QString::number(now.camera.position[0], 'g', 17))},
        };
        for (const Case& c : cases)
            QVERIFY2(Compare(window.get(), c.path) == c.answer,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), Compare(window.get(), c.path))));
    }
};

KORVANE_TEST(ReplayStateSlotsTest)

#include "ReplayStateSlotsTest.moc"
