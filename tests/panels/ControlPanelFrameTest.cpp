/*
 * Drives a real ControlPanel through its public setters, its child widgets found by object name,
 * and synthetic mouse and language events, then checks widget state and QSignalSpy counts. Each
 * slot builds its own panel, so no state carries between tests. The expected pattern is that
 * setters stay silent, while user-side changes such as clicks, slider values and drags emit the
 * panel's signals. Detached AppearanceControls are checked to mirror the panel's own instance and
 * to outlive the panel. A missing named child stops the whole run through qFatal instead of
 * leaving a null pointer to dereference.
 */
#include "panels/AppearanceControls.h"
#include "panels/ControlPanel.h"
#include "panels/RangeSlider.h"
#include "project/ClassificationPalette.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace korvane;

namespace {

// Finds a descendant at any depth by type and object name. qFatal ends the process rather than
// returning null, so callers chain calls on the result without checks.
template <typename T>
T* Find(QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Presses at fromX, moves to toX and releases, all at y = 8, which lies inside the 38-pixel-tall
// slider that the elevation test sets up. The move event is built by hand so that its buttons
// state reports the left button held between press and release. sendEvent delivers it
// synchronously.
void DragHandle(QWidget& slider, int fromX, int toX)
{
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, 8), slider.mapToGlobal(QPointF(toX, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(toX, 8));
}

} // namespace

// The panel's frame and its rendering side: tabs, sections, the signal
// table, stereo and eye angle, the appearance relay and the elevation range.
class ControlPanelFrameTest : public QObject
{
    Q_OBJECT

private slots:
    // Default state: tab 0 is current, the snap element mask is 4, the snap radius is 12 px and
    // there are three tabs. isVisibleTo(&panel) judges visibility relative to the panel, so the
    // panel never has to be shown.
    void startsOnTheControlsTabWithItsSectionsHidden()
    {
        ControlPanel panel;
        QCOMPARE(panel.CurrentTabIndex(), 0);
        QCOMPARE(panel.GetSnapElements(), 4);
        QCOMPARE(panel.GetSnapRadiusPx(), 12);
        auto* tabs = panel.findChild<QTabWidget*>();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(1), QString("Project Files"));
        panel.SetCurrentTabIndex(2);
        QCOMPARE(panel.CurrentTabIndex(), 2);
        // These three lookups only assert that the widgets exist; Find aborts if any is absent.
        Find<QWidget>(panel, "controlpanel.project-files-scroll");
        Find<QWidget>(panel, "controlpanel.classification-scroll");
        Find<QWidget>(panel, "panel.controls-splitter");

        auto* stereo = Find<QComboBox>(panel, "panel.rendering.stereo-mode");
        auto* addFiles = Find<QPushButton>(panel, "panel.project.add-files");
        QVERIFY(!stereo->isVisibleTo(&panel));
        QVERIFY(!addFiles->isVisibleTo(&panel));
        QVERIFY(!Find<QSlider>(panel, "panel.appearance.opacity")->isVisibleTo(&panel));
        // Rendering and Appearance start collapsed: shown sections show
        // only their headers until expanded.
        panel.SetLodControlsAvailable(true);
        QVERIFY(!stereo->isVisibleTo(&panel));
        // Add Files becomes visible only once the project section is shown and its tab, index 1,
        // is current. Hiding the section hides the button again even though that tab stays
        // current.
        panel.SetProjectSectionVisible(true);
        panel.SetCurrentTabIndex(1);
        QVERIFY(addFiles->isVisibleTo(&panel));
        panel.SetProjectSectionVisible(false);
        QVERIFY(!addFiles->isVisibleTo(&panel));
    }

    // methodOffset skips methods inherited from QWidget and QObject, so only signals declared by
    // ControlPanel itself are counted. Each bool comparison adds 0 or 1. Adding or removing a
    // panel signal changes the expected 74.
    void declaresTheSeventyFourSignals()
    {
        const QMetaObject& meta = ControlPanel::staticMetaObject;
        int signalCount = 0;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            signalCount += meta.method(i).methodType() == QMetaMethod::Signal;
        QCOMPARE(signalCount, 74);
        // Lookups use normalized signatures, so a changed parameter type makes indexOfSignal
        // return -1.
        QVERIFY(meta.indexOfSignal("StereoModeChanged(int)") >= 0);
        QVERIFY(meta.indexOfSignal("InsertModeChanged(int)") >= 0);
        QVERIFY(meta.indexOfSignal("snapBlockedInStereo()") >= 0);
    }

    // The wrapper is placed under the box's former parent, and the header button comes back
    // through the out-parameter. The box's title moves into the button's collapsibleTitle label,
    // leaving the box untitled. With true passed, the box starts hidden.
    void collapsibleSectionsToggleTheirBox()
    {
        QWidget host;
        auto* box = new QGroupBox("Editing Controls", &host);
        QToolButton* toggle = nullptr;
        QWidget* wrapper = ControlPanel::MakeCollapsibleSection(box, true, &toggle);
        QCOMPARE(wrapper->parentWidget(), &host);
        QVERIFY(toggle);
        QVERIFY(box->title().isEmpty());
        QCOMPARE(Find<QLabel>(*toggle, "collapsibleTitle")->text(), QString("Editing Controls"));
        auto* arrow = Find<QLabel>(*toggle, "collapsibleArrow");
        // The arrow label switches between two exact glyphs as the box is hidden and shown; the
        // test compares the characters.
        QCOMPARE(arrow->text(), QString("\u25B6"));
        QVERIFY(box->isHidden());
        toggle->click();
        QVERIFY(!box->isHidden());
        QCOMPARE(arrow->text(), QString("\u25BC"));
        // The invisible twin on the right follows the arrow.
        int twins = 0;
        // Counts labels other than the arrow whose text equals the arrow's; exactly one mirror
        // must follow it.
        for (QLabel* label : toggle->findChildren<QLabel*>())
            twins += label != arrow && label->text() == arrow->text();
        QCOMPARE(twins, 1);
        toggle->click();
        QVERIFY(box->isHidden());
    }

    // Modes 8 and -1 are dropped without a signal and leave the eye-angle slider disabled. Mode 3
    // is accepted, emits once and enables the slider.
    void stereoModesAndTheEyeAngle()
    {
        ControlPanel panel;
        QSignalSpy modes(&panel, &ControlPanel::StereoModeChanged);
        QSignalSpy angles(&panel, &ControlPanel::StereoEyeAngleChanged);
        auto* slider = Find<QSlider>(panel, "panel.rendering.stereo-eye-angle");
        panel.SetStereoMode(8);
        panel.SetStereoMode(-1);
        QCOMPARE(modes.count(), 0);
        QVERIFY(!slider->isEnabled());
        panel.SetStereoMode(3);
        QCOMPARE(modes.count(), 1);
        QCOMPARE(panel.StereoMode(), 3);
        QVERIFY(slider->isEnabled());

        // The eye-angle slider holds tenths of a degree, and the setter clamps into its range.
        // 25.0 would be 250 and lands at 200; 0.2 would be 2 and lands at 5. Neither call emits
        // StereoEyeAngleChanged.
        panel.SetStereoEyeAngle(25.0f);
        QCOMPARE(slider->value(), 200);
        panel.SetStereoEyeAngle(0.2f);
        QCOMPARE(slider->value(), 5);
        QCOMPARE(angles.count(), 0);
        // A slider change is reported in degrees: 65 tenths emits 6.5, and some label in the panel
        // shows 6.5°.
        slider->setValue(65);
        QCOMPARE(angles.count(), 1);
        QCOMPARE(angles.last().first().toFloat(), 6.5f);
        bool found = false;
        for (QLabel* label : panel.findChildren<QLabel*>())
            found = found || label->text() == QString("6.5°");
        QVERIFY(found);

        // A language change keeps the entry and says nothing.
        QEvent change(QEvent::LanguageChange);
        // Retranslating refills the combo's texts but must keep entry 3 selected and must emit no
        // StereoModeChanged. Entry 5 reads Side-by-Side afterwards.
        QApplication::sendEvent(&panel, &change);
        QCOMPARE(panel.StereoMode(), 3);
        QCOMPARE(modes.count(), 1);
        QCOMPARE(Find<QComboBox>(panel, "panel.rendering.stereo-mode")->itemText(5), QString("Side-by-Side"));

        // Picking entry 0 in the combo itself disables the eye-angle slider again.
        Find<QComboBox>(panel, "panel.rendering.stereo-mode")->setCurrentIndex(0);
        QVERIFY(!slider->isEnabled());
        panel.SetStereoModeEnabled(false);
        QVERIFY(!panel.IsStereoModeEnabled());
    }

    // The disable-vsync box is inverted: checking it emits VSyncEnabledChanged(false), and
    // unchecking it emits true. SetNavigationMode emits on every call, even when the mode repeats.
    void benchmarkAndVerticalSync()
    {
        ControlPanel panel;
        QSignalSpy vsync(&panel, &ControlPanel::VSyncEnabledChanged);
        QSignalSpy benchmark(&panel, &ControlPanel::BenchmarkModeChanged);
        QSignalSpy navigation(&panel, &ControlPanel::NavigationModeChanged);
        Find<QCheckBox>(panel, "panel.rendering.disable-vsync")->setChecked(true);
        Find<QCheckBox>(panel, "panel.rendering.disable-vsync")->setChecked(false);
        QCOMPARE(vsync.count(), 2);
        QCOMPARE(vsync.at(0).first().toBool(), false);
        QCOMPARE(vsync.at(1).first().toBool(), true);
        Find<QCheckBox>(panel, "panel.rendering.benchmark")->setChecked(true);
        QCOMPARE(benchmark.count(), 1);
        panel.SetNavigationMode(2);
        panel.SetNavigationMode(2);
        QCOMPARE(navigation.count(), 2);
    }

    // A detached instance is counted alongside the panel's own. It starts disabled until LOD
    // controls become available. Its opacity slider is in percent: 40 is relayed as
    // OpacityChanged(0.4) and copied to the panel's own slider.
    void detachedAppearanceControlsStayInStep()
    {
        ControlPanel panel;
        QCOMPARE(panel.AppearanceInstanceCount(), 1);
        QWidget window;
        AppearanceControls* detached = panel.CreateDetachedAppearanceControls(&window);
        QCOMPARE(panel.AppearanceInstanceCount(), 2);
        QVERIFY(!detached->isEnabled());
        panel.SetLodControlsAvailable(true);
        QVERIFY(detached->isEnabled());
        QVERIFY(detached->AreLodControlsAvailable());

        QSignalSpy opacity(&panel, &ControlPanel::OpacityChanged);
        Find<QSlider>(*detached, "panel.appearance.opacity")->setValue(40);
        QCOMPARE(opacity.count(), 1);
        QCOMPARE(opacity.last().first().toFloat(), 0.4f);
        // The panel's own instance is the one under the panel's Appearance
        // section, not the one in the window.
        QSlider* own = nullptr;
        // The detached instance is parented to window, not to the panel, so this search reaches
        // only the panel's own slider; the loop keeps the last match.
        for (QSlider* slider : panel.findChildren<QSlider*>(QStringLiteral("panel.appearance.opacity")))
            own = slider;
        QCOMPARE(own->value(), 40);

        // SetEdlUnavailable reaches every live instance, not just the panel's own.
        panel.SetEdlUnavailable();
        QVERIFY(panel.IsEdlUnavailable());
        QVERIFY(detached->IsEdlUnavailable());
        // Deleting the detached instance drops the count back to 1, and the panel's own slider
        // keeps relaying afterwards.
        delete detached;
        QCOMPARE(panel.AppearanceInstanceCount(), 1);
        own->setValue(70);
        QCOMPARE(opacity.count(), 2);
    }

    // The initial settings are enabled, radius 2 and strength 7. SetEdlSettings goes through the
    // panel's sliders, so the emitted values are the clamped slider values. Radius 10 lands at
    // slider 50 and is reported as 5.0; strength 0.05 lands at slider 1 and is reported as 0.1.
    // Enabled flipping from true to false emits EdlToggled once.
    void edlSettingsGoThroughThePanelsOwnControls()
    {
        ControlPanel panel;
        const EdlSettings initial = panel.GetEdlSettings();
        QVERIFY(initial.enabled);
        QCOMPARE(initial.radius, 2.0f);
        QCOMPARE(initial.strength, 7.0f);
        QVERIFY(!panel.IsEdlUnavailable());
        QSignalSpy toggled(&panel, &ControlPanel::EdlToggled);
        QSignalSpy radius(&panel, &ControlPanel::EdlRadiusChanged);
        QSignalSpy strength(&panel, &ControlPanel::EdlStrengthChanged);
        panel.SetEdlSettings({false, 10.0f, 0.05f});
        QCOMPARE(Find<QSlider>(panel, "panel.appearance.edl-radius")->value(), 50);
        QCOMPARE(Find<QSlider>(panel, "panel.appearance.edl-strength")->value(), 1);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(radius.last().first().toFloat(), 5.0f);
        QCOMPARE(strength.last().first().toFloat(), 0.1f);
    }

    void theElevationRangeFollowsItsFile()
    {
        ControlPanel panel;
        // Unbound, the slider is disabled and the label shows a prompt.
        auto* slider = Find<RangeSlider>(panel, "elevationRangeSlider");
        auto* label = Find<QLabel>(panel, "elevationRangeLabel");
        slider->resize(216, 38);
        QVERIFY(!slider->isEnabled());
        QCOMPARE(label->text(), QString("Elevation Range: select an Elevation-coloured cloud"));
        // What the slider shows; grabbing lays the panel out, which sizes the
        // slider anew: the drags below want it at the width set here.
        const auto shown = [slider] {
            const QImage image = slider->grab().toImage();
            slider->resize(216, 38);
            return image;
        };
        const QImage unbound = shown();
        QSignalSpy changed(&panel, &ControlPanel::ElevationRangeChanged);

        // From the start state 0..1 both bounds arrive, the lower one too.
        panel.SetSelectedElevationRange("F", 10.0, 50.0, 12.5, 40.0);
        QCOMPARE(label->text(), QString("Elevation Range: 12.50 to 40.00"));
        QCOMPARE(slider->Lower(), 12.5);
        QCOMPARE(slider->Upper(), 40.0);
        QVERIFY(slider->isEnabled());
        QCOMPARE(changed.count(), 0);
        // Dragging the upper handle from 40 to 45 emits once, with the id first and the new upper
        // bound as the third argument; the label follows.
        DragHandle(*slider, slider->PixelOf(40.0), slider->PixelOf(45.0));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).value<std::string>(), std::string("F"));
        QCOMPARE(changed.last().at(2).toDouble(), 45.0);
        QCOMPARE(label->text(), QString("Elevation Range: 12.50 to 45.00"));

        // The ends arrive reversed as 50 and 10, and the slider orders them into min 10 and max
        // 50; the new binding changes what is drawn.
        panel.SetSelectedElevationRange("G", 50.0, 10.0, 20.0, 30.0);
        QCOMPARE(slider->RangeMin(), 10.0);
        QCOMPARE(slider->RangeMax(), 50.0);
        QVERIFY(shown() != unbound);
        // Clearing disables the slider and restores the prompt. Lower still reads 20, yet the
        // drawing returns to the unbound image.
        panel.ClearRangeSlider();
        QVERIFY(!slider->isEnabled());
        QCOMPARE(slider->Lower(), 20.0);
        QCOMPARE(label->text(), QString("Elevation Range: select an Elevation-coloured cloud"));
        // Unbound, it shows nothing of the cloud it was bound to: no handle,
        // no value, as before any binding.
        QCOMPARE(shown(), unbound);
        // A drag on the disabled slider moves no handle and emits nothing.
        DragHandle(*slider, slider->PixelOf(20.0), slider->PixelOf(25.0));
        QCOMPARE(slider->Lower(), 20.0);
        QCOMPARE(changed.count(), 1);
    }

    // The detached controls are parented to window, so they survive the panel's destruction, and
    // their slider still takes values afterwards.
    void aDetachedInstanceOutlivesThePanel()
    {
        QWidget window;
        auto panel = std::make_unique<ControlPanel>();
        AppearanceControls* detached = panel->CreateDetachedAppearanceControls(&window);
        panel.reset();
        Find<QSlider>(*detached, "panel.appearance.opacity")->setValue(10);
        QCOMPARE(Find<QSlider>(*detached, "panel.appearance.opacity")->value(), 10);
    }

    // Clicks every tool button that is not checked, which expands the collapsed sections, then
    // really shows the tall panel and waits for it. If KORVANE_PANEL_SHOTS names a directory, a
    // screenshot is saved there.
    void expandedSectionsShowTheirControls()
    {
        ControlPanel panel;
        panel.resize(320, 1400);
        panel.SetLodControlsAvailable(true);
        panel.SetEditingControlsVisible(true);
        panel.SetEditingControlsEnabled(true);
        for (QToolButton* toggle : panel.findChildren<QToolButton*>()) {
            if (!toggle->isChecked())
                toggle->click();
        }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(Find<QComboBox>(panel, "panel.rendering.stereo-mode")->isVisible());
        QVERIFY(Find<QSlider>(panel, "panel.appearance.opacity")->isVisible());
        QVERIFY(Find<QSlider>(panel, "panel.editing.line-width")->isVisible());
        if (const QByteArray dir = qgetenv("KORVANE_PANEL_SHOTS"); !dir.isEmpty())
            panel.grab().save(QString::fromLocal8Bit(dir) + "/control-panel.png");
    }

    void theClassificationGroupIsInPlace()
    {
        // The classification group is in place from the start, on its tab.
        ControlPanel panel;
        bool found = false;
        // Searches every group box in the panel for the title.
        for (QGroupBox* box : panel.findChildren<QGroupBox*>())
            found = found || box->title() == QString("Classification Visibility");
        QVERIFY(found);
    }
};

KORVANE_TEST(ControlPanelFrameTest)
#include "ControlPanelFrameTest.moc"
