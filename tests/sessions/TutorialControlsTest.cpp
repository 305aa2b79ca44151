/*
 * Checks the tutorial controls dock. It covers the dock's state before a player is bound and with
 * an empty bundle, and how its buttons, step list, caption and speed box follow a TutorialPlayer.
 * Stepping back, stopping and clicking a step only emit seekRequested. It also covers the warning
 * and verdict lines and relabelling on a language change. Last is the rule ChooseScreenIndex uses
 * to pick a screen for a recorded window size. Bundles come from TutorialBundle and play against
 * FakeTutorialWindow.
 */
#include "TutorialBundles.h"
#include "sessions/TutorialControlsDock.h"
#include "sessions/TutorialPlaybackSession.h"
#include "sessions/TutorialPlayer.h"
#include "sessions/TutorialWindowFit.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Needed for the QList<ScreenArea> data column in choosingAScreen.
Q_DECLARE_METATYPE(korvane::ScreenArea)

using namespace korvane;
using namespace korvane::test;

namespace {

template <class T>
T* Child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QList<bool> Enabled(QObject* dock)
{
    QList<bool> states;
    // Always in this order, play, pause, stop, step-back, step-forward, so expected lists read the
    // same way.
    for (const char* name : {"tutorial-controls.play", "tutorial-controls.pause", "tutorial-controls.stop",
                             "tutorial-controls.step-back", "tutorial-controls.step-forward"})
        states << Child<QPushButton>(dock, name)->isEnabled();
    return states;
}

QString ThreeStepBundle(const QString& root)
{
    TutorialBundle bundle;
    bundle.manifest.title = QStringLiteral("Draw a line");
    bundle.events = {ActionEvent(QStringLiteral("act.a"), 0), ActionEvent(QStringLiteral("act.b"), 10),
                     ActionEvent(QStringLiteral("act.a"), 20)};
    // The comment is keyed by event 3, the third action, and shows on list row 2.
    bundle.comments = {{3, QStringLiteral("Last one")}};
    bundle.snapshots = {0, 3};
    return bundle.Write(root) ? root : QString();
}

// Relabels the buttons as a language switch would.
class Upper : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Only the dock's strings are upper-cased; a null result for other contexts leaves them
        // untranslated.
        return QLatin1String(context) == QLatin1String("korvane::TutorialControlsDock")
                   ? QString::fromUtf8(source).toUpper()
                   : QString();
    }
    // A QTranslator that loaded no file reports itself empty, though this one does translate.
    bool isEmpty() const override { return false; }
};

} // namespace

class TutorialControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void anUnboundOrEmptyDockOffersNothing()
    {
        TutorialControlsDock dock;
        QCOMPARE(dock.objectName(), QStringLiteral("tutorial-controls-dock"));
        // No features: the dock cannot be closed, moved or floated.
        QCOMPARE(dock.features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(Enabled(&dock), QList<bool>(5, false));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Tutorial"));
        auto* speed = Child<QComboBox>(&dock, "tutorial-controls.speed");
        QCOMPARE(speed->currentText(), QStringLiteral("1x"));
        QCOMPARE(speed->itemText(0), QStringLiteral("0.5x"));

        QTemporaryDir temp;
        TutorialBundle empty;
        QVERIFY(empty.Write(MakeTempDir(temp)));
        TutorialPlayer player;
        QVERIFY(player.LoadBundle(temp.path(), nullptr));
        dock.SetPlayer(&player);
        auto* progress = Child<QProgressBar>(&dock, "tutorial-controls.progress");
        // A bundle with no events gives a progress maximum of 0 and keeps every button disabled.
        QCOMPARE(progress->maximum(), 0);
        QCOMPARE(Enabled(&dock), QList<bool>(5, false));
        // Without a manifest title, the folder name becomes the dock title.
        QCOMPARE(dock.windowTitle(), QFileInfo(temp.path()).fileName());
    }

    void theDockFollowsThePlayerAndAsksForSeeks()
    {
        QTemporaryDir temp;
        const QString root = ThreeStepBundle(MakeTempDir(temp));
        FakeTutorialWindow window;
        // Parented to the window, which deletes it; the dock, declared after the window, is
        // destroyed first.
        auto* player = new TutorialPlayer(&window);
        QVERIFY(player->LoadBundle(root, nullptr));
        player->SetMainWindow(&window);
        player->SetSpeed(1.5);
        TutorialControlsDock dock;
        dock.SetPlayer(player);
        player->SetControlsWidget(&dock);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        QSignalSpy seeks(&dock, &TutorialControlsDock::seekRequested);
        auto* list = Child<QListWidget>(&dock, "tutorial-controls.step-list");
        auto* caption = Child<QLabel>(&dock, "tutorial-controls.caption");
        QCOMPARE(list->count(), 3);
        // Each row shows the event type and action name, then that event's comment after a dash.
        QCOMPARE(list->item(2)->text(), QStringLiteral("action: act.a — Last one"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Draw a line"));
        // A speed that none of the items carries shows "1x" and keeps playing at 1.5.
        QCOMPARE(Child<QComboBox>(&dock, "tutorial-controls.speed")->currentText(), QStringLiteral("1x"));
        QCOMPARE(player->Speed(), 1.5);
        // Before any step only play and step-forward are enabled.
        QCOMPARE(Enabled(&dock), (QList<bool>{true, false, false, false, true}));

        QTest::mouseClick(Child<QPushButton>(&dock, "tutorial-controls.step-forward"), Qt::LeftButton);
        QCOMPARE(player->CurrentIndex(), 1);
        // CurrentIndex counts steps taken, so after one step the highlighted row is 0, the step
        // just run.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(Enabled(&dock), (QList<bool>{true, false, true, true, true}));
        QTest::mouseClick(Child<QPushButton>(&dock, "tutorial-controls.step-back"), Qt::LeftButton);
        // Step-back does not move the player itself; it asks to seek to index 0 with true as the
        // second argument.
        QCOMPARE(seeks.takeFirst(), (QVariantList{0, true}));
        QTest::mouseClick(Child<QPushButton>(&dock, "tutorial-controls.stop"), Qt::LeftButton);
        QCOMPARE(seeks.takeFirst(), (QVariantList{0, false}));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // Clicking row 0 asks for index 1, the position just after that step.
        QCOMPARE(seeks.takeFirst(), (QVariantList{1, true}));

        Child<QComboBox>(&dock, "tutorial-controls.speed")->setCurrentIndex(2);
        QCOMPARE(player->Speed(), 2.0);
        player->Step();
        player->Step();
        // Stepping to the end shows the last step's comment, not "Tutorial complete.".
        QCOMPARE(caption->text(), QStringLiteral("Last one"));
        // At the end, play and step-forward are disabled while stop and step-back stay on.
        QCOMPARE(Enabled(&dock), (QList<bool>{false, false, true, true, false}));
    }

    void warningAndVerdictLines()
    {
        QTemporaryDir temp;
        const QString root = ThreeStepBundle(MakeTempDir(temp));
        TutorialPlayer player;
        QVERIFY(player.LoadBundle(root, nullptr));
        TutorialControlsDock dock;
        dock.SetPlayer(&player);
        auto* warning = Child<QLabel>(&dock, "tutorial-controls.warning");
        auto* verdict = Child<QLabel>(&dock, "tutorial-controls.verdict");
        QVERIFY(warning->isHidden());
        dock.SetViewportWarning(QStringLiteral("Viewport is 10×10"));
        dock.OnStepSkipped(0, QStringLiteral("a"));
        dock.OnStepSkipped(1, QStringLiteral("b"));
        // The viewport text and skipped-step count are joined with " · ", and the count grows with
        // each OnStepSkipped.
        QCOMPARE(warning->text(), QStringLiteral("⚠ Viewport is 10×10 · 2 step(s) didn't replay exactly"));
        QVERIFY(!warning->isHidden());
        dock.SetViewportWarning(QString());
        // Clearing the viewport text keeps the skipped count.
        QCOMPARE(warning->text(), QStringLiteral("⚠ 2 step(s) didn't replay exactly"));

        QVERIFY(verdict->isHidden());
        // "match" gives the green success line; other text is shown as the difference in red, and
        // empty text hides the line.
        dock.SetVerdict(QStringLiteral("match"));
        QCOMPARE(verdict->text(), QStringLiteral("✔ Playback matches the recording."));
        QCOMPARE(verdict->styleSheet(), QStringLiteral("color: #27ae60;"));
        dock.SetVerdict(QStringLiteral("a vertex moved by more than 1 mm"));
        QCOMPARE(verdict->text(), QStringLiteral("✘ Playback differs from the recording: a vertex moved by more than 1 mm"));
        QCOMPARE(verdict->styleSheet(), QStringLiteral("color: #c0392b;"));
        QVERIFY(!verdict->isHidden());
        dock.SetVerdict(QString());
        QVERIFY(verdict->isHidden());
    }

    void aLanguageChangeRelabelsTheButtonsAndTitle()
    {
        TutorialControlsDock dock;
        Upper upper;
        QCoreApplication::installTranslator(&upper);
        // The relabel follows a language-change event, so QTRY_COMPARE waits for it to arrive
        // instead of checking once.
        QTRY_COMPARE(Child<QPushButton>(&dock, "tutorial-controls.step-forward")->text(), QStringLiteral("STEP >"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("TUTORIAL"));
        QCoreApplication::removeTranslator(&upper);
        QTRY_COMPARE(Child<QPushButton>(&dock, "tutorial-controls.play")->text(), QStringLiteral("Play"));
    }

    void choosingAScreen_data()
    {
        // Each row gives screens with usable sizes, the recorded screen name, the window size and
        // the expected index.
        QTest::addColumn<QList<ScreenArea>>("screens");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("chosen");
        const QList<ScreenArea> two{{QStringLiteral("A"), QSize(1280, 1000)}, {QStringLiteral("B"), QSize(2560, 1400)}};
        QTest::newRow("recorded screen holds it") << two << QStringLiteral("B") << QSize(1200, 900) << 1;
        // A at 1280x1000 cannot hold 1920x1080, so B, the first that can, wins over the name.
        QTest::newRow("recorded screen too small") << two << QStringLiteral("A") << QSize(1920, 1080) << 1;
        // An unknown name, like no name, falls back to the first screen that holds the window.
        QTest::newRow("unknown name: first that holds it") << two << QStringLiteral("Z") << QSize(1200, 900) << 0;
        QTest::newRow("no name") << two << QString() << QSize(1200, 900) << 0;
        // When no screen holds the window, the tallest one is taken.
        QTest::newRow("none holds it: the tallest")
            << QList<ScreenArea>{{QStringLiteral("A"), QSize(1280, 1000)}} << QStringLiteral("A") << QSize(1920, 1080) << 0;
        // Only height decides: B is wider, yet with equal heights the first screen wins.
        QTest::newRow("equal heights: the first")
            << QList<ScreenArea>{{QStringLiteral("A"), QSize(800, 600)}, {QStringLiteral("B"), QSize(900, 600)}}
            << QString() << QSize(1920, 1080) << 0;
        // No screens gives -1.
        QTest::newRow("no screens") << QList<ScreenArea>{} << QString() << QSize(10, 10) << -1;
    }

    void choosingAScreen()
    {
        QFETCH(QList<ScreenArea>, screens);
        QFETCH(QString, name);
        QFETCH(QSize, window);
        QFETCH(int, chosen);
        QCOMPARE(ChooseScreenIndex(screens, name, window), chosen);
    }
};

KORVANE_TEST(TutorialControlsTest)

#include "TutorialControlsTest.moc"
