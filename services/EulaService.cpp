/*
 * Fetches the terms from GET /eula for one language and decides whether to show them: the start-up
 * path (EnsureAccepted) skips the dialog when the reply says they are accepted, and the help path
 * (ShowTerms) always shows it. Present runs the dialog until Accept or a confirmed Decline,
 * fetching new text when the user switches language, and posts the outcome to /eula/accept or
 * /eula/decline. m_Busy blocks overlapping requests from the first fetch to the end, and
 * m_StillWanted is replaced on each call and read only when the fetch returns.
 */
#include "services/EulaService.h"

#include "services/ApiClient.h"
#include "services/EulaDialog.h"
#include "services/ServiceLanguage.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMessageBox>

namespace korvane::eula {

namespace {

QString TermsPath(const QString& lang)
{
    // The language goes into the query string as given, with no escaping.
    return QStringLiteral("/eula?lang=") + lang;
}

} // namespace

EulaService::EulaService(account::ApiClient* client, QObject* parent)
    : QObject(parent)
    , m_Client(client)
{
}

void EulaService::EnsureAccepted(QWidget* parent, const QString& lang, std::function<bool()> stillWanted)
{
    m_StillWanted = std::move(stillWanted);
    FetchThenPresent(parent, lang, true);
}

void EulaService::ShowTerms(QWidget* parent, const QString& lang)
{
    m_StillWanted = nullptr;
    FetchThenPresent(parent, lang, false);
}

void EulaService::FetchThenPresent(QWidget* parent, const QString& lang, bool gate)
{
    // A request made while another is still in progress is dropped silently, with no signal.
    if (!m_Client || m_Busy)
        return;
    m_Busy = true;
    const QString language = account::ServiceLanguage(lang);
    // The parent may be destroyed before the reply arrives, and the QPointer then reads as null
    // instead of dangling.
    QPointer<QWidget> guardedParent(parent);
    m_Client->Get(TermsPath(language), [this, guardedParent, language, gate](bool ok, int, const QJsonObject& body) {
        // Only the start-up gate asks the callback; when it answers no, busy is cleared and the
        // reply is dropped without satisfied.
        if (gate && m_StillWanted && !m_StillWanted()) {
            m_Busy = false;
            return;
        }
        // When the fetch fails, the gate still emits satisfied so start-up goes on, while the help
        // path just stops.
        if (!ok) {
            m_Busy = false;
            if (gate)
                emit satisfied();
            return;
        }
        // With gate true and "accepted": true the dialog is skipped; with gate false this is
        // always false, so ShowTerms always reaches Present.
        const bool accepted = gate && body.value(QLatin1String("accepted")).toBool();
        if (accepted) {
            m_Busy = false;
            emit satisfied();
            return;
        }
        Present(guardedParent, body.value(QLatin1String("version")).toString(),
                body.value(QLatin1String("html")).toString(), language);
    });
}

void EulaService::Present(QWidget* parent, const QString& version, const QString& html, const QString& lang)
{
    // The dialog lives on the stack, and exec() below blocks here until the user answers.
    EulaDialog dialog(html, lang, parent);
    QPointer<EulaDialog> guarded(&dialog);
    connect(&dialog, &EulaDialog::languageSelected, this, [this, guarded](const QString& chosen) {
        // The reply may come after the dialog is gone, hence the null check; on failure neither
        // the text nor m_Language changes.
        m_Client->Get(TermsPath(chosen), [guarded, chosen](bool ok, int, const QJsonObject& body) {
            if (!ok || !guarded)
                return;
            guarded->SetHtml(body.value(QLatin1String("html")).toString());
            guarded->SetLanguage(chosen);
        });
        // Emitted right away, before the new text arrives.
        emit languageChangeRequested(chosen);
    });

    QPointer<QWidget> guardedParent(parent);
    // Each Decline asks for confirmation; answering No shows the dialog again.
    while (dialog.exec() != QDialog::Accepted) {
        const auto answer = QMessageBox::question(
            parent, tr("Decline Terms?"),
            tr("If you decline the Terms of Use, Korvane will close, and you will be asked to accept them again "
               "next time you start it.\n\nAre you sure you want to decline?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // The reply's result is ignored: the app quits even if the decline post fails.
            m_Client->Post(QStringLiteral("/eula/decline"), QJsonObject(), [guardedParent](bool, int, const QJsonObject&) {
                QMessageBox::information(guardedParent, tr("Korvane"),
                                         tr("You declined the Terms of Use. Korvane will now close."));
                QCoreApplication::quit();
            });
            return;
        }
    }
    // The language sent is the dialog's m_Language, which reflects the last language whose text
    // arrived.
    const QJsonObject body{{QStringLiteral("version"), version}, {QStringLiteral("lang"), dialog.Language()}};
    // This is the only place after Present where busy is cleared; the accept reply's result is not
    // checked before satisfied is emitted.
    m_Client->Post(QStringLiteral("/eula/accept"), body, [this](bool, int, const QJsonObject&) {
        m_Busy = false;
        emit satisfied();
    });
}

} // namespace korvane::eula
