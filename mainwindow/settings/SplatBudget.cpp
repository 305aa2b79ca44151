/*
 * Asks for a new splat budget in millions, stores it as a splat count and reloads every splat
 * entry, but only when the count differs from the stored one.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/StoredSettings.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/SplatEntries.h"
#include "mainwindow/prompts/WindowPrompts.h"

#include <algorithm>
#include <cmath>

namespace korvane {

void MainWindow::OnSplatBudget()
{
    const std::uint64_t current = StoredSplatBudget(d->settings);
    WindowPrompts::NumberQuestion question;
    question.objectName = QStringLiteral("dialog.splat-budget");
    question.title = tr("Splat Budget");
    question.label = tr("Maximum number of splats drawn per splat cloud, in millions.\n"
                        "Larger scenes keep their most visible splats. Lower it if the view is slow.");
    question.minimum = 0.5;
    question.maximum = 50.0;
    question.step = 0.5;
    question.decimals = 1;
    // Shown with one decimal, so that is what "unchanged" means.
    question.value = std::clamp(std::round(double(current) / 100000.0) / 10.0, question.minimum, question.maximum);
    const std::optional<double> millions = d->prompts->AskNumber(question);
    if (!millions)
        return;
    const double value = std::clamp(*millions, question.minimum, question.maximum);
    // Adding 0.5 rounds to the nearest whole splat: 2.5 becomes 2,500,000.
    const auto budget = static_cast<std::uint64_t>(value * 1000000.0 + 0.5);
    // An unchanged budget skips both the store and the reload.
    if (budget == current)
        return;
    d->settings.setValue(QStringLiteral("rendering/splatBudget"), qulonglong(budget));
    logging::LogInfo().noquote() << QStringLiteral("Splat budget set to %1 splats.").arg(budget);
    // The reload comes after the store, so the entries are reloaded with the new value already
    // saved.
    d->splatEntries->ReloadAll();
}

} // namespace korvane
