#pragma once

#include "project/LayerTable.h"

#include <QDialog>
#include <QList>

#include <vector>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace korvane {

class UserPrompts;

// The form of a new project: name, parent folder, layer catalog (a CSV of the
// user's or a bundled one) and attribute schema. Everything is checked live;
// OK is enabled only when every input is valid. It creates nothing: the
// caller reads the accessors after an accepted exec.
class NewProjectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewProjectDialog(const QString& startFolder, QWidget* parent = nullptr);

    // Pickers go through these prompts (the real Qt boxes by default).
    void SetPrompts(UserPrompts& prompts) { m_Prompts = &prompts; }
    // The folder of the bundled catalogs (found beside the program by
    // default); the form is validated again.
    void SetLayersFolder(const QString& folder);

    QString ProjectName() const;
    QString ParentPath() const;
    QString ProjectFolder() const;
    const LayerTable& Layers() const;
    QString LayerCsvPath() const;
    const std::vector<QString>& AttributeSchema() const { return m_AttributeSchema; }

public slots:
    void OnBrowse();
    void OnBrowseLayerCsv();
    void OnBrowseAttribSchema();
    void Validate();
    void accept() override;

private:
    QWidget* BuildProjectForm();
    QWidget* BuildLayerGroup();
    QWidget* BuildSchemaGroup();
    void ConnectInputs();
    bool ValidateFolder(const QString& name, const QString& parent);
    void ReadCustomCatalog(const QString& csv, bool* customOk, QString* customMessage);
    bool ValidateLayerSource(bool customOk, const QString& customMessage, QString* layerMessage);
    void ValidateImportedSchema(QString* error, QString* warning);
    void ValidateManualSchema(QString* message);
    QRadioButton* CheckedCatalogRadio() const;
    static QLabel* MessageLabel(const char* color, QWidget* parent);

    // Custom catalog, cached per path so typing elsewhere never re-reads it.
    LayerTable m_CustomLayers;
    QString m_CustomCachePath;
    bool m_CustomCacheValid = false;
    QString m_CustomCacheMessage;
    // The selected bundled catalog, read afresh on every validation.
    LayerTable m_ResourceLayers;
    QString m_ResourceCatalogPath;
    bool m_ResourceCatalogInUse = false;
    QString m_LayersFolder;
    bool m_Validating = false;
    std::vector<QString> m_AttributeSchema;
    QString m_SchemaCachePath;
    bool m_SchemaValid = true;
    QString m_SchemaCacheError;
    QString m_SchemaCacheWarning;

    UserPrompts* m_Prompts;

    QLineEdit* m_Name = nullptr;
    QLineEdit* m_Parent = nullptr;
    QLabel* m_FolderPreview = nullptr;
    QLabel* m_FolderError = nullptr;
    QLineEdit* m_LayerCsv = nullptr;
    QPushButton* m_LayerCsvBrowse = nullptr;
    QLabel* m_LayerCsvError = nullptr;
    QRadioButton* m_CustomRadio = nullptr;
    QList<QRadioButton*> m_CatalogRadios;
    QButtonGroup* m_LayerGroup = nullptr;
    QRadioButton* m_ImportRadio = nullptr;
    QRadioButton* m_ManualRadio = nullptr;
    QWidget* m_ImportPanel = nullptr;
    QWidget* m_ManualPanel = nullptr;
    QLineEdit* m_SchemaPath = nullptr;
    QLabel* m_SchemaError = nullptr;
    QLabel* m_SchemaWarning = nullptr;
    QLabel* m_SchemaCount = nullptr;
    QListWidget* m_SchemaList = nullptr;
    QLineEdit* m_ManualNames[3] = {};
    QLabel* m_ManualError = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};

} // namespace korvane
