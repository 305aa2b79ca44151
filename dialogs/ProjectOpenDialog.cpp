/*
 * Lets the user open a project either by picking its project file or by choosing the folder that
 * holds it. FindProjectFileInFolder maps a folder to the project file named after it. Both
 * accept() and the double-click filter on the dialog's list and tree viewports call it first. When
 * it finds a file, they store it in m_ResolvedProjectPath and end the dialog as accepted.
 * Otherwise the normal file-dialog behaviour runs, and ChosenPath prefers the resolved path over
 * the selection.
 */
#include "dialogs/ProjectOpenDialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMouseEvent>

namespace korvane {

QString FindProjectFileInFolder(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo folder(path);
    if (!folder.isDir())
        return {};
    // cleanPath drops a trailing separator so that fileName gives the folder's own name, e.g.
    // "/data/Site7/" gives "Site7". A root folder gives an empty name and maps to no project.
    const QString name = QFileInfo(QDir::cleanPath(folder.absoluteFilePath())).fileName();
    if (name.isEmpty())
        return {};
    const QDir dir(folder.absoluteFilePath());
    // The two exact spellings are tried directly first: for folder Site7, "Site7.KVP" and then
    // "Site7.kvp".
    for (const QString& suffix : {QStringLiteral(".KVP"), QStringLiteral(".kvp")}) {
        const QFileInfo candidate(dir.filePath(name + suffix));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    // The scan catches mixed-case names such as "site7.Kvp" that the direct lookups miss on a
    // case-sensitive file system. completeBaseName keeps everything before the last dot, so
    // "Site7.v2.kvp" compares "Site7.v2" and does not match.
    const QFileInfoList files = dir.entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (file.suffix().compare(QLatin1String("kvp"), Qt::CaseInsensitive) == 0 &&
            file.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return file.absoluteFilePath();
    }
    return {};
}

ProjectOpenDialog::ProjectOpenDialog(QWidget* parent, const QString& caption, const QString& startFolder)
    : QFileDialog(parent, caption, startFolder,
                  QCoreApplication::translate("korvane::MainWindow", "Korvane Projects (*.KVP *.kvp);;All Files (*.*)"))
{
    setObjectName(QStringLiteral("openproject.dialog"));
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The built-in dialog is needed because the views are found below by their object names, which
    // a native dialog does not provide.
    setOption(QFileDialog::DontUseNativeDialog, true);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->viewport()->installEventFilter(this);
    }
}

QString ProjectOpenDialog::GetProjectPath(QWidget* parent, const QString& caption, const QString& startFolder)
{
    ProjectOpenDialog dialog(parent, caption, startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.ChosenPath();
}

QString ProjectOpenDialog::ChosenPath() const
{
    if (!m_ResolvedProjectPath.isEmpty())
        return m_ResolvedProjectPath;
    const QStringList selected = selectedFiles();
    return selected.isEmpty() ? QString() : selected.first();
}

void ProjectOpenDialog::accept()
{
    const QStringList selected = selectedFiles();
    // Only the first selected path is checked. A plain file or an ordinary folder yields empty
    // here and takes the normal accept path.
    const QString project = FindProjectFileInFolder(selected.isEmpty() ? QString() : selected.first());
    if (project.isEmpty()) {
        QFileDialog::accept();
        return;
    }
    m_ResolvedProjectPath = project;
    // done() ends the dialog directly; QFileDialog::accept would enter the folder instead of
    // closing.
    done(QDialog::Accepted);
}

bool ProjectOpenDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* viewport = qobject_cast<QWidget*>(watched);
        // The watched object is a viewport, so its parent widget is the item view that maps the
        // click position to an index.
        auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        if (view) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = view->indexAt(at);
            const QString path = index.data(QFileSystemModel::FilePathRole).toString();
            const QString project = FindProjectFileInFolder(path);
            if (!project.isEmpty()) {
                m_ResolvedProjectPath = project;
                done(QDialog::Accepted);
                // Returning true consumes the double-click so the view does not also open the
                // folder. For a file or a folder without a project, the event passes on unchanged.
                return true;
            }
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

} // namespace korvane
