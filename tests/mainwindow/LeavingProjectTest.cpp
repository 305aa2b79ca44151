/*
 * Drives a main window through leaving a project (closing it, exiting, opening another, or an
 * agent's tool call) while a LAS file converts or after its project file was rewritten on disk,
 * and checks the questions asked and what is left after each answer. Each test queues its answers
 * on the window's Prompts before triggering the action, then reads Prompts().Asked() from a count
 * taken just before, so only questions raised by that action are matched. ChangedByAnotherProgram
 * makes the file on disk differ from the window's own copy. init clears QSettings so every case
 * starts from the same stored state.
 */
#include "../project/ProjectFixtures.h"
#include "McpWindowFixture.h"
#include "ProjectBench.h"
#include "SavedLinesFixture.h"
#include "support/TestRegistry.h"

#include "core/ActionIds.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/files/ConversionQueue.h"
#include "resources/IconRegistry.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

namespace korvane::test {

namespace {

// The first question asked since `from` that begins with `title`, or empty.
QString AskedSince(MainWindow& window, qsizetype from, const QString& title)
{
    // Asked() only grows, so a count taken before an action marks where that action's questions
    // begin; `from` must not exceed its size.
    const QStringList& asked = window.Prompts().Asked();
    // The match needs the title followed by ": ", so "Conversion running" matches "Conversion
    // running: ..." but not a longer title that merely starts the same way.
    const auto found = std::find_if(asked.begin() + from, asked.end(),
                                    [&](const QString& text) { return text.startsWith(title + QStringLiteral(": ")); });
    return found == asked.end() ? QString() : *found;
}

// What another program makes of the project file: the same project with
// another line width.
QByteArray ChangedByAnotherProgram(const QString& projectFile)
{
    const QByteArray ours = ReadAll(projectFile);
    QByteArray bytes = ours;
    // Only the exact bytes `"lineWidth": 2` are replaced, so the project file must hold that
    // spelling; if it does not, the bytes stay equal and qFatal ends the run rather than letting a
    // test pass against an unchanged file.
    bytes.replace("\"lineWidth\": 2", "\"lineWidth\": 9");
    if (bytes == ours)
        qFatal("no line width in %s", qPrintable(projectFile));
    WriteAll(projectFile, bytes);
    // The returned bytes are the other program's version, which tests compare against the file
    // after the window has handled the question.
    return bytes;
}

// How a row of the conversion test leaves the project; stored in the data table as int and cast
// back in the switch.
enum Leave { CloseProject, Exit, OpenAnother };

} // namespace

// Leaving a project while one of its files converts, or while another
// program has changed its project file: the window asks first, names what
// would be lost, and keeps the project usable when the user says no.
class LeavingProjectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }
    void init() { QSettings().clear(); }

    void leavingDuringAConversionAsksFirst_data()
    {
        QTest::addColumn<int>("leave");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        // No keeps the conversion running and the project open; Yes stops it and lets the leave go
        // ahead.
        QTest::newRow("close project, keep converting") << int(CloseProject) << QMessageBox::No;
        QTest::newRow("close project, stop") << int(CloseProject) << QMessageBox::Yes;
        QTest::newRow("exit, keep converting") << int(Exit) << QMessageBox::No;
        QTest::newRow("exit, stop") << int(Exit) << QMessageBox::Yes;
        QTest::newRow("open another, keep converting") << int(OpenAnother) << QMessageBox::No;
        QTest::newRow("open another, stop") << int(OpenAnother) << QMessageBox::Yes;
    }
    void leavingDuringAConversionAsksFirst()
    {
        QFETCH(int, leave);
        QFETCH(QMessageBox::StandardButton, answer);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("other"), dir.path()));
        const QString other = window->findChild<ProjectDocument*>()->ProjectFilePath();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString site = document.ProjectFilePath();
        // A large point count keeps the conversion running long enough for the leave to happen
        // mid-job.
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 1500000, 3);
        // The spy exists before AddFilesToProject so the first JobPhase is not missed; waiting for
        // it shows the job has begun before IsConverting is checked.
        QSignalSpy phases(&window->Files().Conversions(), &ConversionQueue::JobPhase);
        window->AddFilesToProject({las});
        QTRY_VERIFY_WITH_TIMEOUT(!phases.isEmpty(), 60000);
        QVERIFY(window->Files().IsConverting());

        const qsizetype asked = window->Prompts().Asked().size();
        // The checks below follow without waiting, so the question is asked and answered from this
        // queue within the trigger or close call itself.
        window->Prompts().QueueAnswer(answer);
        switch (leave) {
        case CloseProject:
            window->Actions().Action(ids::CloseProject)->trigger();
            break;
        case Exit:
            window->close();
            break;
        case OpenAnother:
            // Opening another project also asks for a path; the queued path makes that request
            // return the first project's file.
            window->Prompts().QueuePaths({other});
            window->Actions().Action(ids::OpenProject)->trigger();
            break;
        }
        // The question must name the file, its progress as a percentage and a point count, and
        // warn that a stopped conversion starts over.
        const QString question = AskedSince(*window, asked, QStringLiteral("Conversion running"));
        QVERIFY2(question.startsWith(QStringLiteral("Conversion running: \"scan.las\" is being converted to an "
                                                    "octree (")),
                 qPrintable(window->Prompts().Asked().join('\n')));
        QVERIFY2(question.contains(QStringLiteral(" % done, ")) && question.contains(QStringLiteral(" points)")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("starts again from the beginning")), qPrintable(question));

        if (answer == QMessageBox::No) {
            // Nothing was left: the window, the project and its conversion
            // go on, and the file's row still shows the conversion.
            QVERIFY(window->isVisible());
            QCOMPARE(document.ProjectFilePath(), site);
            QVERIFY(window->Files().IsConverting());
            auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
            // The row is found by the running job's fileId; column 1 holds the widget with the
            // progress bar.
            QTreeWidgetItem* row = TreeRow(tree, window->Files().Conversions().Current()->fileId);
            QVERIFY(row && tree->itemWidget(row, 1) && tree->itemWidget(row, 1)->findChild<QProgressBar*>());
            // Unloading ends the conversion that the No answer kept alive before the window is
            // destroyed.
            window->Files().UnloadAll();
            return;
        }
        switch (leave) {
        case CloseProject:
            QVERIFY(!window->Files().IsConverting());
            QVERIFY(!document.IsOpen());
            // With no project open the title carries only the program name; with one it is "name -
            // program", as in the OpenAnother case.
            QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 5.60.0"));
            break;
        case Exit:
            // The conversion stops as the window goes.
            QVERIFY(!window->isVisible());
            break;
        case OpenAnother:
            QVERIFY(!window->Files().IsConverting());
            QCOMPARE(document.ProjectFilePath(), other);
            QCOMPARE(window->windowTitle(), QStringLiteral("other - Korvane 5.60.0"));
            break;
        }
    }

    // A quit that nobody can answer (the desktop session ends, SIGTERM) does
    // not wait for one.
    void aQuitRequestDoesNotWaitForAnAnswer()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        QSignalSpy phases(&window->Files().Conversions(), &ConversionQueue::JobPhase);
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 1500000, 3)});
        QTRY_VERIFY_WITH_TIMEOUT(!phases.isEmpty(), 60000);
        const qsizetype asked = window->Prompts().Asked().size();
        QEvent quit(QEvent::Quit);
        // sendEvent delivers the Quit at once, so the window has already gone when it is checked,
        // and an unchanged Asked() count shows no question was raised.
        QCoreApplication::sendEvent(qApp, &quit);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->Prompts().Asked().size(), asked);
    }

    // Closing a project whose file another program rewrote: Save replaces
    // it, Discard leaves it and closes, Cancel keeps the project open with
    // its changes unsaved and says so.
    void closingAProjectAnotherProgramChanged_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("save") << QMessageBox::Save;
        QTest::newRow("discard") << QMessageBox::Discard;
        QTest::newRow("cancel") << QMessageBox::Cancel;
    }
    void closingAProjectAnotherProgramChanged()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString file = document.ProjectFilePath();
        // The rewritten bytes are kept to tell afterwards whether the window overwrote them.
        const QByteArray theirs = ChangedByAnotherProgram(file);

        const qsizetype asked = window->Prompts().Asked().size();
        window->Prompts().QueueAnswer(answer);
        // Cancel brings a second message, "Project not saved", which takes this Ok; answers are
        // queued in the order the window asks.
        if (answer == QMessageBox::Cancel)
            window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->Actions().Action(ids::CloseProject)->trigger();
        const QString question = AskedSince(*window, asked, QStringLiteral("Project changed on disk"));
        QVERIFY2(question.contains(QStringLiteral("Discard leaves the file as the other program saved it")),
                 qPrintable(window->Prompts().Asked().join('\n')));

        switch (answer) {
        case QMessageBox::Save:
            QVERIFY(!document.IsOpen());
            // Save writes the window's version over the other program's, so the file no longer
            // matches theirs.
            QVERIFY(ReadAll(file) != theirs);
            break;
        case QMessageBox::Discard:
            QVERIFY(!document.IsOpen());
            QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 5.60.0"));
            QCOMPARE(ReadAll(file), theirs);
            break;
        default: {
            QVERIFY(document.IsOpen());
            QCOMPARE(ReadAll(file), theirs);
            // The leading star marks the project's changes as unsaved while it stays open.
            QCOMPARE(window->windowTitle(), QStringLiteral("*site - Korvane 5.60.0"));
            const QString said = AskedSince(*window, asked, QStringLiteral("Project not saved"));
            QVERIFY2(said.contains(QStringLiteral("was changed by another program"))
                         && said.contains(QStringLiteral("The project stays open here with its changes unsaved")),
                     qPrintable(window->Prompts().Asked().join('\n')));
            break;
        }
        }
    }

    // An agent's switch that the open project's save refuses leaves that
    // project open, and the call says it failed and why.
    void anAgentsRefusedSwitchIsTheCallsFailure()
    {
        QTemporaryDir dir;
        const auto window = MakeMcpWindow(false);
        QVERIFY(CreateProject(*window, QStringLiteral("other"), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString other = document.ProjectFilePath();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        // The same ProjectDocument serves the second project, so `document` now reports the site
        // file.
        const QString site = document.ProjectFilePath();
        // With its file changed on disk, the site project's save before the switch is refused,
        // which is what makes load_file fail.
        ChangedByAnotherProgram(site);

        const ToolOutcome outcome = CallTool(*window, QStringLiteral("load_file"), {{"path", other}});
        QVERIFY(!outcome.ok);
        // The failure text starts with the path it tried to open, then gives the reason on the
        // following lines.
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Failed to open project: %1\n").arg(other)),
                 qPrintable(outcome.text));
        QVERIFY2(outcome.text.contains(QStringLiteral("was changed by another program")), qPrintable(outcome.text));
        // After the refused switch the site project is still the open one, with its changes
        // unsaved.
        QCOMPARE(document.ProjectFilePath(), site);
        QCOMPARE(window->windowTitle(), QStringLiteral("*site - Korvane 5.60.0"));
    }

    // A line drawn while another program holds a newer project file goes
    // into the shapefile; the project file stays unsaved, and the title
    // keeps saying so.
    void aDrawingSavedWithoutItsProjectFileKeepsTheStar()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesKerbsAndAreasProject(window->Projects(), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QByteArray theirs = ChangedByAnotherProgram(document.ProjectFilePath());
        QVERIFY(!window->windowTitle().startsWith(QLatin1Char('*')));

        // Each line's commit saves: the replace question, then the refusal.
        for (int line = 0; line < 2; ++line) {
            // Cancel answers the question about replacing the changed project file; Ok
            // acknowledges the refusal that follows.
            window->Prompts().QueueAnswer(QMessageBox::Cancel);
            window->Prompts().QueueAnswer(QMessageBox::Ok);
        }
        DrawTwoSiteLines(*window);
        // Both lines reached the shapefile and none wait uncommitted, though the project file
        // still holds the other program's bytes.
        QCOMPARE(PolylineRecords(document.BundlePaths().lines), 2);
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(ReadAll(document.ProjectFilePath()), theirs);
        QVERIFY2(window->windowTitle().startsWith(QLatin1Char('*')), qPrintable(window->windowTitle()));
    }
};

KORVANE_TEST(LeavingProjectTest)

} // namespace korvane::test

#include "LeavingProjectTest.moc"
