#pragma once

#include <QDockWidget>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QTableView;

namespace korvane {

class EditedAttribsModel;
class LayerTable;
struct LinePolyline;

// The Edit Attributes dock: one record as a one-row table. It writes nothing
// itself; each edit leaves as a signal that the window handles.
class EditedAttribsInspector : public QDockWidget
{
    Q_OBJECT
public:
    using LayersGetter = std::function<const LayerTable*()>;

    explicit EditedAttribsInspector(QWidget* parent = nullptr);

    // Installs the layer combo on the layer columns.
    void SetLayersGetter(LayersGetter getter);
    void SetAttributeSchema(const std::vector<QString>& names);
    void ShowShapefileRecord(const std::string& cloudId, int polylineIndex, const LinePolyline& record,
                             const LayerTable& layers);
    // No row; the stored record stays named.
    void Clear();

    const std::string& CloudId() const { return m_CloudId; }
    int PolylineIndex() const { return m_PolylineIndex; }
    // Whether the dock has a row showing that record.
    bool Shows(const std::string& cloudId, int polylineIndex) const;
    EditedAttribsModel* Model() const { return m_Model; }
    QTableView* Table() const { return m_Table; }

    // Tall enough for the title, the header and one row.
    int PreferredHeight() const;
    void FitTableHeight();

signals:
    void PolylineAttribsEdited(int index, const QStringList& attribs);
    void PolygonAttribsEdited(int index, const QStringList& attribs);
    void ShapefileAttribsEdited(const std::string& cloudId, int polylineIndex, const QStringList& attribs);
    void ShapefileLayerEdited(const std::string& cloudId, int polylineIndex, int newLayerCode);
    void ShowCoordsRequested(const std::string& cloudId, int polylineIndex);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyColumnResizeModes();
    void OnAttribsEdited(int kind, std::size_t index, const std::vector<QString>& attribs);
    void OnCoordsClicked();

    QTableView* m_Table;
    EditedAttribsModel* m_Model;
    std::string m_CloudId;
    int m_PolylineIndex = -1;
};

} // namespace korvane
