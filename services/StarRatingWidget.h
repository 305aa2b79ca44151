#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace korvane::feedback {

// Five clickable stars: a rating from 1 to 5, or 0 for none. Hovering shows
// what a click would choose; keys 0 to 5 and the arrows change it too.
class StarRatingWidget : public QWidget
{
    Q_OBJECT

public:
    StarRatingWidget(const QString& objectName, QWidget* parent = nullptr);

    int Value() const { return m_Rating; }
    void SetValue(int value);

signals:
    void valueChanged(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnStarClicked(int star);
    void Redraw();

    QList<QToolButton*> m_Stars;
    int m_Rating = 0;
    int m_Hover = 0;
};

} // namespace korvane::feedback
