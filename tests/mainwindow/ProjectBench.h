#pragma once

#include "../converter/LasFixture.h"
#include "ProjectFixture.h"

#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/ShapefileReader.h"

#include <QTest>

#include <algorithm>

namespace korvane::test {

inline PendingPolyline Line(double offset)
{
    PendingPolyline line;
    line.layerCode = 0;
    line.coords = {offset, 0.0, 1.0, offset + 10.0, 5.0, 2.0, offset + 20.0, 0.0, 3.0};
    return line;
}

// `originX` moves the points east, for clouds of other regions.
inline QString WriteLas(const QString& path, std::size_t count, std::uint32_t seed, double originX = 500000.0)
{
    QString error;
    if (!WriteLasFixture(path, FixtureOptions{}, MakeRandomPoints(count, seed, 100.0, 80.0, 20.0, originX), &error))
        qFatal("fixture: %s", qPrintable(error));
    return path;
}

inline int PolylineRecords(const std::string& path)
{
    LineGeometry geometry;
    if (!LoadShapefile(path, geometry))
        return -1;
    return static_cast<int>(geometry.m_Polylines.size());
}

// The three ways of leaving an open project, as the rows of a data table's
// "command" column: close it (0), open another (1), make a new one (2).
inline void AddProjectSwitchRows()
{
    QTest::addColumn<int>("command");
    QTest::newRow("close") << 0;
    QTest::newRow("open") << 1;
    QTest::newRow("new") << 2;
}

// The project commands and file loading on their own, over a project in a
// temporary folder, without a viewer.
struct Workbench {
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    WindowPrompts prompts{nullptr};
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};

    ~Workbench() { files.UnloadAll(); }

    // Makes "other" and then "site" under `folder`, so that "site" is open
    // and "other" is there to switch to: the path of "other"'s project file,
    // or empty when either could not be made.
    QString CreateSiteBesideOther(const QString& folder)
    {
        if (!CreateProject(commands, QStringLiteral("other"), folder))
            return {};
        const QString other = document.ProjectFilePath();
        return CreateProject(commands, QStringLiteral("site"), folder) ? other : QString();
    }

    // Leaves the open project by a switch row's command (AddProjectSwitchRows):
    // closes it, opens `other`, or makes "third" under `folder`; whether the
    // command went through.
    bool SwitchProject(int command, const QString& other, const QString& folder)
    {
        if (command == 0)
            return commands.CloseProject();
        if (command == 1)
            return commands.OpenProjectAtPath(other, false);
        return CreateProject(commands, QStringLiteral("third"), folder);
    }

    bool WaitForOctree(const std::string& id)
    {
        return QTest::qWaitFor([&] {
            const auto it = std::find_if(clouds.begin(), clouds.end(),
                                         [&](const auto& cloud) { return cloud->id == id && cloud->metadata; });
            return it != clouds.end() || files.LoadErrors().contains(QString::fromStdString(id));
        }, 60000) && !files.LoadErrors().contains(QString::fromStdString(id));
    }
};


} // namespace korvane::test
