#include "dialogs/ProjectLoadProgressDialog.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace korvane {
namespace {

// Holds back socket activations while installed. The GLib event dispatcher
// ignores ExcludeSocketNotifiers; a held-back activation is not lost, since
// socket notifiers are level-triggered and fire again in the next iteration
// of the event loop.
class SocketActivationHold : public QObject
{
public:
    SocketActivationHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketActivationHold() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::SockAct || event->type() == QEvent::SockClose;
    }
};

} // namespace

ProjectLoadProgressDialog::ProjectLoadProgressDialog(const QString& projectName, int fileCount, QWidget* parent)
    : QProgressDialog(parent)
    , m_Bar(new QProgressBar(this))
{
    setBar(m_Bar);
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
    m_Bar->setValue(index);
    // Only a repaint: running waiting MCP requests or user input here would
    // start a second load in the middle of this one.
    const SocketActivationHold hold;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void ProjectLoadProgressDialog::Finish()
{
    m_Bar->setValue(maximum());
    hide();
}

} // namespace korvane
