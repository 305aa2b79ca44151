#pragma once

#include "dialogs/UserPrompts.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// The window's message boxes and pickers, also handed to the dialogs it
// opens. A box is shown modally unless an answer waits in the queue (tests)
// or the run is automated (self-test, tutorial playback), where the default
// button answers and pickers and sub-dialogs are cancelled; either way the
// question is logged, so an answer nobody saw can still be traced.
class WindowPrompts final : public UserPrompts
{
public:
    explicit WindowPrompts(QWidget* parent);

    // The dialogs' seam.
    void Warning(QWidget* parent, const QString& title, const QString& text) override;
    void Information(QWidget* parent, const QString& title, const QString& text) override;
    bool Question(QWidget* parent, const QString& title, const QString& text) override;
    QString OpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    QString SaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) override;
    QColor Color(QWidget* parent, const QColor& initial, const QString& title) override;
    int Exec(QDialog& dialog) override;

    // A box over `parent`, or over the window when none is given.
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton, QWidget* parent = nullptr);
    // The same with the box's object name, for the boxes replay and agents
    // find by name.
    QMessageBox::StandardButton AskNamed(const QString& objectName, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton);

    // A number in [minimum, maximum] with `decimals` places; empty when the
    // user cancels (and in automated runs).
    struct NumberQuestion {
        QString objectName;
        QString title;
        QString label;
        double value = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        double step = 1.0;
        int decimals = 0;
    };
    std::optional<double> AskNumber(const NumberQuestion& question);

    // File and folder choices. Empty when the user cancels (and in automated
    // runs).
    // OpenProject takes a project file or a folder that holds one.
    enum class PathKind { OpenFile, OpenFiles, SaveFile, Folder, OpenProject };
    struct PathQuestion {
        PathKind kind = PathKind::OpenFile;
        QString caption;
        QString folder;
        QString filter;
    };
    // Over `parent`, or over the window when none is given.
    QStringList AskPaths(const PathQuestion& question, QWidget* parent = nullptr);

    void QueueAnswer(QMessageBox::StandardButton answer) { m_Queued.push_back(answer); }
    void QueueNumber(std::optional<double> answer) { m_QueuedNumbers.push_back(answer); }
    void QueuePaths(QStringList answer) { m_QueuedPaths.push_back(std::move(answer)); }
    // Answers the next sub-dialog: fills it in and returns its result code.
    void QueueDialog(std::function<int(QDialog&)> answer) { m_QueuedDialogs.push_back(std::move(answer)); }
    const std::optional<NumberQuestion>& LastNumberQuestion() const { return m_LastNumberQuestion; }
    // Every question asked so far, "title: text", oldest first.
    const QStringList& Asked() const { return m_Asked; }
    // The icon of each entry of Asked: the box's own, NoIcon for the other prompts.
    const QList<QMessageBox::Icon>& AskedIcons() const { return m_AskedIcons; }

private:
    void Note(const QString& asked, QMessageBox::Icon icon = QMessageBox::NoIcon);
    QMessageBox::StandardButton ShowBox(const QString& objectName, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, QWidget* parent);

    QPointer<QWidget> m_Parent;
    std::deque<QMessageBox::StandardButton> m_Queued;
    std::deque<std::optional<double>> m_QueuedNumbers;
    std::deque<QStringList> m_QueuedPaths;
    std::deque<std::function<int(QDialog&)>> m_QueuedDialogs;
    std::optional<NumberQuestion> m_LastNumberQuestion;
    QStringList m_Asked;
    QList<QMessageBox::Icon> m_AskedIcons;
};

} // namespace korvane
