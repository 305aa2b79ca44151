#include "app/WidgetValues.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace korvane {

// The kinds are tested in one order in both directions: a subclass counts as
// its first listed base.

QJsonValue ReadWidgetValue(QObject* object)
{
    if (auto* slider = qobject_cast<QAbstractSlider*>(object))
        return slider->value();
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return combo->currentIndex();
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return edit->text();
    if (qobject_cast<QCheckBox*>(object) || qobject_cast<QRadioButton*>(object))
        return static_cast<QAbstractButton*>(object)->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(object))
        return spin->value();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(object))
        return spin->value();
    return QJsonValue(QJsonValue::Undefined);
}

bool ApplyWidgetValue(QObject* object, const QJsonValue& value)
{
    if (auto* slider = qobject_cast<QAbstractSlider*>(object)) {
        slider->setValue(value.toInt(0));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        combo->setCurrentIndex(value.toInt(0));
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        edit->setText(value.toString());
        return true;
    }
    if (qobject_cast<QCheckBox*>(object) || qobject_cast<QRadioButton*>(object)) {
        static_cast<QAbstractButton*>(object)->setChecked(value.toBool(false));
        return true;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(object)) {
        spin->setValue(value.toInt(0));
        return true;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(object)) {
        spin->setValue(value.toDouble(0.0));
        return true;
    }
    return false;
}

} // namespace korvane
