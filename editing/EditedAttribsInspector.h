#pragma once

#include <QDockWidget>
#include <QStringList>

#include <functional>
#include <string>

class QTableWidget;

namespace korvane {

class LayerTable;

// The dock that shows the attributes of the feature being edited. This
// version holds the empty attribute table and the signals the main window
// listens to; filling it from a selected feature comes with feature editing.
class EditedAttribsInspector : public QDockWidget
{
    Q_OBJECT
public:
    using LayersGetter = std::function<const LayerTable*()>;

    explicit EditedAttribsInspector(QWidget* parent = nullptr);

    void Clear();
    // Tall enough for the header and one row.
    int PreferredHeight() const;
    void SetLayersGetter(LayersGetter getter) { m_LayersGetter = std::move(getter); }

signals:
    void PolylineAttribsEdited(int index, const QStringList& attribs);
    void PolygonAttribsEdited(int index, const QStringList& attribs);
    void ShapefileAttribsEdited(const std::string& cloudId, int polylineIndex, const QStringList& attribs);
    void ShapefileLayerEdited(const std::string& cloudId, int polylineIndex, int newLayerCode);
    void ShowCoordsRequested(const std::string& cloudId, int polylineIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();

    QTableWidget* m_Table;
    LayersGetter m_LayersGetter;
};

} // namespace korvane
