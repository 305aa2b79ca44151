/*
 * Keeps at most one open FeedbackDialog at a time and sends what it builds. OpenDialog creates the
 * dialog with fresh CollectSystemInfo values and connects submitRequested to Submit; Submit
 * validates the payload, puts the dialog into its sending state and posts it to /feedback. The
 * reply either accepts the dialog, records success in QSettings and emits submitted, or turns the
 * status into an error line while the dialog stays open for another try.
 */
#include "services/FeedbackService.h"

#include "core/SystemInfo.h"
#include "services/ApiClient.h"
#include "services/FeedbackDialog.h"

#include <QSettings>

namespace korvane::feedback {

namespace {

const char* const kEverSentKey = "feedback/everSent";

} // namespace

FeedbackService::FeedbackService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
{
}

bool FeedbackService::EverSent()
{
    // Reads false when nothing has ever been stored under the key.
    return QSettings().value(QLatin1String(kEverSentKey), false).toBool();
}

void FeedbackService::OpenDialog(QWidget* parent, const QString& gpu, const FeedbackContext& context)
{
    // A second request brings the open dialog to the front instead of creating another.
    if (m_Dialog) {
        m_Dialog->raise();
        m_Dialog->activateWindow();
        return;
    }
    auto* dialog = new FeedbackDialog(CollectSystemInfo(), gpu, context, parent);
    m_Dialog = dialog;
    // The dialog deletes itself when closed, and the QPointer m_Dialog then becomes null, so the
    // next OpenDialog makes a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FeedbackDialog::submitRequested, this, &FeedbackService::Submit);
    // open() returns at once, so the outcome comes only through Submit's reply.
    dialog->open();
}

void FeedbackService::Submit()
{
    if (!m_Dialog || !m_Client)
        return;
    const FeedbackPayload payload = m_Dialog->BuildPayload();
    // Only the overall rating can fail here, because AreaRating yields nullopt or 1 to 5 and the
    // dialog caps the comment.
    if (!payload.IsValid()) {
        m_Dialog->ShowError(tr("Please choose an overall rating before sending."));
        return;
    }
    m_Dialog->SetSending(true);
    QPointer<FeedbackDialog> dialog = m_Dialog;
    m_Client->Post(QStringLiteral("/feedback"), payload.ToJson(),
                   [this, dialog](bool ok, int status, const QJsonObject& body) {
                       // If the user closed the dialog during the request, the reply is dropped:
                       // everSent stays unset and submitted is not emitted.
                       if (!dialog)
                           return;
                       if (ok) {
                           // The flag is written only after a successful post.
                           QSettings().setValue(QLatin1String(kEverSentKey), true);
                           dialog->accept();
                           emit submitted();
                           return;
                       }
                       dialog->SetSending(false);
                       const QString message = body.value(QLatin1String("message")).toString();
                       QString text;
                       // For example, 429 gives the rate-limit text, 400 with message "x" gives
                       // "rejected this feedback: x", and 400 without a message gives "(error
                       // 400)".
                       if (status == 0)
                           text = tr("Could not reach the server. Check your connection and try again — your "
                                     "feedback has not been lost.");
                       else if (status == 401)
                           text = tr("Your session has expired. Please sign in again, then resend.");
                       else if (status == 429)
                           text = tr("You have sent several pieces of feedback recently. Please try again a little "
                                     "later.");
                       else if (!message.isEmpty())
                           text = tr("The server rejected this feedback: %1").arg(message);
                       else
                           text = tr("The server rejected this feedback (error %1).").arg(status);
                       dialog->ShowError(text);
                   });
}

} // namespace korvane::feedback
