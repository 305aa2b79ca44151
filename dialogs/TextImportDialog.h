#pragma once

#include "importers/ColumnRoles.h"
#include "importers/TextPoints.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace korvane {

class GcpShapeSizeWidget;
class LayerTable;

// How a text point file is read: which column holds X, Y, Z and the point
// ID, and whether it is a point cloud or a set of control points drawn in a
// layer's colour. Shows the first rows with one role selector per column.
class TextImportDialog : public QDialog
{
    Q_OBJECT
public:
    TextImportDialog(const QString& filePath, const XYExtent& extent, const LayerTable* layers,
                     QWidget* parent = nullptr);

    // role 1..4 (X, Y, Z, ID); -1 when no column has it.
    int ColumnForRole(int role) const;
    int XColumn() const { return ColumnForRole(ColumnRoleX); }
    int YColumn() const { return ColumnForRole(ColumnRoleY); }
    int ZColumn() const { return ColumnForRole(ColumnRoleZ); }
    int IdColumn() const { return ColumnForRole(ColumnRoleName); }
    int IsControlPointImport() const;
    int LayerCode() const;
    int GcpSize() const;
    int GcpShape() const;

public slots:
    void OnColumnRoleChanged(int column);
    void Validate();

private:
    void BuildFailed(const QString& fileName, const QString& error);
    void BuildPreview(const QString& fileName);
    QTableWidget* BuildTable();
    void FillLayers();
    void RecolorGlyphs();
    void ApplyGuessedRoles();
    bool RowsAreNumeric(int x, int y, int z) const;

    QString m_FilePath;
    TextPreview m_Preview;
    bool m_PreviewOk = false;
    QLabel* m_Error = nullptr;
    QTableWidget* m_Table = nullptr;
    QList<QComboBox*> m_RoleCombos;
    QRadioButton* m_NormalMode = nullptr;
    QRadioButton* m_ControlPointMode = nullptr;
    QGroupBox* m_ControlPointGroup = nullptr;
    QComboBox* m_Layer = nullptr;
    GcpShapeSizeWidget* m_Glyph = nullptr;
    XYExtent m_Extent;
    const LayerTable* m_Layers;
    QDialogButtonBox* m_Buttons = nullptr;
};

} // namespace korvane
