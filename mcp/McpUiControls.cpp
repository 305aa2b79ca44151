/*
 * Lets an agent discover named controls and vet values for them. BuildUiCapabilities walks the
 * whole QObject tree under a root and keeps objects whose name is non-empty, does not start with
 * "qt_", and has a kind that ControlKind recognises. For each one it reports the kind, enabled
 * state, refusal flag, label, current value, and range or items. RefusalReason decides which
 * command and control names generic dispatch must not touch. SetControlValue checks a proposed
 * value against the control's type and limits without applying it.
 */
#include "mcp/McpUiControls.h"

#include "app/WidgetValues.h"
#include "core/FindObjectByName.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvane::mcp {

namespace {

// Commands that open a modal window: run by an agent they would wait for a
// user who may not be there, and the request would hang.
const QStringList kModalCommands{
    QStringLiteral("help.about"),          QStringLiteral("help.eula"),
    QStringLiteral("help.check-for-updates"), QStringLiteral("help.send-feedback"),
    QStringLiteral("help.report-issue"),   QStringLiteral("settings.splat-budget"),
    QStringLiteral("tools.self-test"),     QStringLiteral("tools.record-session"),
};

// Recurses over every descendant, not only direct children. The set holds each name once, so
// several objects sharing a name yield a single entry.
void CollectNames(QObject* object, QSet<QString>& names)
{
    const QString name = object->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !ControlKind(object).isEmpty())
        names.insert(name);
    for (QObject* child : object->children())
        CollectNames(child, names);
}

// Removes every '&' mnemonic marker: "&Open File" becomes "Open File", and a literal "&&"
// disappears entirely.
QString CleanLabel(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

} // namespace

// Every cast fails on null, so null falls through to the empty result. So does any object of
// another type, such as a plain push button, which is therefore never listed.
QString ControlKind(QObject* object)
{
    if (qobject_cast<QAction*>(object))
        return QStringLiteral("action");
    if (qobject_cast<QAbstractSlider*>(object))
        return QStringLiteral("slider");
    if (qobject_cast<QComboBox*>(object))
        return QStringLiteral("combo");
    if (qobject_cast<QLineEdit*>(object))
        return QStringLiteral("lineedit");
    if (qobject_cast<QCheckBox*>(object))
        return QStringLiteral("checkbox");
    if (qobject_cast<QRadioButton*>(object))
        return QStringLiteral("radio");
    if (qobject_cast<QSpinBox*>(object))
        return QStringLiteral("spinbox");
    if (qobject_cast<QDoubleSpinBox*>(object))
        return QStringLiteral("doublespinbox");
    return {};
}

bool IsDeniableName(const QString& name)
{
    return name.startsWith(QLatin1String("file.")) || name.startsWith(QLatin1String("project."));
}

// The first matching rule wins. The "file." and "project." prefixes come first and their message
// uses `noun`; then come the MCP server's own settings, then the fixed list of modal commands.
QString RefusalReason(const QString& name, const QString& noun)
{
    if (IsDeniableName(name))
        return QStringLiteral("'%1' is refused: 'file.*' and 'project.*' %2 are not available through generic "
                              "dispatch")
            .arg(name, noun);
    if (name.startsWith(QLatin1String("settings.mcp-")))
        return QStringLiteral("'%1' is refused: it switches the MCP server itself").arg(name);
    if (kModalCommands.contains(name))
        return QStringLiteral("'%1' is refused: it opens a window that waits for the user").arg(name);
    return {};
}

// Passes an empty noun because only whether some reason exists matters here.
bool IsRefusedName(const QString& name)
{
    return !RefusalReason(name, QString()).isEmpty();
}

// An object that is neither an action nor a widget counts as disabled.
bool IsControlEnabled(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isEnabled();
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->isEnabled();
    return false;
}

QString CheckWholeNumber(const QJsonValue& value, int min, int max)
{
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number)
        return QStringLiteral("expects a whole number");
    if (number < min || number > max)
        return QStringLiteral("expects a value from %1 to %2").arg(min).arg(max);
    return {};
}

// Returns an empty string when the value fits, and otherwise a message worded to follow the
// control's name. A slider is held to its own minimum and maximum. A combo's value is an item
// index, so 3 items allow 0 to 2, and an empty combo is refused outright.
QString SetControlValue(QObject* control, const QJsonValue& value)
{
    if (qobject_cast<QAction*>(control))
        return QStringLiteral("is a command, not a value; use arm_tool to run it");
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return CheckWholeNumber(value, slider->minimum(), slider->maximum());
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->count() == 0)
            return QStringLiteral("has no items");
        return CheckWholeNumber(value, 0, combo->count() - 1);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->isReadOnly())
            return QStringLiteral("is read-only");
        return value.isString() ? QString() : QStringLiteral("expects a string");
    }
    if (qobject_cast<QCheckBox*>(control))
        return value.isBool() ? QString() : QStringLiteral("expects true or false");
    // False is refused: as the message says, a radio button is turned off by turning on another
    // option of its group.
    if (qobject_cast<QRadioButton*>(control)) {
        if (!value.isBool())
            return QStringLiteral("expects true");
        return value.toBool() ? QString()
                              : QStringLiteral("can only be turned on; turn on another option of the same group "
                                               "instead");
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return CheckWholeNumber(value, spin->minimum(), spin->maximum());
    // Unlike the integer controls, fractional values pass here; only finiteness and the spin box's
    // range are checked.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        const double number = value.toDouble();
        if (!value.isDouble() || !std::isfinite(number))
            return QStringLiteral("expects a number");
        if (number < spin->minimum() || number > spin->maximum())
            return QStringLiteral("expects a value from %1 to %2").arg(spin->minimum()).arg(spin->maximum());
        return {};
    }
    return QStringLiteral("has a widget type generic dispatch can't set");
}

QJsonObject BuildUiCapabilities(QObject* root)
{
    QJsonArray entries;
    // A null root still gives the same shape, with an empty capabilities array.
    if (!root)
        return QJsonObject{{QStringLiteral("capabilities"), entries}};

    QSet<QString> nameSet;
    CollectNames(root, nameSet);
    // Sorting gives the same order on every call, since a QSet's iteration order is unspecified.
    QStringList names(nameSet.cbegin(), nameSet.cend());
    std::sort(names.begin(), names.end());

    for (const QString& name : names) {
        QObject* object = FindObjectByName(root, name);
        const QString kind = ControlKind(object);
        // Skips the name when the object found for it has no recognised kind; ControlKind of null
        // is empty.
        if (kind.isEmpty())
            continue;
        QJsonObject entry{
            {QStringLiteral("name"), name},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("enabled"), IsControlEnabled(object)},
            {QStringLiteral("deniable"), IsRefusedName(name)},
        };
        QString label;
        // Only actions and buttons supply a label, and a checkable action also reports its checked
        // state.
        if (auto* action = qobject_cast<QAction*>(object)) {
            label = CleanLabel(action->text());
            if (action->isCheckable())
                entry.insert(QStringLiteral("checked"), action->isChecked());
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            label = CleanLabel(button->text());
        }
        if (!label.isEmpty())
            entry.insert(QStringLiteral("label"), label);
        // Actions carry no value; every other kind reports what ReadWidgetValue reads.
        if (kind != QLatin1String("action"))
            entry.insert(QStringLiteral("value"), ReadWidgetValue(object));
        // The ranges reported are the same limits SetControlValue checks against. A combo lists
        // its item texts instead, and their positions are the indices it accepts.
        if (auto* slider = qobject_cast<QAbstractSlider*>(object)) {
            entry.insert(QStringLiteral("min"), slider->minimum());
            entry.insert(QStringLiteral("max"), slider->maximum());
        } else if (auto* spin = qobject_cast<QSpinBox*>(object)) {
            entry.insert(QStringLiteral("min"), spin->minimum());
            entry.insert(QStringLiteral("max"), spin->maximum());
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(object)) {
            entry.insert(QStringLiteral("min"), spin->minimum());
            entry.insert(QStringLiteral("max"), spin->maximum());
        } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
            QJsonArray items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            entry.insert(QStringLiteral("items"), items);
        }
        entries.append(entry);
    }
    return QJsonObject{{QStringLiteral("capabilities"), entries}};
}

} // namespace korvane::mcp
