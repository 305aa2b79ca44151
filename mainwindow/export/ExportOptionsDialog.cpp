/*
 * Builds every control once in the constructor, then keeps the OK button, the warning, the "Export
 * all layers" box, the hidden-layer note and the layer rows consistent through toggle handlers
 * that end in Validate. Layers come either from the hidden set passed in (hidden codes excluded
 * unless "Include the hidden layers" is checked) or from one checkbox per catalog row. The "only
 * used" filter calls its function lazily, once per dialog. Without `showModeAndKinds` the mode and
 * kind pointers stay null, and Options then reports split as false and every kind as selected.
 */
#include "mainwindow/export/ExportOptionsDialog.h"

#include "resources/IconRegistry.h"
#include "dialogs/UserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kSectionIndent = 16;
constexpr int kSwatchSize = 16;
constexpr int kLayerListMinimumHeight = 140;
// The note names this many hidden layers and counts the rest.
constexpr int kNamedHiddenLayers = 6;

} // namespace

// Copies the catalog and the hidden set, so the caller's containers may change or go away while
// the dialog is open.
ExportOptionsDialog::ExportOptionsDialog(QWidget* parent, const std::vector<LayerDefinition>& catalog,
                                         const std::set<int>& hiddenLayers, bool showModeAndKinds,
                                         const QString& title, UsedLayersFunction usedLayers)
    : QDialog(parent)
    , m_Catalog(catalog)
    , m_Hidden(hiddenLayers)
    , m_UsedLayersFunction(std::move(usedLayers))
{
    setObjectName(QStringLiteral("export-shape.dialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // Starts as the dialog's own layout, so without mode and kinds the layer controls sit directly
    // in the dialog; with them it is replaced by the foldable section's layout below.
    QVBoxLayout* layerLayout = layout;

    if (showModeAndKinds) {
        layout->addWidget(new QLabel(tr("Choose how to export:"), this));
        m_SingleFile = new QRadioButton(tr("Single file (all geometry in one shapefile)"), this);
        m_SingleFile->setObjectName(QStringLiteral("export-shape.single-file"));
        m_SplitFiles = new QRadioButton(tr("Separate files per geometry type (points, polylines, polygons)"), this);
        m_SplitFiles->setObjectName(QStringLiteral("export-shape.split-files"));
        // Split is the default; when these buttons are not built, Options reports split as false
        // because m_SplitFiles stays null.
        m_SplitFiles->setChecked(true);
        layout->addWidget(m_SingleFile);
        layout->addWidget(m_SplitFiles);

        layout->addWidget(new QLabel(tr("Geometry to export:"), this));
        auto* kindRow = new QHBoxLayout;
        // Indices 0, 1 and 2 must match the points, polylines, polygons order of
        // ExportOptions::kinds, which Options copies index by index.
        m_KindBoxes[0] = AddKindBox(kindRow, tr("Points"), "export-shape.kind-points");
        m_KindBoxes[1] = AddKindBox(kindRow, tr("Polylines"), "export-shape.kind-polylines");
        m_KindBoxes[2] = AddKindBox(kindRow, tr("Polygons"), "export-shape.kind-polygons");
        kindRow->addStretch();
        layout->addLayout(kindRow);

        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);

        m_LayersToggle = new QToolButton(this);
        m_LayersToggle->setObjectName(QStringLiteral("export-shape.layers-toggle"));
        m_LayersToggle->setCheckable(true);
        m_LayersToggle->setAutoRaise(true);
        m_LayersToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_LayersToggle->setArrowType(Qt::RightArrow);
        layout->addWidget(m_LayersToggle);

        m_LayerSection = new QWidget(this);
        layerLayout = new QVBoxLayout(m_LayerSection);
        layerLayout->setContentsMargins(kSectionIndent, 0, 0, 0);
        // The section starts folded, matching the toggle's right arrow; SetLayerSectionExpanded
        // keeps arrow and visibility in step.
        m_LayerSection->hide();
        layout->addWidget(m_LayerSection);
        connect(m_LayersToggle, &QToolButton::toggled, this, &ExportOptionsDialog::SetLayerSectionExpanded);
    }

    QWidget* layerParent = m_LayerSection ? m_LayerSection : this;
    m_ExportVisible = new QCheckBox(tr("Export Visible Layers (use the left-panel visibility)"), layerParent);
    m_ExportVisible->setObjectName(QStringLiteral("export-shape.export-visible-layers"));
    m_ExportVisible->setChecked(true);
    layerLayout->addWidget(m_ExportVisible);
    // The box exists only when a function was given; Counts treats a missing box as "every layer
    // counts".
    if (m_UsedLayersFunction) {
        m_OnlyUsed = new QCheckBox(tr("Only used layers (layers with at least one geometry)"), layerParent);
        m_OnlyUsed->setObjectName(QStringLiteral("export-shape.only-used-layers"));
        layerLayout->addWidget(m_OnlyUsed);
    }

    m_LayersPanel = new QWidget(layerParent);
    auto* panelLayout = new QVBoxLayout(m_LayersPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(new QLabel(tr("Layers to export:"), m_LayersPanel));
    m_AllLayers = new QCheckBox(tr("Export all layers"), m_LayersPanel);
    m_AllLayers->setObjectName(QStringLiteral("export-shape.export-all-layers"));
    panelLayout->addWidget(m_AllLayers);
    auto* scroll = new QScrollArea(m_LayersPanel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(kLayerListMinimumHeight);
    auto* rows = new QWidget(scroll);
    BuildLayerRows(rows);
    scroll->setWidget(rows);
    panelLayout->addWidget(scroll);
    layerLayout->addWidget(m_LayersPanel);
    // Disabled because "Export Visible Layers" starts checked and its handler, connected later,
    // has not run for that initial state.
    m_LayersPanel->setEnabled(false);

    // Outside the folded layer section, so that nobody exports without
    // being told that hidden layers stay out.
    m_HiddenNote = new QLabel(this);
    m_HiddenNote->setObjectName(QStringLiteral("export-shape.hidden-layers-note"));
    m_HiddenNote->setWordWrap(true);
    layout->addWidget(m_HiddenNote);
    m_IncludeHidden = new QCheckBox(tr("Include the hidden layers"), this);
    m_IncludeHidden->setObjectName(QStringLiteral("export-shape.include-hidden-layers"));
    layout->addWidget(m_IncludeHidden);

    m_Warning = new QLabel(tr("No layers selected — nothing to export."), this);
    m_Warning->setStyleSheet(QStringLiteral("color: #d33;"));
    m_Warning->hide();
    layout->addWidget(m_Warning);
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_Buttons);

    for (QCheckBox* box : m_KindBoxes) {
        if (box)
            connect(box, &QCheckBox::toggled, this, &ExportOptionsDialog::Validate);
    }
    // m_BulkChange stops each row's toggled handler from rewriting this box mid-loop through
    // SyncAllLayersCheckBox; rows that do not count under the used-layers filter keep their state,
    // and Validate runs once at the end.
    connect(m_AllLayers, &QCheckBox::toggled, this, [this](bool checked) {
        m_BulkChange = true;
        for (auto it = m_RowBoxes.cbegin(); it != m_RowBoxes.cend(); ++it) {
            if (Counts(it.key()) && it.value()->isChecked() != checked)
                it.value()->setChecked(checked);
        }
        m_BulkChange = false;
        Validate();
    });
    connect(m_ExportVisible, &QCheckBox::toggled, this, [this](bool visibleOnly) {
        m_LayersPanel->setEnabled(!visibleOnly);
        UpdateHiddenNote();
        Validate();
        UpdateLayerScopeLabel();
    });
    connect(m_IncludeHidden, &QCheckBox::toggled, this, &ExportOptionsDialog::Validate);
    if (m_OnlyUsed)
        connect(m_OnlyUsed, &QCheckBox::toggled, this, &ExportOptionsDialog::FilterUsedLayers);

    // Initial states were set before the signals were connected, so the derived labels, note,
    // "all" box and OK button are brought in line here by hand.
    UpdateLayerScopeLabel();
    UpdateHiddenNote();
    SyncAllLayersCheckBox();
    Validate();
}

QCheckBox* ExportOptionsDialog::AddKindBox(QLayout* row, const QString& text, const char* objectName)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(true);
    row->addWidget(box);
    return box;
}

void ExportOptionsDialog::BuildLayerRows(QWidget* container)
{
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    for (const LayerDefinition& layer : m_Catalog) {
        auto* row = new QWidget(container);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        auto* box = new QCheckBox(row);
        // A row starts checked unless hidden, so switching to a custom selection begins from the
        // visible set.
        box->setChecked(!m_Hidden.contains(layer.code));
        auto* swatch = new QLabel(row);
        swatch->setFixedSize(kSwatchSize, kSwatchSize);
        swatch->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid #888;").arg(layer.color.name()));
        rowLayout->addWidget(box);
        rowLayout->addWidget(swatch);
        rowLayout->addWidget(new QLabel(QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name), row));
        rowLayout->addStretch();
        layout->addWidget(row);
        // Keyed by layer code; QHash::insert replaces, so a code repeated in the catalog keeps
        // only its last row in both maps.
        m_RowBoxes.insert(layer.code, box);
        m_Rows.insert(layer.code, row);
        connect(box, &QCheckBox::toggled, this, [this] {
            SyncAllLayersCheckBox();
            Validate();
        });
    }
    layout->addStretch();
}

bool ExportOptionsDialog::Counts(int code) const
{
    // True when there is no used-layers box, when it is unchecked, or when the code is in the
    // computed used set.
    return !m_OnlyUsed || !m_OnlyUsed->isChecked() || m_UsedLayers.contains(code);
}

void ExportOptionsDialog::Validate()
{
    // With no kind boxes, kindsOk starts true and the kinds never block OK; with boxes it starts
    // false and needs at least one checked.
    bool kindsOk = !m_KindBoxes[0];
    for (QCheckBox* box : m_KindBoxes)
        kindsOk = kindsOk || (box && box->isChecked());
    bool layersOk = false;
    // In visible mode the row boxes are ignored: one catalog layer that counts and is either not
    // hidden or allowed by "Include the hidden layers" is enough.
    if (m_ExportVisible->isChecked()) {
        const bool withHidden = m_IncludeHidden->isChecked();
        for (const LayerDefinition& layer : m_Catalog)
            layersOk = layersOk || (Counts(layer.code) && (withHidden || !m_Hidden.contains(layer.code)));
    } else {
        for (auto it = m_RowBoxes.cbegin(); it != m_RowBoxes.cend(); ++it)
            layersOk = layersOk || (Counts(it.key()) && it.value()->isChecked());
    }
    const bool ok = kindsOk && layersOk;
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    // When both checks fail the layers message is shown, since the kinds message is chosen only
    // when kindsOk is false.
    m_Warning->setText(kindsOk ? tr("No layers selected — nothing to export.")
                               : tr("No geometry type selected — nothing to export."));
    m_Warning->setVisible(!ok);
}

void ExportOptionsDialog::SyncAllLayersCheckBox()
{
    if (m_BulkChange)
        return;
    bool all = true;
    for (auto it = m_RowBoxes.cbegin(); it != m_RowBoxes.cend(); ++it)
        all = all && (!Counts(it.key()) || it.value()->isChecked());
    // Blocked so that setting the box does not fire its toggled handler, which would check or
    // uncheck every row.
    const QSignalBlocker blocker(m_AllLayers);
    m_AllLayers->setChecked(all);
}

void ExportOptionsDialog::FilterUsedLayers(bool onlyUsed)
{
    // m_UsedLayersComputed makes unchecking and rechecking reuse the first result; the function
    // runs on the GUI thread under a wait cursor.
    if (onlyUsed && !m_UsedLayersComputed) {
        QApplication::setOverrideCursor(IconRegistry::WaitCursor());
        m_UsedLayers = m_UsedLayersFunction();
        m_UsedLayersComputed = true;
        QApplication::restoreOverrideCursor();
    }
    for (auto it = m_Rows.cbegin(); it != m_Rows.cend(); ++it)
        it.value()->setVisible(!onlyUsed || m_UsedLayers.contains(it.key()));
    UpdateHiddenNote();
    SyncAllLayersCheckBox();
    Validate();
}

void ExportOptionsDialog::UpdateHiddenNote()
{
    QStringList names;
    for (const LayerDefinition& layer : m_Catalog) {
        if (m_Hidden.contains(layer.code) && Counts(layer.code))
            names << QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name);
    }
    // A custom selection shows each layer's own box instead.
    const bool shown = m_ExportVisible->isChecked() && !names.isEmpty();
    m_HiddenNote->setVisible(shown);
    m_IncludeHidden->setVisible(shown);
    if (!shown)
        return;
    // With eight hidden layers, the first six are joined and the text reads "... and 2 more".
    QString listed = names.mid(0, kNamedHiddenLayers).join(QStringLiteral(", "));
    if (names.size() > kNamedHiddenLayers)
        listed = tr("%1 and %2 more").arg(listed).arg(names.size() - kNamedHiddenLayers);
    m_HiddenNote->setText(tr("Layers hidden in the left panel are left out: %1.").arg(listed));
}

void ExportOptionsDialog::UpdateLayerScopeLabel()
{
    if (!m_LayersToggle)
        return;
    m_LayersToggle->setText(m_ExportVisible->isChecked() ? tr("Layers: visible in the left panel")
                                                         : tr("Layers: custom selection"));
}

void ExportOptionsDialog::SetLayerSectionExpanded(bool expanded)
{
    m_LayersToggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_LayerSection->setVisible(expanded);
    // Resizes the dialog to its contents so folding the section shrinks it again.
    adjustSize();
}

ExportOptions ExportOptionsDialog::Options() const
{
    ExportOptions options;
    options.accepted = result() == QDialog::Accepted;
    options.split = m_SplitFiles && m_SplitFiles->isChecked();
    for (int kind = 0; kind < 3; ++kind)
        options.kinds[kind] = !m_KindBoxes[kind] || m_KindBoxes[kind]->isChecked();
    // Visible mode excludes each hidden code, filtered or not; custom mode excludes each unchecked
    // row, whether or not the row is currently shown.
    if (m_ExportVisible->isChecked()) {
        if (!m_IncludeHidden->isChecked())
            options.excludedLayers.insert(m_Hidden.begin(), m_Hidden.end());
    } else {
        for (auto it = m_RowBoxes.cbegin(); it != m_RowBoxes.cend(); ++it) {
            if (!it.value()->isChecked())
                options.excludedLayers.insert(it.key());
        }
    }
    return options;
}

ExportOptions AskExportOptions(UserPrompts& prompts, QWidget* parent, const std::vector<LayerDefinition>& catalog,
                               const std::set<int>& hiddenLayers, bool showModeAndKinds, const QString& title,
                               UsedLayersFunction usedLayers)
{
    ExportOptionsDialog dialog(parent, catalog, hiddenLayers, showModeAndKinds, title, std::move(usedLayers));
    const int code = prompts.Exec(dialog);
    ExportOptions options = dialog.Options();
    // The code returned through the prompts decides, replacing what Options read from result().
    options.accepted = code == QDialog::Accepted;
    return options;
}

} // namespace korvane
