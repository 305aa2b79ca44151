#pragma once

#include <QColor>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QSlider;

namespace korvane {

// The editor of a control-point glyph: size 1..20 and shape (0 circle,
// 1 triangle, 2 rhombus), with shape icons drawn in the glyph colour. User
// changes leave through Changed; the setters are silent. Its controls are
// named after the owner's prefix so that every embedded copy is reachable.
class GcpShapeSizeWidget : public QWidget
{
    Q_OBJECT
public:
    GcpShapeSizeWidget(const QString& objectNamePrefix, QWidget* parent = nullptr);
    ~GcpShapeSizeWidget() override;

    // An invalid colour keeps the current one; the icons are redrawn anyway.
    void SetColor(const QColor& color);
    // The colour the glyph buttons are drawn in.
    QColor Color() const { return m_Color; }
    // Size clamped to 1..20; a shape outside 0..2 leaves the buttons as they are.
    void SetValues(int size, int shape);
    int Shape() const;
    int Size() const;

signals:
    void Changed(int size, int shape);

protected:
    void changeEvent(QEvent* event) override;

private:
    void RedrawIcons();
    void Retranslate();

    QSlider* m_SizeSlider;
    QLabel* m_SizeValueLabel;
    QLabel* m_SizeCaption;
    QLabel* m_ShapeCaption;
    QButtonGroup* m_ShapeGroup;
    QColor m_Color{128, 0, 32};
};

} // namespace korvane
