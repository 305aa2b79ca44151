#pragma once

// The projects the window tests start from, made as the new-project dialog
// makes them.
#include "mainwindow/project/ProjectCommands.h"
#include "project/LayerTable.h"
#include "vectorstore/AttributeSchema.h"

#include <initializer_list>

namespace korvane::test {

// "site" with the layers given, in their order.
inline bool CreateSiteProject(ProjectCommands& commands, const QString& location,
                              std::initializer_list<LayerDefinition> layers)
{
    LayerTable catalog;
    for (const LayerDefinition& layer : layers)
        catalog.Add(layer);
    return commands.NewProject(QStringLiteral("site"), location, std::move(catalog), QString(),
                               DefaultAttributeSchema());
}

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
    return CreateSiteProject(commands, location,
                             {{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)},
                              {QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)}});
}

// "site" with polyline layers "Lines" (5) and "Kerbs" (6) and a polygon
// layer "Areas" (7).
inline bool CreateLinesKerbsAndAreasProject(ProjectCommands& commands, const QString& location)
{
    return CreateSiteProject(commands, location,
                             {{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)},
                              {QStringLiteral("Kerbs"), 0x02, 6, QColor(200, 0, 0)},
                              {QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)}});
}

// "site" with two point layers, "Marks" (2) in blue and "Stakes" (3) in green.
inline bool CreateMarksAndStakesProject(ProjectCommands& commands, const QString& location)
{
    return CreateSiteProject(commands, location,
                             {{QStringLiteral("Marks"), 0x01, 2, QColor(0, 0, 255)},
                              {QStringLiteral("Stakes"), 0x01, 3, QColor(0, 160, 0)}});
}

} // namespace korvane::test
