#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// The control panel's modal boxes: colour pickers, the fence rename and the
// refusal to hide the current layer. The window answers them through its
// own prompts, tests script them; `Default` shows the real Qt dialogs.
class PanelPrompts
{
public:
    virtual ~PanelPrompts() = default;

    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
    // Invalid when the user cancelled.
    virtual QColor Color(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // Empty when the user cancelled.
    virtual std::optional<QString> Text(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial) = 0;

    static PanelPrompts& Default();
};

} // namespace korvane
