/*
 * Builds a read-only summary of the open project: a two-column grid of captions and values read
 * from the document once, in the constructor, above a single OK button. Every value goes through
 * ValueLabel so it renders as plain, mouse-selectable text. Paths also go through PathLabel, which
 * shows "(unknown)" for an empty path and uses the platform's native separators.
 */
#include "dialogs/ProjectInfoDialog.h"

#include "project/ProjectDocument.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {
namespace {

QLabel* ValueLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text makes a project name such as "<b>A</b>" show literally instead of being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Long paths are clipped at the dialog's edge; the tool tip shows them whole.
QLabel* PathLabel(const QString& path, QWidget* parent)
{
    const QString text = path.isEmpty() ? ProjectInfoDialog::tr("(unknown)") : QDir::toNativeSeparators(path);
    QLabel* label = ValueLabel(text, parent);
    label->setToolTip(text);
    label->setWordWrap(false);
    // The Ignored horizontal policy lets the label shrink below its text width, so a long path is
    // clipped instead of widening the dialog.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

ProjectInfoDialog::ProjectInfoDialog(const ProjectDocument& document, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Project Info"));
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    // The outer layout has no margins; the grid and the button box set their own 12-pixel margins
    // instead.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 12, 12, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Column 1 takes all the extra width, so the values get the room and the captions do not.
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(tr("Project name:"), this), 0, 0);
    grid->addWidget(ValueLabel(document.Name(), this), 0, 1);
    grid->addWidget(new QLabel(tr("Project folder:"), this), 1, 0);
    grid->addWidget(PathLabel(document.FolderPath(), this), 1, 1);
    grid->addWidget(new QLabel(tr("Layer codes file:"), this), 2, 0);
    grid->addWidget(PathLabel(document.LayerCatalogSourcePath(), this), 2, 1);
    layout->addLayout(grid);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setContentsMargins(12, 0, 12, 12);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace korvane
