/*
 * Drives a real MainWindow the way an MCP agent would: tool calls and resource reads go through
 * the window's McpHost registries, and each test checks the returned text or structured data
 * together with the window, project, selection or history state that the call changed. Most tests
 * call the registry directly with the server left off. `serverFollowsTheMenu` and
 * `aTakenPortAtLaunchGivesAnother` start the listening server and check its status.
 * `busyTextDuringACall` goes over real HTTP with a session. `edgeDetectionBlocksChanges` and the
 * end of `undoAndRedoStepTheHistory` build McpActionTargetAdapter from hand-made McpWindowParts
 * with no window. Stored settings decide whether the server is on, so `cleanup` wipes them after
 * every test.
 */
#include "McpWindowFixture.h"
#include "mcp/LoopbackClient.h"

#include "core/PendingEdits.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/mcp/McpHost.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mcp/McpHttpServer.h"
#include "project/ProjectDocument.h"
#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace korvane::test {

namespace {

// A project with layers 5 and 7 and two polylines and a polygon on layer 5,
// saved into its bundle as a user's drawing would be.
bool ProjectWithRecords(MainWindow& window, const QString& folder)
{
    // If the project cannot be created, return false before drawing, so the caller's QVERIFY fails
    // instead of drawing into no project.
    if (!CreateLinesAndAreasProject(window, folder))
        return false;
    // Coordinates are flat x,y,z triples. This line has three vertices, so 9 numbers, and the next
    // has two, so 6. The undo test checks those sizes to tell record 0 from record 1.
    window.Drawing().OnPolylineCommitted(5, {0, 0, 1, 10, 10, 1, 20, 0, 1});
    window.Drawing().OnPolylineCommitted(5, {40, 0, 1, 50, 10, 1});
    // Three vertices closed as a polygon; it lands in the polygons bundle, not the lines bundle.
    window.Drawing().OnPolygonCommitted(5, {0, 20, 1, 10, 20, 1, 10, 30, 1});
    const VectorFileRef lines = window.Editing().FindVectorFile(kLines.toStdString());
    // The tests address the lines by index 0 and 1 and the polygon by index 0, so both bundles
    // must exist and the lines bundle must hold exactly two records.
    return lines && lines.geometry->m_Polylines.size() == 2 && window.Editing().FindVectorFile(kPolygons.toStdString());
}

} // namespace

// The agent's operations on the real window, through the same tool registry
// the server serves.
class McpWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Toggling the menu writes mcp/enabled, and MakeMcpWindow stores mcp/port. Clearing QSettings
    // keeps one test's server state from leaking into the next window.
    void cleanup() { QSettings().clear(); }

    // With port 0 stored, the port is read back from the host rather than assumed. The status
    // text, the copy action and the clipboard URL are all built from that one port.
    void serverFollowsTheMenu()
    {
        auto window = MakeMcpWindow(false);
        QAction* enabled = Find(window.get(), "settings.mcp-enabled");
        QAction* status = Find(window.get(), "settings.mcp-status");
        QAction* copy = Find(window.get(), "settings.mcp-copy-url");
        QVERIFY(!window->McpServerHost().IsListening());
        QVERIFY(!enabled->isChecked());
        QCOMPARE(status->text(), QStringLiteral("Status: disabled"));
        QVERIFY(!copy->isEnabled());

        enabled->trigger();
        QVERIFY(window->McpServerHost().IsListening());
        const quint16 port = window->McpServerHost().Port();
        QCOMPARE(status->text(), QStringLiteral("Status: listening on 127.0.0.1:%1").arg(port));
        QVERIFY(copy->isEnabled());
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));

        // A raw TCP connection stands in for an agent, so switching off can be shown to drop live
        // connections and not only stop accepting new ones.
        QTcpSocket agent;
        agent.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(agent.waitForConnected(5000));
        // The server counts the connection only after its event loop has accepted it, so the count
        // is polled rather than read once.
        QVERIFY(QTest::qWaitFor([&] { return window->McpServerHost().Server().ConnectionCount() == 1; }, 30000));

        // The second trigger unchecks the action. Listening stops and the count is already zero on
        // return, but the client socket only learns of the close through its own event processing,
        // hence the wait.
        enabled->trigger();
        QVERIFY(!window->McpServerHost().IsListening());
        QCOMPARE(window->McpServerHost().Server().ConnectionCount(), 0);
        QVERIFY(QTest::qWaitFor([&] { return agent.state() == QAbstractSocket::UnconnectedState; }, 30000));
        // Switching through the menu is persisted, so a relaunch keeps the server off.
        QCOMPARE(QSettings().value(QStringLiteral("mcp/enabled")).toBool(), false);
        QCOMPARE(status->text(), QStringLiteral("Status: disabled"));
        QVERIFY(!copy->isEnabled());
    }

    void aTakenPortAtLaunchGivesAnother()
    {
        // Holding a port on localhost makes the stored port unavailable when the window starts.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        auto window = MakeMcpWindow(true, squatter.serverPort());
        QVERIFY(window->McpServerHost().IsListening());
        // The window still listens, on a different port. The status text and the checked menu item
        // report the port actually in use, not the stored one.
        QVERIFY(window->McpServerHost().Port() != squatter.serverPort());
        QCOMPARE(Find(window.get(), "settings.mcp-status")->text(),
                 QStringLiteral("Status: listening on 127.0.0.1:%1").arg(window->McpServerHost().Port()));
        QVERIFY(Find(window.get(), "settings.mcp-enabled")->isChecked());

        // Changing the language re-renders the status text. QTRY_COMPARE retries until the new
        // text appears.
        window->SetInterfaceLanguage("ro");
        QTRY_COMPARE(Find(window.get(), "settings.mcp-status")->text(),
                     QStringLiteral("Stare: ascultă pe 127.0.0.1:%1").arg(window->McpServerHost().Port()));
        // Switching back to English keeps the English strings compared by later tests valid.
        window->SetInterfaceLanguage("en");
    }

    void projectTools()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        // Without a project, save_project answers with text only. The load of a missing path fails
        // and names the path.
        QCOMPARE(CallTool(*window, "save_project").text, QStringLiteral("No project is open."));
        const QString missing = dir.filePath("none.kvp");
        ToolOutcome outcome = CallTool(*window, "load_file", {{"path", missing}});
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.text, QStringLiteral("File not found: %1").arg(missing));

        QVERIFY(CreateProject(*window, "site", dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString projectFile = document.ProjectFilePath();
        // A pending, unsaved polyline gives the open project something to lose, so the failed load
        // below can show that nothing was saved or discarded.
        window->PendingDrawings().polylines.push_back(PendingPolyline{0, {}, 0, -1, {0, 0, 0, 1, 1, 1}, false});

        // A file that is no project is found out before the open project is
        // saved and closed.
        QFile bad(dir.filePath("bad.kvp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{ not json");
        bad.close();
        // Invalid JSON in the target file is detected before the open project is touched. The
        // reply starts with the open failure and the path, followed by the parser's detail.
        outcome = CallTool(*window, "load_file", {{"path", bad.fileName()}});
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Failed to open project: %1\n").arg(bad.fileName())),
                 qPrintable(outcome.text));
        // After the failed load the same project is still open and the pending polyline is still
        // waiting.
        QVERIFY(document.IsOpen());
        QCOMPARE(document.ProjectFilePath(), projectFile);
        QCOMPARE(window->PendingDrawings().polylines.size(), std::size_t(1));

        // A successful save commits the pending drawing, so the pending list is empty afterwards.
        outcome = CallTool(*window, "save_project");
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.text, QStringLiteral("OK"));
        QVERIFY(window->PendingDrawings().IsEmpty());

        // A save that fails is the call's failure, with its cause, and no box
        // waits for a user.
        QVERIFY(QFile::remove(projectFile));
        // A directory at the project file's path makes the write fail. The pending point gives the
        // save something to write.
        QVERIFY(QDir().mkpath(projectFile));
        window->PendingDrawings().points.push_back(PendingPoint{0, {}, 0, -1, 1, 2, 3});
        // The prompt log's size is taken before the call. An unchanged size afterwards shows the
        // failure came back as the call's text and raised no prompt.
        const qsizetype asked = window->Prompts().Asked().size();
        outcome = CallTool(*window, "save_project");
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.text.isEmpty());
        QCOMPARE(window->Prompts().Asked().size(), asked);
        // The file path is restored and saved directly, so the load_file call below finds a real
        // project.
        QVERIFY(QDir(projectFile).removeRecursively());
        QVERIFY(document.SaveNow());

        // project.state carries the file path, each layer's colour as a hex name matching the
        // catalogue, and the camera.
        const QJsonObject state = ReadResource(*window, "project.state");
        QCOMPARE(state.value("projectPath").toString(), projectFile);
        QCOMPARE(state.value("layers")[0]["colorHex"].toString(), document.LayerCatalog().Layers()[0].color.name());
        QVERIFY(state.contains("camera"));

        outcome = CallTool(*window, "load_file", {{"path", projectFile}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        QCOMPARE(outcome.text, QStringLiteral("Opened %1").arg(projectFile));
        // Reopening works. An elevation colour mode then needs point-cloud files, and a fresh
        // project has none.
        QCOMPARE(CallTool(*window, "set_color_mode", {{"mode", "elevation"}}).text,
                 QStringLiteral("The project has no point-cloud files."));
    }

    // Boxes raised inside a call are never shown: their text is the answer.
    void boxesInsideACallBecomeItsFailure()
    {
        auto window = MakeMcpWindow(false);
        // A throwaway action named test.asks gives arm_tool something to trigger that raises a
        // warning box through the window's prompts.
        auto* asks = new QAction(window.get());
        asks->setObjectName("test.asks");
        connect(asks, &QAction::triggered, window.get(), [&window] {
            window->Prompts().Ask(QMessageBox::Warning, "Change Layer", "The record is gone.", QMessageBox::Ok,
                                  QMessageBox::Ok);
        });
        bool modalSeen = false;
        QTimer watch;
        // Every 20 ms the timer looks for a modal widget, records it and closes it. If a box were
        // shown, the test would record it and not hang.
        connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                modalSeen = true;
                QApplication::activeModalWidget()->close();
            }
        });
        watch.start(20);
        const ToolOutcome outcome = CallTool(*window, "arm_tool", {{"toolId", "test.asks"}});
        QVERIFY(!modalSeen);
        QVERIFY(!outcome.ok);
        // The box's title and message, joined by ": ", become the failed call's text.
        QCOMPARE(outcome.text, QStringLiteral("Change Layer: The record is gone."));
    }

    void armingAndControls()
    {
        auto window = MakeMcpWindow(false);
        const struct {
            const char* tool;
            QJsonObject arguments;
            const char* text;
        } refusals[] = {
            {"arm_tool", {{"toolId", "file.save-project"}},
             "'file.save-project' is refused: 'file.*' and 'project.*' commands are not available through generic "
             "dispatch (they open dialogs or end the session)"},
            {"arm_tool", {{"toolId", "help.about"}}, "'help.about' is refused: it opens a window that waits for the user"},
            {"arm_tool", {{"toolId", "settings.mcp-enabled"}},
             "'settings.mcp-enabled' is refused: it switches the MCP server itself"},
            {"arm_tool", {{"toolId", "no.such"}}, "No tool with id 'no.such'"},
            {"arm_tool", {{"toolId", "statusbar.snap-radius"}},
             "'statusbar.snap-radius' is not an armable tool (unsupported widget type)"},
            {"set_widget_value", {{"objectName", "project.info"}, {"value", true}},
             "'project.info' is refused: 'file.*' and 'project.*' controls are not available through generic "
             "dispatch"},
            {"set_widget_value", {{"objectName", "settings.mcp-enabled"}, {"value", true}},
             "'settings.mcp-enabled' is refused: it switches the MCP server itself"},
            {"set_widget_value", {{"objectName", "snap.plane"}, {"value", false}},
             "'snap.plane' can only be turned on; turn on another option of the same group instead"},
            {"set_snap_mode", {{"mode", "ortho"}}, "Unknown snap mode 'ortho' (expected \"2D\", \"3D\", or \"Plane\")"},
            {"get_widget_value", {{"objectName", "nav.top"}}, "'nav.top' has no value to read (kind: action)"},
            {"get_widget_value", {{"objectName", "no.such"}}, "No control with id 'no.such'"},
        };
        // Each refusal must fail with exactly its listed text. The table covers denied prefixes,
        // windows that wait, the server switch itself, unknown ids, unsupported widgets and radio
        // buttons that can only be turned on.
        for (const auto& refusal : refusals) {
            const ToolOutcome outcome = CallTool(*window, refusal.tool, refusal.arguments);
            QVERIFY2(!outcome.ok, refusal.text);
            QCOMPARE(outcome.text, QString::fromUtf8(refusal.text));
        }
        // None of the refused calls touching settings.mcp-enabled switched the server on.
        QVERIFY(!window->McpServerHost().IsListening());

        // "PLANE" is accepted while "ortho" is refused, so the snap mode is matched without regard
        // to case.
        QVERIFY(CallTool(*window, "set_snap_mode", {{"mode", "PLANE"}}).ok);
        QRadioButton* plane = window->findChild<QRadioButton*>("snap.plane");
        QVERIFY(plane && plane->isChecked());
        const ToolOutcome read = CallTool(*window, "get_widget_value", {{"objectName", "snap.2d"}});
        QVERIFY(read.ok);
        QCOMPARE(read.structured.value("data")["kind"].toString(), QStringLiteral("radio"));
        QCOMPARE(read.structured.value("data")["value"].toBool(true), false);
        // Turning on snap.2d reports its previous value, false, and turns off snap.plane, which
        // shares its group.
        const ToolOutcome set = CallTool(*window, "set_widget_value", {{"objectName", "snap.2d"}, {"value", true}});
        QVERIFY2(set.ok, qPrintable(set.text));
        QCOMPARE(set.structured.value("data")["previous"].toBool(true), false);
        QCOMPARE(set.structured.value("data")["value"].toBool(), true);
        QVERIFY(!plane->isChecked());

        const QJsonObject caps = ReadResource(*window, "ui.capabilities");
        bool mcpSwitchListed = false;
        // If the switch were listed more than once, the last entry's deniable flag would decide
        // the result.
        for (const QJsonValue& entry : caps.value("capabilities").toArray()) {
            if (entry["name"].toString() == QLatin1String("settings.mcp-enabled"))
                mcpSwitchListed = entry["deniable"].toBool();
        }
        QVERIFY(mcpSwitchListed);
    }

    void viewAndCapture()
    {
        auto window = MakeMcpWindow(false);
        // With no visible clouds, a preset has nothing to frame unless a box is given.
        QCOMPARE(CallTool(*window, "set_camera", {{"preset", "top"}}).text,
                 QStringLiteral("No visible clouds to frame; pass fitBox."));
        ToolOutcome outcome = CallTool(
            *window, "set_camera",
            {{"preset", "iso"}, {"fitBox", QJsonObject{{"min", QJsonArray{0, 0, 0}}, {"max", QJsonArray{10, 10, 2}}}}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        // The camera centres on the fit box. Min (0,0,0) and max (10,10,2) give a focal point of
        // (5,5,1), and project.state reports the same point.
        QCOMPARE(outcome.structured.value("data")["current"]["focalPoint"].toArray(), (QJsonArray{5, 5, 1}));
        QCOMPARE(ReadResource(*window, "project.state").value("camera")["focalPoint"].toArray(),
                 (QJsonArray{5, 5, 1}));

        // A radius of 1.26 comes back as 1.3, so the value is rounded to one decimal. EDL fields
        // that were not passed keep their previous values.
        outcome = CallTool(*window, "set_edl", {{"radius", 1.26}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        const QJsonObject previous = outcome.structured.value("data")["previous"].toObject();
        const QJsonObject current = outcome.structured.value("data")["current"].toObject();
        QCOMPARE(current.value("radius").toDouble(), 1.3);
        QCOMPARE(current.value("enabled"), previous.value("enabled"));
        QCOMPARE(current.value("strength"), previous.value("strength"));

        // maxWidth 64 gives a decoded PNG exactly 64 wide, and the structured width agrees.
        // metresPerPixel is null for this capture.
        outcome = CallTool(*window, "capture_viewport", {{"maxWidth", 64}});
        QVERIFY2(outcome.ok, qPrintable(outcome.text));
        const QImage png = QImage::fromData(outcome.image, "PNG");
        QCOMPARE(png.width(), 64);
        QCOMPARE(outcome.structured.value("data")["width"].toInt(), 64);
        QVERIFY(outcome.structured.value("data")["metresPerPixel"].isNull());
        const int first = outcome.structured.value("data")["captureId"].toInt();
        // Pixel (64,0) in a scene with no geometry reports a miss rather than an error.
        outcome = CallTool(*window, "pixels_to_world", {{"captureId", first}, {"pixels", QJsonArray{QJsonArray{64, 0}}}});
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.structured.value("data")["points"][0].toObject(), (QJsonObject{{"hit", false}}));
        // Eight more captures make nine in all. Only the last eight are kept, so the first
        // captureId is evicted and refused with its number.
        for (int i = 0; i < 8; ++i)
            QVERIFY(CallTool(*window, "capture_viewport", {{"maxWidth", 64}}).ok);
        QCOMPARE(CallTool(*window, "pixels_to_world", {{"captureId", first}, {"pixels", QJsonArray{QJsonArray{1, 1}}}})
                     .text,
                 QStringLiteral("Unknown or evicted captureId %1 (the last 8 captures are kept).").arg(first));
    }

    // An agent's call shows the busy text over the viewport while it runs,
    // and takes it away after, also when the call fails.
    void busyTextDuringACall()
    {
        // The server must be listening here, because the call goes over HTTP rather than straight
        // to the registry.
        auto window = MakeMcpWindow(true);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QList<bool> seen;
        // The probe records whether the busy text is visible while it runs, then fails on purpose
        // so the hide path after a failure is exercised.
        window->McpServerHost().Tools().Register(mcp::McpToolRegistry::Tool{
            "probe", "Reports the busy text.", QJsonObject(), [&](const QJsonValue&) {
                seen.append(viewport->IsBusyMessageVisible());
                mcp::McpToolRegistry::CallResult result;
                result.ok = false;
                result.message = "probe failed";
                return result;
            }});
        const quint16 port = window->McpServerHost().Port();
        const QString session = OpenSession(port);
        const HttpReply reply = Exchange(
            port, PostJson(RpcBody("tools/call", QJsonObject{{"name", "probe"}, {"arguments", QJsonObject()}}), session));
        // A tool failure is still a 200 JSON-RPC reply; the failure is carried by isError in the
        // result.
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.Json()["result"]["isError"].toBool(), true);
        // The probe ran once and saw the busy text, and the text is gone after the reply.
        QCOMPARE(seen, QList<bool>{true});
        QVERIFY(!viewport->IsBusyMessageVisible());
    }

    // While an edge-detection job exists, whatever changes geometry or drives
    // controls is refused; looking and reading stay available.
    void edgeDetectionBlocksChanges()
    {
        QWidget root;
        auto* check = new QCheckBox(&root);
        check->setObjectName("a.check");
        // Only the root widget and the busy callback are set, so the adapter runs without a
        // window, viewport or history.
        McpWindowParts parts;
        parts.window = &root;
        parts.edgeDetectionBusy = [] { return true; };
        McpActionTargetAdapter target(parts);
        const QString guard = QStringLiteral("Edge Detection is running — pause and accept, or cancel it first.");
        // Undo, drawing, arming, setting controls and deleting all return the same guard text. The
        // checkbox is left unchanged.
        QCOMPARE(target.Undo().message, guard);
        QCOMPARE(target.DrawPoint({1, 2, 3}, 0).message, guard);
        QCOMPARE(target.ArmTool("a.check").message, guard);
        QCOMPARE(target.SetWidgetValue("a.check", true).message, guard);
        QCOMPARE(target.DeleteGeometry({}).message, guard);
        QVERIFY(!check->isChecked());
        // Reading a control is allowed while the job runs.
        QVERIFY(target.GetWidgetValue("a.check").ok);
        // The camera call gets past the guard and fails only because no viewport was given.
        // Selection likewise fails for some other reason than the guard.
        QCOMPARE(target.SetCamera(mcp::McpCameraRequest()).message, QStringLiteral("No viewport."));
        QVERIFY(target.SetSelection({}).message != guard);

        parts.edgeDetectionBusy = [] { return false; };
        McpActionTargetAdapter free(parts);
        // With the job gone, arming the checkbox toggles it on.
        QVERIFY(free.ArmTool("a.check").ok);
        QVERIFY(check->isChecked());
    }

    // One undo step per call: undo takes the agent's deletion back, redo
    // does it again; an empty history is no failure.
    void undoAndRedoStepTheHistory()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        // Undo and redo with an empty history, and even with no project, still succeed.
        QVERIFY(CallTool(*window, "undo").ok);
        QVERIFY(CallTool(*window, "redo").ok);
        QVERIFY(ProjectWithRecords(*window, dir.path()));
        QVERIFY(CallTool(*window, "delete_geometry", Ids({Ref(kLines, 0), Ref(kLines, 1)})).ok);
        // A deleted record stays at its index with no coordinates, so later indices do not shift.
        QVERIFY(Record(*window, kLines, 0).m_Coords.empty());

        const ToolOutcome undone = CallTool(*window, "undo");
        QVERIFY(undone.ok);
        QCOMPARE(undone.text, QStringLiteral("OK"));
        // Undo puts both records back in one step: 9 numbers for the three-vertex line and 6 for
        // the two-vertex line.
        QCOMPARE(Record(*window, kLines, 0).m_Coords.size(), std::size_t(9));
        QCOMPARE(Record(*window, kLines, 1).m_Coords.size(), std::size_t(6));
        QVERIFY(window->Editing().History().CanRedo());
        QVERIFY(CallTool(*window, "redo").ok);
        QVERIFY(Record(*window, kLines, 0).m_Coords.empty());
        QVERIFY(Record(*window, kLines, 1).m_Coords.empty());

        // Without the window's history there is nothing to step.
        McpActionTargetAdapter bare(McpWindowParts{});
        QCOMPARE(bare.Undo().message, QStringLiteral("undo: this window has no edit history."));
        QCOMPARE(bare.Redo().message, QStringLiteral("redo: this window has no edit history."));
    }

    void setSelectionSelectsOneLoadedRecord()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(ProjectWithRecords(*window, dir.path()));

        // Only the first id, lines[1], is applied; the text says so. Both the editing session and
        // project.selection report index 1.
        const ToolOutcome two = CallTool(*window, "set_selection", Ids({Ref(kLines, 1), Ref(kLines, 0)}));
        QVERIFY(two.ok);
        QCOMPARE(two.text, QStringLiteral("Only the first id was applied — selection is single-record."));
        QCOMPARE(window->Editing().SelectedFileId(), kLines.toStdString());
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        QCOMPARE(ReadResource(*window, "project.selection").value("polylineIndex").toInt(), 1);

        // A record that is not there is refused and the selection stays.
        for (const QJsonObject& ref : {Ref("nope", 0), Ref(kLines, 2), Ref(kLines, -1)}) {
            const ToolOutcome refused = CallTool(*window, "set_selection", Ids({ref}));
            QVERIFY(!refused.ok);
            QCOMPARE(refused.text, QStringLiteral("Nothing was selected: %1[%2] names no loaded record.")
                                       .arg(ref["cloudId"].toString())
                                       .arg(ref["polylineIndex"].toInt()));
            QCOMPARE(window->Editing().SelectedPosition(), 1);
        }

        const ToolOutcome one = CallTool(*window, "set_selection", Ids({Ref(kLines, 0)}));
        QVERIFY(one.ok);
        QCOMPARE(one.text, QStringLiteral("OK"));
        QCOMPARE(window->Editing().SelectedPosition(), 0);
        // An empty id list clears the selection: an empty file id and position -1.
        QVERIFY(CallTool(*window, "set_selection", Ids({})).ok);
        QVERIFY(window->Editing().SelectedFileId().empty());
        QCOMPARE(window->Editing().SelectedPosition(), -1);
    }

    // The whole list is checked before the first record goes; what passes
    // goes in one undo step.
    void deleteGeometryChecksTheWholeListFirst()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(ProjectWithRecords(*window, dir.path()));
        // The undo stack size is the baseline for showing that refused calls add no step and that
        // accepted calls add exactly one.
        const std::size_t steps = window->Editing().History().UndoStack().size();

        // A repeated reference is an error in its own right, and the whole call is refused.
        const ToolOutcome twice = CallTool(*window, "delete_geometry", Ids({Ref(kLines, 0), Ref(kLines, 0)}));
        QVERIFY(!twice.ok);
        QCOMPARE(twice.text, QStringLiteral("Nothing was deleted. Invalid: __bundle_lines__[0]: listed more than once"));
        const ToolOutcome bad = CallTool(*window, "delete_geometry",
                                         Ids({Ref(kLines, 0), Ref("nope", 1), Ref(kLines, 5)}));
        // Every invalid entry is reported, joined by "; ", while the valid lines[0] is left in
        // place.
        QCOMPARE(bad.text, QStringLiteral("Nothing was deleted. Invalid: nope[1]: no such geometry file; "
                                          "__bundle_lines__[5]: no such record"));
        QVERIFY(!Record(*window, kLines, 0).m_Coords.empty());
        QCOMPARE(window->Editing().History().UndoStack().size(), steps);

        // Deletions across two bundles share one undo step. "deleted" echoes the ids in the order
        // given.
        const ToolOutcome done = CallTool(*window, "delete_geometry", Ids({Ref(kLines, 1), Ref(kPolygons, 0)}));
        QVERIFY(done.ok);
        QCOMPARE(done.structured.value("deleted").toArray(), QJsonArray({Ref(kLines, 1), Ref(kPolygons, 0)}));
        QVERIFY(Record(*window, kLines, 1).m_Coords.empty());
        QVERIFY(Record(*window, kPolygons, 0).m_Coords.empty());
        QCOMPARE(window->Editing().History().UndoStack().size(), steps + 1);

        // lines[1] now has no coordinates, so it counts as already deleted. That refuses the whole
        // list, so lines[0] survives.
        const ToolOutcome again = CallTool(*window, "delete_geometry", Ids({Ref(kLines, 0), Ref(kLines, 1)}));
        QCOMPARE(again.text, QStringLiteral("Nothing was deleted. Invalid: __bundle_lines__[1]: already deleted"));
        QVERIFY(!Record(*window, kLines, 0).m_Coords.empty());

        window->Undo();
        QVERIFY(!Record(*window, kLines, 1).m_Coords.empty());
        QVERIFY(!Record(*window, kPolygons, 0).m_Coords.empty());
        // After the undo restores both records, an empty list succeeds and adds no step, leaving
        // the stack at the baseline.
        QVERIFY(CallTool(*window, "delete_geometry", Ids({})).ok);
        QCOMPARE(window->Editing().History().UndoStack().size(), steps);
    }

    // A bad list changes no row; a row that cannot be written stops the call
    // and the rows written before it are listed.
    void setLayerChecksTheWholeListFirst()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(ProjectWithRecords(*window, dir.path()));
        // Builds the ids object and adds layerCode, so each case gives only its references and
        // target code.
        const auto setLayer = [&](std::initializer_list<QJsonObject> refs, int code) {
            QJsonObject arguments = Ids(refs);
            arguments.insert("layerCode", code);
            return CallTool(*window, "set_layer", arguments);
        };

        // The project has layers 5 and 7, so 99 is refused before any record is looked at.
        QCOMPARE(setLayer({Ref(kLines, 0)}, 99).text,
                 QStringLiteral("Nothing was changed: layer code 99 is not in the project's layers."));
        // One bad reference blocks the whole list, and lines[0] keeps layer 5.
        const ToolOutcome bad = setLayer({Ref(kLines, 0), Ref(kLines, 9)}, 7);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.text, QStringLiteral("Nothing was changed. Invalid: __bundle_lines__[9]: no such record"));
        QCOMPARE(Record(*window, kLines, 0).m_LayerCode, 5);

        const ToolOutcome done = setLayer({Ref(kLines, 1), Ref(kLines, 0)}, 7);
        QVERIFY(done.ok);
        // "modified" echoes the references in the order given, not in index order.
        QCOMPARE(done.structured.value("modified").toArray(), QJsonArray({Ref(kLines, 1), Ref(kLines, 0)}));
        QCOMPARE(Record(*window, kLines, 0).m_LayerCode, 7);
        QCOMPARE(Record(*window, kLines, 1).m_LayerCode, 7);
        // An empty list succeeds even with a code that is not a project layer.
        QVERIFY(setLayer({}, 99).ok);

        // The polygon's table is gone: the line before it keeps its change.
        const QString polygons = QString::fromStdString(window->Editing().FindVectorFile(kPolygons.toStdString()).path);
        // Swapping the last four characters (the extension and its dot) for ".dbf" deletes the
        // polygon file's attribute table, so writing its layer must fail.
        QVERIFY(QFile::remove(polygons.left(polygons.size() - 4) + ".dbf"));
        // lines[0] is first put back to 5, so that its change to 7 in the next call can be seen.
        QVERIFY(setLayer({Ref(kLines, 0)}, 5).ok);
        // Rows are written in order and earlier writes are not rolled back. lines[0] keeps 7, the
        // failure names the polygon and the count written, and "modified" lists only the line.
        const ToolOutcome broken = setLayer({Ref(kLines, 0), Ref(kPolygons, 0)}, 7);
        QVERIFY(!broken.ok);
        QVERIFY2(broken.text.startsWith(QStringLiteral(
                     "Failed to change layer for __bundle_polygons__[0] after changing 1 record(s).\n")),
                 qPrintable(broken.text));
        QCOMPARE(broken.structured.value("modified").toArray(), QJsonArray({Ref(kLines, 0)}));
        QCOMPARE(Record(*window, kLines, 0).m_LayerCode, 7);
        QCOMPARE(Record(*window, kPolygons, 0).m_LayerCode, 5);
    }

    // Without a project the topology calls change nothing; their work is
    // tested in McpTopologyWindowTest.
    void topologyCallsNeedAProject()
    {
        auto window = MakeMcpWindow(false);
        // Without a project, cut_polygon is refused before its arguments are used, and it leaves
        // no pending drawing behind.
        const ToolOutcome outcome = CallTool(
            *window, "cut_polygon",
            {{"polygonId", Ref(kPolygons, 0)},
             {"cutLine", QJsonArray{QJsonObject{{"x", 0}, {"y", 0}, {"z", 0}}, QJsonObject{{"x", 1}, {"y", 1}, {"z", 0}}}}});
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.text, QStringLiteral("No project is open."));
        QVERIFY(window->PendingDrawings().IsEmpty());
        // An empty delete list succeeds even with no project open.
        QVERIFY(CallTool(*window, "delete_geometry", {{"ids", QJsonArray()}}).ok);
    }
};

KORVANE_TEST(McpWindowTest)

} // namespace korvane::test

#include "McpWindowTest.moc"
