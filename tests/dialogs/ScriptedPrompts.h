/*
 * Implements UserPrompts for tests without showing any real dialog. Each call records its
 * arguments, then answers from the matching queue in first-in, first-out order. Tests fill
 * answers, paths, colors and dialogScripts before the code under test runs, and read messages,
 * asked and colorRequests afterwards.
 */
#pragma once

#include "dialogs/UserPrompts.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

namespace korvane::test {

// Answers every prompt from queues and records what was asked; an
// unanswered picker or question counts as cancelled.
class ScriptedPrompts : public UserPrompts
{
public:
    struct Message {
        QString kind;
        QString title;
        QString text;
    };

    void Warning(QWidget*, const QString& title, const QString& text) override
    {
        messages.push_back({QStringLiteral("warning"), title, text});
    }
    void Information(QWidget*, const QString& title, const QString& text) override
    {
        messages.push_back({QStringLiteral("information"), title, text});
    }
    bool Question(QWidget*, const QString& title, const QString& text) override
    {
        messages.push_back({QStringLiteral("question"), title, text});
        return Take(answers, false);
    }
    QString OpenFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        asked.push_back({caption, folder, filter});
        return Take(paths, QString());
    }
    QString ExistingFolder(QWidget*, const QString& caption, const QString& folder) override
    {
        asked.push_back({caption, folder, QString()});
        return Take(paths, QString());
    }
    QString SaveFile(QWidget*, const QString& caption, const QString& path, const QString& filter) override
    {
        asked.push_back({caption, path, filter});
        return Take(paths, QString());
    }
    QColor Color(QWidget*, const QColor& initial, const QString& title) override
    {
        colorRequests.push_back({initial, title});
        return Take(colors, QColor());
    }
    int Exec(QDialog& dialog) override
    {
        // With no script left the sub-dialog is never run and counts as rejected.
        if (dialogScripts.empty())
            return QDialog::Rejected;
        auto script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        script(dialog);
        return dialog.result();
    }

    // One record per file or folder picker; start holds the starting folder or save path, and
    // filter is empty for folder pickers.
    struct Picker {
        QString caption;
        QString start;
        QString filter;
    };
    struct ColorRequest {
        QColor initial;
        QString title;
    };

    std::deque<bool> answers;
    // One queue serves all three pickers, so paths must be queued in the order the pickers are
    // opened.
    std::deque<QString> paths;
    std::deque<QColor> colors;
    // Each script acts on the sub-dialog (sets fields, presses buttons); its
    // result() is the run's result.
    std::deque<std::function<void(QDialog&)>> dialogScripts;
    std::vector<Message> messages;
    std::vector<Picker> asked;
    std::vector<ColorRequest> colorRequests;

private:
    // Pops and returns the front value, or fallback when the queue is empty, so a missing answer
    // means false, an empty path or an invalid colour.
    template <typename T>
    static T Take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace korvane::test
