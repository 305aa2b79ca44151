#pragma once

#include <QDialog>

#include <functional>

class QDialogButtonBox;

namespace korvane {

// A floating, non-modal second set of the control panel's appearance
// controls. The panel creates them (ControlPanel::CreateDetachedAppearanceControls)
// and relays their changes as its own, so the window needs no signals.
class AppearanceWindow : public QDialog
{
    Q_OBJECT
public:
    // createControls makes the appearance controls under the given parent;
    // the shell passes the control panel's CreateDetachedAppearanceControls.
    using ControlsFactory = std::function<QWidget*(QWidget* parent)>;

    AppearanceWindow(const ControlsFactory& createControls, QWidget* parent = nullptr);

    QWidget* Controls() const { return m_Controls; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_Controls;
    QDialogButtonBox* m_Buttons = nullptr;
};

} // namespace korvane
