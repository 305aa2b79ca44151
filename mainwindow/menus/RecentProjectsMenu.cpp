#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"
#include "mainwindow/menus/MenuTables.h"

#include "project/RecentProjects.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace korvane {

void MainWindow::UpdateRecentProjectsMenu()
{
    auto* menu = findChild<QMenu*>(QString::fromLatin1(kRecentProjectsMenu));
    if (!menu)
        return;
    menu->clear();
    const QStringList paths = RecentProjects();
    if (paths.isEmpty()) {
        QAction* none = menu->addAction(tr("(none)"));
        none->setObjectName(QStringLiteral("file.recent-project.none"));
        none->setEnabled(false);
        return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo file(paths[i]);
        QAction* entry =
            menu->addAction(QStringLiteral("%1 — %2").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
        entry->setObjectName(QStringLiteral("file.recent-project.%1").arg(i + 1));
        entry->setData(paths[i]);
        entry->setToolTip(QDir::toNativeSeparators(paths[i]));
        connect(entry, &QAction::triggered, this, &MainWindow::OnRecentProject);
    }
}

} // namespace korvane
