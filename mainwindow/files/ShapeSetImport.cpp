/*
 * Recognises shapefile sets among the files chosen for adding and, after asking, adds each set as
 * one project entry. FilterShapefileSets walks the chosen files and resolves the set each one
 * belongs to. It skips sets that already touch the project or its bundle and asks once per set
 * through AskAboutShapeSet. Files of a set that was imported or cancelled are taken out of the
 * returned list. AddShapefileSet records the set in the document and loads its members while
 * FileLoading is told a set is being added.
 */
#include "mainwindow/files/ProjectFileCommands.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/BundleSlots.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// Qt's canonicalFilePath is empty for a path that does not exist. Comparisons below rely on these
// resolved forms, so different spellings of one file match.
QString Canonical(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

// Always in the order points, lines, polygons; FilterShapefileSets uses index 0 as the set's key.
std::array<QString, 3> Members(const GeometryBundlePaths& paths)
{
    return {Canonical(paths.points), Canonical(paths.lines), Canonical(paths.polygons)};
}

} // namespace

ProjectFileCommands::SetAnswer ProjectFileCommands::AskAboutShapeSet(const QString& chosenFile)
{
    QMessageBox box(QMessageBox::Question, tr("Import Shapefile Set"),
                    tr("\"%1\" is part of a set of three shapefiles: points, polylines and polygons.")
                        .arg(QFileInfo(chosenFile).fileName()),
                    QMessageBox::NoButton, m_DialogParent);
    box.setObjectName(QStringLiteral("dialog.shape-set"));
    box.setInformativeText(
        tr("Import them as one entry that works like the project's GDB, or add only the files you chose?"));
    QPushButton* asSet = box.addButton(tr("Import as a Set"), QMessageBox::AcceptRole);
    asSet->setObjectName(QStringLiteral("dialog.shape-set.import-set"));
    QPushButton* individually = box.addButton(tr("Add Individually"), QMessageBox::ActionRole);
    individually->setObjectName(QStringLiteral("dialog.shape-set.individually"));
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("dialog.shape-set.cancel"));
    // Enter picks the set import and Escape counts as Cancel.
    box.setDefaultButton(asSet);
    box.setEscapeButton(cancel);
    m_Prompts.Exec(box);
    // Nobody to ask (an agent, an automated run): the default answer.
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == individually)
        return SetAnswer::Individually;
    if (clicked == cancel)
        return SetAnswer::Cancel;
    // A press of the set button, and a dialog closed with no button recorded, both give AsSet.
    return SetAnswer::AsSet;
}

QStringList ProjectFileCommands::FilterShapefileSets(const QStringList& files)
{
    const std::array<QString, 3> bundle = Members(m_Document.BundlePaths());
    QStringList result = files;
    QStringList askedSets;
    // The loop walks the original list while result shrinks.
    for (const QString& file : files) {
        // A file already taken out with an earlier set is not looked at again.
        if (!result.contains(file))
            continue;
        const ResolvedShapeSet set = EditedGeometryShapeExporter::ResolveShapeSet(file);
        if (!set.found)
            continue;
        const std::array<QString, 3> members = Members(set.paths);
        // askedSets holds the points member of each set answered Individually, so that set is not
        // asked about again for its other chosen members.
        if (askedSets.contains(members[0]))
            continue;
        // If any member is already a project file or a bundle file, the set is not offered and its
        // chosen files stay to be added one by one.
        const bool known = std::any_of(members.begin(), members.end(), [&](const QString& member) {
            return m_Document.ContainsFilePath(member) || std::find(bundle.begin(), bundle.end(), member) != bundle.end();
        });
        if (known)
            continue;
        const auto removeMembers = [&] {
            result.erase(std::remove_if(result.begin(), result.end(),
                                        [&](const QString& chosen) {
                                            const QString canonical = QFileInfo(chosen).canonicalFilePath();
                                            return std::find(members.begin(), members.end(), canonical)
                                                   != members.end();
                                        }),
                         result.end());
        };
        switch (AskAboutShapeSet(file)) {
        case SetAnswer::AsSet:
            AddShapefileSet(set);
            // Chosen files are compared by canonical path, so only members of this set are removed
            // and unrelated files stay.
            removeMembers();
            break;
        case SetAnswer::Individually:
            askedSets.append(members[0]);
            break;
        case SetAnswer::Cancel:
            logging::LogInfoText(QStringLiteral("[project] skipped set %1, cancelled").arg(set.baseName));
            removeMembers();
            break;
        }
    }
    return result;
}

void ProjectFileCommands::AddShapefileSet(const ResolvedShapeSet& set)
{
    logging::LogInfoText(QStringLiteral("Project: shapefile set %1 added").arg(set.baseName));
    // The points member's folder is remembered as the last opened folder.
    m_Projects.RememberLastOpenDir(QFileInfo(QString::fromStdString(set.paths.points)).absolutePath());
    std::string setId;
    {
        // Each member would frame itself; the set is framed once, whole.
        m_Files.SetAddingShapeSet(true);
        // The guard clears the flag when the block is left, even by an exception.
        const auto reset = qScopeGuard([this] { m_Files.SetAddingShapeSet(false); });
        setId = m_Document.AddShapeSet(set.baseName, set.paths);
        // The document only records the members; each is loaded as an added
        // file is, so the set shows in the view.
        std::vector<std::pair<std::string, QString>> members;
        for (const ProjectFileEntry& file : m_Document.Files()) {
            // An empty id means the document added no set; then nothing is loaded and no signal is
            // sent.
            if (!setId.empty() && file.shapeSetId == setId)
                members.emplace_back(file.id, m_Document.AbsolutePath(file.path));
        }
        for (const auto& [id, path] : members)
            m_Files.LoadCloudEntry(id, path);
    }
    if (!setId.empty())
        emit ShapeSetAdded(setId);
}

} // namespace korvane
