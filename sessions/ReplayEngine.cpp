/*
 * Turns recorded SessionEvents back into effects on the live application. ReplaySessionEvent
 * dispatches on the event type. Actions and widget values are found by alias-resolved object name.
 * Project events become direct invokeMethod calls on named slots of the root. Pointer and key
 * input is rebuilt as Qt events and sent to the object that the recorded path resolves to. A
 * fixture file named by a project event must be registered, and its SHA-256 must match, before its
 * path is used. CompareAppVersions ranks two dotted version strings numerically.
 */
#include "sessions/ReplayEngine.h"

#include "app/WidgetValues.h"
#include "core/FindObjectByName.h"
#include "core/logging/CommandSource.h"
#include "sessions/FileSha256.h"
#include "sessions/JsonFiles.h"
#include "sessions/ObjectPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QVariantMap>
#include <QWheelEvent>
#include <QWidget>

namespace korvane {

namespace {

bool ReplayAction(const SessionEvent& event, QObject* root, const SessionAliasMap& aliases, QString* error)
{
    // Recorded names are mapped through the alias table before lookup, so renamed actions still
    // resolve.
    const QString resolved = aliases.ResolveAction(event.name);
    // The bundle's project is opened by its "opened:" event and by the run's
    // own open, never through the file dialog this action would show.
    if (resolved == QLatin1String("file.open-project"))
        return true;
    // A command may sit in a menu and on a tool bar under one name, and only
    // one of them may be enabled at a time; the user could only have
    // triggered an enabled one.
    auto* action = qobject_cast<QAction*>(FindObjectByName(root, resolved));
    if (action && !action->isEnabled() && root) {
        // The search goes through all descendants carrying the same name, and the first enabled
        // one is triggered.
        for (QAction* other : root->findChildren<QAction*>(resolved)) {
            if (other->isEnabled()) {
                action = other;
                break;
            }
        }
    }
    if (!action)
        return SetError(error, QStringLiteral("Action '%1' (resolved '%2') not found").arg(event.name, resolved));
    // While the scope lives, the triggered command is tagged with the Replay source.
    const logging::CommandSourceScope replaying(logging::CommandSource::Replay);
    action->activate(QAction::Trigger);
    return true;
}

bool ReplayWidgetValue(const SessionEvent& event, QObject* root, const SessionAliasMap& aliases, QString* error)
{
    // The value comes from the action that superseded it, so applying it here too is skipped.
    if (event.supersededByAction)
        return true;
    const QString resolved = aliases.ResolveWidget(event.objectName);
    QObject* object = FindObjectByName(root, resolved);
    if (!object)
        return SetError(error, QStringLiteral("Widget '%1' (resolved '%2') not found").arg(event.objectName, resolved));
    if (!ApplyWidgetValue(object, event.value))
        return SetError(error, QStringLiteral("Widget '%1' has unhandled type for setValue").arg(event.objectName));
    return true;
}

bool ReplayProjectEvent(const SessionEvent& event, QObject* root, const QList<SessionFixture>& fixtures,
                        const QString& fixturesFolder, QString* error)
{
    const QString& name = event.name;
    // "navigate-to-cloud:abc" with prefix "navigate-to-cloud:" yields "abc".
    const auto argumentAfter = [&name](QLatin1String prefix) { return name.mid(prefix.size()); };
    // DirectConnection runs the slot before this function returns, so the next event sees its
    // effect.
    const auto invoke = [root](const char* slot, auto... args) {
        QMetaObject::invokeMethod(root, slot, Qt::DirectConnection, args...);
    };
    const QLatin1String saved("saved:"), fence("fence-renamed:"), removed("file-removed:"),
        navigate("navigate-to-cloud:"), reset("reset-camera-to-cloud:"), opened("opened:"), added("cloud-added:");
    if (name.startsWith(saved)) {
        invoke("ReplaySaveProject");
    } else if (name.startsWith(fence)) {
        // The fence's new name is taken from the event's value.
        invoke("ReplayFenceRenamed", Q_ARG(QString, argumentAfter(fence)), Q_ARG(QString, event.value.toVariant().toString()));
    } else if (name.startsWith(removed)) {
        invoke("ReplayFileRemoved", Q_ARG(QString, argumentAfter(removed)));
    } else if (name.startsWith(navigate)) {
        invoke("ReplayNavigateToCloud", Q_ARG(QString, argumentAfter(navigate)));
    } else if (name.startsWith(reset)) {
        invoke("ReplayResetCameraToCloud", Q_ARG(QString, argumentAfter(reset)));
    } else if (name.startsWith(opened) || name.startsWith(added)) {
        const bool isOpen = name.startsWith(opened);
        const QString path =
            ResolveProjectEventFixture(argumentAfter(isOpen ? opened : added), fixtures, fixturesFolder, error);
        // An empty path means the resolver has already written the error.
        if (path.isEmpty())
            return false;
        invoke(isOpen ? "ReplayOpenProject" : "ReplayAddLasFile", Q_ARG(QString, path));
    }
    return true;
}

bool IsPassedOverTarget(const QStringList& target)
{
    // A target path shorter than two segments, the project panel's add-files control, and anything
    // in the recorder dock are skipped as replayed.
    return target.size() < 2 || target.last() == QLatin1String("panel.project.add-files")
           || target.contains(QStringLiteral("session-recorder-dock"));
}

// Menus: the commands whose outcome a project event carries are not clicked
// again, and a hidden submenu under the pointer is opened as the user saw it.
bool PassOverMenuInput(QMenu* menu, const SessionEvent& event)
{
    const QPoint point(event.x, event.y);
    QAction* item = menu->actionAt(point);
    // Rename and remove entries are skipped because their outcome is replayed by their own project
    // event.
    if (item && (item->objectName() == QLatin1String("projecttree.fence.rename")
                 || item->objectName() == QLatin1String("projecttree.file.remove")))
        return true;
    if (event.type == SessionEventType::MousePress || event.type == SessionEventType::MouseRelease) {
        if (MouseButtonFromName(event.button) == Qt::RightButton)
            return true;
        // Presses and releases outside the menu's hinted size are skipped. With a 200×300 hint, a
        // click at (250, 10) is passed over.
        if (!QRect(QPoint(0, 0), menu->sizeHint()).contains(point))
            return true;
    }
    // A submenu that was open when recorded is popped up at its parent's top-right corner, so
    // later input can reach it.
    if (item && item->menu() && !item->menu()->isVisible())
        item->menu()->popup(menu->mapToGlobal(menu->rect().topRight()));
    return false;
}

// Only the viewport window answers the cursor calls; other targets are left
// alone instead of being asked (and warned about) by name.
bool Answers(QObject* target, const char* signature)
{
    // indexOfMethod needs the normalized signature string exactly as given, parameter types
    // included.
    return target->metaObject()->indexOfMethod(signature) >= 0;
}

void RestoreCursor(const SessionEvent& event, QObject* target, bool stereo)
{
    // The stereo depth is set before any other cursor call, for every pointer event that carries
    // world data.
    if (stereo && Answers(target, "SetStereoCursorZFromReplay(double)"))
        QMetaObject::invokeMethod(target, "SetStereoCursorZFromReplay", Qt::DirectConnection, Q_ARG(double, event.world[2]));
    bool currentValid = false;
    if (Answers(target, "IsCursor3DValid()"))
        QMetaObject::invokeMethod(target, "IsCursor3DValid", Qt::DirectConnection, Q_RETURN_ARG(bool, currentValid));
    // Only presses, releases and double clicks restore the cursor, and moves and wheel turns stop
    // here.
    if (event.type != SessionEventType::MousePress && event.type != SessionEventType::MouseRelease
        && event.type != SessionEventType::MouseDblClick)
        return;
    // state 0 means "unknown, leave alone", 1 valid and 2 invalid. A recorded flag wins; without
    // one, a currently invalid cursor sends nothing.
    int state = currentValid ? 1 : 0;
    if (event.hasWorldValid)
        state = event.worldValid ? 1 : 2;
    if (state == 0)
        return;
    const QVariantMap record{{QStringLiteral("x"), event.world[0]},
                             {QStringLiteral("y"), event.world[1]},
                             {QStringLiteral("z"), event.world[2]},
                             {QStringLiteral("valid"), state == 1},
                             {QStringLiteral("snap"), event.snap},
                             {QStringLiteral("hasEdge"), event.hasSnapEdge},
                             {QStringLiteral("edgeCloudId"), event.snapEdge.cloudId},
                             {QStringLiteral("edgePolyline"), event.snapEdge.polyline},
                             {QStringLiteral("edgeSegment"), event.snapEdge.segment},
                             {QStringLiteral("edgeT"), event.snapEdge.t}};
    if (Answers(target, "SetCursorFromReplay(QVariantMap)"))
        QMetaObject::invokeMethod(target, "SetCursorFromReplay", Qt::DirectConnection, Q_ARG(QVariantMap, record));
}

void SendPointerEvent(const SessionEvent& event, QObject* target)
{
    const QPointF point(event.x, event.y);
    const Qt::KeyboardModifiers modifiers = ModifiersFromNames(event.modifiers);
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    if (event.type == SessionEventType::Wheel) {
        // Only the recorded angle delta is replayed. The pixel delta is zero, with no buttons, no
        // scroll phase and no inversion.
        QWheelEvent wheel(point, point, QPoint(0, 0), QPoint(event.deltaX, event.deltaY), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, device);
        QCoreApplication::sendEvent(target, &wheel);
        return;
    }
    const Qt::MouseButton button =
        event.type == SessionEventType::MouseMove ? Qt::NoButton : MouseButtonFromName(event.button);
    QEvent::Type type = QEvent::MouseMove;
    // A release holds no buttons, and a press or double click holds only its own button, even if
    // others were held when recorded.
    Qt::MouseButtons held = Qt::NoButton;
    switch (event.type) {
    case SessionEventType::MousePress:
        type = QEvent::MouseButtonPress;
        held = button;
        break;
    case SessionEventType::MouseRelease:
        type = QEvent::MouseButtonRelease;
        break;
    case SessionEventType::MouseDblClick:
        type = QEvent::MouseButtonDblClick;
        held = button;
        break;
    default:
        break;
    }
    // The recorded point serves as local, scene and global position alike.
    QMouseEvent mouse(type, point, point, point, button, held, modifiers, device);
    QCoreApplication::sendEvent(target, &mouse);
}

void EmitContextMenuRequest(QObject* target, const QPoint& point)
{
    // The signal comes from the nearest widget, from the target upward, whose policy is
    // CustomContextMenu. The point stays in the target's coordinates.
    for (auto* widget = qobject_cast<QWidget*>(target); widget; widget = widget->parentWidget()) {
        if (widget->contextMenuPolicy() == Qt::CustomContextMenu) {
            emit widget->customContextMenuRequested(point);
            return;
        }
    }
}

bool ReplayPointer(const SessionEvent& event, QObject* root, bool stereo, QString* error)
{
    if (IsPassedOverTarget(event.target))
        return true;
    QObject* target = ResolveObjectPath(root, event.target);
    if (!target)
        return SetError(error, QStringLiteral("Mouse event target path '%1' did not resolve")
                                   .arg(event.target.join(QStringLiteral(" / "))));
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        // The action behind the button is replayed by its own event.
        const QList<QAction*> actions = button->actions();
        // The skip applies only when the button's first action has an object name.
        if (!actions.isEmpty() && actions.first() && !actions.first()->objectName().isEmpty())
            return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(target); menu && PassOverMenuInput(menu, event))
        return true;
    if (event.hasWorld)
        RestoreCursor(event, target, stereo);
    SendPointerEvent(event, target);
    const bool pressOrRelease = event.type == SessionEventType::MousePress || event.type == SessionEventType::MouseRelease;
    // The request is emitted after the right button's press and again after its release.
    if (pressOrRelease && MouseButtonFromName(event.button) == Qt::RightButton)
        EmitContextMenuRequest(target, QPoint(event.x, event.y));
    return true;
}

void ReplayKey(const SessionEvent& event, QObject* root)
{
    QObject* target = ResolveObjectPath(root, event.target);
    // A path that does not resolve sends the key to the root, so key replay never fails.
    if (!target)
        target = root;
    QKeyEvent key(event.type == SessionEventType::KeyPress ? QEvent::KeyPress : QEvent::KeyRelease, event.keyCode,
                  ModifiersFromNames(event.modifiers), QString(), event.autoRepeat, 1);
    QCoreApplication::sendEvent(target, &key);
}

} // namespace

QString ResolveFixturePath(const QString& recordedPath, const QString& fixturesFolder)
{
    // A recorded path that exists on this machine is used as is. Otherwise the fixtures folder is
    // searched by file name.
    if (QFileInfo::exists(recordedPath))
        return recordedPath;
    if (fixturesFolder.isEmpty())
        return {};
    // A bundle recorded on Windows names C:\ paths: take the last segment of
    // either separator.
    QString name = recordedPath;
    // "C:\data\scan.las" becomes "C:/data/scan.las", whose last section "scan.las" is looked up as
    // fixturesFolder + "/scan.las".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString candidate = fixturesFolder + QLatin1Char('/') + name.section(QLatin1Char('/'), -1);
    return QFileInfo::exists(candidate) ? candidate : QString();
}

QString ResolveProjectEventFixture(const QString& path, const QList<SessionFixture>& fixtures,
                                   const QString& fixturesFolder, QString* error)
{
    // The event's path must equal a registered fixture's absolutePath exactly.
    const auto fixture = std::find_if(fixtures.begin(), fixtures.end(),
                                      [&path](const SessionFixture& f) { return f.absolutePath == path; });
    if (fixture == fixtures.end()) {
        SetError(error, QStringLiteral("No registered fixture for project event: %1").arg(path));
        return {};
    }
    const QString resolved = ResolveFixturePath(fixture->absolutePath, fixturesFolder);
    if (resolved.isEmpty()) {
        SetError(error, QStringLiteral("Fixture not found: %1").arg(fixture->absolutePath));
        return {};
    }
    const QString observed = FileSha256(resolved);
    if (observed != fixture->sha256) {
        SetError(error, QStringLiteral("Fixture hash mismatch: '%1' (recorded %2, observed %3)")
                            .arg(fixture->absolutePath, fixture->sha256, observed));
        return {};
    }
    return resolved;
}

bool ReplaySessionEvent(const SessionEvent& event, QObject* root, const SessionAliasMap& aliases, bool stereo,
                        const QList<SessionFixture>& fixtures, const QString& fixturesFolder, QString* error)
{
    switch (event.type) {
    case SessionEventType::Action:
        return ReplayAction(event, root, aliases, error);
    case SessionEventType::WidgetSet:
        return ReplayWidgetValue(event, root, aliases, error);
    case SessionEventType::Project:
        return ReplayProjectEvent(event, root, fixtures, fixturesFolder, error);
    case SessionEventType::Dialog:
    case SessionEventType::ToolChange:
    case SessionEventType::SelectionChange:
    case SessionEventType::ModeChange:
        // These events record outcomes that other events bring about, so there is nothing to send.
        return true;
    case SessionEventType::MouseMove:
    case SessionEventType::MousePress:
    case SessionEventType::MouseRelease:
    case SessionEventType::MouseDblClick:
    case SessionEventType::Wheel:
        return ReplayPointer(event, root, stereo, error);
    case SessionEventType::KeyPress:
    case SessionEventType::KeyRelease:
        ReplayKey(event, root);
        return true;
    }
    // Only reached for a type value not listed above, and that value fails the replay.
    return false;
}

QString CompareAppVersions(const QString& recorded, const QString& current)
{
    if (recorded.isEmpty() || current.isEmpty())
        return QStringLiteral("Unparseable");
    if (recorded == current)
        return QStringLiteral("Equal");
    const QStringList r = recorded.split(QLatin1Char('.'));
    const QStringList c = current.split(QLatin1Char('.'));
    // A missing part counts as 0, and so does a non-numeric part, through toLongLong. "1.2" and
    // "1.2.0" are Equal. "1.2" against "1.3" is Forward, and "1.10" against "1.9" is Backward.
    const auto part = [](const QStringList& parts, qsizetype i) { return i < parts.size() ? parts[i].toLongLong() : 0; };
    for (qsizetype i = 0; i < std::max(r.size(), c.size()); ++i) {
        if (part(r, i) < part(c, i))
            return QStringLiteral("Forward");
        if (part(r, i) > part(c, i))
            return QStringLiteral("Backward");
    }
    return QStringLiteral("Equal");
}

} // namespace korvane
