/*
 * Edits the project's vertex-coincidence tolerance in a millimetre spin box that starts from the
 * document's value in metres. Restore Defaults only resets the box, and Cancel discards any edit.
 * The document changes only in accept(), and only when the shown value differs from the stored
 * one, so confirming an untouched dialog leaves the project unmodified.
 */
#include "dialogs/ProjectSettingsDialog.h"

#include "project/ProjectDocument.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {
namespace {

// In millimetres; used both in the explanation text and by Restore Defaults.
constexpr double kDefaultToleranceMm = 0.5;

} // namespace

ProjectSettingsDialog::ProjectSettingsDialog(ProjectDocument& document, QWidget* parent)
    : QDialog(parent)
    , m_Document(&document)
    , m_Tolerance(new QDoubleSpinBox(this))
{
    setWindowTitle(tr("Project Settings"));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    const QString explanation =
        tr("Vertex-coincidence tolerance controls how close two coordinates must be to count as the same point "
           "when Polygon-from-Polylines, Polygon Auto-Complete, and Polygon Join build a shape from existing "
           "geometry. Too tight and a real, closable shape can be rejected over an invisible sub-millimetre gap; "
           "too loose and distinct nearby points can be merged by mistake. The default (%1 mm) matches typical "
           "survey/LiDAR measurement precision.")
            .arg(kDefaultToleranceMm, 0, 'f', 2);
    auto* label = new QLabel(explanation, this);
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 12, 12, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(2, 1);
    m_Tolerance->setDecimals(2);
    // The box clamps to this range and rounds to two decimals. For example, a stored 0.0005123 m
    // shows as 0.51 mm, differs from the stored value on OK, and is written back as 0.00051 m.
    m_Tolerance->setRange(0.05, 10.0);
    m_Tolerance->setSingleStep(0.05);
    m_Tolerance->setSuffix(QStringLiteral(" mm"));
    m_Tolerance->setMinimumWidth(140);
    m_Tolerance->setMinimumHeight(30);
    m_Tolerance->setToolTip(explanation);
    m_Tolerance->setValue(document.VertexCoincidenceToleranceM() * 1000.0);
    grid->addWidget(new QLabel(tr("Tolerance:"), this), 0, 0);
    grid->addWidget(m_Tolerance, 0, 1);
    layout->addLayout(grid);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { m_Tolerance->setValue(kDefaultToleranceMm); });
    layout->addWidget(buttons);
}

void ProjectSettingsDialog::accept()
{
    // Millimetres to metres is not exact in binary; an untouched value must
    // leave the project clean.
    const double shownMm = m_Tolerance->value();
    // Example: a stored 0.0005 m times 1000 may come out a hair away from 0.5 in binary. That gap
    // is far below 1e-9, so nothing is written and the project stays unmodified.
    if (std::abs(m_Document->VertexCoincidenceToleranceM() * 1000.0 - shownMm) > 1e-9)
        m_Document->SetVertexCoincidenceToleranceM(shownMm / 1000.0);
    QDialog::accept();
}

} // namespace korvane
