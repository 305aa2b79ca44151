/*
 * Implements PanelPrompts with Qt's standard modal boxes. Default hands out one function-local
 * instance, created on first call and shared by every caller.
 */
#include "panels/PanelPrompts.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace korvane {

namespace {

class DialogPrompts final : public PanelPrompts
{
public:
    void Information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }

    QColor Color(QWidget* parent, const QColor& initial, const QString& title) override
    {
        return QColorDialog::getColor(initial, parent, title);
    }

    std::optional<QString> Text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override
    {
        bool accepted = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &accepted);
        // A cancel gives nullopt, so an accepted empty text stays distinct from a cancel.
        if (!accepted)
            return std::nullopt;
        return text;
    }
};

} // namespace

PanelPrompts& PanelPrompts::Default()
{
    static DialogPrompts prompts;
    return prompts;
}

} // namespace korvane
