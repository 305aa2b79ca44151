/*
 * Shows terms-of-use HTML in a modal window with English and Romanian toggle buttons and Accept
 * and Decline buttons that end exec() through accept or reject. The language buttons only emit
 * languageSelected; m_Language and the checked button change only when the owner calls
 * SetLanguage, and the shown text only when it calls SetHtml. A close from the title bar is
 * refused, so the window can end only through accept or reject.
 */
#include "services/EulaDialog.h"

#include "services/ServiceLanguage.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvane::eula {

EulaDialog::EulaDialog(const QString& html, const QString& lang, QWidget* parent)
    : QDialog(parent)
    , m_Language(account::ServiceLanguage(lang))
{
    setWindowTitle(tr("Korvane — Terms of Use & Privacy"));
    setModal(true);
    resize(660, 580);
    // The close button is hidden here and closeEvent ignores close requests, so the user has to
    // answer with Accept or Decline.
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    // The language names are shown in their own language, never translated.
    m_English = new QPushButton(QStringLiteral("English"), this);
    m_Romanian = new QPushButton(QStringLiteral("Română"), this);
    auto* group = new QButtonGroup(this);
    // With an exclusive group at most one language button is checked at a time.
    group->setExclusive(true);
    for (QPushButton* button : {m_English, m_Romanian}) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
    }
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(m_English);
    languageRow->addWidget(m_Romanian);
    languageRow->addStretch();

    m_Browser = new QTextBrowser(this);
    // Links in the terms open outside the app instead of replacing the terms inside the browser
    // view.
    m_Browser->setOpenExternalLinks(true);
    m_Browser->setStyleSheet(QStringLiteral("QTextBrowser { background-color: #ffffff; color: #1e1e1e; }"));
    m_Browser->setHtml(html);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(tr("Accept"), QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    buttons->addButton(tr("Decline"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(languageRow);
    layout->addWidget(m_Browser, 1);
    layout->addWidget(buttons);

    connect(m_English, &QPushButton::clicked, this, [this] {
        // A click on the language already in m_Language emits nothing, so re-selecting the current
        // language starts no fetch.
        if (m_Language != QLatin1String("en"))
            emit languageSelected(QStringLiteral("en"));
    });
    connect(m_Romanian, &QPushButton::clicked, this, [this] {
        if (m_Language != QLatin1String("ro"))
            emit languageSelected(QStringLiteral("ro"));
    });
    // Checks the button that matches the language passed to the constructor.
    UpdateLanguageButtons();
}

void EulaDialog::SetHtml(const QString& html)
{
    m_Browser->setHtml(html);
}

void EulaDialog::SetLanguage(const QString& lang)
{
    // Passes through account::ServiceLanguage as the constructor does, so the comparisons in
    // UpdateLanguageButtons and the click handlers see values of the same form.
    m_Language = account::ServiceLanguage(lang);
    UpdateLanguageButtons();
}

void EulaDialog::UpdateLanguageButtons()
{
    m_English->setChecked(m_Language == QLatin1String("en"));
    m_Romanian->setChecked(m_Language == QLatin1String("ro"));
}

void EulaDialog::closeEvent(QCloseEvent* event)
{
    // Escape still reaches QDialog::reject, so it ends exec() the same way as Decline.
    event->ignore();
}

} // namespace korvane::eula
