#pragma once

#include <QLabel>

namespace korvane {

// A one-line status-bar label that never widens its layout: a text that does
// not fit is cut with an ellipsis and offered whole as the tool tip.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane
