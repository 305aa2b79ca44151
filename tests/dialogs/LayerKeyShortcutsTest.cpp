/*
 * Tests LayerKeyShortcuts, which keeps ten F-key slots of layer code and name in QSettings under
 * layerKeys/Fn/code and layerKeys/Fn/name. It also tests its Resolve check against a LayerTable,
 * and the dialog that edits the slots with one combo per key. The store reads stored rows over
 * built-in defaults, and the dialog writes each choice straight through the store. Every case gets
 * its own IsolatedSettings file, so stored values never leak between cases or into the user's
 * settings.
 */
#include "dialogs/LayerKeyShortcutsDialog.h"
#include "editing/LayerKeyShortcuts.h"

#include "project/LayerTable.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <stdexcept>

using namespace korvane;

namespace {

// Settings in a file of their own, so every case starts empty.
struct IsolatedSettings {
    // Declared before settings so the folder exists when the QSettings file is created, and is
    // removed only after the settings are destroyed.
    QTemporaryDir dir;
    QSettings settings{dir.path() + QStringLiteral("/keys.ini"), QSettings::IniFormat};
};

QComboBox* KeyCombo(QDialog& dialog, int key)
{
    // Object names count keys from 1 (f1..f10), while Slot() counts from 0.
    return dialog.findChild<QComboBox*>(QStringLiteral("layerkeys.f%1").arg(key));
}

} // namespace

class LayerKeyShortcutsTest : public QObject
{
    Q_OBJECT

private slots:
    void storeLoadsDefaultsAndStoredSlots()
    {
        IsolatedSettings s;
        // Seeds one valid override (F2), a non-integer code (F3), a name without a code (F4), and
        // a cleared slot whose name should be dropped (F5).
        s.settings.setValue("layerKeys/F2/code", 99);
        s.settings.setValue("layerKeys/F2/name", "Fence");
        s.settings.setValue("layerKeys/F3/code", "not a number");
        s.settings.setValue("layerKeys/F4/name", "orphan name");
        s.settings.setValue("layerKeys/F5/code", -1);
        s.settings.setValue("layerKeys/F5/name", "dropped");
        LayerKeyShortcuts store(&s.settings);
        // Slot 0 keeps its default row, 14 Constructii.
        QCOMPARE(store.Slot(0).code, 14);
        QCOMPARE(store.Slot(0).name, QStringLiteral("Constructii"));
        QCOMPARE(store.Slot(1).code, 99);
        QCOMPARE(store.Slot(1).name, QStringLiteral("Fence"));
        QCOMPARE(store.Slot(2).code, 33);  // not an integer: default row
        QCOMPARE(store.Slot(3).name, QStringLiteral("Alee"));  // no code key: default row
        // A stored -1 marks an empty slot, and the stored name is discarded.
        QCOMPARE(store.Slot(4).code, -1);
        QVERIFY(store.Slot(4).name.isEmpty());
        QCOMPARE(store.Slot(9).name, QStringLiteral("Limita"));
        // Valid slots are 0..9; slot 10 throws std::out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.Slot(10));
        // KeyLabel is zero-based, so 9 gives F10; out-of-range indexes give an empty string
        // instead of throwing.
        QCOMPARE(LayerKeyShortcuts::KeyLabel(9), QStringLiteral("F10"));
        QVERIFY(LayerKeyShortcuts::KeyLabel(10).isEmpty());
        QVERIFY(LayerKeyShortcuts::KeyLabel(-1).isEmpty());
        QCOMPARE(LayerKeyShortcuts::SettingsKey(3, "code"), QStringLiteral("layerKeys/F4/code"));

        // SetSlot returns false for indexes outside 0..9.
        QVERIFY(!store.SetSlot(10, {5, "x"}));
        QVERIFY(!store.SetSlot(-1, {5, "x"}));
        // Clearing slot 6 writes code -1 under F7 and an empty name, whatever name was passed.
        QVERIFY(store.SetSlot(6, {-1, "kept?"}));
        QCOMPARE(s.settings.value("layerKeys/F7/code").toInt(), -1);
        QCOMPARE(s.settings.value("layerKeys/F7/name").toString(), QString());
    }

    void resolveTellsWhatAKeyWouldDo()
    {
        LayerTable table;
        table.Assign({{"Tree", 1, 16, QColor(Qt::green)}, {"Road", 2, 8, QColor(Qt::gray)}});
        // The next cases pass this value with and without the 0x0100 bit; the case without the bit
        // is the one treated as filter off.
        const std::uint16_t polylineFilter = 0x0100 | 2;
        // Status 0 covers an empty slot, a null table and a code missing from the table.
        QCOMPARE(LayerKeyShortcuts::Resolve({-1, {}}, &table, -1, 0).status, 0);
        QCOMPARE(LayerKeyShortcuts::Resolve({16, "Tree"}, nullptr, -1, 0).status, 0);
        QCOMPARE(LayerKeyShortcuts::Resolve({77, "Gone"}, &table, -1, 0).status, 0);
        // Status 1 when the slot's code equals the current layer code.
        QCOMPARE(LayerKeyShortcuts::Resolve({16, "Tree"}, &table, 16, polylineFilter).status, 1);
        // Tree (type 1) against a different current layer gives 2 while the filter is on, and 3
        // once the bit is dropped.
        QCOMPARE(LayerKeyShortcuts::Resolve({16, "Tree"}, &table, 8, polylineFilter).status, 2);
        QCOMPARE(LayerKeyShortcuts::Resolve({16, "Tree"}, &table, 8, 2).status, 3);  // filter off
        // Road has type 2, which matches the filter's low value, so it resolves to 3 and returns
        // its LayerTable row.
        const LayerKeyResolution road = LayerKeyShortcuts::Resolve({8, "Road"}, &table, 16, polylineFilter);
        QCOMPARE(road.status, 3);
        QCOMPARE(road.layer->name, QStringLiteral("Road"));
    }

    void dialogWithoutAProjectShowsStaleAssignments()
    {
        IsolatedSettings s;
        LayerKeyShortcuts store(&s.settings);
        // An empty layer list stands for having no project; each combo then holds "(none)" plus
        // the slot's stored entry, marked as not in this project.
        LayerKeyShortcutsDialog dialog(&store, {});
        QCOMPARE(dialog.objectName(), QStringLiteral("layerkeys.dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Layers Key Shortcuts"));
        QVERIFY(dialog.isModal());
        QVERIFY(KeyCombo(dialog, 10));
        QVERIFY(!KeyCombo(dialog, 11));
        QCOMPARE(dialog.findChildren<QComboBox*>().size(), 10);
        QComboBox* f1 = KeyCombo(dialog, 1);
        QCOMPARE(f1->count(), 2);
        QCOMPARE(f1->itemText(0), QStringLiteral("(none)"));
        QCOMPARE(f1->currentText(), QStringLiteral("14 — Constructii (not in this project)"));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("layerkeys.restore-defaults")));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("layerkeys.close")));
    }

    void choicesAreStoredAtOnce()
    {
        IsolatedSettings s;
        LayerKeyShortcuts store(&s.settings);
        std::vector<LayerKeyChoice> layers{{14, "Constructii", Qt::red}, {40, "Hedge", Qt::green}};
        LayerKeyShortcutsDialog dialog(&store, layers);
        QComboBox* f1 = KeyCombo(dialog, 1);
        // "(none)" plus the two project layers; the stored 14 matches a project layer, so no stale
        // entry is added.
        QCOMPARE(f1->count(), 3);  // no stale entry: 14 is in the project
        QCOMPARE(f1->currentText(), QStringLiteral("14 — Constructii"));
        QComboBox* f2 = KeyCombo(dialog, 2);
        QCOMPARE(f2->currentText(), QStringLiteral("15 — Anexa (not in this project)"));

        // Combo items carry the layer code as item data, so findData(40) picks Hedge.
        f2->setCurrentIndex(f2->findData(40));
        // The change reaches the store and the settings file with no separate save step.
        QCOMPARE(store.Slot(1).code, 40);
        QCOMPARE(store.Slot(1).name, QStringLiteral("Hedge"));
        QCOMPARE(s.settings.value("layerKeys/F2/name").toString(), QStringLiteral("Hedge"));
        // Index 0 is "(none)", which clears the slot to -1 and an empty name.
        f1->setCurrentIndex(0);
        QCOMPARE(store.Slot(0).code, -1);
        QVERIFY(store.Slot(0).name.isEmpty());

        // Restore Defaults refills without a second write per slot.
        s.settings.remove("layerKeys");
        dialog.findChild<QPushButton*>(QStringLiteral("layerkeys.restore-defaults"))->click();
        QCOMPARE(store.Slot(1).code, 15);
        QCOMPARE(f2->currentText(), QStringLiteral("15 — Anexa (not in this project)"));
        QCOMPARE(f1->currentText(), QStringLiteral("14 — Constructii"));
        // 20 keys are ten slots times a code and a name.
        QCOMPARE(s.settings.allKeys().size(), 20);
    }
};

KORVANE_TEST(LayerKeyShortcutsTest)
#include "LayerKeyShortcutsTest.moc"
