#include "WindowFixture.h"

#include "core/PendingEdits.h"
#include "core/logging/LogFiles.h"
#include "editing/EditedAttribsInspector.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

QVariant StoredBudget()
{
    return QSettings().value(QStringLiteral("rendering/splatBudget"));
}

// A window built over these stored settings and nothing else.
std::unique_ptr<MainWindow> WindowWith(const QVariantMap& stored)
{
    QSettings settings;
    settings.clear();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return std::make_unique<MainWindow>();
}

// A session log that ends without the marker of a normal end.
void WriteUnfinishedLog(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[I] started\n");
}

qsizetype CrashOffers(MainWindow& window)
{
    return window.findChildren<QMessageBox*>(QStringLiteral("dialog.report-after-crash")).size();
}

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    // Stored snap settings reach the panel as far as they are valid: only
    // the low 8 bits of the mode count, above 2 is 3D; the radius is clamped
    // and the clamped value stored back.
    void storedSnapSettingsOutsideTheirRangeFallBackToValidOnes_data()
    {
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("radius");
        QTest::addColumn<int>("panelMode");
        QTest::addColumn<int>("panelRadius");
        QTest::addColumn<QString>("checked");
        QTest::newRow("absent") << QVariant() << QVariant() << 1 << 12 << "snap.3d";
        QTest::newRow("2D, 20 px") << QVariant(0) << QVariant(20) << 0 << 20 << "snap.2d";
        QTest::newRow("mode 7, radius 100") << QVariant(7) << QVariant(100) << 1 << 64 << "snap.3d";
        QTest::newRow("mode 256, radius 1") << QVariant(256) << QVariant(1) << 0 << 4 << "snap.2d";
        QTest::newRow("mode 258") << QVariant(258) << QVariant() << 2 << 12 << "snap.plane";
        QTest::newRow("text") << QVariant(QStringLiteral("plane")) << QVariant(QStringLiteral("wide")) << 1 << 12
                              << "snap.3d";
    }
    void storedSnapSettingsOutsideTheirRangeFallBackToValidOnes()
    {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, radius);
        QFETCH(int, panelMode);
        QFETCH(int, panelRadius);
        QFETCH(QString, checked);
        QVariantMap stored;
        if (mode.isValid())
            stored.insert(QStringLiteral("snap/mode"), mode);
        if (radius.isValid())
            stored.insert(QStringLiteral("snap/radiusPx"), radius);
        const auto window = WindowWith(stored);
        auto* panel = window->findChild<ControlPanel*>();
        QCOMPARE(panel->SnapMode(), panelMode);
        QCOMPARE(panel->GetSnapRadiusPx(), panelRadius);
        QVERIFY(Find(window.get(), checked.toLatin1().constData())->isChecked());
        QCOMPARE(Find<QSlider>(window.get(), "statusbar.snap-radius")->value(), panelRadius);
        // The panel reports a mode only when it differs from its own start
        // mode (3D), like the radius below.
        if (panelMode != 1)
            QCOMPARE(QSettings().value(QStringLiteral("snap/mode")).toInt(), panelMode);
        if (panelRadius != 12)
            QCOMPARE(QSettings().value(QStringLiteral("snap/radiusPx")).toInt(), panelRadius);
    }

    void splatBudgetIsAskedInMillions()
    {
        const auto window = MakeWindow();
        WindowPrompts& prompts = window->Prompts();
        QAction* command = Find(window.get(), "settings.splat-budget");

        // The default preset again: nothing stored, nothing logged.
        prompts.QueueNumber(3.0);
        command->trigger();
        QCOMPARE(prompts.LastNumberQuestion()->value, 3.0);
        QCOMPARE(prompts.LastNumberQuestion()->objectName, QStringLiteral("dialog.splat-budget"));
        QVERIFY(!StoredBudget().isValid());

        QTest::ignoreMessage(QtInfoMsg, "Splat budget set to 2500000 splats.");
        prompts.QueueNumber(2.5);
        command->trigger();
        QCOMPARE(StoredBudget().toULongLong(), 2500000ULL);

        // Shown with one decimal; accepting the shown value stores it.
        QSettings().setValue(QStringLiteral("rendering/splatBudget"), 1234567);
        prompts.QueueNumber(1.2);
        QTest::ignoreMessage(QtInfoMsg, "Splat budget set to 1200000 splats.");
        command->trigger();
        QCOMPARE(prompts.LastNumberQuestion()->value, 1.2);
        QCOMPARE(StoredBudget().toULongLong(), 1200000ULL);

        // Cancel changes nothing; a mistyped stored budget presets the default.
        QSettings().setValue(QStringLiteral("rendering/splatBudget"), QStringLiteral("lots"));
        prompts.QueueNumber(std::nullopt);
        command->trigger();
        QCOMPARE(prompts.LastNumberQuestion()->value, 3.0);
        QCOMPARE(StoredBudget().toString(), QStringLiteral("lots"));
    }

    // The inspector names pending records by position; a position outside
    // the list, negative included, changes nothing.
    void inspectorEditsReachPendingRecordsInRange()
    {
        const auto window = MakeWindow();
        PendingEdits& pending = window->PendingDrawings();
        pending.polylines.resize(2);
        pending.polygons.resize(1);
        auto* inspector = window->findChild<EditedAttribsInspector*>();

        emit inspector->PolylineAttribsEdited(1, {QStringLiteral("A7"), QStringLiteral("asphalt")});
        emit inspector->PolygonAttribsEdited(0, {QStringLiteral("roof")});
        QCOMPARE(pending.polylines[1].attributes, (std::vector<QString>{"A7", "asphalt"}));
        QVERIFY(pending.polylines[0].attributes.empty());
        QCOMPARE(pending.polygons[0].attributes, (std::vector<QString>{"roof"}));

        for (int index : {-1, 2, 1000}) {
            emit inspector->PolylineAttribsEdited(index, {QStringLiteral("x")});
            emit inspector->PolygonAttribsEdited(index, {QStringLiteral("x")});
        }
        QCOMPARE(pending.polylines[1].attributes, (std::vector<QString>{"A7", "asphalt"}));
        QVERIFY(pending.polylines[0].attributes.empty());
        QCOMPARE(pending.polygons[0].attributes, (std::vector<QString>{"roof"}));
    }

    // A crashed session is offered for a report once, over any number of
    // starts; a clean one, or an automated run, is never offered.
    void crashOfferComesOncePerCrashedSession()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString crashed = folder + QStringLiteral("/session-1.log");
        const QString clean = folder + QStringLiteral("/session-2.log");
        WriteUnfinishedLog(crashed);
        QFile cleanFile(clean);
        QVERIFY(cleanFile.open(QIODevice::WriteOnly));
        cleanFile.write(("[I] started\n[I] " + logging::SessionEndedMarker() + "\n").toUtf8());
        cleanFile.close();

        const auto window = MakeWindow();
        logging::SetSessionLogPaths(folder, folder + QStringLiteral("/now.log"), clean);
        window->OfferReportAfterCrash();
        QCOMPARE(CrashOffers(*window), 0);

        logging::SetSessionLogPaths(folder, folder + QStringLiteral("/now.log"), crashed);
        logging::SetAutomatedRun(true);
        window->OfferReportAfterCrash();
        logging::SetAutomatedRun(false);
        QCOMPARE(CrashOffers(*window), 0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("previous session did not end normally"));
        window->OfferReportAfterCrash();
        QCOMPARE(CrashOffers(*window), 1);
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("dialog.report-after-crash"));
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("Korvane closed unexpectedly"));
        QVERIFY(box->findChild<QPushButton*>(QStringLiteral("report-after-crash.report")));
        QCOMPARE(QSettings().value(QStringLiteral("issues/offeredForSession")).toString(),
                 QStringLiteral("session-1.log"));

        // The next start (same settings) does not offer it again.
        box->findChild<QPushButton*>(QStringLiteral("report-after-crash.dismiss"))->click();
        QTRY_COMPARE(CrashOffers(*window), 0);
        MainWindow second;
        second.OfferReportAfterCrash();
        QCOMPARE(CrashOffers(second), 0);
        logging::SetSessionLogPaths(QString(), QString(), QString());
    }

    // Behind another modal window (a New Project dialog at start-up) the
    // offer could not be answered: it waits until that window has gone.
    void crashOfferWaitsForOtherModalWindows()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString crashed = folder + QStringLiteral("/session-1.log");
        WriteUnfinishedLog(crashed);
        const auto window = MakeWindow();
        logging::SetSessionLogPaths(folder, folder + QStringLiteral("/now.log"), crashed);
        QDialog other(window.get());
        other.setModal(true);
        other.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &other);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("previous session did not end normally"));
        window->OfferReportAfterCrash();
        QCOMPARE(CrashOffers(*window), 0);
        other.close();
        QTRY_COMPARE(CrashOffers(*window), 1);
        logging::SetSessionLogPaths(QString(), QString(), QString());
    }

    // The newest earlier session log may be that of a copy still running,
    // which has not written its end yet: nothing is offered while it runs.
    // Once it is gone without its end, it was a crash after all.
    void noCrashOfferWhileAnotherKorvaneRuns()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString unfinished = folder + QStringLiteral("/session-20260101-080000-1.log");
        WriteUnfinishedLog(unfinished);
        QLockFile running(unfinished + QStringLiteral(".lock"));
        QVERIFY(running.tryLock(0));
        const auto window = MakeWindow();
        logging::SetSessionLogPaths(folder, folder + QStringLiteral("/session-20260101-090000-2.log"), unfinished);
        window->OfferReportAfterCrash();
        QCOMPARE(CrashOffers(*window), 0);
        QVERIFY(QSettings().value(QStringLiteral("issues/offeredForSession")).toString().isEmpty());

        running.unlock();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("previous session did not end normally"));
        window->OfferReportAfterCrash();
        QCOMPARE(CrashOffers(*window), 1);
        logging::SetSessionLogPaths(QString(), QString(), QString());
    }

    void titleNamesTheProjectAndItsUnsavedChanges()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 5.60.0"));
        auto* project = window->findChild<ProjectDocument*>();
        LayerTable catalog;
        catalog.Add({QStringLiteral("Curb"), 2, 110, QColor(Qt::red)});
        QVERIFY(project->Create(QStringLiteral("site"), MakeTempDir(dir), catalog, QString(), {}) ==
                ProjectDocument::CreateResult::Created);
        window->UpdateWindowTitle();
        QCOMPARE(window->windowTitle(), QStringLiteral("site - Korvane 5.60.0"));
        project->SetClassVisible(2, false);
        QVERIFY(project->IsDirty());
        QCOMPARE(window->windowTitle(), QStringLiteral("*site - Korvane 5.60.0"));
    }
};

KORVANE_TEST(CommandsTest)

#include "CommandsTest.moc"
