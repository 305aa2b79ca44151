/*
 * Works out how much of the status bar's secondary fields to give up so the armed-tool and snap
 * indicators keep their whole text, whenever the bar resizes, relayouts or changes language, or
 * the Z Control box changes its enabled state. PlanFor applies fixed steps in order, checking
 * after each one the width that NeededWidth sums from FieldWidth's per-field estimates. Fit then
 * turns the chosen plan into visibility, texts, maximum and minimum widths, and spacing. The
 * narrowable maxima, padded minima and spacing recorded at construction are restored whenever a
 * plan needs no narrowing. m_Fitting stops the re-entry that Fit's own changes cause.
 */
#include "mainwindow/statusbar/StatusBarFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <functional>

namespace korvane {

namespace {

// At this width and less the caption never shows, whatever else is shown.
constexpr int kCaptionMinimumBarWidth = 920;
// The room between fields once everything else has given way.
constexpr int kTightSpacing = 3;

// The width a box layout grants a widget at the least, as Qt computes it.
int LayoutMinimumWidth(const QWidget* widget)
{
    const QSizePolicy::Policy policy = widget->sizePolicy().horizontalPolicy();
    int width = 0;
    if (policy != QSizePolicy::Ignored) {
        width = (policy & QSizePolicy::ShrinkFlag) != 0
                    ? widget->minimumSizeHint().width()
                    : std::max(widget->sizeHint().width(), widget->minimumSizeHint().width());
    }
    width = std::min(width, widget->maximumWidth());
    // An explicit minimum width wins over the hint, which is first capped by the maximum. For
    // example, a minimumWidth of 70 returns 70 whatever the hint is.
    return widget->minimumWidth() > 0 ? widget->minimumWidth() : width;
}

// What a narrowed field keeps: a push button its text and margins (the
// style's minimum width for buttons gives way), a combo box the item it shows
// until the last step, any other field its minimum.
int NarrowWidth(const QWidget* field, bool toMinimum)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(field); combo && !toMinimum) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The icon counts only when the current item has one, and then adds a 4 px gap.
        const QSize iconSize = combo->itemIcon(combo->currentIndex()).isNull() ? QSize() : combo->iconSize();
        const QSize contents(combo->fontMetrics().horizontalAdvance(combo->currentText()) + iconSize.width()
                                 + (iconSize.isValid() ? 4 : 0),
                             combo->fontMetrics().height());
        // The style adds the frame and drop-down arrow around the content size. Both bounds are at
        // least 1, so the clamp keeps a valid range even with a zero maximum.
        const int shown = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
        return std::clamp(shown, std::max(1, field->minimumWidth()), std::max(1, field->maximumWidth()));
    }
    if (const auto* button = qobject_cast<const QPushButton*>(field)) {
        const QStyle* style = button->style();
        // The text advance plus, on each side, the button margin, the frame width and 4 px.
        return button->fontMetrics().horizontalAdvance(button->text())
               + 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                      + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 4);
    }
    return std::max(1, field->minimumWidth());
}

void SetShown(QWidget* widget, bool shown)
{
    // setVisible is called only when the state changes, so a call that changes nothing asks for no
    // new layout.
    if (widget && widget->isHidden() == shown)
        widget->setVisible(shown);
}

} // namespace

StatusBarFit::StatusBarFit(Widgets widgets, QObject* parent)
    : QObject(parent)
    , m_Widgets(std::move(widgets))
{
    // Recorded before any Fit has run, so these hold the widths SetupStatusBar gave the fields.
    for (QWidget* field : m_Widgets.narrowable)
        m_NarrowableMaximum.push_back(field->maximumWidth());
    for (QWidget* field : m_Widgets.padded)
        m_PaddedMinimum.push_back(field->minimumWidth());
    m_Spacing = m_Widgets.bar->layout()->spacing();
    m_Widgets.bar->installEventFilter(this);
    // The status bar itself is watched too, because the caption rule reads its width rather than
    // the container's.
    if (m_Widgets.bar->parentWidget())
        m_Widgets.bar->parentWidget()->installEventFilter(this);
    // Watching the Z Control box catches EnabledChange, since its hiding step depends on
    // isEnabled.
    m_Widgets.zControl->installEventFilter(this);
    for (QWidget* field : m_Widgets.narrowable) {
        // A new current item changes the combo's narrowed width, so the bar is refitted.
        if (auto* combo = qobject_cast<QComboBox*>(field))
            connect(combo, &QComboBox::currentTextChanged, this, &StatusBarFit::Fit);
    }
}

void StatusBarFit::ShowUnsavedCount(std::size_t count)
{
    m_Unsaved = count;
    m_Widgets.unsaved->setVisible(count > 0);
    // A hidden count keeps no text, which a language switch would leave behind.
    m_Widgets.unsaved->setText(count > 0 ? UnsavedText(true) : QString());
    m_Widgets.unsaved->setToolTip(m_Widgets.unsaved->text());
    Fit();
}

QString StatusBarFit::UnsavedText(bool longForm) const
{
    const char* source = longForm ? QT_TRANSLATE_NOOP("korvane::MainWindow", "Unsaved drawn features: %1")
                                  : QT_TRANSLATE_NOOP("korvane::MainWindow", "Unsaved: %1");
    // Translated at call time, so after a language switch the next call returns the new language.
    return QCoreApplication::translate("korvane::MainWindow", source).arg(m_Unsaved);
}

bool StatusBarFit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::LanguageChange:
        // Only the bar's own LanguageChange rewrites the long text. It then falls through, because
        // the new text may need a different plan.
        if (watched == m_Widgets.bar && m_Unsaved > 0) {
            m_Widgets.unsaved->setText(UnsavedText(true));
            m_Widgets.unsaved->setToolTip(UnsavedText(true));
        }
        [[fallthrough]];
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::EnabledChange:
        Fit();
        break;
    default:
        break;
    }
    // Events are never consumed; the watched widgets still handle them.
    return QObject::eventFilter(watched, event);
}

// The width the layout gives the field when it has room for every field's
// size hint: the indicators show their whole text at that width.
int StatusBarFit::FieldWidth(QWidget* field, const Plan& plan) const
{
    const int minimum = LayoutMinimumWidth(field);
    if (field == m_Widgets.unsaved) {
        const QFontMetrics metrics = field->fontMetrics();
        // The label's minimum already includes its current text, so that text's advance is swapped
        // for the planned form's. For example, a 200 px minimum with 180 px of text and a 60 px
        // short form gives 80.
        return minimum - metrics.horizontalAdvance(m_Widgets.unsaved->text())
               + metrics.horizontalAdvance(UnsavedText(plan.longUnsaved));
    }
    const auto padded = std::find(m_Widgets.padded.begin(), m_Widgets.padded.end(), field);
    if (padded != m_Widgets.padded.end()) {
        const int text = std::min(field->sizeHint().width(), field->maximumWidth());
        // With no narrowing a padded field keeps at least its recorded minimum; under any
        // narrowing it needs only its text.
        return plan.narrowing != Narrowing::None ? text : std::max(m_PaddedMinimum[std::size_t(padded - m_Widgets.padded.begin())], text);
    }
    int maximum = field->maximumWidth();
    const auto narrowable = std::find(m_Widgets.narrowable.begin(), m_Widgets.narrowable.end(), field);
    if (narrowable != m_Widgets.narrowable.end()) {
        // Under narrowing, the width is the one Fit will pin as the maximum. Otherwise the
        // recorded original maximum caps the size hint, not the maximum Fit may have set before.
        if (plan.narrowing != Narrowing::None)
            return NarrowWidth(field, plan.narrowing == Narrowing::ToMinimum);
        maximum = m_NarrowableMaximum[std::size_t(narrowable - m_Widgets.narrowable.begin())];
    }
    return std::max(minimum, std::min(field->sizeHint().width(), maximum));
}

int StatusBarFit::NeededWidth(const Plan& plan) const
{
    const QLayout* layout = m_Widgets.bar->layout();
    const QMargins margins = layout->contentsMargins();
    int needed = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* field = layout->itemAt(i)->widget();
        if (!field)
            continue; // stretches take what is left over
        bool visible = !field->isHidden();
        // The caption and Z Control count as the plan says, not as they are shown now, because Fit
        // may be about to change them.
        if (field == m_Widgets.radiusCaption)
            visible = plan.caption;
        else if (field == m_Widgets.zControl)
            visible = plan.zControl;
        if (!visible)
            continue;
        needed += FieldWidth(field, plan);
        ++shown;
    }
    // Spacing counts only gaps between shown fields. For example, 8 fields at spacing 8 take 56
    // px, or 21 px when tight.
    return needed + (plan.tight ? kTightSpacing : m_Spacing) * std::max(0, shown - 1);
}

StatusBarFit::Plan StatusBarFit::PlanFor(int available) const
{
    Plan plan;
    const QWidget* statusBar = m_Widgets.bar->parentWidget();
    // The caption starts on only for a status bar at least 920 px wide; without a parent the
    // available width decides instead.
    plan.caption = (statusBar ? statusBar->width() : available) >= kCaptionMinimumBarWidth;
    // Each step gives up a little more, in the order the class comment names.
    const std::function<void(Plan&)> steps[] = {
        [](Plan& p) { p.narrowing = Narrowing::ToText; },
        [](Plan& p) { p.caption = false; },
        [](Plan& p) { p.longUnsaved = false; },
        [](Plan& p) { p.tight = true; },
        // Enabled only in stereo; until then it takes no input.
        [this](Plan& p) { p.zControl = m_Widgets.zControl->isEnabled(); },
        [](Plan& p) { p.narrowing = Narrowing::ToMinimum; },
    };
    // The width is checked before each step, so a plan that fits stops early. If even the last
    // step is not enough, the plan leaves every step applied and the layout cuts the indicators.
    for (const auto& step : steps) {
        if (NeededWidth(plan) <= available)
            break;
        step(plan);
    }
    return plan;
}

void StatusBarFit::Fit()
{
    // Each change below asks for a new layout, which comes back here.
    if (m_Fitting)
        return;
    m_Fitting = true;
    // The container's current width is what the plan must fit.
    const Plan plan = PlanFor(m_Widgets.bar->width());
    SetShown(m_Widgets.radiusCaption, plan.caption);
    SetShown(m_Widgets.zControl, plan.zControl);
    // A zero count leaves the label's text alone; ShowUnsavedCount has already cleared it.
    if (m_Unsaved > 0) {
        const QString text = UnsavedText(plan.longUnsaved);
        if (m_Widgets.unsaved->text() != text)
            m_Widgets.unsaved->setText(text);
    }
    for (std::size_t i = 0; i < m_Widgets.narrowable.size(); ++i) {
        QWidget* field = m_Widgets.narrowable[i];
        // Without narrowing, the recorded maxima come back, so widening the window undoes earlier
        // narrowing.
        const int maximum = plan.narrowing != Narrowing::None
                                ? NarrowWidth(field, plan.narrowing == Narrowing::ToMinimum)
                                : m_NarrowableMaximum[i];
        if (field->maximumWidth() != maximum)
            field->setMaximumWidth(maximum);
    }
    const int spacing = plan.tight ? kTightSpacing : m_Spacing;
    if (m_Widgets.bar->layout()->spacing() != spacing)
        m_Widgets.bar->layout()->setSpacing(spacing);
    for (std::size_t i = 0; i < m_Widgets.padded.size(); ++i) {
        // While narrowing, padded fields may shrink to their text; otherwise they get their
        // recorded minimum back.
        const int minimum = plan.narrowing != Narrowing::None ? 0 : m_PaddedMinimum[i];
        if (m_Widgets.padded[i]->minimumWidth() != minimum)
            m_Widgets.padded[i]->setMinimumWidth(minimum);
    }
    // Cleared only after every change, so layout requests raised in between returned early above.
    m_Fitting = false;
}

} // namespace korvane
