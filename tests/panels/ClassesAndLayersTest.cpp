/*
 * Exercises the classification, layers and control-point sections of ControlPanel from outside,
 * finding widgets by object name or dynamic property. Classification rows each cover a range of
 * codes, so a row toggle emits one ClassificationVisibilityChanged per code. Masks, palettes and
 * counts pushed in from outside change the rows silently. Layer rows come from a LayerTable passed
 * to OnLayerCatalogChanged, with their order kept in QSettings. Colour and information prompts go
 * through test::ScriptedPrompts, whose colours are handed out in turn, with an invalid colour
 * acting as a cancel.
 */
#include "panels/ControlPanel.h"
#include "panels/GcpShapeSizeWidget.h"
#include "project/ClassificationPalette.h"
#include "project/LayerTable.h"
#include "support/TestRegistry.h"

#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

using namespace korvane;

namespace {

// Class rows are named by the first code of their range, so a range row is found by its lowest
// code.
QCheckBox* ClassBox(ControlPanel& panel, int firstCode)
{
    return panel.findChild<QCheckBox*>(QStringLiteral("panel.classification.class-%1").arg(firstCode));
}

QCheckBox* ClassAll(ControlPanel& panel)
{
    return panel.findChild<QCheckBox*>(QStringLiteral("panel.classification.make-all-visible"));
}

// A label without classFirstCode reads as 0 through toInt, so also requiring classLastCode keeps
// plain labels from matching firstCode 0.
QLabel* ClassSwatch(ControlPanel& panel, int firstCode)
{
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        if (label->property("classFirstCode").toInt() == firstCode && label->property("classLastCode").isValid())
            return label;
    }
    return nullptr;
}

// The count label of a class row: the last label of the row's layout.
QLabel* CountLabel(ControlPanel& panel, int firstCode)
{
    // The row is the class check box's parent; FindDirectChildrenOnly keeps deeper labels out, and
    // the last label is taken in child order.
    QWidget* row = ClassBox(panel, firstCode)->parentWidget();
    QList<QLabel*> labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return labels.last();
}

// Codes are added out of order as 4, 8, 2, 6 and 5. Codes 5 and 6 share the name marker, so
// alphabetical order must fall back to code. The names road 10 and Road 2 test case folding and
// numeric order.
LayerTable Catalog()
{
    LayerTable table;
    table.Add({QStringLiteral("road 10"), kLayerTypePolyline, 4, QColor(Qt::red)});
    table.Add({QStringLiteral("Road 2"), kLayerTypePolyline | kLayerTypePolygon, 8, QColor(Qt::blue)});
    table.Add({QStringLiteral("building"), kLayerTypePolygon, 2, QColor(Qt::green)});
    table.Add({QStringLiteral("marker"), kLayerTypePoint, 6, QColor(0x12, 0x34, 0x56)});
    table.Add({QStringLiteral("marker"), kLayerTypePoint, 5, QColor(Qt::yellow)});
    return table;
}

QTableWidget* LayerTableOf(ControlPanel& panel)
{
    return panel.findChild<QTableWidget*>(QStringLiteral("panel.layers.table"));
}

// Column 3 holds each row's code, read from top to bottom.
QStringList CodesShown(ControlPanel& panel)
{
    QStringList codes;
    QTableWidget* table = LayerTableOf(panel);
    for (int row = 0; row < table->rowCount(); ++row)
        codes << table->item(row, 3)->text();
    return codes;
}

// Column 0 holds the current-layer radio, column 1 the visibility check box and column 2 the
// colour swatch; returns null when no row has the code.
template <typename T>
T* CellOf(ControlPanel& panel, int code, int column)
{
    QTableWidget* table = LayerTableOf(panel);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 3)->text().toInt() == code)
            return table->cellWidget(row, column)->findChild<T*>();
    }
    return nullptr;
}

// The swatch is the child carrying a layerCode property, not the cell's container widget.
QWidget* LayerSwatch(ControlPanel& panel, int code)
{
    QTableWidget* table = LayerTableOf(panel);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 3)->text().toInt() == code) {
            for (QWidget* child : table->cellWidget(row, 2)->findChildren<QWidget*>()) {
                if (child->property("layerCode").isValid())
                    return child;
            }
        }
    }
    return nullptr;
}

struct LayersFixture {
    // Members are built before this body runs, but the ordering setting is written before
    // OnLayerCatalogChanged fills the table, so rows start in code order.
    LayersFixture()
    {
        QSettings().setValue(QStringLiteral("layers/orderAlphabetically"), false);
        panel.SetPrompts(&prompts);
        panel.OnLayerCatalogChanged(&catalog);
        panel.SetCurrentLayer(8);
    }
    // Declared before the panel so both outlive it: members are destroyed in reverse order, and
    // the panel holds pointers to prompts and catalog.
    test::ScriptedPrompts prompts;
    LayerTable catalog = Catalog();
    ControlPanel panel;
};

} // namespace

// The classification and layers sections and the control-point style in the
// editing section.
class ClassesAndLayersTest : public QObject
{
    Q_OBJECT

private slots:
    void rangeRowsReportEveryCode()
    {
        ControlPanel panel;
        // Twenty-one class rows, some covering a range of codes.
        QCOMPARE(panel.findChildren<QCheckBox*>(QRegularExpression("^panel\\.classification\\.class-")).size(), 21);
        QSignalSpy visibility(&panel, &ControlPanel::ClassificationVisibilityChanged);
        // Row 19 covers codes 19 to 63, so unchecking it emits 45 signals, lowest code first.
        ClassBox(panel, 19)->setChecked(false);
        QCOMPARE(visibility.count(), 45);
        QCOMPARE(visibility.first().at(0).value<std::uint8_t>(), std::uint8_t(19));
        QCOMPARE(visibility.last().at(0).value<std::uint8_t>(), std::uint8_t(63));
        QVERIFY(!ClassAll(panel)->isChecked());
        // Code 40 lies inside 19 to 63.
        QVERIFY(!panel.GetClassificationMask().test(40));

        // The last row checked again checks "Make all visible" without its toggle.
        visibility.clear();
        // Only the row's 45 codes are emitted, not the 256 that toggling "Make all visible" itself
        // emits below.
        ClassBox(panel, 19)->setChecked(true);
        QCOMPARE(visibility.count(), 45);
        QVERIFY(ClassAll(panel)->isChecked());
        QVERIFY(panel.GetClassificationMask().all());

        // Unchecking "Make all visible" hides every visible code once.
        visibility.clear();
        ClassAll(panel)->setChecked(false);
        // Every one of the 256 codes is emitted, each once.
        QCOMPARE(visibility.count(), 256);
        QVERIFY(panel.GetClassificationMask().none());
        // Row 64 covers codes 64 to 255, as the colour test shows.
        QVERIFY(!ClassBox(panel, 64)->isChecked());
        QVERIFY(!ClassAll(panel)->isChecked());
    }

    void masksAndPalettesArriveSilently()
    {
        ControlPanel panel;
        QSignalSpy visibility(&panel, &ControlPanel::ClassificationVisibilityChanged);
        QSignalSpy colour(&panel, &ControlPanel::ClassificationColorChanged);
        std::bitset<256> mask;
        mask.set();
        mask.reset(40);
        // Only code 40 is hidden: row 19, whose range holds it, unchecks, while row 18 stays
        // checked.
        panel.ApplyClassificationMask(mask);
        QVERIFY(!ClassBox(panel, 19)->isChecked());
        QVERIFY(ClassBox(panel, 18)->isChecked());
        QVERIFY(!ClassAll(panel)->isChecked());
        // The mask comes back bit for bit, so the other 44 codes of 19 to 63 stay set although
        // their row is unchecked.
        QCOMPARE(panel.GetClassificationMask(), mask);
        mask.set();
        panel.ApplyClassificationMask(mask);
        QVERIFY(ClassAll(panel)->isChecked());

        ClassificationPalette palette = DefaultClassificationPalette();
        // Swatches show their colour through the Window palette role.
        QCOMPARE(ClassSwatch(panel, 2)->palette().color(QPalette::Window), palette[2]);
        palette[2] = QColor(1, 2, 3);
        panel.ApplyClassificationPalette(palette.data());
        QCOMPARE(ClassSwatch(panel, 2)->palette().color(QPalette::Window), QColor(1, 2, 3));
        // Neither the mask nor the palette emits anything.
        QCOMPARE(visibility.count(), 0);
        QCOMPARE(colour.count(), 0);
    }

    void countsAndTheSilentHidingOfEmptyClasses_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("text");
        // Three significant digits with an M suffix: 123456789 gives 123M, 12345678 gives 12.3M
        // and 1234567 gives 1.23M.
        QTest::newRow("hundreds of millions") << quint64(123456789) << "123M";
        QTest::newRow("tens of millions") << quint64(12345678) << "12.3M";
        QTest::newRow("millions") << quint64(1234567) << "1.23M";
        QTest::newRow("none") << quint64(0) << "0";
    }
    void countsAndTheSilentHidingOfEmptyClasses()
    {
        QFETCH(quint64, count);
        QFETCH(QString, text);
        ControlPanel panel;
        QSignalSpy visibility(&panel, &ControlPanel::ClassificationVisibilityChanged);
        std::uint64_t counts[256] = {};
        // Every other code holds one point, so only code 2 can be empty.
        std::fill(std::begin(counts), std::end(counts), 1);
        counts[2] = count;
        // With true, a zero count unchecks row 2 and clears its bit, and "Make all visible"
        // follows, all without signals.
        panel.SetClassificationCounts(counts, true);
        QCOMPARE(CountLabel(panel, 2)->text(), text);
        QCOMPARE(ClassBox(panel, 2)->isChecked(), count != 0);
        QCOMPARE(panel.GetClassificationMask().test(2), count != 0);
        QCOMPARE(ClassAll(panel)->isChecked(), count != 0);
        QCOMPARE(visibility.count(), 0);

        // Without counts every label empties and no row changes.
        panel.SetClassificationCounts(counts, false);
        QCOMPARE(CountLabel(panel, 2)->text(), QString());
        QCOMPARE(CountLabel(panel, 64)->text(), QString());
    }

    // A classified survey loads first and hides the classes it lacks; a scan
    // without classes added next must show, while what the user hid stays
    // hidden.
    void emptyClassesShowAgainWhenALaterCloudFillsThem()
    {
        ControlPanel panel;
        QSignalSpy visibility(&panel, &ControlPanel::ClassificationVisibilityChanged);
        std::uint64_t survey[256] = {};
        survey[2] = 9000;
        survey[5] = 300;
        // Only codes 2 and 5 have points, so rows 0 and 64 and the other empty rows are hidden.
        panel.SetClassificationCounts(survey, true);
        QVERIFY(!ClassBox(panel, 0)->isChecked());
        QVERIFY(!ClassBox(panel, 64)->isChecked());

        // The user hides an empty class and a filled one.
        ClassBox(panel, 1)->click();
        QVERIFY(ClassBox(panel, 1)->isChecked());
        // Row 1 was hidden as empty, so the click above showed it; this click hides it again, now
        // by the user's choice.
        ClassBox(panel, 1)->click();
        ClassBox(panel, 5)->click();
        QCOMPARE(visibility.count(), 3); // code 1 shown and hidden again, code 5 hidden
        visibility.clear();

        std::uint64_t both[256] = {};
        std::copy(std::begin(survey), std::end(survey), std::begin(both));
        both[0] = 13700;
        both[1] = 10;
        both[64] = 7;
        // Codes 0, 1 and 64 gain points. Rows 0 and 64 were hidden only for being empty, so they
        // show again, while 1 and 5, hidden by the user, stay hidden.
        panel.SetClassificationCounts(both, true);
        QVERIFY(ClassBox(panel, 0)->isChecked());
        QVERIFY(panel.GetClassificationMask().test(0));
        QVERIFY(ClassBox(panel, 64)->isChecked());
        // Hidden: the 15 empty named codes, the empty reserved range, 1 and 5.
        QCOMPARE(panel.GetClassificationMask().count(), size_t(256 - 15 - 45 - 2));
        QVERIFY(!ClassBox(panel, 1)->isChecked());
        QVERIFY(!ClassBox(panel, 5)->isChecked());
        QVERIFY(!ClassAll(panel)->isChecked());
        QCOMPARE(visibility.count(), 0);

        // The counts of a project opened with its own mask start afresh: a
        // class its file hides is the user's choice.
        std::bitset<256> saved;
        saved.set().reset(0);
        // The survey counts then find code 0 already hidden by the file and hide 64 as empty; the
        // counts for both bring back 64 but not 0.
        panel.ApplyClassificationMask(saved);
        panel.SetClassificationCounts(survey, true);
        panel.SetClassificationCounts(both, true);
        QVERIFY(!ClassBox(panel, 0)->isChecked());
        QVERIFY(ClassBox(panel, 64)->isChecked());

        // Once every row is shown again, so is "Make all visible".
        std::uint64_t everything[256];
        std::fill(std::begin(everything), std::end(everything), 1);
        // A full mask first, so no row counts as hidden by choice.
        panel.ApplyClassificationMask(std::bitset<256>().set());
        // The survey empties every code but 2 and 5, which unchecks "Make all visible".
        panel.SetClassificationCounts(survey, true);
        QVERIFY(!ClassAll(panel)->isChecked());
        // With every code filled, each row hidden as empty returns and "Make all visible" checks
        // again.
        panel.SetClassificationCounts(everything, true);
        QVERIFY(ClassAll(panel)->isChecked());
        QVERIFY(panel.GetClassificationMask().all());
        QCOMPARE(visibility.count(), 0);
    }

    void classSwatchesPickColoursForTheirRange()
    {
        ControlPanel panel;
        test::ScriptedPrompts prompts;
        panel.SetPrompts(&prompts);
        QSignalSpy colour(&panel, &ControlPanel::ClassificationColorChanged);
        // Answered in turn: a colour for the first prompt, then an invalid colour, a cancel, for
        // the second.
        prompts.colors = {QColor(10, 20, 30), QColor()};
        // Row 64's swatch covers 64 to 255, so the signal carries the range's first and last
        // codes.
        QTest::mouseClick(ClassSwatch(panel, 64), Qt::LeftButton);
        QCOMPARE(colour.count(), 1);
        QCOMPARE(colour.last().at(0).value<std::uint8_t>(), std::uint8_t(64));
        QCOMPARE(colour.last().at(1).value<std::uint8_t>(), std::uint8_t(255));
        QCOMPARE(prompts.colorTitles.last(), QString("Classification Color"));
        // The prompt opens on the default palette colour of the range's first code.
        QCOMPARE(prompts.initialColors.back(), DefaultClassificationPalette()[64]);
        QCOMPARE(ClassSwatch(panel, 64)->palette().color(QPalette::Window), QColor(10, 20, 30));
        // Cancelled: nothing changes.
        QTest::mouseClick(ClassSwatch(panel, 2), Qt::LeftButton);
        QCOMPARE(colour.count(), 1);
        QCOMPARE(ClassSwatch(panel, 2)->palette().color(QPalette::Window), DefaultClassificationPalette()[2]);
        // A swatch whose range is reversed swallows the click and asks nothing.
        ClassSwatch(panel, 5)->setProperty("classLastCode", 1);
        // A last code of 1 below the first code 5 is a reversed range: the click is taken but no
        // prompt opens, so the titles stay at 2.
        QTest::mouseClick(ClassSwatch(panel, 5), Qt::LeftButton);
        QCOMPARE(prompts.colorTitles.size(), 2);
    }

    void layerRowsInEitherOrder()
    {
        LayersFixture f;
        // The default order is by code.
        QCOMPARE(CodesShown(f.panel), QStringList({"2", "4", "5", "6", "8"}));
        QCOMPARE(f.panel.CurrentLayer(), 8);
        QSignalSpy current(&f.panel, &ControlPanel::CurrentLayerChanged);
        // Layers 2 and 6 are hidden before reordering, to check that hidden state survives it.
        f.panel.SetLayersHidden({2, 6});
        auto* table = LayerTableOf(f.panel);
        // A table 70 pixels high scrolls. The value actually reached is kept, because setValue
        // clamps to the scroll range.
        table->resize(300, 70);
        table->verticalScrollBar()->setValue(2);
        const int scroll = table->verticalScrollBar()->value();

        // Turning alphabetical order on writes the setting at once. The rows reorder to building
        // (2), marker (5, 6), Road 2 (8) and road 10 (4), since 2 comes before 10 by value.
        f.panel.findChild<QCheckBox*>("panel.layers.order-alphabetically")->setChecked(true);
        QVERIFY(QSettings().value("layers/orderAlphabetically").toBool());
        // Names case-insensitively with numbers by value; equal names by code.
        QCOMPARE(CodesShown(f.panel), QStringList({"2", "5", "6", "8", "4"}));
        QCOMPARE(f.panel.CurrentLayer(), 8);
        QVERIFY(!CellOf<QCheckBox>(f.panel, 2, 1)->isChecked());
        QVERIFY(!CellOf<QCheckBox>(f.panel, 6, 1)->isChecked());
        QVERIFY(CellOf<QCheckBox>(f.panel, 4, 1)->isChecked());
        // Reordering keeps the scroll position and the current layer and emits no
        // CurrentLayerChanged.
        QCOMPARE(table->verticalScrollBar()->value(), scroll);
        QCOMPARE(current.count(), 0);
        // Puts the stored setting back, since QSettings persists past this test.
        QSettings().setValue(QStringLiteral("layers/orderAlphabetically"), false);
    }

    void theCurrentLayerCannotBeHidden()
    {
        LayersFixture f;
        QSignalSpy visibility(&f.panel, &ControlPanel::LayerVisibilityChanged);
        QCheckBox* box = CellOf<QCheckBox>(f.panel, 8, 1);
        // Layer 8 is current from the fixture. Unchecking it is refused: the box stays checked,
        // nothing is emitted and one information prompt is shown.
        box->click();
        QVERIFY(box->isChecked());
        QCOMPARE(visibility.count(), 0);
        QCOMPARE(f.prompts.informed.size(), 1);
        QVERIFY(f.prompts.informed.first().startsWith("Layer visibility: You cannot uncheck the current layer!"));
        QVERIFY(f.prompts.informed.first().endsWith("hide layer 8!"));

        // "Make all visible" hides the others and leaves the current one, silently.
        auto* all = f.panel.findChild<QCheckBox*>("panel.layers.make-all-visible");
        // The other four layers each emit once; layer 8 stays checked and no further prompt
        // appears.
        all->setChecked(false);
        QCOMPARE(visibility.count(), 4);
        QVERIFY(box->isChecked());
        QVERIFY(!all->isChecked());
        QCOMPARE(f.prompts.informed.size(), 1);
    }

    void clickingAHiddenLayerShowsItFirst()
    {
        LayersFixture f;
        // Hiding layer 4 unchecks "Make all visible".
        f.panel.SetLayersHidden({4});
        QVERIFY(!f.panel.findChild<QCheckBox*>("panel.layers.make-all-visible")->isChecked());
        QStringList order;
        connect(&f.panel, &ControlPanel::LayerVisibilityChanged, this,
                [&order](int code, bool visible) { order << QStringLiteral("visible %1 %2").arg(code).arg(visible); });
        connect(&f.panel, &ControlPanel::CurrentLayerChanged, this,
                [&order](int code) { order << QStringLiteral("current %1").arg(code); });
        // Making hidden layer 4 current first shows it and then changes the current layer; with
        // nothing left hidden, "Make all visible" checks again.
        CellOf<QRadioButton>(f.panel, 4, 0)->click();
        QCOMPARE(order, QStringList({"visible 4 1", "current 4"}));
        QVERIFY(f.panel.findChild<QCheckBox*>("panel.layers.make-all-visible")->isChecked());
        // Setters for codes without a row change nothing else.
        f.panel.SetCurrentLayer(99);
        QCOMPARE(f.panel.CurrentLayer(), 4);
        f.panel.SetLayersHidden({99});
        QVERIFY(f.panel.findChild<QCheckBox*>("panel.layers.make-all-visible")->isChecked());
    }

    void theDrawKindFilterGreysRadios_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("enabled");
        // Each row gives the filter before and after and the codes whose radios stay enabled. With
        // 0x0100 set, the low bits choose kinds: 0x0102 leaves polyline layers 4 and 8 (8 is also
        // a polygon), and 0x0101 leaves point layers 5 and 6. Without 0x0100, every radio is
        // enabled whatever the low bits are.
        QTest::newRow("polylines") << 0 << 0x0102 << "4 8";
        QTest::newRow("points") << 0 << 0x0101 << "5 6";
        QTest::newRow("off with a kind") << 0x0101 << 0x0002 << "2 4 5 6 8";
        QTest::newRow("off") << 0x0104 << 0 << "2 4 5 6 8";
        QTest::newRow("off to off changes nothing") << 0x0002 << 0x0004 << "2 4 5 6 8";
    }
    void theDrawKindFilterGreysRadios()
    {
        QFETCH(int, before);
        QFETCH(int, filter);
        QFETCH(QString, enabled);
        LayersFixture f;
        // Two calls so each row starts from a known filter; the last row goes from one off value
        // to another.
        f.panel.SetLayerKindFilter(std::uint16_t(before));
        f.panel.SetLayerKindFilter(std::uint16_t(filter));
        QStringList on;
        QTableWidget* table = LayerTableOf(f.panel);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString code = table->item(row, 3)->text();
            // Looked up by code so each row is checked in table order.
            const bool radio = CellOf<QRadioButton>(f.panel, code.toInt(), 0)->isEnabled();
            if (radio)
                on << code;
            // The whole row looks as shut as its radio: code and name greyed;
            // its visibility stays the user's to change.
            for (int column : {3, 4})
                QCOMPARE(table->item(row, column)->flags().testFlag(Qt::ItemIsEnabled), radio);
            // Visibility check boxes stay enabled under any filter.
            QVERIFY(CellOf<QCheckBox>(f.panel, code.toInt(), 1)->isEnabled());
        }
        QCOMPARE(on.join(' '), enabled);
    }

    void layerSwatchesAndEmptyCatalogs()
    {
        LayersFixture f;
        QSignalSpy colour(&f.panel, &ControlPanel::LayerColorChanged);
        f.prompts.colors = {QColor(0xab, 0xcd, 0xef), QColor()};
        QWidget* swatch = LayerSwatch(f.panel, 6);
        // Layer 6's catalog colour 0x123456 is drawn through the style sheet.
        QCOMPARE(swatch->styleSheet(), QString("background-color: #123456; border: 1px solid #888;"));
        // The prompt opens on the layer's colour with the title Layer Color. The chosen colour is
        // emitted with code 6 and restyles the swatch.
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(f.prompts.initialColors.back(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(f.prompts.colorTitles.back(), QString("Layer Color"));
        QCOMPARE(colour.count(), 1);
        QCOMPARE(colour.last().at(0).toInt(), 6);
        QCOMPARE(swatch->styleSheet(), QString("background-color: #abcdef; border: 1px solid #888;"));
        // The second answer is a cancel, so nothing is emitted.
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(colour.count(), 1);

        LayerTable empty;
        // An empty catalog leaves an empty but still visible table; ClearLayers hides it and
        // resets the current layer to -1.
        f.panel.OnLayerCatalogChanged(&empty);
        QCOMPARE(LayerTableOf(f.panel)->rowCount(), 0);
        QVERIFY(LayerTableOf(f.panel)->isVisibleTo(&f.panel));
        f.panel.ClearLayers();
        QVERIFY(!LayerTableOf(f.panel)->isVisibleTo(&f.panel));
        QCOMPARE(f.panel.CurrentLayer(), -1);
    }

    void controlPointStyleFollowsItsFile()
    {
        ControlPanel panel;
        auto* size = panel.findChild<QSlider*>("panel.editing.gcp.size");
        // The size slider's parent is the GcpShapeSizeWidget, which starts disabled; slider moves
        // then emit nothing.
        auto* widget = qobject_cast<GcpShapeSizeWidget*>(size->parentWidget());
        QVERIFY(!widget->isEnabled());
        QSignalSpy style(&panel, &ControlPanel::GcpStyleChanged);
        size->setValue(9);
        QCOMPARE(style.count(), 0);

        // A style pushed in enables the widget and sets size 5 and shape 2 without emitting.
        panel.SetGcpStyle("gcp", 5, 2, QColor(Qt::red));
        QVERIFY(widget->isEnabled());
        QCOMPARE(widget->Size(), 5);
        QCOMPARE(widget->Shape(), 2);
        QCOMPARE(style.count(), 0);
        // A user click emits GcpStyleChanged with the id as std::string and the shape as GcpShape.
        panel.findChild<QRadioButton*>("panel.editing.gcp.triangle")->click();
        QCOMPARE(style.count(), 1);
        QCOMPARE(style.last().at(0).value<std::string>(), std::string("gcp"));
        QCOMPARE(style.last().at(2).value<GcpShape>(), GcpShape::Triangle);

        // An unknown shape leaves the checked button; an empty id disables.
        panel.SetGcpStyle("gcp", 30, 7, QColor());
        // Size 30 is held at 20. Shape 7 is unknown, so the triangle clicked above stays, read
        // back as 1.
        QCOMPARE(widget->Size(), 20);
        QCOMPARE(widget->Shape(), 1);
        // An empty id disables the widget and the size 3 is not taken; later slider moves emit
        // nothing.
        panel.SetGcpStyle({}, 3, 0, QColor());
        QVERIFY(!widget->isEnabled());
        QCOMPARE(widget->Size(), 20);
        size->setValue(4);
        QCOMPARE(style.count(), 1);
    }
};

KORVANE_TEST(ClassesAndLayersTest)
#include "ClassesAndLayersTest.moc"
