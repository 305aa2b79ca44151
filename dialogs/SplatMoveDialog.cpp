/*
 * Collects a new centre for a splat cloud in three spin boxes, one per axis, which start at the
 * current centre. The Use 3D Cursor and Original Position buttons refill all three boxes through
 * SetPosition. The caller reads Position() after acceptance. IsUnchanged compares the boxes with
 * the original centre, not the current one.
 */
#include "dialogs/SplatMoveDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {
namespace {

// Half of 0.001, the smallest step that the three shown decimals can display.
constexpr double kUnchangedTolerance = 0.0005;

} // namespace

SplatMoveDialog::SplatMoveDialog(const SplatPosition& currentCentre, const SplatPosition& originalCentre,
                                 bool cursorValid, const SplatPosition& cursor, QWidget* parent)
    : QDialog(parent)
    , m_Original(originalCentre)
{
    setObjectName(QStringLiteral("splatmove.dialog"));
    setWindowTitle(tr("Move to Position"));
    const char* names[] = {"splatmove.x", "splatmove.y", "splatmove.z"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* spin = new QDoubleSpinBox(this);
        spin->setObjectName(QLatin1String(names[axis]));
        // A value outside this range is clamped when set, and every value is rounded to three
        // decimals.
        spin->setRange(-1e9, 1e9);
        spin->setDecimals(3);
        spin->setSingleStep(0.1);
        spin->setMinimumWidth(160);
        m_Axes[static_cast<std::size_t>(axis)] = spin;
    }
    SetPosition(currentCentre);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(tr("Where the centre of the splat should be. Lines drawn on the splat do not move with it: "
                               "move it first, then draw."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("X:"), m_Axes[0]);
    form->addRow(QStringLiteral("Y:"), m_Axes[1]);
    form->addRow(QStringLiteral("Z:"), m_Axes[2]);
    layout->addLayout(form);

    auto* shortcuts = new QHBoxLayout;
    auto* useCursor = new QPushButton(tr("Use 3D Cursor"), this);
    useCursor->setObjectName(QStringLiteral("splatmove.use-cursor"));
    // With autoDefault off, neither shortcut button becomes the default when it takes focus, so
    // Enter still goes to OK.
    useCursor->setAutoDefault(false);
    useCursor->setEnabled(cursorValid);
    if (!cursorValid)
        useCursor->setToolTip(tr("The 3D cursor has no position: point at the cloud first."));
    auto* original = new QPushButton(tr("Original Position"), this);
    original->setObjectName(QStringLiteral("splatmove.original"));
    original->setAutoDefault(false);
    shortcuts->addWidget(useCursor);
    shortcuts->addWidget(original);
    shortcuts->addStretch();
    layout->addLayout(shortcuts);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("splatmove.ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("splatmove.cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The cursor is captured by value when the dialog is built, so later cursor moves do not
    // change what this button sets. The button is disabled when cursorValid is false.
    connect(useCursor, &QPushButton::clicked, this, [this, cursor] { SetPosition(cursor); });
    connect(original, &QPushButton::clicked, this, [this] { SetPosition(m_Original); });
}

void SplatMoveDialog::SetPosition(const SplatPosition& position)
{
    // setValue rounds and clamps, so Position() can differ slightly from the array passed in here.
    for (std::size_t axis = 0; axis < 3; ++axis)
        m_Axes[axis]->setValue(position[axis]);
}

SplatPosition SplatMoveDialog::Position() const
{
    return {m_Axes[0]->value(), m_Axes[1]->value(), m_Axes[2]->value()};
}

bool SplatMoveDialog::IsUnchanged() const
{
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // A difference of exactly the tolerance counts as unchanged; allow for
        // the rounding of the decimal coordinates themselves.
        const double slack = 1e-9 + std::abs(m_Original[axis]) * 1e-15;
        if (std::abs(m_Axes[axis]->value() - m_Original[axis]) > kUnchangedTolerance + slack)
            return false;
    }
    return true;
}

} // namespace korvane
