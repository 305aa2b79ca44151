#pragma once

#include "services/FeedbackPayload.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvane::account {
class ApiClient;
}

namespace korvane::feedback {

class FeedbackDialog;

// Opens the one feedback dialog, sends its submission to POST "/feedback"
// and remembers in "feedback/everSent" that one went through.
class FeedbackService : public QObject
{
    Q_OBJECT

public:
    FeedbackService(account::ApiClient* client, QObject* parent = nullptr);

    void OpenDialog(QWidget* parent, const QString& gpu, const FeedbackContext& context);
    static bool EverSent();
    FeedbackDialog* Dialog() const { return m_Dialog; }

signals:
    void submitted();

private:
    void Submit();

    account::ApiClient* m_Client;
    QPointer<FeedbackDialog> m_Dialog;
};

} // namespace korvane::feedback
