#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "app/WidgetValues.h"
#include "core/FindObjectByName.h"
#include "mcp/McpActionTools.h"
#include "mcp/McpUiControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <QWidget>

namespace korvane {

using mcp::FailResult;
using mcp::McpActionResult;

McpActionResult McpActionTargetAdapter::DoArmTool(const QString& toolId)
{
    const QString refusal = mcp::RefusalReason(toolId, QStringLiteral("commands"));
    if (!refusal.isEmpty()) {
        if (mcp::IsDeniableName(toolId))
            return FailResult(refusal + QStringLiteral(" (they open dialogs or end the session)"));
        return FailResult(refusal);
    }
    QObject* object = FindObjectByName(m_Parts.window, toolId);
    if (!object)
        return FailResult(QStringLiteral("No tool with id '%1'").arg(toolId));
    if (!mcp::ControlKind(object).isEmpty() && !mcp::IsControlEnabled(object))
        return FailResult(QStringLiteral("'%1' is currently disabled").arg(toolId));
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->trigger();
        return McpActionResult();
    }
    // Only switches arm: a value control would be reset to its minimum.
    if (qobject_cast<QCheckBox*>(object) || qobject_cast<QRadioButton*>(object)) {
        if (ApplyWidgetValue(object, QJsonValue(true)))
            return McpActionResult();
    }
    return FailResult(QStringLiteral("'%1' is not an armable tool (unsupported widget type)").arg(toolId));
}

McpActionResult McpActionTargetAdapter::DoSetSnapMode(const QString& mode)
{
    const QString lower = mode.toLower();
    QString name;
    if (lower == QLatin1String("2d"))
        name = QStringLiteral("snap.2d");
    else if (lower == QLatin1String("3d"))
        name = QStringLiteral("snap.3d");
    else if (lower == QLatin1String("plane"))
        name = QStringLiteral("snap.plane");
    else
        return FailResult(QStringLiteral("Unknown snap mode '%1' (expected \"2D\", \"3D\", or \"Plane\")").arg(mode));
    // The panel's radio button of that name; the action of the same name in
    // the snap tool bar is not a value control.
    QObject* button = nullptr;
    if (m_Parts.window) {
        for (QRadioButton* radio : m_Parts.window->findChildren<QRadioButton*>(name)) {
            button = radio;
            break;
        }
    }
    if (!button || !ApplyWidgetValue(button, QJsonValue(true)))
        return FailResult(QStringLiteral("Could not set snap mode '%1'").arg(mode));
    return McpActionResult();
}

McpActionResult McpActionTargetAdapter::DoGetWidgetValue(const QString& objectName)
{
    QObject* object = FindObjectByName(m_Parts.window, objectName);
    if (!object)
        return FailResult(QStringLiteral("No control with id '%1'").arg(objectName));
    const QString kind = mcp::ControlKind(object);
    const QJsonValue value = ReadWidgetValue(object);
    if (value.isUndefined()) {
        return FailResult(QStringLiteral("'%1' has no value to read (kind: %2)")
                              .arg(objectName, kind.isEmpty() ? QStringLiteral("unsupported") : kind));
    }
    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("objectName"), objectName},
                              {QStringLiteral("kind"), kind},
                              {QStringLiteral("value"), value}};
    return result;
}

McpActionResult McpActionTargetAdapter::DoSetWidgetValue(const QString& objectName, const QJsonValue& value)
{
    const QString refusal = mcp::RefusalReason(objectName, QStringLiteral("controls"));
    if (!refusal.isEmpty())
        return FailResult(refusal);
    QObject* object = FindObjectByName(m_Parts.window, objectName);
    if (!object)
        return FailResult(QStringLiteral("No control with id '%1'").arg(objectName));
    if (!mcp::IsControlEnabled(object))
        return FailResult(QStringLiteral("'%1' is currently disabled").arg(objectName));
    const QString problem = mcp::SetControlValue(object, value);
    if (!problem.isEmpty())
        return FailResult(QStringLiteral("'%1' %2").arg(objectName, problem));
    const QJsonValue previous = ReadWidgetValue(object);
    if (!ApplyWidgetValue(object, value))
        return FailResult(QStringLiteral("'%1' could not be set").arg(objectName));
    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("objectName"), objectName},
                              {QStringLiteral("kind"), mcp::ControlKind(object)},
                              {QStringLiteral("previous"), previous},
                              {QStringLiteral("value"), ReadWidgetValue(object)}};
    return result;
}

} // namespace korvane
