/*
 * Sets the glyph size and shape of one control-point file and the project-wide label mode, passing
 * each change to the opener's preview callbacks as it happens. Size, Shape and LabelMode read the
 * live widgets, so the opener queries them after accept and stores the values itself. Rejecting
 * runs the overridden reject, which previews the starting values again before the dialog closes.
 */
#include "dialogs/GcpShapeSizeDialog.h"

#include "panels/GcpShapeSizeWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

void GcpLabelCombo::Fill(QComboBox* combo, int mode)
{
    // Marked for translation extraction only; the texts are translated when the combo is filled.
    // The array index equals the mode value 0..3.
    static const char* const texts[] = {QT_TRANSLATE_NOOP("korvane::GcpLabelCombo", "None"),
                                        QT_TRANSLATE_NOOP("korvane::GcpLabelCombo", "ID"),
                                        QT_TRANSLATE_NOOP("korvane::GcpLabelCombo", "Z coordinate"),
                                        QT_TRANSLATE_NOOP("korvane::GcpLabelCombo", "ID & Z coordinate")};
    combo->clear();
    for (int value = 0; value < 4; ++value)
        combo->addItem(QCoreApplication::translate("korvane::GcpLabelCombo", texts[value]), value);
    // findData gives -1 for an unknown mode, which max turns into the first item: mode 7 selects
    // "None".
    combo->setCurrentIndex(std::max(combo->findData(mode), 0));
}

GcpShapeSizeDialog::GcpShapeSizeDialog(const QString& fileName, int size, int shape, const QColor& glyphColor,
                                       ShapePreview shapePreview, int labelMode, LabelPreview labelPreview,
                                       QWidget* parent)
    : QDialog(parent)
    , m_Glyph(new GcpShapeSizeWidget(QStringLiteral("gcp-shape-size"), this))
    , m_Label(new QComboBox(this))
    , m_ShapePreview(std::move(shapePreview))
    , m_LabelPreview(std::move(labelPreview))
    , m_StartLabelMode(labelMode)
    , m_StartSize(std::clamp(size, 1, 20))
    , m_StartShape(shape)
{
    setObjectName(QStringLiteral("gcp-shape-size.dialog"));
    setWindowTitle(tr("Set Shape & Size — %1").arg(fileName));
    auto* layout = new QVBoxLayout(this);
    m_Glyph->SetValues(m_StartSize, m_StartShape);
    m_Glyph->SetColor(glyphColor);
    layout->addWidget(m_Glyph);

    auto* note = new QLabel(tr("The label below applies to all control points of the project, not only to this file."),
                            this);
    note->setObjectName(QStringLiteral("gcp-shape-size.label-note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #664d03; border: 1px solid #e0b000; "
                                       "border-radius: 4px; padding: 6px; }"));
    layout->addWidget(note);

    auto* form = new QFormLayout;
    m_Label->setObjectName(QStringLiteral("gcp-shape-size.label"));
    // Filled before the preview connection below, so building the list sends no label preview.
    GcpLabelCombo::Fill(m_Label, labelMode);
    m_Label->setToolTip(tr("Applies to all control-point files of the project."));
    form->addRow(tr("Label:"), m_Label);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("gcp-shape-size.buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Goes to the override so the starting values are previewed again before closing.
    connect(buttons, &QDialogButtonBox::rejected, this, &GcpShapeSizeDialog::reject);
    layout->addWidget(buttons);

    // The widget reports size and shape together; the shape int is cast to GcpShape for the
    // callback.
    connect(m_Glyph, &GcpShapeSizeWidget::Changed, this, [this](int newSize, int newShape) {
        if (m_ShapePreview)
            m_ShapePreview(newSize, static_cast<GcpShape>(newShape));
    });
    connect(m_Label, &QComboBox::currentIndexChanged, this, [this] {
        if (m_LabelPreview)
            m_LabelPreview(static_cast<GcpLabelMode>(LabelMode()));
    });
}

int GcpShapeSizeDialog::Size() const
{
    return m_Glyph->Size();
}

int GcpShapeSizeDialog::Shape() const
{
    return m_Glyph->Shape();
}

int GcpShapeSizeDialog::LabelMode() const
{
    // The item data holds the mode value, so this stays correct even if item order differs from
    // mode order.
    return m_Label->currentData().toInt();
}

void GcpShapeSizeDialog::reject()
{
    // Shape and size are always sent again; the label is sent only when it differs from the start,
    // so an unchanged project-wide mode causes no extra preview.
    if (m_ShapePreview)
        m_ShapePreview(m_StartSize, static_cast<GcpShape>(m_StartShape));
    if (m_LabelPreview && m_StartLabelMode != LabelMode())
        m_LabelPreview(static_cast<GcpLabelMode>(m_StartLabelMode));
    QDialog::reject();
}

} // namespace korvane
