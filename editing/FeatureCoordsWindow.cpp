/*
 * Lists the vertices of one record in a sortable table and lets the user change the Z of the
 * selected ones. Each Z edit goes out at once through applyZEdit. Local undo and redo write whole
 * record snapshots back through writeRecord. finishEdit runs once per binding with the first and
 * the latest record. Rebinding, OK and any other close report the binding as accepted; only Cancel
 * reports it as rejected.
 */
#include "editing/FeatureCoordsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace korvane {

namespace {

const char* const kGeometryKey = "feature-coords-window/geometry";
constexpr int kColumns = 5;

// Sorts by the exact number, not by its text ("100" after "99").
class NumberTableItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Compares the exact numbers kept in UserRole, not the 5-decimal text, so 100 sorts after
        // 99 and -2 sorts before 1.
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

QTableWidgetItem* NumberItem(const QString& text, const QVariant& value)
{
    auto* item = new NumberTableItem(text);
    // The exact number in UserRole serves sorting and highlighting; in the index column it also
    // identifies the vertex after the rows are re-sorted.
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

FeatureCoordsWindow::FeatureCoordsWindow(ReadRecord read, ApplyZEdit apply, WriteRecord write, FinishEdit finish,
                                         QWidget* parent)
    : QDialog(parent),
      readRecord(std::move(read)),
      applyZEdit(std::move(apply)),
      writeRecord(std::move(write)),
      finishEdit(std::move(finish))
{
    setObjectName(QStringLiteral("feature-coords-window"));
    setWindowFlags(windowFlags() | Qt::Tool);
    // The window deletes itself once it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // The default size only holds when no geometry was saved by an earlier hideEvent.
    resize(432, 400);
    const QByteArray geometry = QSettings().value(QLatin1String(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    showWarning = [this](const QString& title, const QString& text) { QMessageBox::warning(this, title, text); };
    BuildUi();

    connect(copyButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnCopy);
    connect(refreshButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnRefresh);
    connect(okButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnCancel);
    connect(addButton, &QPushButton::clicked, this, [this] { OnZEdit(Add); });
    connect(subtractButton, &QPushButton::clicked, this, [this] { OnZEdit(Subtract); });
    connect(setButton, &QPushButton::clicked, this, [this] { OnZEdit(Set); });
    connect(undoButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnLocalUndo);
    connect(redoButton, &QPushButton::clicked, this, &FeatureCoordsWindow::OnLocalRedo);
    // Checking the box selects every row and unchecking it clears the selection;
    // UpdateSelectionState sets the box under a signal blocker, so setting it there never triggers
    // this.
    connect(selectAll, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            table->selectAll();
        else
            table->clearSelection();
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        OnSelectionChanged();
        UpdateSelectionState();
    });
    const auto shortcut = [this](QKeySequence::StandardKey key, void (FeatureCoordsWindow::*slot)()) {
        auto* s = new QShortcut(QKeySequence(key), this);
        // Window context, so the keys act anywhere in this window but not in its parent.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Copy, &FeatureCoordsWindow::OnCopy);
    shortcut(QKeySequence::Undo, &FeatureCoordsWindow::OnLocalUndo);
    shortcut(QKeySequence::Redo, &FeatureCoordsWindow::OnLocalRedo);
    shortcut(QKeySequence::Cancel, &FeatureCoordsWindow::OnCancel);

    UpdateSelectionState();
    RetranslateUi();
}

FeatureCoordsWindow::~FeatureCoordsWindow() = default;

void FeatureCoordsWindow::BuildUi()
{
    selectAll = new QCheckBox(this);
    selectAll->setObjectName(QStringLiteral("feature-coords.select-all"));
    table = new QTableWidget(0, kColumns, this);
    table->setObjectName(QStringLiteral("feature-coords.table"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Vertex order until the user picks another column.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    hint = new QLabel(this);
    hint->setWordWrap(true);
    zValue = new QLineEdit(this);
    zValue->setObjectName(QStringLiteral("feature-coords.z-value"));
    zValue->setValidator(new QDoubleValidator(zValue));
    zValue->setMinimumWidth(80);
    zValue->setMaximumWidth(115);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        // Keeps the buttons from becoming the dialog's default, so Enter in the Z field does not
        // press one.
        b->setAutoDefault(false);
        return b;
    };
    addButton = button("feature-coords.z-add");
    subtractButton = button("feature-coords.z-subtract");
    setButton = button("feature-coords.z-set");
    undoButton = button("feature-coords.undo");
    redoButton = button("feature-coords.redo");
    copyButton = button("feature-coords.copy");
    refreshButton = button("feature-coords.refresh");
    cancelButton = button("feature-coords.cancel");
    okButton = button("feature-coords.ok");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(selectAll);
    layout->addWidget(table, 1);
    layout->addWidget(hint);
    auto* editRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(zValue), static_cast<QWidget*>(addButton),
                       static_cast<QWidget*>(subtractButton), static_cast<QWidget*>(setButton)})
        editRow->addWidget(w);
    editRow->addStretch();
    editRow->addWidget(undoButton);
    editRow->addWidget(redoButton);
    layout->addLayout(editRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(copyButton);
    buttonRow->addWidget(refreshButton);
    buttonRow->addStretch();
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(okButton);
    layout->addLayout(buttonRow);
}

void FeatureCoordsWindow::RetranslateUi()
{
    selectAll->setText(tr("Select All"));
    table->setHorizontalHeaderLabels({tr("Index"), tr("X"), tr("Y"), tr("Z"), QString()});
    hint->setText(tr("Use the controls below to change the Z coordinate of the selected points."));
    zValue->setPlaceholderText(tr("Value"));
    addButton->setText(QStringLiteral("+"));
    subtractButton->setText(QStringLiteral("-"));
    setButton->setText(tr("Set"));
    undoButton->setText(QStringLiteral("\u21BA"));
    redoButton->setText(QStringLiteral("\u21BB"));
    copyButton->setText(tr("Copy"));
    refreshButton->setText(tr("Refresh"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    // Recomputes the translated kind only when a record with vertices has been shown; otherwise
    // the title stays plain.
    if (!currentRecord.m_Coords.empty() && !kindText.isEmpty())
        kindText = IsPointFeature(currentRecord) ? tr("Point")
            : currentRecord.m_Closed             ? tr("Polygon")
                                                 : tr("Polyline");
    UpdateTitle();
}

void FeatureCoordsWindow::SetRecord(const std::string& newFileId, int newRecordIndex, const LinePolyline& record,
                                    const QString& newLayerName, bool newEditable)
{
    // Ends the previous binding as accepted before its id and records are overwritten; before the
    // first binding this does nothing, since finished starts true.
    FinishBinding(true);
    fileId = newFileId;
    recordIndex = newRecordIndex;
    layerName = newLayerName;
    editable = newEditable;
    recordDeleted = false;
    currentRecord = record;
    initialRecord = record;
    undoStack.clear();
    redoStack.clear();
    // Arms FinishBinding, so this binding is reported once.
    finished = false;
    FillTable();
    UpdateSelectionState();
    UpdateTitle();
}

void FeatureCoordsWindow::FillTable()
{
    // Sorting stays off while filling; otherwise each setItem could move its row, and later items
    // would land in the wrong rows.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    const std::vector<double>& c = currentRecord.m_Coords;
    // A point feature gets one row whatever its coordinates; otherwise there is one row per x, y,
    // z triple, so 12 doubles give 4 rows and a trailing partial triple is dropped.
    const int rows = IsPointFeature(currentRecord) ? 1 : static_cast<int>(c.size() / 3);
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(row) * 3;
        table->setItem(row, 0, NumberItem(QString::number(row), row));
        for (int axis = 0; axis < 3; ++axis) {
            const double value = c[i + static_cast<std::size_t>(axis)];
            table->setItem(row, axis + 1, NumberItem(QString::number(value, 'f', 5), value));
        }
    }
    kindText = IsPointFeature(currentRecord) ? tr("Point") : currentRecord.m_Closed ? tr("Polygon") : tr("Polyline");
    objectId = currentRecord.m_ObjectId;
    layerCode = currentRecord.m_LayerCode;
    table->resizeColumnsToContents();
    table->setSortingEnabled(true);
}

void FeatureCoordsWindow::UpdateTitle()
{
    // A deleted record keeps its last known id, kind, layer code and name, with a deleted note
    // added.
    if (recordDeleted)
        setWindowTitle(tr("Coords - %1, %2, %3, %4 %5")
                           .arg(objectId)
                           .arg(kindText)
                           .arg(layerCode)
                           .arg(layerName, tr("(record deleted)")));
    else if (kindText.isEmpty())
        setWindowTitle(tr("Coords"));
    else
        setWindowTitle(tr("Coords - %1, %2, %3, %4").arg(objectId).arg(kindText).arg(layerCode).arg(layerName));
}

void FeatureCoordsWindow::UpdateSelectionState()
{
    const bool hasSelection = table->selectionModel()->hasSelection();
    for (QPushButton* b : {addButton, subtractButton, setButton})
        b->setEnabled(editable && hasSelection);
    // Blocks toggled, so setting the box does not select or clear rows.
    const QSignalBlocker blocker(selectAll);
    selectAll->setChecked(table->rowCount() > 0
                          && table->selectionModel()->selectedRows().size() == table->rowCount());
    undoButton->setEnabled(!undoStack.empty());
    redoButton->setEnabled(!redoStack.empty());
}

void FeatureCoordsWindow::ShowError(const std::string& error)
{
    showWarning(windowTitle(), QString::fromStdString(error));
}

void FeatureCoordsWindow::OnZEdit(ZEditOp op)
{
    bool ok = false;
    const double value = QLocale().toDouble(zValue->text(), &ok);
    // Text the locale cannot read is tried again as a plain C number; if both fail, or the binding
    // is read-only, nothing changes.
    const double plain = ok ? value : zValue->text().toDouble(&ok);
    if (!editable || !ok)
        return;
    // Whole rows, so each vertex is listed once; the vertex index comes from column 0's data
    // rather than the row number, because the table may be sorted.
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    std::vector<int> vertices;
    for (const QModelIndex& index : rows)
        vertices.push_back(index.data(Qt::UserRole).toInt());
    LinePolyline out;
    std::string error;
    // When the callback fails, the error is shown and the stacks and table keep their state.
    if (!applyZEdit(fileId, recordIndex, op, plain, vertices, out, error)) {
        ShowError(error);
        return;
    }
    // The record from before the edit becomes the undo step, and any redo history is dropped.
    undoStack.push_back(currentRecord);
    redoStack.clear();
    currentRecord = out;
    FillTable();
    // FillTable rebuilt the rows and lost the selection, so the edited vertices are selected again
    // by their index data, which works in any sort order.
    const std::set<int> edited(vertices.begin(), vertices.end());
    QItemSelection selection;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (edited.count(table->item(row, 0)->data(Qt::UserRole).toInt()))
            selection.select(table->model()->index(row, 0), table->model()->index(row, kColumns - 1));
    }
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    UpdateSelectionState();
}

void FeatureCoordsWindow::StepLocal(std::vector<LinePolyline>& from, std::vector<LinePolyline>& to)
{
    if (from.empty())
        return;
    std::string error;
    // The snapshot is written first and the stacks only move on success, so a failed write leaves
    // undo, redo and the table unchanged.
    if (!writeRecord(fileId, recordIndex, from.back(), error)) {
        ShowError(error);
        return;
    }
    // The current record moves to the other stack, so undo followed by redo returns to it.
    to.push_back(currentRecord);
    currentRecord = from.back();
    from.pop_back();
    FillTable();
    UpdateSelectionState();
}

void FeatureCoordsWindow::OnLocalUndo()
{
    StepLocal(undoStack, redoStack);
}

void FeatureCoordsWindow::OnLocalRedo()
{
    StepLocal(redoStack, undoStack);
}

void FeatureCoordsWindow::OnRefresh()
{
    LinePolyline record;
    // A record that cannot be read or has no coordinates counts as deleted; the undo history and
    // the initial record are kept either way.
    if (readRecord(fileId, recordIndex, record) && !record.m_Coords.empty()) {
        recordDeleted = false;
        currentRecord = record;
        FillTable();
    } else {
        recordDeleted = true;
        table->setRowCount(0);
    }
    UpdateSelectionState();
    UpdateTitle();
}

void FeatureCoordsWindow::OnCopy()
{
    QString text = tr("Index") + QLatin1Char('\t') + tr("X") + QLatin1Char('\t') + tr("Y") + QLatin1Char('\t')
        + tr("Z") + QLatin1Char('\n');
    // With no selection every row is copied, in the table's current sort order and with the
    // displayed 5 decimals; the blank fifth column is left out.
    const bool onlySelected = table->selectionModel()->hasSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (onlySelected && !table->selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        QStringList fields;
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            fields << (item ? item->text() : QString());
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void FeatureCoordsWindow::OnSelectionChanged()
{
    const int row = table->currentRow();
    const bool selected = table->selectionModel()->hasSelection();
    // Highlights the current row's vertex with its exact coordinates; with no selection or no
    // current row, the highlight is cleared.
    if (row >= 0 && selected && table->item(row, 1) && table->item(row, 2) && table->item(row, 3))
        emit VertexSelected(table->item(row, 1)->data(Qt::UserRole).toDouble(),
                            table->item(row, 2)->data(Qt::UserRole).toDouble(),
                            table->item(row, 3)->data(Qt::UserRole).toDouble());
    else
        emit HighlightCleared();
}

void FeatureCoordsWindow::FinishBinding(bool accepted)
{
    // Runs once per binding: Cancel reports rejected, and the close() after it reaches closeEvent,
    // whose accepted call this guard stops.
    if (finished || fileId.empty())
        return;
    finished = true;
    finishEdit(fileId, recordIndex, initialRecord, currentRecord, accepted);
}

void FeatureCoordsWindow::OnOk()
{
    FinishBinding(true);
    close();
}

void FeatureCoordsWindow::OnCancel()
{
    FinishBinding(false);
    close();
}

void FeatureCoordsWindow::closeEvent(QCloseEvent* event)
{
    // A close not preceded by OK or Cancel, such as one from the title bar, ends the binding as
    // accepted.
    FinishBinding(true);
    QDialog::closeEvent(event);
}

void FeatureCoordsWindow::hideEvent(QHideEvent* event)
{
    // Each hide clears the highlight and saves the geometry that the constructor restores next
    // time.
    emit HighlightCleared();
    QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    QDialog::hideEvent(event);
}

void FeatureCoordsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDialog::changeEvent(event);
}

} // namespace korvane
