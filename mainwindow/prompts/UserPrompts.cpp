/*
 * Answers the window's questions: message boxes, numbers and paths. Every question is first
 * appended to m_Asked. Then the first queued answer of its kind is used, if there is one, in the
 * order the answers were queued. If there is none, an automated run gets a default without any
 * dialog. Otherwise a modal Qt dialog over m_Parent asks the user.
 */
#include "mainwindow/prompts/UserPrompts.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"

#include <QFileDialog>
#include <QInputDialog>

namespace korvane {

UserPrompts::UserPrompts(QWidget* parent)
    : m_Parent(parent)
{
}

QMessageBox::StandardButton UserPrompts::Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    // The question is kept and logged even when a queued answer will answer it.
    m_Asked.append(QStringLiteral("%1: %2").arg(title, text));
    logging::LogInfoText(QStringLiteral("[prompt] %1: %2").arg(title, text));
    // Queued answers come before the automated-run check, so scripted runs still get the answers
    // queued for them.
    if (!m_Queued.empty()) {
        const QMessageBox::StandardButton answer = m_Queued.front();
        m_Queued.pop_front();
        return answer;
    }
    // Without a queued answer, an automated run takes the default button the caller passed.
    if (logging::IsAutomatedRun())
        return defaultButton;
    QMessageBox box(icon, title, text, buttons, m_Parent);
    box.setDefaultButton(defaultButton);
    // exec returns the pressed standard button as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<double> UserPrompts::AskNumber(const NumberQuestion& question)
{
    // The whole question is kept for inspection. Unlike Ask, the number question is not written to
    // the log.
    m_LastNumberQuestion = question;
    m_Asked.append(QStringLiteral("%1: %2").arg(question.title, question.label));
    // A queued nullopt answers as if the dialog had been cancelled.
    if (!m_QueuedNumbers.empty()) {
        const std::optional<double> answer = m_QueuedNumbers.front();
        m_QueuedNumbers.pop_front();
        return answer;
    }
    // An automated run answers like a cancel.
    if (logging::IsAutomatedRun())
        return std::nullopt;
    QInputDialog dialog(m_Parent);
    dialog.setObjectName(question.objectName);
    dialog.setWindowTitle(question.title);
    dialog.setLabelText(question.label);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleDecimals(question.decimals);
    dialog.setDoubleRange(question.minimum, question.maximum);
    dialog.setDoubleStep(question.step);
    dialog.setDoubleValue(question.value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

QStringList UserPrompts::AskPaths(const PathQuestion& question)
{
    m_Asked.append(QStringLiteral("%1: %2").arg(question.caption, question.folder));
    if (!m_QueuedPaths.empty()) {
        QStringList answer = m_QueuedPaths.front();
        m_QueuedPaths.pop_front();
        return answer;
    }
    if (logging::IsAutomatedRun())
        return {};
    // Each single-path dialog turns a cancel into an empty list, so callers test isEmpty for every
    // kind.
    switch (question.kind) {
    case PathKind::OpenFile: {
        const QString path = QFileDialog::getOpenFileName(m_Parent, question.caption, question.folder, question.filter);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    case PathKind::OpenFiles:
        return QFileDialog::getOpenFileNames(m_Parent, question.caption, question.folder, question.filter);
    case PathKind::SaveFile: {
        const QString path = QFileDialog::getSaveFileName(m_Parent, question.caption, question.folder, question.filter);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    case PathKind::Folder: {
        const QString path = QFileDialog::getExistingDirectory(m_Parent, question.caption, question.folder);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    }
    // Reached only for a kind outside the listed values.
    return {};
}

} // namespace korvane
