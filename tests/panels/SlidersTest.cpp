#include "panels/HueSlider.h"
#include "panels/RangeSlider.h"
#include "support/TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvane;

namespace {

// 216 pixels wide: a 200-pixel track from x = 8 to x = 208.
std::unique_ptr<RangeSlider> Slider(double min, double max)
{
    auto slider = std::make_unique<RangeSlider>();
    slider->resize(216, 38);
    slider->SetRange(min, max);
    slider->SetUpper(max);
    slider->SetLower(min);
    return slider;
}

void Drag(QWidget& widget, int fromX, int toX)
{
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, 8), widget.mapToGlobal(QPointF(toX, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(toX, 8));
}

} // namespace

class SlidersTest : public QObject
{
    Q_OBJECT

private slots:
    void setRangeSwapsAndClampsSilently()
    {
        RangeSlider slider;
        QSignalSpy changed(&slider, &RangeSlider::RangeChanged);
        slider.SetRange(50, 10);
        QCOMPARE(slider.RangeMin(), 10.0);
        QCOMPARE(slider.RangeMax(), 50.0);
        // The start selection 0..1 lies below the new interval.
        QCOMPARE(slider.Lower(), 10.0);
        QCOMPARE(slider.Upper(), 10.0);
        slider.SetLower(60);
        QCOMPARE(slider.Lower(), 10.0);
        slider.SetUpper(40);
        slider.SetLower(45);
        QCOMPARE(slider.Lower(), 40.0);
        slider.SetUpper(5);
        QCOMPARE(slider.Upper(), 40.0);
        QCOMPARE(changed.count(), 0);
    }

    void setValuesMovesBothBoundsPastTheOldOnes()
    {
        // The lower-then-upper order of single setters loses a lower bound
        // above the old upper; SetValues keeps both.
        RangeSlider slider;
        slider.SetRange(10, 50);
        slider.SetLower(12.5);
        slider.SetUpper(40);
        QCOMPARE(slider.Lower(), 10.0);

        QSignalSpy changed(&slider, &RangeSlider::RangeChanged);
        slider.SetValues(12.5, 40);
        QCOMPARE(slider.Lower(), 12.5);
        QCOMPARE(slider.Upper(), 40.0);
        slider.SetValues(60, -5);
        QCOMPARE(slider.Lower(), 10.0);
        QCOMPARE(slider.Upper(), 50.0);
        QCOMPARE(changed.count(), 0);
    }

    void pixelsAndValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("pixel");
        QTest::newRow("minimum") << 0.0 << 8;
        QTest::newRow("quarter") << 25.0 << 58;
        QTest::newRow("maximum") << 100.0 << 208;
    }

    void pixelsAndValues()
    {
        QFETCH(double, value);
        QFETCH(int, pixel);
        auto slider = Slider(0, 100);
        QCOMPARE(slider->PixelOf(value), pixel);
        QCOMPARE(slider->ValueAt(pixel), value);
        // Outside the track the value is held at the ends.
        QCOMPARE(slider->ValueAt(-40), 0.0);
        QCOMPARE(slider->ValueAt(500), 100.0);
    }

    void draggingMovesTheNearerHandleWithinItsBounds()
    {
        auto slider = Slider(0, 100);
        QSignalSpy changed(slider.get(), &RangeSlider::RangeChanged);
        Drag(*slider, 10, 58); // the lower handle to 25
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last(), (QList<QVariant>{25.0, 100.0}));
        Drag(*slider, 200, 300); // the upper handle beyond the right end
        QCOMPARE(slider->Upper(), 100.0);
        QCOMPARE(changed.count(), 1);
        Drag(*slider, 205, 8); // the upper handle stops at the lower one
        QCOMPARE(slider->Upper(), 25.0);
        QCOMPARE(changed.count(), 2);
        // Both on one pixel: a press takes the lower handle, which cannot
        // pass the upper one, so nothing changes to the right.
        Drag(*slider, 58, 120);
        QCOMPARE(slider->Lower(), 25.0);
        QCOMPARE(slider->Upper(), 25.0);
        QCOMPARE(changed.count(), 2);
        Drag(*slider, 58, -20);
        QCOMPARE(slider->Lower(), 0.0);
        QCOMPARE(changed.count(), 3);
        // Moves without a press, and right-button drags, do nothing.
        QTest::mouseMove(slider.get(), QPoint(150, 8));
        Drag(*slider, 0, 0);
        QTest::mousePress(slider.get(), Qt::RightButton, Qt::NoModifier, QPoint(58, 8));
        QTest::mouseMove(slider.get(), QPoint(150, 8));
        QCOMPARE(changed.count(), 3);
    }

    void anEmptyIntervalHoldsBothHandlesAtTheStart()
    {
        auto slider = Slider(5, 5);
        QCOMPARE(slider->PixelOf(5), 8);
        QSignalSpy changed(slider.get(), &RangeSlider::RangeChanged);
        Drag(*slider, 8, 150);
        QCOMPARE(slider->Lower(), 5.0);
        QCOMPARE(changed.count(), 0);
    }

    void valueTextsArePushedApartAndStayInside_data()
    {
        QTest::addColumn<int>("lowerCentre");
        QTest::addColumn<int>("upperCentre");
        QTest::addColumn<int>("xl");
        QTest::addColumn<int>("xu");
        // 30-pixel texts in a 216-pixel widget.
        QTest::newRow("apart") << 50 << 150 << 35 << 135;
        QTest::newRow("touching") << 100 << 110 << 72 << 108;
        QTest::newRow("at the left edge") << 8 << 9 << 0 << 11;
        QTest::newRow("at the right edge") << 207 << 208 << 150 << 186;
    }

    void valueTextsArePushedApartAndStayInside()
    {
        QFETCH(int, lowerCentre);
        QFETCH(int, upperCentre);
        QFETCH(int, xl);
        QFETCH(int, xu);
        const auto [left, right] = RangeSlider::TextPositions(lowerCentre, upperCentre, 30, 30, 216);
        QCOMPARE(left, xl);
        QCOMPARE(right, xu);
        QVERIFY(left >= 0 && right + 30 <= 216);
    }

    void marksShowTheirToolTipsAndPaint()
    {
        auto slider = Slider(0, 100);
        QHelpEvent none(QEvent::ToolTip, QPoint(58, 34), slider->mapToGlobal(QPoint(58, 34)));
        QVERIFY(QApplication::sendEvent(slider.get(), &none));
        QVERIFY(!none.isAccepted());
        slider->SetMarks({{"cloud", 25, 75}});
        QCOMPARE(slider->Marks().size(), 1);
        QHelpEvent atFrom(QEvent::ToolTip, QPoint(58, 34), slider->mapToGlobal(QPoint(58, 34)));
        QVERIFY(QApplication::sendEvent(slider.get(), &atFrom));
        QVERIFY(atFrom.isAccepted());
        // The green and red ticks are painted below the texts.
        const QImage image = slider->grab().toImage();
        QCOMPARE(image.pixelColor(58, 35), QColor(96, 176, 96));
        QCOMPARE(image.pixelColor(158, 35), QColor(208, 96, 96));
        // The selection bar between the handles.
        QCOMPARE(image.pixelColor(30, 8), QColor(60, 140, 220));
    }

    void hueFollowsClicksAndDrags()
    {
        HueSlider slider;
        slider.resize(360, 18);
        QCOMPARE(slider.Color().rgba(), QColor(255, 0, 0).rgba());
        QSignalSpy changed(&slider, &HueSlider::ColorChanged);
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(359, 9));
        QCOMPARE(slider.Hue(), 359);
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 9));
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 9));
        QCOMPARE(slider.Hue(), 180);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().value<QColor>(), QColor::fromHsv(180, 255, 255, 255));
        QCOMPARE(HueSlider::HueAt(500, 360), 359);
        QCOMPARE(HueSlider::HueAt(-3, 360), 0);
        QCOMPARE(HueSlider::HueAt(0, 1), 0);

        slider.SetHue(400);
        QCOMPARE(slider.Hue(), 359);
        slider.SetHue(-5);
        QCOMPARE(slider.Hue(), 0);
        QCOMPARE(slider.Color().rgba(), QColor(255, 0, 0).rgba());
        QCOMPARE(changed.count(), 2);
        // Moves only pick with the button held.
        QTest::mouseMove(&slider, QPoint(90, 9));
        QCOMPARE(slider.Hue(), 0);
    }
};

KORVANE_TEST(SlidersTest)
#include "SlidersTest.moc"
