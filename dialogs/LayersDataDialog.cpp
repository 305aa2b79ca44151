/*
 * Edits the open project's layer catalog as a table. Each row holds a code, a colour swatch, an
 * editable name, a type-mask combo and a delete button. Every edit goes straight to the
 * ProjectDocument, and the document's LayerCatalogChanged signal, queued, rebuilds the whole table
 * from the catalog, so the table mirrors the document instead of keeping its own copy.
 * m_Refreshing and a signal blocker stop the rebuild from writing back. Colour, confirmation, file
 * and message prompts go through one UserPrompts object.
 */
#include "dialogs/LayersDataDialog.h"

#include "dialogs/AddLayerDialog.h"
#include "dialogs/LayersExport.h"
#include "dialogs/UserPrompts.h"
#include "project/ProjectDocument.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {
namespace {

// Set on swatches and type combos. The event filter is installed only on swatches and reads this
// property to learn which layer's colour to edit.
const char* const kLayerCodeProperty = "korvane.layerCode";

// Order matches the header labels set in the constructor.
enum Column { CodeColumn, ColorColumn, NameColumn, TypeColumn, ActionsColumn };

// A centred holder for a cell widget.
QWidget* CellHolder(QWidget* content, QWidget* parent)
{
    // The content is reparented into the holder, and the table takes over the holder once it is
    // set as a cell widget.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setAlignment(Qt::AlignCenter);
    content->setParent(holder);
    layout->addWidget(content);
    return holder;
}

} // namespace

// usedCodes is a snapshot of codes that have geometry; it is not updated while the dialog is open.
LayersDataDialog::LayersDataDialog(ProjectDocument* document, std::unordered_set<int> usedCodes, QWidget* parent)
    : QDialog(parent)
    , m_Document(document)
    , m_Table(new QTableWidget(0, 5, this))
    , m_UsedCodes(std::move(usedCodes))
    , m_Prompts(&UserPrompts::Default())
{
    setWindowTitle(tr("Layers Data"));
    setMinimumSize(640, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setFixedWidth(28);
    add->setToolTip(tr("Add a new layer"));
    connect(add, &QPushButton::clicked, this, &LayersDataDialog::OnAddLayer);
    auto* exportButton = new QPushButton(tr("Export to CSV…"), this);
    exportButton->setToolTip(tr("Export these layers to a CSV usable as the layer source for a new project"));
    connect(exportButton, &QPushButton::clicked, this, &LayersDataDialog::OnExportCsv);
    tools->addWidget(add);
    tools->addStretch();
    tools->addWidget(exportButton);
    layout->addLayout(tools);

    m_Table->setHorizontalHeaderLabels({tr("Code"), tr("Color"), tr("Name"), tr("Type"), tr("Actions")});
    m_Table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_Table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_Table->verticalHeader()->hide();
    m_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_Table->horizontalHeader()->setStretchLastSection(false);
    m_Table->setAlternatingRowColors(true);
    m_Table->setSortingEnabled(false);
    layout->addWidget(m_Table, 1);
    layout->addSpacing(4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_Table, &QTableWidget::cellChanged, this, &LayersDataDialog::OnCellChanged);
    if (m_Document) {
        // Queued, so the rebuild runs after the current event returns. A type combo or delete
        // button whose signal caused the change is therefore not destroyed while its own signal is
        // still running.
        connect(m_Document, &ProjectDocument::LayerCatalogChanged, this, &LayersDataDialog::RefreshTable,
                Qt::QueuedConnection);
    }
    RefreshTable();
}

QString LayersDataDialog::TypeMaskText(int mask)
{
    QStringList words;
    if (mask & kLayerTypePoint)
        words << tr("Point");
    if (mask & kLayerTypePolyline)
        words << tr("Polyline");
    if (mask & kLayerTypePolygon)
        words << tr("Polygon");
    return words.isEmpty() ? tr("<none>") : words.join(u'+');
}

QStringList LayersDataDialog::TypeChoiceTexts()
{
    QStringList texts;
    // Masks 1..7 cover every non-empty combination of the three type bits; the text for mask m
    // sits at index m - 1.
    for (int mask = 1; mask <= 7; ++mask)
        texts << TypeMaskText(mask);
    return texts;
}

void LayersDataDialog::FillTypeChoices(QComboBox* combo, const QStringList& texts)
{
    for (int mask = 1; mask <= 7; ++mask)
        combo->addItem(texts[mask - 1], mask);
}

QString LayersDataDialog::SwatchStyle(const QColor& color)
{
    return QStringLiteral("background-color: %1; border: 1px solid #888;").arg(color.name());
}

void LayersDataDialog::RefreshTable()
{
    // With no open document, the table keeps its old contents.
    if (!m_Document || !m_Document->IsOpen())
        return;
    // m_Refreshing stops type-combo changes from reaching the document; the blocker silences
    // cellChanged while items are set.
    m_Refreshing = true;
    const QSignalBlocker blocker(m_Table);
    // The view places thousands of sibling cell widgets in its delayed
    // layout; with updates on, every placement walks all siblings. Updates
    // come back once that layout (queued before this) has run.
    m_Table->setUpdatesEnabled(false);
    const std::vector<LayerDefinition>& layers = m_Document->LayerCatalog().Layers();
    // Dropping to zero rows first discards every old item and cell widget, so no row keeps a stale
    // widget.
    m_Table->setRowCount(0);
    m_Table->setRowCount(static_cast<int>(layers.size()));
    // Computed once per rebuild and shared by every row's combo.
    const QStringList typeTexts = TypeChoiceTexts();
    for (int row = 0; row < static_cast<int>(layers.size()); ++row)
        BuildRow(row, layers[static_cast<std::size_t>(row)], typeTexts);
    m_Table->resizeColumnsToContents();
    // After fitting to contents, the name column takes the remaining width.
    m_Table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    QTimer::singleShot(0, m_Table, [table = m_Table] { table->setUpdatesEnabled(true); });
    m_Refreshing = false;
    // Set by a successful add, so the new layer, appended last, is scrolled into view.
    if (m_ScrollToEnd) {
        m_ScrollToEnd = false;
        // scrollToBottom runs the view's pending layout first, so the maximum
        // is that of the rebuilt table.
        QTimer::singleShot(0, m_Table, &QTableWidget::scrollToBottom);
    }
}

void LayersDataDialog::BuildRow(int row, const LayerDefinition& layer, const QStringList& typeTexts)
{
    auto* codeItem = new QTableWidgetItem;
    codeItem->setData(Qt::DisplayRole, layer.code);
    // The code is read-only; the name is the only editable cell.
    codeItem->setFlags(codeItem->flags() & ~Qt::ItemIsEditable);
    m_Table->setItem(row, CodeColumn, codeItem);

    auto* swatch = new QWidget;
    swatch->setFixedSize(32, 18);
    swatch->setStyleSheet(SwatchStyle(layer.color));
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->setProperty(kLayerCodeProperty, layer.code);
    // Clicks on the swatch go to eventFilter, which opens the colour prompt.
    swatch->installEventFilter(this);
    m_Table->setCellWidget(row, ColorColumn, CellHolder(swatch, m_Table));

    auto* nameItem = new QTableWidgetItem(layer.name);
    // The name item carries the code, so OnCellChanged finds the layer without depending on the
    // row.
    nameItem->setData(Qt::UserRole, layer.code);
    m_Table->setItem(row, NameColumn, nameItem);

    auto* type = new QComboBox(m_Table);
    FillTypeChoices(type, typeTexts);
    const int typeIndex = type->findData(static_cast<int>(layer.typeMask));
    // A mask outside 1..7 leaves the combo on its first item.
    if (typeIndex >= 0)
        type->setCurrentIndex(typeIndex);
    type->setProperty(kLayerCodeProperty, layer.code);
    // Connected after the initial selection, so building the row sends nothing to the document.
    connect(type, &QComboBox::currentIndexChanged, this,
            [this, code = layer.code, type](int index) { OnTypeChosen(code, type, index); });
    m_Table->setCellWidget(row, TypeColumn, type);

    auto* remove = new QPushButton(tr("Delete"));
    // Layers with geometry are checked first, then the current drawing layer. Only the remaining
    // layers get a working Delete.
    if (m_UsedCodes.count(layer.code)) {
        remove->setEnabled(false);
        remove->setToolTip(tr("This layer has geometry and cannot be deleted."));
    } else if (layer.code == m_Document->CurrentLayerCode()) {
        remove->setEnabled(false);
        remove->setToolTip(tr("This is the current drawing layer and cannot be deleted."));
    } else {
        connect(remove, &QPushButton::clicked, this,
                [this, code = layer.code, name = layer.name] { OnDeleteLayer(code, name); });
    }
    m_Table->setCellWidget(row, ActionsColumn, CellHolder(remove, m_Table));
}

void LayersDataDialog::OnCellChanged(int row, int column)
{
    if (m_Refreshing || !m_Document || column != NameColumn)
        return;
    QTableWidgetItem* item = m_Table->item(row, column);
    if (!item)
        return;
    // When the document refuses the new name, the table is rebuilt to show the stored name again.
    if (!m_Document->RenameLayer(item->data(Qt::UserRole).toInt(), item->text()))
        RefreshTable();
}

void LayersDataDialog::OnTypeChosen(int code, QComboBox* combo, int index)
{
    if (m_Refreshing || !m_Document)
        return;
    const int mask = combo->itemData(index).toInt();
    // Only the seven valid masks reach the document.
    if (mask >= 1 && mask <= 7)
        m_Document->SetLayerTypeMask(code, static_cast<std::uint8_t>(mask));
}

bool LayersDataDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets carrying a layer code, which here are the swatches, are handled; the press is
    // consumed so it goes no further.
    if (event->type() == QEvent::MouseButtonPress && m_Document && watched->isWidgetType()) {
        bool hasCode = false;
        const int code = watched->property(kLayerCodeProperty).toInt(&hasCode);
        if (hasCode) {
            const LayerDefinition* layer = m_Document->LayerCatalog().FindByCode(code);
            // White is offered when the layer is no longer in the catalog.
            const QColor initial = layer ? layer->color : QColor(Qt::white);
            const QColor chosen = m_Prompts->Color(this, initial, tr("Layer Color"));
            // A cancelled colour prompt returns an invalid colour and changes nothing.
            if (chosen.isValid())
                m_Document->SetLayerColor(code, chosen);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LayersDataDialog::OnDeleteLayer(int code, const QString& name)
{
    if (!m_Document)
        return;
    // The layer is removed only after the user confirms; the queued catalog signal then rebuilds
    // the table.
    if (m_Prompts->Question(this, tr("Delete Layer"),
                            tr("Delete layer \"%1\" (code %2)? This cannot be undone.").arg(name).arg(code)))
        m_Document->RemoveLayer(code);
}

void LayersDataDialog::OnAddLayer()
{
    if (!m_Document || !m_Document->IsOpen())
        return;
    const LayerTable& catalog = m_Document->LayerCatalog();
    // The form proposes the catalog's next free code and a colour chosen from the current layer
    // count.
    AddLayerDialog form(catalog, catalog.NextFreeCode(), ProposedLayerColor(catalog.Count()), *m_Prompts, this);
    if (m_Prompts->Exec(form) != QDialog::Accepted)
        return;
    const int added = m_Document->AddLayer(form.LayerName(), static_cast<std::uint8_t>(form.TypeMask()),
                                           form.Color(), form.Code());
    // A negative result means nothing was added; on success, the flag is used by the rebuild that
    // the catalog change triggers.
    if (added >= 0)
        m_ScrollToEnd = true;
}

void LayersDataDialog::OnExportCsv()
{
    if (!m_Document)
        return;
    const QString title = tr("Export Layers to CSV");
    const QString chosen = m_Prompts->SaveFile(this, title,
                                               ProposedLayersCsvPath(m_Document->FolderPath(), m_Document->Name()),
                                               tr("CSV files (*.csv)"));
    if (chosen.isEmpty())
        return;
    // The chosen name gets a .csv suffix when it lacks one, and this path is used for writing and
    // in every message.
    const QString path = WithCsvSuffix(chosen);
    const LayersCsvExport result = ExportLayersCsv(m_Document->LayerCatalog(), path);
    if (result.status == LayersCsvExport::OpenFailed) {
        m_Prompts->Warning(this, title, tr("Could not open the file for writing:\n%1").arg(path));
        return;
    }
    if (result.status == LayersCsvExport::WriteFailed) {
        m_Prompts->Warning(this, title, tr("An error occurred while writing:\n%1").arg(path));
        return;
    }
    // %n picks the plural form from the number of layers written.
    QString text = tr("Exported %n layer(s) to:\n%1", nullptr, result.layersWritten).arg(path);
    // Names with commas were written with spaces instead, so the note tells the user which names
    // differ from the catalog.
    if (result.namesWithCommas > 0) {
        text += QStringLiteral("\n\n") +
                tr("Note: %n layer name(s) contained a comma, which was replaced with a space so the file "
                   "re-imports correctly.",
                   nullptr, result.namesWithCommas);
    }
    m_Prompts->Information(this, title, text);
}

} // namespace korvane
