#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace korvane {

// One tool: its action id (also its icon name and the key of its widget
// names), translated name and numbered usage steps.
struct ToolReferenceRow {
    QString id;
    QString name;
    QStringList steps;
};

struct ToolReferenceSection {
    QString title;
    QString key;
    std::vector<ToolReferenceRow> rows;
};

// The tool reference, built and translated on the first call (GUI thread
// only) and shared unchanged for the rest of the process.
const std::vector<ToolReferenceSection>& ToolReferenceSections();

} // namespace korvane
