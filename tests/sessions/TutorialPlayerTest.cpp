/*
 * Tests the tutorial replay player and the disposable copies it plays on. The copy tests build a
 * recorded bundle and a fake project folder in a QTemporaryDir with TutorialBundle::Write. They
 * then load it through TutorialPlayer or MakeDisposableCopies and check which files are copied,
 * which are shared by link and which stay untouched. Other tests cover the step-delay and
 * drag-mask helpers, keeping the previous bundle after a failed load, manual and timed stepping
 * with captions and skipped steps, and the input shield around the player's controls. The player's
 * lifetime decides when the copies are deleted, and ScopedEnv changes the process environment only
 * within its scope.
 */
#include "TutorialBundles.h"
#include "sessions/DisposableCopies.h"
#include "sessions/TutorialPlayer.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnv
{
public:
    // Saves the old value and whether the variable was set before overwriting it, so the
    // destructor can put things back. Only the name pointer is kept, so the string must outlive
    // the object; the string literal used below does.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_Name(name)
        , m_Old(qgetenv(name))
        , m_Had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // m_Had is needed because qgetenv returns an empty array both for an unset variable and
        // for one set to empty; restoring an empty value would leave a variable that was never
        // there.
        if (m_Had)
            qputenv(m_Name, m_Old);
        else
            qunsetenv(m_Name);
    }

private:
    const char* m_Name;
    QByteArray m_Old;
    bool m_Had;
};

// Builds a mouse event with only its type and button set; every other field keeps its default,
// which is all the drag mask and the step labels read in these tests.
SessionEvent Mouse(SessionEventType type, const QString& button)
{
    SessionEvent event;
    event.type = type;
    event.button = button;
    return event;
}

} // namespace

// QtTest runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TutorialPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin down the delay rules. Outside a drag the gap is divided by speed with a floor
    // of 150 ms divided by speed: 150/4 gives 37. That floor never drops below 16, so at speed 16
    // we get 16 and not 9. The result is capped at 3000 ms, even for 1/1e-12. Inside a drag the
    // raw gap is used with no floor. Negative gaps count as zero, and a speed of zero or below
    // plays at 1.
    void stepDelays_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<int>("delay");
        QTest::newRow("speed 1, gap 40") << qint64(40) << 1.0 << false << 150;
        QTest::newRow("inside a drag") << qint64(40) << 1.0 << true << 40;
        QTest::newRow("long gap capped") << qint64(10000) << 2.0 << false << 3000;
        QTest::newRow("half speed") << qint64(1000) << 0.5 << false << 2000;
        QTest::newRow("speed 4, no gap") << qint64(0) << 4.0 << false << 37;
        QTest::newRow("speed 16, no gap") << qint64(0) << 16.0 << false << 16;
        QTest::newRow("negative gap") << qint64(-500) << 1.0 << false << 150;
        QTest::newRow("negative gap in a drag") << qint64(-500) << 1.0 << true << 0;
        QTest::newRow("speed 0 plays at 1") << qint64(400) << 0.0 << false << 400;
        QTest::newRow("negative speed plays at 1") << qint64(40) << -2.0 << false << 150;
        QTest::newRow("huge gap") << qint64(1) << 1e-12 << false << 3000;
    }

    void stepDelays()
    {
        QFETCH(qint64, gap);
        QFETCH(double, speed);
        QFETCH(bool, drag);
        QFETCH(int, delay);
        QCOMPARE(TutorialStepDelayMs(gap, speed, drag), delay);
    }

    void dragMaskCoversThePressUpToItsRelease()
    {
        // Every event starts as a plain action, so only the four mouse events written below can
        // affect the mask.
        QList<SessionEvent> events(10, ActionEvent(QStringLiteral("x")));
        events[3] = Mouse(SessionEventType::MousePress, QStringLiteral("left"));
        events[5] = Mouse(SessionEventType::MouseRelease, QStringLiteral("right"));
        events[7] = Mouse(SessionEventType::MouseRelease, QStringLiteral("left"));
        events[8] = Mouse(SessionEventType::MousePress, QStringLiteral("middle"));
        // The left press at 3 opens the drag and marks events 4 to 7, up to and including the left
        // release. The right release at 5 does not end it. The middle press at 8 has no release,
        // so events 8 and 9 stay unmarked, and the press itself is never marked.
        QCOMPARE(ComputeDragMask(events), QByteArray::fromHex("00000000010101010000"));
    }

    void loadingCopiesWhatReplayCouldChange()
    {
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        // A project folder with the bundle being played inside it.
        const QString project = root + QStringLiteral("/project");
        QVERIFY(QDir().mkpath(project + QStringLiteral("/sub")));
        QVERIFY(WriteBytes(project + QStringLiteral("/road.kvp"), "{}"));
        QVERIFY(WriteBytes(project + QStringLiteral("/sub/lines.shp"), "shp"));
        QVERIFY(WriteBytes(project + QStringLiteral("/CLOUD.LAZ"), "laz"));
        const QString bundleRoot = project + QStringLiteral("/session-1.kvsession");

        TutorialBundle bundle;
        bundle.manifest.projectPath = project + QStringLiteral("/road.kvp");
        // Four tracked files are recorded: the project file and a shapefile in a subfolder, which
        // get copies, an upper-case .LAZ cloud, and gone.kvp, which does not exist on disk. The
        // bundle itself sits inside the project folder, so copying that folder must leave it out.
        bundle.manifest.fixtures = {{project + QStringLiteral("/road.kvp"), QStringLiteral("a"), 2},
                                    {project + QStringLiteral("/CLOUD.LAZ"), QStringLiteral("b"), 3},
                                    {project + QStringLiteral("/sub/lines.shp"), QStringLiteral("c"), 3},
                                    {root + QStringLiteral("/gone.kvp"), QStringLiteral("d"), 1}};
        SessionEvent opened;
        opened.type = SessionEventType::Project;
        opened.name = QStringLiteral("opened:") + project + QStringLiteral("/road.kvp");
        SessionEvent added = opened;
        added.name = QStringLiteral("cloud-added:") + project + QStringLiteral("/CLOUD.LAZ");
        bundle.events = {opened, added};
        // The last snapshot index, 2, decides the final snapshot name checked below:
        // evt-0002.json.
        bundle.snapshots = {0, 2};
        QVERIFY(bundle.Write(bundleRoot));
        // These extra files are added after Write. extra.csv must turn up in the player's fixtures
        // copy. The snapshot road.kvp has content different from the live "{}", so ProjectPath can
        // be shown to read the snapshot.
        QVERIFY(QDir().mkpath(bundleRoot + QStringLiteral("/fixtures")));
        QVERIFY(WriteBytes(bundleRoot + QStringLiteral("/fixtures/extra.csv"), "x"));
        QVERIFY(QDir().mkpath(bundleRoot + QStringLiteral("/project-snapshot")));
        QVERIFY(WriteBytes(bundleRoot + QStringLiteral("/project-snapshot/road.kvp"), "{\"copy\":1}"));

        // Held in a unique_ptr so the test can destroy the player midway and check that its copies
        // go with it.
        auto player = std::make_unique<TutorialPlayer>();
        QString error;
        QVERIFY2(player->LoadBundle(bundleRoot, &error), qPrintable(error));
        QCOMPARE(player->Title(), QStringLiteral("session-1.kvsession"));
        const QString copies = player->FixturesDir();
        QVERIFY(!copies.startsWith(project));
        QVERIFY(QFileInfo::exists(copies + QStringLiteral("/extra.csv")));
        // Both tracked files of one folder share the copy numbered 0; the
        // bundle inside that folder is not copied.
        QCOMPARE(player->Fixtures()[0].absolutePath, copies + QStringLiteral("/dir0/road.kvp"));
        // The cloud and the missing gone.kvp keep their recorded paths rather than being mapped
        // into the copy.
        QCOMPARE(player->Fixtures()[1].absolutePath, project + QStringLiteral("/CLOUD.LAZ"));
        QCOMPARE(player->Fixtures()[2].absolutePath, copies + QStringLiteral("/dir1/lines.shp"));
        QCOMPARE(player->Fixtures()[3].absolutePath, root + QStringLiteral("/gone.kvp"));
        QCOMPARE(player->Fixtures()[0].sha256, QStringLiteral("a"));
        QVERIFY(QFileInfo::exists(copies + QStringLiteral("/dir0/sub/lines.shp")));
        QVERIFY(!QFileInfo::exists(copies + QStringLiteral("/dir0/session-1.kvsession")));
        // Event names that embed a copied path are rewritten to point at the copy. The cloud-added
        // event names the uncopied cloud, so it stays as recorded.
        QCOMPARE(player->Events()[0].name, QStringLiteral("opened:") + copies + QStringLiteral("/dir0/road.kvp"));
        QCOMPARE(player->Events()[1].name, added.name);
        QVERIFY(!player->ProjectPath().startsWith(project));
        QCOMPARE(ReadBytes(player->ProjectPath()), QByteArray("{\"copy\":1}"));
        QCOMPARE(QFileInfo(player->FinalSnapshotPath()).fileName(), QStringLiteral("evt-0002.json"));

        // Taken before reset, because the player that knows the path is gone afterwards.
        const QString projectCopy = QFileInfo(player->ProjectPath()).absolutePath();
        player.reset();
        // Destroying the player deletes both the fixtures copy and the project copy.
        QVERIFY(!QFileInfo::exists(copies));
        QVERIFY(!QFileInfo::exists(projectCopy));
    }

    // A seek reloads the bundle, so its copies must cost what replay can
    // change, not the size of the clouds beside the project. Whatever the
    // replay then writes, rebuilds or replaces in the copy, the originals
    // keep every byte.
    void largeDataIsSharedAndTheOriginalsStayWhole()
    {
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        const QString project = root + QStringLiteral("/project");
        const QString octree = project + QStringLiteral("/scan.laz_octree");
        QVERIFY(QDir().mkpath(octree));
        // Three of these files are what a replay edits: the project, the shapefile and the octree
        // metadata. The rest are bulk point and image data that the test expects to be shared
        // rather than duplicated.
        const QMap<QString, QByteArray> originals = {
            {QStringLiteral("road.kvp"), "{\"files\":[]}"},
            {QStringLiteral("lines.shp"), "shape records"},
            {QStringLiteral("scan.laz"), "compressed points"},
            {QStringLiteral("ortho.tif"), "tiled image"},
            {QStringLiteral("scan.laz_octree/octree.bin"), "node points"},
            {QStringLiteral("scan.laz_octree/hierarchy.bin"), "node tree"},
            {QStringLiteral("scan.laz_octree/metadata.json"), "{}"},
        };
        for (auto it = originals.begin(); it != originals.end(); ++it)
            QVERIFY(WriteBytes(project + QLatin1Char('/') + it.key(), it.value()));
        const QString bundleRoot = project + QStringLiteral("/session-1.kvsession");
        TutorialBundle bundle;
        bundle.manifest.fixtures = {{project + QStringLiteral("/road.kvp"), QStringLiteral("a"), 2}};
        // Only road.kvp is tracked, yet the test expects its whole folder to appear in the copy.
        QVERIFY(bundle.Write(bundleRoot));

        TutorialPlayer player;
        QString error;
        QVERIFY2(player.LoadBundle(bundleRoot, &error), qPrintable(error));
        const QString copy = QFileInfo(player.Fixtures()[0].absolutePath).absolutePath();
        QVERIFY(!copy.startsWith(project));
        // Uses the error_code overload, so a missing file on either side gives false instead of
        // throwing. equivalent is true only when both paths name the same file on disk, as with a
        // hard link.
        const auto shared = [&](const QString& name) {
            std::error_code ignored;
            return std::filesystem::equivalent((project + QLatin1Char('/') + name).toStdString(),
                                               (copy + QLatin1Char('/') + name).toStdString(), ignored);
        };
        for (const QString name : {QStringLiteral("scan.laz"), QStringLiteral("ortho.tif"),
                                   QStringLiteral("scan.laz_octree/octree.bin"), QStringLiteral("scan.laz_octree/hierarchy.bin")})
            QVERIFY2(shared(name), qPrintable(name));
        // These must be real copies with equal bytes: a linked file edited in place would change
        // the original too.
        for (const QString name : {QStringLiteral("road.kvp"), QStringLiteral("lines.shp"), QStringLiteral("scan.laz_octree/metadata.json")}) {
            QVERIFY2(!shared(name), qPrintable(name));
            QCOMPARE(ReadBytes(copy + QLatin1Char('/') + name), originals.value(name));
        }

        // What a replay does to the copy: a project save, an in-place record
        // rewrite, an octree rebuild and a re-imported cloud renamed over the old.
        QSaveFile save(copy + QStringLiteral("/road.kvp"));
        // QSaveFile writes to a temporary file and renames it over the target on commit, so the
        // copy's road.kvp becomes a new file.
        QVERIFY(save.open(QIODevice::WriteOnly));
        save.write("{\"files\":[1]}");
        QVERIFY(save.commit());
        QFile shp(copy + QStringLiteral("/lines.shp"));
        // ReadWrite opens without truncating, so "SHAPE" overwrites the first five bytes in place.
        // Had lines.shp been linked, the original would now read "SHAPE records".
        QVERIFY(shp.open(QIODevice::ReadWrite));
        shp.write("SHAPE");
        shp.close();
        // Removing the copied octree folder only drops the copy's directory entries. Files linked
        // to the originals keep their data under the project's names.
        QVERIFY(QDir(copy + QStringLiteral("/scan.laz_octree")).removeRecursively());
        QVERIFY(QDir().mkpath(copy + QStringLiteral("/scan.laz_octree")));
        QVERIFY(WriteBytes(copy + QStringLiteral("/scan.laz_octree/octree.bin"), "rebuilt"));
        QVERIFY(WriteBytes(copy + QStringLiteral("/scan.tmp.las"), "imported"));
        // A remove and then a rename replaces the copy's scan.laz entry and leaves the shared
        // original alone.
        QVERIFY(QFile::remove(copy + QStringLiteral("/scan.laz")));
        QVERIFY(QFile::rename(copy + QStringLiteral("/scan.tmp.las"), copy + QStringLiteral("/scan.laz")));

        // Every original, linked or copied, must still hold its first bytes after all four kinds
        // of change.
        for (auto it = originals.begin(); it != originals.end(); ++it)
            QCOMPARE(ReadBytes(project + QLatin1Char('/') + it.key()), it.value());
    }

    // The snapshot holds only the project's own files as they were when the
    // recording started; what the project names by relative path comes from
    // its folder, large data linked. A path seen on the copy stands for the
    // recorded one.
    void theProjectCopyFindsWhatTheProjectNamesByRelativePath()
    {
        QTemporaryDir temp;
        const QString project = MakeTempDir(temp) + QStringLiteral("/project");
        const QMap<QString, QByteArray> live = {
            {QStringLiteral("road.kvp"), "{\"saved\":\"later\"}"},
            {QStringLiteral("drawn.shp"), "made after the start"},
            {QStringLiteral("scan.las"), "points"},
            {QStringLiteral("ortho.tif"), "image"},
            {QStringLiteral("scan_octree/octree.bin"), "node points"},
            {QStringLiteral("vectors/roads.shp"), "roads"},
            {QStringLiteral("old.kvsession/manifest.json"), "{}"},
            // The running program's locks: a copy holding them would look
            // open in that program.
            {QStringLiteral("road.kvp.lock"), "4242\nkorvane\nsurvey-pc\n"},
            {QStringLiteral("vectors/roads.kvp.lock"), "4242\nkorvane\nsurvey-pc\n"},
        };
        for (auto it = live.begin(); it != live.end(); ++it) {
            QVERIFY(QDir().mkpath(QFileInfo(project + QLatin1Char('/') + it.key()).absolutePath()));
            QVERIFY(WriteBytes(project + QLatin1Char('/') + it.key(), it.value()));
        }
        // Gives the bundle's folder layout, here the project snapshot folder, from the bundle
        // root.
        const SessionBundlePaths paths(project + QStringLiteral("/session-1.kvsession"));
        TutorialBundle bundle;
        bundle.manifest.projectPath = project + QStringLiteral("/road.kvp");
        QVERIFY(bundle.Write(paths.Root()));
        QVERIFY(QDir().mkpath(paths.ProjectSnapshotDir()));
        // The snapshot holds the start-of-recording save, while the live road.kvp holds a later
        // one. The copy must show the former.
        QVERIFY(WriteBytes(paths.ProjectSnapshotDir() + QStringLiteral("/road.kvp"), "{\"saved\":\"at start\"}"));

        DisposableCopies copies;
        QString error;
        // Called directly with an empty second argument, so only the project copy is exercised,
        // without a TutorialPlayer.
        QVERIFY2(MakeDisposableCopies(paths, {}, bundle.manifest.projectPath, copies, &error), qPrintable(error));
        QVERIFY(copies.HasProjectCopy());
        const QString copy = QFileInfo(copies.projectPath).absolutePath();
        QVERIFY(!copy.startsWith(project));
        QCOMPARE(ReadBytes(copies.projectPath), QByteArray("{\"saved\":\"at start\"}"));
        // Files the project refers to come from the live folder with their current bytes, and
        // scan.las is checked to be the same file on disk.
        for (const QString name : {QStringLiteral("scan.las"), QStringLiteral("ortho.tif"),
                                   QStringLiteral("scan_octree/octree.bin"), QStringLiteral("vectors/roads.shp")})
            QCOMPARE(ReadBytes(copy + QLatin1Char('/') + name), live.value(name));
        std::error_code ignored;
        QVERIFY(std::filesystem::equivalent((project + QStringLiteral("/scan.las")).toStdString(),
                                            (copy + QStringLiteral("/scan.las")).toStdString(), ignored));
        // Left out of the copy: a file created after the recording started, the running program's
        // lock files and any bundle folder, this one or an older one.
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/drawn.shp")));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/road.kvp.lock")));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/vectors/roads.kvp.lock")));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/old.kvsession")));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/session-1.kvsession")));

        // RecordedPath maps a path inside the copy back to the recorded original, including the
        // project file itself. A path outside the copy comes back unchanged.
        QCOMPARE(copies.RecordedPath(copies.projectPath), bundle.manifest.projectPath);
        QCOMPARE(copies.RecordedPath(copy + QStringLiteral("/scan.las")), project + QStringLiteral("/scan.las"));
        QCOMPARE(copies.RecordedPath(QStringLiteral("/elsewhere/scan.las")), QStringLiteral("/elsewhere/scan.las"));
    }

    // Playing on the originals would let a replayed save change them for
    // good: a copy that cannot be made refuses the bundle instead.
    void aCopyThatCannotBeMadeRefusesTheBundle_data()
    {
        // Each row names a folder whose copy must fail: the bundle's fixtures folder, a tracked
        // file's folder outside the bundle, or the project snapshot.
        QTest::addColumn<QString>("folder");
        QTest::newRow("bundle fixtures") << QStringLiteral("fixtures");
        QTest::newRow("tracked file") << QStringLiteral("tracked");
        QTest::newRow("project snapshot") << QStringLiteral("project-snapshot");
    }

    void aCopyThatCannotBeMadeRefusesTheBundle()
    {
        QFETCH(QString, folder);
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        const QString bundleRoot = root + QStringLiteral("/b.kvsession");
        TutorialBundle bundle;
        bundle.events = {ActionEvent(QStringLiteral("act.a"))};
        QString named = bundleRoot + QLatin1Char('/') + folder;
        // A tracked file needs a real folder outside the bundle, recorded as a fixture. The other
        // two rows only set a project path and fill the named folder inside the bundle after
        // Write.
        if (folder == QLatin1String("tracked")) {
            named = root + QStringLiteral("/tracked");
            QVERIFY(QDir().mkpath(named));
            QVERIFY(WriteBytes(named + QStringLiteral("/p.kvp"), "{}"));
            bundle.manifest.fixtures = {{named + QStringLiteral("/p.kvp"), QStringLiteral("a"), 2}};
        } else {
            bundle.manifest.projectPath = root + QStringLiteral("/p.kvp");
        }
        QVERIFY(bundle.Write(bundleRoot));
        if (folder != QLatin1String("tracked")) {
            QVERIFY(QDir().mkpath(named));
            QVERIFY(WriteBytes(named + QStringLiteral("/p.kvp"), "{}"));
        }

        TutorialPlayer player;
        QString error;
        {
            // A temporary folder cannot be made inside a plain file, not even by root.
            QVERIFY(WriteBytes(root + QStringLiteral("/plain-file"), "x"));
            // On Unix, QDir::tempPath follows TMPDIR, so pointing it at a plain file makes every
            // temporary copy folder fail to be created. The variable is restored when this block
            // ends.
            const ScopedEnv noTemp("TMPDIR", (root + QStringLiteral("/plain-file")).toLocal8Bit());
            QVERIFY(!player.LoadBundle(bundleRoot, &error));
        }
        // The error must name the folder that could not be copied, in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(named)), qPrintable(error));
        // Nothing is loaded after the refusal: no steps and no project path, since this player had
        // no earlier bundle.
        QCOMPARE(player.StepCount(), 0);
        QVERIFY(player.ProjectPath().isEmpty());
        // With TMPDIR restored, the same bundle loads, which shows that only the copy step caused
        // the refusal.
        QVERIFY(player.LoadBundle(bundleRoot, &error));
        QCOMPARE(player.StepCount(), 1);
    }

    void unreadableBundlesKeepThePlayer()
    {
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        TutorialBundle bundle;
        bundle.manifest.title = QStringLiteral("First");
        bundle.events = {ActionEvent(QStringLiteral("act.a"))};
        QVERIFY(bundle.Write(root + QStringLiteral("/good")));
        QVERIFY(bundle.Write(root + QStringLiteral("/bad-events")));
        // This bundle is written correctly and then its events file is replaced with text that
        // does not parse as JSON.
        QVERIFY(WriteBytes(root + QStringLiteral("/bad-events/events.jsonl"), "{not json\n"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/empty")));

        TutorialPlayer player;
        QString error;
        QVERIFY(player.LoadBundle(root + QStringLiteral("/good"), &error));
        for (const char* name : {"/bad-events", "/empty"}) {
            // Cleared on each round so the non-empty check belongs to this failed load and not the
            // one before.
            error.clear();
            QVERIFY(!player.LoadBundle(root + QLatin1String(name), &error));
            QVERIFY(!error.isEmpty());
            // A failed load must leave the earlier bundle's title and step count in place.
            QCOMPARE(player.Title(), QStringLiteral("First"));
            QCOMPARE(player.StepCount(), 1);
        }
    }

    void stepsReplayWithCaptionsAndSkipFailures()
    {
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        TutorialBundle bundle;
        bundle.events = {ActionEvent(QStringLiteral("act.a"), 1000), ActionEvent(QStringLiteral("act.gone"), 1010),
                         ActionEvent(QStringLiteral("act.b"), 1020)};
        SessionEvent widget;
        widget.type = SessionEventType::WidgetSet;
        widget.objectName = QStringLiteral("panel.width");
        SessionEvent dialog;
        dialog.type = SessionEventType::Dialog;
        dialog.objectName = QStringLiteral("about");
        dialog.result = QStringLiteral("accepted");
        // Comment keys are one-based: key 1 captions act.a at index 0, and key 3 captions act.b at
        // index 2.
        bundle.comments = {{1, QStringLiteral("Open the menu")}, {3, QStringLiteral("Done")}};
        QVERIFY(bundle.Write(root + QStringLiteral("/b")));
        TutorialBundle labels = bundle;
        labels.events << widget << dialog << Mouse(SessionEventType::MousePress, QStringLiteral("left"));
        QVERIFY(labels.Write(root + QStringLiteral("/labels")));

        TutorialPlayer labelled;
        QVERIFY(labelled.LoadBundle(root + QStringLiteral("/labels"), nullptr));
        // An action's label adds its caption after a dash. A widget-set label shows the object
        // name, a dialog label shows its result in brackets, and a mouse event shows only its
        // type.
        QCOMPARE(labelled.StepLabels(), (QStringList{QStringLiteral("action: act.a — Open the menu"),
                                                     QStringLiteral("action: act.gone"),
                                                     QStringLiteral("action: act.b — Done"),
                                                     QStringLiteral("widget-set: panel.width"),
                                                     QStringLiteral("dialog: about (accepted)"),
                                                     QStringLiteral("mouse-press")}));

        FakeTutorialWindow window;
        // Parented to the window, so the window deletes the player and its spies stay valid for
        // the whole test.
        auto* player = new TutorialPlayer(&window);
        QVERIFY(player->LoadBundle(root + QStringLiteral("/b"), nullptr));
        player->SetMainWindow(&window);
        QSignalSpy captions(player, &TutorialPlayer::captionChanged);
        QSignalSpy progress(player, &TutorialPlayer::progressChanged);
        QSignalSpy skipped(player, &TutorialPlayer::stepSkipped);
        QSignalSpy finished(player, &TutorialPlayer::finished);

        player->Step();
        QCOMPARE(window.calls, QStringList{QStringLiteral("trigger act.a")});
        QCOMPARE(captions.takeFirst().at(0).toString(), QStringLiteral("Open the menu"));
        // The warning must be registered before the step that logs it. QtTest fails the test if a
        // registered message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[tutorial\\] step 1 skipped: Action 'act.gone'")));
        player->Step();
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped[0].at(0).toInt(), 1);
        // A skipped step emits stepSkipped with its zero-based index and shows a fallback caption.
        // Progress still advances, here to 2 of 3.
        QCOMPARE(captions.takeFirst().at(0).toString(), QStringLiteral("This step couldn't be shown — continuing."));
        QCOMPARE(progress.last(), (QVariantList{2, 3}));
        player->Step();
        QCOMPARE(player->CurrentIndex(), 3);
        // Reaching the end by manual steps does not emit finished.
        QCOMPARE(finished.size(), 0);
        // A Step or Play past the last step does nothing: playback stays stopped and progress
        // keeps its three emissions, one per real step.
        player->Step();
        player->Play();
        QVERIFY(!player->IsPlaying());
        QCOMPARE(progress.size(), 3);

        // Timed playback ends with one finished.
        FakeTutorialWindow timedWindow;
        TutorialPlayer timed;
        QVERIFY(timed.LoadBundle(root + QStringLiteral("/b"), nullptr));
        timed.SetMainWindow(&timedWindow);
        // At speed 16 the 10 ms gaps between the three actions turn into short timer delays, so
        // playback should finish well within the 2000 ms wait.
        timed.SetSpeed(16);
        QSignalSpy timedFinished(&timed, &TutorialPlayer::finished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[tutorial\\] step 1 skipped")));
        timed.Play();
        QVERIFY(timed.IsPlaying());
        QVERIFY(timedFinished.wait(2000));
        QCOMPARE(timedFinished.size(), 1);
        QVERIFY(!timed.IsPlaying());
        // Only the two known actions reach the window, and finished fires exactly once.
        QCOMPARE(timedWindow.calls, (QStringList{QStringLiteral("trigger act.a"), QStringLiteral("trigger act.b")}));
    }

    void pauseStopsAndPlayResumes()
    {
        QTemporaryDir temp;
        const QString root = MakeTempDir(temp);
        TutorialBundle bundle;
        // The 100000 ms gap is capped at 3000 ms by the delay rules, so the second step cannot
        // fire during the 50 ms wait below.
        bundle.events = {ActionEvent(QStringLiteral("act.a"), 0), ActionEvent(QStringLiteral("act.b"), 100000)};
        QVERIFY(bundle.Write(root));
        FakeTutorialWindow window;
        TutorialPlayer player;
        QVERIFY(player.LoadBundle(root, nullptr));
        player.SetMainWindow(&window);
        // A negative speed is not kept: Speed reads back as 1.0.
        player.SetSpeed(-1);
        QCOMPARE(player.Speed(), 1.0);
        player.Play();
        // QTRY_COMPARE polls until Play's first step has run, which shows that the first step
        // plays on a timer and not inside Play itself.
        QTRY_COMPARE(player.CurrentIndex(), 1);
        player.Pause();
        QVERIFY(!player.IsPlaying());
        QTest::qWait(50);
        QCOMPARE(player.CurrentIndex(), 1);
        // Step still advances by hand while paused.
        player.Step();
        QCOMPARE(player.CurrentIndex(), 2);

        TutorialPlayer empty;
        TutorialBundle none;
        QVERIFY(none.Write(root + QStringLiteral("/none")));
        QVERIFY(empty.LoadBundle(root + QStringLiteral("/none"), nullptr));
        // With no events, neither Play nor Step starts playback or moves the index.
        empty.Play();
        empty.Step();
        QVERIFY(!empty.IsPlaying());
        QCOMPARE(empty.CurrentIndex(), 0);
    }

    void theShieldLetsInputReachOnlyTheControls()
    {
        QWidget window;
        window.resize(400, 300);
        auto* outside = new QPushButton(QStringLiteral("outside"), &window);
        outside->setGeometry(10, 10, 100, 30);
        auto* controls = new QWidget(&window);
        controls->setGeometry(200, 10, 150, 200);
        auto* inside = new QPushButton(QStringLiteral("inside"), controls);
        inside->setGeometry(10, 10, 100, 30);
        auto* edit = new QLineEdit(controls);
        edit->setGeometry(10, 60, 100, 30);
        auto* field = new QLineEdit(&window);
        field->setGeometry(10, 60, 100, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy outsideClicks(outside, &QPushButton::clicked);
        QSignalSpy insideClicks(inside, &QPushButton::clicked);

        TutorialPlayer player;
        // The shield is in place as soon as the player exists.
        QTest::mouseClick(inside, Qt::LeftButton);
        QCOMPARE(insideClicks.size(), 0); // no controls yet: everything is swallowed
        // From here on, only the controls widget and its children receive user input.
        player.SetControlsWidget(controls);
        QTest::mouseClick(outside, Qt::LeftButton);
        QTest::mouseClick(inside, Qt::LeftButton);
        QCOMPARE(outsideClicks.size(), 0);
        QCOMPARE(insideClicks.size(), 1);

        // Events the replay sends are not the user's: they pass.
        outside->click();
        QCOMPARE(outsideClicks.size(), 1);

        // The dock's edge is grown by 4 pixels.
        auto* near = new QPushButton(QStringLiteral("near"), &window);
        near->setGeometry(190, 100, 10, 10);
        near->show();
        QSignalSpy nearClicks(near, &QPushButton::clicked);
        // A local x of 2 is window x 192, outside the 4 px margin. A local x of 7 is window x 197,
        // inside it.
        QTest::mouseClick(near, Qt::LeftButton, {}, QPoint(2, 5)); // 8 px left of the dock
        QCOMPARE(nearClicks.size(), 0);
        QTest::mouseClick(near, Qt::LeftButton, {}, QPoint(7, 5)); // 3 px left of the dock
        QCOMPARE(nearClicks.size(), 1);

        window.activateWindow();
        // Keys are filtered the same way: a field outside the controls stays empty, and one inside
        // takes the typed text.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("ab"));
        QCOMPARE(field->text(), QString());
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
    }

    // A modal dialog that a replayed step opens can be answered only by the
    // user: the shield must let the input reach it.
    void theShieldLetsInputReachAnOpenModalDialog()
    {
        QWidget window;
        window.resize(400, 300);
        auto* controls = new QWidget(&window);
        controls->setGeometry(300, 0, 100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TutorialPlayer player;
        player.SetControlsWidget(controls);

        // The dialog sits over the window's top-left, well away from the controls at x 300, so
        // input reaches it only through the modal exception.
        QDialog dialog(&window);
        dialog.setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(&dialog);
        auto* answer = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* name = new QLineEdit(&dialog);
        layout->addWidget(name);
        layout->addWidget(answer);
        connect(answer, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.move(window.mapToGlobal(QPoint(0, 0)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // This makes sure the dialog really is the active modal widget before input is sent, so a
        // pass cannot come from some other path.
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        dialog.activateWindow();
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QStringLiteral("x"));
        QTest::mouseClick(answer, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// The class is defined in this .cpp with Q_OBJECT, so the moc output included at the end of the
// file is needed to build it.
KORVANE_TEST(TutorialPlayerTest)

#include "TutorialPlayerTest.moc"
