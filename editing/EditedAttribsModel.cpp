/*
 * Keeps a private copy of one record and serves it as a single-row table. ShowRecord and
 * SetAttributeSchema reset the whole model. data and CellData build each cell from the copy when
 * asked. setData turns edits into signals: attribute text is stored and reported, while a layer
 * change is only reported. SetAttributeSchema drops the shown record, so a record has to be shown
 * again after the schema changes.
 */
#include "editing/EditedAttribsModel.h"

#include "core/LineGeometry.h"
#include "editing/AttributeCells.h"
#include "project/LayerTable.h"

#include <QBrush>

namespace korvane {

namespace cells = AttributeCells;

void EditedAttribsModel::SetAttributeSchema(const std::vector<QString>& names)
{
    // A full reset, because the column count follows the schema; every value is blanked and the
    // kind goes to None, so the view has no row until ShowRecord.
    beginResetModel();
    m_AttributeNames = names;
    m_Values.assign(names.size(), QString());
    m_Kind = None;
    m_Vertices.clear();
    endResetModel();
}

void EditedAttribsModel::ShowRecord(std::size_t index, const LinePolyline& record, const LayerTable& layers)
{
    beginResetModel();
    m_Index = index;
    m_Kind = ShapefileRecord;
    m_LayerCode = record.m_LayerCode;
    // Fits the copied values to the schema: 2 values under 4 names get two empty strings, 5 values
    // lose the last one, so indexing by AttributeIndexForColumn stays in range.
    m_Values = record.m_Attributes;
    m_Values.resize(m_AttributeNames.size());
    m_Closed = record.m_Closed;
    m_Vertices = record.m_Coords;
    // Ids of zero or below are stored as 0, which the Id cell shows as unassigned.
    m_ObjectId = record.m_ObjectId > 0 ? static_cast<std::uint32_t>(record.m_ObjectId) : 0u;
    ResolveLayer(layers);
    endResetModel();
}

void EditedAttribsModel::Clear()
{
    beginResetModel();
    // Values, layer and index stay, but rowCount is 0 while the kind is None, so none of them is
    // shown.
    m_Kind = None;
    m_Vertices.clear();
    endResetModel();
}

void EditedAttribsModel::ResolveLayer(const LayerTable& layers)
{
    const LayerDefinition* layer = layers.FindByCode(m_LayerCode);
    m_LayerName = layer ? layer->name : QString();
    m_LayerColor = layer ? layer->color : QColor(Qt::lightGray);
}

std::optional<std::uint8_t> EditedAttribsModel::TypeBit() const
{
    if (m_Vertices.empty())
        return std::nullopt;
    return cells::TypeBitOf(m_Vertices, m_Closed);
}

int EditedAttribsModel::AttributeIndexForColumn(int column) const
{
    // With FirstAttribute at f and 3 names, columns f, f+1 and f+2 give 0, 1 and 2; the fixed
    // columns, the coordinates column and the blank one give -1.
    const int attribute = column - cells::FirstAttribute;
    return attribute >= 0 && attribute < static_cast<int>(m_AttributeNames.size()) ? attribute : -1;
}

int EditedAttribsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_Kind == None ? 0 : 1;
}

int EditedAttribsModel::columnCount(const QModelIndex& parent) const
{
    // Two more than CoordsColumn: the coordinates column and one blank column after it, which
    // headerData leaves without a name.
    return parent.isValid() ? 0 : static_cast<int>(m_AttributeNames.size()) + 9;
}

QVariant EditedAttribsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > CoordsColumn())
        return {};
    if (const int attribute = AttributeIndexForColumn(section); attribute >= 0)
        return m_AttributeNames[static_cast<std::size_t>(attribute)];
    return cells::FixedHeader(section);
}

QVariant EditedAttribsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_Kind == None || index.row() != 0 || index.column() >= columnCount())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::BackgroundRole: return QBrush(Qt::white);
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::TextAlignmentRole: {
        const bool left = column == cells::Kind || column == cells::LayerName || column >= cells::FirstAttribute;
        return QVariant::fromValue((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    case Qt::DecorationRole:
        return column == cells::LayerColor ? QVariant(cells::Swatch(m_LayerColor, 14)) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole: return CellData(column, role);
    default: return {};
    }
}

QVariant EditedAttribsModel::CellData(int column, int role) const
{
    // EditRole gives raw values to editors, and DisplayRole gives formatted text; in all three
    // layer columns the edit value is the layer code.
    const bool edit = role == Qt::EditRole;
    // A pending polygon is measured as closed even while m_Closed is false.
    const bool closed = m_Kind == PendingPolygon || m_Closed;
    switch (column) {
    case cells::Id:
        return m_ObjectId == 0 ? QVariant(tr("(unassigned)")) : QVariant(static_cast<qulonglong>(m_ObjectId));
    case cells::Kind:
        return cells::KindText(m_Kind == PendingPolygon ? FeatureKind::Polygon
                                                        : FeatureKindOfVertices(m_Vertices, m_Closed));
    case cells::LayerCode: return m_LayerCode;
    case cells::LayerName: return edit ? QVariant(m_LayerCode) : QVariant(m_LayerName);
    case cells::LayerColor: return edit ? QVariant(m_LayerCode) : QVariant(cells::ColorText(m_LayerColor));
    case cells::Area: {
        const auto area = cells::AreaOf(m_Vertices, closed);
        return edit ? cells::MeasureEdit(area) : cells::MeasureDisplay(area);
    }
    case cells::Length: {
        const auto length = cells::LengthOf(m_Vertices, closed);
        return edit ? cells::MeasureEdit(length) : cells::MeasureDisplay(length);
    }
    default: break;
    }
    const int attribute = AttributeIndexForColumn(column);
    return attribute >= 0 ? QVariant(m_Values[static_cast<std::size_t>(attribute)]) : QVariant();
}

Qt::ItemFlags EditedAttribsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int column = index.column();
    // The coordinates column is enabled but neither selectable nor editable, so a click there
    // opens no editor.
    if (column == CoordsColumn())
        return Qt::ItemIsEnabled;
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    if (AttributeIndexForColumn(column) >= 0)
        return editable;
    if ((column == cells::LayerCode || column == cells::LayerName || column == cells::LayerColor)
        && m_Kind == ShapefileRecord)
        return editable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool EditedAttribsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_Kind == None)
        return false;
    const int column = index.column();
    // The new code is only reported; m_LayerCode, the name and the colour keep their old values
    // until the record is shown again.
    if (column == cells::LayerCode || column == cells::LayerName || column == cells::LayerColor) {
        if (m_Kind != ShapefileRecord)
            return false;
        bool ok = false;
        const int code = value.toInt(&ok);
        if (!ok)
            return false;
        emit LayerEdited(code);
        return true;
    }
    const int attribute = AttributeIndexForColumn(column);
    if (attribute < 0)
        return false;
    const QString text = value.toString();
    QString& stored = m_Values[static_cast<std::size_t>(attribute)];
    // Writing the same text again returns true without emitting anything, so an unchanged cell
    // never reports an edit.
    if (text != stored) {
        stored = text;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        emit AttribsEdited(m_Kind, m_Index, m_Values);
    }
    return true;
}

} // namespace korvane
