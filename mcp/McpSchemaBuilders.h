/*
 * Builds small JSON Schema fragments meant to be nested into tool input schemas. For example,
 * EnumOf({"a", "b"}) gives {"type": "string", "enum": ["a", "b"]}, and ArrayOf(Typed("number"))
 * gives an array whose items are numbers. Each call returns a new object.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace korvane::mcp::schema {

inline QJsonObject Typed(const char* type)
{
    // type must be a null-terminated Latin-1 string; it is converted to a QString when stored in
    // the object.
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}};
}

inline QJsonObject ArrayOf(const QJsonObject& items)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), items}};
}

inline QJsonObject EnumOf(const QStringList& values)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("enum"), QJsonArray::fromStringList(values)}};
}

// "properties" and "required" only when given, so a tool without arguments has
// the schema {"type": "object"}.
inline QJsonObject ObjectOf(const QJsonObject& properties = {}, const QStringList& required = {})
{
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("object")}};
    if (!properties.isEmpty())
        object.insert(QStringLiteral("properties"), properties);
    if (!required.isEmpty())
        object.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return object;
}

} // namespace korvane::mcp::schema
