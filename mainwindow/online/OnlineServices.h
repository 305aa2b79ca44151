#pragma once

#include "services/FeedbackPayload.h"
#include "services/UpdateCheck.h"
#include "services/UpdateDownloader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QMainWindow;
class QProgressDialog;
class QSettings;

namespace korvane {

class ActionHub;
class WindowPrompts;

namespace account {
class AuthService;
}
namespace eula {
class EulaService;
}
namespace feedback {
class FeedbackService;
}
namespace issues {
class IssueReportService;
}
namespace telemetry {
class TelemetryService;
}
namespace versiongate {
class VersionGateService;
}

// The online services as the window shows them: the account actions and the
// e-mail in the title follow the sign-in state; a sign-in passes the version
// gate and the terms of use, which start telemetry; updates are looked for a
// minute after start and then hourly, offered, downloaded and started; after
// ten minutes of use the user may be invited to give feedback. Every service
// answers on the GUI thread.
class OnlineServices : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // The viewport's graphics description; empty without a viewport.
        std::function<QString()> graphics;
        std::function<float()> fps;
        std::function<feedback::FeedbackContext()> feedbackContext;
        std::function<void(const QString& code)> setLanguage;
        std::function<void()> titleChanged;
        // False when the user cancelled the question about unsaved changes.
        std::function<bool()> promptSaveIfDirty;
        // Starts a downloaded installer; false when it could not be started.
        std::function<bool(const QString& path)> startInstaller;
        std::function<void()> quit;
        std::function<void()> showUpdateToolBar;
    };

    struct Intervals {
        int firstUpdateCheckMs = 60000;
        int updateCheckMs = 3600000;
        int feedbackMs = 600000;
    };

    OnlineServices(QMainWindow* window, ActionHub& actions, WindowPrompts& prompts, QSettings& settings,
                   Hooks hooks, QObject* parent);
    ~OnlineServices() override;

    // Starts the timers; tests may shorten them first.
    void Start(const Intervals& intervals);
    void RestoreAccountSession();
    void UpdateAccountActions();
    bool SignedIn() const;
    // The signed-in user's e-mail; empty while signed out.
    QString SignedInEmail() const;

    void OnCheckForUpdates();
    void ShowUpdateAvailable();
    void StartUpdateDownload();
    void ShowReportIssueDialog(bool includePreviousSessionLog);
    void ShowFeedbackDialog();
    void MaybeInviteFeedback();
    void ShowFeedbackInvitation();
    void OnTermsSatisfied();

    const update::UpdateVerdict& LastVerdict() const { return m_Verdict; }
    account::AuthService* Auth() const { return m_Auth; }
    telemetry::TelemetryService* Telemetry() const { return m_Telemetry; }
    update::UpdateDownloader* Downloader() const { return m_Downloader; }

signals:
    // A periodic or manual check ended (after its verdict was handled).
    void UpdateCheckDone();

private:
    void RunPeriodicUpdateCheck();
    void OfferVerdict(const update::UpdateVerdict& verdict);
    void OnSignedIn();
    void OnSignedOut();
    void LaunchInstaller(QProgressDialog* progress, const QString& path);
    QString Language() const;
    void Warn(const QString& title, const QString& text);
    void Inform(const QString& title, const QString& text);

    QMainWindow* m_Window;
    ActionHub& m_Actions;
    WindowPrompts& m_Prompts;
    QSettings& m_Settings;
    Hooks m_Hooks;

    account::AuthService* m_Auth = nullptr;
    eula::EulaService* m_Eula = nullptr;
    versiongate::VersionGateService* m_Gate = nullptr;
    update::UpdateCheckService* m_Updates = nullptr;
    feedback::FeedbackService* m_Feedback = nullptr;
    issues::IssueReportService* m_Issues = nullptr;
    telemetry::TelemetryService* m_Telemetry = nullptr;

    QTimer m_FirstUpdateCheck;
    QTimer m_UpdateTimer;
    QTimer m_FeedbackTimer;
    update::UpdateVerdict m_Verdict;
    QPointer<update::UpdateDownloader> m_Downloader;
    bool m_SignInDialogOpen = false;
    // A start without a stored session stays signed out quietly; the sign-in
    // dialog follows the end of a session the user had.
    bool m_HadSession = false;
};

// The download address of a verdict: only an https URL is fetched or opened.
QUrl InstallerUrl(const QString& text);

} // namespace korvane
