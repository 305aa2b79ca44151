/*
 * Checks the shape-and-size widget, the label-mode combo filler and GcpShapeSizeDialog. A Previews
 * recorder stands in for the dialog's two preview callbacks, so each case can assert the exact
 * sequence of previews. Edits preview at once, reject replays the starting shape and any changed
 * label, and accept adds nothing. The cases also expect sizes to be held to 1..20, and a shape or
 * label value outside the known range to leave the current selection or fall back to the first
 * entry.
 */
#include "dialogs/GcpShapeSizeDialog.h"
#include "panels/GcpShapeSizeWidget.h"

#include "support/TestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

using namespace korvane;

namespace {

// Records every preview call in order. The lambdas capture this, so a Previews must outlive the
// dialog it feeds; each case declares it before the dialog for that reason.
struct Previews {
    std::vector<std::pair<int, int>> shapes;
    std::vector<int> labels;
    GcpShapeSizeDialog::ShapePreview ShapeCallback()
    {
        // The shape is stored as an int so expected sequences can be written as plain pairs.
        return [this](int size, GcpShape shape) { shapes.emplace_back(size, static_cast<int>(shape)); };
    }
    GcpShapeSizeDialog::LabelPreview LabelCallback()
    {
        return [this](GcpLabelMode mode) { labels.push_back(static_cast<int>(mode)); };
    }
};

} // namespace

class GcpShapeSizeTest : public QObject
{
    Q_OBJECT

private slots:
    void widgetSettersAreSilent()
    {
        GcpShapeSizeWidget widget(QStringLiteral("textimport.gcp"));
        QSignalSpy changed(&widget, &GcpShapeSizeWidget::Changed);
        auto* slider = widget.findChild<QSlider*>(QStringLiteral("textimport.gcp.size"));
        QVERIFY(slider);
        for (const char* name : {"textimport.gcp.circle", "textimport.gcp.triangle", "textimport.gcp.rhombus"})
            QVERIFY2(widget.findChild<QRadioButton*>(QLatin1String(name)), name);
        // Before any SetValues the widget shows size 3.
        QCOMPARE(widget.Size(), 3);
        // Size 0 is raised to the minimum 1, and shape 2 is taken as given.
        widget.SetValues(0, 2);
        QCOMPARE(widget.Size(), 1);
        QCOMPARE(widget.Shape(), 2);
        // 25 is lowered to the maximum 20, while shape 7 matches no button, so Shape() still
        // reports 2.
        widget.SetValues(25, 7);  // an unknown shape leaves the buttons alone
        QCOMPARE(widget.Size(), 20);
        QCOMPARE(widget.Shape(), 2);
        widget.SetColor(QColor());
        // Setters never emit Changed, even though the values above did change.
        QCOMPARE(changed.count(), 0);
        QVERIFY(widget.findChildren<QLabel*>().size() == 3);

        widget.findChild<QRadioButton*>(QStringLiteral("textimport.gcp.triangle"))->click();
        slider->setValue(7);
        // One emission from the click and one from the slider; the last one carries the size
        // first, then the shape (7, 1 for triangle).
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last(), (QList<QVariant>{7, 1}));
        widget.findChild<QRadioButton*>(QStringLiteral("textimport.gcp.triangle"))->click();
        QCOMPARE(changed.count(), 3);  // every click emits
    }

    void labelComboFillsTheFourModes()
    {
        QComboBox combo;
        // Mode 3 selects the fourth entry.
        GcpLabelCombo::Fill(&combo, 3);
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.currentText(), QStringLiteral("ID & Z coordinate"));
        // Refilling does not duplicate items, and the out-of-range mode 9 falls back to index 0.
        GcpLabelCombo::Fill(&combo, 9);
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.currentIndex(), 0);
    }

    void sizeIsClampedAndCancelPreviewsTheStart_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("shown");
        // Rows give the size passed to the constructor and the size the dialog should show after
        // clamping.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("inside") << 5 << 5;
        QTest::newRow("too large") << 25 << 20;
    }
    void sizeIsClampedAndCancelPreviewsTheStart()
    {
        QFETCH(int, size);
        QFETCH(int, shown);
        Previews previews;
        // Arguments in order: file name, size, shape, colour, shape preview, label mode, label
        // preview.
        GcpShapeSizeDialog dialog("gcp.txt", size, 1, Qt::red, previews.ShapeCallback(), 1, previews.LabelCallback());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Shape & Size — gcp.txt"));
        QCOMPARE(dialog.Size(), shown);
        QCOMPARE(dialog.Shape(), 1);
        QCOMPARE(dialog.LabelMode(), 1);
        // Even with no edits, reject previews the clamped starting shape once, but sends no label
        // preview.
        dialog.reject();
        QCOMPARE(previews.shapes, (std::vector<std::pair<int, int>>{{shown, 1}}));
        QVERIFY(previews.labels.empty());
    }

    void changesPreviewAndCancelRestores()
    {
        Previews previews;
        GcpShapeSizeDialog dialog("gcp.txt", 4, 0, Qt::red, previews.ShapeCallback(), 2, previews.LabelCallback());
        for (const char* name : {"gcp-shape-size.dialog", "gcp-shape-size.label-note", "gcp-shape-size.label",
                                 "gcp-shape-size.buttons", "gcp-shape-size.size", "gcp-shape-size.rhombus"})
            QVERIFY2(dialog.objectName() == QLatin1String(name) || dialog.findChild<QObject*>(QLatin1String(name)), name);
        // The slider previews at once with the current shape, (9, 0).
        dialog.findChild<QSlider*>(QStringLiteral("gcp-shape-size.size"))->setValue(9);
        dialog.findChild<QComboBox*>(QStringLiteral("gcp-shape-size.label"))->setCurrentIndex(3);
        QCOMPARE(previews.shapes, (std::vector<std::pair<int, int>>{{9, 0}}));
        QCOMPARE(previews.labels, std::vector<int>{3});
        // Reject restores both the size and the label: the shape preview goes back to (4, 0), and
        // the label preview to mode 2 after the earlier 3.
        dialog.reject();
        QCOMPARE(previews.shapes.back(), (std::pair<int, int>{4, 0}));
        QCOMPARE(previews.labels, (std::vector<int>{3, 2}));

        Previews accepted;
        GcpShapeSizeDialog keep("gcp.txt", 4, 0, Qt::red, accepted.ShapeCallback(), 2, accepted.LabelCallback());
        keep.findChild<QSlider*>(QStringLiteral("gcp-shape-size.size"))->setValue(6);
        keep.accept();
        QCOMPARE(accepted.shapes.size(), 1u);  // accept previews nothing more
        QCOMPARE(keep.Size(), 6);
    }

    void emptyCallbacksAreAllowed()
    {
        // Empty std::function callbacks; moving the slider and rejecting must not call them. Label
        // mode 7 is out of range and falls back to 0.
        GcpShapeSizeDialog dialog("gcp.txt", 3, 2, QColor(), {}, 7, {});
        QCOMPARE(dialog.LabelMode(), 0);
        dialog.findChild<QSlider*>(QStringLiteral("gcp-shape-size.size"))->setValue(9);
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

KORVANE_TEST(GcpShapeSizeTest)
#include "GcpShapeSizeTest.moc"
