#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace korvane {

// Picks a sub-interval [lower, upper] of [rangeMin, rangeMax] with two round
// handles on one track, shows both values under the handles and can show
// reference marks (a green tick at `from`, a red one at `to`) with tool tips.
// Setters are silent; only a handle drag that changes a value emits.
class RangeSlider : public QWidget
{
    Q_OBJECT

public:
    struct Mark {
        QString label;
        double from = 0.0;
        double to = 0.0;
    };

    explicit RangeSlider(QWidget* parent = nullptr);
    ~RangeSlider() override;

    // Swaps a reversed pair, then clamps lower and upper into the interval.
    void SetRange(double min, double max);
    // Clamped to [rangeMin, upper].
    void SetLower(double value);
    // Clamped to [lower, rangeMax].
    void SetUpper(double value);
    // Both at once, for callers that move the selection past its old bounds
    // (SetLower alone would clamp to the old upper): clamped to the interval,
    // a reversed pair is swapped.
    void SetValues(double lower, double upper);
    void SetMarks(QList<Mark> marks);
    // Without a selection the slider shows its bare track: no handles, no
    // values, nothing left of a range it showed before.
    void SetSelectionShown(bool shown);

    double RangeMin() const { return m_RangeMin; }
    double RangeMax() const { return m_RangeMax; }
    double Lower() const { return m_Lower; }
    double Upper() const { return m_Upper; }
    const QList<Mark>& Marks() const { return m_Marks; }

    // Track geometry, in widget pixels.
    int PixelOf(double value) const;
    double ValueAt(int x) const;
    // Left edges of the lower and upper value texts of the given widths,
    // pushed apart around the handles' midpoint when they would collide.
    static std::pair<int, int> TextPositions(int lowerCentre, int upperCentre, int lowerWidth, int upperWidth,
                                             int widgetWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void RangeChanged(double lower, double upper);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_RangeMin = 0.0;
    double m_RangeMax = 1.0;
    double m_Lower = 0.0;
    double m_Upper = 1.0;
    int m_DragHandle = 0; // 0 none, 1 lower, 2 upper
    bool m_SelectionShown = true;
    QList<Mark> m_Marks;
};

} // namespace korvane
