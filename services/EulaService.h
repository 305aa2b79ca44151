#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace korvane::account {
class ApiClient;
}

namespace korvane::eula {

// Asks the service whether the signed-in user accepted the current terms of
// use, shows them when not, and reports the answer back. Acceptance is kept
// only by the service. A failed fetch at start-up counts as accepted.
class EulaService : public QObject
{
    Q_OBJECT

public:
    EulaService(account::ApiClient* client, QObject* parent = nullptr);

    // The start-up gate: `stillWanted` is asked when the fetch returns; when
    // it says no, nothing more happens.
    void EnsureAccepted(QWidget* parent, const QString& lang, std::function<bool()> stillWanted);
    // The help-menu entry: always shows the text.
    void ShowTerms(QWidget* parent, const QString& lang);

signals:
    void satisfied();
    void languageChangeRequested(const QString& lang);

private:
    void FetchThenPresent(QWidget* parent, const QString& lang, bool gate);
    void Present(QWidget* parent, const QString& version, const QString& html, const QString& lang);

    account::ApiClient* m_Client;
    bool m_Busy = false;
    std::function<bool()> m_StillWanted;
};

} // namespace korvane::eula
