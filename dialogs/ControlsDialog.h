#pragma once

#include "project/ProjectRecords.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace korvane {

class InputDeviceRoleStore;

// Raw-input devices in list order: (device id, product name).
using InputDeviceList = QList<QPair<QString, QString>>;

// Preferences of the viewport controls: focal-point axis, pick circles,
// toolbar names, input-device roles with the trackball's Z sensitivity, and
// geometry labels. Every change takes effect at once through the signals
// (device choices go straight to the role store); there is only Close.
class ControlsDialog : public QDialog
{
    Q_OBJECT
public:
    ControlsDialog(bool focalPointAxis, bool vertexPickCircle, bool selectPickCircle, bool toolbarNames,
                   QWidget* parent = nullptr);

    // Once only; ignored when a store is attached already or `store` is null.
    void AttachDeviceRoles(InputDeviceRoleStore* store, InputDeviceList devices);
    // Once only.
    void SetLabelSettings(const QStringList& attributes, const QString& pointAttribute,
                          const QString& polylineAttribute, const QString& polygonAttribute, int textSizePx,
                          GcpLabelMode gcpMode);
    void OnDeviceMoved(const QString& deviceId);
    void SetDevices(InputDeviceList devices);
    void SetDisplayFocalPointAxis(bool shown);
    void SetGcpLabelMode(GcpLabelMode mode);

    // Product names, numbered " #n" where two or more devices share one.
    static QStringList DeviceDisplayNames(const InputDeviceList& devices);
    // The slider position (0..1000, logarithmic over 0.001..1) of a sensitivity.
    static int SensitivityToSlider(double worldPerCount);
    static double SliderToSensitivity(int position);

signals:
    void displayFocalPointAxisChanged(bool checked);
    void vertexPickCircleVisibleChanged(bool visible);
    void featurePickCircleVisibleChanged(bool visible);
    void toolbarNamesVisibleChanged(bool visible);
    void labelAttributesChanged(const QString& point, const QString& polyline, const QString& polygon);
    void labelTextSizeChanged(int px);
    void gcpLabelModeChanged(korvane::GcpLabelMode mode);

private:
    void InsertSection(QWidget* section);
    void FillDeviceCombo(QComboBox* combo, int role);
    void SyncDeviceCombo(int role);
    QComboBox* AttributeCombo(const QStringList& attributes, const QString& current, bool withZ, QWidget* parent);

    QCheckBox* m_FocalAxis;
    QCheckBox* m_VertexCircle;
    QCheckBox* m_SelectCircle;
    QCheckBox* m_ToolbarNames;
    InputDeviceRoleStore* m_Store = nullptr;
    QComboBox* m_PrimaryMouse = nullptr;
    QComboBox* m_Trackball = nullptr;
    QSlider* m_ZSensitivity = nullptr;
    QLabel* m_Identify = nullptr;
    InputDeviceList m_Devices;
    QComboBox* m_GcpLabel = nullptr;
    QComboBox* m_PointAttribute = nullptr;
    QComboBox* m_PolylineAttribute = nullptr;
    QComboBox* m_PolygonAttribute = nullptr;
    QSlider* m_TextSize = nullptr;
};

} // namespace korvane
