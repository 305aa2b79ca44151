/*
 * Carries out the commands on one row of the project tree against the ProjectDocument. Every
 * question and warning goes through WindowPrompts, and FileLoading reloads whatever changed. An
 * identifier is tried as the bundle id first, then as a shapefile set, then as a plain file.
 * Making a sink current first saves pending edits through ProjectCommands. Each candidate
 * shapefile's type and DBF columns are then checked before the document is switched. Rebuilding an
 * octree unloads the entry, deletes its companion folder and loads the file again, in that order.
 */
#include "mainwindow/files/ProjectFileCommands.h"

#include "core/PendingEdits.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPaths.h"
#include "vectorstore/BundleSlots.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

namespace {

namespace exporter = EditedGeometryShapeExporter;

// The identifier the tree gives the project's geometry bundle, the one row that is neither a file
// nor a shapefile set.
constexpr char kBundleId[] = "__bundle__";

// Joins names for a warning text, giving a translated placeholder when the list is empty, for
// instance a DBF with no columns.
QString JoinedOrNone(const QStringList& names)
{
    return names.isEmpty() ? ProjectFileCommands::tr("(none)") : names.join(QStringLiteral(", "));
}

} // namespace

ProjectFileCommands::ProjectFileCommands(ProjectDocument& document, PendingEdits& edits, FileLoading& files,
                                         ProjectCommands& projects, WindowPrompts& prompts, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Edits(edits)
    , m_Files(files)
    , m_Projects(projects)
    , m_Prompts(prompts)
{
}

void ProjectFileCommands::SetVisible(const std::string& id, bool visible)
{
    if (!m_Document.IsOpen())
        return;
    // A shapefile set is checked for first; any other non-bundle id is passed to SetFileVisible.
    if (id != kBundleId) {
        if (m_Document.FindShapeSet(id))
            m_Document.SetShapeSetVisible(id, visible);
        else
            m_Document.SetFileVisible(id, visible);
        return;
    }
    // Only the bundle reloads anything here; file and set visibility is left to the document.
    m_Document.SetGeometryBundleVisible(visible);
    // The slots follow the stored visibility.
    m_Files.LoadBundleSlots();
}

void ProjectFileCommands::Remove(const std::string& id)
{
    if (!m_Document.IsOpen())
        return;
    const QString title = tr("Remove File");
    QString question;
    // A set and a file are refused for different reasons, but each refusal returns before the
    // question is asked.
    if (const ProjectShapeSet* set = m_Document.FindShapeSet(id)) {
        const QString label = tr("%1 GDB").arg(set->name);
        if (m_Document.CurrentSinkSetId() == id) {
            m_Prompts.Information(nullptr, title,
                                  tr("Cannot remove \"%1\" — it is the project's current sink. Make another target "
                                     "current before removing it.")
                                      .arg(label));
            return;
        }
        question = tr("Remove \"%1\" from the project? Its three files stay on disk.").arg(label);
    } else if (const ProjectFileEntry* file = m_Document.FindFile(id)) {
        const QString name = QString::fromStdString(file->localName);
        // The stored external sink id counts only while the bundle is not the current sink.
        if (!m_Document.IsCurrentSinkBundle() && m_Document.CurrentSinkExternalFileId() == id) {
            m_Prompts.Information(nullptr, title,
                                  tr("Cannot remove \"%1\" — it is the project's current external sink. Switch the "
                                     "current sink back to the project bundle before removing this file.")
                                      .arg(name));
            return;
        }
        question = tr("Remove \"%1\" from the project?").arg(name);
    } else {
        return;
    }
    if (!m_Prompts.Question(nullptr, title, question))
        return;
    // Emitted while the entry is still in the document, before either removal call.
    emit Removing(id);
    // The kind is looked up again after the question, instead of reusing the pointer found before
    // it.
    if (m_Document.FindShapeSet(id))
        m_Document.RemoveShapeSet(id);
    else
        m_Document.RemoveFile(id);
}

// shapeType is written whatever the outcome. Any error text from reading the type is appended to
// the warning.
bool ProjectFileCommands::CanBecomeCurrentSink(const ProjectFileEntry& file, int& shapeType)
{
    const std::string path = m_Document.AbsolutePath(file.path).toStdString();
    std::string error;
    shapeType = exporter::ReadShapeType(path, &error);
    const QString name = QString::fromStdString(file.localName);
    // Only the three type codes named in the warning pass. For example, type 5 with no error text
    // shows "Detected type code: 5".
    if (shapeType != 11 && shapeType != 13 && shapeType != 15) {
        m_Prompts.Warning(nullptr, tr("Cannot bind shapefile"),
                          tr("\"%1\" cannot be made the current sink — its geometry type isn't supported. The project "
                             "sink must be PolyLineZ, PolygonZ, or PointZ.\n\nDetected type code: %2%3")
                              .arg(name)
                              .arg(shapeType)
                              .arg(error.empty() ? QString()
                                                 : QStringLiteral(" — ") + QString::fromStdString(error)));
        return false;
    }
    // A file that already has the framework fields is accepted without listing any columns.
    if (exporter::HasFrameworkFields(path))
        return true;
    QStringList present;
    for (const std::string& column : exporter::ReadDbfFieldNames(path))
        present << QString::fromStdString(column);
    // The expected list is the five fixed metadata columns followed by the project's attribute
    // schema, in that order.
    QStringList expected = {QStringLiteral("LAYER"), QStringLiteral("KIND"), QStringLiteral("LNAME"),
                            QStringLiteral("LTYPE"), QStringLiteral("LCOLOR")};
    for (const QString& column : m_Document.AttributeSchema())
        expected << column;
    m_Prompts.Warning(nullptr, tr("Cannot bind shapefile"),
                      tr("\"%1\" cannot be made the current sink — its DBF is missing the metadata columns Korvane "
                         "writes per record.\n\nColumns in the file: %2\n\nColumns Korvane expects: %3\n\nUse Project "
                         "→ Export Shape As… to write a Korvane-format shapefile, then bind that one.")
                          .arg(name, JoinedOrNone(present), JoinedOrNone(expected)));
    return false;
}

void ProjectFileCommands::MakeShapeSetCurrent(const std::string& setId)
{
    const ProjectShapeSet* set = m_Document.FindShapeSet(setId);
    if (!set)
        return;
    const QString label = tr("%1 GDB").arg(set->name);
    // Every file of the set is checked, and the first one that fails stops the switch after
    // showing its own warning.
    for (const ProjectFileEntry& file : m_Document.Files()) {
        int shapeType = -1;
        if (file.shapeSetId == setId && !CanBecomeCurrentSink(file, shapeType))
            return;
    }
    const GeometryBundlePaths paths = m_Document.ShapeSetPaths(setId);
    // The set is resolved again from its lines member. If its three files no longer form a set,
    // the sink stays as it was.
    if (!exporter::ResolveShapeSet(QString::fromStdString(paths.lines)).found) {
        m_Prompts.Warning(nullptr, tr("Cannot bind shapefile"),
                          tr("\"%1\" cannot be made the current sink — its three files no longer hold points, "
                             "polylines and polygons.")
                              .arg(label));
        return;
    }
    m_Document.SetCurrentSinkShapeSet(setId);
}

void ProjectFileCommands::MakeCurrent(const std::string& id)
{
    if (!m_Document.IsOpen())
        return;
    // Features drawn so far belong to the old sink; a failed save keeps it.
    if (!m_Edits.IsEmpty() && !m_Projects.Save())
        return;
    if (id == kBundleId) {
        m_Document.SetCurrentSinkBundle();
    } else if (m_Document.FindShapeSet(id)) {
        MakeShapeSetCurrent(id);
    } else if (const ProjectFileEntry* file = m_Document.FindFile(id); file && file->format == "shp") {
        int shapeType = -1;
        if (CanBecomeCurrentSink(*file, shapeType))
            m_Document.SetCurrentSinkExternal(id);
    }
}

void ProjectFileCommands::RebuildOctree(const std::string& id)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // Splat sources are streamed from an octree too.
    if (!file || !IsPointCloudFile(file->format))
        return;
    // An unset callback never refuses a rebuild.
    if (m_EdgeDetectionBusy && m_EdgeDetectionBusy()) {
        emit Refused(tr("Edge Detection is running. Finish or cancel it first."));
        return;
    }
    const QString name = QString::fromStdString(file->localName);
    // Any answer but Yes, including closing the dialog, leaves the octree untouched.
    if (m_Prompts.AskNamed(QStringLiteral("dialog.rebuild-octree"), QMessageBox::Question, tr("Rebuild Octree"),
                           tr("Rebuild the octree of %1?").arg(name) + QStringLiteral("\n\n")
                               + tr("Use this after the file was changed in another program. Large files can take "
                                    "a while."),
                           QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // Looked up again after the prompt, since the entry may be gone by the time it is answered.
    file = m_Document.FindFile(id);
    if (!file)
        return;
    const QString path = m_Document.AbsolutePath(file->path);
    logging::LogInfoText(QStringLiteral("Octree: rebuild %1").arg(name));
    // Unloading stops the file's conversion and waits for the converter, so
    // the folder is free to go.
    m_Files.UnloadEntry(id);
    // The path comes from ProjectCompanionFolder, which names the folder apart from siblings with
    // the same stem.
    QDir(QString::fromStdString(ProjectCompanionFolder(m_Document, path).path)).removeRecursively();
    m_Files.LoadCloudEntry(id, path);
}

void ProjectFileCommands::ShowLoadError(const std::string& id)
{
    // Nothing is shown when no error is recorded for the id.
    const auto error = m_Files.LoadErrors().constFind(QString::fromStdString(id));
    if (error == m_Files.LoadErrors().constEnd())
        return;
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // The title falls back to "(unknown file)" when the entry has left the document.
    m_Prompts.Warning(nullptr,
                      tr("Failed to load %1").arg(file ? QString::fromStdString(file->localName) : tr("(unknown file)")),
                      error.value());
}

} // namespace korvane
