/*
 * Builds the edge-detection dock: a form with the kind list and the numeric parameters, a progress
 * bar with status text, and Start, Pause, Cancel and Accept buttons. Parameters are restored from
 * QSettings at construction, written back on change and announced with ParametersChanged. Typed
 * edits pass through a 400 ms single-shot timer so a burst of edits settles once, while choosing a
 * kind settles at once. m_Loading keeps saving and signals quiet while values are set in code. The
 * buttons only emit signals; SetState, called from outside, decides which are enabled.
 */
#include "analysis/EdgeDetectionDock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

// Settings store lengths in metres and the kind as its enum value, not its list index; the minimum
// separation is shown in centimetres but stored in metres.
const QString TypeKey = QStringLiteral("edgeDetection/type");
const QString SearchWidthKey = QStringLiteral("edgeDetection/searchWidth");
const QString SpacingKey = QStringLiteral("edgeDetection/spacing");
const QString ToleranceKey = QStringLiteral("edgeDetection/tolerance");
const QString MinSeparationKey = QStringLiteral("edgeDetection/minSeparation");
const QString ProfileCirclesKey = QStringLiteral("edgeDetection/showProfileCircles");

// The list order, which differs from the values.
constexpr EdgeKind KindOrder[] = {SidewalkEdge, RoadEdge, RoadShoulder, RailHead, Wires, MultipleEdges};

// A spin box that shows and returns metres with the given range, step and decimals.
QDoubleSpinBox* MetreBox(const QString& name, double minimum, double maximum, double step, int decimals,
                         QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setSuffix(QStringLiteral(" m"));
    return box;
}

QPushButton* Button(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

} // namespace

EdgeDetectionDock::EdgeDetectionDock(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("dock.edge-detection"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    // Every edit restarts the timer, so SettleParameters runs once, 400 ms after the last edit.
    m_ParameterTimer.setSingleShot(true);
    m_ParameterTimer.setInterval(400);
    connect(&m_ParameterTimer, &QTimer::timeout, this, &EdgeDetectionDock::SettleParameters);
    // BuildUi must come first, since LoadSettings and RetranslateUi read and fill its widgets.
    BuildUi();
    LoadSettings();
    RetranslateUi();
}

void EdgeDetectionDock::BuildUi()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    m_Form = new QFormLayout;

    m_Kind = new QComboBox(content);
    m_Kind->setObjectName(QStringLiteral("edge.type"));
    // Items carry the enum value as data, so every lookup goes through findData and is unaffected
    // by the list order.
    for (EdgeKind kind : KindOrder)
        m_Kind->addItem(QString(), int(kind));
    m_SearchWidth = MetreBox(QStringLiteral("edge.search-width"), 0.3, 10.0, 0.1, 2, content);
    // A spacing of 0 stands for automatic spacing; RetranslateUi gives it the special text "Auto".
    m_Spacing = MetreBox(QStringLiteral("edge.spacing"), 0.0, 5.0, 0.05, 2, content);
    m_Tolerance = MetreBox(QStringLiteral("edge.tolerance"), 0.0, 0.5, 0.005, 3, content);
    m_MinSeparation = new QSpinBox(content);
    m_MinSeparation->setObjectName(QStringLiteral("edge.min-separation"));
    m_MinSeparation->setRange(5, 100);
    m_MinSeparation->setValue(10);
    m_MinSeparation->setSuffix(QStringLiteral(" cm"));
    m_ProfileCircles = new QCheckBox(content);
    m_ProfileCircles->setObjectName(QStringLiteral("edge.show-profile-circles"));
    m_ProfileCircles->setChecked(true);

    // The labels get their texts in RetranslateUi.
    for (QWidget* field : {static_cast<QWidget*>(m_Kind), static_cast<QWidget*>(m_SearchWidth),
                           static_cast<QWidget*>(m_Spacing), static_cast<QWidget*>(m_Tolerance),
                           static_cast<QWidget*>(m_MinSeparation)})
        m_Form->addRow(new QLabel(content), field);
    // A row with one widget spans both columns of the form.
    m_Form->addRow(m_ProfileCircles);
    column->addLayout(m_Form);

    m_Progress = new QProgressBar(content);
    m_Progress->setObjectName(QStringLiteral("edge.progress"));
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    column->addWidget(m_Progress);
    m_Status = new QLabel(content);
    m_Status->setObjectName(QStringLiteral("edge.status"));
    m_Status->setWordWrap(true);
    column->addWidget(m_Status);

    auto* buttons = new QHBoxLayout;
    m_Start = Button(QStringLiteral("edge.start"), content);
    m_Pause = Button(QStringLiteral("edge.pause"), content);
    m_Cancel = Button(QStringLiteral("edge.cancel"), content);
    m_Accept = Button(QStringLiteral("edge.accept"), content);
    buttons->addWidget(m_Start);
    buttons->addWidget(m_Pause);
    buttons->addWidget(m_Cancel);
    buttons->addStretch();
    buttons->addWidget(m_Accept);
    column->addLayout(buttons);
    column->addStretch();
    setWidget(content);

    // These slots are connected before LoadSettings runs, so its setValue calls reach them;
    // m_Loading keeps those calls from saving or starting the timer.
    connect(m_Kind, &QComboBox::currentIndexChanged, this, &EdgeDetectionDock::OnKindChosen);
    for (QDoubleSpinBox* box : {m_SearchWidth, m_Spacing, m_Tolerance})
        connect(box, &QDoubleSpinBox::valueChanged, this, &EdgeDetectionDock::OnParameterEdited);
    connect(m_MinSeparation, &QSpinBox::valueChanged, this, &EdgeDetectionDock::OnParameterEdited);
    // SaveSettings does not write this key, so the checkbox saves and announces its state here, at
    // once, without the timer.
    connect(m_ProfileCircles, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_Loading)
            return;
        QSettings().setValue(ProfileCirclesKey, checked);
        emit ProfileCirclesVisibilityChanged(checked);
    });
    connect(m_Start, &QPushButton::clicked, this, &EdgeDetectionDock::OnStart);
    connect(m_Pause, &QPushButton::clicked, this, &EdgeDetectionDock::OnPauseOrContinue);
    // Cancel and Accept pass straight through; Start and Pause/Continue first check m_State.
    connect(m_Cancel, &QPushButton::clicked, this, &EdgeDetectionDock::CancelClicked);
    connect(m_Accept, &QPushButton::clicked, this, &EdgeDetectionDock::AcceptClicked);
}

void EdgeDetectionDock::RetranslateUi()
{
    setWindowTitle(tr("Edge Detection"));
    SetKindItemText(SidewalkEdge, tr("Sidewalk Edge"), tr("Top corner of a curb (5–35 cm step), on the sidewalk side."));
    SetKindItemText(RoadEdge, tr("Road Edge"), tr("Bottom corner of a curb (5–35 cm step), where the road meets it."));
    SetKindItemText(RoadShoulder, tr("Road Shoulder"),
                    tr("Edge of a road without a curb: a change of slope of 8° or more."));
    SetKindItemText(RailHead, tr("Rail Head"), tr("Top centre of one rail (a narrow 8–25 cm high peak)."));
    SetKindItemText(Wires, tr("Wires"),
                    tr("Every wire within the search radius of a guide drawn on or near the wires — one polyline "
                       "per wire, following the sag."));
    SetKindItemText(MultipleEdges, tr("Multiple Edges Detection"),
                    tr("Every step, slope change, narrow peak or surface end (with an upstand: its foot and its "
                       "top) within the search radius — one polyline per edge."));

    const std::pair<QWidget*, QString> labels[] = {
        {m_Kind, tr("Edge type:")},
        {m_SearchWidth, tr("Search radius:")},
        {m_Spacing, tr("Profile spacing:")},
        {m_Tolerance, tr("Simplify tolerance:")},
        {m_MinSeparation, tr("Minimum distance between edges:")},
    };
    for (const auto& [field, text] : labels) {
        if (auto* label = qobject_cast<QLabel*>(m_Form->labelForField(field)))
            label->setText(text);
    }
    m_Spacing->setSpecialValueText(tr("Auto"));
    m_SearchWidth->setToolTip(tr("How far each side of the guide polyline to look for the edge — the radius of the "
                                 "white circle shown at the profile being analysed."));
    m_Spacing->setToolTip(
        tr("Distance between transversal profiles. Auto follows the point density and the bends."));
    m_Tolerance->setToolTip(tr("Vertices closer than this to a straight line are removed from the result."));
    m_MinSeparation->setToolTip(
        tr("Edges closer together than this are treated as one line. The detection itself cannot separate edges "
           "closer than about 30 cm (steps), 50 cm (slope changes) or 15 cm (narrow peaks), so smaller values "
           "change nothing for those."));
    m_ProfileCircles->setText(tr("Show profile circles"));
    m_ProfileCircles->setToolTip(tr("Draw a circle at every analysed profile. The circles at the guide's ends and "
                                    "at the profile being analysed are always shown."));
    m_Start->setText(tr("Start"));
    m_Cancel->setText(tr("Cancel"));
    m_Accept->setText(tr("Accept"));
    // Reapplying the current state re-translates the Pause/Continue text and keeps the buttons as
    // they were.
    SetState(m_State, m_AnythingFound);
    // Only the idle hint is reset; in other states the status set from outside stays.
    if (m_State == Idle)
        SetStatusText(tr("Draw a guide polyline along the edge, then click it."));
}

void EdgeDetectionDock::SetKindItemText(EdgeKind kind, const QString& text, const QString& toolTip)
{
    const int index = m_Kind->findData(int(kind));
    // A kind missing from the list is skipped.
    if (index < 0)
        return;
    m_Kind->setItemText(index, text);
    m_Kind->setItemData(index, toolTip, Qt::ToolTipRole);
}

EdgeKind EdgeDetectionDock::CurrentKind() const
{
    return EdgeKind(m_Kind->currentData().toInt());
}

EdgeDetectionParams EdgeDetectionDock::Parameters() const
{
    EdgeDetectionParams params;
    params.kind = CurrentKind();
    params.searchWidth = m_SearchWidth->value();
    params.spacing = m_Spacing->value();
    params.tolerance = m_Tolerance->value();
    // The spin box counts centimetres: 10 becomes 0.1 m.
    params.minSeparation = m_MinSeparation->value() / 100.0;
    return params;
}

bool EdgeDetectionDock::ShowProfileCircles() const
{
    return m_ProfileCircles->isChecked();
}

void EdgeDetectionDock::LoadSettings()
{
    m_Loading = true;
    const QSettings settings;
    // A stored kind that is not in the list falls back to the first item.
    const int kindIndex = m_Kind->findData(settings.value(TypeKey, 0).toInt());
    m_Kind->setCurrentIndex(kindIndex >= 0 ? kindIndex : 0);
    // Also called directly because, when the index does not change, no signal reaches
    // OnKindChosen.
    UpdateSeparationRow();
    // A missing or zero width means none was saved, so the kind's default is used instead.
    const double searchWidth = settings.value(SearchWidthKey, 0.0).toDouble();
    if (searchWidth > 0.0)
        m_SearchWidth->setValue(searchWidth);
    else
        OnTypeChanged();
    m_Spacing->setValue(settings.value(SpacingKey, 0.0).toDouble());
    m_Tolerance->setValue(settings.value(ToleranceKey, 0.02).toDouble());
    // Stored metres back to centimetres: 0.1 becomes 10.
    m_MinSeparation->setValue(int(std::lround(settings.value(MinSeparationKey, 0.1).toDouble() * 100.0)));
    m_ProfileCircles->setChecked(settings.value(ProfileCirclesKey, true).toBool());
    m_Loading = false;
    // Runs again after loading, so the row matches the kind as it stands once all values are in.
    UpdateSeparationRow();
}

void EdgeDetectionDock::SaveSettings()
{
    QSettings settings;
    settings.setValue(TypeKey, int(CurrentKind()));
    settings.setValue(SearchWidthKey, m_SearchWidth->value());
    settings.setValue(SpacingKey, m_Spacing->value());
    settings.setValue(ToleranceKey, m_Tolerance->value());
    settings.setValue(MinSeparationKey, m_MinSeparation->value() / 100.0);
}

void EdgeDetectionDock::OnTypeChanged()
{
    EdgeDetectionParams params;
    params.kind = CurrentKind();
    // Only the kind is set, so EffectiveSearchWidth yields the kind's default. Called from outside
    // while m_Loading is false, this setValue starts the parameter timer like a typed edit.
    m_SearchWidth->setValue(params.EffectiveSearchWidth());
}

void EdgeDetectionDock::UpdateSeparationRow()
{
    // The separation field matters only when several edges are traced.
    m_Form->setRowVisible(m_MinSeparation, CurrentKind() == MultipleEdges);
}

void EdgeDetectionDock::OnKindChosen()
{
    UpdateSeparationRow();
    if (m_Loading)
        return;
    m_Loading = true; // the radius follows the kind without a timer of its own
    OnTypeChanged();
    m_Loading = false;
    // Pending typed edits are saved in this same settle, so the timer would only repeat it.
    m_ParameterTimer.stop();
    SaveSettings();
    emit ParametersChanged();
}

void EdgeDetectionDock::OnParameterEdited()
{
    if (!m_Loading)
        m_ParameterTimer.start();
}

void EdgeDetectionDock::SettleParameters()
{
    // Also reached from OnStart while the timer runs; stopping it keeps the same settle from
    // firing again later.
    m_ParameterTimer.stop();
    SaveSettings();
    emit ParametersChanged();
}

void EdgeDetectionDock::OnStart()
{
    // The button is already disabled outside Ready; this also blocks any other caller.
    if (m_State != Ready)
        return;
    // Pending edits are saved and announced before StartClicked, so the job starts with the values
    // on screen.
    if (m_ParameterTimer.isActive())
        SettleParameters();
    emit StartClicked();
}

void EdgeDetectionDock::OnPauseOrContinue()
{
    // One button serves both; in other states a click does nothing.
    if (m_State == Running)
        emit PauseClicked();
    else if (m_State == Paused)
        emit ContinueClicked();
}

void EdgeDetectionDock::SetState(State state, bool anythingFound)
{
    m_State = state;
    m_AnythingFound = anythingFound;
    m_Pause->setText(state == Paused ? tr("Continue") : tr("Pause"));
    m_Start->setEnabled(state == Ready);
    m_Pause->setEnabled(state == Running || state == Paused);
    m_Cancel->setEnabled(state != Idle);
    // Accept is allowed while paused, or once finished with something found.
    m_Accept->setEnabled(state == Paused || (state == Finished && anythingFound));
    m_Start->setDefault(state == Ready);
    // Return presses Start when ready and Accept in every other state.
    m_Accept->setDefault(state != Ready);
    // Other states keep the last progress value.
    if (state == Idle || state == Ready) {
        m_Progress->setRange(0, 100);
        m_Progress->setValue(0);
    }
}

void EdgeDetectionDock::SetStatusText(const QString& text)
{
    m_Status->setText(text);
}

QString EdgeDetectionDock::StatusText() const
{
    return m_Status->text();
}

void EdgeDetectionDock::SetProgress(std::uint64_t profilesDone, std::uint64_t profilesTotal,
                                    std::uint64_t foundProfiles, std::uint64_t bridgedProfiles,
                                    std::uint64_t sparseProfiles, double minDensity, double spacing,
                                    bool autoSpacing, const QString& message)
{
    // Integer rounding, half up, so that huge counts stay exact.
    const auto percent = [](std::uint64_t part, std::uint64_t whole) -> std::uint64_t {
        // Half-up rounding: percent(1, 3) = 203 / 6 = 33, percent(1, 200) = 400 / 400 = 1, and a
        // zero whole gives 0, as when no profile is done yet.
        return whole == 0 ? 0 : (part * 200 + whole) / (2 * whole);
    };
    m_Progress->setRange(0, 100);
    m_Progress->setValue(int(percent(profilesDone, profilesTotal)));
    // A non-empty message replaces the whole status text; the bar is still updated.
    if (!message.isEmpty()) {
        SetStatusText(message);
        return;
    }
    QStringList lines;
    lines << tr("Profiles: %1 / %2 — edge found in %3 %, bridged %4")
                 .arg(profilesDone)
                 .arg(profilesTotal)
                 .arg(percent(foundProfiles, profilesDone))
                 .arg(bridgedProfiles);
    // The spacing line appears only once a positive spacing is known.
    if (spacing > 0.0) {
        lines << (autoSpacing ? tr("Profile spacing: every %1 m (Auto; closer on bends)")
                              : tr("Profile spacing: every %1 m (closer on bends)"))
                     .arg(spacing, 0, 'f', 2);
    }
    if (sparseProfiles != 0) {
        lines << tr("%1 profiles too sparse (this edge type needs at least %2 points/m²).")
                     .arg(sparseProfiles)
                     .arg(minDensity, 0, 'f', 0);
    }
    // Only while running does the status warn that the line's end may still change.
    if (m_State == Running)
        lines << tr("Processing — the end of the line may still adjust.");
    SetStatusText(lines.join(QLatin1Char('\n')));
}

void EdgeDetectionDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // Closed is emitted only if the close was accepted after the base handling.
    if (event->isAccepted())
        emit Closed();
}

void EdgeDetectionDock::changeEvent(QEvent* event)
{
    // Texts are refreshed for the new language before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDockWidget::changeEvent(event);
}

} // namespace korvane
