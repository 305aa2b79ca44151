#include "mainwindow/prompts/UserPrompts.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"

namespace korvane {

UserPrompts::UserPrompts(QWidget* parent)
    : m_Parent(parent)
{
}

QMessageBox::StandardButton UserPrompts::Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    m_Asked.append(QStringLiteral("%1: %2").arg(title, text));
    logging::LogInfoText(QStringLiteral("[prompt] %1: %2").arg(title, text));
    if (!m_Queued.empty()) {
        const QMessageBox::StandardButton answer = m_Queued.front();
        m_Queued.pop_front();
        return answer;
    }
    if (logging::IsAutomatedRun())
        return defaultButton;
    QMessageBox box(icon, title, text, buttons, m_Parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace korvane
