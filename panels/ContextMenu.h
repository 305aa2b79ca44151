#pragma once

#include <QMenu>
#include <QString>

class QWidget;

namespace korvane {

// A context menu that deletes itself once it has closed, opened with popup().
//
// Its entries may open a modal box or dialog. The event loop of that box
// runs while QMenu is still delivering the chosen entry, and QMenu writes
// into the menu once the entry returns; a deletion queued when the menu hid
// would run inside that loop and free the menu under its own entry. So the
// menu counts the events it (or one of its submenus) is handling and asks
// for its deletion only when it has closed and none is left.
class ContextMenu final : public QMenu
{
public:
    ContextMenu(QWidget* parent, const QString& objectName);

    // A submenu whose entries are delivered as this menu's own.
    QMenu* AddSubmenu(const QString& title);

protected:
    bool event(QEvent* event) override;

private:
    ContextMenu(ContextMenu& root, const QString& title);
    void DeleteWhenDone();

    ContextMenu* m_Root; // this menu, or the menu a submenu belongs to
    int m_Handling = 0;  // events of the menu or its submenus on the stack
    bool m_Closed = false;
};

QMenu* NewContextMenu(QWidget* parent, const QString& objectName);

// menu.addMenu(title), delivered as part of `menu` when it is a ContextMenu.
QMenu* AddSubmenu(QMenu& menu, const QString& title);

} // namespace korvane
