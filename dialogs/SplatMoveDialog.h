#pragma once

#include <QDialog>

#include <array>

class QDoubleSpinBox;

namespace korvane {

using SplatPosition = std::array<double, 3>;

// Where the centre of a Gaussian splat cloud goes: typed coordinates, the 3D
// cursor or the splat's original position.
class SplatMoveDialog : public QDialog
{
    Q_OBJECT
public:
    SplatMoveDialog(const SplatPosition& currentCentre, const SplatPosition& originalCentre, bool cursorValid,
                    const SplatPosition& cursor, QWidget* parent = nullptr);

    SplatPosition Position() const;
    // True when every coordinate lies within 0.0005 of the original centre.
    bool IsUnchanged() const;

private:
    void SetPosition(const SplatPosition& position);

    SplatPosition m_Original;
    std::array<QDoubleSpinBox*, 3> m_Axes{};
};

} // namespace korvane
