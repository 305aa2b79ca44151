#include "panels/ContextMenu.h"

#include <QEvent>
#include <QPointer>

namespace korvane {

ContextMenu::ContextMenu(QWidget* parent, const QString& objectName)
    : QMenu(parent)
    , m_Root(this)
{
    setObjectName(objectName);
    connect(this, &QMenu::aboutToHide, this, [this] {
        m_Closed = true;
        DeleteWhenDone();
    });
}

ContextMenu::ContextMenu(ContextMenu& root, const QString& title)
    : QMenu(title, &root)
    , m_Root(&root)
{
}

QMenu* ContextMenu::AddSubmenu(const QString& title)
{
    auto* submenu = new ContextMenu(*m_Root, title);
    addMenu(submenu);
    return submenu;
}

bool ContextMenu::event(QEvent* event)
{
    // The deferred deletion is the menu's last event: it deletes the menu, so
    // nothing of it is left to count afterwards.
    if (event->type() == QEvent::DeferredDelete)
        return QMenu::event(event);
    const QPointer<ContextMenu> root(m_Root);
    ++root->m_Handling;
    const bool handled = QMenu::event(event);
    // Still there unless its parent went while an entry ran.
    if (root) {
        --root->m_Handling;
        root->DeleteWhenDone();
    }
    return handled;
}

void ContextMenu::DeleteWhenDone()
{
    // Once nothing of the menu is on the stack, a deletion that runs in any
    // later event loop is safe.
    if (m_Closed && m_Handling == 0) {
        m_Closed = false;
        deleteLater();
    }
}

QMenu* NewContextMenu(QWidget* parent, const QString& objectName)
{
    return new ContextMenu(parent, objectName);
}

QMenu* AddSubmenu(QMenu& menu, const QString& title)
{
    if (auto* owned = dynamic_cast<ContextMenu*>(&menu))
        return owned->AddSubmenu(title);
    return menu.addMenu(title);
}

} // namespace korvane
