#pragma once

#include "editing/RecordChange.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace korvane {

class ShapeDataHost;
class ShapeDataModel;

// One shapefile the dialog offers. No store pointer: the store is found by
// `fileId` whenever it is read.
struct ShapeDataSource {
    QString label;
    QString shpPath;
    std::string fileId;
};

// The Shape DBF Data tool window: the records of one loaded shapefile as a
// table with their layer and attributes (written straight into the DBF), a
// row of totals, and Z edits of the selected records with an undo history of
// the dialog's own. Deletes itself when closed.
class ShapeDataDialog : public QDialog
{
    Q_OBJECT
public:
    ShapeDataDialog(ShapeDataHost& host, QWidget* parent = nullptr);
    ~ShapeDataDialog() override;

    void SetSources(const std::vector<ShapeDataSource>& sources);
    void SetAttributeSchema(const std::vector<QString>& names);
    void Reload();
    // The window is going away: no more calls to the host.
    void DetachHost() { m_Host = nullptr; }

    const std::vector<ShapeDataSource>& Sources() const { return m_Sources; }
    ShapeDataModel* RecordModel() const { return m_Model; }
    ShapeDataModel* TotalModel() const { return m_TotalModel; }
    QTableView* Table() const { return m_Table; }
    std::size_t UndoDepth() const { return m_UndoStack.size(); }
    std::size_t RedoDepth() const { return m_RedoStack.size(); }

public slots:
    void OnComboChanged(int index);
    void OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void OnZEdit(int op);
    void OnLocalUndo();
    void OnLocalRedo();

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildWindow();
    void UpdateEditControls();
    void Retranslate();
    void ApplyColumnResizeModes();
    void ResizeColumnsToContents();
    void CopyColumnWidths();
    void OnCellClicked(const QModelIndex& index);
    void OnSelectAll(bool on);
    void OnLayerEdited(int row, int code);
    void OnRecordDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void OpenCoords(int row);
    const ShapeDataSource* CurrentSource() const;
    bool ApplyStep(bool redo);

    ShapeDataHost* m_Host;
    std::vector<ShapeDataSource> m_Sources;
    std::vector<std::vector<RecordChange>> m_UndoStack;
    std::vector<std::vector<RecordChange>> m_RedoStack;

    ShapeDataModel* m_Model = nullptr;
    ShapeDataModel* m_TotalModel = nullptr;
    QLabel* m_ShapefileLabel = nullptr;
    QComboBox* m_Combo = nullptr;
    QTableView* m_Table = nullptr;
    QTableView* m_TotalTable = nullptr;
    QCheckBox* m_SelectAll = nullptr;
    QCheckBox* m_Focus = nullptr;
    QLabel* m_Hint = nullptr;
    QLineEdit* m_ZValue = nullptr;
    QPushButton* m_Add = nullptr;
    QPushButton* m_Subtract = nullptr;
    QPushButton* m_Set = nullptr;
    QPushButton* m_Undo = nullptr;
    QPushButton* m_Redo = nullptr;
};

} // namespace korvane
