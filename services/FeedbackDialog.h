#pragma once

#include "core/SystemInfo.h"
#include "services/FeedbackPayload.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvane::feedback {

class StarRatingWidget;

// A disclosure arrow button: checkable, pointing right while closed.
QToolButton* MakeDisclosureToggle(const QString& objectName, const QString& text, QWidget* parent);

// The window in which a user rates Korvane and writes a comment. It never
// talks to the network: Send asks the service, which drives the sending state
// and the error line.
class FeedbackDialog : public QDialog
{
    Q_OBJECT

public:
    FeedbackDialog(const SystemInfo& info, const QString& gpu, const FeedbackContext& context,
                   QWidget* parent = nullptr);

    FeedbackPayload BuildPayload() const;
    void SetSending(bool sending);
    void ShowError(const QString& text);

signals:
    void submitRequested();

private:
    void UpdateSendButton();
    void OnCommentChanged();

    SystemInfo m_Info;
    QString m_Gpu;
    FeedbackContext m_Context;
    bool m_Sending = false;
    StarRatingWidget* m_Overall = nullptr;
    StarRatingWidget* m_EaseOfUse = nullptr;
    StarRatingWidget* m_Performance = nullptr;
    StarRatingWidget* m_Stability = nullptr;
    StarRatingWidget* m_Features = nullptr;
    QToolButton* m_CategoriesToggle = nullptr;
    QWidget* m_CategoriesPanel = nullptr;
    QPlainTextEdit* m_Comment = nullptr;
    QLabel* m_Counter = nullptr;
    QCheckBox* m_IncludeContext = nullptr;
    QToolButton* m_ContextToggle = nullptr;
    QLabel* m_ContextPreview = nullptr;
    QLabel* m_Status = nullptr;
    QPushButton* m_Send = nullptr;
};

} // namespace korvane::feedback
