/*
 * Shows the shared tool reference as one scrollable column: for each section a bold heading, then
 * one row per tool with its 24-pixel icon, bold name and numbered steps. The constructor walks
 * ToolReferenceSections in order and calls BuildRow for each row, so the dialog adds no text of
 * its own. Every label gets an object name built from the section key or row id, so each one can
 * be found by name.
 */
#include "dialogs/ToolReferenceDialog.h"

#include "dialogs/ToolReferenceTable.h"
#include "resources/IconRegistry.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

ToolReferenceDialog::ToolReferenceDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Tool Reference"));
    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(10);
    const std::vector<ToolReferenceSection>& sections = ToolReferenceSections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const ToolReferenceSection& section = sections[s];
        auto* title = new QLabel(section.title, content);
        title->setObjectName(QStringLiteral("toolref.section.%1").arg(section.key));
        QFont font = title->font();
        font.setWeight(QFont::Bold);
        font.setPointSizeF(font.pointSizeF() + 1);
        title->setFont(font);
        contentLayout->addWidget(title);
        for (const ToolReferenceRow& row : section.rows)
            contentLayout->addWidget(BuildRow(row, content));
        // Spacing goes only between sections, not after the last one, so the stretch below is the
        // only trailing space.
        if (s + 1 < sections.size())
            contentLayout->addSpacing(6);
    }
    contentLayout->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // Lets the content widget take the scroll area's width, so the word-wrapped step labels wrap
    // instead of widening the content.
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    setMinimumSize(560, 520);
}

QWidget* ToolReferenceDialog::BuildRow(const ToolReferenceRow& row, QWidget* parent)
{
    auto* container = new QWidget(parent);
    container->setObjectName(QStringLiteral("toolref.%1.row").arg(row.id));
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* icon = new QLabel(container);
    icon->setObjectName(QStringLiteral("toolref.%1.icon").arg(row.id));
    icon->setPixmap(IconRegistry::Icon(row.id).pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off));
    icon->setFixedSize(24, 24);
    // AlignTop keeps the icon level with the name when the description wraps onto several lines.
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = new QLabel(row.name, container);
    name->setObjectName(QStringLiteral("toolref.%1.name").arg(row.id));
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    QStringList lines;
    // Steps are numbered from 1 by position: steps {"Click", "Drag"} become "1. Click" and "2.
    // Drag" on separate lines of one label.
    for (int k = 0; k < row.steps.size(); ++k)
        lines << QStringLiteral("%1. %2").arg(k + 1).arg(row.steps[k]);
    auto* description = new QLabel(lines.join(u'\n'), container);
    description->setObjectName(QStringLiteral("toolref.%1.description").arg(row.id));
    description->setWordWrap(true);
    text->addWidget(name);
    text->addWidget(description);
    layout->addLayout(text, 1);
    return container;
}

} // namespace korvane
