#pragma once

// A control-point file in the real window, added as the user adds one: a text
// file of surveyed points imported with the control-point mode chosen.
#include "WindowFixture.h"

#include "mainwindow/files/FileLoading.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>

#include <string>

namespace korvane::test {

// A project of the point layers "Marks" (2) and "Stakes" (3) under `folder`,
// with points A (100,200,10), B (110,210,11) and C (120,205,12) written to
// gcp.txt beside it and added as control points, their glyphs shown: the
// file's id, or empty when any step failed.
inline std::string MakeControlPointProject(MainWindow& window, const QString& folder)
{
    if (!CreateMarksAndStakesProject(window.Projects(), folder))
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("gcp.txt"));
    QFile text(path);
    if (!text.open(QIODevice::WriteOnly))
        return {};
    text.write("A 100 200 10\nB 110 210 11\nC 120 205 12\n");
    text.close();
    window.Prompts().QueueDialog([](QDialog& dialog) {
        auto* mode = dialog.findChild<QRadioButton*>(QStringLiteral("textimport.mode-control-points"));
        if (!mode || !mode->isEnabled())
            return int(QDialog::Rejected);
        mode->setChecked(true);
        return int(QDialog::Accepted);
    });
    const std::vector<std::string> ids = window.Files().AddFiles({path});
    if (ids.size() != 1)
        return {};
    const PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    if (!QTest::qWaitFor([&] { return viewport->GcpMarkerStyle(ids.front()).has_value(); }, 60000))
        return {};
    return ids.front();
}

} // namespace korvane::test
