#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <string>

namespace korvane {

class FileLoading;
class ProjectCommands;
class ProjectDocument;
class ViewerWidget;
class WindowPrompts;
struct PendingEdits;
struct ProjectFileEntry;
struct ResolvedShapeSet;

// What the user asks of one row of the project files: show or hide it,
// remove it, make it the target of drawn features, rebuild its octree, read
// its load error. Identifiers name a project file, a shapefile set or
// "__bundle__".
class ProjectFileCommands : public QObject
{
    Q_OBJECT

public:
    ProjectFileCommands(ProjectDocument& document, PendingEdits& edits, FileLoading& files,
                        ProjectCommands& projects, WindowPrompts& prompts, QObject* parent = nullptr);

    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }
    // While it answers true a rebuild is refused (edge detection reads the octree).
    void SetEdgeDetectionBusy(std::function<bool()> busy) { m_EdgeDetectionBusy = std::move(busy); }

    void SetVisible(const std::string& id, bool visible);
    // Asks first; the current sink is never removed.
    void Remove(const std::string& id);
    // Pending drawings are saved into the old sink first.
    void MakeCurrent(const std::string& id);
    // True when the shapefile can take drawn features; otherwise says why.
    bool CanBecomeCurrentSink(const ProjectFileEntry& file, int& shapeType);
    void MakeShapeSetCurrent(const std::string& setId);
    // Asks, then drops the octree folder and converts the file again.
    void RebuildOctree(const std::string& id);
    void ShowLoadError(const std::string& id);
    // Asks where a missing file went, loads it from there and offers the
    // other missing files found in the same folder.
    void LocateMissingFile(const std::string& id);
    // Points the file at its new place and loads it from there.
    void RelocateFileEntry(const std::string& id, const QString& newPath);
    // Offers each set of three slot shapefiles among the chosen files as one
    // entry; returns the files still to be added one by one.
    QStringList FilterShapefileSets(const QStringList& files);
    void AddShapefileSet(const ResolvedShapeSet& set);
    // The window over which the set question is shown; none in tests.
    void SetDialogParent(QWidget* parent) { m_DialogParent = parent; }

signals:
    // A short message for the window's toasts.
    void Refused(QString text);
    // The user confirmed the removal of a file or a shapefile set.
    void Removing(std::string id);
    // Files were pointed at their new places: the tree shows them again.
    void FilesRelocated();
    // A shapefile set was added and its members loaded: the view frames it.
    void ShapeSetAdded(std::string setId);

private:
    enum class SetAnswer { AsSet, Individually, Cancel };
    SetAnswer AskAboutShapeSet(const QString& chosenFile);

    ProjectDocument& m_Document;
    PendingEdits& m_Edits;
    FileLoading& m_Files;
    ProjectCommands& m_Projects;
    WindowPrompts& m_Prompts;
    ViewerWidget* m_Viewer = nullptr;
    QWidget* m_DialogParent = nullptr;
    std::function<bool()> m_EdgeDetectionBusy;
};

} // namespace korvane
