#include "support/TestRegistry.h"

#include "mainwindow/export/ExportOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace korvane::test {

namespace {

std::vector<LayerDefinition> Catalog()
{
    return {{QStringLiteral("Roads"), 2, 1, QColor(255, 0, 0)},
            {QStringLiteral("Buildings"), 4, 2, QColor(0, 255, 0)},
            {QStringLiteral("Trees"), 1, 3, QColor(0, 0, 255)}};
}

// The dialog and the controls the cases use.
struct Options {
    ExportOptionsDialog dialog;

    Options(const std::vector<LayerDefinition>& catalog, const std::set<int>& hidden, bool modeAndKinds,
            UsedLayersFunction used = {})
        : dialog(nullptr, catalog, hidden, modeAndKinds, QStringLiteral("Export"), std::move(used))
    {
    }

    QCheckBox* Box(const char* name) { return dialog.findChild<QCheckBox*>(QString::fromLatin1(name)); }
    // The layer rows' boxes, in catalog order (they have no text and no name).
    QList<QCheckBox*> Rows()
    {
        QList<QCheckBox*> rows;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->objectName().isEmpty() && box->text().isEmpty())
                rows << box;
        }
        return rows;
    }
    bool OkEnabled()
    {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
    }
    QString Warning()
    {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().endsWith(QStringLiteral("nothing to export.")))
                return label->isVisibleTo(&dialog) ? label->text() : QString();
        }
        return QStringLiteral("<no warning label>");
    }
};

} // namespace

class ExportOptionsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void okFollowsKindsAndLayers()
    {
        Options all(Catalog(), {}, true);
        QVERIFY(all.OkEnabled());
        QCOMPARE(all.Warning(), QString());
        for (const char* kind : {"export-shape.kind-points", "export-shape.kind-polylines", "export-shape.kind-polygons"})
            all.Box(kind)->setChecked(false);
        QVERIFY(!all.OkEnabled());
        QCOMPARE(all.Warning(), QStringLiteral("No geometry type selected — nothing to export."));
        all.Box("export-shape.kind-polygons")->setChecked(true);
        QVERIFY(all.OkEnabled());

        // Every layer hidden in the left panel: nothing visible to export.
        Options hidden(Catalog(), {1, 2, 3}, true);
        QVERIFY(!hidden.OkEnabled());
        QCOMPARE(hidden.Warning(), QStringLiteral("No layers selected — nothing to export."));

        // No catalog: no rows, "all" checked, and never anything to export.
        Options empty({}, {}, false);
        QVERIFY(empty.Rows().isEmpty());
        QVERIFY(empty.Box("export-shape.export-all-layers")->isChecked());
        QVERIFY(!empty.OkEnabled());
        empty.Box("export-shape.export-visible-layers")->setChecked(false);
        QVERIFY(!empty.OkEnabled());
    }

    void customSelectionStartsFromThePanelAndKeepsAllInStep()
    {
        Options options(Catalog(), {2}, true);
        auto* toggle = options.dialog.findChild<QToolButton*>(QStringLiteral("export-shape.layers-toggle"));
        QCOMPARE(toggle->text(), QStringLiteral("Layers: visible in the left panel"));
        QWidget* panel = options.Box("export-shape.export-all-layers")->parentWidget();
        QVERIFY(!panel->isEnabled());
        options.Box("export-shape.export-visible-layers")->setChecked(false);
        QVERIFY(panel->isEnabled());
        QCOMPARE(toggle->text(), QStringLiteral("Layers: custom selection"));

        const QList<QCheckBox*> rows = options.Rows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0]->isChecked());
        QVERIFY(!rows[1]->isChecked());
        QVERIFY(!options.Box("export-shape.export-all-layers")->isChecked());
        rows[1]->setChecked(true);
        QVERIFY(options.Box("export-shape.export-all-layers")->isChecked());
        rows[0]->setChecked(false);
        QVERIFY(!options.Box("export-shape.export-all-layers")->isChecked());

        const ExportOptions chosen = options.dialog.Options();
        QCOMPARE(chosen.excludedLayers, (std::unordered_set<int>{1}));
        QVERIFY(chosen.split);
    }

    void visibleLayersReturnTheHiddenSetWhateverTheRowsShow()
    {
        Options options(Catalog(), {3}, false);
        options.Rows()[0]->setChecked(false);
        const ExportOptions chosen = options.dialog.Options();
        QCOMPARE(chosen.excludedLayers, (std::unordered_set<int>{3}));
        QVERIFY(!chosen.split);
        QVERIFY(chosen.kinds[0] && chosen.kinds[1] && chosen.kinds[2]);
        QVERIFY(!options.dialog.findChild<QRadioButton*>());
    }

    // Layers hidden in the left panel stay out of an export of the visible
    // layers; the dialog names them where it is seen even with the layer
    // section folded, and includes them when asked to.
    void hiddenLayersAreNamedAndIncludedOnRequest_data()
    {
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<bool>("onlyUsed");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("okWithoutThem");
        QTest::newRow("one hidden") << QList<int>{1} << false << false
                                    << "Layers hidden in the left panel are left out: 1 — Roads." << true;
        QTest::newRow("all hidden") << QList<int>{1, 2, 3} << false << false
                                    << "Layers hidden in the left panel are left out: 1 — Roads, 2 — Buildings, "
                                       "3 — Trees."
                                    << false;
        QTest::newRow("an unused hidden layer") << QList<int>{2} << true << false << QString() << true;
        QTest::newRow("a custom selection") << QList<int>{2} << false << true << QString() << true;
        QTest::newRow("nothing hidden") << QList<int>{} << false << false << QString() << true;
    }
    void hiddenLayersAreNamedAndIncludedOnRequest()
    {
        QFETCH(QList<int>, hidden);
        QFETCH(bool, onlyUsed);
        QFETCH(bool, custom);
        QFETCH(QString, note);
        QFETCH(bool, okWithoutThem);
        const std::set<int> hiddenSet(hidden.begin(), hidden.end());
        UsedLayersFunction used;
        if (onlyUsed)
            used = [] { return std::unordered_set<int>{1, 3}; };
        Options options(Catalog(), hiddenSet, !onlyUsed, used);
        if (onlyUsed)
            options.Box("export-shape.only-used-layers")->setChecked(true);
        if (custom)
            options.Box("export-shape.export-visible-layers")->setChecked(false);

        auto* shownNote = options.dialog.findChild<QLabel*>(QStringLiteral("export-shape.hidden-layers-note"));
        QCheckBox* include = options.Box("export-shape.include-hidden-layers");
        QVERIFY(shownNote && include);
        QCOMPARE(shownNote->isVisibleTo(&options.dialog), !note.isEmpty());
        QCOMPARE(include->isVisibleTo(&options.dialog), !note.isEmpty());
        QCOMPARE(options.OkEnabled(), okWithoutThem);
        if (note.isEmpty())
            return;
        QCOMPARE(shownNote->text(), note);
        QVERIFY(!include->isChecked());
        QCOMPARE(options.dialog.Options().excludedLayers, std::unordered_set<int>(hidden.begin(), hidden.end()));

        include->setChecked(true);
        QVERIFY(options.OkEnabled());
        QVERIFY(options.dialog.Options().excludedLayers.empty());
    }

    void aLongListOfHiddenLayersIsCounted()
    {
        std::vector<LayerDefinition> catalog;
        std::set<int> hidden;
        for (int code = 1; code <= 9; ++code) {
            catalog.push_back({QStringLiteral("L%1").arg(code), 2, code, QColor(10, 20, 30)});
            hidden.insert(code);
        }
        Options options(catalog, hidden, true);
        QCOMPARE(options.dialog.findChild<QLabel*>(QStringLiteral("export-shape.hidden-layers-note"))->text(),
                 QStringLiteral("Layers hidden in the left panel are left out: 1 — L1, 2 — L2, 3 — L3, 4 — L4, "
                                "5 — L5, 6 — L6 and 3 more."));
    }

    void usedLayersAreComputedOnceAndFilterTheBulkChange()
    {
        int calls = 0;
        Options options(Catalog(), {}, false, [&calls] {
            ++calls;
            return std::unordered_set<int>{1, 3};
        });
        QCheckBox* onlyUsed = options.Box("export-shape.only-used-layers");
        QVERIFY(onlyUsed);
        options.Box("export-shape.export-visible-layers")->setChecked(false);
        onlyUsed->setChecked(true);
        onlyUsed->setChecked(false);
        onlyUsed->setChecked(true);
        QCOMPARE(calls, 1);

        const QList<QCheckBox*> rows = options.Rows();
        QVERIFY(!rows[1]->parentWidget()->isVisibleTo(&options.dialog));
        options.Box("export-shape.export-all-layers")->setChecked(false);
        QVERIFY(!rows[0]->isChecked());
        QVERIFY(rows[1]->isChecked()); // hidden row keeps its state
        QVERIFY(!rows[2]->isChecked());
        QVERIFY(!options.OkEnabled());
        QCOMPARE(options.Warning(), QStringLiteral("No layers selected — nothing to export."));
    }
};

KORVANE_TEST(ExportOptionsDialogTest)

} // namespace korvane::test

#include "ExportOptionsDialogTest.moc"
