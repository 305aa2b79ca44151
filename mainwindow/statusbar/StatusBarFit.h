#pragma once

#include <QObject>

#include <vector>

class QCheckBox;
class QLabel;
class QWidget;

namespace korvane {

// Keeps the armed-tool and snap indicators whole on a crowded status bar.
// What matters less gives way first, in this order: the room fields keep
// beyond what they need (the snap radius slider and the GoTo button narrowed,
// the layer combo down to the layer it shows, the mode and radius labels down
// to their text), the "Snap radius:" caption (always gone at 919 px and less),
// the long form of the unsaved count (its tool tip keeps the sentence), the
// room between the fields, the Z Control box while it is unavailable, the
// rest of the layer combo's name (its code stays). Only a bar still too
// narrow after that cuts the indicators. Nothing here raises the bar's
// minimum width, so the window shrinks as before.
class StatusBarFit : public QObject
{
    Q_OBJECT

public:
    struct Widgets {
        QWidget* bar = nullptr; // the container whose layout holds the rest
        // Pinned to their minimum width (a push button to its text) first,
        // so that the layout need not take room from the indicators.
        std::vector<QWidget*> narrowable;
        // Kept wider than their text, so that the bar does not shift as the
        // text changes; they give up that room together with the above.
        std::vector<QWidget*> padded;
        QLabel* radiusCaption = nullptr;
        QLabel* unsaved = nullptr;
        QCheckBox* zControl = nullptr;
    };

    StatusBarFit(Widgets widgets, QObject* parent);

    // Shows how many drawn features wait for a save; none hides the count.
    void ShowUnsavedCount(std::size_t count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Narrowing { None, ToText, ToMinimum };
    struct Plan {
        bool caption = true;
        bool longUnsaved = true;
        bool zControl = true;
        Narrowing narrowing = Narrowing::None;
        bool tight = false;
    };

    void Fit();
    Plan PlanFor(int available) const;
    // What the bar needs to show the indicators whole under the plan.
    int NeededWidth(const Plan& plan) const;
    int FieldWidth(QWidget* field, const Plan& plan) const;
    QString UnsavedText(bool longForm) const;

    Widgets m_Widgets;
    std::vector<int> m_NarrowableMaximum;
    std::vector<int> m_PaddedMinimum;
    int m_Spacing = 0;
    std::size_t m_Unsaved = 0;
    bool m_Fitting = false;
};

} // namespace korvane
