#include "ExpectedControls.h"
#include "WindowFixture.h"

#include "core/FindObjectByName.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// The texts a language change sets again. Everything else keeps the text it
// got when the window was built, so a switch leaves e.g. "snap.plane" and the
// tool-bar tool tips in the language the window started in.
const QSet<QString> kRetranslated = {
    "menu.file", "menu.project", "menu.editing", "menu.select", "select.any", "select.point", "select.polyline",
    "select.polygon", "menu.editing.snap", "menu.editing.vectoring", "menu.editing.draw-object",
    "menu.editing.cursor-3d", "menu.editing.delete", "delete.selection", "delete.tool", "menu.editing.move",
    "move.vertex", "menu.editing.insert", "insert.vertex", "menu.view", "menu.settings", "menu.settings.language",
    "menu.file.recent-projects", "menu.help", "help.report-issue", "file.new-project", "file.open-project",
    "file.save-project", "file.close-project", "file.convert-to-octree", "file.exit", "help.about", "menu.record",
    "menu.tests", "tests.octree-boxes", "settings.appearance", "settings.layer-key-shortcuts",
    "help.check-for-updates", "project.info", "project.settings", "project.layers-data",
    "project.export-shapefile-as", "project.export-cad-as", "project.view-shape-data", "snap.2d", "snap.3d",
    "snap.line", "snap.vertex", "snap.terrain", "snap.orthophoto", "vec.auto", "vec.union", "vec.intersect",
    "object.point", "object.polyline", "object.polygon", "object.rectangle", "object.cutpolygon", "cursor.glyph.0",
    "cursor.glyph.1", "cursor.glyph.2", "cursor.glyph.3", "view.fullscreen", "control-panel-dock",
    // Docks of other parts that follow the language themselves.
    "EditedAttribsInspector", "HeightProfileDock", "dock.logs", "view.logs",
    // The MCP status line is rewritten with the language.
    "settings.mcp-status"};

// Every row shows its English text, or its Romanian one where `romanian`
// holds for it.
template <class RomanianWhere>
void ExpectTexts(MainWindow& window, RomanianWhere romanian)
{
    for (const Row& row : AllRows()) {
        QObject* object = FindControl(&window, row);
        QVERIFY2(object, row.name);
        const bool inRomanian = romanian(row);
        const char* expected = inRomanian ? row.ro : row.en;
        if (!expected)
            continue;
        const QString shown = row.toolBar ? static_cast<QAction*>(object)->toolTip() : ShownText(object);
        QVERIFY2(shown == QString::fromUtf8(expected),
                 QByteArray(row.name) + ": '" + shown.toUtf8() + "' instead of '" + expected + "'");
    }
}

bool Retranslated(const Row& row)
{
    return !row.toolBar && kRetranslated.contains(QString::fromLatin1(row.name));
}

QString StoredLanguage()
{
    return QSettings().value(QStringLiteral("language")).toString();
}

// Qt posts the language change to the windows; let it arrive.
void Switch(MainWindow& window, const char* code)
{
    window.SetInterfaceLanguage(QString::fromLatin1(code));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void Trigger(MainWindow& window, const char* action)
{
    Find(&window, action)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QString SnapRadiusValueText(MainWindow& window)
{
    // The value label is the one whose text ends in "px".
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (label->text().endsWith(QLatin1String(" px")))
            return label->text();
    }
    return QString();
}

} // namespace

class LanguageSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void englishToRomanianAndBackRetranslatesTheListedTexts()
    {
        const auto window = MakeWindow();
        Switch(*window, "ro");
        ExpectTexts(*window, Retranslated);
        QCOMPARE(StoredLanguage(), QStringLiteral("ro"));
        QVERIFY(Find(window.get(), "settings.lang-romanian")->isChecked());
        QVERIFY(!Find(window.get(), "settings.lang-english")->isChecked());
        QCOMPARE(FindObjectByName(window.get(), QStringLiteral("statusbar.ortho"))->property("text").toString(),
                 QStringLiteral("Ortho"));

        Switch(*window, "en");
        ExpectTexts(*window, [](const Row&) { return false; });
        QCOMPARE(StoredLanguage(), QStringLiteral("en"));
        QVERIFY(Find(window.get(), "settings.lang-english")->isChecked());
    }

    // The language menu goes through the same switch.
    void languageMenuSwitches()
    {
        const auto window = MakeWindow();
        Trigger(*window, "settings.lang-romanian");
        QCOMPARE(StoredLanguage(), QStringLiteral("ro"));
        QCOMPARE(Find(window.get(), "file.exit")->text(), QStringLiteral("&Ieșire"));
        Trigger(*window, "settings.lang-english");
        QCOMPARE(Find(window.get(), "file.exit")->text(), QStringLiteral("E&xit"));
    }

    void choosingTheCurrentLanguageChangesNothing()
    {
        const auto window = MakeWindow();
        QSignalSpy changed(Find(window.get(), "file.exit"), &QAction::changed);
        Switch(*window, "en");
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("language")));
    }

    // A language without a translation keeps English texts but remembers the
    // choice; a window built with it starts in English with English checked.
    void languageWithoutTranslationStaysEnglish()
    {
        {
            const auto window = MakeWindow();
            Switch(*window, "xx");
            QCOMPARE(StoredLanguage(), QStringLiteral("xx"));
            QCOMPARE(Find(window.get(), "file.exit")->text(), QStringLiteral("E&xit"));
            QVERIFY(Find(window.get(), "settings.lang-english")->isChecked());
        }
        const auto window = MakeWindow(QStringLiteral("xx"));
        QCOMPARE(Find(window.get(), "file.exit")->text(), QStringLiteral("E&xit"));
        QVERIFY(Find(window.get(), "settings.lang-english")->isChecked());
        // From there Romanian still switches.
        Switch(*window, "ro");
        QCOMPARE(Find(window.get(), "file.exit")->text(), QStringLiteral("&Ieșire"));
    }

    // Texts with a value keep it through a switch.
    void fullScreenAndSnapRadiusTextsFollowTheirState()
    {
        const auto window = MakeWindow();
        const QString radius = SnapRadiusValueText(*window);
        QVERIFY(!radius.isEmpty());
        QAction* fullScreen = Find(window.get(), "view.fullscreen");
        fullScreen->trigger();
        QCOMPARE(fullScreen->text(), QStringLiteral("Exit Full Screen"));
        Switch(*window, "ro");
        QCOMPARE(fullScreen->text(), QStringLiteral("Ieșire din ecran complet"));
        QCOMPARE(SnapRadiusValueText(*window), radius);
        fullScreen->trigger();
        QCOMPARE(fullScreen->text(), QStringLiteral("Ecran complet"));
        QVERIFY(!window->isFullScreen());
    }
};

KORVANE_TEST(LanguageSwitchTest)

#include "LanguageSwitchTest.moc"
