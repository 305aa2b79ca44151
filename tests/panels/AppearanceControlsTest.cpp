/*
 * Drives AppearanceControls from outside through its named child widgets and public setters. The
 * tests check slider defaults, how slider positions become labels and emitted values, and how EDL
 * settings round into the sliders. They also cover the Circles point shape that can be withdrawn,
 * the LOD statistics text and the field-of-view lock under an orthographic projection. Widgets are
 * looked up by object name with test::Find and signals are watched with QSignalSpy. The last test
 * copies one panel's state into a fresh one to check which signals the copy emits.
 */
#include "panels/AppearanceControls.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QtTest>

#include "PanelWidgets.h"

using namespace korvane;

namespace {

using test::Find;

// Every test reaches sliders by object name through this.
QSlider* Slider(AppearanceControls& controls, const char* name)
{
    return Find<QSlider>(controls, name);
}

using test::ValueText;

// Sends one wheel notch (angle delta 120, upward) at (5, 5) inside the widget, with no buttons or
// modifiers, straight to that widget.
void Wheel(QWidget* widget)
{
    QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

class AppearanceControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheInitialValuesAndEmitsNothing()
    {
        AppearanceControls controls;
        QCOMPARE(Slider(controls, "panel.appearance.point-budget")->value(), 8);
        QCOMPARE(Slider(controls, "panel.appearance.lod-detail")->value(), 0);
        // Point size is kept in hundredths: position 200 shows as 2.00, as checked at the end.
        QCOMPARE(Slider(controls, "panel.appearance.point-size")->value(), 200);
        QCOMPARE(Slider(controls, "panel.appearance.fov")->value(), 65);
        QCOMPARE(Slider(controls, "panel.appearance.lod-refresh-interval")->value(), 100);
        QCOMPARE(Slider(controls, "panel.appearance.opacity")->value(), 100);
        // EDL radius and strength are kept in tenths: position 20 reads back as radius 2.0 in the
        // EDL test.
        QCOMPARE(Slider(controls, "panel.appearance.edl-radius")->value(), 20);
        QCOMPARE(Slider(controls, "panel.appearance.edl-strength")->value(), 70);
        QVERIFY(!Find<QCheckBox>(controls, "panel.appearance.freeze")->isChecked());
        QVERIFY(Find<QCheckBox>(controls, "panel.appearance.edl-enable")->isChecked());
        QVERIFY(Find<QRadioButton>(controls, "panel.appearance.background-gradient")->isChecked());
        QCOMPARE(Find<QComboBox>(controls, "panel.appearance.point-sizing")->currentText(), QString("Fixed"));
        QCOMPARE(Find<QComboBox>(controls, "panel.appearance.point-shape")->itemText(1), QString("Circles"));
        QCOMPARE(Find<QLabel>(controls, "panel.appearance.lod-stats")->text(), QString("Nodes: 0\nPoints: 0\nBudget: 0%"));
        QCOMPARE(Find<QLabel>(controls, "panel.appearance.edl-unavailable")->text(),
                 QString("⚠ unavailable, restart Korvane"));
        // LOD controls start unavailable; the freeze box stays hidden until
        // SetLodControlsAvailable(true).
        QVERIFY(!controls.AreLodControlsAvailable());
        // isVisible is true only inside a shown window, so the panel must be shown before the
        // visibility checks.
        controls.show();
        QVERIFY(!Find<QCheckBox>(controls, "panel.appearance.freeze")->isVisible());
        QVERIFY(!Find<QLabel>(controls, "panel.appearance.edl-unavailable")->isVisible());
        controls.SetLodControlsAvailable(true);
        QVERIFY(Find<QCheckBox>(controls, "panel.appearance.freeze")->isVisible());
        QCOMPARE(ValueText(Slider(controls, "panel.appearance.point-size")), QString("2.00"));
    }

    void slidersEmitConvertedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("emitted");
        // Each row gives a slider, the position set, the label shown and the value emitted. Point
        // size and opacity divide by 100, EDL radius and strength divide by 10, and the others
        // pass the position through unchanged.
        QTest::newRow("point size") << "panel.appearance.point-size" << 35 << "0.35" << 0.35;
        QTest::newRow("opacity") << "panel.appearance.opacity" << 0 << "0.00" << 0.0;
        QTest::newRow("radius") << "panel.appearance.edl-radius" << 1 << "0.1" << 0.1;
        QTest::newRow("strength") << "panel.appearance.edl-strength" << 100 << "10.0" << 10.0;
        QTest::newRow("budget") << "panel.appearance.point-budget" << 20 << "20" << 20.0;
        QTest::newRow("threshold") << "panel.appearance.lod-detail" << 1000 << "1000" << 1000.0;
        QTest::newRow("field of view") << "panel.appearance.fov" << 10 << "10" << 10.0;
        QTest::newRow("refresh") << "panel.appearance.lod-refresh-interval" << 0 << "0" << 0.0;
    }

    void slidersEmitConvertedValues()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(double, emitted);
        AppearanceControls controls;
        controls.SetLodControlsAvailable(true);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Spies on every signal AppearanceControls declares itself; starting at methodOffset skips
        // inherited signals such as objectNameChanged. The spies attach after construction, so
        // only emissions caused by setValue are counted.
        const QMetaObject* meta = controls.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&controls, meta->method(i)));
        }
        QSlider* slider = Slider(controls, qPrintable(name));
        slider->setValue(position);
        QCOMPARE(ValueText(slider), label);
        int emissions = 0;
        for (const auto& spy : spies) {
            for (const QList<QVariant>& arguments : *spy) {
                ++emissions;
                // Compared as float so a value emitted as float matches the double in the table;
                // 0.35f is not equal to 0.35.
                QCOMPARE(float(arguments.first().toDouble()), float(emitted));
            }
        }
        // Exactly one emission across all signals, so one slider move must not fire a second
        // signal.
        QCOMPARE(emissions, 1);
    }

    void edlSettingsRoundIntoTheSliders()
    {
        AppearanceControls controls;
        // Slider position 20, in tenths, reads back as 2.0.
        QCOMPARE(controls.GetEdlSettings().radius, 2.0f);
        QSignalSpy toggled(&controls, &AppearanceControls::EdlToggled);
        // Radius 0.04 is 0.4 tenths, yet it lands on position 1. Strength 7.25 is 72.5 tenths and
        // becomes 73. Turning EDL off emits EdlToggled once.
        controls.SetEdlSettings({false, 0.04f, 7.25f});
        QCOMPARE(Slider(controls, "panel.appearance.edl-radius")->value(), 1);
        QCOMPARE(Slider(controls, "panel.appearance.edl-strength")->value(), 73);
        QCOMPARE(toggled.count(), 1);
        // Radius 10.0 would be 100 tenths but stops at 50; strength 0.05 is 0.5 tenths and becomes
        // 1.
        controls.SetEdlSettings({true, 10.0f, 0.05f});
        QCOMPARE(Slider(controls, "panel.appearance.edl-radius")->value(), 50);
        QCOMPARE(Slider(controls, "panel.appearance.edl-strength")->value(), 1);
        // After a failure the settings still report the controls.
        controls.SetEdlUnavailable();
        // Read back from the disabled controls: radius 50 / 10 = 5.0 and strength 1 / 10 = 0.1.
        const EdlSettings settings = controls.GetEdlSettings();
        QVERIFY(settings.enabled);
        QCOMPARE(settings.radius, 5.0f);
        QCOMPARE(settings.strength, 0.1f);
        QVERIFY(!Find<QCheckBox>(controls, "panel.appearance.edl-enable")->isEnabled());
        QVERIFY(!Slider(controls, "panel.appearance.edl-radius")->isEnabled());
        // isHidden is used rather than isVisible because this panel is never shown.
        QVERIFY(!Find<QLabel>(controls, "panel.appearance.edl-unavailable")->isHidden());
        QVERIFY(Find<QLabel>(controls, "panel.appearance.edl-unavailable")->toolTip().startsWith("Eye-Dome-Lighting could not start"));
    }

    void circlesCanBeWithdrawn()
    {
        AppearanceControls controls;
        auto* shape = Find<QComboBox>(controls, "panel.appearance.point-shape");
        QSignalSpy quality(&controls, &AppearanceControls::QualityChanged);
        // The combo already sits at index 0, so withdrawing Circles emits no QualityChanged.
        controls.SetCirclesAvailable(false);
        QCOMPARE(quality.count(), 0);
        shape->setCurrentIndex(0);
        controls.SetCirclesAvailable(true);
        // Choosing Circles emits QualityChanged once.
        shape->setCurrentIndex(1);
        QCOMPARE(quality.count(), 1);
        // Withdrawing Circles while it is chosen moves the combo back to index 0 and emits
        // QualityChanged with 0.
        controls.SetCirclesAvailable(false);
        QCOMPARE(shape->currentIndex(), 0);
        QCOMPARE(quality.count(), 2);
        QCOMPARE(quality.last().first().toInt(), 0);
        // The item is greyed through the combo's QStandardItemModel and given a tooltip explaining
        // why.
        auto* model = qobject_cast<QStandardItemModel*>(shape->model());
        QVERIFY(!model->item(1)->isEnabled());
        QVERIFY(shape->itemData(1, Qt::ToolTipRole).toString().startsWith("Circles are not available"));
        // Restoring Circles enables the item and clears its tooltip but leaves the selection at 0.
        controls.SetCirclesAvailable(true);
        QVERIFY(model->item(1)->isEnabled());
        QVERIFY(shape->itemData(1, Qt::ToolTipRole).toString().isEmpty());
        QCOMPARE(shape->currentIndex(), 0);
    }

    void statisticsAndTheOrthographicLock()
    {
        AppearanceControls controls;
        // 87.66 is shown with one decimal, as 87.7%.
        controls.UpdateLodStatistics(12, 3456789, 87.66f);
        QCOMPARE(Find<QLabel>(controls, "panel.appearance.lod-stats")->text(),
                 QString("Nodes: 12\nPoints: 3456789\nBudget: 87.7%"));
        // Retranslate rebuilds the label from the stored numbers, so the text reads the same.
        controls.Retranslate();
        QCOMPARE(Find<QLabel>(controls, "panel.appearance.lod-stats")->text(),
                 QString("Nodes: 12\nPoints: 3456789\nBudget: 87.7%"));
        // An orthographic projection disables the field-of-view slider and reports the lock; going
        // back to perspective enables the slider again.
        controls.SetOrthographicProjection(true);
        QVERIFY(!Slider(controls, "panel.appearance.fov")->isEnabled());
        QVERIFY(controls.IsFovLocked());
        controls.SetOrthographicProjection(false);
        QVERIFY(Slider(controls, "panel.appearance.fov")->isEnabled());
    }

    void wheelsChangeNothing()
    {
        AppearanceControls controls;
        // Every slider and combo must ignore a one-notch wheel, so a wheel over them changes no
        // setting.
        for (QSlider* slider : controls.findChildren<QSlider*>()) {
            const int before = slider->value();
            Wheel(slider);
            QCOMPARE(slider->value(), before);
        }
        for (QComboBox* combo : controls.findChildren<QComboBox*>()) {
            Wheel(combo);
            // Each combo starts at index 0, so that is what it must still show.
            QCOMPARE(combo->currentIndex(), 0);
        }
        // Eight sliders, the same eight named in the first test, so the loops above covered them
        // all.
        QCOMPARE(controls.findChildren<QSlider*>().size(), 8);
    }

    void backgroundEmitsOnlyForClicks()
    {
        AppearanceControls source;
        AppearanceControls copy;
        // Only the copy is watched; the source's own signals do not matter.
        QSignalSpy background(&copy, &AppearanceControls::BackgroundChanged);
        QSignalSpy opacity(&copy, &AppearanceControls::OpacityChanged);
        // The source gets every state that differs from a fresh panel: white background, opacity
        // 40, LOD controls with statistics, Circles withdrawn, EDL failed and the field of view
        // locked.
        Find<QRadioButton>(source, "panel.appearance.background-white")->setChecked(true);
        Slider(source, "panel.appearance.opacity")->setValue(40);
        source.SetLodControlsAvailable(true);
        source.UpdateLodStatistics(3, 4, 5.0f);
        source.SetCirclesAvailable(false);
        source.SetEdlUnavailable();
        source.SetOrthographicProjection(true);
        // Copying sets the background without BackgroundChanged, yet opacity 40 against the copy's
        // 100 emits OpacityChanged once.
        copy.CopyStateFrom(source);
        QVERIFY(Find<QRadioButton>(copy, "panel.appearance.background-white")->isChecked());
        QCOMPARE(background.count(), 0);
        QCOMPARE(opacity.count(), 1);
        QVERIFY(copy.AreLodControlsAvailable());
        QVERIFY(!copy.AreCirclesAvailable());
        QVERIFY(copy.IsEdlUnavailable());
        QVERIFY(copy.IsFovLocked());
        QCOMPARE(Find<QLabel>(copy, "panel.appearance.lod-stats")->text(), QString("Nodes: 3\nPoints: 4\nBudget: 5.0%"));
        // A real click does emit, and the black button reports 1.
        QTest::mouseClick(Find<QRadioButton>(copy, "panel.appearance.background-black"), Qt::LeftButton);
        QCOMPARE(background.count(), 1);
        QCOMPARE(background.last().first().toInt(), 1);
    }
};

KORVANE_TEST(AppearanceControlsTest)
#include "AppearanceControlsTest.moc"
