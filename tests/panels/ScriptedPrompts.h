#pragma once

#include "panels/PanelPrompts.h"

#include <QStringList>

#include <deque>

namespace korvane::test {

// Answers the panel's boxes from queues: a colour (invalid = cancelled), a
// text (nullopt = cancelled). An unexpected question fails loudly instead of
// opening a modal dialog.
class ScriptedPrompts final : public PanelPrompts
{
public:
    void Information(QWidget*, const QString& title, const QString& text) override
    {
        informed << title + QStringLiteral(": ") + text;
    }

    QColor Color(QWidget*, const QColor& initial, const QString& title) override
    {
        colorTitles << title;
        initialColors.push_back(initial);
        if (colors.empty())
            qFatal("unexpected colour question: %s", qPrintable(title));
        const QColor answer = colors.front();
        colors.pop_front();
        return answer;
    }

    std::optional<QString> Text(QWidget*, const QString& title, const QString& label, const QString& initial) override
    {
        textQuestions << title + QStringLiteral("|") + label + QStringLiteral("|") + initial;
        if (texts.empty())
            qFatal("unexpected text question: %s", qPrintable(title));
        const std::optional<QString> answer = texts.front();
        texts.pop_front();
        return answer;
    }

    std::deque<QColor> colors;
    std::deque<std::optional<QString>> texts;
    QStringList informed;
    QStringList colorTitles;
    std::vector<QColor> initialColors;
    QStringList textQuestions;
};

} // namespace korvane::test
