#pragma once

#include "core/LineGeometry.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// One shapefile's records as the Shape DBF Data table shows them (mode 0), or
// the row of totals below it (mode 1). The store is looked up by file id on
// every use, so a file reloaded or removed under the model never dangles: its
// cells read empty until the dialog hands the model the new source.
class ShapeDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using StoreLookup = std::function<LineGeometry*(const std::string& fileId)>;
    using Warn = std::function<void(const QString& title, const QString& text)>;

    struct Target {
        std::string fileId;
        int position = -1;
    };

    ShapeDataModel(int mode, StoreLookup lookup, Warn warn, QObject* parent = nullptr);

    // An empty file id shows no source.
    void SetSource(const QString& shpPath, const std::string& fileId);
    void SetAttributeSchema(const std::vector<QString>& names);
    // Rebuilds the rows and totals from the current store.
    void Reload();

    int AttributeIndexForColumn(int column) const;
    int CoordsColumn() const { return 7 + static_cast<int>(m_AttributeNames.size()); }
    Target TargetForRow(int row) const;
    // The record a row shows, or null (bad row, no store, a position the
    // store no longer holds).
    const LinePolyline* RecordForRow(int row) const;
    const std::string& FileId() const { return m_FileId; }
    const QString& ShpPath() const { return m_ShpPath; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void LayerEdited(int viewRow, int newCode);

private:
    LineGeometry* Store() const;
    void RebuildRows();
    QVariant RecordData(const LinePolyline& record, const LineGeometry& store, int column, int role) const;
    QVariant TotalData(int column, int role) const;
    bool SetAttribute(const QModelIndex& index, const QString& value);

    int m_Mode;
    StoreLookup m_Lookup;
    Warn m_Warn;
    QString m_ShpPath;
    std::string m_FileId;
    bool m_HasStore = false;
    std::vector<QString> m_AttributeNames;
    std::vector<int> m_Rows;
    double m_TotalArea = 0.0;
    double m_TotalLength = 0.0;
};

} // namespace korvane
