#include "../converter/LasFixture.h"
#include "ExpectedControls.h"
#include "ShownTexts.h"
#include "WindowFixture.h"

#include "analysis/EdgeDetectionDock.h"
#include "panels/ControlPanel.h"
#include "mainwindow/files/FileLoading.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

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

QString StoredLanguage()
{
    return QSettings().value(QStringLiteral("language")).toString();
}

// Qt posts the language change to the windows; let it arrive, let the
// widgets made again on the way replace the old ones, and let the window paint
// once (a status-bar label offers its cut text when painted).
void Switch(MainWindow& window, const char* code)
{
    window.SetInterfaceLanguage(QString::fromLatin1(code));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.grab();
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

// The window with every dock a user can open shown: the session recorder,
// edge detection, the attribute inspector, the logs and the height profile;
// a drawing tool armed and the viewport in its own window bring the texts of
// their states.
void OpenEveryDock(MainWindow& window)
{
    window.OnRecordSession();
    QVERIFY(Named<QDockWidget>(&window, "session-recorder-dock"));
    window.SetEdgeDetectionArmed(true);
    QVERIFY(window.findChild<EdgeDetectionDock*>());
    window.SetEdgeDetectionArmed(false);
    for (const char* name : {"EditedAttribsInspector", "dock.logs", "HeightProfileDock"}) {
        auto* dock = Named<QDockWidget>(&window, name);
        QVERIFY2(dock, name);
        dock->show();
    }
    Find(&window, "object.polyline")->trigger();
    window.ViewportDock()->setFloating(true);
    QTRY_VERIFY(window.findChild<QWidget*>(QStringLiteral("viewport-floating-placeholder")));
}

QStringList Matching(const QList<ShownTextEntry>& shown, const QList<QRegularExpression>& patterns)
{
    QStringList found;
    for (const ShownTextEntry& entry : shown) {
        const QString text = WithoutAccelerators(entry.text);
        for (const QRegularExpression& pattern : patterns) {
            if (pattern.match(text).hasMatch()) {
                found << entry.where + QStringLiteral(": ") + entry.text;
                break;
            }
        }
    }
    return found;
}

// Whether a text that reads the same in both languages still holds English:
// a word of three letters or more, not an abbreviation in capitals, outside
// the texts the catalogue keeps and the names of the project's own data.
bool HoldsEnglish(QString text, const QSet<QString>& kept)
{
    text = WithoutAccelerators(text);
    if (kept.contains(text))
        return false;
    for (const char* name : {"Lines", "Areas", "site", "scan"})
        text.remove(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(name))));
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]*[a-z][A-Za-z]*\\b"));
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QString found = match.next().captured();
        if (found.size() >= 3 && !kept.contains(found))
            return true;
    }
    return false;
}

QHash<QString, QString> ByKey(const QList<ShownTextEntry>& shown)
{
    QHash<QString, QString> texts;
    for (const ShownTextEntry& entry : shown)
        texts.insert(entry.key, entry.text);
    return texts;
}

QStringList SameInBoth(const QList<ShownTextEntry>& english, const QList<ShownTextEntry>& romanian,
                       const QSet<QString>& kept)
{
    const QHash<QString, QString> before = ByKey(english);
    QStringList same;
    for (const ShownTextEntry& entry : romanian) {
        if (before.value(entry.key) == entry.text && HoldsEnglish(entry.text, kept))
            same << entry.where + QStringLiteral(": ") + entry.text;
    }
    return same;
}

// Texts of the same place that read otherwise than before the switches.
QStringList Changed(const QList<ShownTextEntry>& before, const QList<ShownTextEntry>& after)
{
    const QHash<QString, QString> now = ByKey(after);
    QStringList changed;
    for (const ShownTextEntry& entry : before) {
        const auto found = now.constFind(entry.key);
        if (found != now.cend() && *found != entry.text)
            changed << entry.where + QStringLiteral(": '") + entry.text + QStringLiteral("' became '") + *found
                           + QStringLiteral("'");
    }
    return changed;
}

void Report(const char* what, QStringList& texts)
{
    texts.removeDuplicates();
    for (const QString& text : std::as_const(texts))
        qWarning().noquote() << what << QStringLiteral(":") << text;
}

} // namespace

class LanguageSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void englishToRomanianAndBackRetranslatesEveryRow()
    {
        const auto window = MakeWindow();
        Switch(*window, "ro");
        ExpectTexts(*window, [](const Row&) { return true; });
        QCOMPARE(StoredLanguage(), QStringLiteral("ro"));
        QVERIFY(Find(window.get(), "settings.lang-romanian")->isChecked());
        QVERIFY(!Find(window.get(), "settings.lang-english")->isChecked());

        Switch(*window, "en");
        ExpectTexts(*window, [](const Row&) { return false; });
        QCOMPARE(StoredLanguage(), QStringLiteral("en"));
        QVERIFY(Find(window.get(), "settings.lang-english")->isChecked());
    }

    // After a switch no text of the window is left in English: not in its
    // menus, tool bars, status bar and control panel, nor in any dock a user
    // opens. A text is left behind when it is a source of the catalogue that
    // has its own Romanian, or when it reads the same in both languages with
    // an English word in it that the catalogue does not keep as it is (a text
    // never marked for translation). Back in English every text returns.
    void noEnglishTextIsLeftAfterASwitch()
    {
        const QString catalogue = QStringLiteral(KORVANE_RO_TS);
        const QList<QRegularExpression> english = CataloguePatterns(catalogue, CatalogueSide::Source);
        const QList<QRegularExpression> romanian = CataloguePatterns(catalogue, CatalogueSide::Translation);
        QVERIFY(english.size() > 500);
        QVERIFY(romanian.size() > 500);
        const QSet<QString> kept = KeptSources(catalogue);
        QVERIFY(kept.contains(QStringLiteral("English")));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        // A loaded cloud brings its row in the project files, its colour
        // modes and the classes' counts.
        QString error;
        const QString las = dir.filePath(QStringLiteral("scan.las"));
        QVERIFY2(WriteLasFixture(las, FixtureOptions{}, MakeRandomPoints(5000, 3), &error), qPrintable(error));
        window->AddFilesToProject({las});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        OpenEveryDock(*window);
        const QList<ShownTextEntry> inEnglish = CollectShownTexts(window.get());

        Switch(*window, "ro");
        const QList<ShownTextEntry> inRomanian = CollectShownTexts(window.get());
        QStringList left = Matching(inRomanian, english);
        left += SameInBoth(inEnglish, inRomanian, kept);
        Report("left in English", left);
        QCOMPARE(left.size(), 0);

        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anulare"));
        QProgressDialog progress;
        QVERIFY(progress.findChild<QPushButton*>()->text() == QStringLiteral("Anulare"));

        Switch(*window, "en");
        const QList<ShownTextEntry> back = CollectShownTexts(window.get());
        QStringList changed = Matching(back, romanian);
        changed += Changed(inEnglish, back);
        Report("not back in English", changed);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
                 QStringLiteral("Cancel"));
        window->ViewportDock()->setFloating(false);
    }

    // In Romanian, whose texts run longer, no label of the control panel's
    // tabs is cut without a way to read it whole: it fits, wraps onto more
    // lines, or offers its whole text as its tool tip.
    void noLabelIsCutInRomanian()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow(QStringLiteral("ro"));
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        auto* panel = window->findChild<ControlPanel*>();
        QStringList cut;
        for (int tab = 0; tab < 3; ++tab) {
            panel->SetCurrentTabIndex(tab);
            window->grab();
            for (QLabel* label : panel->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(window.get()) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
                    continue;
                const QString text = WithoutAccelerators(label->text());
                const bool fits = label->wordWrap()
                                      ? label->height() >= label->heightForWidth(label->width())
                                      : label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text);
                if (!fits && label->toolTip() != label->text())
                    cut << QStringLiteral("%1 (%2 px wide)").arg(text).arg(label->width());
            }
        }
        Report("cut", cut);
        QCOMPARE(cut.size(), 0);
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
