#pragma once

#include "panels/PanelPrompts.h"

namespace korvane {

class WindowPrompts;

// The control panel's boxes answered through the window's prompts, so tests
// and automated runs script them like every other question of the window.
class WindowPanelPrompts final : public PanelPrompts
{
public:
    explicit WindowPanelPrompts(WindowPrompts& prompts)
        : m_Prompts(prompts)
    {
    }

    void Information(QWidget* parent, const QString& title, const QString& text) override;
    QColor Color(QWidget* parent, const QColor& initial, const QString& title) override;
    std::optional<QString> Text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override;

private:
    WindowPrompts& m_Prompts;
};

} // namespace korvane
