/*
 * Checks tool arguments against the small JSON Schema subset the tool tables declare.
 * ValidateJsonArguments tests the type first through JsonTypeMatches, then an enum list, then
 * recurses into object properties or array items. Each nested failure is prefixed with its field
 * name or item index. The unnamed helpers turn values into a kind number or plain text for those
 * messages.
 */
#include "mcp/JsonSchemaCheck.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace korvane::mcp {

namespace {

// The value kinds as QJsonValue numbers them, undefined counted as null.
int KindNumber(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return 1;
    case QJsonValue::Double: return 2;
    case QJsonValue::String: return 3;
    case QJsonValue::Array: return 4;
    case QJsonValue::Object: return 5;
    default: return 0;
    }
}

QString PlainText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Shortest round-trip form: 3 gives "3" and 0.25 gives "0.25". Arrays, objects and undefined
    // print as empty text.
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String: return value.toString();
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QString();
    }
}

} // namespace

bool JsonTypeMatches(const QString& typeName, const QJsonValue& value)
{
    if (typeName == QLatin1String("boolean"))
        return value.isBool();
    if (typeName == QLatin1String("number"))
        return value.isDouble();
    if (typeName == QLatin1String("integer")) {
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        // JSON has a single number kind: 3.0 counts as an integer, 3.5 does not.
        return std::isfinite(number) && std::trunc(number) == number;
    }
    if (typeName == QLatin1String("string"))
        return value.isString();
    if (typeName == QLatin1String("array"))
        return value.isArray();
    if (typeName == QLatin1String("object"))
        return value.isObject();
    return false;
}

bool ValidateJsonArguments(const QJsonObject& schema, const QJsonValue& value, QString& error)
{
    const QString type = schema.value(QLatin1String("type")).toString();
    // Returning here also skips enum, required and properties, so a schema without a type checks
    // nothing.
    if (type.isEmpty())
        return true;
    if (!JsonTypeMatches(type, value)) {
        // Example: an integer field given 2.5 fails with "expected type 'integer', got '2'", 2
        // being the kind number of a double.
        error = QStringLiteral("expected type '%1', got '%2'").arg(type, QString::number(KindNumber(value)));
        return false;
    }

    const QJsonValue enumValue = schema.value(QLatin1String("enum"));
    // Entries are compared as JSON values, so 1 and 1.0 match the same entry.
    if (enumValue.isArray() && !enumValue.toArray().contains(value)) {
        QStringList entries;
        for (const QJsonValue& entry : enumValue.toArray())
            entries << PlainText(entry);
        error = QStringLiteral("value must be one of: %1").arg(entries.join(QStringLiteral(", ")));
        return false;
    }

    if (type == QLatin1String("object")) {
        const QJsonObject object = value.toObject();
        for (const QJsonValue& required : schema.value(QLatin1String("required")).toArray()) {
            const QString key = required.toString();
            if (!object.contains(key)) {
                error = QStringLiteral("missing required field '%1'").arg(key);
                return false;
            }
        }
        const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
        // Absent optional fields and members the schema doesn't list are not checked. A subschema
        // that isn't an object reads as empty and so accepts anything.
        for (auto property = properties.begin(); property != properties.end(); ++property) {
            const auto member = object.constFind(property.key());
            if (member == object.constEnd())
                continue;
            QString inner;
            if (!ValidateJsonArguments(property.value().toObject(), *member, inner)) {
                error = QStringLiteral("field '%1': %2").arg(property.key(), inner);
                return false;
            }
        }
        return true;
    }

    if (type == QLatin1String("array")) {
        const QJsonValue items = schema.value(QLatin1String("items"));
        // Only a single object schema applied to every element is supported; any other items form
        // leaves the elements unchecked.
        if (!items.isObject())
            return true;
        const QJsonArray elements = value.toArray();
        for (qsizetype i = 0; i < elements.size(); ++i) {
            QString inner;
            if (!ValidateJsonArguments(items.toObject(), elements.at(i), inner)) {
                error = QStringLiteral("item %1: %2").arg(QString::number(i), inner);
                return false;
            }
        }
    }
    // Strings, numbers and booleans end here, once the type and enum checks pass.
    return true;
}

} // namespace korvane::mcp
