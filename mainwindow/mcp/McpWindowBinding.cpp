// The window's side of the MCP server: creating it over the window's parts,
// the "MCP Server" menu and the endpoint URL.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/mcp/McpHost.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "mcp/McpSettings.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QSignalBlocker>

namespace korvane {

void MainWindow::CreateMcpHost()
{
    McpWindowParts parts;
    parts.window = this;
    parts.document = d->project;
    parts.projects = d->projectCommands;
    parts.clouds = &d->loadedClouds;
    parts.edits = &d->pendingEdits;
    parts.prompts = d->prompts.get();
    parts.viewport = [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; };
    parts.controlPanel = [this] { return d->controlPanel; };
    parts.edgeDetectionBusy = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); };
    parts.openProject = [this](const QString& path) { return OpenProjectAtPath(path, true); };
    parts.toastError = [this](const QString& text) { ShowToastError(text); };
    // The editing classes are wired after this host exists.
    parts.editing = [this] { return d->editing.get(); };
    parts.drawing = [this] { return d->drawing.get(); };
    parts.exports = [this] { return d->exports; };
    parts.topology = [this] { return d->topology.get(); };
    parts.selection = [this]() -> std::pair<QString, int> {
        if (!d->editing)
            return {QString(), -1};
        return {QString::fromStdString(d->editing->SelectedFileId()), d->editing->SelectedPosition()};
    };
    d->mcp = std::make_unique<McpHost>(std::move(parts), [this] { return d->applicationMode == 1; });
}

McpHost& MainWindow::McpServerHost()
{
    return *d->mcp;
}

void MainWindow::SetMcpServerEnabled(bool enabled)
{
    if (!d->mcp->SetEnabled(enabled)) {
        d->prompts->Ask(QMessageBox::Warning, tr("MCP Server"),
                        tr("Could not start the MCP server — the loopback interface appears to be unavailable."),
                        QMessageBox::Ok, QMessageBox::Ok);
    }
    UpdateMcpStatusLabel();
}

void MainWindow::UpdateMcpStatusLabel()
{
    QAction* enabled = d->actions.Action(ids::McpEnabled);
    if (!enabled)
        return;
    const QSignalBlocker blocker(enabled);
    enabled->setChecked(mcp::IsEnabledInSettings());
    const bool listening = d->mcp && d->mcp->IsListening();
    if (QAction* status = d->actions.Action(ids::McpStatus)) {
        status->setText(listening ? tr("Status: listening on 127.0.0.1:%1").arg(d->mcp->Port())
                                  : tr("Status: disabled"));
    }
    if (QAction* copy = d->actions.Action(ids::McpCopyUrl))
        copy->setEnabled(listening);
}

void MainWindow::McpCopyConnectionUrl()
{
    const QString url = d->mcp ? d->mcp->ConnectionUrl() : QString();
    if (url.isEmpty())
        return;
    QApplication::clipboard()->setText(url);
    ShowToastSuccess(tr("Connection URL copied: %1").arg(url));
}

} // namespace korvane
