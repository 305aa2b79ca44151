/*
 * Runs the self-test dialog against a shell script that acts as the self-test child, and checks
 * what the table, summary label, progress bar and failure pane show. The script reads a folder
 * from its second argument and a bundle name from its fourth. From the name it picks one outcome:
 * it passes, fails at event 4, reports a pass but exits 1, kills itself with SEGV, sleeps past the
 * timeout, or exits 0 without writing a report. The main test runs all six bundles in one click.
 * It then reruns single rows through the selection button to read each failure text, and last
 * points the dialog at a program that does not exist.
 */
#include "TestFiles.h"
#include "sessions/SelfTestDialog.h"
#include "sessions/SessionBundle.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Stands in for the program in self-test mode; what it does depends on the
// bundle it is asked to run.
const char kChild[] = R"SH(#!/bin/sh
dir="$2"; name="$4"
report() { printf '{"results":[{"sessionName":"%s","bundleRoot":"%s","pass":%s,"failureReason":"%s","firstFailingEventIndex":%s}]}' "$name" "$dir/$name" "$1" "$2" "$3" > "$dir/self-test-report.json"; }
case "$name" in
  pass*) report true "" -1; exit 0 ;;
  fail*) report false "State diff at evt-4" 4; exit 1 ;;
  liar*) report true "" -1; exit 1 ;;
  crash*) kill -SEGV $$ ;;
  hang*) sleep 30 ;;
  *) exit 0 ;;
esac
)SH";

// Builds only what the dialog needs to list a bundle: its folders and a manifest whose version
// appears in column 2. No events file is written, so the outcome depends only on the child script.
void MakeBundle(const QString& dir, const QString& name)
{
    const SessionBundlePaths paths(dir + QLatin1Char('/') + name);
    paths.EnsureDirectories();
    SessionManifest manifest;
    manifest.appVersion = QStringLiteral("5.60.0");
    manifest.os = QStringLiteral("linux");
    manifest.recordedAt = QStringLiteral("2026-12-12T10:00:00.000Z");
    WriteSessionManifest(paths.ManifestFile(), manifest);
}

} // namespace

class SelfTestDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty folder gives no rows, and both run buttons stay disabled because there is nothing
    // to run.
    void emptyFolderListsNothing()
    {
        QTemporaryDir temp;
        SelfTestDialog dialog;
        dialog.SetSessionsDir(MakeTempDir(temp));
        dialog.show();
        QCOMPARE(dialog.findChild<QTableWidget*>("self-test.sessions-table")->rowCount(), 0);
        QCOMPARE(dialog.findChild<QLabel*>("self-test.summary")->text(), QStringLiteral("0 session(s) discovered."));
        QVERIFY(!dialog.findChild<QPushButton*>("self-test.run-all")->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>("self-test.run-selected")->isEnabled());
    }

    void childOutcomesBecomeRows()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        const QString program = dir + QStringLiteral("/child.sh");
        QVERIFY(WriteBytes(program, kChild));
        // The dialog launches the script directly as its program, so the owner execute bit is
        // required.
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner));
        // The names are already in alphabetical order, and the verdict list checked below expects
        // the rows in this same order.
        const QStringList names{"crash.kvsession", "fail.kvsession", "hang.kvsession", "liar.kvsession",
                                "pass.kvsession", "silent.kvsession"};
        for (const QString& name : names)
            MakeBundle(dir, name);
        // This 800x600 shot is stored as event 4's screenshot of the fail bundle, which is the
        // event the script reports. The pane later shows it at half size.
        QImage shot(800, 600, QImage::Format_RGB32);
        shot.fill(Qt::red);
        QVERIFY(shot.save(SessionBundlePaths(dir + QStringLiteral("/fail.kvsession")).ScreenshotFile(4)));
        // A report from an earlier run saying PASS must not count for "silent".
        QVERIFY(WriteBytes(dir + QStringLiteral("/self-test-report.json"), R"({"results":[{"pass":true}]})"));

        SelfTestDialog dialog;
        dialog.SetProgram(program);
        // The second value is the one the timeout text reports: 1500 ms shows as "1.5s". The hang
        // bundle's 30 s sleep therefore always hits it.
        dialog.SetTimeouts(10000, 1500);
        dialog.SetSessionsDir(dir);
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>("self-test.sessions-table");
        QCOMPARE(table->rowCount(), names.size());
        // Before any run, column 3 holds the placeholder verdict and column 2 the manifest
        // version.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Not yet run"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("5.60.0"));
        // The verdicts are read straight after the click with no waiting, so a run-all click must
        // finish every bundle before it returns.
        QTest::mouseClick(dialog.findChild<QPushButton*>("self-test.run-all"), Qt::LeftButton);

        QStringList verdicts;
        for (int row = 0; row < table->rowCount(); ++row)
            verdicts << table->item(row, 3)->text();
        // Only "pass" both exits 0 and writes a passing report. "liar" shows that a non-zero exit
        // fails a row even when its report says pass. "silent" shows that the stale report written
        // above is not accepted.
        QCOMPARE(verdicts, (QStringList{"FAIL", "FAIL", "FAIL", "FAIL", "PASS", "FAIL"}));
        // A passing verdict cell gets a light green background.
        QCOMPARE(table->item(4, 3)->background().color(), QColor(220, 250, 220));
        QCOMPARE(dialog.findChild<QLabel*>("self-test.summary")->text(), QStringLiteral("1 passed, 5 failed."));
        // The progress bar ends at the number of bundles run, here 6.
        QCOMPARE(dialog.findChild<QProgressBar*>("self-test.progress")->value(), 6);
        // The pane shows the first failure in run order: the crash.
        QVERIFY(dialog.findChild<QSplitter*>("self-test.fail-splitter")->isVisibleTo(&dialog));
        const QString diff = dialog.findChild<QTextEdit*>("self-test.diff-text")->toPlainText();
        QVERIFY2(diff.contains(QStringLiteral("Self-test subprocess crashed")), qPrintable(diff));
        // The crash text carries no event index, because the child died before writing any report.
        QVERIFY(!diff.contains(QStringLiteral("Event index")));

        // Each failure on its own: run the rows one at a time.
        const auto runRow = [&](int row) {
            // Clearing first makes the selected row the only one run.
            table->clearSelection();
            table->selectRow(row);
            QTest::mouseClick(dialog.findChild<QPushButton*>("self-test.run-selected"), Qt::LeftButton);
            return dialog.findChild<QTextEdit*>("self-test.diff-text")->toPlainText();
        };
        const QString failed = runRow(1);
        // The index comes from the fail bundle's report, which names event 4.
        QVERIFY(failed.contains(QStringLiteral("Event index: 4\n")));
        QVERIFY(!dialog.findChild<QLabel*>("self-test.recorded-shot")->pixmap().isNull());
        // The recorded 800x600 screenshot is shown scaled to 400x300.
        QCOMPARE(dialog.findChild<QLabel*>("self-test.recorded-shot")->pixmap().size(), QSize(400, 300));
        QVERIFY(runRow(2).contains(QStringLiteral("Subprocess timed out after 1.5s")));
        // This is "liar": its report says pass, but exit code 1 still fails it.
        QVERIFY(runRow(3).contains(QStringLiteral("exited with code 1")));
        // This is "silent": it exits 0 but writes no report, so reading the report fails with the
        // open error.
        QVERIFY(runRow(5).contains(QStringLiteral("Could not read subprocess report: Cannot open '")));

        // With a missing program, even the pass row fails, at launch rather than at the verdict.
        dialog.SetProgram(dir + QStringLiteral("/no-such-program"));
        QVERIFY(runRow(4).contains(QStringLiteral("Could not launch self-test subprocess: ")));
    }
};

KORVANE_TEST(SelfTestDialogTest)

#include "SelfTestDialogTest.moc"
