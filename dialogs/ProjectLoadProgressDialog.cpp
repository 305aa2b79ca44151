#include "dialogs/ProjectLoadProgressDialog.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

ProjectLoadProgressDialog::ProjectLoadProgressDialog(const QString& projectName, int fileCount, QWidget* parent)
    : QProgressDialog(parent)
{
    setWindowTitle(tr("Opening project"));
    setLabelText(tr("Opening project: %1").arg(projectName));
    setCancelButton(nullptr);
    setAutoClose(false);
    setAutoReset(false);
    setRange(0, std::max(fileCount, 1));
    setMinimumDuration(0);
    setWindowModality(Qt::ApplicationModal);
    setValue(0);
}

void ProjectLoadProgressDialog::SetFile(int index, const QString& fileName)
{
    setLabelText(tr("Loading file %1 of %2:\n%3").arg(index + 1).arg(maximum()).arg(fileName));
    setValue(index);
    // Only a repaint: running waiting MCP requests or user input here would
    // start a second load in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void ProjectLoadProgressDialog::Finish()
{
    setValue(maximum());
    hide();
}

} // namespace korvane
