#include "core/FindObjectByName.h"

#include <QObject>

namespace korvane {

QObject* FindObjectByName(QObject* root, const QString& name)
{
    if (!root || name.isEmpty())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject* child : root->children()) {
        if (QObject* found = FindObjectByName(child, name))
            return found;
    }
    return nullptr;
}

} // namespace korvane
