#include "mainwindow/online/OnlineServices.h"

#include "core/ActionIds.h"
#include "core/Version.h"
#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "platform/CrashHandler.h"
#include "services/AuthService.h"
#include "services/DeleteAccountDialog.h"
#include "services/EulaService.h"
#include "services/FeedbackDialog.h"
#include "services/FeedbackService.h"
#include "services/IssueReportService.h"
#include "services/ReportIssueDialog.h"
#include "services/LoginDialog.h"
#include "services/ServiceEndpoint.h"
#include "services/TelemetryService.h"
#include "services/UpdateAvailableDialog.h"
#include "services/UpdateDownloader.h"
#include "services/VersionExpiredDialog.h"
#include "services/VersionGate.h"
#include "sessions/TutorialPlaybackMode.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>

namespace korvane {

QUrl InstallerUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    // Anything else could hand the installer to a peer that nobody checked.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return QUrl();
    return url;
}

OnlineServices::OnlineServices(QMainWindow* window, ActionHub& actions, WindowPrompts& prompts,
                               QSettings& settings, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_Window(window)
    , m_Actions(actions)
    , m_Prompts(prompts)
    , m_Settings(settings)
    , m_Hooks(std::move(hooks))
{
    m_Auth = new account::AuthService(account::ServiceBaseUrl().toString(), this);
    account::ApiClient* client = m_Auth->Client();
    m_Eula = new eula::EulaService(client, this);
    connect(m_Eula, &eula::EulaService::languageChangeRequested, this, [this](const QString& code) {
        if (m_Hooks.setLanguage)
            m_Hooks.setLanguage(code);
    });
    m_Gate = new versiongate::VersionGateService(client, this);
    m_Updates = new update::UpdateCheckService(client, this);
    m_FirstUpdateCheck.setSingleShot(true);
    connect(&m_FirstUpdateCheck, &QTimer::timeout, this, &OnlineServices::RunPeriodicUpdateCheck);
    connect(&m_UpdateTimer, &QTimer::timeout, this, &OnlineServices::RunPeriodicUpdateCheck);
    m_Feedback = new feedback::FeedbackService(client, this);
    m_FeedbackTimer.setSingleShot(true);
    connect(&m_FeedbackTimer, &QTimer::timeout, this, &OnlineServices::MaybeInviteFeedback);
    m_Issues = new issues::IssueReportService(client, this);
    m_Telemetry = new telemetry::TelemetryService(client, this);
    m_Telemetry->SetFpsProvider([this] { return m_Hooks.fps ? m_Hooks.fps() : 0.0f; });

    connect(m_Eula, &eula::EulaService::satisfied, this, &OnlineServices::OnTermsSatisfied);
    connect(qApp, &QCoreApplication::aboutToQuit, m_Telemetry, &telemetry::TelemetryService::Stop);
    connect(m_Auth, &account::AuthService::sessionReplaced, this, [this] {
        Inform(tr("Signed out"), tr("Your account was signed in on another device, so this device was signed "
                                    "out.\n\nSign in again to continue here."));
    });
    connect(m_Auth, &account::AuthService::accountDeleted, this, [this] {
        for (auto* dialog : m_Window->findChildren<account::DeleteAccountDialog*>())
            dialog->accept();
        Inform(tr("Account deleted"),
               tr("Your account was deleted. Its data on the server was erased or made anonymous, and the app's "
                  "sign-in, logs and crash files on this computer were removed."));
    });
    connect(m_Auth, &account::AuthService::signedIn, this, &OnlineServices::OnSignedIn);
    connect(m_Auth, &account::AuthService::signedOut, this, &OnlineServices::OnSignedOut);

    const auto openLogin = [this](bool registering) {
        if (account::SignInDialogSuppressed() || m_SignInDialogOpen)
            return;
        m_SignInDialogOpen = true;
        account::LoginDialog dialog(m_Auth, m_Window);
        // Asked for from the menu: the user may just close it again.
        dialog.SetSignInRequired(false);
        if (registering)
            dialog.ShowRegisterPage();
        m_Prompts.Exec(dialog);
        m_SignInDialogOpen = false;
    };
    m_Actions.Connect(ids::Login, this, [openLogin] { openLogin(false); });
    m_Actions.Connect(ids::Register, this, [openLogin] { openLogin(true); });
    m_Actions.Connect(ids::Logout, this, [this] { m_Auth->Logout(); });
    m_Actions.Connect(ids::DeleteAccount, this, [this] {
        account::DeleteAccountDialog dialog(m_Auth, m_Window);
        m_Prompts.Exec(dialog);
    });
    m_Actions.Connect(ids::Eula, this, [this] { m_Eula->ShowTerms(m_Window, Language()); });
    m_Actions.Connect(ids::CheckForUpdates, this, &OnlineServices::OnCheckForUpdates);
    m_Actions.Connect(ids::SendFeedback, this, &OnlineServices::ShowFeedbackDialog);
    UpdateAccountActions();
}

OnlineServices::~OnlineServices() = default;

void OnlineServices::Start(const Intervals& intervals)
{
    m_FirstUpdateCheck.start(intervals.firstUpdateCheckMs);
    m_UpdateTimer.start(intervals.updateCheckMs);
    m_FeedbackTimer.start(intervals.feedbackMs);
}

void OnlineServices::RestoreAccountSession()
{
    m_Auth->RestoreSession();
}

bool OnlineServices::SignedIn() const
{
    return m_Auth->State() == account::SignedIn;
}

QString OnlineServices::SignedInEmail() const
{
    return SignedIn() ? m_Auth->CurrentUser().email : QString();
}

QString OnlineServices::Language() const
{
    const QString code = m_Settings.value(QStringLiteral("language"), QStringLiteral("en")).toString();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

void OnlineServices::Warn(const QString& title, const QString& text)
{
    m_Prompts.Ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void OnlineServices::Inform(const QString& title, const QString& text)
{
    m_Prompts.Ask(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void OnlineServices::UpdateAccountActions()
{
    const bool signedIn = SignedIn();
    const account::UserInfo& user = m_Auth->CurrentUser();
    for (QAction* action : m_Actions.Actions(ids::Login))
        action->setVisible(!signedIn);
    for (QAction* action : m_Actions.Actions(ids::Register))
        action->setVisible(!signedIn);
    for (QAction* action : m_Actions.Actions(ids::Logout)) {
        action->setVisible(signedIn);
        action->setText(signedIn ? ActionHub::Tr(QT_TRANSLATE_NOOP("korvane::MainWindow", "Log &Out (%1)")).arg(user.email)
                                    : ActionHub::Tr(QT_TRANSLATE_NOOP("korvane::MainWindow", "Log &Out")));
    }
    // Only the exact role "admin" is kept from deleting itself here.
    const bool admin = signedIn && user.role == QLatin1String("admin");
    for (QAction* action : m_Actions.Actions(ids::DeleteAccount)) {
        action->setVisible(signedIn);
        action->setEnabled(!admin);
        action->setToolTip(admin ? tr("An admin account cannot be deleted here. Another admin must change its "
                                      "role first.")
                                 : QString());
    }
    for (QAction* action : m_Actions.Actions(ids::SendFeedback)) {
        action->setEnabled(signedIn);
        action->setToolTip(signedIn ? tr("Rate Korvane and tell us how it is working for you.")
                                    : tr("Sign in to send feedback."));
    }
    m_Issues->SetSignedIn(signedIn);
    if (m_Hooks.titleChanged)
        m_Hooks.titleChanged();
}

void OnlineServices::OnSignedIn()
{
    m_HadSession = true;
    UpdateAccountActions();
    const QString lang = Language();
    m_Gate->Check(
        lang,
        [this, lang] {
            if (!SignedIn() || IsTutorialPlaybackMode())
                return;
            m_Eula->EnsureAccepted(m_Window, lang, [this] { return SignedIn(); });
        },
        [this](const versiongate::VersionVerdict& verdict) {
            if (!SignedIn())
                return;
            versiongate::VersionExpiredDialog dialog(verdict.message, verdict.downloadUrl, m_Window);
            m_Prompts.Exec(dialog);
            if (m_Hooks.quit)
                m_Hooks.quit();
        });
}

void OnlineServices::OnSignedOut()
{
    m_Telemetry->Stop();
    UpdateAccountActions();
    if (!m_HadSession || SignedIn() || m_SignInDialogOpen || account::SignInDialogSuppressed())
        return;
    m_SignInDialogOpen = true;
    account::LoginDialog dialog(m_Auth, m_Window);
    m_Prompts.Exec(dialog);
    m_SignInDialogOpen = false;
}

void OnlineServices::OnTermsSatisfied()
{
    if (!SignedIn())
        return;
    if (m_Hooks.graphics)
        m_Telemetry->SetGpuName(m_Hooks.graphics());
    m_Telemetry->UploadPendingCrashes(CrashHandler::CrashDirectory());
    m_Telemetry->Start();
}

void OnlineServices::RunPeriodicUpdateCheck()
{
    QPointer<OnlineServices> self(this);
    m_Updates->Check(Language(), update::UpdateCheckService::ResultCallback([self](const update::UpdateVerdict& verdict) {
        if (!self)
            return;
        self->m_Settings.setValue(QStringLiteral("update/lastCheckTime"), QDateTime::currentDateTimeUtc());
        if (verdict.updateAvailable)
            self->OfferVerdict(verdict);
        emit self->UpdateCheckDone();
    }));
}

void OnlineServices::OfferVerdict(const update::UpdateVerdict& verdict)
{
    m_Verdict = verdict;
    if (m_Hooks.showUpdateToolBar)
        m_Hooks.showUpdateToolBar();
}

void OnlineServices::OnCheckForUpdates()
{
    QPointer<OnlineServices> self(this);
    m_Updates->Check(Language(), update::UpdateCheckService::DetailedCallback(
                                     [self](const update::UpdateVerdict& verdict, update::UpdateCheckOutcome outcome) {
        if (!self)
            return;
        const QString title = tr("Check for Updates");
        if (verdict.updateAvailable) {
            self->OfferVerdict(verdict);
            self->ShowUpdateAvailable();
        } else if (outcome == update::UpdateCheckOutcome::Failed) {
            // Saying "up to date" after a failed check would be a guess.
            self->Warn(title, tr("Could not check for updates: the update service could not be reached. Try "
                                 "again later."));
        } else {
            self->Inform(title, tr("You are up to date."));
        }
        emit self->UpdateCheckDone();
    }));
}

void OnlineServices::ShowUpdateAvailable()
{
    if (!m_Verdict.updateAvailable)
        return;
    update::UpdateAvailableDialog dialog(QString::fromLatin1(kProductVersion), m_Verdict, m_Window);
    if (m_Prompts.Exec(dialog) == QDialog::Accepted)
        StartUpdateDownload();
}

void OnlineServices::StartUpdateDownload()
{
    if (m_Downloader)
        return;
    if (m_Hooks.promptSaveIfDirty && !m_Hooks.promptSaveIfDirty())
        return;
    const QString title = tr("Update Available");
    const QUrl url = InstallerUrl(m_Verdict.downloadUrl);
    if (url.isEmpty()) {
        logging::LogInfoText(QStringLiteral("[update] refused download address: %1").arg(m_Verdict.downloadUrl));
        Warn(title, tr("No download URL was provided by the server."));
        return;
    }
    if (m_Verdict.sha256.isEmpty()) {
        Inform(title, tr("This update can't be checked automatically. It will open in your browser; run the "
                         "installer from there."));
        QDesktopServices::openUrl(url);
        return;
    }
    auto* progress = new QProgressDialog(tr("Downloading the update..."), tr("Cancel"), 0, 100, m_Window);
    progress->setObjectName(QStringLiteral("update.download-progress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    auto* downloader = new update::UpdateDownloader(progress);
    m_Downloader = downloader;
    connect(downloader, &update::UpdateDownloader::progress, progress, [progress](qint64 received, qint64 total) {
        if (total > 0)
            progress->setValue(int(received * 100 / total));
    });
    connect(progress, &QProgressDialog::canceled, downloader, &update::UpdateDownloader::Cancel);
    connect(downloader, &update::UpdateDownloader::cancelled, progress, [progress] {
        progress->close();
        progress->deleteLater();
    });
    connect(downloader, &update::UpdateDownloader::finished, this,
            [this, progress](const QString& path) { LaunchInstaller(progress, path); });
    connect(downloader, &update::UpdateDownloader::failed, this, [this, progress](const QString& message) {
        progress->close();
        progress->deleteLater();
        Warn(tr("Update Available"), tr("The download failed: %1").arg(message));
    });
    progress->show();
    downloader->Start(url, m_Verdict.sha256);
}

void OnlineServices::LaunchInstaller(QProgressDialog* progress, const QString& path)
{
    progress->close();
    progress->deleteLater();
    if (m_Hooks.startInstaller && m_Hooks.startInstaller(path)) {
        if (m_Hooks.quit)
            m_Hooks.quit();
        return;
    }
    Warn(tr("Update Available"), tr("The installer was downloaded but could not be launched: %1").arg(path));
}

void OnlineServices::ShowReportIssueDialog(bool includePreviousSessionLog)
{
    if (logging::IsAutomatedRun()) {
        qWarning("[issues] Report an Issue suppressed during playback/self-test");
        return;
    }
    m_Issues->OpenDialog(m_Window, m_Hooks.graphics ? m_Hooks.graphics() : QString(), SignedIn(),
                         includePreviousSessionLog);
}

void OnlineServices::ShowFeedbackDialog()
{
    const feedback::FeedbackContext context = m_Hooks.feedbackContext ? m_Hooks.feedbackContext()
                                                                       : feedback::FeedbackContext{};
    m_Feedback->OpenDialog(m_Window, m_Hooks.graphics ? m_Hooks.graphics() : QString(), context);
}

void OnlineServices::MaybeInviteFeedback()
{
    const QString countKey = QStringLiteral("feedback/qualifyingSessionCount");
    const QString shownKey = QStringLiteral("feedback/invitationShown");
    const int sessions = m_Settings.value(countKey, 0).toInt() + 1;
    m_Settings.setValue(countKey, sessions);
    if (sessions < 5 || m_Settings.value(shownKey, false).toBool() || !SignedIn() ||
        feedback::FeedbackService::EverSent())
        return;
    m_Settings.setValue(shownKey, true);
    ShowFeedbackInvitation();
}

void OnlineServices::ShowFeedbackInvitation()
{
    auto* invitation = new QWidget(m_Window);
    invitation->setObjectName(QStringLiteral("feedback.invitation"));
    auto* layout = new QHBoxLayout(invitation);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(tr("Enjoying Korvane? We would like to hear how it is going."), invitation));
    auto* accept = new QPushButton(tr("Give feedback"), invitation);
    accept->setObjectName(QStringLiteral("feedback.invitation.accept"));
    accept->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(accept);
    auto* dismiss = new QToolButton(invitation);
    dismiss->setObjectName(QStringLiteral("feedback.invitation.dismiss"));
    dismiss->setText(QStringLiteral("\u2715"));
    dismiss->setToolTip(tr("Dismiss"));
    dismiss->setAutoRaise(true);
    dismiss->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(dismiss);
    QStatusBar* bar = m_Window->statusBar();
    const auto remove = [bar, invitation] {
        bar->removeWidget(invitation);
        invitation->deleteLater();
    };
    connect(dismiss, &QToolButton::clicked, invitation, remove);
    connect(accept, &QPushButton::clicked, this, [this, remove] {
        remove();
        ShowFeedbackDialog();
    });
    bar->insertWidget(0, invitation);
    invitation->show();
}

} // namespace korvane
