#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace korvane::test {

// Collects every message logged while it lives (and passes them on).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList Messages() const;
    bool Contains(const QString& text) const;
    int Count(const QString& text) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_Previous;
};

// Runs `action` on the next modal widget of type T that opens (polling the
// event loop), so tests can answer modal loops without a user.
template <typename T>
void WhenModalOpens(std::function<void(T*)> action, int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto* elapsed = new int(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, timeoutMs] {
        *elapsed += 10;
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget || *elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            if (widget)
                action(widget);
        }
    });
    timer->start();
}

// Answers the next message box with `button` and records its text.
inline void AnswerMessageBox(QMessageBox::StandardButton button, QString* seenText = nullptr)
{
    WhenModalOpens<QMessageBox>([button, seenText](QMessageBox* box) {
        if (seenText)
            *seenText = box->text();
        // The static QMessageBox functions read the clicked button, not the result.
        if (QAbstractButton* answer = box->button(button))
            answer->click();
        else
            box->done(button);
    });
}

} // namespace korvane::test
