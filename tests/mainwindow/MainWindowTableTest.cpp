/*
 * Builds the main window and checks each named control against the expected table from AllRows.
 * For each row it checks the control's text (or tool-bar tooltip) in the build's language, whether
 * it is checkable, checked and enabled, and, for actions, its shortcut and whether the action hub
 * marks it as waiting. Three small helpers read those states from either a QAction or a button, so
 * one loop covers both kinds of control. The other tests check that each action the hub registered
 * is in the table and is bound or waiting, that no shortcut has two owners, and the order of the
 * View menu.
 */
#include "ExpectedControls.h"
#include "WindowFixture.h"

#include "mainwindow/actions/ActionHub.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QMap>
#include <QSet>
#include <QtTest>

#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// Anything that is neither a QAction nor a QAbstractButton counts as not checkable, so a row
// flagged Checkable on such a control fails.
bool IsCheckable(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isCheckable();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->isCheckable();
    return false;
}

bool IsChecked(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isChecked();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->isChecked();
    return false;
}

// Any object that is not a QAction is read through QWidget::isEnabled.
bool IsEnabled(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isEnabled();
    return static_cast<QWidget*>(object)->isEnabled();
}

// Checks every row against a window built in `language`.
void CheckRows(const QString& language)
{
    const auto window = MakeWindow(language);
    const ActionHub& hub = window->Actions();
    // Only the exact code "ro" selects the ro column; the English test passes an empty string and
    // gets the en column.
    const bool romanian = language == QLatin1String("ro");
    for (const Row& row : AllRows()) {
        // Labels each failure, for example "settings.lang-english" alone or the row name followed
        // by " in " and its tool bar name.
        const QByteArray where = QByteArray(row.name) + (row.toolBar ? QByteArray(" in ") + row.toolBar : QByteArray());
        QObject* object = FindControl(window.get(), row);
        QVERIFY2(object, where + " is missing");
        const char* expected = romanian ? row.ro : row.en;
        // Tool-bar rows are compared by tooltip, so the found object must be the tool bar's
        // QAction.
        const QString shown = row.toolBar ? static_cast<QAction*>(object)->toolTip() : ShownText(object);
        // A row with a null text for this language skips the text check but still has its flags
        // checked.
        if (expected)
            QVERIFY2(shown == QString::fromUtf8(expected),
                     where + ": '" + shown.toUtf8() + "' instead of '" + expected + "'");
        QVERIFY2(IsCheckable(object) == bool(row.flags & Checkable), where + ": checkable");
        // The language of the build is the checked one.
        const bool languageOfBuild = where == (romanian ? "settings.lang-romanian" : "settings.lang-english");
        // A tool-bar row never counts as the build's language, because its where carries the " in
        // " suffix; in the Romanian build, the settings.lang-romanian row is expected checked even
        // without its Checked flag.
        QVERIFY2(IsChecked(object) == (bool(row.flags & Checked) || languageOfBuild), where + ": checked");
        // A row flagged Waits must show disabled even when Enabled is also set.
        const bool enabled = (row.flags & Enabled) && !(row.flags & Waits);
        QVERIFY2(IsEnabled(object) == enabled, where + ": enabled");
        // Shortcut and waiting state are checked only for actions; buttons and other widgets skip
        // both.
        if (auto* action = qobject_cast<QAction*>(object)) {
            QVERIFY2(action->shortcut() == row.shortcut,
                     where + ": shortcut " + action->shortcut().toString().toUtf8());
            QVERIFY2(hub.Waits(action) == bool(row.flags & Waits), where + ": waits for a later change");
        }
    }
}

} // namespace

class MainWindowTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Registers icons once, before any window of this test is built.
    void initTestCase() { IconRegistry::Init(); }

    void everyNamedControlInEnglish() { CheckRows(QString()); }

    // Built in Romanian, every text of ours is Romanian, the menus, tool bars
    // and docks included.
    void everyNamedControlInRomanian() { CheckRows(QStringLiteral("ro")); }

    // Every action the window's tables made is in the table above and either
    // does something or is marked as waiting; no two share a key.
    void everyActionIsListedBoundAndKeyedOnce()
    {
        const auto window = MakeWindow();
        QSet<QString> listed;
        for (const Row& row : AllRows())
            listed.insert(QString::fromLatin1(row.name));
        // Each hub entry must match a table row by objectName, and must either be bound to a
        // handler or be one the hub says waits.
        for (const ActionHub::Entry& entry : window->Actions().Entries()) {
            const QString name = entry.action->objectName();
            QVERIFY2(listed.contains(name), qPrintable(name + " is not in the table"));
            QVERIFY2(entry.bound || window->Actions().Waits(entry.action), qPrintable(name + " does nothing"));
        }

        // Maps each key sequence to the first action seen with it; a second owner fails with both
        // names. It walks all child actions of the window, not only the hub's entries.
        QMap<QKeySequence, QString> owners;
        for (QAction* action : window->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(!owners.contains(key), qPrintable(key.toString() + " is both " + owners.value(key) + " and "
                                                           + action->objectName()));
                owners.insert(key, action->objectName());
            }
        }
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+Shift+R"))), QStringLiteral("tools.record-session"));
    }

    // The View menu lists every dock, then every tool bar.
    void viewMenuListsEveryDockAndToolBar()
    {
        const auto window = MakeWindow();
        QStringList texts;
        // Separators become an em dash so the boundaries between the dock group and the tool bar
        // group are part of the comparison.
        for (QAction* action : Named<QMenu>(window.get(), "menu.view")->actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(texts, (QStringList{"Enter Full Screen", "Restore Default Layout", "—", "Controls", "Viewport",
                                     "Edit Attributes", "Logs", "Height Profile", "Session Recorder", "—",
                                     "Navigation", "Rendering", "Drawing", "Select", "Snap", "Profile", "Fences",
                                     "Update"}));
    }
};

KORVANE_TEST(MainWindowTableTest)

#include "MainWindowTableTest.moc"
