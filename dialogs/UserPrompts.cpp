/*
 * Implements UserPrompts with Qt's own message boxes, file pickers and colour picker, and hands
 * out one shared instance through Default. OpenFile and ExistingFolder run a QFileDialog object
 * modally and share FirstSelected to read its result, while SaveFile, Color and the message boxes
 * use Qt's static helpers.
 */
#include "dialogs/UserPrompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QDialog>
#include <QMessageBox>

namespace korvane {
namespace {

// The built-in (non-native) pickers keep object names reachable by replay and
// behave the same on every platform.
class QtUserPrompts final : public UserPrompts
{
public:
    void Warning(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text);
    }
    void Information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text);
    }
    bool Question(QWidget* parent, const QString& title, const QString& text) override
    {
        // Only Yes gives true; No, Escape or closing the box all give false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    QString OpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        QFileDialog picker(parent, caption, folder, filter);
        // ExistingFile lets the user pick only a file that already exists, so a typed new name
        // cannot be returned.
        picker.setFileMode(QFileDialog::ExistingFile);
        picker.setAcceptMode(QFileDialog::AcceptOpen);
        return FirstSelected(picker);
    }
    QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        QFileDialog picker(parent, caption, folder);
        picker.setFileMode(QFileDialog::Directory);
        // Directory mode with ShowDirsOnly lists folders alone, so the single selected path is a
        // folder.
        picker.setOption(QFileDialog::ShowDirsOnly, true);
        picker.setAcceptMode(QFileDialog::AcceptOpen);
        return FirstSelected(picker);
    }
    QString SaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    }
    QColor Color(QWidget* parent, const QColor& initial, const QString& title) override
    {
        return QColorDialog::getColor(initial, parent, title);
    }
    int Exec(QDialog& dialog) override { return dialog.exec(); }

private:
    static QString FirstSelected(QFileDialog& picker)
    {
        // Cancelling or closing the picker returns an empty string, and so does an accepted picker
        // with nothing selected.
        if (picker.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = picker.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }
};

} // namespace

UserPrompts& UserPrompts::Default()
{
    // One instance for the whole process, created on the first call; the returned reference stays
    // valid until exit.
    static QtUserPrompts prompts;
    return prompts;
}

} // namespace korvane
