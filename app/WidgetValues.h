#pragma once

#include <QJsonValue>

class QObject;

namespace korvane {

// The value of a control as JSON: slider-like and spin box values and combo
// indexes as integers, line-edit text as a string, check box and radio button
// state as a bool, double spin box values as numbers; Undefined for any other
// object. Session replay and the MCP widget tools share these two.
QJsonValue ReadWidgetValue(QObject* object);

// Sets the same kinds through their public setters, so they emit their own
// change signals; false for any other object.
bool ApplyWidgetValue(QObject* object, const QJsonValue& value);

} // namespace korvane
