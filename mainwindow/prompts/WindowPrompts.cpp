/*
 * Routes every question of the window through one place. Each prompt first notes its text in
 * Asked, and boxes and sub-dialogs also log it. It then takes the oldest queued answer of its kind
 * when that kind has a queue, returns a default when NobodyToAnswer holds, and only otherwise
 * shows a real dialog. Boxes funnel through ShowBox and file choices through AskPaths; the
 * dialogs' seam methods wrap these, and each answer kind keeps its own queue.
 */
#include "mainwindow/prompts/WindowPrompts.h"

#include "core/logging/CommandSource.h"
#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "dialogs/ProjectOpenDialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace korvane {

namespace {

// Automated runs have no user; neither has an agent's call, which would hang
// on a box it cannot see while the window serves other requests beneath it.
bool NobodyToAnswer()
{
    // Either condition alone makes the prompts below skip their dialogs.
    return logging::IsAutomatedRun() || logging::CurrentCommandSource() == logging::CommandSource::Mcp;
}

} // namespace

WindowPrompts::WindowPrompts(QWidget* parent)
    : m_Parent(parent)
{
}

void WindowPrompts::Note(const QString& asked, QMessageBox::Icon icon)
{
    // Only Note appends to these two lists, so entry i of AskedIcons always belongs to entry i of
    // Asked.
    m_Asked.append(asked);
    m_AskedIcons.append(icon);
}

QMessageBox::StandardButton WindowPrompts::Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, QWidget* parent)
{
    return ShowBox({}, icon, title, text, buttons, defaultButton, parent);
}

QMessageBox::StandardButton WindowPrompts::AskNamed(const QString& objectName, QMessageBox::Icon icon,
                                                  const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    // A null parent puts the box over the window.
    return ShowBox(objectName, icon, title, text, buttons, defaultButton, nullptr);
}

QMessageBox::StandardButton WindowPrompts::ShowBox(const QString& objectName, QMessageBox::Icon icon,
                                                 const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton, QWidget* parent)
{
    // Noted and logged before any answer is chosen, so queued and unattended answers leave the
    // same trace as a shown box.
    Note(QStringLiteral("%1: %2").arg(title, text), icon);
    logging::LogInfoText(QStringLiteral("[prompt] %1: %2").arg(title, text));
    // A queued answer wins even in an automated run, and it is returned whether or not it is among
    // the offered buttons.
    if (!m_Queued.empty()) {
        const QMessageBox::StandardButton answer = m_Queued.front();
        m_Queued.pop_front();
        return answer;
    }
    if (NobodyToAnswer())
        return defaultButton;
    // If the window is gone, the QPointer yields null and the box has no parent.
    QMessageBox box(icon, title, text, buttons, parent ? parent : m_Parent.data());
    if (!objectName.isEmpty())
        box.setObjectName(objectName);
    box.setDefaultButton(defaultButton);
    // For a box built from standard buttons, exec returns the pressed button's value, so the cast
    // gives the answer directly.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<double> WindowPrompts::AskNumber(const NumberQuestion& question)
{
    // Stored before the queue is consulted, so a test can inspect the question even when a queued
    // value answered it.
    m_LastNumberQuestion = question;
    Note(QStringLiteral("%1: %2").arg(question.title, question.label));
    // A queued nullopt acts as a cancel.
    if (!m_QueuedNumbers.empty()) {
        const std::optional<double> answer = m_QueuedNumbers.front();
        m_QueuedNumbers.pop_front();
        return answer;
    }
    if (NobodyToAnswer())
        return std::nullopt;
    QInputDialog dialog(m_Parent);
    dialog.setObjectName(question.objectName);
    dialog.setWindowTitle(question.title);
    dialog.setLabelText(question.label);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleDecimals(question.decimals);
    dialog.setDoubleRange(question.minimum, question.maximum);
    dialog.setDoubleStep(question.step);
    // Set after the range, so the spin box holds the value within the question's bounds.
    dialog.setDoubleValue(question.value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

QStringList WindowPrompts::AskPaths(const PathQuestion& question, QWidget* parent)
{
    Note(QStringLiteral("%1: %2").arg(question.caption, question.folder));
    if (!m_QueuedPaths.empty()) {
        QStringList answer = m_QueuedPaths.front();
        m_QueuedPaths.pop_front();
        return answer;
    }
    if (NobodyToAnswer())
        return {};
    QWidget* over = parent ? parent : m_Parent.data();
    // Wraps a single-path picker so that a cancel, which gives an empty string, becomes an empty
    // list like the multi-file case.
    const auto one = [](const QString& path) { return path.isEmpty() ? QStringList() : QStringList{path}; };
    UserPrompts& user = UserPrompts::Default();
    switch (question.kind) {
    case PathKind::OpenFile:
        return one(user.OpenFile(over, question.caption, question.folder, question.filter));
    case PathKind::OpenFiles:
        // The dialogs never ask for several files, so their seam has no such question.
        return QFileDialog::getOpenFileNames(over, question.caption, question.folder, question.filter);
    case PathKind::SaveFile:
        return one(user.SaveFile(over, question.caption, question.folder, question.filter));
    case PathKind::Folder:
        return one(user.ExistingFolder(over, question.caption, question.folder));
    case PathKind::OpenProject:
        return one(ProjectOpenDialog::GetProjectPath(over, question.caption, question.folder));
    }
    // Reached only for a kind outside the enumeration, and gives no paths.
    return {};
}

void WindowPrompts::Warning(QWidget* parent, const QString& title, const QString& text)
{
    Ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

void WindowPrompts::Information(QWidget* parent, const QString& title, const QString& text)
{
    Ask(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

bool WindowPrompts::Question(QWidget* parent, const QString& title, const QString& text)
{
    // Unattended runs answer No: a question asks before something is done.
    return Ask(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent)
           == QMessageBox::Yes;
}

QString WindowPrompts::OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter)
{
    // value(0) gives a null QString for an empty list, so cancel and unattended runs return no
    // path.
    return AskPaths({PathKind::OpenFile, caption, folder, filter}, parent).value(0);
}

QString WindowPrompts::ExistingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return AskPaths({PathKind::Folder, caption, folder, {}}, parent).value(0);
}

QString WindowPrompts::SaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    return AskPaths({PathKind::SaveFile, caption, path, filter}, parent).value(0);
}

QColor WindowPrompts::Color(QWidget* parent, const QColor& initial, const QString& title)
{
    // Colour has no answer queue: after its title is noted, it is either skipped or shown.
    Note(title);
    // Unattended, the result is a default-constructed, invalid QColor, which isValid tells apart
    // from a chosen colour.
    if (NobodyToAnswer())
        return {};
    return UserPrompts::Default().Color(parent, initial, title);
}

int WindowPrompts::Exec(QDialog& dialog)
{
    // Sub-dialogs are noted by window title, with NoIcon.
    Note(dialog.windowTitle());
    logging::LogInfoText(QStringLiteral("[prompt] %1").arg(dialog.windowTitle()));
    if (!m_QueuedDialogs.empty()) {
        // The answer is moved out before popping, then given the real, unshown dialog to fill in;
        // its return value stands as the dialog's result code.
        const std::function<int(QDialog&)> answer = std::move(m_QueuedDialogs.front());
        m_QueuedDialogs.pop_front();
        return answer(dialog);
    }
    // Unattended runs cancel sub-dialogs instead of waiting on them.
    if (NobodyToAnswer())
        return QDialog::Rejected;
    return dialog.exec();
}

} // namespace korvane
