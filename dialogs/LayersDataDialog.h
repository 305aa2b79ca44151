#pragma once

#include <QDialog>
#include <QStringList>

#include <unordered_set>

class QComboBox;
class QTableWidget;

namespace korvane {

struct LayerDefinition;
class ProjectDocument;
class UserPrompts;

// The open project's layer catalog as a table: rename, retype, recolour,
// delete and add layers, and export the catalog as a layer-codes CSV. Every
// edit goes straight to the project document; the table follows its
// LayerCatalogChanged signal.
class LayersDataDialog : public QDialog
{
    Q_OBJECT
public:
    // usedCodes: the layer codes that loaded or pending geometry carries; such
    // layers cannot be deleted.
    LayersDataDialog(ProjectDocument* document, std::unordered_set<int> usedCodes, QWidget* parent = nullptr);

    void SetPrompts(UserPrompts& prompts) { m_Prompts = &prompts; }
    QTableWidget* Table() const { return m_Table; }

    // "Point", "Polyline", "Polygon" of the set bits joined by "+"; "<none>".
    static QString TypeMaskText(int mask);
    // The texts of the seven type choices, masks 1..7 in order.
    static QStringList TypeChoiceTexts();
    // The seven type choices with the mask as item data.
    static void FillTypeChoices(QComboBox* combo, const QStringList& texts = TypeChoiceTexts());
    static QString SwatchStyle(const QColor& color);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void RefreshTable();
    void OnAddLayer();
    void OnExportCsv();

private:
    void BuildRow(int row, const LayerDefinition& layer, const QStringList& typeTexts);
    void OnCellChanged(int row, int column);
    void OnTypeChosen(int code, QComboBox* combo, int index);
    void OnDeleteLayer(int code, const QString& name);

    ProjectDocument* m_Document;
    QTableWidget* m_Table;
    std::unordered_set<int> m_UsedCodes;
    bool m_Refreshing = false;
    bool m_ScrollToEnd = false;
    UserPrompts* m_Prompts;
};

} // namespace korvane
