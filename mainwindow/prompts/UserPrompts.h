#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>

class QWidget;

namespace korvane {

// The window's message boxes. A box is shown modally unless an answer waits
// in the queue (tests) or the run is automated (self-test, tutorial
// playback), where the default button answers; either way the question is
// logged, so an answer nobody saw can still be traced.
class UserPrompts
{
public:
    explicit UserPrompts(QWidget* parent);

    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton);

    void QueueAnswer(QMessageBox::StandardButton answer) { m_Queued.push_back(answer); }
    // Every question asked so far, "title: text", oldest first.
    const QStringList& Asked() const { return m_Asked; }

private:
    QPointer<QWidget> m_Parent;
    std::deque<QMessageBox::StandardButton> m_Queued;
    QStringList m_Asked;
};

} // namespace korvane
