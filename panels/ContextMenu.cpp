#include "panels/ContextMenu.h"

#include <QMenu>

namespace korvane {

QMenu* NewContextMenu(QWidget* parent, const QString& objectName)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(objectName);
    // Direct on purpose (see the header): a queued call would run inside the
    // first nested event loop and free the menu there.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::DirectConnection);
    return menu;
}

} // namespace korvane
