/*
 * Keeps the raw-input role assignments and cursor options in memory and in QSettings, writing each
 * change at once and announcing it by signal. Load reads every key and replaces bad sensitivities
 * with defaults. The setters compare, store, write and emit through StoreSetting or StoreRole, and
 * AssignDevice keeps the two roles on different devices. OnHidDelta forwards motion by comparing
 * the device id with the two stored ids.
 */
#include "viewport/InputDeviceRoleStore.h"

#include <QSettings>

#include <cmath>

namespace korvane {

namespace {

const QString kPrimaryMouseIdKey = QStringLiteral("controls/devices/primaryMouseId");
const QString kTrackballIdKey = QStringLiteral("controls/devices/trackballId");
const QString kTrackballZSensitivityKey = QStringLiteral("controls/devices/trackballZSensitivity");
const QString kPrimaryMouseSensitivityKey = QStringLiteral("controls/devices/primaryMouseSensitivity");
const QString kPrimaryMouseRawInputKey = QStringLiteral("stereo/primaryMouseRawInput");
const QString kHideOsCursorKey = QStringLiteral("stereo/hideOsCursorOverViewport");

// Same values as the field initialisers, used when settings lack a value or hold a bad one.
constexpr double kDefaultTrackballZSensitivity = 0.01;
constexpr double kDefaultPrimaryMouseSensitivity = 1.0;

// A stored sensitivity that is missing, not a number, infinite or not
// positive loads as its default: an infinite or NaN factor would carry the
// stereo cursor off to a position nothing can be drawn at.
double PositiveOrDefault(const QVariant& stored, double fallback)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // The ok flag rejects text that is not a number; a stored 0 or -3 also loads as the fallback.
    return ok && std::isfinite(value) && value > 0.0 ? value : fallback;
}

const QString& KeyOfRole(int role)
{
    // Any role other than PrimaryMouseRole maps to the trackball key; the callers here pass only
    // the two valid roles.
    return role == PrimaryMouseRole ? kPrimaryMouseIdKey : kTrackballIdKey;
}

} // namespace

InputDeviceRoleStore::InputDeviceRoleStore(QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_Settings(settings)
{
    Load();
}

void InputDeviceRoleStore::Load()
{
    m_PrimaryMouseId = m_Settings->value(kPrimaryMouseIdKey).toString();
    m_TrackballId = m_Settings->value(kTrackballIdKey).toString();
    m_TrackballZSensitivity =
        PositiveOrDefault(m_Settings->value(kTrackballZSensitivityKey), kDefaultTrackballZSensitivity);
    m_PrimaryMouseSensitivity =
        PositiveOrDefault(m_Settings->value(kPrimaryMouseSensitivityKey), kDefaultPrimaryMouseSensitivity);
    // Both stereo flags default to true when their key is missing.
    m_PrimaryMouseRawInput = m_Settings->value(kPrimaryMouseRawInputKey, true).toBool();
    m_HideOsCursorInStereo = m_Settings->value(kHideOsCursorKey, true).toBool();
}

QString InputDeviceRoleStore::DeviceIdForRole(int role) const
{
    switch (role) {
    case PrimaryMouseRole:
        return m_PrimaryMouseId;
    case TrackballRole:
        return m_TrackballId;
    default:
        return {};
    }
}

QString* InputDeviceRoleStore::IdOfRole(int role)
{
    switch (role) {
    case PrimaryMouseRole:
        return &m_PrimaryMouseId;
    case TrackballRole:
        return &m_TrackballId;
    default:
        return nullptr;
    }
}

void InputDeviceRoleStore::StoreRole(int role, const QString& deviceId)
{
    *IdOfRole(role) = deviceId;
    // The field, the stored key and the signal change together, so listeners and the next Load
    // agree.
    m_Settings->setValue(KeyOfRole(role), deviceId);
    emit roleAssignmentChanged(role, deviceId);
}

void InputDeviceRoleStore::AssignDevice(int role, const QString& deviceId)
{
    QString* id = IdOfRole(role);
    if (!id)
        return;
    // Taking a device from the other role: with mouse A and trackball B, assigning A to the
    // trackball first clears the primary mouse, emitting role 0 with an empty id, then stores A as
    // trackball. An empty id skips this step.
    if (!deviceId.isEmpty()) {
        const int otherRole = role == TrackballRole ? PrimaryMouseRole : TrackballRole;
        if (*IdOfRole(otherRole) == deviceId)
            StoreRole(otherRole, QString());
    }
    // An unchanged assignment writes nothing and emits nothing.
    if (*id != deviceId)
        StoreRole(role, deviceId);
}

template <typename T>
void InputDeviceRoleStore::StoreSetting(T& field, T value, const QString& key, void (InputDeviceRoleStore::*changed)(T))
{
    // Exact comparison: only a different value writes the key and emits the signal.
    if (value == field)
        return;
    field = value;
    m_Settings->setValue(key, value);
    emit(this->*changed)(value);
}

void InputDeviceRoleStore::SetTrackballZSensitivity(double worldPerCount)
{
    // Only non-finite values are dropped; any finite value, including 0 or a negative one, is
    // passed on as given.
    if (std::isfinite(worldPerCount))
        StoreSetting(m_TrackballZSensitivity, worldPerCount, kTrackballZSensitivityKey,
                     &InputDeviceRoleStore::trackballZSensitivityChanged);
}

void InputDeviceRoleStore::SetPrimaryMouseSensitivity(double pixelsPerCount)
{
    if (!std::isfinite(pixelsPerCount))
        return;
    // For example, -2 is stored as 1.0, and nothing is written if 1.0 is already set.
    StoreSetting(m_PrimaryMouseSensitivity, pixelsPerCount > 0.0 ? pixelsPerCount : kDefaultPrimaryMouseSensitivity,
                 kPrimaryMouseSensitivityKey, &InputDeviceRoleStore::primaryMouseSensitivityChanged);
}

void InputDeviceRoleStore::SetPrimaryMouseRawInput(bool enabled)
{
    StoreSetting(m_PrimaryMouseRawInput, enabled, kPrimaryMouseRawInputKey,
                 &InputDeviceRoleStore::primaryMouseRawInputChanged);
}

void InputDeviceRoleStore::SetHideOsCursorInStereo(bool enabled)
{
    StoreSetting(m_HideOsCursorInStereo, enabled, kHideOsCursorKey, &InputDeviceRoleStore::hideOsCursorInStereoChanged);
}

void InputDeviceRoleStore::OnHidDelta(const QString& deviceId, int dx, int dy)
{
    // Empty ids never match, so motion is forwarded only from assigned devices; the trackball is
    // checked first.
    if (!m_TrackballId.isEmpty() && deviceId == m_TrackballId)
        emit trackballDelta(dx, dy);
    else if (!m_PrimaryMouseId.isEmpty() && deviceId == m_PrimaryMouseId)
        emit mouseDelta(dx, dy);
}

void InputDeviceRoleStore::AutoAssignSingleDevice(const QStringList& mouseClassDeviceIds)
{
    // Acts only when exactly one mouse-class device is present and no primary mouse is stored; a
    // stored id is kept even when its device is absent.
    if (mouseClassDeviceIds.size() == 1 && m_PrimaryMouseId.isEmpty())
        AssignDevice(PrimaryMouseRole, mouseClassDeviceIds.front());
}

void InputDeviceRoleStore::ClearRoleIfDevice(const QString& deviceId)
{
    if (deviceId.isEmpty())
        return;
    // Going through AssignDevice writes the cleared key and emits roleAssignmentChanged for each
    // role the device held.
    if (m_PrimaryMouseId == deviceId)
        AssignDevice(PrimaryMouseRole, QString());
    if (m_TrackballId == deviceId)
        AssignDevice(TrackballRole, QString());
}

} // namespace korvane
