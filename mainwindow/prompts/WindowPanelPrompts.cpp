/*
 * Adapts the control panel's prompts to WindowPrompts. Information and colour pass straight
 * through, and the text prompt builds its own input dialog but runs it through Exec, so queued
 * answers and automated runs apply to it.
 */
#include "mainwindow/prompts/WindowPanelPrompts.h"

#include "mainwindow/prompts/WindowPrompts.h"

#include <QInputDialog>

namespace korvane {

void WindowPanelPrompts::Information(QWidget* parent, const QString& title, const QString& text)
{
    m_Prompts.Information(parent, title, text);
}

QColor WindowPanelPrompts::Color(QWidget* parent, const QColor& initial, const QString& title)
{
    return m_Prompts.Color(parent, initial, title);
}

std::optional<QString> WindowPanelPrompts::Text(QWidget* parent, const QString& title, const QString& label,
                                                const QString& initial)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dialog.panel-text"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    // A cancel, a queued rejection or an unattended run all give nullopt.
    if (m_Prompts.Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace korvane
