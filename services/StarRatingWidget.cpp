/*
 * Shows a rating as a row of five tool buttons whose texts are filled or empty stars, and keeps a
 * rating (0 to 5) and a hover count. Clicks, keys and outside callers all go through SetValue,
 * which normalises the value, redraws and emits valueChanged only on a real change. Hovering
 * changes only m_Hover and the drawing, never the rating. The widget takes keyboard focus while
 * its buttons never do, so every key reaches keyPressEvent.
 */
#include "services/StarRatingWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace korvane::feedback {

namespace {

const QString kFilledStar = QStringLiteral("\u2605");
const QString kEmptyStar = QStringLiteral("\u2606");

} // namespace

StarRatingWidget::StarRatingWidget(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int star = 1; star <= 5; ++star) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("%1.star-%2").arg(objectName).arg(star));
        button->setAutoRaise(true);
        button->setCheckable(false);
        button->setText(kEmptyStar);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(tr("%n star(s)", nullptr, star));
        // The widget watches each button's events to learn which star the pointer has entered.
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, star] { OnStarClicked(star); });
        layout->addWidget(button);
        m_Stars.append(button);
    }
    layout->addStretch(1);
    Redraw();
}

void StarRatingWidget::SetValue(int value)
{
    // Anything outside 1 to 5, such as -1 or 7, becomes 0 (no rating).
    const int rating = value >= 1 && value <= 5 ? value : 0;
    // An unchanged value causes no redraw and no signal, so valueChanged fires only on real
    // changes.
    if (rating == m_Rating)
        return;
    m_Rating = rating;
    Redraw();
    emit valueChanged(m_Rating);
}

void StarRatingWidget::OnStarClicked(int star)
{
    // Clicking the star that is already chosen clears the rating. With rating 3, star 3 gives 0
    // and star 4 gives 4.
    SetValue(star == m_Rating ? 0 : star);
}

void StarRatingWidget::Redraw()
{
    // While the pointer is over a star, the hover count wins over the rating; m_Hover 0 shows the
    // rating itself.
    const int filled = m_Hover >= 1 ? m_Hover : m_Rating;
    for (int i = 0; i < m_Stars.size(); ++i)
        m_Stars[i]->setText(i < filled ? kFilledStar : kEmptyStar);
}

bool StarRatingWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        // indexOf gives -1 for any watched object that is not one of the stars, and then nothing
        // changes.
        const int index = m_Stars.indexOf(static_cast<QToolButton*>(watched));
        if (index >= 0) {
            m_Hover = index + 1;
            Redraw();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StarRatingWidget::leaveEvent(QEvent* event)
{
    // Leaving the whole widget ends the preview and shows the stored rating again.
    m_Hover = 0;
    Redraw();
    QWidget::leaveEvent(event);
}

void StarRatingWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_0:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        SetValue(0);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        // The digit key codes are consecutive, so Key_3 - Key_0 is 3.
        SetValue(event->key() - Qt::Key_0);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        // Stepping down from 1, or from 0, ends at 0.
        SetValue(m_Rating <= 1 ? 0 : m_Rating - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        SetValue(qMin(m_Rating + 1, 5));
        break;
    default:
        // Unhandled keys go to the base class and return early, so they are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace korvane::feedback
