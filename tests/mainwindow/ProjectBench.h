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
