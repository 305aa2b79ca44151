#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

namespace korvane {

// Every message box, file picker, colour picker and modal sub-dialog of the
// dialogs goes through this seam, so tests and automated runs answer them
// without entering a modal loop. `Default` shows the real Qt boxes.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for Yes.
    virtual bool Question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Empty when the user cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;
    virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& path,
                             const QString& filter) = 0;
    // Invalid when the user cancelled.
    virtual QColor Color(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // Runs a modal sub-dialog and returns its result code.
    virtual int Exec(QDialog& dialog) = 0;

    static UserPrompts& Default();
};

} // namespace korvane
