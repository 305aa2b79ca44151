/*
 * A dock widget that shows one record's attributes in a one-row table and turns cell edits into
 * signals for the rest of the editor. The model holds the values. The delegates give text cells a
 * framed line edit, the three layer columns a layer combo and the Coords column a button that is
 * enabled only for shapefile records. Edits come back from the model as AttribsEdited or
 * LayerEdited and go out again with the cloud id and polyline index stored by ShowShapefileRecord.
 * Column modes are applied again after each model reset, and the table's height is fitted to one
 * row.
 */
#include "editing/EditedAttribsInspector.h"

#include "core/LineGeometry.h"
#include "editing/AttributeCells.h"
#include "editing/AttributeDelegates.h"
#include "editing/EditedAttribsModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace korvane {

namespace {

// Selected rows use the same dark blue as the header sections.
constexpr char kTableStyle[] =
    "QTableView { background-color: white; color: black; }"
    "QTableView::item { background-color: white; color: black; }"
    "QTableView::item:selected { background-color: #3e5c76; color: white; }"
    "QHeaderView::section {    background-color: #3e5c76;    color: white;    font-weight: bold;    "
    "padding: 4px 6px;    border: 0px;    border-right: 1px solid #2b4257;}";

QStringList ToList(const std::vector<QString>& values)
{
    return QStringList(values.begin(), values.end());
}

} // namespace

EditedAttribsInspector::EditedAttribsInspector(QWidget* parent)
    : QDockWidget(parent)
    , m_Table(new QTableView(this))
    , m_Model(new EditedAttribsModel(this))
{
    setObjectName(QStringLiteral("EditedAttribsInspector"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    setWindowTitle(tr("Edit Attributes"));
    m_Table->setObjectName(QStringLiteral("EditedAttribsInspector.table"));
    m_Table->setStyleSheet(QString::fromLatin1(kTableStyle));
    m_Table->verticalHeader()->hide();
    m_Table->horizontalHeader()->setStretchLastSection(true);
    m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_Table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_Table->setModel(m_Model);
    // The delegate asks the model for the Coords column and the record kind on every use, so it
    // needs no update when the schema or record changes; the clicked row is ignored, as the table
    // shows a single record.
    m_Table->setItemDelegate(new ShowCoordsAwareDelegate([this] { return m_Model->CoordsColumn(); },
                                                         [this](int) { OnCoordsClicked(); },
                                                         [this] {
                                                             return m_Model->RecordKind()
                                                                    == EditedAttribsModel::ShapefileRecord;
                                                         },
                                                         true, m_Table));
    setWidget(m_Table);
    ApplyColumnResizeModes();
    connect(m_Model, &QAbstractItemModel::modelReset, this, &EditedAttribsInspector::ApplyColumnResizeModes);
    connect(m_Model, &EditedAttribsModel::AttribsEdited, this,
            [this](EditedAttribsModel::Kind kind, std::size_t index, const std::vector<QString>& attribs) {
                OnAttribsEdited(kind, index, attribs);
            });
    connect(m_Model, &EditedAttribsModel::LayerEdited, this, [this](int code) {
        // Layer edits are forwarded only while a cloud id and a nonnegative polyline index are
        // set.
        if (!m_CloudId.empty() && m_PolylineIndex >= 0)
            emit ShapefileLayerEdited(m_CloudId, m_PolylineIndex, code);
    });
}

void EditedAttribsInspector::SetLayersGetter(LayersGetter getter)
{
    // The row is ignored; the model's type bit restricts the layers offered in every layer column.
    const auto kindMask = [this](int) { return m_Model->TypeBit(); };
    // Each of the three layer columns gets its own delegate, owned by the table, all sharing the
    // same getter and mask.
    for (int column : {AttributeCells::LayerCode, AttributeCells::LayerName, AttributeCells::LayerColor})
        m_Table->setItemDelegateForColumn(column, new LayerComboDelegate(getter, kindMask, m_Table));
}

void EditedAttribsInspector::SetAttributeSchema(const std::vector<QString>& names)
{
    m_Model->SetAttributeSchema(names);
}

void EditedAttribsInspector::ShowShapefileRecord(const std::string& cloudId, int polylineIndex,
                                                 const LinePolyline& record, const LayerTable& layers)
{
    m_CloudId = cloudId;
    m_PolylineIndex = polylineIndex;
    // A negative index is shown as record 0 in the model but kept as given here, so the Coords and
    // layer signals stay silent for it.
    m_Model->ShowRecord(static_cast<std::size_t>(std::max(polylineIndex, 0)), record, layers);
    // Columns are fitted to the new values before the height, since wider contents can bring up
    // the horizontal scroll bar that FitTableHeight adds in.
    m_Table->resizeColumnsToContents();
    FitTableHeight();
}

void EditedAttribsInspector::Clear()
{
    m_Model->Clear();
}

bool EditedAttribsInspector::Shows(const std::string& cloudId, int polylineIndex) const
{
    // True only while the model shows a shapefile record and both the cloud id and the index
    // match.
    return m_Model->RecordKind() == EditedAttribsModel::ShapefileRecord && cloudId == m_CloudId
           && polylineIndex == m_PolylineIndex;
}

void EditedAttribsInspector::OnAttribsEdited(int kind, std::size_t index, const std::vector<QString>& attribs)
{
    switch (kind) {
    case EditedAttribsModel::PendingPolyline: emit PolylineAttribsEdited(static_cast<int>(index), ToList(attribs)); break;
    case EditedAttribsModel::PendingPolygon: emit PolygonAttribsEdited(static_cast<int>(index), ToList(attribs)); break;
    case EditedAttribsModel::ShapefileRecord:
        // Shapefile edits carry the stored cloud id and index rather than the index the model
        // reports.
        emit ShapefileAttribsEdited(m_CloudId, m_PolylineIndex, ToList(attribs));
        break;
    default: break;
    }
}

void EditedAttribsInspector::OnCoordsClicked()
{
    if (m_Model->RecordKind() == EditedAttribsModel::ShapefileRecord && !m_CloudId.empty() && m_PolylineIndex >= 0)
        emit ShowCoordsRequested(m_CloudId, m_PolylineIndex);
}

void EditedAttribsInspector::ApplyColumnResizeModes()
{
    // ApplyAttributeColumnModes returns false while the model lacks the Coords column; the next
    // model reset applies the modes again.
    ApplyAttributeColumnModes(*m_Table, m_Model->CoordsColumn());
}

int EditedAttribsInspector::PreferredHeight() const
{
    const int row = m_Table->verticalHeader()->defaultSectionSize();
    const int frame = 2 * m_Table->frameWidth();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, this);
    const int header = m_Table->horizontalHeader()->sizeHint().height();
    // Room for one row, the frames, the dock title margins, the header, one text line for the
    // title and 10 px to spare.
    return row + frame + margin + header + fontMetrics().height() + 10;
}

void EditedAttribsInspector::FitTableHeight()
{
    int height = 2 * m_Table->frameWidth();
    if (!m_Table->horizontalHeader()->isHidden())
        height += m_Table->horizontalHeader()->sizeHint().height();
    // Uses the first row's real height, or the default section size when the table is empty.
    height += m_Model->rowCount() > 0 ? m_Table->rowHeight(0) : m_Table->verticalHeader()->defaultSectionSize();
    if (m_Table->horizontalScrollBar()->isVisible())
        height += m_Table->horizontalScrollBar()->height();
    // A fixed height keeps the table from stretching when the dock grows.
    m_Table->setFixedHeight(height);
}

void EditedAttribsInspector::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Edit Attributes"));
    QDockWidget::changeEvent(event);
}

void EditedAttribsInspector::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Deferred until the shown widget has been laid out, when the header and scroll bar sizes are
    // final.
    QTimer::singleShot(0, this, [this] { FitTableHeight(); });
}

} // namespace korvane
