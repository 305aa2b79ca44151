#include "dialogs/ControlsDialog.h"

#include "dialogs/GcpShapeSizeDialog.h"
#include "viewport/InputDeviceRoleStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane {
namespace {

constexpr double kMinSensitivity = 0.001;
constexpr double kMaxSensitivity = 1.0;
constexpr int kSliderSteps = 1000;
const QString kZMarker = QStringLiteral("$Z");

QCheckBox* CheckBox(const QString& text, const QString& tip, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setToolTip(tip);
    box->setChecked(checked);
    return box;
}

// A slider with its value label beside it.
QWidget* SliderRow(QSlider* slider, QLabel* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(value, 0);
    return row;
}

} // namespace

ControlsDialog::ControlsDialog(bool focalPointAxis, bool vertexPickCircle, bool selectPickCircle, bool toolbarNames,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Controls"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_FocalAxis = CheckBox(tr("Display Focal Point Axis"), QString(), focalPointAxis, this);
    layout->addWidget(m_FocalAxis);

    auto* pickGroup = new QGroupBox(tr("Pick circle (radius = Snap radius)"), this);
    auto* pickLayout = new QVBoxLayout(pickGroup);
    m_VertexCircle = CheckBox(tr("Show circle when a vertex tool is armed"),
                              tr("Show a world-space circle at the cursor while the Move / Delete / Insert Vertex "
                                 "tools are armed, sized to the Snap radius."),
                              vertexPickCircle, pickGroup);
    m_SelectCircle = CheckBox(tr("Show circle when Select is armed"),
                              tr("Show a world-space circle at the cursor while the Select tool is armed (or in "
                                 "OrbitRecenter navigation), sized to the Snap radius."),
                              selectPickCircle, pickGroup);
    pickLayout->addWidget(m_VertexCircle);
    pickLayout->addWidget(m_SelectCircle);
    layout->addWidget(pickGroup);

    m_ToolbarNames = CheckBox(tr("Show toolbar names when docked horizontally"),
                              tr("When checked, each toolbar shows its name above the icons while docked "
                                 "horizontally (top / bottom). Vertically-docked toolbars never show their name."),
                              toolbarNames, this);
    layout->addWidget(m_ToolbarNames);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);

    connect(m_FocalAxis, &QCheckBox::toggled, this, &ControlsDialog::displayFocalPointAxisChanged);
    connect(m_VertexCircle, &QCheckBox::toggled, this, &ControlsDialog::vertexPickCircleVisibleChanged);
    connect(m_SelectCircle, &QCheckBox::toggled, this, &ControlsDialog::featurePickCircleVisibleChanged);
    connect(m_ToolbarNames, &QCheckBox::toggled, this, &ControlsDialog::toolbarNamesVisibleChanged);
}

void ControlsDialog::InsertSection(QWidget* section)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(std::max(layout->count() - 1, 0), section);
}

QStringList ControlsDialog::DeviceDisplayNames(const InputDeviceList& devices)
{
    QHash<QString, int> total;
    for (const auto& device : devices)
        ++total[device.second];
    QHash<QString, int> seen;
    QStringList names;
    for (const auto& device : devices) {
        const QString& product = device.second;
        names << (total.value(product) > 1 ? product + QStringLiteral(" #%1").arg(++seen[product]) : product);
    }
    return names;
}

int ControlsDialog::SensitivityToSlider(double worldPerCount)
{
    if (worldPerCount <= kMinSensitivity)
        return 0;
    if (worldPerCount >= kMaxSensitivity)
        return kSliderSteps;
    const double span = std::log(kMaxSensitivity) - std::log(kMinSensitivity);
    return static_cast<int>(std::lround((std::log(worldPerCount) - std::log(kMinSensitivity)) / span * kSliderSteps));
}

double ControlsDialog::SliderToSensitivity(int position)
{
    const double span = std::log(kMaxSensitivity) - std::log(kMinSensitivity);
    return std::exp(std::log(kMinSensitivity) + span * position / kSliderSteps);
}

void ControlsDialog::FillDeviceCombo(QComboBox* combo, int role)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(tr("(None)"), QString());
    const QStringList names = DeviceDisplayNames(m_Devices);
    for (int i = 0; i < m_Devices.size(); ++i)
        combo->addItem(names[i], m_Devices[i].first);
    const int selected = m_Store ? combo->findData(m_Store->DeviceIdForRole(role)) : -1;
    combo->setCurrentIndex(selected > 0 ? selected : 0);
}

void ControlsDialog::SyncDeviceCombo(int role)
{
    QComboBox* combo = role == PrimaryMouseRole ? m_PrimaryMouse : m_Trackball;
    const int found = combo->findData(m_Store->DeviceIdForRole(role));
    const int index = found > 0 ? found : 0;
    if (index == combo->currentIndex())
        return;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

void ControlsDialog::AttachDeviceRoles(InputDeviceRoleStore* store, InputDeviceList devices)
{
    if (m_Store || !store)
        return;
    m_Store = store;
    m_Devices = std::move(devices);

    auto* group = new QGroupBox(tr("Devices"), this);
    auto* form = new QFormLayout(group);
    m_PrimaryMouse = new QComboBox(group);
    m_Trackball = new QComboBox(group);
    FillDeviceCombo(m_PrimaryMouse, PrimaryMouseRole);
    FillDeviceCombo(m_Trackball, TrackballRole);
    form->addRow(tr("Primary Mouse:"), m_PrimaryMouse);
    form->addRow(tr("Trackball:"), m_Trackball);
    m_Identify = new QLabel(tr("Move a device to identify it…"), group);
    m_Identify->setEnabled(false);
    form->addRow(tr("Identify:"), m_Identify);

    m_ZSensitivity = new QSlider(Qt::Horizontal, group);
    m_ZSensitivity->setRange(0, kSliderSteps);
    const double sensitivity = store->TrackballZSensitivity();
    m_ZSensitivity->setValue(SensitivityToSlider(sensitivity));
    auto* value = new QLabel(QString::number(sensitivity, 'f', 3), group);
    form->addRow(tr("Trackball Z sensitivity:"), SliderRow(m_ZSensitivity, value, group));
    InsertSection(group);

    connect(m_PrimaryMouse, &QComboBox::currentIndexChanged, this,
            [this] { m_Store->AssignDevice(PrimaryMouseRole, m_PrimaryMouse->currentData().toString()); });
    connect(m_Trackball, &QComboBox::currentIndexChanged, this,
            [this] { m_Store->AssignDevice(TrackballRole, m_Trackball->currentData().toString()); });
    connect(store, &InputDeviceRoleStore::roleAssignmentChanged, this,
            [this](int role) { SyncDeviceCombo(role == PrimaryMouseRole ? PrimaryMouseRole : TrackballRole); });
    connect(m_ZSensitivity, &QSlider::valueChanged, this, [this, value](int position) {
        const double s = SliderToSensitivity(position);
        value->setText(QString::number(s, 'f', 3));
        m_Store->SetTrackballZSensitivity(s);
    });
}

void ControlsDialog::SetDevices(InputDeviceList devices)
{
    m_Devices = std::move(devices);
    if (!m_PrimaryMouse)
        return;
    FillDeviceCombo(m_PrimaryMouse, PrimaryMouseRole);
    FillDeviceCombo(m_Trackball, TrackballRole);
}

void ControlsDialog::OnDeviceMoved(const QString& deviceId)
{
    if (!m_Identify)
        return;
    const QStringList names = DeviceDisplayNames(m_Devices);
    for (int i = 0; i < m_Devices.size(); ++i) {
        if (m_Devices[i].first != deviceId)
            continue;
        const QString text = tr("Last moved: %1").arg(names[i]);
        if (text != m_Identify->text()) {
            m_Identify->setEnabled(true);
            m_Identify->setText(text);
        }
        return;
    }
}

QComboBox* ControlsDialog::AttributeCombo(const QStringList& attributes, const QString& current, bool withZ,
                                          QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItem(tr("(none)"), QString());
    if (withZ)
        combo->addItem(tr("Z coordinate"), kZMarker);
    for (const QString& attribute : attributes)
        combo->addItem(attribute, attribute);
    const int index = current.isEmpty() ? 0 : combo->findData(current);
    combo->setCurrentIndex(std::max(index, 0));
    return combo;
}

void ControlsDialog::SetLabelSettings(const QStringList& attributes, const QString& pointAttribute,
                                      const QString& polylineAttribute, const QString& polygonAttribute,
                                      int textSizePx, GcpLabelMode gcpMode)
{
    if (m_PointAttribute)
        return;
    auto* group = new QGroupBox(tr("Geometry labels (attribute shown in 3D view)"), this);
    auto* form = new QFormLayout(group);
    m_GcpLabel = new QComboBox(group);
    m_GcpLabel->setObjectName(QStringLiteral("controls.labels.gcp"));
    GcpLabelCombo::Fill(m_GcpLabel, static_cast<int>(gcpMode));
    form->addRow(tr("GCP:"), m_GcpLabel);
    m_PointAttribute = AttributeCombo(attributes, pointAttribute, true, group);
    m_PolylineAttribute = AttributeCombo(attributes, polylineAttribute, false, group);
    m_PolygonAttribute = AttributeCombo(attributes, polygonAttribute, false, group);
    form->addRow(tr("Point:"), m_PointAttribute);
    form->addRow(tr("Polyline:"), m_PolylineAttribute);
    form->addRow(tr("Polygon:"), m_PolygonAttribute);
    m_TextSize = new QSlider(Qt::Horizontal, group);
    m_TextSize->setRange(6, 48);
    m_TextSize->setValue(std::clamp(textSizePx, 6, 48));
    auto* value = new QLabel(QString::number(m_TextSize->value()), group);
    form->addRow(tr("Text size:"), SliderRow(m_TextSize, value, group));
    InsertSection(group);

    connect(m_GcpLabel, &QComboBox::currentIndexChanged, this,
            [this] { emit gcpLabelModeChanged(static_cast<GcpLabelMode>(m_GcpLabel->currentData().toInt())); });
    connect(m_TextSize, &QSlider::valueChanged, this, [this, value](int px) {
        value->setText(QString::number(px));
        emit labelTextSizeChanged(px);
    });
    for (QComboBox* combo : {m_PointAttribute, m_PolylineAttribute, m_PolygonAttribute}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            emit labelAttributesChanged(m_PointAttribute->currentData().toString(),
                                        m_PolylineAttribute->currentData().toString(),
                                        m_PolygonAttribute->currentData().toString());
        });
    }
}

void ControlsDialog::SetDisplayFocalPointAxis(bool shown)
{
    if (m_FocalAxis->isChecked() == shown)
        return;
    const QSignalBlocker blocker(m_FocalAxis);
    m_FocalAxis->setChecked(shown);
}

void ControlsDialog::SetGcpLabelMode(GcpLabelMode mode)
{
    if (!m_GcpLabel)
        return;
    const QSignalBlocker blocker(m_GcpLabel);
    m_GcpLabel->setCurrentIndex(std::max(m_GcpLabel->findData(static_cast<int>(mode)), 0));
}

} // namespace korvane
