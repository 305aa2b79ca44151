#include "sessions/SessionAliasMap.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

namespace {

QHash<QString, QString> ReadNameMap(const QJsonObject& object)
{
    QHash<QString, QString> map;
    // A name mapped to something that is not text resolves to the empty name,
    // so the replay reports the control as missing instead of guessing.
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool SessionAliasMap::Load(const QString& path, QString* error, bool missingIsOk)
{
    actions.clear();
    widgets.clear();
    if (!QFileInfo(path).isFile())
        return missingIsOk || Fail(error, QStringLiteral("Alias map not found: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        return Fail(error, QStringLiteral("'%1' is not JSON object (%2)").arg(path, parseError.errorString()));
    actions = ReadNameMap(document.object().value(QStringLiteral("actions")).toObject());
    widgets = ReadNameMap(document.object().value(QStringLiteral("widgets")).toObject());
    return true;
}

} // namespace korvane
