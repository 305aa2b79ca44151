/*
 * Tests PlaySessionsPanel, which lists the recorded session bundles of a project folder, plays the
 * selected one and deletes it after checks. ScriptedPanel overrides the panel's launch, confirm
 * and warning hooks, so no process or modal box appears and each test reads the string lists it
 * fills instead. Bundles are written into a temporary project with WriteBundle and then damaged or
 * renamed to show which entries the panel lists. The deletion checks are table-driven, with {P}
 * and {L} placeholders expanded once the temporary paths exist. The last test finds the same panel
 * as the Play tab of SessionRecorderDock.
 */
#include "TutorialBundles.h"
#include "sessions/PlaySessionsPanel.h"
#include "sessions/SessionRecorderDock.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Answers the question and records what would have been shown or started.
class ScriptedPanel : public PlaySessionsPanel
{
public:
    // Value ConfirmDelete returns; tests flip it to act as a user who declines or agrees.
    bool answer = true;
    // Display names passed to ConfirmDelete, in the order they were asked.
    QStringList asked;
    // Text of each warning the panel would have shown about a deletion.
    QStringList warnings;
    // Bundle paths passed to LaunchPlayback, one per play request.
    QStringList launched;

protected:
    void LaunchPlayback(const QString& bundlePath) override { launched << bundlePath; }
    bool ConfirmDelete(const QString& displayName) override
    {
        // The name is recorded before answering, so a declined deletion can still be checked for
        // what was asked.
        asked << displayName;
        return answer;
    }
    void ShowDeleteWarning(const QString& text) override { warnings << text; }
};

// Writes a default TutorialBundle with only title and description set, both empty unless given. It
// returns Write's result so callers can wrap it in QVERIFY.
bool WriteBundle(const QString& root, const QString& title = {}, const QString& description = {})
{
    TutorialBundle bundle;
    bundle.manifest.title = title;
    bundle.manifest.description = description;
    return bundle.Write(root);
}

// Collects the row texts in display order, so a whole listing can be checked with one QCOMPARE.
QStringList Items(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class PlaySessionsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void listsTheProjectsBundles()
    {
        QTemporaryDir temp;
        const QString project = MakeTempDir(temp);
        // Only this bundle has a title and a description; the test expects the row to show the
        // title and the tooltip to show the description.
        QVERIFY(WriteBundle(project + QStringLiteral("/b.kvsession"), QStringLiteral("Second"), QStringLiteral("About it")));
        QVERIFY(WriteBundle(project + QStringLiteral("/a.kvsession")));
        QVERIFY(WriteBundle(project + QStringLiteral("/no-events.kvsession")));
        // Removing events.jsonl leaves a bundle without its log, which the expected listing leaves
        // out.
        QVERIFY(QFile::remove(project + QStringLiteral("/no-events.kvsession/events.jsonl")));
        QVERIFY(WriteBundle(project + QStringLiteral("/broken.kvsession")));
        // The manifest is overwritten with truncated JSON, so this bundle's manifest cannot be
        // read.
        QVERIFY(WriteBytes(project + QStringLiteral("/broken.kvsession/manifest.json"), "{"));
        // A plain file that carries the bundle extension.
        QVERIFY(WriteBytes(project + QStringLiteral("/file.kvsession"), "x"));
        // A complete bundle in a folder without the extension; it is also missing from the
        // expected listing.
        QVERIFY(WriteBundle(project + QStringLiteral("/other-folder")));

        ScriptedPanel panel;
        auto* list = panel.findChild<QListWidget*>(QStringLiteral("play-sessions.list"));
        auto* empty = panel.findChild<QLabel*>(QStringLiteral("play-sessions.empty-label"));
        auto* folder = panel.findChild<QLabel*>(QStringLiteral("play-sessions.folder-label"));
        auto* play = panel.findChild<QPushButton*>(QStringLiteral("play-sessions.play"));
        auto* remove = panel.findChild<QPushButton*>(QStringLiteral("play-sessions.remove"));
        panel.show();
        // Before any folder is set, the label shows only its prefix, the list is hidden and the
        // empty-state label is visible.
        QCOMPARE(folder->text(), QStringLiteral("Project folder: "));
        QVERIFY(list->isHidden());
        QCOMPARE(empty->text(), QStringLiteral("No recorded sessions found in this project."));
        QVERIFY(!empty->isHidden());

        panel.SetProjectFolder(project);
        // Of the seven entries, only a.kvsession and b.kvsession are expected; the untitled bundle
        // falls back to its folder name.
        QCOMPARE(Items(list), (QStringList{QStringLiteral("a.kvsession"), QStringLiteral("Second")}));
        // With no description, the tooltip repeats the folder name.
        QCOMPARE(list->item(0)->toolTip(), QStringLiteral("a.kvsession"));
        QCOMPARE(list->item(1)->toolTip(), QStringLiteral("About it"));
        QVERIFY(empty->isHidden());
        // Both buttons stay disabled until a row is selected.
        QVERIFY(!play->isEnabled() && !remove->isEnabled());
        // The remove button shows U+2212, the Unicode minus sign, not an ASCII hyphen.
        QCOMPARE(remove->text(), QString(QChar(0x2212)));

        list->setCurrentRow(1);
        QVERIFY(play->isEnabled() && remove->isEnabled());
        QTest::mouseClick(play, Qt::LeftButton);
        // Row 1 reads "Second" but launches b.kvsession: rows map to their folders, not to their
        // text.
        QCOMPARE(panel.launched, QStringList{project + QStringLiteral("/b.kvsession")});
        QCOMPARE(panel.BuildPlayArguments(QStringLiteral("x")), (QStringList{QStringLiteral("--play-tutorial"), QStringLiteral("x")}));
        panel.findChild<QCheckBox*>(QStringLiteral("play-sessions.loop"))->setChecked(true);
        // Checking the loop box appends --loop after the bundle path.
        QCOMPARE(panel.BuildPlayArguments(QStringLiteral("x")),
                 (QStringList{QStringLiteral("--play-tutorial"), QStringLiteral("x"), QStringLiteral("--loop")}));
    }

    // Each row gives the path to delete, the project folder and the expected error. An empty
    // message means the deletion must pass.
    void deletionChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("projectFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << QString() << QStringLiteral("{P}") << QStringLiteral("No session selected.");
        QTest::newRow("vanished") << QStringLiteral("{P}/gone.kvsession") << QStringLiteral("{P}")
                                  << QStringLiteral("Session folder no longer exists: {P}/gone.kvsession");
        // With no project folder set, the existence message is expected even though a.kvsession is
        // on disk.
        QTest::newRow("no project folder") << QStringLiteral("{P}/a.kvsession") << QString()
                                           << QStringLiteral("Session folder no longer exists: {P}/a.kvsession");
        QTest::newRow("a plain file") << QStringLiteral("{P}/file.kvsession") << QStringLiteral("{P}")
                                      << QStringLiteral("Not a session folder: {P}/file.kvsession");
        // sub/c.kvsession is a real bundle, but one level below the project it is refused.
        QTest::newRow("outside the project") << QStringLiteral("{P}/sub/c.kvsession") << QStringLiteral("{P}")
                                             << QStringLiteral("Refusing to delete a folder outside the current project: {P}/sub/c.kvsession");
        // Here the project is the subfolder and the path is its parent.
        QTest::newRow("the project itself") << QStringLiteral("{P}") << QStringLiteral("{P}/sub")
                                            << QStringLiteral("Refusing to delete a folder outside the current project: {P}");
        // A full bundle was written under d.KVSESSION, yet the upper-case extension is not
        // accepted.
        QTest::newRow("upper-case extension") << QStringLiteral("{P}/d.KVSESSION") << QStringLiteral("{P}")
                                              << QStringLiteral("Not a session folder: {P}/d.KVSESSION");
        // The folder exists and has the extension but holds no manifest.
        QTest::newRow("no manifest") << QStringLiteral("{P}/empty.kvsession") << QStringLiteral("{P}")
                                     << QStringLiteral("Not a valid session bundle: {P}/empty.kvsession");
        // The last two rows name the project through dot segments and through a symbolic link;
        // both must still count as the bundle's own project.
        QTest::newRow("through dot segments") << QStringLiteral("{P}/a.kvsession") << QStringLiteral("{P}/sub/..") << QString();
        QTest::newRow("through a link") << QStringLiteral("{P}/a.kvsession") << QStringLiteral("{L}") << QString();
    }

    void deletionChecks()
    {
        QFETCH(QString, path);
        QFETCH(QString, projectFolder);
        QFETCH(QString, message);
        QTemporaryDir temp;
        // The root is made canonical, so the link and dot-segment rows differ from {P} only by the
        // link or the dots.
        const QString root = QFileInfo(MakeTempDir(temp)).canonicalFilePath();
        const QString project = root + QStringLiteral("/p");
        QVERIFY(WriteBundle(project + QStringLiteral("/a.kvsession")));
        QVERIFY(WriteBundle(project + QStringLiteral("/sub/c.kvsession")));
        QVERIFY(WriteBundle(project + QStringLiteral("/d.KVSESSION")));
        QVERIFY(QDir().mkpath(project + QStringLiteral("/empty.kvsession")));
        QVERIFY(WriteBytes(project + QStringLiteral("/file.kvsession"), "x"));
        // root/link points at the project and stands in for {L}.
        QVERIFY(QFile::link(project, root + QStringLiteral("/link")));
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("{P}"), project).replace(QStringLiteral("{L}"), root + QStringLiteral("/link"));
        };
        PlaySessionsPanel panel;
        panel.SetProjectFolder(expand(projectFolder));
        QString error;
        // The result must be true exactly when no message is expected; error is compared either
        // way, so a passing check leaves it empty.
        QCOMPARE(panel.ValidateDeletion(expand(path), &error), message.isEmpty());
        QCOMPARE(error, expand(message));
    }

    void removingAsksFirstAndRelists()
    {
        QTemporaryDir temp;
        const QString project = MakeTempDir(temp);
        QVERIFY(WriteBundle(project + QStringLiteral("/a.kvsession"), QStringLiteral("First")));
        QVERIFY(WriteBundle(project + QStringLiteral("/b.kvsession")));
        ScriptedPanel panel;
        panel.show();
        panel.SetProjectFolder(project);
        auto* list = panel.findChild<QListWidget*>(QStringLiteral("play-sessions.list"));
        auto* remove = panel.findChild<QPushButton*>(QStringLiteral("play-sessions.remove"));

        list->setCurrentRow(0);
        // Declining leaves the folder on disk, keeps both rows and keeps the selection.
        panel.answer = false;
        QTest::mouseClick(remove, Qt::LeftButton);
        // The question uses the display title, not the folder name.
        QCOMPARE(panel.asked, QStringList{QStringLiteral("First")});
        QVERIFY(QFileInfo::exists(project + QStringLiteral("/a.kvsession")));
        QCOMPARE(list->count(), 2);
        QVERIFY(list->currentItem()->isSelected());

        panel.answer = true;
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(project + QStringLiteral("/a.kvsession")));
        QVERIFY(panel.warnings.isEmpty());
        // Accepting deletes the folder and lists the project again, this time without a warning.
        QCOMPARE(Items(list), QStringList{QStringLiteral("b.kvsession")});

        // A folder removed meanwhile is reported and drops out of the list.
        list->setCurrentRow(0);
        QVERIFY(QDir(project + QStringLiteral("/b.kvsession")).removeRecursively());
        QTest::mouseClick(remove, Qt::LeftButton);
        // The vanished folder yields the existence warning, and the relisting then drops its row.
        QCOMPARE(panel.warnings,
                 QStringList{QStringLiteral("Session folder no longer exists: %1/b.kvsession").arg(project)});
        QCOMPARE(list->count(), 0);
    }

    void theRecorderDockPlaysFromItsPlayTab()
    {
        QTemporaryDir temp;
        const QString project = MakeTempDir(temp);
        QVERIFY(WriteBundle(project + QStringLiteral("/a.kvsession"), QStringLiteral("First")));
        SessionRecorderDock dock;
        auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("session-recorder.tabs"));
        // The dock exposes its Play page as a PlaySessionsPanel under a fixed object name.
        auto* page = dock.findChild<PlaySessionsPanel*>(QStringLiteral("session-recorder.play-page"));
        QVERIFY(page);
        QCOMPARE(tabs->tabText(tabs->indexOf(page)), QStringLiteral("Play"));
        // The project folder is set on the dock, not on the page, before the dock is shown.
        dock.SetProjectFolder(project);
        dock.show();
        tabs->setCurrentWidget(page);
        auto* list = page->findChild<QListWidget*>(QStringLiteral("play-sessions.list"));
        // The list is polled with QTRY_COMPARE rather than read once, so the rows may arrive after
        // the tab becomes current.
        QTRY_COMPARE(Items(list), QStringList{QStringLiteral("First")});
    }
};

KORVANE_TEST(PlaySessionsPanelTest)

#include "PlaySessionsPanelTest.moc"
