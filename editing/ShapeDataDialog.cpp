/*
 * A tool window that shows the DBF records of one loaded shapefile in a table, with a one-row
 * totals table below, and passes the user's edits to the ShapeDataHost. SetSources fills the file
 * combo, and Reload points both models at the chosen file. Selecting, clicking and editing rows
 * drive the host's viewport selection, camera focus, layer changes and coordinates window. The Z
 * buttons change the vertices of the selected records through the host and keep the returned
 * changes on undo and redo stacks owned by the window. The destructor clears m_Host, and the
 * callbacks check it first.
 */
#include "editing/ShapeDataDialog.h"

#include "editing/AttributeCells.h"
#include "editing/AttributeDelegates.h"
#include "editing/ShapeDataHost.h"
#include "editing/ShapeDataModel.h"
#include "project/FeatureMeasures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr char kTableStyle[] =
    "QTableView { background-color: white; color: black; }"
    "QTableView::item { background-color: white; color: black; }"
    "QTableView::item:alternate { background-color: #f6f6f6; color: black; }"
    "QTableView::item:selected { background-color: #3e5c76; color: white; }"
    "QTableView::item:selected:alternate { background-color: #3e5c76; color: white; }"
    "QHeaderView::section {    background-color: #3e5c76;    color: white;    font-weight: bold;    "
    "padding: 4px 6px;    border: 0px;    border-right: 1px solid #2b4257;}";
constexpr char kTotalStyle[] = "QTableView { background-color: white; color: black; }QTableView::item { color: black; }";

// Sizing a column to its contents reads every row; a large file would stall
// the window, so only this many rows are measured.
constexpr int kMeasuredRows = 400;

} // namespace

ShapeDataDialog::ShapeDataDialog(ShapeDataHost& host, QWidget* parent)
    : QDialog(parent)
    , m_Host(&host)
{
    setObjectName(QStringLiteral("shape-data.dialog"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 500);

    // Both models reach the stores and the warnings through m_Host, so once the destructor clears
    // it they find no store and show nothing.
    const auto lookup = [this](const std::string& id) { return m_Host ? m_Host->FindStore(id) : nullptr; };
    const auto warn = [this](const QString& title, const QString& text) {
        if (m_Host)
            m_Host->Warn(title, text);
    };
    m_Model = new ShapeDataModel(0, lookup, warn, this);
    m_TotalModel = new ShapeDataModel(1, lookup, warn, this);
    BuildWindow();

    // Resize modes depend on CoordsColumn and the buttons on the rows, so both are redone after
    // every model reset.
    connect(m_Model, &ShapeDataModel::LayerEdited, this, &ShapeDataDialog::OnLayerEdited);
    connect(m_Model, &QAbstractItemModel::dataChanged, this, &ShapeDataDialog::OnRecordDataChanged);
    connect(m_Model, &QAbstractItemModel::modelReset, this, &ShapeDataDialog::ApplyColumnResizeModes);
    connect(m_Model, &QAbstractItemModel::modelReset, this, &ShapeDataDialog::UpdateEditControls);
    // Applied once here as well, since the models already exist before these connections are made.
    ApplyColumnResizeModes();
    UpdateEditControls();
    Retranslate();
}

ShapeDataDialog::~ShapeDataDialog()
{
    // The table and models end after this body and still signal as they go:
    // nothing of theirs may reach the window any more.
    ShapeDataHost* host = m_Host;
    m_Host = nullptr;
    m_Table->selectionModel()->disconnect(this);
    m_Model->disconnect(this);
    // Leaving the window clears the host's selection the same way as having no current row.
    if (host) {
        host->SetGeometrySelection({}, -1);
        host->ArmSelectKind(3);
    }
}

void ShapeDataDialog::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    auto* top = new QHBoxLayout;
    m_ShapefileLabel = new QLabel(this);
    m_Combo = new QComboBox(this);
    m_Combo->setObjectName(QStringLiteral("shape-data.shapefile-combo"));
    m_Combo->setMinimumWidth(240);
    top->addWidget(m_ShapefileLabel);
    top->addWidget(m_Combo, 1);
    layout->addLayout(top);
    // A new combo choice reloads the table; SetSources blocks this signal while it refills the
    // combo and reloads once itself.
    connect(m_Combo, &QComboBox::currentIndexChanged, this, &ShapeDataDialog::OnComboChanged);

    m_Table = new QTableView(this);
    m_Table->setObjectName(QStringLiteral("shape-data.table"));
    m_Table->setStyleSheet(QString::fromLatin1(kTableStyle));
    m_Table->setAlternatingRowColors(true);
    m_Table->verticalHeader()->hide();
    m_Table->horizontalHeader()->setStretchLastSection(false);
    // Limits how many rows resizeColumnsToContents measures, see kMeasuredRows.
    m_Table->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_Table->setModel(m_Model);
    layout->addWidget(m_Table, 1);

    // The totals table has no headers or scroll bars of its own; the main table's horizontal
    // scroll value and each column width are copied to it, so its cells stay under the matching
    // columns.
    m_TotalTable = new QTableView(this);
    m_TotalTable->setObjectName(QStringLiteral("shape-data.totals"));
    m_TotalTable->setStyleSheet(QString::fromLatin1(kTotalStyle));
    m_TotalTable->horizontalHeader()->hide();
    m_TotalTable->verticalHeader()->hide();
    m_TotalTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_TotalTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_TotalTable->setFocusPolicy(Qt::NoFocus);
    m_TotalTable->setFixedHeight(32);
    m_TotalTable->horizontalHeader()->setStretchLastSection(true);
    m_TotalTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TotalTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TotalTable->setModel(m_TotalModel);
    layout->addWidget(m_TotalTable);
    connect(m_Table->horizontalScrollBar(), &QScrollBar::valueChanged, m_TotalTable->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_Table->horizontalHeader(), &QHeaderView::sectionResized, this, &ShapeDataDialog::CopyColumnWidths);

    // Layer cells edit through the catalogue's combo, the rest as text.
    const auto layers = [this]() -> const LayerTable* { return m_Host ? m_Host->LayerCatalog() : nullptr; };
    // The layer combo is given the type bit of the edited row's geometry, from its coordinates and
    // closed flag; a row without a record gives none.
    const auto kindMask = [this](int row) -> std::optional<std::uint8_t> {
        const LinePolyline* record = m_Model->RecordForRow(row);
        if (!record)
            return std::nullopt;
        return AttributeCells::TypeBitOf(record->m_Coords, record->m_Closed);
    };
    for (int column : {AttributeCells::LayerCode, AttributeCells::LayerName, AttributeCells::LayerColor})
        m_Table->setItemDelegateForColumn(column, new LayerComboDelegate(layers, kindMask, m_Table));
    // Every other column uses this delegate, which is given the coordinates column and calls
    // OpenCoords with a row.
    m_Table->setItemDelegate(new ShowCoordsAwareDelegate([this] { return m_Model->CoordsColumn(); },
                                                         [this](int row) { OpenCoords(row); }, {}, false, m_Table));
    connect(m_Table, &QTableView::clicked, this, &ShapeDataDialog::OnCellClicked);
    connect(m_Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ShapeDataDialog::OnCurrentRowChanged);
    connect(m_Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ShapeDataDialog::UpdateEditControls);

    auto* boxes = new QHBoxLayout;
    m_SelectAll = new QCheckBox(this);
    m_SelectAll->setObjectName(QStringLiteral("shape-data.select-all"));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_Focus = new QCheckBox(this);
    m_Focus->setObjectName(QStringLiteral("shape-data.focus-on-geometry"));
    boxes->addWidget(m_SelectAll);
    boxes->addWidget(line);
    boxes->addWidget(m_Focus);
    boxes->addStretch();
    layout->addLayout(boxes);
    connect(m_SelectAll, &QCheckBox::toggled, this, &ShapeDataDialog::OnSelectAll);

    m_Hint = new QLabel(this);
    m_Hint->setWordWrap(true);
    layout->addWidget(m_Hint);

    auto* bottom = new QHBoxLayout;
    m_ZValue = new QLineEdit(this);
    m_ZValue->setObjectName(QStringLiteral("shape-data.z-value"));
    m_ZValue->setValidator(new QDoubleValidator(m_ZValue));
    m_ZValue->setMaximumWidth(80);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_Add = button("shape-data.z-add");
    m_Subtract = button("shape-data.z-subtract");
    m_Set = button("shape-data.z-set");
    m_Undo = button("shape-data.undo");
    m_Redo = button("shape-data.redo");
    bottom->addWidget(m_ZValue);
    bottom->addWidget(m_Add);
    bottom->addWidget(m_Subtract);
    bottom->addWidget(m_Set);
    bottom->addStretch();
    bottom->addWidget(m_Undo);
    bottom->addWidget(m_Redo);
    layout->addLayout(bottom);
    // The codes 0, 1 and 2 come from +, - and Set and are passed to the host's EditSelectedZ
    // unchanged.
    connect(m_Add, &QPushButton::clicked, this, [this] { OnZEdit(0); });
    connect(m_Subtract, &QPushButton::clicked, this, [this] { OnZEdit(1); });
    connect(m_Set, &QPushButton::clicked, this, [this] { OnZEdit(2); });
    connect(m_Undo, &QPushButton::clicked, this, &ShapeDataDialog::OnLocalUndo);
    connect(m_Redo, &QPushButton::clicked, this, &ShapeDataDialog::OnLocalRedo);
    // The platform's Undo and Redo keys step this window's own stacks while the window is active.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this, this, &ShapeDataDialog::OnLocalUndo);
    auto* redoKey = new QShortcut(QKeySequence::Redo, this, this, &ShapeDataDialog::OnLocalRedo);
    undoKey->setContext(Qt::WindowShortcut);
    redoKey->setContext(Qt::WindowShortcut);
}

void ShapeDataDialog::SetSources(const std::vector<ShapeDataSource>& sources)
{
    // The shown file is remembered by id before the list is replaced, so it stays selected if it
    // is still a source; otherwise the first source is chosen, or none when the list is empty.
    const ShapeDataSource* shown = CurrentSource();
    const std::string keep = shown ? shown->fileId : std::string();
    m_Sources = sources;
    {
        // Blocked so that clear and addItem do not reload at each step; Reload runs once after the
        // combo is filled.
        const QSignalBlocker blocker(m_Combo);
        m_Combo->clear();
        int select = m_Sources.empty() ? -1 : 0;
        for (std::size_t i = 0; i < m_Sources.size(); ++i) {
            m_Combo->addItem(m_Sources[i].label);
            if (!keep.empty() && m_Sources[i].fileId == keep)
                select = static_cast<int>(i);
        }
        m_Combo->setCurrentIndex(select);
    }
    Reload();
}

void ShapeDataDialog::SetAttributeSchema(const std::vector<QString>& names)
{
    m_Model->SetAttributeSchema(names);
    m_TotalModel->SetAttributeSchema(names);
}

const ShapeDataSource* ShapeDataDialog::CurrentSource() const
{
    // Null when the combo has no selection or its index lies outside m_Sources.
    const int index = m_Combo ? m_Combo->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(m_Sources.size()))
        return nullptr;
    return &m_Sources[static_cast<std::size_t>(index)];
}

void ShapeDataDialog::Reload()
{
    if (const ShapeDataSource* source = CurrentSource()) {
        m_Model->SetSource(source->shpPath, source->fileId);
        m_TotalModel->SetSource(source->shpPath, source->fileId);
        setWindowTitle(tr("Shape DBF Data \u2014 %1").arg(source->label));
        // Widths are measured only when a file is shown; with no source the columns keep their
        // widths.
        ResizeColumnsToContents();
    } else {
        m_Model->SetSource({}, {});
        m_TotalModel->SetSource({}, {});
        setWindowTitle(tr("Shape DBF Data"));
    }
    UpdateEditControls();
}

void ShapeDataDialog::ResizeColumnsToContents()
{
    m_Table->resizeColumnsToContents();
    ApplyColumnResizeModes();
    CopyColumnWidths();
}

void ShapeDataDialog::CopyColumnWidths()
{
    // Also runs on each section resize of the main table, which keeps the totals aligned column by
    // column.
    const int columns = m_Model->columnCount();
    for (int column = 0; column < columns; ++column)
        m_TotalTable->setColumnWidth(column, m_Table->columnWidth(column));
}

void ShapeDataDialog::ApplyColumnResizeModes()
{
    const int coords = m_Model->CoordsColumn();
    // When the attribute modes apply, the column before the coordinates column stretches to fill
    // the width, e.g. coordinates in column 5 stretch column 4, and coordinates in column 0
    // stretch column 0.
    if (ApplyAttributeColumnModes(*m_Table, coords))
        m_Table->horizontalHeader()->setSectionResizeMode(std::max(0, coords - 1), QHeaderView::Stretch);
}

void ShapeDataDialog::UpdateEditControls()
{
    const QItemSelectionModel* selection = m_Table->selectionModel();
    // The Z buttons need at least one selected row; Select All is checked only when every row is
    // selected, e.g. 3 of 3 rows.
    const int selectedRows = selection ? static_cast<int>(selection->selectedRows().size()) : 0;
    for (QPushButton* button : {m_Add, m_Subtract, m_Set})
        button->setEnabled(selectedRows > 0);
    m_Undo->setEnabled(!m_UndoStack.empty());
    m_Redo->setEnabled(!m_RedoStack.empty());
    const int rows = m_Model->rowCount();
    // Blocked so that setting the box does not run OnSelectAll and change the selection back.
    const QSignalBlocker blocker(m_SelectAll);
    m_SelectAll->setChecked(rows > 0 && selectedRows == rows);
}

void ShapeDataDialog::Retranslate()
{
    if (!CurrentSource())
        setWindowTitle(tr("Shape DBF Data"));
    m_ShapefileLabel->setText(tr("Shapefile:"));
    m_SelectAll->setText(tr("Select All"));
    m_Focus->setText(tr("Focus on geometry"));
    m_Add->setText(tr("+"));
    m_Subtract->setText(tr("-"));
    m_Set->setText(tr("Set"));
    m_Undo->setText(QStringLiteral("\u21BA"));
    m_Redo->setText(QStringLiteral("\u21BB"));
    m_ZValue->setPlaceholderText(tr("Value"));
    m_Hint->setText(tr("Use the controls below to change the Z coordinate of every vertex of the selected features."));
}

void ShapeDataDialog::changeEvent(QEvent* event)
{
    // A language change resets the texts and reloads both models so their cells pick up the new
    // language; the title stays the plain one until the next Reload adds the file label.
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        setWindowTitle(tr("Shape DBF Data"));
        m_Model->Reload();
        m_TotalModel->Reload();
    }
    QDialog::changeEvent(event);
}

void ShapeDataDialog::OnComboChanged(int)
{
    Reload();
}

void ShapeDataDialog::OnCurrentRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!m_Host)
        return;
    const ShapeDataSource* source = CurrentSource();
    if (current.isValid() && source) {
        const ShapeDataModel::Target target = m_Model->TargetForRow(current.row());
        // A row whose target has no position leaves the host's selection as it was; no current
        // row, or no source, clears it below.
        if (target.position < 0)
            return;
        m_Host->SetGeometrySelection(target.fileId, target.position);
        if (const LinePolyline* record = m_Model->RecordForRow(current.row()))
            m_Host->ArmSelectKind(static_cast<int>(FeatureKindOf(*record)));
        m_Host->ShowRecordAttributes(target.fileId, target.position);
        return;
    }
    m_Host->SetGeometrySelection({}, -1);
    m_Host->ArmSelectKind(3);
}

void ShapeDataDialog::OnCellClicked(const QModelIndex& index)
{
    if (!m_Host || !index.isValid())
        return;
    const ShapeDataModel::Target target = m_Model->TargetForRow(index.row());
    // Selecting the record again restarts the viewport's highlight blink:
    // an unchanged selection alone would leave the highlight at rest.
    if (target.position >= 0) {
        m_Host->SetGeometrySelection(target.fileId, target.position);
        m_Host->FlashSelection();
    }
    // The camera moves only with Focus on geometry checked, to the centre of the record's vertex
    // bounds; when no centre can be found it stays where it is.
    if (!m_Focus->isChecked() || !CurrentSource())
        return;
    const LinePolyline* record = m_Model->RecordForRow(index.row());
    Vec3d center;
    if (record && VertexBoundsCenter(record->m_Coords, &center))
        m_Host->FocusCameraOn(center.x, center.y, center.z);
}

void ShapeDataDialog::OnSelectAll(bool on)
{
    if (on)
        m_Table->selectAll();
    else
        m_Table->clearSelection();
    UpdateEditControls();
}

void ShapeDataDialog::OnLayerEdited(int row, int code)
{
    // Rows without a position or file id are ignored.
    const ShapeDataModel::Target target = m_Model->TargetForRow(row);
    if (!m_Host || target.position < 0 || target.fileId.empty())
        return;
    // The change refreshes this dialog, which resets the model: not while
    // the view is still committing the combo's choice.
    QTimer::singleShot(0, this, [this, target, code] {
        if (m_Host)
            m_Host->ChangeRecordLayerByCode(target.fileId, target.position, code);
    });
}

void ShapeDataDialog::OnRecordDataChanged(const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles)
{
    // Only changes to displayed or edited values count, and a change that lists no roles counts as
    // any change; only the top-left row of the range is reported to the host.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return;
    const ShapeDataModel::Target target = m_Model->TargetForRow(topLeft.row());
    if (m_Host && target.position >= 0)
        m_Host->OnShapeDataEdited(target.fileId, target.position);
}

void ShapeDataDialog::OpenCoords(int row)
{
    const ShapeDataModel::Target target = m_Model->TargetForRow(row);
    if (m_Host && target.position >= 0)
        m_Host->OpenCoordsWindow(target.fileId, target.position);
}

void ShapeDataDialog::OnZEdit(int op)
{
    if (!m_Host)
        return;
    bool ok = false;
    // An unparsable value, an empty selection or a model without a file makes the edit do nothing
    // and show nothing.
    const double value = m_ZValue->text().toDouble(&ok);
    if (!ok)
        return;
    // positions are the records' positions in the store, sent to the host; rows are table rows,
    // kept to select again after the reload.
    std::vector<int> positions;
    std::vector<int> rows;
    for (const QModelIndex& index : m_Table->selectionModel()->selectedRows(0)) {
        const ShapeDataModel::Target target = m_Model->TargetForRow(index.row());
        if (target.position < 0)
            continue;
        positions.push_back(target.position);
        rows.push_back(index.row());
    }
    if (positions.empty() || m_Model->FileId().empty())
        return;
    std::vector<RecordChange> changes;
    std::string error;
    // A false return shows the error and leaves both stacks as they were.
    if (!m_Host->EditSelectedZ(m_Model->FileId(), positions, op, value, changes, error)) {
        m_Host->Warn(windowTitle(), QString::fromStdString(error));
        return;
    }
    // A step is pushed only when something changed, and a new step empties the redo stack.
    if (!changes.empty()) {
        m_UndoStack.push_back(std::move(changes));
        m_RedoStack.clear();
    }
    // Records that could not be written are named even though the others
    // were: what was written stays, one local Undo away.
    if (!error.empty())
        m_Host->Warn(windowTitle(), QString::fromStdString(error));
    // The rows selected before are selected again after Reload, skipping any past the new row
    // count, e.g. rows 2 and 7 in a table of 5 rows select only row 2.
    Reload();
    QItemSelectionModel* selection = m_Table->selectionModel();
    selection->clearSelection();
    for (int row : rows) {
        if (row < m_Model->rowCount())
            selection->select(m_Model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    UpdateEditControls();
}

bool ShapeDataDialog::ApplyStep(bool redo)
{
    // Undo moves the newest step from m_UndoStack to m_RedoStack and redo does the reverse; the
    // step is copied so that a failed apply leaves it in place.
    auto& from = redo ? m_RedoStack : m_UndoStack;
    auto& to = redo ? m_UndoStack : m_RedoStack;
    if (!m_Host || from.empty())
        return false;
    const std::vector<RecordChange> step = from.back();
    std::string error;
    if (!m_Host->ApplyRecordChanges(step, redo, error)) {
        m_Host->Warn(windowTitle(), QString::fromStdString(error));
        return false;
    }
    from.pop_back();
    to.push_back(step);
    Reload();
    // As with OnZEdit, an error after a success names records the step could not write, while the
    // written ones stay applied.
    if (!error.empty())
        m_Host->Warn(windowTitle(), QString::fromStdString(error));
    return true;
}

void ShapeDataDialog::OnLocalUndo()
{
    ApplyStep(false);
}

void ShapeDataDialog::OnLocalRedo()
{
    ApplyStep(true);
}

} // namespace korvane
