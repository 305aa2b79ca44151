/*
 * Checks WindowPrompts through the UserPrompts interface the dialogs use. Queued answers and paths
 * are used in order by Question, OpenFile and SaveFile, and each prompt is logged in Asked() as
 * "title: text", or as "title: directory" for pickers. With the automated-run flag set, each
 * prompt shown returns a negative, empty or invalid result straight away and is still logged.
 */
#include "core/logging/LogFiles.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "support/TestRegistry.h"

#include <QDialog>
#include <QtTest>

using namespace korvane;

// The window's prompts serve the dialogs too: queued answers reach them, and
// unattended runs never wait on a box, picker or sub-dialog.
class WindowPromptsTest : public QObject
{
    Q_OBJECT

private slots:
    // Clears the automated-run flag after every test, so the unattended setting cannot leak into
    // tests that run later.
    void cleanup() { logging::SetAutomatedRun(false); }

    void queuedAnswersReachTheDialogsSeam()
    {
        WindowPrompts window(nullptr);
        // Calls go through the base-class reference, so the test covers the path dialogs take
        // rather than WindowPrompts' own methods.
        UserPrompts& prompts = window;
        window.QueueAnswer(QMessageBox::Yes);
        window.QueuePaths({"/data/site.kvp"});
        // The second, empty path list is what the SaveFile call below receives, so it returns an
        // empty string, as a cancelled picker would.
        window.QueuePaths({});
        QVERIFY(prompts.Question(nullptr, "Delete Layer", "Delete layer 7?"));
        QCOMPARE(prompts.OpenFile(nullptr, "Open Project", "/data", "*.kvp"), QString("/data/site.kvp"));
        QCOMPARE(prompts.SaveFile(nullptr, "Export", "/data/out.csv", "*.csv"), QString());
        QCOMPARE(window.Asked(),
                 (QStringList{"Delete Layer: Delete layer 7?", "Open Project: /data", "Export: /data/out.csv"}));
    }

    void unattendedRunsAnswerWithoutWaiting()
    {
        logging::SetAutomatedRun(true);
        WindowPrompts window(nullptr);
        UserPrompts& prompts = window;
        prompts.Warning(nullptr, "Save failed", "disk full");
        QVERIFY(!prompts.Question(nullptr, "Overwrite", "Replace the file?"));
        QVERIFY(prompts.ExistingFolder(nullptr, "Folder", "/tmp").isEmpty());
        QVERIFY(!prompts.Color(nullptr, Qt::red, "Layer colour").isValid());
        QDialog dialog;
        dialog.setWindowTitle("Add Layer");
        QCOMPARE(prompts.Exec(dialog), int(QDialog::Rejected));
        // Five calls above give five entries, so unattended prompts are still recorded even though
        // none of them waits.
        QCOMPARE(window.Asked().size(), 5);
    }
};

KORVANE_TEST(WindowPromptsTest)
#include "WindowPromptsTest.moc"
