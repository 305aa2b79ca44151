#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// Picks a fully saturated, fully bright colour by its hue on a rainbow strip.
// SetHue is silent; a click or drag that changes the hue emits ColorChanged.
class HueSlider : public QWidget
{
    Q_OBJECT

public:
    explicit HueSlider(QWidget* parent = nullptr);
    ~HueSlider() override;

    // Clamped to 0..359.
    void SetHue(int hue);
    int Hue() const { return m_Hue; }
    QColor Color() const { return m_Color; }

    // The hue under pixel x of a strip `width` pixels wide.
    static int HueAt(int x, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ColorChanged(QColor color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PickAt(int x);

    int m_Hue = 0;
    QColor m_Color = QColor::fromHsv(0, 255, 255, 255);
};

} // namespace korvane
