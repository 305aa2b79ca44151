// The panel's rendering side: the Rendering section (stereo, eye angle,
// benchmark, vertical sync), the Appearance section with its relay that keeps
// every appearance-control instance in step, and the Project section's
// elevation range.
#include "panels/AppearanceControls.h"
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/RangeSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

// The order of this table is the stereo index the panel emits and accepts: index 0 is mono, which
// is what disables the eye-angle controls. The names are only marked for translation in the
// korvane::ControlPanel context; RetranslateRendering passes them through tr by index.
const char* const kStereoModes[] = {
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Off (Mono)"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Anaglyph (Red/Cyan)"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Red-Blue"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Interlaced"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Checkerboard"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Side-by-Side"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "QuadBuffer"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Active Polarization"),
};
// Derived from the table, so the combo gets one item per entry and the retranslation loop never
// reads past the end.
constexpr int kStereoModeCount = int(std::size(kStereoModes));

// The eye-angle slider counts tenths of a degree, so 60 reads "6.0°", 5 reads "0.5°" and 200 reads
// "20.0°".
QString EyeAngleText(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral("°");
}

// Both bounds are shown with two decimals, e.g. 12.3456 and 98.7 give "Elevation Range: 12.35 to
// 98.70".
QString RangeText(double lower, double upper)
{
    return ControlPanel::tr("Elevation Range: %1 to %2").arg(lower, 0, 'f', 2).arg(upper, 0, 'f', 2);
}

} // namespace

// The combo and checkboxes get no text here; RetranslateRendering fills it in. The combo starts on
// mono, so the eye-angle controls start disabled. The section starts hidden;
// SetLodControlsAvailable shows it.
void ControlPanel::SetupRenderingSection(QWidget* host)
{
    auto* box = new QGroupBox(tr("Rendering"), host);
    auto* layout = new QVBoxLayout(box);
    d->stereoModeLabel = new QLabel(box);
    layout->addWidget(d->stereoModeLabel);
    d->stereoModeCombo = new QComboBox(box);
    d->stereoModeCombo->setObjectName(QStringLiteral("panel.rendering.stereo-mode"));
    // Placeholders only: RetranslateRendering sets each item's translated name by its index.
    for (int i = 0; i < kStereoModeCount; ++i)
        d->stereoModeCombo->addItem(QString());
    d->stereoModeCombo->setCurrentIndex(0);
    layout->addWidget(d->stereoModeCombo);
    d->eyeAngleLabel = new QLabel(box);
    layout->addWidget(d->eyeAngleLabel);
    auto* row = new QHBoxLayout;
    d->eyeAngleSlider = new QSlider(Qt::Horizontal, box);
    d->eyeAngleSlider->setObjectName(QStringLiteral("panel.rendering.stereo-eye-angle"));
    // 5..200 tenths is 0.5° to 20.0°, with 6.0° as the starting angle that matches the label text
    // below.
    d->eyeAngleSlider->setRange(5, 200);
    d->eyeAngleSlider->setValue(60);
    d->eyeAngleValueLabel = new QLabel(EyeAngleText(60), box);
    d->eyeAngleValueLabel->setMinimumWidth(36);
    row->addWidget(d->eyeAngleSlider);
    row->addWidget(d->eyeAngleValueLabel);
    layout->addLayout(row);
    // Disabled to match the combo's starting index 0 (mono); the index handler below switches them
    // with every later change.
    for (QWidget* widget : {static_cast<QWidget*>(d->eyeAngleLabel), static_cast<QWidget*>(d->eyeAngleSlider),
                            static_cast<QWidget*>(d->eyeAngleValueLabel)})
        widget->setEnabled(false);
    d->benchmarkCheck = new QCheckBox(box);
    d->benchmarkCheck->setObjectName(QStringLiteral("panel.rendering.benchmark"));
    layout->addWidget(d->benchmarkCheck);
    d->disableVSyncCheck = new QCheckBox(box);
    d->disableVSyncCheck->setObjectName(QStringLiteral("panel.rendering.disable-vsync"));
    layout->addWidget(d->disableVSyncCheck);
    d->stereoModeCombo->installEventFilter(this);
    d->eyeAngleSlider->installEventFilter(this);

    // Any mode other than mono enables the three eye-angle widgets, and this happens before the
    // index is emitted.
    connect(d->stereoModeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (QWidget* widget : {static_cast<QWidget*>(d->eyeAngleLabel), static_cast<QWidget*>(d->eyeAngleSlider),
                                static_cast<QWidget*>(d->eyeAngleValueLabel)})
            widget->setEnabled(index != 0);
        emit StereoModeChanged(index);
    });
    connect(d->eyeAngleSlider, &QSlider::valueChanged, this, [this](int value) {
        d->eyeAngleValueLabel->setText(EyeAngleText(value));
        // The slider's tenths go out as degrees, e.g. 60 becomes 6.0f.
        emit StereoEyeAngleChanged(float(value / 10.0));
    });
    connect(d->benchmarkCheck, &QCheckBox::toggled, this, &ControlPanel::BenchmarkModeChanged);
    // The box is phrased as "disable", so the signal carries the inverse: checking it emits false.
    connect(d->disableVSyncCheck, &QCheckBox::toggled, this, [this](bool checked) { emit VSyncEnabledChanged(!checked); });

    // The toggle of the collapsible wrapper is kept in d->renderingToggle. Only this hidden
    // wrapper is shown or hidden later, not the group box.
    d->renderingSection = MakeCollapsibleSection(box, true, &d->renderingToggle);
    d->renderingSection->hide();
}

// The panel's own AppearanceControls is registered through the same relay as every detached copy.
// This keeps its changes in step with them and sends them out as panel signals.
void ControlPanel::SetupAppearanceSection(QWidget* host)
{
    auto* box = new QGroupBox(tr("Appearance"), host);
    auto* layout = new QVBoxLayout(box);
    auto* own = new AppearanceControls(box);
    layout->addWidget(own);
    RelayAppearanceSignals(own);
    d->appearanceSection = MakeCollapsibleSection(box, true, &d->appearanceToggle);
    d->appearanceSection->hide();
}

// The parameter must really be a QSplitter: the finished section is cast and added to it instead
// of to a layout.
void ControlPanel::SetupProjectSection(QWidget* splitter)
{
    auto* box = new QGroupBox(tr("Project"), splitter);
    auto* layout = new QVBoxLayout(box);
    d->addFilesButton = new QPushButton(box);
    d->addFilesButton->setObjectName(QStringLiteral("panel.project.add-files"));
    layout->addWidget(d->addFilesButton);
    SetupProjectTree(layout);
    d->elevationRangeSlider = new RangeSlider(box);
    d->elevationRangeSlider->setObjectName(QStringLiteral("elevationRangeSlider"));
    layout->addWidget(d->elevationRangeSlider);
    d->elevationRangeLabel = new QLabel(box);
    d->elevationRangeLabel->setObjectName(QStringLiteral("elevationRangeLabel"));
    d->elevationRangeLabel->setWordWrap(true);
    layout->addWidget(d->elevationRangeLabel);
    // The slider starts unbound: disabled, with no selection drawn and the prompt text in the
    // label.
    ClearRangeSlider();
    connect(d->addFilesButton, &QPushButton::clicked, this, &ControlPanel::ProjectAddFilesClicked);
    connect(d->elevationRangeSlider, &RangeSlider::RangeChanged, this, [this](double lower, double upper) {
        // With no cloud bound, slider moves are neither shown in the label nor emitted.
        if (d->elevationFileId.empty())
            return;
        d->elevationRangeLabel->setText(RangeText(lower, upper));
        emit ElevationRangeChanged(d->elevationFileId, lower, upper);
    });
    d->projectSection = MakeCollapsibleSection(box, false, &d->projectToggle);
    d->projectSection->hide();
    static_cast<QSplitter*>(splitter)->addWidget(d->projectSection);
}

// Each widget is null-checked, so this can run before the sections are built.
void ControlPanel::RetranslateRendering()
{
    if (d->addFilesButton)
        d->addFilesButton->setText(tr("Add Files..."));
    if (d->benchmarkCheck)
        d->benchmarkCheck->setText(tr("Benchmark (continuous render)"));
    if (d->disableVSyncCheck)
        d->disableVSyncCheck->setText(tr("Disable VSync"));
    if (d->stereoModeLabel)
        d->stereoModeLabel->setText(tr("Stereo Mode:"));
    if (d->eyeAngleLabel)
        d->eyeAngleLabel->setText(tr("Eye Angle:"));
    if (QComboBox* combo = d->stereoModeCombo) {
        const int current = combo->currentIndex();
        // Blocked so that re-texting the items emits no StereoModeChanged. Listeners see only real
        // mode changes.
        const bool blocked = combo->blockSignals(true);
        // Bounded by both the table and the combo, so a combo with fewer items is only partly
        // retranslated, never overrun.
        for (int i = 0; i < kStereoModeCount && i < combo->count(); ++i)
            combo->setItemText(i, tr(kStereoModes[i]));
        combo->setCurrentIndex(current);
        combo->blockSignals(blocked);
    }
    // Only the unbound prompt is retranslated; a bound label keeps the numbers RangeText gave it.
    if (d->elevationFileId.empty() && d->elevationRangeLabel)
        d->elevationRangeLabel->setText(tr("Elevation Range: select an Elevation-coloured cloud"));
}

// An index outside the combo's items is ignored. Signals are not blocked, so a real change
// re-enables the eye-angle controls and emits StereoModeChanged, just as a user's choice would.
void ControlPanel::SetStereoMode(int index)
{
    if (d->stereoModeCombo && index >= 0 && index < d->stereoModeCombo->count())
        d->stereoModeCombo->setCurrentIndex(index);
}

int ControlPanel::StereoMode() const
{
    // Reads as mono (0) before the combo exists.
    return d->stereoModeCombo ? d->stereoModeCombo->currentIndex() : 0;
}

void ControlPanel::SetStereoModeEnabled(bool enabled)
{
    if (d->stereoModeCombo)
        d->stereoModeCombo->setEnabled(enabled);
    if (d->stereoModeLabel)
        d->stereoModeLabel->setEnabled(enabled);
}

bool ControlPanel::IsStereoModeEnabled() const
{
    // False before the combo exists.
    return d->stereoModeCombo && d->stereoModeCombo->isEnabled();
}

// Degrees are rounded to tenths and clamped to the slider's range. For example, 6.04 gives 60, 25
// gives 250 clamped to 200, and 0.2 gives 2 raised to 5. NaN or infinity leaves the slider where
// it is.
void ControlPanel::SetStereoEyeAngle(float degrees)
{
    if (!d->eyeAngleSlider)
        return;
    const double tenths = std::round(double(degrees) * 10.0);
    const int value = std::isfinite(tenths) ? int(std::clamp(tenths, double(d->eyeAngleSlider->minimum()),
                                                             double(d->eyeAngleSlider->maximum())))
                                            : d->eyeAngleSlider->value();
    // Blocked so a programmatic angle emits no StereoEyeAngleChanged.
    const bool blocked = d->eyeAngleSlider->blockSignals(true);
    d->eyeAngleSlider->setValue(value);
    d->eyeAngleSlider->blockSignals(blocked);
    // The blocked valueChanged handler would normally refresh the label, so it is done here from
    // the slider's final value.
    d->eyeAngleValueLabel->setText(EyeAngleText(d->eyeAngleSlider->value()));
}

// A plain pass-through: the mode is re-emitted with no state kept in the panel.
void ControlPanel::SetNavigationMode(int mode)
{
    emit NavigationModeChanged(mode);
}

void ControlPanel::RelayAppearanceSignals(AppearanceControls* instance)
{
    // Registering appends the instance. From then on it both receives copies of the others'
    // changes and supplies its own.
    d->appearanceInstances.append(instance);
    // Every instance's change is copied to the others first (their echoes
    // stop at the guard), then leaves as the panel's signal, once.
    const auto relay = [this, instance](auto signal, auto panelSignal) {
        // Generic over the signal's argument type, so one body serves bool, int, float and the
        // other payloads. The value emitted is the one the original instance sent.
        connect(instance, signal, this, [this, instance, panelSignal](auto value) {
            if (d->appearanceSyncing)
                return;
            d->appearanceSyncing = true;
            for (AppearanceControls* other : d->appearanceInstances) {
                if (other != instance)
                    other->CopyValuesFrom(*instance);
            }
            // The flag is cleared before the panel signal goes out. A slot reacting to that signal
            // may then change a control and be relayed normally.
            d->appearanceSyncing = false;
            // Calls the panel signal through the member pointer given to relay.
            emit(this->*panelSignal)(value);
        });
    };
    relay(&AppearanceControls::PointBudgetChanged, &ControlPanel::PointBudgetChanged);
    relay(&AppearanceControls::LodDetailThresholdChanged, &ControlPanel::LodDetailThresholdChanged);
    relay(&AppearanceControls::FreezeToggled, &ControlPanel::FreezeToggled);
    relay(&AppearanceControls::PointSizeFloatChanged, &ControlPanel::PointSizeFloatChanged);
    relay(&AppearanceControls::FieldOfViewChanged, &ControlPanel::FieldOfViewChanged);
    relay(&AppearanceControls::LodRefreshIntervalChanged, &ControlPanel::LodRefreshIntervalChanged);
    relay(&AppearanceControls::OpacityChanged, &ControlPanel::OpacityChanged);
    relay(&AppearanceControls::PointSizingChanged, &ControlPanel::PointSizingChanged);
    relay(&AppearanceControls::QualityChanged, &ControlPanel::QualityChanged);
    relay(&AppearanceControls::EdlToggled, &ControlPanel::EdlToggled);
    relay(&AppearanceControls::EdlRadiusChanged, &ControlPanel::EdlRadiusChanged);
    relay(&AppearanceControls::EdlStrengthChanged, &ControlPanel::EdlStrengthChanged);
    relay(&AppearanceControls::BackgroundChanged, &ControlPanel::BackgroundChanged);
    // Removing the pointer on destruction keeps every loop over appearanceInstances off freed
    // controls.
    connect(instance, &QObject::destroyed, this, [this, instance] { d->appearanceInstances.removeAll(instance); });
}

// The copy takes its state from the first registered instance, or keeps its own defaults when
// there is none. Its enabled state follows the last SetLodControlsAvailable. The caller's parent
// owns it.
AppearanceControls* ControlPanel::CreateDetachedAppearanceControls(QWidget* parent)
{
    auto* instance = new AppearanceControls(parent);
    if (!d->appearanceInstances.isEmpty())
        instance->CopyStateFrom(*d->appearanceInstances.first());
    instance->setEnabled(d->lodControlsAvailable);
    RelayAppearanceSignals(instance);
    return instance;
}

int ControlPanel::AppearanceInstanceCount() const
{
    // Counts the panel's own controls too, not only detached copies.
    return int(d->appearanceInstances.size());
}

EdlSettings ControlPanel::GetEdlSettings() const
{
    // With no instances, the default EdlSettings is reported: enabled, radius 2, strength 7.
    return d->appearanceInstances.isEmpty() ? EdlSettings{} : d->appearanceInstances.first()->GetEdlSettings();
}

void ControlPanel::SetEdlSettings(const EdlSettings& settings)
{
    // Only the first instance is written, and nothing happens when there is none.
    if (!d->appearanceInstances.isEmpty())
        d->appearanceInstances.first()->SetEdlSettings(settings);
}

bool ControlPanel::IsEdlUnavailable() const
{
    // False when no instances exist.
    return !d->appearanceInstances.isEmpty() && d->appearanceInstances.first()->IsEdlUnavailable();
}

void ControlPanel::SetEdlUnavailable()
{
    // Broadcast to every instance, so detached copies agree with the panel's own.
    for (AppearanceControls* instance : d->appearanceInstances)
        instance->SetEdlUnavailable();
}

void ControlPanel::SetCirclesAvailable(bool available)
{
    for (AppearanceControls* instance : d->appearanceInstances)
        instance->SetCirclesAvailable(available);
}

void ControlPanel::SetOrthographicProjection(bool orthographic)
{
    for (AppearanceControls* instance : d->appearanceInstances)
        instance->SetOrthographicProjection(orthographic);
}

// The flag is stored for copies created later.
void ControlPanel::SetLodControlsAvailable(bool available)
{
    d->lodControlsAvailable = available;
    for (qsizetype i = 0; i < d->appearanceInstances.size(); ++i) {
        d->appearanceInstances[i]->SetLodControlsAvailable(available);
        // Index 0 is never enabled or disabled here; only later instances are. The sections below
        // are shown or hidden instead.
        if (i > 0)
            d->appearanceInstances[i]->setEnabled(available);
    }
    // Sections not yet built are null and skipped.
    for (QWidget* section : {d->renderingSection, d->appearanceSection, d->selectSection}) {
        if (section)
            section->setVisible(available);
    }
}

bool ControlPanel::AreLodControlsAvailable() const
{
    return d->lodControlsAvailable;
}

void ControlPanel::UpdateLodStatistics(unsigned nodes, quint64 points, float budgetPercent)
{
    // Each instance shows the same numbers.
    for (AppearanceControls* instance : d->appearanceInstances)
        instance->UpdateLodStatistics(nodes, points, budgetPercent);
}

void ControlPanel::SetSelectedElevationRange(const std::string& fileId, double rangeMin, double rangeMax, double lower,
                                             double upper)
{
    if (!d->elevationRangeSlider)
        return;
    // Binding the id first lets later RangeChanged handling emit ElevationRangeChanged for this
    // file.
    d->elevationFileId = fileId;
    // Blocked so that loading a cloud's range emits no ElevationRangeChanged for it.
    const bool blocked = d->elevationRangeSlider->blockSignals(true);
    d->elevationRangeSlider->SetRange(rangeMin, rangeMax);
    // Both bounds at once: setting the lower bound first would clamp it to
    // the previous upper bound and lose it.
    d->elevationRangeSlider->SetValues(lower, upper);
    d->elevationRangeSlider->SetMarks({});
    d->elevationRangeSlider->SetSelectionShown(true);
    d->elevationRangeSlider->setEnabled(true);
    d->elevationRangeLabel->setEnabled(true);
    // The label shows the requested bounds, e.g. range 0..100 with 10 and 90 reads "10.00 to
    // 90.00".
    d->elevationRangeLabel->setText(RangeText(lower, upper));
    d->elevationRangeSlider->blockSignals(blocked);
}

void ControlPanel::ClearRangeSlider()
{
    if (!d->elevationRangeSlider)
        return;
    // Clearing the id first makes the RangeChanged handler ignore whatever the slider emits from
    // here on.
    d->elevationFileId.clear();
    d->elevationRangeSlider->SetMarks({});
    // The values of the cloud it was bound to (perhaps of another project)
    // say nothing about what is selected now.
    d->elevationRangeSlider->SetSelectionShown(false);
    d->elevationRangeSlider->setEnabled(false);
    d->elevationRangeLabel->setEnabled(false);
    d->elevationRangeLabel->setText(tr("Elevation Range: select an Elevation-coloured cloud"));
}

} // namespace korvane
