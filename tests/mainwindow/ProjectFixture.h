#pragma once

// The projects the window tests start from, made as the new-project dialog
// makes them.
#include "mainwindow/project/ProjectCommands.h"
#include "project/LayerTable.h"
#include "vectorstore/AttributeSchema.h"

namespace korvane::test {

// One layer, "Default" (code 0), that takes every kind.
inline bool CreateProject(ProjectCommands& commands, const QString& name, const QString& location)
{
    LayerTable catalog;
    catalog.Add(LayerDefinition{QStringLiteral("Default"), 0x0F, 0, QColor(255, 200, 0)});
    return commands.NewProject(name, location, std::move(catalog), QString(), DefaultAttributeSchema());
}

// "site" with a polyline layer "Lines" (5) and a polygon layer "Areas" (7).
inline bool CreateLinesAndAreasProject(ProjectCommands& commands, const QString& location)
{
    LayerTable catalog;
    catalog.Add(LayerDefinition{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)});
    catalog.Add(LayerDefinition{QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)});
    return commands.NewProject(QStringLiteral("site"), location, std::move(catalog), QString(),
                               DefaultAttributeSchema());
}

} // namespace korvane::test
