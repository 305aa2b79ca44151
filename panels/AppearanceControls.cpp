/*
 * Builds a panel of sliders, combos, checkboxes and radio buttons and turns each user change into
 * a signal with a scaled value. The constructor creates the widgets, sets their texts through
 * Retranslate, installs the wheel filter and calls Connect last, so the starting values set before
 * it emit nothing. Availability flags and the last statistics are kept as members. Retranslate
 * uses them to reapply texts and tooltips in a new language, and CopyStateFrom uses them to mirror
 * another instance. Integer slider positions stand for hundredths or tenths of the float values
 * that are emitted.
 */
#include "panels/AppearanceControls.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// QT_TRANSLATE_NOOP under the class context only marks the source text; tr() in the class looks up
// the translation each time the text is shown.
const char* const kCirclesUnavailable = QT_TRANSLATE_NOOP(
    "korvane::AppearanceControls",
    "Circles are not available with this graphics driver (it does not provide usable point-sprite coordinates).");
const char* const kEdlFailure = QT_TRANSLATE_NOOP(
    "korvane::AppearanceControls",
    "Eye-Dome-Lighting could not start: the graphics driver refused its render target. Restart Korvane to try "
    "again.");
// ShowStatistics fills the three placeholders in order: node count, point count, budget
// percentage.
const char* const kStatistics = QT_TRANSLATE_NOOP("korvane::AppearanceControls", "Nodes: %1\nPoints: %2\nBudget: %3%");

QString Integer(int value)
{
    return QString::number(value);
}

// For positions in hundredths: 150 shows as 1.50, the same value the signal gets after dividing by
// 100.
QString Hundredths(int value)
{
    return QString::number(value / 100.0, 'f', 2);
}

// For positions in tenths: 25 shows as 2.5.
QString Tenths(int value)
{
    return QString::number(value / 10.0, 'f', 1);
}

// Halves away from zero, then into the slider's range.
int SliderPosition(const QSlider& slider, double value)
{
    const double scaled = std::round(value);
    // NaN fails isfinite and, since NaN > 0 is false, goes to the minimum; +inf goes to the
    // maximum and -inf to the minimum.
    if (!std::isfinite(scaled))
        return scaled > 0 ? slider.maximum() : slider.minimum();
    // Clamping in double before converting keeps a large finite value from overflowing int; e.g.
    // an EDL radius of 9.0 scales to 90 and lands on 50.
    return int(std::clamp(scaled, double(slider.minimum()), double(slider.maximum())));
}

} // namespace

// captionText keeps the untranslated source so Retranslate can run tr again; text formats the
// value label on creation and on every change.
struct AppearanceControls::SliderRow {
    const char* captionText;
    QLabel* caption;
    QSlider* slider;
    QLabel* value;
    std::function<QString(int)> text;
};

AppearanceControls::AppearanceControls(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Holds budget, threshold, freeze and statistics, and stays hidden until
    // SetLodControlsAvailable(true).
    m_LodGroup = new QWidget(this);
    auto* lodLayout = new QVBoxLayout(m_LodGroup);
    lodLayout->setContentsMargins(0, 0, 0, 0);
    // AddSlider appends to host->layout(), so lodLayout must already be installed on m_LodGroup.
    // The budget runs from 1 to 20 million points, starting at 8.
    m_Budget = AddSlider(m_LodGroup, QT_TR_NOOP("Point Budget per Cloud (millions):"), "panel.appearance.point-budget",
                         1, 20, 8, 20, Integer);
    m_Budget->slider->setTickPosition(QSlider::TicksBelow);
    m_Budget->slider->setTickInterval(1);
    m_Threshold = AddSlider(m_LodGroup, QT_TR_NOOP("LOD Detail Threshold:"), "panel.appearance.lod-detail", 0, 1000,
                            0, 30, Integer);
    m_Freeze = new QCheckBox(m_LodGroup);
    m_Freeze->setObjectName(QStringLiteral("panel.appearance.freeze"));
    lodLayout->addWidget(m_Freeze);
    m_Statistics = new QLabel(m_LodGroup);
    m_Statistics->setObjectName(QStringLiteral("panel.appearance.lod-stats"));
    m_Statistics->setWordWrap(true);
    lodLayout->addWidget(m_Statistics);
    layout->addWidget(m_LodGroup);
    m_LodGroup->setVisible(false);

    // Hundredths: positions 10 to 1000 emit 0.1 to 10.0, and the start of 200 stands for 2.0.
    m_PointSize = AddSlider(this, QT_TR_NOOP("Point Size:"), "panel.appearance.point-size", 10, 1000, 200, 35,
                            Hundredths);
    m_Fov = AddSlider(this, QT_TR_NOOP("Field of View:"), "panel.appearance.fov", 10, 120, 65, 25, Integer);
    m_RefreshInterval = AddSlider(this, QT_TR_NOOP("LOD Refresh Interval (ms):"),
                                  "panel.appearance.lod-refresh-interval", 0, 100, 100, 30, Integer);
    m_Opacity = AddSlider(this, QT_TR_NOOP("Opacity:"), "panel.appearance.opacity", 0, 100, 100, 35, Hundredths);

    m_PointSizingCaption = new QLabel(this);
    layout->addWidget(m_PointSizingCaption);
    m_PointSizing = new QComboBox(this);
    m_PointSizing->setObjectName(QStringLiteral("panel.appearance.point-sizing"));
    // Two empty items; Retranslate writes their texts, and its index order matches the emitted
    // mode (sizing 0 Fixed, 1 Adaptive; shape 0 Squares, 1 Circles).
    m_PointSizing->addItems({QString(), QString()});
    layout->addWidget(m_PointSizing);
    m_PointShapeCaption = new QLabel(this);
    layout->addWidget(m_PointShapeCaption);
    m_PointShape = new QComboBox(this);
    m_PointShape->setObjectName(QStringLiteral("panel.appearance.point-shape"));
    m_PointShape->addItems({QString(), QString()});
    layout->addWidget(m_PointShape);

    m_EdlCaption = new QLabel(this);
    layout->addWidget(m_EdlCaption);
    auto* edlRow = new QHBoxLayout;
    m_Edl = new QCheckBox(this);
    m_Edl->setObjectName(QStringLiteral("panel.appearance.edl-enable"));
    // Checked before Connect, so the starting state sends no EdlToggled.
    m_Edl->setChecked(true);
    m_EdlFailure = new QLabel(this);
    m_EdlFailure->setObjectName(QStringLiteral("panel.appearance.edl-unavailable"));
    m_EdlFailure->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_EdlFailure->setVisible(false);
    edlRow->addWidget(m_Edl);
    edlRow->addWidget(m_EdlFailure);
    edlRow->addStretch();
    layout->addLayout(edlRow);
    // Tenths: radius 1 to 50 stands for 0.1 to 5.0 (start 2.0), and strength 1 to 100 for 0.1 to
    // 10.0 (start 7.0).
    m_EdlRadius = AddSlider(this, QT_TR_NOOP("radius:"), "panel.appearance.edl-radius", 1, 50, 20, 30, Tenths);
    m_EdlStrength = AddSlider(this, QT_TR_NOOP("strength:"), "panel.appearance.edl-strength", 1, 100, 70, 30, Tenths);

    m_BackgroundCaption = new QLabel(this);
    layout->addWidget(m_BackgroundCaption);
    m_Background = new QButtonGroup(this);
    m_Background->setExclusive(true);
    const char* const names[3] = {"panel.appearance.background-gradient", "panel.appearance.background-black",
                                  "panel.appearance.background-white"};
    // Each button's group id equals its array index and is the mode BackgroundChanged emits: 0
    // gradient, 1 black, 2 white.
    for (int id = 0; id < 3; ++id) {
        m_BackgroundButtons[id] = new QRadioButton(this);
        m_BackgroundButtons[id]->setObjectName(QLatin1String(names[id]));
        m_Background->addButton(m_BackgroundButtons[id], id);
        layout->addWidget(m_BackgroundButtons[id]);
    }
    m_BackgroundButtons[0]->setChecked(true);

    // Also runs ShowStatistics, so the hidden statistics label reads zeros until statistics
    // arrive.
    Retranslate();
    // Only the sliders and the two combos are filtered; checkboxes and radio buttons still react
    // to the wheel as usual.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_Budget->slider, m_Threshold->slider, m_PointSize->slider, m_Fov->slider, m_RefreshInterval->slider,
             m_Opacity->slider, m_EdlRadius->slider, m_EdlStrength->slider, m_PointSizing, m_PointShape})
        control->installEventFilter(this);
    Connect();
}

AppearanceControls::~AppearanceControls() = default;

// The host must already have a QBoxLayout; the caption goes on its own line above a row holding
// the slider and its value label.
std::unique_ptr<AppearanceControls::SliderRow> AppearanceControls::AddSlider(QWidget* host, const char* caption,
                                                                           const char* objectName, int min, int max,
                                                                           int value, int labelWidth,
                                                                           std::function<QString(int)> text)
{
    auto row = std::make_unique<SliderRow>();
    row->captionText = caption;
    row->caption = new QLabel(host);
    row->slider = new QSlider(Qt::Horizontal, host);
    row->slider->setObjectName(QLatin1String(objectName));
    row->slider->setRange(min, max);
    row->slider->setValue(value);
    // The label is filled with text before text is moved into the row, since the moved-from
    // function is empty.
    row->value = new QLabel(text(value), host);
    row->value->setMinimumWidth(labelWidth);
    row->text = std::move(text);
    auto* line = new QHBoxLayout;
    line->addWidget(row->slider);
    line->addWidget(row->value);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(row->caption);
    layout->addLayout(line);
    return row;
}

void AppearanceControls::Connect()
{
    // The inner lambda keeps a reference to the row, which the unique_ptr member holds for the
    // widget's life, as long as the connection to this lasts. Each change first updates the value
    // label, then emits the scaled value.
    const auto relay = [this](SliderRow& row, auto emitValue) {
        connect(row.slider, &QSlider::valueChanged, this, [this, &row, emitValue](int value) {
            row.value->setText(row.text(value));
            emitValue(value);
        });
    };
    relay(*m_Budget, [this](int v) { emit PointBudgetChanged(v); });
    relay(*m_Threshold, [this](int v) { emit LodDetailThresholdChanged(v); });
    relay(*m_PointSize, [this](int v) { emit PointSizeFloatChanged(float(v / 100.0)); });
    relay(*m_Fov, [this](int v) { emit FieldOfViewChanged(v); });
    relay(*m_RefreshInterval, [this](int v) { emit LodRefreshIntervalChanged(v); });
    relay(*m_Opacity, [this](int v) { emit OpacityChanged(float(v / 100.0)); });
    relay(*m_EdlRadius, [this](int v) { emit EdlRadiusChanged(float(v / 10.0)); });
    relay(*m_EdlStrength, [this](int v) { emit EdlStrengthChanged(float(v / 10.0)); });
    connect(m_Freeze, &QCheckBox::toggled, this, &AppearanceControls::FreezeToggled);
    connect(m_Edl, &QCheckBox::toggled, this, &AppearanceControls::EdlToggled);
    // The combo index is passed on unchanged as the mode.
    connect(m_PointSizing, &QComboBox::currentIndexChanged, this, &AppearanceControls::PointSizingChanged);
    connect(m_PointShape, &QComboBox::currentIndexChanged, this, &AppearanceControls::QualityChanged);
    // Clicks only: a programmatic check (copying another instance) is silent.
    connect(m_Background, &QButtonGroup::idClicked, this, &AppearanceControls::BackgroundChanged);
}

// Read back from slider positions, so a radius set to 2.04 comes back as 2.0.
EdlSettings AppearanceControls::GetEdlSettings() const
{
    return {m_Edl->isChecked(), float(m_EdlRadius->slider->value() / 10.0),
            float(m_EdlStrength->slider->value() / 10.0)};
}

void AppearanceControls::SetEdlSettings(const EdlSettings& settings)
{
    m_Edl->setChecked(settings.enabled);
    // A radius of 2.04 becomes 20.4, rounds to position 20 and is emitted as 2.0; a strength of 12
    // becomes 120 and clamps to 100.
    m_EdlRadius->slider->setValue(SliderPosition(*m_EdlRadius->slider, double(settings.radius) * 10.0));
    m_EdlStrength->slider->setValue(SliderPosition(*m_EdlStrength->slider, double(settings.strength) * 10.0));
}

void AppearanceControls::SetCirclesAvailable(bool available)
{
    // Stored before the item check so Retranslate and CopyStateFrom can apply it again later.
    m_CirclesAvailable = available;
    if (m_PointShape->count() < 2)
        return;
    // Disabling the item needs the combo's default QStandardItemModel; with any other model only
    // the tooltip and selection change.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_PointShape->model())) {
        if (QStandardItem* circles = model->item(1))
            circles->setEnabled(available);
    }
    // An empty tooltip clears the explanation when circles become available again.
    m_PointShape->setItemData(1, available ? QString() : tr(kCirclesUnavailable), Qt::ToolTipRole);
    // Moving off Circles emits QualityChanged(0).
    if (!available && m_PointShape->currentIndex() == 1)
        m_PointShape->setCurrentIndex(0);
}

void AppearanceControls::SetEdlUnavailable()
{
    m_EdlUnavailable = true;
    // tr runs at call time, so Retranslate calling this again updates the tooltips to the new
    // language.
    const QString text = tr(kEdlFailure);
    // The checkbox keeps its checked state while disabled, so GetEdlSettings can still report
    // enabled; only the two sliders are disabled, not their captions or value labels.
    m_Edl->setEnabled(false);
    m_Edl->setToolTip(text);
    m_EdlFailure->setToolTip(text);
    m_EdlFailure->setVisible(true);
    m_EdlRadius->slider->setEnabled(false);
    m_EdlStrength->slider->setEnabled(false);
}

void AppearanceControls::SetLodControlsAvailable(bool available)
{
    m_LodControlsAvailable = available;
    m_LodGroup->setVisible(available);
}

void AppearanceControls::SetOrthographicProjection(bool orthographic)
{
    m_FovLocked = orthographic;
    // Slider, value label and caption are disabled together; the slider position is left as it
    // was.
    for (QWidget* widget : {static_cast<QWidget*>(m_Fov->slider), static_cast<QWidget*>(m_Fov->value),
                            static_cast<QWidget*>(m_Fov->caption)})
        widget->setEnabled(!orthographic);
}

void AppearanceControls::UpdateLodStatistics(unsigned nodes, quint64 points, float budgetPercent)
{
    // Kept so ShowStatistics can rebuild the text after a language change, and so CopyStateFrom
    // can pass it on.
    m_StatNodes = nodes;
    m_StatPoints = points;
    m_StatBudgetPercent = budgetPercent;
    m_HasStatistics = true;
    ShowStatistics();
}

void AppearanceControls::ShowStatistics()
{
    if (!m_HasStatistics) {
        m_Statistics->setText(tr(kStatistics).arg(0).arg(0).arg(0));
        return;
    }
    // The percentage shows one decimal, so 42.57 becomes 42.6.
    m_Statistics->setText(tr(kStatistics)
                              .arg(m_StatNodes)
                              .arg(m_StatPoints)
                              .arg(QString::number(double(m_StatBudgetPercent), 'f', 1)));
}

void AppearanceControls::CopyValuesFrom(const AppearanceControls& other)
{
    // setValue emits only when the position actually changes, so controls that already match stay
    // quiet.
    m_Budget->slider->setValue(other.m_Budget->slider->value());
    m_Threshold->slider->setValue(other.m_Threshold->slider->value());
    m_Freeze->setChecked(other.m_Freeze->isChecked());
    m_PointSize->slider->setValue(other.m_PointSize->slider->value());
    m_Fov->slider->setValue(other.m_Fov->slider->value());
    m_RefreshInterval->slider->setValue(other.m_RefreshInterval->slider->value());
    m_Opacity->slider->setValue(other.m_Opacity->slider->value());
    m_PointSizing->setCurrentIndex(other.m_PointSizing->currentIndex());
    m_PointShape->setCurrentIndex(other.m_PointShape->currentIndex());
    m_Edl->setChecked(other.m_Edl->isChecked());
    m_EdlRadius->slider->setValue(other.m_EdlRadius->slider->value());
    m_EdlStrength->slider->setValue(other.m_EdlStrength->slider->value());
    // Checking the other instance's selected button unchecks the rest through the exclusive group;
    // setChecked raises no idClicked.
    for (int id = 0; id < 3; ++id)
        m_BackgroundButtons[id]->setChecked(other.m_BackgroundButtons[id]->isChecked());
}

void AppearanceControls::CopyStateFrom(const AppearanceControls& other)
{
    // The setters are called instead of copying flags so widgets get the same visibility, enabling
    // and tooltips. An EDL failure or statistics are only ever copied in, never cleared.
    SetLodControlsAvailable(other.m_LodControlsAvailable);
    if (other.m_HasStatistics)
        UpdateLodStatistics(other.m_StatNodes, other.m_StatPoints, other.m_StatBudgetPercent);
    SetCirclesAvailable(other.m_CirclesAvailable);
    if (other.m_EdlUnavailable)
        SetEdlUnavailable();
    SetOrthographicProjection(other.m_FovLocked);
    CopyValuesFrom(other);
}

void AppearanceControls::Retranslate()
{
    // Captions are translated again from the stored source texts.
    for (SliderRow* row : {m_Budget.get(), m_Threshold.get(), m_PointSize.get(), m_Fov.get(), m_RefreshInterval.get(),
                           m_Opacity.get(), m_EdlRadius.get(), m_EdlStrength.get()})
        row->caption->setText(tr(row->captionText));
    m_Freeze->setText(tr("Freeze"));
    m_PointSizingCaption->setText(tr("Point Sizing"));
    m_PointShapeCaption->setText(tr("Point Shape"));
    const char* const comboTexts[2][2] = {{QT_TR_NOOP("Fixed"), QT_TR_NOOP("Adaptive")},
                                          {QT_TR_NOOP("Squares"), QT_TR_NOOP("Circles")}};
    QComboBox* const combos[2] = {m_PointSizing, m_PointShape};
    for (int c = 0; c < 2; ++c) {
        // Writes only items that exist, so a combo with fewer items is left alone.
        for (int i = 0; i < 2 && i < combos[c]->count(); ++i)
            combos[c]->setItemText(i, tr(comboTexts[c][i]));
    }
    m_EdlCaption->setText(tr("Eye-Dome-Lighting"));
    m_Edl->setText(tr("enable"));
    m_EdlFailure->setText(QStringLiteral("⚠ ") + tr("unavailable, restart Korvane"));
    m_BackgroundCaption->setText(tr("Background"));
    const char* const backgrounds[3] = {QT_TR_NOOP("Gradient"), QT_TR_NOOP("Black"), QT_TR_NOOP("White")};
    for (int id = 0; id < 3; ++id)
        m_BackgroundButtons[id]->setText(tr(backgrounds[id]));
    // The statistics, circles and EDL texts are rebuilt last because they come from tr and were
    // set in the old language.
    ShowStatistics();
    if (!m_CirclesAvailable)
        SetCirclesAvailable(false);
    if (m_EdlUnavailable)
        SetEdlUnavailable();
}

bool AppearanceControls::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes wheel events on the filtered sliders and combos before they can
    // change a value; everything else goes to QWidget.
    if (event->type() == QEvent::Wheel && (qobject_cast<QSlider*>(watched) || qobject_cast<QComboBox*>(watched)))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane
