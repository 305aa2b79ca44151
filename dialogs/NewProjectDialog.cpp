#include "dialogs/NewProjectDialog.h"

#include "dialogs/LayerCatalogLocations.h"
#include "dialogs/UserPrompts.h"
#include "vectorstore/AttributeSchema.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

namespace korvane {
namespace {

constexpr int kManualNameMaxChars = 10;
constexpr int kManualValueMaxChars = 50;
const QString kLastLayerCsvKey = QStringLiteral("korvane/lastLayerCsvPath");

const char* CatalogObjectName(const QString& fileName)
{
    if (fileName == QLatin1String("Layers_EN.csv"))
        return "newproject.layercsv-radio-layers-en";
    if (fileName == QLatin1String("Layers_RO.csv"))
        return "newproject.layercsv-radio-layers-ro";
    if (fileName == QLatin1String("InteriorLayers_EN.csv"))
        return "newproject.layercsv-radio-interior-en";
    return "newproject.layercsv-radio-interior-ro";
}

bool HasForbiddenCharacter(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([/\\:*?"<>|])"));
    return name.contains(forbidden);
}

QLineEdit* PathField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(30);
    field->setMinimumWidth(380);
    return field;
}

QString StartFolderOf(const QString& path)
{
    return path.isEmpty() ? QDir::homePath() : QFileInfo(path).absolutePath();
}

} // namespace

NewProjectDialog::NewProjectDialog(const QString& startFolder, QWidget* parent)
    : QDialog(parent)
    , m_Prompts(&UserPrompts::Default())
{
    setWindowTitle(tr("New Project"));
    setMinimumWidth(640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildProjectForm());
    layout->addWidget(BuildLayerGroup());
    layout->addWidget(BuildSchemaGroup());
    layout->addSpacing(8);
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(m_Buttons);

    m_LayersFolder = FindLayersResourceDir();
    if (!startFolder.isEmpty())
        m_Parent->setText(SuggestParentDirectory(startFolder));
    const QString remembered = QSettings().value(kLastLayerCsvKey).toString();
    if (!remembered.isEmpty() && QFileInfo::exists(remembered))
        m_LayerCsv->setText(remembered);
    if (m_LayerCsv->text().trimmed().isEmpty()) {
        const QString preferred = DefaultLayerCatalogForLanguage();
        for (QRadioButton* radio : m_CatalogRadios) {
            if (radio->text() == preferred)
                radio->setChecked(true);
        }
    } else {
        m_CustomRadio->setChecked(true);
    }
    m_LayerCsv->setEnabled(m_CustomRadio->isChecked());
    m_LayerCsvBrowse->setEnabled(m_CustomRadio->isChecked());

    ConnectInputs();
    Validate();
}

QLabel* NewProjectDialog::MessageLabel(const char* color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setMinimumHeight(36);
    label->hide();
    return label;
}

QWidget* NewProjectDialog::BuildProjectForm()
{
    auto* holder = new QWidget(this);
    auto* form = new QFormLayout(holder);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setVerticalSpacing(12);
    form->setContentsMargins(12, 12, 12, 12);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    m_Name = new QLineEdit(holder);
    m_Name->setObjectName(QStringLiteral("newproject.name"));
    m_Name->setPlaceholderText(tr("Enter project name"));
    m_Name->setMinimumHeight(30);
    form->addRow(tr("Project name:"), m_Name);

    auto* parentRow = new QHBoxLayout;
    m_Parent = PathField(tr("Select parent directory"), holder);
    m_Parent->setObjectName(QStringLiteral("newproject.parent-path"));
    auto* browse = new QPushButton(tr("Browse..."), holder);
    browse->setMinimumHeight(30);
    connect(browse, &QPushButton::clicked, this, &NewProjectDialog::OnBrowse);
    parentRow->addWidget(m_Parent, 1);
    parentRow->addWidget(browse);
    form->addRow(tr("Parent directory:"), parentRow);

    m_FolderPreview = new QLabel(holder);
    m_FolderPreview->setObjectName(QStringLiteral("newproject.folder-preview"));
    m_FolderPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_FolderPreview->setStyleSheet(QStringLiteral("color: #777;"));
    form->addRow(tr("Project folder:"), m_FolderPreview);

    m_FolderError = MessageLabel("#c0392b", holder);
    m_FolderError->setObjectName(QStringLiteral("newproject.folder-error"));
    form->addRow(m_FolderError);
    return holder;
}

QWidget* NewProjectDialog::BuildLayerGroup()
{
    auto* group = new QGroupBox(tr("Layer codes"), this);
    auto* form = new QFormLayout(group);

    m_CustomRadio = new QRadioButton(tr("Layer codes file:"), group);
    m_CustomRadio->setObjectName(QStringLiteral("newproject.layercsv-radio-custom"));
    auto* row = new QHBoxLayout;
    m_LayerCsv = PathField(tr("Select layers CSV file OR fallback on Layers_EN.csv/Layers_RO.csv"), group);
    m_LayerCsv->setObjectName(QStringLiteral("newproject.layercsv"));
    m_LayerCsvBrowse = new QPushButton(tr("Browse..."), group);
    connect(m_LayerCsvBrowse, &QPushButton::clicked, this, &NewProjectDialog::OnBrowseLayerCsv);
    row->addWidget(m_LayerCsv, 1);
    row->addWidget(m_LayerCsvBrowse);
    form->addRow(m_CustomRadio, row);

    m_LayerCsvError = MessageLabel("#c0392b", group);
    m_LayerCsvError->setObjectName(QStringLiteral("newproject.layercsv-error"));
    form->addRow(m_LayerCsvError);

    auto* bundledLabel = new QLabel(tr("Or use a bundled catalog:"), group);
    bundledLabel->setStyleSheet(QStringLiteral("color: gray;"));
    form->addRow(bundledLabel);

    m_LayerGroup = new QButtonGroup(this);
    m_LayerGroup->setExclusive(true);
    m_LayerGroup->addButton(m_CustomRadio);
    for (const QString& catalog : BundledLayerCatalogs()) {
        auto* radio = new QRadioButton(catalog, group);
        radio->setObjectName(QLatin1String(CatalogObjectName(catalog)));
        m_LayerGroup->addButton(radio);
        m_CatalogRadios.append(radio);
        form->addRow(radio);
    }
    return group;
}

QWidget* NewProjectDialog::BuildSchemaGroup()
{
    auto* group = new QGroupBox(tr("Attribute schema"), this);
    auto* layout = new QVBoxLayout(group);

    m_ImportRadio = new QRadioButton(tr("Import from CSV or SHP file"), group);
    m_ImportRadio->setChecked(true);
    layout->addWidget(m_ImportRadio);

    m_ImportPanel = new QWidget(group);
    auto* importLayout = new QVBoxLayout(m_ImportPanel);
    importLayout->setContentsMargins(20, 0, 0, 0);
    auto* pathRow = new QHBoxLayout;
    m_SchemaPath = PathField(tr("Optional — CSV of attribute names, or SHP to reuse its DBF columns"), m_ImportPanel);
    auto* browse = new QPushButton(tr("Browse..."), m_ImportPanel);
    connect(browse, &QPushButton::clicked, this, &NewProjectDialog::OnBrowseAttribSchema);
    pathRow->addWidget(m_SchemaPath, 1);
    pathRow->addWidget(browse);
    importLayout->addLayout(pathRow);
    m_SchemaError = MessageLabel("#c0392b", m_ImportPanel);
    m_SchemaWarning = MessageLabel("#d68910", m_ImportPanel);
    m_SchemaCount = new QLabel(m_ImportPanel);
    m_SchemaCount->setStyleSheet(QStringLiteral("color: gray;"));
    m_SchemaCount->hide();
    m_SchemaList = new QListWidget(m_ImportPanel);
    m_SchemaList->setSelectionMode(QAbstractItemView::NoSelection);
    m_SchemaList->setFocusPolicy(Qt::NoFocus);
    m_SchemaList->setMaximumHeight(120);
    m_SchemaList->hide();
    importLayout->addWidget(m_SchemaError);
    importLayout->addWidget(m_SchemaWarning);
    importLayout->addWidget(m_SchemaCount);
    importLayout->addWidget(m_SchemaList);
    layout->addWidget(m_ImportPanel);

    m_ManualRadio = new QRadioButton(
        tr("Enter manually (up to 3 attributes, name max %1 chars, value max %2 chars)")
            .arg(kManualNameMaxChars)
            .arg(kManualValueMaxChars),
        group);
    layout->addWidget(m_ManualRadio);

    m_ManualPanel = new QWidget(group);
    auto* manualForm = new QFormLayout(m_ManualPanel);
    manualForm->setContentsMargins(20, 0, 0, 0);
    manualForm->setVerticalSpacing(6);
    for (int i = 0; i < 3; ++i) {
        m_ManualNames[i] = new QLineEdit(m_ManualPanel);
        m_ManualNames[i]->setMaxLength(kManualNameMaxChars);
        m_ManualNames[i]->setPlaceholderText(tr("Optional"));
        m_ManualNames[i]->setMinimumHeight(30);
        manualForm->addRow(tr("Name %1:").arg(i + 1), m_ManualNames[i]);
    }
    m_ManualError = new QLabel(m_ManualPanel);
    m_ManualError->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_ManualError->setWordWrap(true);
    m_ManualError->hide();
    manualForm->addRow(QString(), m_ManualError);
    m_ManualPanel->hide();
    layout->addWidget(m_ManualPanel);

    auto* schemaGroup = new QButtonGroup(this);
    schemaGroup->addButton(m_ImportRadio);
    schemaGroup->addButton(m_ManualRadio);
    return group;
}

void NewProjectDialog::ConnectInputs()
{
    for (QLineEdit* field : {m_Name, m_Parent, m_LayerCsv, m_SchemaPath})
        connect(field, &QLineEdit::textChanged, this, &NewProjectDialog::Validate);
    connect(m_CustomRadio, &QRadioButton::toggled, this, [this](bool checked) {
        m_LayerCsv->setEnabled(checked);
        m_LayerCsvBrowse->setEnabled(checked);
        Validate();
    });
    for (QRadioButton* radio : m_CatalogRadios)
        connect(radio, &QRadioButton::toggled, this, &NewProjectDialog::Validate);
    connect(m_ImportRadio, &QRadioButton::toggled, this, [this](bool checked) {
        m_ImportPanel->setVisible(checked);
        m_ManualPanel->setVisible(!checked);
        Validate();
        adjustSize();
    });
    for (QLineEdit* field : m_ManualNames)
        connect(field, &QLineEdit::textChanged, this, &NewProjectDialog::Validate);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &NewProjectDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &NewProjectDialog::reject);
}

QString NewProjectDialog::ProjectName() const
{
    return m_Name->text().trimmed();
}

QString NewProjectDialog::ParentPath() const
{
    return m_Parent->text().trimmed();
}

QString NewProjectDialog::ProjectFolder() const
{
    return QDir(ParentPath()).filePath(ProjectName());
}

const LayerTable& NewProjectDialog::Layers() const
{
    return m_ResourceCatalogInUse ? m_ResourceLayers : m_CustomLayers;
}

QString NewProjectDialog::LayerCsvPath() const
{
    return m_ResourceCatalogInUse ? m_ResourceCatalogPath : m_LayerCsv->text().trimmed();
}

void NewProjectDialog::SetLayersFolder(const QString& folder)
{
    m_LayersFolder = folder;
    Validate();
}

void NewProjectDialog::OnBrowse()
{
    const QString parent = ParentPath();
    const QString chosen =
        m_Prompts->ExistingFolder(this, tr("Select Parent Directory"), parent.isEmpty() ? QDir::homePath() : parent);
    if (!chosen.isEmpty())
        m_Parent->setText(chosen);
}

void NewProjectDialog::OnBrowseLayerCsv()
{
    const QString chosen = m_Prompts->OpenFile(this, tr("Select Layer Codes CSV"),
                                               StartFolderOf(m_LayerCsv->text().trimmed()),
                                               tr("CSV files (*.csv);;All files (*)"));
    if (!chosen.isEmpty())
        m_LayerCsv->setText(chosen);
}

void NewProjectDialog::OnBrowseAttribSchema()
{
    const QString chosen = m_Prompts->OpenFile(
        this, tr("Select Attribute Schema Source (CSV or SHP)"), StartFolderOf(m_SchemaPath->text().trimmed()),
        tr("Attribute sources (*.csv *.shp);;CSV files (*.csv);;Shapefiles (*.shp);;All files (*)"));
    if (!chosen.isEmpty())
        m_SchemaPath->setText(chosen);
}

bool NewProjectDialog::ValidateFolder(const QString& name, const QString& parent)
{
    const bool parentExists = !parent.isEmpty() && QFileInfo(parent).isDir();
    bool ok = !name.isEmpty() && !HasForbiddenCharacter(name) && parentExists;
    if (!name.isEmpty() && parentExists) {
        const QString folder = QDir(parent).filePath(name);
        m_FolderPreview->setText(folder + u'/');
        if (QFileInfo::exists(folder)) {
            ok = false;
            m_FolderError->setText(tr("A project folder named \"%1\" already exists at this location.").arg(name));
            m_FolderError->show();
        } else {
            m_FolderError->hide();
        }
    } else {
        m_FolderPreview->clear();
        m_FolderError->hide();
    }
    return ok;
}

void NewProjectDialog::ReadCustomCatalog(const QString& csv, bool* customOk, QString* customMessage)
{
    *customOk = false;
    if (csv.isEmpty()) {
        *customMessage = tr("No layer codes file selected.");
        return;
    }
    const QFileInfo info(csv);
    if (!info.exists()) {
        *customMessage = tr("File does not exist: %1").arg(csv);
        return;
    }
    if (info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0) {
        *customMessage = tr("File has an invalid extension (expected .csv): %1").arg(csv);
        return;
    }
    if (csv != m_CustomCachePath) {
        LayerTable table;
        QString error;
        if (LayerTable::ImportLayerCodesCsv(csv, &table, &error)) {
            m_CustomLayers = std::move(table);
            m_CustomCacheValid = true;
            m_CustomCacheMessage.clear();
        } else {
            m_CustomLayers = LayerTable();
            m_CustomCacheValid = false;
            m_CustomCacheMessage = tr("File has an invalid format: %1").arg(error);
        }
        m_CustomCachePath = csv;
    }
    *customOk = m_CustomCacheValid;
    *customMessage = m_CustomCacheMessage;
}

QRadioButton* NewProjectDialog::CheckedCatalogRadio() const
{
    for (QRadioButton* radio : m_CatalogRadios) {
        if (radio->isChecked())
            return radio;
    }
    return nullptr;
}

bool NewProjectDialog::ValidateLayerSource(bool customOk, const QString& customMessage, QString* layerMessage)
{
    m_ResourceCatalogInUse = false;
    if (!m_CustomRadio->isChecked() && !CheckedCatalogRadio()) {
        const QString preferred = DefaultLayerCatalogForLanguage();
        for (QRadioButton* radio : m_CatalogRadios) {
            if (radio->text() == preferred)
                radio->setChecked(true);
        }
    }
    if (m_CustomRadio->isChecked()) {
        *layerMessage = customMessage;
        return customOk;
    }
    QRadioButton* catalog = CheckedCatalogRadio();
    if (!catalog) {
        *layerMessage = tr("No layer codes file selected, and no bundled catalog is selected.");
        return false;
    }
    const QString path = QDir(m_LayersFolder).filePath(catalog->text());
    if (!QFileInfo::exists(path)) {
        *layerMessage = tr("The bundled catalog could not be found: %1").arg(catalog->text());
        return false;
    }
    LayerTable table;
    QString error;
    if (!LayerTable::ImportLayerCodesCsv(path, &table, &error)) {
        *layerMessage = tr("The bundled layer catalog could not be loaded: %1").arg(error);
        return false;
    }
    m_ResourceLayers = std::move(table);
    m_ResourceCatalogPath = path;
    m_ResourceCatalogInUse = true;
    return true;
}

void NewProjectDialog::ValidateImportedSchema(QString* error, QString* warning)
{
    const QString source = m_SchemaPath->text().trimmed();
    if (source.isEmpty()) {
        m_AttributeSchema.clear();
        m_SchemaCachePath.clear();
        m_SchemaCacheError.clear();
        m_SchemaCacheWarning.clear();
        m_SchemaValid = true;
    } else if (!QFileInfo::exists(source)) {
        m_SchemaValid = false;
        m_SchemaCacheError = tr("File not found: %1").arg(source);
        m_SchemaCacheWarning.clear();
        m_SchemaCachePath.clear();
    } else if (source != m_SchemaCachePath) {
        const bool isShp = source.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive);
        QString readError;
        std::vector<QString> names =
            isShp ? ReadAttributeSchemaFromDbf(source, &readError) : ImportAttributeSchemaCsv(source, &readError);
        m_SchemaCacheError.clear();
        m_SchemaCacheWarning.clear();
        if (!readError.isEmpty()) {
            m_AttributeSchema.clear();
            m_SchemaValid = false;
            m_SchemaCacheError = readError;
        } else if (names.empty()) {
            m_AttributeSchema = DefaultAttributeSchema();
            m_SchemaValid = true;
            QStringList defaults(m_AttributeSchema.begin(), m_AttributeSchema.end());
            m_SchemaCacheWarning =
                (isShp ? tr("Shapefile has no user attribute columns. The default schema will be used: %1.")
                       : tr("CSV contains no attribute names. The default schema will be used: %1."))
                    .arg(defaults.join(QStringLiteral(", ")));
        } else {
            m_AttributeSchema = std::move(names);
            m_SchemaValid = true;
        }
        m_SchemaCachePath = source;
    }
    *error = m_SchemaCacheError;
    *warning = m_SchemaCacheWarning;
}

void NewProjectDialog::ValidateManualSchema(QString* message)
{
    m_SchemaCachePath.clear();
    std::vector<QString> names;
    for (QLineEdit* field : m_ManualNames) {
        const QString name = NormalizeDbfFieldName(field->text());
        if (name.isEmpty())
            continue;
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            *message = tr("Duplicate attribute name after normalisation: %1").arg(name);
            break;
        }
        names.push_back(name);
    }
    if (message->isEmpty()) {
        m_AttributeSchema = std::move(names);
        m_SchemaValid = true;
        m_SchemaCacheError.clear();
        m_SchemaCacheWarning.clear();
    } else {
        m_AttributeSchema.clear();
        m_SchemaValid = false;
    }
}

void NewProjectDialog::Validate()
{
    if (m_Validating)
        return;
    m_Validating = true;

    const QString name = m_Name->text().trimmed();
    const QString parent = m_Parent->text().trimmed();
    const QString csv = m_LayerCsv->text().trimmed();
    const QList<QWidget*> watched{m_FolderError, m_LayerCsvError, m_SchemaError, m_SchemaWarning,
                                  m_SchemaCount,  m_SchemaList,    m_ManualError};
    QList<bool> wasVisible;
    for (QWidget* widget : watched)
        wasVisible << widget->isVisibleTo(this);

    bool ok = ValidateFolder(name, parent);
    bool customOk = false;
    QString customMessage;
    ReadCustomCatalog(csv, &customOk, &customMessage);
    QString layerMessage;
    ok = ValidateLayerSource(customOk, customMessage, &layerMessage) && ok;

    const bool importMode = m_ImportRadio->isChecked();
    QString schemaError;
    QString schemaWarning;
    QString manualMessage;
    if (importMode)
        ValidateImportedSchema(&schemaError, &schemaWarning);
    else
        ValidateManualSchema(&manualMessage);
    ok = ok && m_SchemaValid;

    m_LayerCsvError->setText(layerMessage);
    m_LayerCsvError->setVisible(!layerMessage.isEmpty());
    m_SchemaError->setText(schemaError);
    m_SchemaError->setVisible(importMode && !schemaError.isEmpty());
    m_SchemaWarning->setText(schemaWarning);
    m_SchemaWarning->setVisible(importMode && !schemaWarning.isEmpty());
    const bool listShown = importMode && !m_SchemaPath->text().trimmed().isEmpty() && m_SchemaValid &&
                           !m_AttributeSchema.empty();
    m_SchemaList->clear();
    if (listShown) {
        for (const QString& attribute : m_AttributeSchema)
            m_SchemaList->addItem(attribute);
        m_SchemaCount->setText(tr("Schema attributes (%1):").arg(m_AttributeSchema.size()));
    }
    m_SchemaCount->setVisible(listShown);
    m_SchemaList->setVisible(listShown);
    m_ManualError->setText(manualMessage);
    m_ManualError->setVisible(!importMode && !manualMessage.isEmpty());

    bool relayout = !layerMessage.isEmpty() || !schemaError.isEmpty() || !schemaWarning.isEmpty() ||
                    !manualMessage.isEmpty() || m_FolderError->isVisibleTo(this);
    for (int i = 0; i < watched.size(); ++i)
        relayout = relayout || watched[i]->isVisibleTo(this) != wasVisible[i];
    if (relayout) {
        for (QWidget* widget : watched)
            widget->updateGeometry();
        layout()->activate();
        adjustSize();
    }

    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    m_Validating = false;
}

void NewProjectDialog::accept()
{
    const QString csv = m_LayerCsv->text().trimmed();
    if (!m_ResourceCatalogInUse && !csv.isEmpty())
        QSettings().setValue(kLastLayerCsvKey, csv);
    QDialog::accept();
}

} // namespace korvane
