/*
 * Presents the records of one shapefile's geometry store as a table (mode 0) or as a single row of
 * totals (mode 1). The store is never held: every read goes through the lookup callback with the
 * current file id. SetSource and Reload reset the model and rebuild either the list of shown
 * record positions or the area and length sums. Edits of the three layer columns are handed to the
 * window through LayerEdited. Edits of attribute cells are written to the DBF first and then
 * copied into the in-memory record.
 */
#include "editing/ShapeDataModel.h"

#include "editing/AttributeCells.h"
#include "editing/DbfAttributeWrite.h"
#include "project/FeatureMeasures.h"

#include <QBrush>
#include <QFileInfo>
#include <QFont>

namespace korvane {

namespace cells = AttributeCells;

ShapeDataModel::ShapeDataModel(int mode, StoreLookup lookup, Warn warn, QObject* parent)
    : QAbstractTableModel(parent)
    , m_Mode(mode)
    , m_Lookup(std::move(lookup))
    , m_Warn(std::move(warn))
{
}

LineGeometry* ShapeDataModel::Store() const
{
    // An empty id or a missing lookup both read as "no store", so the model then shows no rows.
    if (m_FileId.empty() || !m_Lookup)
        return nullptr;
    return m_Lookup(m_FileId);
}

void ShapeDataModel::SetSource(const QString& shpPath, const std::string& fileId)
{
    // The path, id and rows change inside one reset, so a view never pairs rows built for the old
    // store with the new id.
    beginResetModel();
    m_ShpPath = shpPath;
    m_FileId = fileId;
    RebuildRows();
    endResetModel();
}

void ShapeDataModel::Reload()
{
    beginResetModel();
    RebuildRows();
    endResetModel();
}

void ShapeDataModel::SetAttributeSchema(const std::vector<QString>& names)
{
    // Only the attribute columns change here; rows and totals are left as they were built.
    beginResetModel();
    m_AttributeNames = names;
    endResetModel();
}

void ShapeDataModel::RebuildRows()
{
    // Totals and m_HasStore are refreshed on every rebuild. rowCount and TargetForRow trust
    // m_HasStore, so they do not call the lookup.
    m_Rows.clear();
    m_TotalArea = 0.0;
    m_TotalLength = 0.0;
    const LineGeometry* store = Store();
    m_HasStore = store != nullptr;
    if (!store)
        return;
    const auto& records = store->m_Polylines;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LinePolyline& record = records[i];
        // Mode 0 keeps only records with coordinates and maps each view row to a store position.
        // For example, if record 1 is empty and records 0, 2 and 3 have coordinates, m_Rows is {0,
        // 2, 3} and view row 1 shows record 2.
        if (m_Mode == 0) {
            if (!record.m_Coords.empty())
                m_Rows.push_back(static_cast<int>(i));
        } else if (record.m_Closed) {
            m_TotalArea += PolygonArea(record.m_Coords);
            m_TotalLength += PolygonPerimeter(record.m_Coords);
        } else {
            m_TotalLength += PolylineLength2D(record.m_Coords);
        }
    }
}

int ShapeDataModel::AttributeIndexForColumn(int column) const
{
    // With three attribute names, column FirstAttribute+1 gives 1. FirstAttribute+3 and any column
    // before FirstAttribute give -1.
    const int attribute = column - cells::FirstAttribute;
    return attribute >= 0 && attribute < static_cast<int>(m_AttributeNames.size()) ? attribute : -1;
}

ShapeDataModel::Target ShapeDataModel::TargetForRow(int row) const
{
    // A default Target (position -1) is returned in totals mode, without a store, or for a row
    // outside m_Rows.
    if (m_Mode != 0 || !m_HasStore || row < 0 || row >= static_cast<int>(m_Rows.size()))
        return {};
    return {m_FileId, m_Rows[static_cast<std::size_t>(row)]};
}

const LinePolyline* ShapeDataModel::RecordForRow(int row) const
{
    const Target target = TargetForRow(row);
    // The position is checked against the store as it is now, because the store may have shrunk
    // since the rows were built.
    const LineGeometry* store = target.position >= 0 ? Store() : nullptr;
    if (!store || static_cast<std::size_t>(target.position) >= store->m_Polylines.size())
        return nullptr;
    return &store->m_Polylines[static_cast<std::size_t>(target.position)];
}

int ShapeDataModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The totals row exists only if the store was found at the last rebuild.
    if (m_Mode == 1)
        return m_HasStore ? 1 : 0;
    return static_cast<int>(m_Rows.size());
}

int ShapeDataModel::columnCount(const QModelIndex& parent) const
{
    // There are eight fixed columns besides the attributes, and the last of them, 7 + n, is
    // CoordsColumn.
    return parent.isValid() ? 0 : static_cast<int>(m_AttributeNames.size()) + 8;
}

QVariant ShapeDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    if (const int attribute = AttributeIndexForColumn(section); attribute >= 0)
        return m_AttributeNames[static_cast<std::size_t>(attribute)];
    return cells::FixedHeader(section);
}

QVariant ShapeDataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (m_Mode == 1)
        return TotalData(index.column(), role);
    const LinePolyline* record = RecordForRow(index.row());
    // The store is fetched again only because RecordData needs its style table.
    const LineGeometry* store = record ? Store() : nullptr;
    if (!record || !store)
        return {};
    return RecordData(*record, *store, index.column(), role);
}

QVariant ShapeDataModel::RecordData(const LinePolyline& record, const LineGeometry& store, int column,
                                    int role) const
{
    // Colour and alignment roles are answered for every column. Only display, edit and decoration
    // continue past this switch.
    switch (role) {
    case Qt::BackgroundRole: return QBrush(Qt::white);
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((column == cells::Kind ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::DecorationRole: break;
    default: return {};
    }
    const bool edit = role == Qt::EditRole;
    // An out-of-range style index leaves style null. The layer name then reads empty, the colour
    // reads as a dash, and the swatch is grey.
    const LineStyle* style = record.m_StyleIndex >= 0 && static_cast<std::size_t>(record.m_StyleIndex) < store.m_Styles.size()
                                 ? &store.m_Styles[static_cast<std::size_t>(record.m_StyleIndex)]
                                 : nullptr;
    if (role == Qt::DecorationRole) {
        // Only the layer colour column carries a swatch.
        if (column != cells::LayerColor)
            return {};
        return cells::Swatch(style ? QColor::fromRgba(style->m_Color) : QColor(204, 204, 204), 14);
    }
    switch (column) {
    case cells::Id: return record.m_ObjectId;
    case cells::Kind: return cells::KindText(FeatureKindOf(record));
    case cells::LayerCode: return record.m_LayerCode;
    case cells::LayerName:
        // The layer name and colour columns hand their editors the layer code. setData therefore
        // receives an integer code from all three layer columns.
        if (edit)
            return record.m_LayerCode;
        return style ? QString::fromStdString(style->m_LayerName) : QString();
    case cells::LayerColor:
        if (edit)
            return record.m_LayerCode;
        return style ? cells::ColorText(QColor::fromRgba(style->m_Color)) : cells::Dash();
    case cells::Area: {
        const auto area = cells::AreaOf(record.m_Coords, record.m_Closed);
        // The edit role and the display role format the same measure through different helpers.
        return edit ? cells::MeasureEdit(area) : cells::MeasureDisplay(area);
    }
    case cells::Length: {
        const auto length = cells::LengthOf(record.m_Coords, record.m_Closed);
        return edit ? cells::MeasureEdit(length) : cells::MeasureDisplay(length);
    }
    default: break;
    }
    const int attribute = AttributeIndexForColumn(column);
    if (attribute < 0)
        return {};
    // When a record holds fewer values than the schema has names, its missing values read as empty
    // strings rather than invalid cells.
    if (static_cast<std::size_t>(attribute) >= record.m_Attributes.size())
        return QString();
    return record.m_Attributes[static_cast<std::size_t>(attribute)];
}

// The totals row is bold on a pale red background. Only the kind, area and length columns have
// text, and the sums are returned as raw doubles.
QVariant ShapeDataModel::TotalData(int column, int role) const
{
    switch (role) {
    case Qt::FontRole: {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::BackgroundRole: return QBrush(QColor(255, 230, 230));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (column == cells::Kind || column == cells::LayerName ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == cells::Kind)
            return cells::TotalText();
        if (column == cells::Area)
            return m_TotalArea;
        if (column == cells::Length)
            return m_TotalLength;
        return {};
    default: return {};
    }
}

Qt::ItemFlags ShapeDataModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The totals row and the coords column are enabled but neither selectable nor editable.
    if (m_Mode == 1 || index.column() == CoordsColumn())
        return Qt::ItemIsEnabled;
    const int column = index.column();
    if (column == cells::LayerCode || column == cells::LayerName || column == cells::LayerColor
        || AttributeIndexForColumn(column) >= 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool ShapeDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Rejects the totals model, any role other than edit, and rows whose record can no longer be
    // found.
    if (m_Mode != 0 || role != Qt::EditRole || !index.isValid() || !RecordForRow(index.row()))
        return false;
    const int column = index.column();
    if (column == cells::LayerCode || column == cells::LayerName || column == cells::LayerColor) {
        // A value that is not an integer is refused, and no signal is sent.
        bool ok = false;
        const int code = value.toInt(&ok);
        if (!ok)
            return false;
        // The window rewrites the record and refreshes the dialog.
        emit LayerEdited(index.row(), code);
        // Returns true even though this model has not changed the record itself.
        return true;
    }
    if (AttributeIndexForColumn(column) < 0)
        return false;
    return SetAttribute(index, value.toString());
}

bool ShapeDataModel::SetAttribute(const QModelIndex& index, const QString& value)
{
    const int attribute = AttributeIndexForColumn(index.column());
    const Target target = TargetForRow(index.row());
    const QString title = tr("Edit failed");
    // A negative record index means the record has no DBF row yet. The user is warned and nothing
    // is written.
    if (RecordForRow(index.row())->m_RecordIndex < 0) {
        if (m_Warn)
            m_Warn(title, tr("This record has not been persisted to the shapefile yet \u2014 save the project "
                             "before editing attributes."));
        return false;
    }
    const int recordIndex = RecordForRow(index.row())->m_RecordIndex;
    const QString& name = m_AttributeNames[static_cast<std::size_t>(attribute)];
    QString error;
    // The file is written before the store, so the store is updated only after a successful write.
    // The message shows the record index plus one.
    if (!WriteDbfStringAttribute(m_ShpPath, recordIndex, name, value, &error)) {
        if (m_Warn)
            m_Warn(title, tr("Failed to update %1 for record %2 in %3:\n%4")
                              .arg(name)
                              .arg(recordIndex + 1)
                              .arg(QFileInfo(m_ShpPath).fileName(), error));
        return false;
    }
    // The write may have run the window's code; look the record up again.
    LineGeometry* store = Store();
    // target.position was taken before the write and is checked against the store found after it.
    // If the store is gone, the cell is still signalled and true is returned.
    if (store && static_cast<std::size_t>(target.position) < store->m_Polylines.size()) {
        auto& values = store->m_Polylines[static_cast<std::size_t>(target.position)].m_Attributes;
        // The value list is grown to reach the attribute. For example, with two values and
        // attribute 4, it is resized to five.
        if (values.size() <= static_cast<std::size_t>(attribute))
            values.resize(static_cast<std::size_t>(attribute) + 1);
        values[static_cast<std::size_t>(attribute)] = value;
    }
    // Only the edited cell is reported as changed, for both display and edit roles.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

} // namespace korvane
