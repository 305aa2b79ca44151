/*
 * Builds the status bar as one container widget with a horizontal layout, then hands its fields to
 * StatusBarFit, which decides what gives way when the bar is narrow. The other MainWindow methods
 * here push state held in d into those widgets: the application mode, whether stereo lacks a
 * trackball, the project's layer catalog with its current and hidden layers, mouse coordinates,
 * the snap radius and the unsaved count. They also forward LOD statistics and the point budget to
 * the control panel, the loaded clouds and the viewer, and send toasts to the log and the
 * viewport. Several of these methods return early while their widgets or collaborators are still
 * null.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"
#include "mainwindow/statusbar/ElidingLabel.h"
#include "mainwindow/statusbar/StatusBarFit.h"

#include "core/ActionIds.h"
#include "core/LayerKindFilter.h"
#include "core/LodStatistics.h"
#include "core/logging/LogStream.h"
#include "panels/ControlPanel.h"
#include "sessions/SemanticHooks.h"
#include "project/ProjectDocument.h"
#include "viewport/InputDeviceRoleStore.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QStatusBar>

namespace korvane {

namespace {

// Bold and one step larger than the widget's own font.
void Emphasise(QWidget* widget)
{
    QFont font = widget->font();
    font.setWeight(QFont::Bold);
    // A font set in pixels reports a point size of -1, so it grows by 2 px instead of one point.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 1);
    else
        font.setPixelSize(font.pixelSize() + 2);
    widget->setFont(font);
}

// Gives a label the indicator alignment and emphasis, adds it to the layout and returns it, so the
// caller can store it in the same expression.
QLabel* AddIndicator(QLabel* label, QHBoxLayout* layout)
{
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Emphasise(label);
    layout->addWidget(label);
    return label;
}

} // namespace

void MainWindow::SetupStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("statusbar.container"));
    auto* layout = new QHBoxLayout(bar);
    // No top, right or bottom margin. The 6 px on the left keeps the first indicator off the bar's
    // edge.
    layout->setContentsMargins(6, 0, 0, 0);
    layout->setSpacing(8);

    // The mode label must exist before SyncModeLabel runs, because that method returns early while
    // d->modeLabel is null.
    d->modeLabel = AddIndicator(new QLabel(bar), layout);
    d->modeLabel->setMinimumWidth(70);
    SyncModeLabel();
    // StatusBarFit skips the stretches between groups when it sums widths, so they only take
    // whatever room is left over.
    layout->addStretch(1);

    // AddIndicator returns a QLabel*. The cast gets back the ElidingLabel type the object was
    // created with.
    d->armedToolLabel = static_cast<ElidingLabel*>(AddIndicator(new ElidingLabel(bar), layout));
    layout->addStretch(1);
    d->snapLabel = static_cast<ElidingLabel*>(AddIndicator(new ElidingLabel(bar), layout));
    // This label stays hidden until SyncTrackballLabel finds stereo on with no trackball assigned.
    d->trackballLabel = new QLabel(bar);
    d->trackballLabel->setStyleSheet(QStringLiteral("QLabel { color: #f4a300; }"));
    Emphasise(d->trackballLabel);
    d->trackballLabel->hide();
    layout->addWidget(d->trackballLabel);
    layout->addStretch(1);

    d->snapRadiusCaption = new QLabel(bar);
    d->snapRadiusCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The caption text is passed as untranslated source (QT_TRANSLATE_NOOP only marks it),
    // together with a setter lambda that writes a text into this caption.
    d->actions.SetText(d->snapRadiusCaption, QT_TRANSLATE_NOOP("korvane::MainWindow", "Snap radius:"),
                       [label = d->snapRadiusCaption](const QString& text) { label->setText(text); });
    layout->addWidget(d->snapRadiusCaption);
    d->snapRadiusSlider = new QSlider(Qt::Horizontal, bar);
    d->snapRadiusSlider->setObjectName(QStringLiteral("statusbar.snap-radius"));
    // The radius is in pixels, as ShowSnapRadius labels it. Arrow keys move it by 1 and page steps
    // by 8.
    d->snapRadiusSlider->setRange(4, 64);
    d->snapRadiusSlider->setSingleStep(1);
    d->snapRadiusSlider->setPageStep(8);
    d->snapRadiusSlider->setMinimumWidth(60);
    // StatusBarFit records this 130 px maximum when it is built, and restores it whenever its plan
    // needs no narrowing.
    d->snapRadiusSlider->setMaximumWidth(130);
    layout->addWidget(d->snapRadiusSlider);
    d->snapRadiusValue = new QLabel(bar);
    // The 48 px minimum keeps the bar from shifting as the number of digits changes. StatusBarFit
    // lists this label as padded and drops the minimum to 0 while it narrows.
    d->snapRadiusValue->setMinimumWidth(48);
    d->snapRadiusValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(d->snapRadiusValue);

    d->orthoBox = new QCheckBox(bar);
    d->actions.SetText(d->orthoBox, QT_TRANSLATE_NOOP("korvane::MainWindow", "Ortho"),
                       [box = d->orthoBox](const QString& text) { box->setText(text); });
    d->orthoBox->setObjectName(QStringLiteral("statusbar.ortho"));
    layout->addWidget(d->orthoBox);
    d->zControlBox = new QCheckBox(bar);
    d->actions.SetText(d->zControlBox, QT_TRANSLATE_NOOP("korvane::MainWindow", "Z Control"),
                       [box = d->zControlBox](const QString& text) { box->setText(text); });
    d->zControlBox->setObjectName(QStringLiteral("statusbar.z-control"));
    // The box starts disabled. While it stays disabled, StatusBarFit's plan may hide it to free
    // room.
    d->zControlBox->setEnabled(false);
    d->actions.SetText(
        d->zControlBox,
        QT_TRANSLATE_NOOP("korvane::MainWindow",
                          "Stereo depth source (shortcut: Z).\n\nChecked — the trackball drives the 3D cursor's Z.\n"
                          "Unchecked — the cursor snaps to Terrain and LAS automatically, as it does in mono.\n\n"
                          "Available in Stereo mode only; resets to unchecked each time Stereo is entered."),
        [box = d->zControlBox](const QString& text) { box->setToolTip(text); });
    layout->addWidget(d->zControlBox);
    layout->addStretch(1);

    // Without a control panel, the value label stays empty until something calls ShowSnapRadius.
    if (d->controlPanel)
        ShowSnapRadius(d->controlPanel->GetSnapRadiusPx());

    // Red, as a failed save left it: the count goes once the features are
    // in their shapefiles.
    d->unsavedLabel = new QLabel(bar);
    d->unsavedLabel->setObjectName(QStringLiteral("statusbar.unsaved-features"));
    d->unsavedLabel->setStyleSheet(QStringLiteral("QLabel { color: #d03030; }"));
    Emphasise(d->unsavedLabel);
    // The label stays hidden until StatusBarFit::ShowUnsavedCount gets a count above zero.
    d->unsavedLabel->hide();
    layout->addWidget(d->unsavedLabel);

    d->layerCombo = new QComboBox(bar);
    d->layerCombo->setObjectName(QStringLiteral("statusbar.layer-combo"));
    d->layerCombo->setMinimumWidth(110);
    // As with the slider, StatusBarFit records this 260 px maximum and restores it when the bar
    // has room.
    d->layerCombo->setMaximumWidth(260);
    // PopulateLayerCombo shows the combo only when the project's layer catalog has at least one
    // layer.
    d->layerCombo->hide();
    layout->addWidget(d->layerCombo);
    layout->addStretch(1);

    d->coordinatesLabel = new QLabel(bar);
    d->coordinatesLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d->coordinatesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is fixed to the widest expected reading in the fixed-pitch font, plus 32 px, so
    // moving the mouse never resizes the bar. Of that extra, 24 px becomes the right contents
    // margin set below.
    d->coordinatesLabel->setFixedWidth(
        d->coordinatesLabel->fontMetrics().horizontalAdvance(
            QStringLiteral("X=-99999999.999  Y=-99999999.999  Z=-99999.999 (terrain)"))
        + 32);
    d->coordinatesLabel->setContentsMargins(0, 0, 24, 0);

    d->goToButton = new QPushButton(bar);
    d->goToButton->setObjectName(QStringLiteral("statusbar.goto"));
    d->actions.SetText(d->goToButton, QT_TRANSLATE_NOOP("korvane::MainWindow", "GoTo"),
                       [button = d->goToButton](const QString& text) { button->setText(text); });
    d->actions.SetText(d->goToButton,
                       QT_TRANSLATE_NOOP("korvane::MainWindow", "Move the camera to a typed X / Y / Z location"),
                       [button = d->goToButton](const QString& text) { button->setToolTip(text); });
    connect(d->goToButton, &QPushButton::clicked, this, &MainWindow::ShowGoToDialog);
    layout->addWidget(d->goToButton);
    layout->addStretch(1);
    // Added after the last stretch, so the coordinates sit at the bar's right edge.
    layout->addWidget(d->coordinatesLabel);

    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->addWidget(bar, 1);
    // StatusBarFit is built last because its constructor records the narrowable maxima, the padded
    // minima and the layout spacing as they stand now. The slider, combo and button are
    // narrowable; the mode label and radius value are padded.
    d->statusBarFit = new StatusBarFit({bar,
                                        {d->snapRadiusSlider, d->layerCombo, d->goToButton},
                                        {d->modeLabel, d->snapRadiusValue},
                                        d->snapRadiusCaption,
                                        d->unsavedLabel,
                                        d->zControlBox},
                                       this);
}

void MainWindow::ShowUnsavedFeatures()
{
    // The window title is updated even before the status bar exists; only the count needs
    // StatusBarFit.
    UpdateWindowTitle();
    if (!d->statusBarFit)
        return;
    // With no open project the count passed is 0, which hides the label whatever edits are still
    // pending.
    d->statusBarFit->ShowUnsavedCount(d->project->IsOpen() ? d->pendingEdits.RecordCount() : 0);
}

void MainWindow::ShowSnapRadius(int px)
{
    // The blocker keeps slots connected to the slider from running, so showing a radius is not
    // taken as a new user setting.
    const QSignalBlocker blocker(d->snapRadiusSlider);
    d->snapRadiusSlider->setValue(px);
    d->snapRadiusValue->setText(tr("%1 px").arg(px));
}

void MainWindow::SyncModeLabel()
{
    if (!d->modeLabel)
        return;
    ShowModeLabelText();
    // Mode 1 counts as editing; any other value shows View.
    const bool editing = d->applicationMode == 1;
    d->modeLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(editing ? QStringLiteral("#D03030") : QStringLiteral("#D0A000")));
    // The mode is reported on every call, even when it has not changed.
    RecordingEvents().ModeChanged(editing ? QStringLiteral("edit") : QStringLiteral("view"));
}

void MainWindow::ShowModeLabelText()
{
    if (d->modeLabel)
        d->modeLabel->setText(d->applicationMode == 1 ? tr("Edit") : tr("View"));
}

void MainWindow::SyncTrackballLabel()
{
    if (!d->trackballLabel)
        return;
    // A missing device-role store counts the same as having no trackball assigned.
    const bool trackballAssigned =
        d->deviceRoles && !d->deviceRoles->DeviceIdForRole(TrackballRole).isEmpty();
    // The warning shows only in stereo without a trackball. Leaving stereo, or assigning one,
    // hides it.
    if (d->stereoModeOn && !trackballAssigned) {
        d->trackballLabel->setText(tr("Trackball: (None) — assign one in Settings → Controls to control Z"));
        d->trackballLabel->show();
    } else {
        d->trackballLabel->hide();
    }
}

void MainWindow::PopulateLayerCombo()
{
    if (!d->project || !d->layerCombo)
        return;
    const LayerTable& catalog = d->project->LayerCatalog();
    // The control panel hears of the catalog before the combo is rebuilt.
    if (d->controlPanel)
        d->controlPanel->OnLayerCatalogChanged(&catalog);

    // Blocks the combo's signals, so clearing and refilling it fires no index-change slots.
    const QSignalBlocker blocker(d->layerCombo);
    d->layerCombo->clear();
    for (const LayerDefinition& layer : catalog.Layers()) {
        QPixmap swatch(12, 12);
        swatch.fill(layer.color);
        // Each item reads "code — name" beside a 12×12 swatch of the layer colour, and stores the
        // code as its data. The type mask goes in UserRole + 1 for ApplyLayerComboKindMask.
        d->layerCombo->addItem(QIcon(swatch), QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name), layer.code);
        d->layerCombo->setItemData(d->layerCombo->count() - 1, layer.typeMask, Qt::UserRole + 1);
    }
    d->layerCombo->setVisible(!catalog.IsEmpty());
    if (!catalog.IsEmpty()) {
        int code = d->project->CurrentLayerCode();
        // A negative or unknown current code falls back to the first layer, and the project is
        // updated to match. For example, a stored code 7 with catalog codes 2 and 5 becomes 2.
        if (code < 0 || !catalog.FindByCode(code)) {
            code = catalog.Layers().front().code;
            d->project->SetCurrentLayerCode(code);
        }
        if (d->controlPanel)
            d->controlPanel->SetCurrentLayer(code);
        d->layerCombo->setCurrentIndex(d->layerCombo->findData(code));
        if (d->viewer)
            d->viewer->GlWidget()->SetDrawingColor(catalog.FindByCode(code)->color);
    }
    // The new items start enabled; the armed tool's kinds still rule them.
    ApplyLayerComboKindMask();
    // Hidden layers are applied after the combo is filled. The viewport takes them as an
    // unordered_set copy of the project's ordered set.
    const std::set<int>& hidden = d->project->HiddenLayers();
    if (d->controlPanel)
        d->controlPanel->SetLayersHidden(hidden);
    if (d->viewer)
        d->viewer->GlWidget()->SetHiddenLayers(std::unordered_set<int>(hidden.begin(), hidden.end()));
}

void MainWindow::ApplyLayerComboKindMask()
{
    // A QComboBox model is a QStandardItemModel unless it has been replaced. Any other model
    // leaves every item as it is.
    auto* model = d->layerCombo ? qobject_cast<QStandardItemModel*>(d->layerCombo->model()) : nullptr;
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row);
        const bool fits = LayerFitsKindFilter(item->data(Qt::UserRole + 1).toUInt(), d->tools.drawKindFilter);
        constexpr Qt::ItemFlags usable = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Items outside the armed tool's kind filter lose both the enabled and selectable flags,
        // so they grey out. Items that fit get both back, so a later, wider filter re-enables
        // them.
        item->setFlags(fits ? item->flags() | usable : item->flags() & ~usable);
    }
}

void MainWindow::OnMouseWorldCoordinates(double x, double y, double z, const QString& zSource)
{
    // Every axis shows three decimals. For example, x 12.5 with zSource "terrain" gives "X=12.500
    // … (terrain)"; an empty zSource adds no suffix.
    QString text = tr("X=%1  Y=%2  Z=%3").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(z, 0, 'f', 3);
    if (!zSource.isEmpty())
        text += QStringLiteral(" (%1)").arg(zSource);
    d->coordinatesLabel->setText(text);
}

void MainWindow::OnMouseWorldCoordinatesCleared()
{
    d->coordinatesLabel->clear();
}

void MainWindow::OnLodStatisticsGLUpdated(const LodStatisticsGL& stats)
{
    if (d->controlPanel)
        d->controlPanel->UpdateLodStatistics(stats.nodes, stats.gpuPoints, stats.budgetPercent);
}

void MainWindow::OnPointBudgetChanged(int budgetInMillions)
{
    // The budget arrives in millions; for example, 5 becomes 5000000 points. Every loaded cloud
    // that has a LOD structure, and the viewer, get the same figure.
    const int budget = budgetInMillions * 1000000;
    for (const auto& cloud : d->loadedClouds) {
        if (cloud->lod)
            cloud->lod->SetPointBudget(budget);
    }
    if (d->viewer)
        d->viewer->SetPointBudget(budget);
}

void MainWindow::SetLodControlsAvailable(bool available)
{
    if (d->controlPanel)
        d->controlPanel->SetLodControlsAvailable(available);
    // Both wait for their dialogs and the viewport; until then they stay off.
    if (QAction* appearance = d->actions.Action(ids::Appearance); appearance && !d->actions.Waits(appearance))
        appearance->setEnabled(available);
    if (QAction* boxes = d->actions.Action(ids::OctreeBoxes)) {
        // Turning LOD controls off always unchecks the octree boxes, even when Waits leaves their
        // enabled state alone.
        if (!available)
            boxes->setChecked(false);
        if (!d->actions.Waits(boxes))
            boxes->setEnabled(available);
    }
}

void MainWindow::ShowToastError(const QString& text)
{
    // ShowToastError passes kind 0, ShowToastInfo kind 1 and ShowToastSuccess kind 2.
    ShowToast(0, text);
}

void MainWindow::ShowToastInfo(const QString& text)
{
    ShowToast(1, text);
}

void MainWindow::ShowToastSuccess(const QString& text)
{
    ShowToast(2, text);
}

void MainWindow::ShowToast(int kind, const QString& text)
{
    // Every toast is logged first, whether or not a viewer exists to draw it.
    logging::LogInfoText(QStringLiteral("Message: %1").arg(text));
    // The viewport draws the message in the colour of its kind; without it
    // the message is only logged.
    if (d->viewer)
        d->viewer->GlWidget()->ShowViewportMessage(text, kind);
}

} // namespace korvane
