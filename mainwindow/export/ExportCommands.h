#pragma once

#include "mainwindow/clouds/LoadedCloud.h"
#include "project/ProjectFolderOps.h"
#include "vectorstore/BundleSlots.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace korvane {

class LayerTable;
class ProjectDocument;
class WindowPrompts;
struct PendingEdits;

// The layer rows the shapefile writers put into LNAME, LTYPE and LCOLOR.
LayerDbfInfoMap LayerDbfRows(const LayerTable& catalog);

// Exports the current sink's shapefiles together with the unsaved drawings:
// as shapefiles (one file, or one per geometry kind) or as one DXF or DWG
// drawing. The writers run on a worker thread behind a busy dialog and work
// on copies, so nothing the window holds is touched while they run; the
// project and its files never change, and a target is replaced only once its
// new content is complete.
class ExportCommands : public QObject
{
    Q_OBJECT

public:
    ExportCommands(ProjectDocument& document, PendingEdits& edits, const LoadedClouds& clouds,
                   WindowPrompts& prompts, QWidget* window);

    void OnExportShapefileAs();
    void OnExportCadAs();

    // What an export without the user came to: on success the number of
    // records written, else why nothing was written.
    struct Outcome {
        bool ok = false;
        QString message;
        int records = 0;
    };
    // Writes every layer and kind of the current sink and the unsaved
    // drawings into one new shapefile at `path`, asking nothing and showing
    // no dialog. A relative path, a name not ending in .shp and a target
    // that exists already are refused, so no file is ever overwritten; the
    // files appear only once they are complete.
    Outcome ExportShapefileTo(const QString& path);

    // The current sink's files, split into those that exist and those that do not.
    PartitionedPaths CollectExportSources() const;
    // Warns and returns false when a source is missing.
    bool CheckExportSourcesPresent(const PartitionedPaths& sources, const QString& title);

    // Time limit of one korvane-cad-convert run.
    void SetConverterTimeoutMs(int milliseconds) { m_ConverterTimeoutMs = milliseconds; }

signals:
    // A finished export, in words for the status bar.
    void Exported(QString summary);

private:
    // Where the save dialog starts: the folder of the last export (else the
    // project folder, else the documents folder) and the project's name, or
    // that name with "_export" when the outputs `outputsFor` makes of it
    // would replace a loaded shapefile.
    QString ProposedExportPath(const QString& suffix,
                               const std::function<std::vector<std::string>(const std::string&)>& outputsFor) const;
    static void RememberExportFolder(const QString& chosen);
    // The first of `targets` that is a loaded shapefile, or empty.
    QString LoadedTarget(const std::vector<std::string>& targets) const;
    bool RefuseLoadedTarget(const std::vector<std::string>& targets, const QString& title);
    void Warn(QMessageBox::Icon icon, const QString& title, const QString& text);

    ProjectDocument& m_Document;
    PendingEdits& m_Edits;
    const LoadedClouds& m_Clouds;
    WindowPrompts& m_Prompts;
    QWidget* m_Window;
    int m_ConverterTimeoutMs;
};

} // namespace korvane
