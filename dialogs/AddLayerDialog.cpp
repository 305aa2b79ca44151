#include "dialogs/AddLayerDialog.h"

#include "dialogs/LayersDataDialog.h"
#include "dialogs/UserPrompts.h"
#include "project/LayerTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace korvane {

AddLayerDialog::AddLayerDialog(const LayerTable& catalog, int proposedCode, const QColor& proposedColor,
                               UserPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_Catalog(catalog)
    , m_Prompts(prompts)
    , m_Color(proposedColor)
    , m_Code(new QLineEdit(QString::number(proposedCode), this))
    , m_Name(new QLineEdit(LayersDataDialog::tr("New Layer"), this))
    , m_Type(new QComboBox(this))
    , m_ColorButton(new QPushButton(this))
{
    setWindowTitle(LayersDataDialog::tr("Add Layer"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_Code->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), m_Code));
    m_Code->setToolTip(LayersDataDialog::tr("Numeric layer code; must be unique"));
    form->addRow(LayersDataDialog::tr("Code:"), m_Code);
    m_Name->selectAll();
    form->addRow(LayersDataDialog::tr("Name:"), m_Name);
    LayersDataDialog::FillTypeChoices(m_Type);
    form->addRow(LayersDataDialog::tr("Type:"), m_Type);
    m_ColorButton->setFixedSize(60, 22);
    m_ColorButton->setCursor(Qt::PointingHandCursor);
    ShowColor();
    connect(m_ColorButton, &QPushButton::clicked, this, &AddLayerDialog::OnPickColor);
    form->addRow(LayersDataDialog::tr("Color:"), m_ColorButton);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create = buttons->addButton(LayersDataDialog::tr("Create"), QDialogButtonBox::AcceptRole);
    create->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddLayerDialog::OnCreate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_Name->setFocus();
}

QString AddLayerDialog::LayerName() const
{
    return m_Name->text().trimmed();
}

int AddLayerDialog::Code() const
{
    bool ok = false;
    const int code = m_Code->text().toInt(&ok, 10);
    return ok ? code : 0;
}

int AddLayerDialog::TypeMask() const
{
    return m_Type->currentData().toInt();
}

void AddLayerDialog::ShowColor()
{
    m_ColorButton->setStyleSheet(LayersDataDialog::SwatchStyle(m_Color));
}

void AddLayerDialog::OnPickColor()
{
    const QColor chosen = m_Prompts.Color(this, m_Color, LayersDataDialog::tr("Layer Color"));
    if (!chosen.isValid())
        return;
    m_Color = chosen;
    ShowColor();
}

void AddLayerDialog::RejectCode(const QString& message)
{
    m_Prompts.Warning(this, LayersDataDialog::tr("Add Layer"), message);
    m_Code->setFocus();
    m_Code->selectAll();
}

void AddLayerDialog::OnCreate()
{
    if (LayerName().isEmpty()) {
        m_Prompts.Warning(this, LayersDataDialog::tr("Add Layer"), LayersDataDialog::tr("Name cannot be empty."));
        return;
    }
    bool ok = false;
    const int code = m_Code->text().toInt(&ok, 10);
    if (!ok || code <= 0) {
        RejectCode(LayersDataDialog::tr("Layer code must be a positive integer."));
        return;
    }
    if (m_Catalog.FindByCode(code)) {
        RejectCode(LayersDataDialog::tr("Layer code %1 is already in use. Please choose a different code.").arg(code));
        return;
    }
    accept();
}

} // namespace korvane
