/*
 * Builds the feedback form: an overall star rating, four optional area ratings behind a disclosure
 * toggle, a capped comment with a characters-left counter, and an opt-in system-information
 * preview. The dialog keeps the SystemInfo, GPU string and FeedbackContext it is given and merges
 * them with the widget values in BuildPayload. Send only emits submitRequested; the listener calls
 * SetSending and ShowError to drive the button text and status line, and m_Sending keeps Send
 * disabled in the meantime. Whether Send is enabled comes from FeedbackPayload::IsValid, so the
 * rules live in one place.
 */
#include "services/FeedbackDialog.h"

#include "services/StarRatingWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::feedback {

namespace {

std::optional<int> AreaRating(const StarRatingWidget* widget)
{
    const int value = widget->Value();
    // Any value outside 1 to 5 means no rating: 0 gives nullopt, while 3 gives 3.
    return value >= 1 && value <= 5 ? std::optional<int>(value) : std::nullopt;
}

// Shows `target` while the toggle is checked and turns the arrow with it.
void BindDisclosure(QToolButton* toggle, QWidget* target, QDialog* dialog)
{
    // The dialog is the connection's context, so the connection ends when the dialog is destroyed.
    QObject::connect(toggle, &QToolButton::toggled, dialog, [toggle, target, dialog](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        target->setVisible(open);
        // The window is resized each time a section opens or closes, so it grows for the shown
        // panel and shrinks back afterwards.
        dialog->adjustSize();
    });
}

} // namespace

// Both toggles start unchecked with a right arrow, which matches their targets starting hidden.
QToolButton* MakeDisclosureToggle(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* toggle = new QToolButton(parent);
    toggle->setObjectName(objectName);
    toggle->setText(text);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    return toggle;
}

FeedbackDialog::FeedbackDialog(const SystemInfo& info, const QString& gpu, const FeedbackContext& context,
                               QWidget* parent)
    : QDialog(parent)
    , m_Info(info)
    , m_Gpu(gpu)
    , m_Context(context)
{
    setWindowTitle(tr("Send Feedback"));
    setModal(true);
    setObjectName(QStringLiteral("feedback.dialog"));

    auto* intro = new QLabel(tr("How is Korvane working for you? Only the overall rating is required."), this);
    intro->setWordWrap(true);

    m_Overall = new StarRatingWidget(QStringLiteral("feedback.dialog.overall"), this);
    auto* overallForm = new QFormLayout;
    overallForm->setContentsMargins(0, 0, 0, 0);
    overallForm->addRow(tr("Overall experience"), m_Overall);

    m_CategoriesToggle = MakeDisclosureToggle(QStringLiteral("feedback.dialog.categories-toggle"),
                                              tr("Rate specific areas (optional)"), this);
    m_CategoriesPanel = new QWidget(this);
    m_CategoriesPanel->setObjectName(QStringLiteral("feedback.dialog.categories-panel"));
    auto* areaForm = new QFormLayout(m_CategoriesPanel);
    areaForm->setContentsMargins(16, 4, 0, 4);
    m_EaseOfUse = new StarRatingWidget(QStringLiteral("feedback.dialog.ease-of-use"), m_CategoriesPanel);
    m_Performance = new StarRatingWidget(QStringLiteral("feedback.dialog.performance"), m_CategoriesPanel);
    m_Stability = new StarRatingWidget(QStringLiteral("feedback.dialog.stability"), m_CategoriesPanel);
    m_Features = new StarRatingWidget(QStringLiteral("feedback.dialog.features"), m_CategoriesPanel);
    areaForm->addRow(tr("Ease of use"), m_EaseOfUse);
    areaForm->addRow(tr("Performance"), m_Performance);
    areaForm->addRow(tr("Stability"), m_Stability);
    areaForm->addRow(tr("Features"), m_Features);
    // Starts hidden to match the unchecked categories toggle.
    m_CategoriesPanel->hide();

    auto* commentLabel = new QLabel(tr("Tell us more (optional)"), this);
    m_Comment = new QPlainTextEdit(this);
    m_Comment->setObjectName(QStringLiteral("feedback.dialog.comment"));
    // In QPlainTextEdit a block count of 0 means no limit; the length is capped in
    // OnCommentChanged instead.
    m_Comment->setMaximumBlockCount(0);
    m_Comment->setMinimumHeight(96);
    m_Comment->setPlaceholderText(tr("What worked well? What got in your way? What would you change?"));

    m_Counter = new QLabel(this);
    m_Counter->setObjectName(QStringLiteral("feedback.dialog.comment-counter"));
    m_Counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_IncludeContext = new QCheckBox(tr("Include system information"), this);
    m_IncludeContext->setObjectName(QStringLiteral("feedback.dialog.include-context"));
    m_IncludeContext->setChecked(true);
    m_IncludeContext->setToolTip(tr("Helps us make sense of performance and stability reports. No file paths, "
                                    "project names or coordinates are sent."));

    m_ContextToggle = MakeDisclosureToggle(QStringLiteral("feedback.dialog.context-toggle"), tr("View what is sent"),
                                           this);
    m_ContextPreview = new QLabel(this);
    m_ContextPreview->setObjectName(QStringLiteral("feedback.dialog.context-preview"));
    m_ContextPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ContextPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The preview uses the same stored info, GPU and context that BuildPayload sends.
    m_ContextPreview->setText(SystemInfoText(m_Info, m_Gpu)
                              + tr("\nProject: %1 cloud(s), %2 points")
                                    .arg(m_Context.cloudCount)
                                    .arg(m_Context.totalPoints));
    m_ContextPreview->hide();

    m_Status = new QLabel(this);
    m_Status->setObjectName(QStringLiteral("feedback.dialog.status"));
    m_Status->setWordWrap(true);
    m_Status->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_Send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    m_Send->setObjectName(QStringLiteral("feedback.dialog.send-button"));
    // Stays off until the overall rating makes the payload valid.
    m_Send->setEnabled(false);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("feedback.dialog.cancel-button"));
    connect(m_Send, &QPushButton::clicked, this, [this] {
        // Guards against a click in the short time before SetSending disables the button.
        if (!m_Sending)
            emit submitRequested();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the overall rating triggers a recheck, because OnCommentChanged keeps the comment
    // within the limit and AreaRating never yields an out-of-range value.
    connect(m_Overall, &StarRatingWidget::valueChanged, this, &FeedbackDialog::UpdateSendButton);
    connect(m_Comment, &QPlainTextEdit::textChanged, this, &FeedbackDialog::OnCommentChanged);
    BindDisclosure(m_CategoriesToggle, m_CategoriesPanel, this);
    BindDisclosure(m_ContextToggle, m_ContextPreview, this);
    // Unchecking the box also closes the preview and disables its toggle; the checkbox alone
    // decides includeContext in the payload.
    connect(m_IncludeContext, &QCheckBox::toggled, this, [this](bool on) {
        m_ContextToggle->setEnabled(on);
        if (!on)
            m_ContextToggle->setChecked(false);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(intro);
    layout->addLayout(overallForm);
    layout->addWidget(m_CategoriesToggle);
    layout->addWidget(m_CategoriesPanel);
    layout->addWidget(commentLabel);
    layout->addWidget(m_Comment, 1);
    layout->addWidget(m_Counter);
    layout->addWidget(m_IncludeContext);
    layout->addWidget(m_ContextToggle);
    layout->addWidget(m_ContextPreview);
    layout->addWidget(m_Status);
    layout->addWidget(buttons);
    setMinimumWidth(480);
    // Fills the counter once at start, giving "4000 characters left" for an empty comment.
    OnCommentChanged();
}

FeedbackPayload FeedbackDialog::BuildPayload() const
{
    FeedbackPayload payload;
    // The overall value is copied unchecked, so IsValid is what rejects an out-of-range value.
    payload.overall = m_Overall->Value();
    payload.easeOfUse = AreaRating(m_EaseOfUse);
    payload.performance = AreaRating(m_Performance);
    payload.stability = AreaRating(m_Stability);
    payload.features = AreaRating(m_Features);
    payload.comment = m_Comment->toPlainText();
    payload.includeContext = m_IncludeContext->isChecked();
    payload.appVersion = m_Info.appVersion;
    payload.os = m_Info.os;
    payload.osVersion = m_Info.osVersion;
    payload.cpu = m_Info.cpu;
    payload.cpuCores = m_Info.cpuCores;
    payload.ramMb = m_Info.ramMb;
    payload.gpu = m_Gpu;
    payload.cloudCount = m_Context.cloudCount;
    payload.totalPoints = m_Context.totalPoints;
    return payload;
}

void FeedbackDialog::UpdateSendButton()
{
    // A whole payload is built only to run the same validity rules the service uses.
    m_Send->setEnabled(!m_Sending && BuildPayload().IsValid());
}

void FeedbackDialog::OnCommentChanged()
{
    const QString text = m_Comment->toPlainText();
    // Pasting so the text reaches 4100 characters with the cursor at 4100 cuts it to 4000 and puts
    // the cursor at 4000.
    if (text.size() > kCommentLimit) {
        // Signals are blocked so setPlainText does not re-enter this slot; the earlier blocking
        // state is restored afterwards.
        const bool wasBlocked = m_Comment->blockSignals(true);
        const int position = m_Comment->textCursor().position();
        m_Comment->setPlainText(text.left(kCommentLimit));
        QTextCursor cursor = m_Comment->textCursor();
        // The cursor stays where it was unless that spot was cut away.
        cursor.setPosition(qMin(position, kCommentLimit));
        m_Comment->setTextCursor(cursor);
        m_Comment->blockSignals(wasBlocked);
    }
    // Counts untrimmed characters, so trailing spaces use up the limit here even though IsValid
    // trims them.
    m_Counter->setText(tr("%1 characters left").arg(kCommentLimit - m_Comment->toPlainText().size()));
}

void FeedbackDialog::SetSending(bool sending)
{
    m_Sending = sending;
    UpdateSendButton();
    m_Send->setText(sending ? tr("Sending...") : tr("Send"));
    if (sending) {
        // Clears any red style left by an earlier ShowError, so the sending message appears in the
        // normal colour.
        m_Status->setStyleSheet(QString());
        m_Status->setText(tr("Sending your feedback..."));
        m_Status->show();
    }
}

void FeedbackDialog::ShowError(const QString& text)
{
    m_Status->setStyleSheet(QStringLiteral("color:#c0392b"));
    m_Status->setText(text);
    m_Status->show();
    // The error text may wrap over several lines, so the window is resized to fit it.
    adjustSize();
}

} // namespace korvane::feedback
