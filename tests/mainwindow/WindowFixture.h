#pragma once

#include "ProjectFixture.h"

#include "core/FindObjectByName.h"
#include "dialogs/NewProjectDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVariantMap>

#include <memory>

namespace korvane::test {

// A shown main window built over the stored settings given and no others:
// each case starts from empty settings.
inline std::unique_ptr<MainWindow> MakeWindowWith(const QVariantMap& stored)
{
    QSettings settings;
    settings.clear();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the main window was never exposed");
    return window;
}

// A shown main window built with the given stored language (none when empty).
inline std::unique_ptr<MainWindow> MakeWindow(const QString& language = QString())
{
    return MakeWindowWith(language.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("language"), language}});
}

template <class T>
T* Named(QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// The first control of that name under the window (FindObjectByName).
template <class T = QAction>
T* Find(QObject* window, const char* name)
{
    // Replay's first match may be another kind of object of the same name:
    // the control panel's snap-mode radios share the snap actions' names.
    const QString objectName = QString::fromLatin1(name);
    if (T* found = qobject_cast<T*>(FindObjectByName(window, objectName)))
        return found;
    return window->findChild<T*>(objectName);
}

// The status bar's label that reads `text`, or null.
inline QLabel* StatusLabel(MainWindow& window, const QString& text)
{
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Every file under the folder with its content's digest, but those named
// `except` (a report a run writes there, say).
inline QMap<QString, QByteArray> FolderDigest(const QString& folder, const QString& except = QString())
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if ((except.isEmpty() || it.fileName() != except) && file.open(QIODevice::ReadOnly))
            files.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

// The project files tree's top-level row of that file, shape-set or fence id.
inline QTreeWidgetItem* TreeRow(QTreeWidget* tree, const std::string& id)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, IdRole).toString() == QString::fromStdString(id))
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// Left-clicks the entry's row in Project Files as a user does; false when
// the tree has no such row.
inline bool ClickProjectTreeRow(MainWindow& window, const std::string& id)
{
    window.findChild<ControlPanel*>()->SetCurrentTabIndex(1);
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("panel.project.tree"));
    QTreeWidgetItem* row = tree ? TreeRow(tree, id) : nullptr;
    if (!row)
        return false;
    tree->scrollToItem(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    return true;
}

inline bool CreateSiteProject(MainWindow& window, const QString& location,
                              std::initializer_list<LayerDefinition> layers)
{
    return CreateSiteProject(window.Projects(), location, layers);
}

inline bool CreateProject(MainWindow& window, const QString& name, const QString& location)
{
    return CreateProject(window.Projects(), name, location);
}

inline bool CreateLinesAndAreasProject(MainWindow& window, const QString& location)
{
    return CreateLinesAndAreasProject(window.Projects(), location);
}

// File > New Project as the user answers its dialog: the project `name`
// under `parent`, with the layer files the program ships.
inline void NewProjectThroughDialog(MainWindow& window, const QString& name, const QString& parent)
{
    window.Prompts().QueueDialog([name, parent](QDialog& dialog) {
        auto* form = qobject_cast<NewProjectDialog*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->SetLayersFolder(QStringLiteral(KORVANE_LAYERS_DIR));
        form->findChild<QLineEdit*>(QStringLiteral("newproject.name"))->setText(name);
        form->findChild<QLineEdit*>(QStringLiteral("newproject.parent-path"))->setText(parent);
        form->accept();
        return form->result();
    });
    window.OnNewProject();
}

// Adds the file with the project panel's Add Files button, the box it may
// raise answered with OK; the id of the new project file.
inline std::string AddWithButton(MainWindow& window, const QString& file)
{
    window.Prompts().QueuePaths({file});
    window.Prompts().QueueAnswer(QMessageBox::Ok);
    auto* add = Named<QPushButton>(&window, "panel.project.add-files");
    if (!add || !add->isEnabled())
        return {};
    QTest::mouseClick(add, Qt::LeftButton);
    const ProjectDocument* project = window.findChild<ProjectDocument*>();
    return project && !project->Files().empty() ? project->Files().back().id : std::string();
}

// Every action a tool bar shows, its labelled row included.
inline QList<QAction*> ToolBarActions(QObject* root, const char* toolBar)
{
    QList<QAction*> actions;
    QToolBar* bar = Named<QToolBar>(root, toolBar);
    if (!bar)
        return actions;
    actions += bar->actions();
    for (QToolBar* inner : bar->findChildren<QToolBar*>())
        actions += inner->actions();
    return actions;
}

inline QAction* ToolBarAction(QObject* root, const char* toolBar, const char* name)
{
    for (QAction* action : ToolBarActions(root, toolBar)) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

// The button a tool bar shows for an action, its labelled row included.
inline QAbstractButton* ToolBarButton(MainWindow& window, const char* toolBar, const char* name)
{
    QAction* action = ToolBarAction(&window, toolBar, name);
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (QWidget* button = action ? bar->widgetForAction(action) : nullptr)
            return qobject_cast<QAbstractButton*>(button);
    }
    return nullptr;
}

// The text a user reads on the object: an action's text (its icon text when it
// has none); a menu's title; a dock's or tool bar's title; a button's text; a
// combo box's tool tip.
inline QString ShownText(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    if (auto* menu = qobject_cast<QMenu*>(object))
        return menu->title();
    if (qobject_cast<QDockWidget*>(object) || qobject_cast<QToolBar*>(object))
        return static_cast<QWidget*>(object)->windowTitle();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return combo->toolTip();
    return QString();
}

} // namespace korvane::test
