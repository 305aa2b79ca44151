/*
 * Previews up to 50 rows of a text point file and lets the user give each column a role and choose
 * between a normal point cloud and control points. If the preview cannot be read, only an error
 * and a Cancel button are built, and Validate and the accessors guard against the widgets left
 * unbuilt. Otherwise a row of role combos heads the table and the guessed roles are applied.
 * Validate then runs after every role or mode change. OK is enabled only when X, Y and Z columns
 * are assigned and parse as numbers in every preview row. Control-point mode needs an ID column
 * and enables the layer and glyph settings.
 */
#include "dialogs/TextImportDialog.h"

#include "dialogs/ColorSwatchIcon.h"
#include "panels/GcpShapeSizeWidget.h"
#include "project/LayerTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {
namespace {

constexpr int kPreviewRows = 50;

} // namespace

TextImportDialog::TextImportDialog(const QString& filePath, const XYExtent& extent, const LayerTable* layers,
                                   QWidget* parent)
    : QDialog(parent)
    , m_FilePath(filePath)
    , m_Extent(extent)
    , m_Layers(layers)
{
    const QString fileName = QFileInfo(filePath).fileName();
    setObjectName(QStringLiteral("textimport.dialog"));
    setWindowTitle(tr("Import Text Points — %1").arg(fileName));
    setMinimumSize(640, 420);
    // The layout is installed on the dialog here and reached later through layout(), since both
    // build paths add to it.
    new QVBoxLayout(this);

    m_Error = new QLabel(this);
    m_Error->setWordWrap(true);
    m_Error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_Error->setStyleSheet(QStringLiteral("color: #c0392b;"));
    // The error label is created before the preview is read because both the failure path and the
    // preview path place it.
    m_Error->hide();

    QString error;
    // m_Preview holds at most kPreviewRows rows; on failure, the error text is shown by
    // BuildFailed.
    m_PreviewOk = ReadTextPreview(filePath, kPreviewRows, m_Preview, &error);
    if (!m_PreviewOk) {
        BuildFailed(fileName, error);
        return;
    }
    BuildPreview(fileName);
    ApplyGuessedRoles();
    Validate();
}

void TextImportDialog::BuildFailed(const QString& fileName, const QString& error)
{
    layout()->addWidget(new QLabel(tr("Could not preview \"%1\":").arg(fileName), this));
    m_Error->setText(error);
    m_Error->show();
    layout()->addWidget(m_Error);
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(m_Buttons);
}

void TextImportDialog::BuildPreview(const QString& fileName)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(
        new QLabel(tr("Choose the meaning of each column below, then pick how to import \"%1\".").arg(fileName), this));
    m_Table = BuildTable();
    // A stretch factor of 1 gives the table all the spare vertical space.
    layout->addWidget(m_Table, 1);
    layout->addWidget(m_Error);

    auto* modeGroup = new QGroupBox(tr("Import as"), this);
    auto* modeRow = new QHBoxLayout(modeGroup);
    m_NormalMode = new QRadioButton(tr("Normal point cloud"), modeGroup);
    m_NormalMode->setObjectName(QStringLiteral("textimport.mode-normal"));
    m_NormalMode->setChecked(true);
    m_ControlPointMode = new QRadioButton(tr("Control Points"), modeGroup);
    m_ControlPointMode->setObjectName(QStringLiteral("textimport.mode-control-points"));
    m_Layer = new QComboBox(modeGroup);
    m_Layer->setObjectName(QStringLiteral("textimport.layer"));
    m_Layer->setToolTip(tr("Layer — drives the control points' colour"));
    modeRow->addWidget(m_NormalMode);
    modeRow->addWidget(m_ControlPointMode);
    modeRow->addWidget(m_Layer, 1);
    layout->addWidget(modeGroup);

    m_ControlPointGroup = new QGroupBox(tr("Control points"), this);
    auto* glyphLayout = new QVBoxLayout(m_ControlPointGroup);
    m_Glyph = new GcpShapeSizeWidget(QStringLiteral("textimport.gcp"), m_ControlPointGroup);
    glyphLayout->addWidget(m_Glyph);
    layout->addWidget(m_ControlPointGroup);

    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_Buttons);

    // The layers are filled before the connection below, so the index changes made while filling
    // call nothing. The explicit RecolorGlyphs sets the starting colour.
    FillLayers();
    RecolorGlyphs();
    connect(m_Layer, &QComboBox::currentIndexChanged, this, &TextImportDialog::RecolorGlyphs);
    connect(m_ControlPointMode, &QRadioButton::toggled, this, &TextImportDialog::Validate);
    for (int column = 0; column < m_RoleCombos.size(); ++column) {
        // Each lambda captures its own column index so that OnColumnRoleChanged knows which combo
        // changed.
        connect(m_RoleCombos[column], &QComboBox::currentIndexChanged, this,
                [this, column] { OnColumnRoleChanged(column); });
    }
}

QTableWidget* TextImportDialog::BuildTable()
{
    const int columns = m_Preview.columnCount;
    const int rows = static_cast<int>(m_Preview.rows.size());
    // Row 0 holds the role combos, so preview row r sits in table row r + 1, labelled r + 1 under
    // the "Role" header.
    auto* table = new QTableWidget(rows + 1, columns, this);
    table->horizontalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList rowLabels{tr("Role")};
    for (int r = 1; r <= rows; ++r)
        rowLabels << QString::number(r);
    table->setVerticalHeaderLabels(rowLabels);

    const QStringList roleTexts{tr("Ignore"), tr("X"), tr("Y"), tr("Z"), tr("ID")};
    for (int c = 0; c < columns; ++c) {
        auto* combo = new QComboBox(table);
        combo->addItems(roleTexts);
        table->setCellWidget(0, c, combo);
        m_RoleCombos.append(combo);
    }
    for (int r = 0; r < rows; ++r) {
        const std::vector<QString>& cells = m_Preview.rows[static_cast<std::size_t>(r)];
        // A row with fewer cells than the column count leaves its trailing cells empty.
        for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(c)]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table->setItem(r + 1, c, item);
        }
    }
    table->resizeColumnsToContents();
    return table;
}

void TextImportDialog::FillLayers()
{
    if (!m_Layers)
        return;
    for (const LayerDefinition& layer : m_Layers->Layers())
        m_Layer->addItem(ColorSwatchIcon(layer.color), QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name),
                         layer.code);
    // The first point-type layer is preselected when there is one; otherwise the combo stays on
    // its first entry.
    if (const LayerDefinition* pointLayer = m_Layers->FirstWithType(kLayerTypePoint)) {
        const int index = m_Layer->findData(pointLayer->code);
        if (index >= 0)
            m_Layer->setCurrentIndex(index);
    }
}

void TextImportDialog::RecolorGlyphs()
{
    QColor color;
    if (m_Layers) {
        // With no layer table, or with a code not in it, the glyph receives a default-constructed,
        // invalid QColor.
        if (const LayerDefinition* layer = m_Layers->FindByCode(LayerCode()))
            color = layer->color;
    }
    m_Glyph->SetColor(color);
}

void TextImportDialog::ApplyGuessedRoles()
{
    const std::vector<int> roles = GuessColumnRoles(m_Preview.rows, m_Preview.columnCount, m_Preview.header, &m_Extent);
    for (int c = 0; c < m_RoleCombos.size() && c < static_cast<int>(roles.size()); ++c) {
        // Signals are blocked so the guesses skip OnColumnRoleChanged's clearing of duplicates;
        // the constructor runs Validate once afterwards.
        const QSignalBlocker blocker(m_RoleCombos[c]);
        m_RoleCombos[c]->setCurrentIndex(roles[static_cast<std::size_t>(c)]);
    }
    // A guessed ID column selects control-point mode at once.
    if (IdColumn() >= 0)
        m_ControlPointMode->setChecked(true);
}

int TextImportDialog::ColumnForRole(int role) const
{
    // The first column holding the role wins; -1 means no column has it.
    for (int c = 0; c < m_RoleCombos.size(); ++c) {
        if (m_RoleCombos[c]->currentIndex() == role)
            return c;
    }
    return -1;
}

int TextImportDialog::IsControlPointImport() const
{
    // Also 0 when the preview failed and the radio was never built.
    return m_ControlPointMode && m_ControlPointMode->isChecked() ? 1 : 0;
}

int TextImportDialog::LayerCode() const
{
    // -1 when the combo was never built or is empty, as it is without a layer table.
    if (!m_Layer || m_Layer->currentIndex() < 0)
        return -1;
    return m_Layer->currentData().toInt();
}

int TextImportDialog::GcpSize() const
{
    // The fallbacks 3 and 0 apply only when the glyph widget was never built.
    return m_Glyph ? m_Glyph->Size() : 3;
}

int TextImportDialog::GcpShape() const
{
    return m_Glyph ? m_Glyph->Shape() : 0;
}

void TextImportDialog::OnColumnRoleChanged(int column)
{
    // QList::value gives null for an out-of-range column, which is then treated as no role.
    const int role = m_RoleCombos.value(column) ? m_RoleCombos[column]->currentIndex() : ColumnRoleNone;
    // Keeps each role on at most one column. If column 2 is set to X while column 0 holds X,
    // column 0 is set to ColumnRoleNone. Signals are blocked so that reset does not re-enter here.
    if (role != ColumnRoleNone) {
        for (int c = 0; c < m_RoleCombos.size(); ++c) {
            if (c != column && m_RoleCombos[c]->currentIndex() == role) {
                const QSignalBlocker blocker(m_RoleCombos[c]);
                m_RoleCombos[c]->setCurrentIndex(ColumnRoleNone);
            }
        }
    }
    Validate();
}

bool TextImportDialog::RowsAreNumeric(int x, int y, int z) const
{
    // Each preview row needs a parseable number in all three columns, and a missing cell counts as
    // non-numeric. Only the preview rows are checked, and with zero rows the check passes.
    for (const std::vector<QString>& row : m_Preview.rows) {
        for (int column : {x, y, z}) {
            double value = 0.0;
            const auto cell = static_cast<std::size_t>(column);
            if (cell >= row.size() || !ParseTextNumber(row[cell], &value))
                return false;
        }
    }
    return true;
}

void TextImportDialog::Validate()
{
    if (!m_PreviewOk)
        return;
    const int x = XColumn();
    const int y = YColumn();
    const int z = ZColumn();
    QString message;
    // Only one message is shown: unassigned axes take precedence over non-numeric values.
    if (x < 0 || y < 0 || z < 0)
        message = tr("Assign a column to X, Y, and Z before importing.");
    else if (!RowsAreNumeric(x, y, z))
        message = tr("The columns assigned to X, Y, or Z contain values that are not numbers.");
    m_Error->setText(message);
    m_Error->setVisible(!message.isEmpty());

    const bool hasId = IdColumn() >= 0;
    m_ControlPointMode->setEnabled(hasId);
    // Checking the normal radio unchecks the exclusive control-point radio. Its toggled signal
    // re-enters Validate once, and that nested run finds control-point mode off.
    if (!hasId && m_ControlPointMode->isChecked())
        m_NormalMode->setChecked(true);
    const bool controlPoints = m_ControlPointMode->isChecked();
    // The layer combo stays disabled when it is empty, even in control-point mode.
    m_Layer->setEnabled(controlPoints && m_Layer->count() > 0);
    m_ControlPointGroup->setEnabled(controlPoints);
    // OK depends only on the column checks, not on the import mode.
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(message.isEmpty());
}

} // namespace korvane
