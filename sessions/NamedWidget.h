#pragma once

#include <QString>

namespace korvane {

// Gives a widget its object name as it is created: replay and the MCP
// endpoint find the session windows' controls by these names.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace korvane
