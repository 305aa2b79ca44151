#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

namespace korvane {

// Roles a raw-input mouse device can play.
enum InputDeviceRole : int {
    PrimaryMouseRole = 0,
    TrackballRole = 1,
};

// Which raw-input device is the primary mouse and which the trackball, their
// sensitivities and the stereo cursor options, kept in the user settings and
// written at every change. Routes raw motion of the assigned devices: the
// trackball's counts leave as trackballDelta (for the stereo cursor height),
// the primary mouse's as mouseDelta (for the viewport's stereo cursor).
class InputDeviceRoleStore : public QObject
{
    Q_OBJECT

public:
    // Loads every field from settings (not owned; it must outlive the store).
    InputDeviceRoleStore(QSettings* settings, QObject* parent = nullptr);

    void Load();

    // Empty for a role other than 0 or 1, or when no device holds it.
    QString DeviceIdForRole(int role) const;
    double TrackballZSensitivity() const { return m_TrackballZSensitivity; }
    double PrimaryMouseSensitivity() const { return m_PrimaryMouseSensitivity; }
    bool PrimaryMouseRawInput() const { return m_PrimaryMouseRawInput; }
    bool HideOsCursorInStereo() const { return m_HideOsCursorInStereo; }

public slots:
    // A device holds at most one role; an empty id unassigns the role.
    void AssignDevice(int role, const QString& deviceId);
    // World units per trackball count; values that are not finite are refused.
    void SetTrackballZSensitivity(double worldPerCount);
    // Pixels per primary-mouse count; values <= 0 become 1.0, values that
    // are not finite are refused.
    void SetPrimaryMouseSensitivity(double pixelsPerCount);
    void SetPrimaryMouseRawInput(bool enabled);
    void SetHideOsCursorInStereo(bool enabled);
    // Raw motion of one device; motion of a device without a role is dropped.
    void OnHidDelta(const QString& deviceId, int dx, int dy);
    // Assigns the only device as primary mouse when none is stored yet.
    void AutoAssignSingleDevice(const QStringList& mouseClassDeviceIds);
    void ClearRoleIfDevice(const QString& deviceId);

signals:
    void roleAssignmentChanged(int role, const QString& deviceId);
    void trackballDelta(int dx, int dy);
    void trackballZSensitivityChanged(double worldPerCount);
    void mouseDelta(int dx, int dy);
    void primaryMouseSensitivityChanged(double pixelsPerCount);
    void primaryMouseRawInputChanged(bool enabled);
    void hideOsCursorInStereoChanged(bool enabled);

private:
    QString* IdOfRole(int role);
    void StoreRole(int role, const QString& deviceId);
    // Stores a changed value, writes its key and emits its signal.
    template <typename T>
    void StoreSetting(T& field, T value, const QString& key, void (InputDeviceRoleStore::*changed)(T));

    QSettings* m_Settings;
    QString m_PrimaryMouseId;
    QString m_TrackballId;
    double m_TrackballZSensitivity = 0.01;
    double m_PrimaryMouseSensitivity = 1.0;
    bool m_PrimaryMouseRawInput = true;
    bool m_HideOsCursorInStereo = true;
};

} // namespace korvane
