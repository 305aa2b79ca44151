#include "services/LoginDialog.h"

#include "services/AuthService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane::account {

namespace {

const char* const kErrorStyle = "color:#d9534f;";
const char* const kConfirmStyle = "color:#5a5;";

QLabel* MakeStatusLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QPushButton* MakeLinkButton(const QString& text, QWidget* parent, bool smaller)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    if (smaller) {
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() - 1);
        button->setFont(font);
    }
    return button;
}

} // namespace

LoginDialog::LoginDialog(AuthService* service, QWidget* parent)
    : QDialog(parent)
    , m_Service(service)
{
    setWindowTitle(tr("Sign in to Korvane"));
    setModal(true);
    m_Pages = new QStackedWidget(this);
    m_Pages->addWidget(BuildSignInPage());
    m_Pages->addWidget(BuildRegisterPage());
    m_Pages->addWidget(BuildForgotPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Pages);
    // Closes a sign-in the user asked for; where one is required, it asks
    // whether to quit, as the window's close does.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("login.cancel"));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &LoginDialog::reject);
    layout->addWidget(buttons);

    if (m_Service) {
        connect(m_Service, &AuthService::signedIn, this, [this] { accept(); });
        connect(m_Service, &AuthService::verificationPending, this, &LoginDialog::OnVerificationPending);
        connect(m_Service, &AuthService::errorOccurred, this, &LoginDialog::OnError);
        connect(m_Service, &AuthService::forgotPasswordAcknowledged, this, &LoginDialog::OnForgotAcknowledged);
    }
    ShowSignInPage();
}

void LoginDialog::FitLineEdit(QLineEdit* edit)
{
    edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QString(36, QLatin1Char('x'))));
    edit->setFixedHeight(edit->sizeHint().height());
}

QLineEdit* LoginDialog::MakeEmailEdit()
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(tr("name@example.com"));
    FitLineEdit(edit);
    return edit;
}

QLineEdit* LoginDialog::MakePasswordEdit()
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    FitLineEdit(edit);
    return edit;
}

QWidget* LoginDialog::BuildSignInPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    m_SignInEmail = MakeEmailEdit();
    m_SignInPassword = MakePasswordEdit();
    form->addRow(tr("Email:"), m_SignInEmail);
    form->addRow(tr("Password:"), m_SignInPassword);
    layout->addLayout(form);

    m_SignInError = MakeStatusLabel(page);
    m_SignInError->setStyleSheet(QString::fromLatin1(kErrorStyle));
    layout->addWidget(m_SignInError);

    m_SignInButton = new QPushButton(tr("Sign in"), page);
    m_SignInButton->setDefault(true);
    layout->addWidget(m_SignInButton);

    auto* links = new QHBoxLayout;
    QPushButton* registerButton = MakeLinkButton(tr("Register"), page, true);
    QPushButton* forgotButton = MakeLinkButton(tr("Forgot password?"), page, true);
    links->addWidget(registerButton);
    links->addStretch();
    links->addWidget(forgotButton);
    layout->addLayout(links);
    layout->addStretch();

    const QString downloadUrl = (m_Service ? m_Service->Client()->BaseUrl() : QString()) + QStringLiteral("/download");
    const QString escaped = downloadUrl.toHtmlEscaped();
    m_DownloadHint = new QLabel(page);
    m_DownloadHint->setObjectName(QStringLiteral("login.download-hint"));
    m_DownloadHint->setTextFormat(Qt::RichText);
    m_DownloadHint->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_DownloadHint->setOpenExternalLinks(true);
    m_DownloadHint->setWordWrap(true);
    m_DownloadHint->setForegroundRole(QPalette::PlaceholderText);
    QFont hintFont = m_DownloadHint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() - 1);
    m_DownloadHint->setFont(hintFont);
    m_DownloadHint->setText(tr("If you are not using the latest version, please download it from %1.")
                                .arg(QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped)));
    m_DownloadHint->hide();
    layout->addWidget(m_DownloadHint);

    connect(m_SignInButton, &QPushButton::clicked, this, &LoginDialog::SubmitSignIn);
    connect(m_SignInPassword, &QLineEdit::returnPressed, this, &LoginDialog::SubmitSignIn);
    connect(registerButton, &QPushButton::clicked, this, &LoginDialog::ShowRegisterPage);
    connect(forgotButton, &QPushButton::clicked, this, &LoginDialog::ShowForgotPage);
    return page;
}

QWidget* LoginDialog::BuildRegisterPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    m_RegisterEmail = MakeEmailEdit();
    m_RegisterPassword = MakePasswordEdit();
    m_RegisterConfirm = MakePasswordEdit();
    form->addRow(tr("Email:"), m_RegisterEmail);
    form->addRow(tr("Password:"), m_RegisterPassword);
    form->addRow(tr("Confirm password:"), m_RegisterConfirm);
    layout->addLayout(form);
    m_RegisterStatus = MakeStatusLabel(page);
    layout->addWidget(m_RegisterStatus);
    m_CreateButton = new QPushButton(tr("Create account"), page);
    m_CreateButton->setDefault(true);
    layout->addWidget(m_CreateButton);
    QPushButton* back = MakeLinkButton(tr("Back to sign in"), page, false);
    layout->addWidget(back);
    layout->addStretch();

    connect(m_CreateButton, &QPushButton::clicked, this, &LoginDialog::SubmitRegistration);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_Service && m_Service->State() == VerificationPending)
            m_Service->CancelRegistration();
        ShowSignInPage();
    });
    return page;
}

QWidget* LoginDialog::BuildForgotPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    m_ForgotEmail = MakeEmailEdit();
    form->addRow(tr("Email:"), m_ForgotEmail);
    layout->addLayout(form);
    m_ForgotStatus = MakeStatusLabel(page);
    layout->addWidget(m_ForgotStatus);
    m_SendResetButton = new QPushButton(tr("Send reset link"), page);
    m_SendResetButton->setDefault(true);
    layout->addWidget(m_SendResetButton);
    QPushButton* back = MakeLinkButton(tr("Back to sign in"), page, false);
    layout->addWidget(back);
    layout->addStretch();

    connect(m_SendResetButton, &QPushButton::clicked, this, &LoginDialog::SubmitForgotPassword);
    connect(back, &QPushButton::clicked, this, &LoginDialog::ShowSignInPage);
    return page;
}

void LoginDialog::ShowSignInPage()
{
    m_SignInError->hide();
    m_DownloadHint->hide();
    m_RegisterStatus->hide();
    m_ForgotStatus->hide();
    SetRegisterInputsEnabled(true);
    m_SignInButton->setEnabled(true);
    m_Pages->setCurrentIndex(0);
    FitHeight();
}

void LoginDialog::ShowRegisterPage()
{
    m_RegisterStatus->hide();
    m_Pages->setCurrentIndex(1);
    FitHeight();
}

void LoginDialog::ShowForgotPage()
{
    m_ForgotStatus->hide();
    m_Pages->setCurrentIndex(2);
    FitHeight();
}

void LoginDialog::ShowStatus(QLabel* label, const char* style, const QString& text)
{
    if (style)
        label->setStyleSheet(QString::fromLatin1(style));
    label->setText(text);
    label->show();
    FitHeight();
}

void LoginDialog::HideStatus(QLabel* label)
{
    label->hide();
    FitHeight();
}

// A wrapped message takes more lines than the layout's minimum allows for;
// the dialog takes the height its page needs at its width, so a message
// never lies over the fields and shrinks away with it.
void LoginDialog::FitHeight()
{
    // The first show sizes it from its content.
    if (!isVisible())
        return;
    QLayout* content = layout();
    content->activate();
    const int needed = content->hasHeightForWidth() ? content->totalHeightForWidth(width())
                                                    : content->totalSizeHint().height();
    setMinimumHeight(needed);
    if (height() != needed)
        resize(width(), needed);
}

void LoginDialog::SetRegisterInputsEnabled(bool enabled)
{
    m_RegisterEmail->setEnabled(enabled);
    m_RegisterPassword->setEnabled(enabled);
    m_RegisterConfirm->setEnabled(enabled);
    m_CreateButton->setEnabled(enabled);
}

void LoginDialog::SubmitSignIn()
{
    const QString email = m_SignInEmail->text().trimmed();
    const QString password = m_SignInPassword->text();
    m_DownloadHint->hide();
    if (email.isEmpty() || password.isEmpty()) {
        ShowStatus(m_SignInError, nullptr, tr("Enter your email and password."));
        return;
    }
    HideStatus(m_SignInError);
    m_SignInButton->setEnabled(false);
    if (m_Service)
        m_Service->Login(email, password);
}

void LoginDialog::SubmitRegistration()
{
    const QString email = m_RegisterEmail->text().trimmed();
    const QString password = m_RegisterPassword->text();
    m_RegisterStatus->setStyleSheet(QString::fromLatin1(kErrorStyle));
    QString problem;
    if (!email.contains(QLatin1Char('@')) || email.size() <= 2)
        problem = tr("Please enter a valid email address.");
    else if (password.size() < 8)
        problem = tr("Password must be at least 8 characters.");
    else if (m_RegisterConfirm->text() != password)
        problem = tr("The passwords do not match.");
    if (!problem.isEmpty()) {
        ShowStatus(m_RegisterStatus, nullptr, problem);
        return;
    }
    HideStatus(m_RegisterStatus);
    m_CreateButton->setEnabled(false);
    if (m_Service)
        m_Service->StartRegistration(email, password);
}

void LoginDialog::SubmitForgotPassword()
{
    const QString email = m_ForgotEmail->text().trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        ShowStatus(m_ForgotStatus, kErrorStyle, tr("Please enter a valid email address."));
        return;
    }
    m_SendResetButton->setEnabled(false);
    if (m_Service)
        m_Service->ForgotPassword(email);
}

void LoginDialog::OnVerificationPending()
{
    SetRegisterInputsEnabled(false);
    ShowStatus(m_RegisterStatus, kConfirmStyle,
               tr("Check your email and click the verification link. This window will sign you in automatically "
                  "once verified. (Check your spam folder if it doesn't arrive.)"));
}

void LoginDialog::OnError(const QString& message)
{
    switch (m_Pages->currentIndex()) {
    case 1:
        SetRegisterInputsEnabled(true);
        ShowStatus(m_RegisterStatus, kErrorStyle, message);
        break;
    case 2:
        m_SendResetButton->setEnabled(true);
        ShowStatus(m_ForgotStatus, kErrorStyle, message);
        break;
    default:
        m_SignInButton->setEnabled(true);
        m_DownloadHint->show();
        ShowStatus(m_SignInError, nullptr, message);
        break;
    }
}

void LoginDialog::OnForgotAcknowledged()
{
    m_SendResetButton->setEnabled(true);
    ShowStatus(m_ForgotStatus, kConfirmStyle,
               tr("If an account exists for that address, a reset link has been sent. Check your email (and spam "
                  "folder)."));
}

bool LoginDialog::MayClose() const
{
    return !m_SignInRequired || m_QuitConfirmed || (m_Service && m_Service->State() == SignedIn);
}

void LoginDialog::closeEvent(QCloseEvent* event)
{
    if (MayClose()) {
        event->accept();
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    AskQuit();
}

void LoginDialog::reject()
{
    if (MayClose()) {
        QDialog::reject();
        return;
    }
    AskQuit();
}

void LoginDialog::AskQuit()
{
    const auto answer = QMessageBox::question(this, tr("Quit Korvane?"),
                                              tr("You are not signed in. Do you want to quit Korvane?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The quit closes every window, this one too: it must not ask again.
    m_QuitConfirmed = true;
    QDialog::reject();
    QCoreApplication::quit();
}

} // namespace korvane::account
