#pragma once

// The agent's side of the window tests: tool calls and resource reads as the
// server makes them, and the windows and projects they act on.
#include "WindowFixture.h"

#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/mcp/McpHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::test {

struct ToolOutcome {
    bool ok = false;
    QString text;
    QJsonObject structured;
    QByteArray image;
};

// The outcome a "tools/call" result object reports.
inline ToolOutcome OutcomeOf(const QJsonObject& result)
{
    ToolOutcome outcome;
    outcome.ok = !result.value("isError").toBool();
    outcome.text = result.value("content")[0]["text"].toString();
    outcome.structured = result.value("structuredContent").toObject();
    const QJsonValue image = result.value("content")[1];
    if (image.isObject())
        outcome.image = QByteArray::fromBase64(image["data"].toString().toLatin1());
    return outcome;
}

// One "tools/call" as the server makes it, command source included. A call
// the registry refuses (bad arguments) fails with the registry's text.
inline ToolOutcome CallTool(MainWindow& window, const QString& name, const QJsonObject& arguments = {})
{
    const auto reply = window.McpServerHost().Tools().Call(QJsonObject{{"name", name}, {"arguments", arguments}});
    if (!reply.ok) {
        ToolOutcome outcome;
        outcome.text = QStringLiteral("refused by the registry: ") + reply.errorMessage;
        return outcome;
    }
    return OutcomeOf(reply.result.toObject());
}

inline QJsonObject ReadResource(MainWindow& window, const QString& uri)
{
    const auto reply = window.McpServerHost().Resources().Read(QJsonObject{{"uri", uri}});
    return QJsonDocument::fromJson(reply.result["contents"][0]["text"].toString().toUtf8()).object();
}

// A shown window whose server is switched on or off by the stored settings.
inline std::unique_ptr<MainWindow> MakeMcpWindow(bool enabled, int port = 0)
{
    return MakeWindowWith({{QStringLiteral("mcp/enabled"), enabled}, {QStringLiteral("mcp/port"), port}});
}

inline QJsonObject Ref(const QString& cloudId, int index)
{
    return QJsonObject{{"cloudId", cloudId}, {"polylineIndex", index}};
}

inline QJsonObject Ids(std::initializer_list<QJsonObject> refs)
{
    QJsonArray ids;
    for (const QJsonObject& ref : refs)
        ids.append(ref);
    return QJsonObject{{"ids", ids}};
}

inline const QString kLines = QStringLiteral("__bundle_lines__");
inline const QString kPolygons = QStringLiteral("__bundle_polygons__");
inline const QString kPoints = QStringLiteral("__bundle_points__");

inline const LinePolyline& Record(MainWindow& window, const QString& id, int index)
{
    return window.Editing().FindVectorFile(id.toStdString()).geometry->m_Polylines[std::size_t(index)];
}

} // namespace korvane::test
