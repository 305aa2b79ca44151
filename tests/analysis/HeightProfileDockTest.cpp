/*
 * Tests the height-profile dock and its plot canvas: the width slider mapping, thinning of large
 * sample sets, tick choice, zoom and pan with their scroll bars, buttons driven by band validity,
 * the busy spinner, the close signal, background colours and what the canvas paints. Widgets are
 * found by object name with findChild, and signals are counted with QSignalSpy. Pictures are
 * checked by grabbing the canvas and searching pixel rectangles for a colour. Bare canvases are
 * fed through PlotCanvasDriver, which repeats the dock's calls, so they keep an exact size with no
 * layout around them.
 */
#include "AnalysisFixture.h"

#include "analysis/HeightProfileDock.h"
#include "analysis/HeightProfilePlot.h"
#include "analysis/HeightProfilePlotCanvas.h"
#include "analysis/ProfileQuery.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// Samples lie 0.01 m apart in distance, and their height changes by zStep per sample.
std::vector<ProfileSample> Line(size_t count, float zStart = 100.0f, float zStep = 0.0f)
{
    std::vector<ProfileSample> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = {float(i) * 0.01f, zStart + zStep * float(i), 200, 40, 40};
    return samples;
}

ProfileBand Band(double length, double width = 1.0)
{
    return {0.0, 0.0, 0.0, length, 0.0, 0.0, width};
}

// Sends a wheel event at a canvas position and tells whether it was taken.
bool Wheel(QWidget* canvas, QPoint pos, QPoint delta)
{
    // The turn is carried in the angle delta, where Qt uses 120 per notch, with no pixel delta.
    // Whether the event is accepted after sendEvent shows whether the canvas used it.
    QWheelEvent event(QPointF(pos), QPointF(canvas->mapToGlobal(pos)), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &event);
    return event.isAccepted();
}

// Whether any pixel of a rectangle is close to a colour.
bool HasColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    // The loops clip the rectangle to the image, so pixelColor is never asked for a pixel outside
    // it. Closeness is the sum of the three channel differences, so with tolerance 40 a pixel off
    // by 20 in two channels still matches.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                <= tolerance)
                return true;
        }
    return false;
}

// Feeds a canvas the way the dock does, for pictures of an exact size.
struct PlotCanvasDriver {
    HeightProfilePlotCanvas* canvas;
    void SetBand(const ProfileBand& band) { canvas->SetBand(band, band.IsValid()); }
    void SetSamples(const std::vector<ProfileSample>& samples) { canvas->SetSamples(ThinProfileSamples(samples)); }
    void SetBusy(bool busy) { canvas->SetBusy(busy); }
    void SetBackgroundColor(const QColor& color) { canvas->SetBackground(color); }
};

} // namespace

class HeightProfileDockTest : public QObject
{
    Q_OBJECT

private slots:
    void widthSliderMapsToMetresAndLabels()
    {
        const struct {
            int value;
            double metres;
            const char* label;
        } cases[] = {{1, 0.1, "0.10 m"}, {10, 1.0, "1.00 m"}, {100, 10.0, "10 m"}, {101, 11.0, "11 m"},
                     {140, 50.0, "50 m"}};
        HeightProfileDock dock;
        auto* slider = dock.findChild<QSlider*>(QStringLiteral("profile.width"));
        QVERIFY(slider);
        QCOMPARE(slider->value(), 10);
        QSignalSpy widths(&dock, &HeightProfileDock::widthChanged);
        for (const auto& c : cases) {
            QVERIFY(std::abs(ProfileWidthForSlider(c.value) - c.metres) < 1e-12);
            QCOMPARE(ProfileWidthLabel(c.metres), QString::fromUtf8(c.label));
            slider->setValue(c.value);
            // The slider already sits at 10, and setting the same value emits no valueChanged, so
            // there is no width to take for that case.
            if (c.value != 10) {
                QVERIFY(std::abs(widths.takeLast().at(0).toDouble() - c.metres) < 1e-12);
                QVERIFY(dock.findChildren<QLabel*>().size() > 0);
                bool labelShown = false;
                for (auto* label : dock.findChildren<QLabel*>())
                    labelShown |= label->text() == QString::fromUtf8(c.label);
                QVERIFY2(labelShown, c.label);
            }
        }
    }

    void samplesAreThinnedEvenlyAboveFiftyThousand()
    {
        const struct {
            size_t count;
            size_t kept;
            size_t step;
        } cases[] = {{120000, 40000, 3}, {50000, 50000, 1}, {50001, 25001, 2}, {0, 0, 1}};
        HeightProfileDock dock;
        for (const auto& c : cases) {
            const auto samples = Line(c.count);
            dock.SetSamples(samples);
            const auto& kept = dock.Canvas()->Samples();
            QCOMPARE(kept.size(), c.kept);
            // Spot-checks every 997th kept sample against the original at index i × step.
            for (size_t i = 0; i < kept.size(); i += 997)
                QCOMPARE(kept[i].distance, samples[i * c.step].distance);
        }
    }

    void ticksAreRoundAndShowTheirDecimals()
    {
        const struct {
            double span;
            int count;
            double step;
            int decimals;
        } cases[] = {{10.0, 6, 2.0, 0}, {0.3, 5, 0.05, 2}, {0.0, 6, 1.0, 0}, {5.0, 0, 1.0, 0},
                     {350.0, 6, 50.0, 0}, {0.004, 5, 0.001, 3}, {0.0004, 5, 0.0001, 3}, {1.0, 6, 0.2, 1}};
        for (const auto& c : cases) {
            QVERIFY2(std::abs(NiceTickStep(c.span, c.count) - c.step) < 1e-12, qPrintable(QString::number(c.span)));
            QCOMPARE(TickDecimals(c.step), c.decimals);
        }
        // A zero step asks for one decimal.
        QCOMPARE(TickDecimals(0.0), 1);
    }

    void scrollBarsFollowTheZoom()
    {
        HeightProfileDock dock;
        auto* horizontal = dock.findChild<QScrollBar*>(QStringLiteral("profile.scroll-horizontal"));
        auto* vertical = dock.findChild<QScrollBar*>(QStringLiteral("profile.scroll-vertical"));
        for (QScrollBar* bar : {horizontal, vertical}) {
            // At zoom 1 the bars cover the whole 0 to 1000 range and are disabled.
            QCOMPARE(bar->maximum(), 0);
            QCOMPARE(bar->pageStep(), 1000);
            QVERIFY(!bar->isEnabled());
        }
        dock.Canvas()->SetZoom(4.0);
        for (QScrollBar* bar : {horizontal, vertical}) {
            // At zoom 4 the page step is 1000 / 4 = 250, the maximum is 1000 - 250 = 750, and the
            // single step is a tenth of the page, 25.
            QCOMPARE(bar->maximum(), 750);
            QCOMPARE(bar->pageStep(), 250);
            QCOMPARE(bar->singleStep(), 25);
            QVERIFY(bar->isEnabled());
        }
        horizontal->setValue(375);
        // The pan is the value over the maximum: 375 / 750 = 0.5, and 750 / 750 = 1.
        QCOMPARE(dock.Canvas()->PanX(), 0.5);
        vertical->setValue(750);
        QCOMPARE(dock.Canvas()->PanY(), 1.0);
        // Back to 1:1 resets the pans and the bars.
        dock.findChild<QToolButton*>(QStringLiteral("profile.zoom-reset"))->click();
        QCOMPARE(dock.Canvas()->PanX(), 0.0);
        QCOMPARE(horizontal->value(), 0);
        QVERIFY(!horizontal->isEnabled());
    }

    void zoomButtonsClampAndStayQuietWithoutChange()
    {
        HeightProfileDock dock;
        auto* canvas = dock.Canvas();
        QSignalSpy views(canvas, &HeightProfilePlotCanvas::viewChanged);
        dock.findChild<QToolButton*>(QStringLiteral("profile.zoom-out"))->click();
        QCOMPARE(canvas->Zoom(), 1.0);
        // Zooming out at 1 is clamped and emits no viewChanged.
        QCOMPARE(views.count(), 0);
        canvas->SetZoom(80.0);
        dock.findChild<QToolButton*>(QStringLiteral("profile.zoom-in"))->click();
        QCOMPARE(canvas->Zoom(), 100.0);
        // Zooming in from 80 clamps at 100; the two signals come from SetZoom and from the button.
        QCOMPARE(views.count(), 2);
        for (const char* name : {"profile.zoom-out", "profile.zoom-reset", "profile.zoom-in"}) {
            auto* button = dock.findChild<QToolButton*>(QString::fromLatin1(name));
            QCOMPARE(button->width(), 36);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }

    void wheelZoomsAboutTheCursorInsideThePlotOnly()
    {
        HeightProfileDock dock;
        auto* canvas = dock.Canvas();
        canvas->resize(662, 444); // a 600 x 400 plot frame
        dock.SetBand(Band(10.0));
        dock.SetSamples(Line(1000, 100.0f, 0.001f));
        // The frame starts at (54, 8), so this point is its centre. distanceUnder is the distance
        // shown under that pixel before zooming.
        const QPoint middle(54 + 300, 8 + 200);
        const PlotGeometry before = canvas->Geometry();
        const double distanceUnder =
            before.dStart + double(middle.x() - 54) / before.FrameWidth() * before.dSpan;

        QVERIFY(!Wheel(canvas, middle, QPoint(120, 0)));  // horizontal only
        QVERIFY(!Wheel(canvas, QPoint(20, 200), QPoint(0, 120))); // over the elevation labels
        QVERIFY(!Wheel(canvas, QPoint(300, 430), QPoint(0, 120))); // over the distance labels
        QCOMPARE(canvas->Zoom(), 1.0);

        // One notch up zooms by 1.5 and keeps the distance under the cursor at the same pixel.
        QVERIFY(Wheel(canvas, middle, QPoint(0, 120)));
        QVERIFY(std::abs(canvas->Zoom() - 1.5) < 1e-12);
        const PlotGeometry after = canvas->Geometry();
        QCOMPARE(after.X(distanceUnder), middle.x());
        // Zooming out past 1 snaps back and is still taken.
        QVERIFY(Wheel(canvas, middle, QPoint(0, -480)));
        QCOMPARE(canvas->Zoom(), 1.0);
        QCOMPARE(canvas->PanX(), 0.0);

        // Nothing to zoom: no band.
        dock.SetBand(Band(0.0));
        // With a zero-length band, the wheel is not taken even over the plot.
        QVERIFY(!Wheel(canvas, middle, QPoint(0, 120)));
    }

    void bandValidityDrivesTheButtons()
    {
        HeightProfileDock dock;
        const QStringList names = {"profile.full-detail", "profile.save-points", "profile.save-las"};
        // The full-detail and both save buttons stay disabled until a valid band is set.
        for (const QString& name : names)
            QVERIFY(!dock.findChild<QPushButton*>(name)->isEnabled());
        dock.SetBand(Band(5.0));
        for (const QString& name : names)
            QVERIFY(dock.findChild<QPushButton*>(name)->isEnabled());
        QSignalSpy full(&dock, &HeightProfileDock::refreshFullDetailRequested);
        QSignalSpy las(&dock, &HeightProfileDock::saveLasRequested);
        dock.findChild<QPushButton*>(QStringLiteral("profile.full-detail"))->click();
        dock.findChild<QPushButton*>(QStringLiteral("profile.save-las"))->click();
        // Each click emits its request exactly once.
        QCOMPARE(full.count(), 1);
        QCOMPARE(las.count(), 1);
    }

    void busySpinnerTurnsOnlyWhileBusy()
    {
        HeightProfileDock dock;
        auto* canvas = dock.Canvas();
        dock.SetBusy(true);
        // Turning busy on restarts the spinner at 0. QTRY_VERIFY then waits until the angle
        // reaches 60 or more.
        QCOMPARE(canvas->SpinnerAngle(), 0);
        QTRY_VERIFY(canvas->SpinnerAngle() >= 60);
        dock.SetBusy(false);
        const int stopped = canvas->SpinnerAngle();
        QTest::qWait(250);
        // Once busy is cleared, the angle holds still over 250 ms, and a new busy run starts again
        // at 0.
        QCOMPARE(canvas->SpinnerAngle(), stopped);
        dock.SetBusy(true);
        QCOMPARE(canvas->SpinnerAngle(), 0);
    }

    void closingEmitsBeforeHiding()
    {
        QMainWindow window;
        auto* dock = new HeightProfileDock(&window);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.show();
        bool visibleAtSignal = false;
        // The visibility is recorded inside the slot, so the test sees the state at the moment the
        // signal is emitted.
        connect(dock, &HeightProfileDock::dockClosed, this, [&] { visibleAtSignal = dock->isVisible(); });
        QSignalSpy closed(dock, &HeightProfileDock::dockClosed);
        dock->close();
        QCOMPARE(closed.count(), 1);
        // dockClosed fires while the dock is still visible, and the dock is hidden afterwards.
        QVERIFY(visibleAtSignal);
        QVERIFY(!dock->isVisible());
    }

    void backgroundSetsTheLabelColourAndTheSwatch()
    {
        HeightProfileDock dock;
        QCOMPARE(dock.BackgroundColor(), QColor(24, 24, 32));
        // Text is white on the dark default background and black on light grey.
        QCOMPARE(PlotTextColor(QColor(24, 24, 32)), QColor(Qt::white));
        QCOMPARE(PlotTextColor(QColor(240, 240, 240)), QColor(Qt::black));
        dock.SetBackgroundColor(QColor());
        // An invalid colour is ignored, and the default stays.
        QCOMPARE(dock.BackgroundColor(), QColor(24, 24, 32));
        dock.SetBackgroundColor(QColor(240, 240, 240));
        const QImage swatch = dock.findChild<QToolButton*>(QStringLiteral("profile.background-color"))
                                  ->icon()
                                  .pixmap(20, 20)
                                  .toImage();
        // The swatch's centre is filled with the chosen colour.
        QCOMPARE(swatch.pixelColor(10, 10), QColor(240, 240, 240));
        QVERIFY(swatch.pixelColor(0, 0) != QColor(240, 240, 240)); // the border
    }

    // The emptiness pictures and the axis labels, grabbed from the canvas.
    void canvasShowsItsFourPictures()
    {
        // Alone, so that no layout changes its size.
        HeightProfilePlotCanvas plot;
        PlotCanvasDriver dock{&plot};
        auto* canvas = &plot;
        canvas->resize(400, 300);
        const QColor background(24, 24, 32);
        // A box in the middle of the 400 × 300 canvas, where the grey status text is drawn.
        const QRect centre(100, 130, 200, 40);
        QImage image = canvas->grab().toImage();
        QVERIFY(HasColour(image, centre, QColor(160, 160, 160), 60)); // "No profile defined."
        QCOMPARE(image.pixelColor(5, 5), background);

        dock.SetBand(Band(10.0));
        image = canvas->grab().toImage();
        QVERIFY(HasColour(image, centre, QColor(160, 160, 160), 60)); // "No points in band."

        dock.SetBusy(true);
        image = canvas->grab().toImage();
        // While busy, a red spinner is drawn near the centre.
        QVERIFY(HasColour(image, QRect(170, 120, 60, 60), QColor(255, 80, 80), 30)); // centred spinner
        dock.SetBusy(false);

        // Dark background: white labels; light background: black ones.
        dock.SetSamples(Line(1000, 100.0f, 0.0003f));
        // A strip along the left edge, where the elevation labels are drawn.
        const QRect labels(0, 8, 50, 250);
        image = canvas->grab().toImage();
        QVERIFY(HasColour(image, labels, Qt::white, 60));
        dock.SetBackgroundColor(QColor(240, 240, 240));
        image = canvas->grab().toImage();
        QVERIFY(HasColour(image, labels, Qt::black, 60));
        // With a light background, no near-white label pixels remain.
        QVERIFY(!HasColour(image, labels, Qt::white, 10));

        // Below 80 pixels only the background.
        canvas->resize(70, 300);
        image = canvas->grab().toImage();
        // Sampled every 7 pixels, a 70-pixel-wide canvas shows only the light background.
        for (int x = 0; x < image.width(); x += 7)
            for (int y = 0; y < image.height(); y += 7)
                QCOMPARE(image.pixelColor(x, y), QColor(240, 240, 240));
    }

    // A 15 cm curb across a converted cloud: the plot shows the road class
    // low on the left and the sidewalk class high on the right.
    void plotsACurbFromAConvertedCloud()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const auto points =
            SurfacePoints([](double x, double) { return 100.0 + (x >= 5.0 ? 0.15 : 0.0); }, 0.0, 10.0, -1.0, 1.0, 0.05);
        // Points left of the kerb get class 2 and points right of it get class 6; the source gives
        // each class its own colour below.
        const auto octree = TestOctree::Build(folder, points, [&](size_t i) {
            return std::uint8_t(points[i].x >= 5.0 ? 6 : 2);
        });
        QVERIFY(octree);
        OctreeQuerySource source = octree->Source();
        source.colorMode = CloudColorMode::Classification;
        source.classColors[2] = QColor(0, 220, 0);
        source.classColors[6] = QColor(230, 150, 0);
        const ProfileBand band{0.0, 0.0, 100.0, 10.0, 0.0, 100.0, 0.5};
        std::vector<ProfileWorldPoint> world;
        QVERIFY(QueryProfileBandOctrees(band, {source}, world, 30000, nullptr, false));
        QVERIFY(world.size() > 1000);

        HeightProfilePlotCanvas plot;
        PlotCanvasDriver dock{&plot};
        dock.SetBand(band);
        dock.SetSamples(ToProfileSamples(band, world));
        auto* canvas = &plot;
        canvas->resize(662, 444);
        const QImage image = canvas->grab().toImage();
        const PlotGeometry g = canvas->Geometry();
        const int roadY = g.Y(100.0);
        const int sidewalkY = g.Y(100.15);
        // The 15 cm of height spans more than 100 pixels, so the two levels are well apart in the
        // picture.
        QVERIFY(sidewalkY < roadY - 100);
        const QRect leftHalf(g.X(0.5), roadY - 3, g.X(4.5) - g.X(0.5), 6);
        const QRect rightHalf(g.X(5.5), sidewalkY - 3, g.X(9.5) - g.X(5.5), 6);
        QVERIFY(HasColour(image, leftHalf, QColor(0, 220, 0), 10));
        QVERIFY(HasColour(image, rightHalf, QColor(230, 150, 0), 10));
        // The converse checks: no road colour at sidewalk height on the left, and no sidewalk
        // colour at road height on the right.
        QVERIFY(!HasColour(image, QRect(g.X(0.5), sidewalkY - 3, g.X(4.5) - g.X(0.5), 6), QColor(0, 220, 0), 10));
        QVERIFY(!HasColour(image, QRect(g.X(5.5), roadY - 3, g.X(9.5) - g.X(5.5), 6), QColor(230, 150, 0), 10));
    }

    void hoverReadoutFollowsTheMouseAndLeaves()
    {
        HeightProfilePlotCanvas plot;
        PlotCanvasDriver dock{&plot};
        auto* canvas = &plot;
        canvas->resize(400, 300);
        dock.SetBand(Band(10.0));
        dock.SetSamples(Line(1000, 100.0f, 0.0003f));
        // The picture without hover, used at the end to show that leaving restores it.
        const QImage plain = canvas->grab().toImage();
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 100), QPointF(canvas->mapToGlobal(QPoint(150, 100))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        const QImage hovered = canvas->grab().toImage();
        QVERIFY(hovered != plain);
        // The readout box sits below and right of the cursor, filled black.
        QVERIFY(HasColour(hovered, QRect(170, 115, 20, 10), QColor(0, 0, 0), 30));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(canvas, &leave);
        // Leave removes the readout, so the picture matches the plain one exactly.
        QCOMPARE(canvas->grab().toImage(), plain);
    }
};

KORVANE_TEST(HeightProfileDockTest)
#include "HeightProfileDockTest.moc"
