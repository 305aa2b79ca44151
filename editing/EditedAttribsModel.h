#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class LayerTable;
struct LinePolyline;

// The one row of the Edit Attributes dock: a copy of the record it shows, so
// nothing here points into a store. The columns are the Shape DBF Data
// table's plus a blank last one that takes the spare width.
class EditedAttribsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Kind : int {
        None = 0,
        PendingPolyline = 1,
        PendingPolygon = 2,
        ShapefileRecord = 3,
    };
    Q_ENUM(Kind)

    using QAbstractTableModel::QAbstractTableModel;

    void SetAttributeSchema(const std::vector<QString>& names);
    void ShowRecord(std::size_t index, const LinePolyline& record, const LayerTable& layers);
    void Clear();

    Kind RecordKind() const { return m_Kind; }
    bool HasVertices() const { return !m_Vertices.empty(); }
    // The layer type bit of the shown record's kind; none without vertices.
    std::optional<std::uint8_t> TypeBit() const;
    int AttributeIndexForColumn(int column) const;
    int CoordsColumn() const { return 7 + static_cast<int>(m_AttributeNames.size()); }
    const std::vector<QString>& Values() const { return m_Values; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void AttribsEdited(korvane::EditedAttribsModel::Kind kind, std::size_t index, std::vector<QString> attribs);
    void LayerEdited(int newCode);

private:
    void ResolveLayer(const LayerTable& layers);
    QVariant CellData(int column, int role) const;

    Kind m_Kind = None;
    std::size_t m_Index = 0;
    std::uint32_t m_ObjectId = 0;
    int m_LayerCode = 0;
    std::vector<QString> m_AttributeNames;
    std::vector<QString> m_Values;
    bool m_Closed = false;
    std::vector<double> m_Vertices;
    QString m_LayerName;
    QColor m_LayerColor = QColor(Qt::lightGray);
};

} // namespace korvane
