#include "TutorialBundles.h"
#include "sessions/TutorialControlsDock.h"
#include "sessions/TutorialPlaybackSession.h"
#include "sessions/TutorialPlayer.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Makes fake tutorial windows and counts the escapes each one gets.
struct WindowMaker {
    int made = 0;
    int escapes = 0;
    QString verdict = QStringLiteral("match");

    TutorialPlaybackSession::TutorialWindowFactory Factory()
    {
        return [this] {
            ++made;
            auto* window = new FakeTutorialWindow;
            window->verdict = verdict;
            TutorialWindow host;
            host.window = window;
            host.escape = [this] { ++escapes; };
            return host;
        };
    }
};

FakeTutorialWindow* Fake(TutorialPlaybackSession& session)
{
    return static_cast<FakeTutorialWindow*>(session.Window());
}

QString WriteThreeSteps(const QString& root, const QString& projectPath = {})
{
    TutorialBundle bundle;
    bundle.manifest.projectPath = projectPath;
    bundle.events = {ActionEvent(QStringLiteral("act.a"), 0), ActionEvent(QStringLiteral("act.b"), 1),
                     ActionEvent(QStringLiteral("act.a"), 2)};
    bundle.snapshots = {0, 3};
    return bundle.Write(root) ? root : QString();
}

} // namespace

class TutorialSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void startBuildsAWindowAndPlays()
    {
        QTemporaryDir temp;
        const QString root = WriteThreeSteps(MakeTempDir(temp) + QStringLiteral("/t.kvsession"));
        WindowMaker maker;
        TutorialPlaybackSession session(maker.Factory());
        QString error;
        QVERIFY2(session.Start(root, 16, false, &error), qPrintable(error));
        QCOMPARE(maker.made, 1);
        QCOMPARE(maker.escapes, 2);
        QVERIFY(session.Player()->IsPlaying());
        QCOMPARE(session.Player()->Speed(), 16.0);
        QCOMPARE(session.Dock()->objectName(), QStringLiteral("session-recorder-dock"));
        QCOMPARE(session.Window()->dockWidgetArea(session.Dock()), Qt::RightDockWidgetArea);
        QCOMPARE(session.Window()->windowTitle(), QStringLiteral("Korvane - Point Cloud Viewer"));
        // No project path: nothing is opened.
        QCOMPARE(Fake(session)->calls.first(), QStringLiteral("restore evt-0000.json"));
        for (const QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(top->objectName() != QLatin1String("playback-startup-indicator"));

        QVERIFY(session.Start(root, 1, true, &error));
        QCOMPARE(maker.made, 1);

        auto* verdict = session.Dock()->findChild<QLabel*>(QStringLiteral("tutorial-controls.verdict"));
        QTest::ignoreMessage(QtInfoMsg, "[tutorial] playback matches the recording");
        QTRY_VERIFY(!verdict->isHidden());
        QCOMPARE(verdict->text(), QStringLiteral("✔ Playback matches the recording."));
        QCOMPARE(Fake(session)->calls.last(), QStringLiteral("compare evt-0003.json"));
        QVERIFY(Fake(session)->calls.contains(QStringLiteral("trigger act.b")));
    }

    void aBundleThatCannotLoadFailsTheStart()
    {
        QTemporaryDir temp;
        WindowMaker maker;
        TutorialPlaybackSession session(maker.Factory());
        QString error;
        QVERIFY(!session.Start(MakeTempDir(temp) + QStringLiteral("/none.kvsession"), 1, false, &error));
        QVERIFY(error.contains(QStringLiteral("manifest.json")));
        QVERIFY(session.Window());
        QVERIFY(!session.Dock());
    }

    void theProjectOpensFromItsCopy()
    {
        QTemporaryDir temp;
        const QString folder = MakeTempDir(temp);
        const QString root = WriteThreeSteps(folder + QStringLiteral("/t.kvsession"), folder + QStringLiteral("/road.kvp"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/project-snapshot")));
        QVERIFY(WriteBytes(root + QStringLiteral("/project-snapshot/road.kvp"), "{}"));
        WindowMaker maker;
        TutorialPlaybackSession session(maker.Factory());
        QVERIFY(session.Start(root, 1, false, nullptr));
        const QString open = Fake(session)->calls.first();
        QVERIFY2(open.startsWith(QStringLiteral("open ")) && open.endsWith(QStringLiteral("/road.kvp")), qPrintable(open));
        QVERIFY(!open.contains(folder));
        session.Player()->Pause();
    }

    void seeksRebuildTheWindowAndKeepTheSpeed()
    {
        QTemporaryDir temp;
        const QString root = WriteThreeSteps(MakeTempDir(temp) + QStringLiteral("/t.kvsession"));
        WindowMaker maker;
        maker.verdict = QStringLiteral("a vertex moved by more than 1 mm");
        TutorialPlaybackSession session(maker.Factory());
        QVERIFY(session.Start(root, 1, false, nullptr));
        session.Player()->Pause();
        session.Dock()->findChild<QComboBox*>(QStringLiteral("tutorial-controls.speed"))->setCurrentIndex(2);
        QPointer<QMainWindow> first = session.Window();

        session.OnSeekRequested(2, false);
        QCOMPARE(session.Window(), first.data()); // deferred to a later turn of the loop
        QTRY_VERIFY(!first);
        QCOMPARE(maker.made, 2);
        QCOMPARE(session.Player()->CurrentIndex(), 2);
        QVERIFY(!session.Player()->IsPlaying());
        QCOMPARE(session.Player()->Speed(), 2.0);
        QCOMPARE(session.Dock()->findChild<QListWidget*>(QStringLiteral("tutorial-controls.step-list"))->currentRow(), 1);
        QVERIFY(session.Dock()->findChild<QLabel*>(QStringLiteral("tutorial-controls.verdict"))->isHidden());

        // Beyond the end: every step at once, nothing plays, no verdict.
        session.OnSeekRequested(99, true);
        QTRY_COMPARE(maker.made, 3);
        QCOMPARE(session.Player()->CurrentIndex(), 3);
        QVERIFY(!session.Player()->IsPlaying());
        QTest::qWait(20);
        QVERIFY(!Fake(session)->calls.contains(QStringLiteral("compare evt-0003.json")));

        // A differing end is shown in red and playback starts over when looping.
        session.OnSeekRequested(2, true);
        QTRY_COMPARE(maker.made, 4);
        auto* verdict = session.Dock()->findChild<QLabel*>(QStringLiteral("tutorial-controls.verdict"));
        QTest::ignoreMessage(QtInfoMsg,
                             "[tutorial] playback differs from the recording: a vertex moved by more than 1 mm");
        QTRY_VERIFY(!verdict->isHidden());
        QCOMPARE(verdict->text(), QStringLiteral("✘ Playback differs from the recording: a vertex moved by more than 1 mm"));
    }
};

KORVANE_TEST(TutorialSessionTest)

#include "TutorialSessionTest.moc"
