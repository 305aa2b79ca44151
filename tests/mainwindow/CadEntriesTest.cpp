/*
 * Checks how a CAD drawing added to a project is converted in the background into a cached line
 * file next to it and then shown as a loaded cloud. CadBench ties a ProjectDocument, FileLoading,
 * ProjectCommands and CadEntries together and routes file loading to CadEntries::Load. Each test
 * adds a drawing, polls IsConverting until it settles, and then checks load errors, loaded clouds,
 * framing calls and which cache files remain on disk. The converter's behaviour is chosen through
 * the FAKE_CAD_CONVERT_MODE environment variable, and queued prompt answers reply to any message
 * box that is raised.
 */
#include "support/TestRegistry.h"

#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/CadEntries.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/Kvlines.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// A project whose file loading hands drawings to the CAD loader; no viewer.
// The stand-in korvane-cad-convert beside the test copies its input, so a
// "drawing" written as exchange-file bytes converts into that cache.
struct CadBench {
    // Declared first, so it is destroyed last; it holds the project, every drawing and every
    // cache, and all of them go when the bench is destroyed.
    QTemporaryDir dir;
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    // The prompts have no parent widget. Tests queue answers on them and read what was asked
    // through Asked and AskedIcons.
    WindowPrompts prompts{nullptr};
    // Members are built in declaration order and each takes those above it, so moving one up would
    // hand it an object that is not yet constructed.
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};
    std::vector<BoundingBox> framed;
    // Records each box CadEntries asks to frame, so tests can count how often the camera would
    // have moved.
    CadEntries cad{document, clouds, files, [this](const BoundingBox& box) { framed.push_back(box); }};

    CadBench()
    {
        // Every file that FileLoading hands to a kind loader reaches cad.Load with its entry id,
        // path and suffix, and Load's result goes back to FileLoading.
        files.AddKindLoader([this](const std::string& id, const QString& path, const QString& suffix) {
            return cad.Load(id, path, suffix);
        });
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 7, 1, QColor(255, 200, 0)});
        // Without a project no test can run, so a failure here aborts the whole run.
        if (!commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                 DefaultAttributeSchema()))
            qFatal("the project could not be created");
    }
    // UnloadAll runs while files, cad, clouds and document still exist; only after it do the
    // members go in reverse order.
    ~CadBench() { files.UnloadAll(); }

    // With withLine false the file gets a style but no polyline, which is the drawing from which
    // not one polyline is read.
    QString Drawing(const QString& name, bool withLine = true)
    {
        LineGeometry geometry;
        geometry.m_Styles.push_back(LineStyle{"WALLS", 0xFFFF0000u});
        LinePolyline line;
        // These are x,y,z triples for three points, (10,20,1), (30,25,2) and (40,60,3). So x runs
        // from 10 to 40 and y from 20 to 60, which is where bounds[0] == 10 and bounds[4] == 60
        // come from.
        line.m_Coords = {10.0, 20.0, 1.0, 30.0, 25.0, 2.0, 40.0, 60.0, 3.0};
        if (withLine)
            geometry.m_Polylines.push_back(line);
        const QString path = dir.filePath(name);
        if (!WriteKvlines(path.toStdString(), geometry))
            qFatal("the drawing fixture could not be written");
        return path;
    }

    std::string Add(const QString& path)
    {
        const std::vector<std::string> ids = files.AddFiles({path});
        // An empty id when nothing was added, so later lookups find no cloud and the checks fail
        // instead of crashing.
        return ids.empty() ? std::string() : ids.front();
    }

    // value() gives an empty string when no error is stored for the id, so isEmpty() means the
    // load succeeded.
    QString Error(const std::string& id) const { return files.LoadErrors().value(QString::fromStdString(id)); }

    bool WaitUntilSettled(const std::string& id)
    {
        // qWaitFor processes events while it polls, so the conversion's queued signals are
        // delivered. It gives false after 30 s.
        return QTest::qWaitFor([&] { return !cad.IsConverting(id); }, 30000);
    }
};

} // namespace

class CadEntriesTest : public QObject
{
    Q_OBJECT

private slots:
    void aDrawingIsConvertedOnceAndShown_data()
    {
        QTest::addColumn<QString>("name");
        // The two rows differ in suffix and in letter case, and both must go through conversion.
        QTest::newRow("dxf") << "plan.dxf";
        QTest::newRow("dwg") << "PLAN.DWG";
    }
    void aDrawingIsConvertedOnceAndShown()
    {
        QFETCH(QString, name);
        CadBench bench;
        const QString drawing = bench.Drawing(name);
        const std::string id = bench.Add(drawing);
        // Add returns while the conversion is still running, so the checks below need the wait.
        QVERIFY(bench.cad.IsConverting(id));
        QVERIFY(bench.WaitUntilSettled(id));
        QVERIFY2(bench.Error(id).isEmpty(), qPrintable(bench.Error(id)));
        LoadedCloud* cloud = FindLoadedCloud(bench.clouds, id);
        QVERIFY(cloud);
        QCOMPARE(cloud->geometry->m_Polylines.size(), std::size_t(1));
        QCOMPARE(cloud->bounds[0], 10.0);
        QCOMPARE(cloud->bounds[4], 60.0);
        // The first successful load frames the camera exactly once.
        QCOMPARE(bench.framed.size(), std::size_t(1));
        const QString cache = drawing + QStringLiteral(".kvlines");
        QVERIFY(QFileInfo::exists(cache));
        // The cache is written under a temporary .partial name first, and that name must be gone
        // once the cache is in place.
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral(".partial")));
        QVERIFY(bench.files.FileProgress().isEmpty());

        // A fresh cache is read at once, without the converter.
        bench.files.LoadCloudEntry(id, drawing);
        QVERIFY(!bench.cad.IsConverting(id));
        QCOMPARE(std::count_if(bench.clouds.begin(), bench.clouds.end(), [&](const auto& c) { return c->id == id; }),
                 1);
    }

    void failingAndHangingConvertersLeaveNoCache_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fail") << QByteArray("fail") << "exit code 3";
        QTest::newRow("hang") << QByteArray("hang") << "did not finish within 3 s";
    }
    void failingAndHangingConvertersLeaveNoCache()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, reason);
        CadBench bench;
        // A stand-in that only fails gets time to start under the sanitizer.
        bench.cad.SetConverterTimeoutMs(mode == "hang" ? 3000 : 60000);
        const QString drawing = bench.Drawing(QStringLiteral("plan.dxf"));
        // A stale cache from an older drawing goes too.
        QVERIFY(QFile::copy(drawing, drawing + QStringLiteral(".kvlines")));
        QFile cacheFile(drawing + QStringLiteral(".kvlines"));
        QVERIFY(cacheFile.open(QIODevice::ReadWrite));
        // Setting the cache back one day makes it older than the drawing written just now, so it
        // counts as stale and is converted again.
        QVERIFY(cacheFile.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        cacheFile.close();
        qputenv("FAKE_CAD_CONVERT_MODE", mode);
        // Answers the box that reports the failure, so the test never blocks on it.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::string id = bench.Add(drawing);
        const bool settled = bench.WaitUntilSettled(id);
        // Unset before any check, so a failing QVERIFY cannot leave the mode set for later tests.
        qunsetenv("FAKE_CAD_CONVERT_MODE");
        QVERIFY(settled);
        const QString error = bench.Error(id);
        // The error starts with a fixed heading and the file name, and the reason follows later in
        // the same text.
        QVERIFY2(error.startsWith(QStringLiteral("Failed to convert CAD file:\nplan.dxf")),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!QFileInfo::exists(drawing + QStringLiteral(".kvlines")));
        QVERIFY(!QFileInfo::exists(drawing + QStringLiteral(".kvlines.partial")));
        QVERIFY(!FindLoadedCloud(bench.clouds, id));
    }

    // The tool converts a damaged drawing as far as it can and only warns:
    // the window says that entities may be missing, or, when not one
    // polyline came through, fails the load without moving the camera.
    // Either way no cache is kept, so the next load says it again.
    void aDrawingReadWithErrorsIsNeverShownSilently_data()
    {
        QTest::addColumn<bool>("withLine");
        QTest::newRow("some lines read") << true;
        QTest::newRow("no line read") << false;
    }
    void aDrawingReadWithErrorsIsNeverShownSilently()
    {
        QFETCH(bool, withLine);
        CadBench bench;
        const QString drawing = bench.Drawing(QStringLiteral("plan.dxf"), withLine);
        qputenv("FAKE_CAD_CONVERT_MODE", "warn");
        // Answers the single box that is counted and inspected below.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::string id = bench.Add(drawing);
        const bool settled = bench.WaitUntilSettled(id);
        qunsetenv("FAKE_CAD_CONVERT_MODE");
        QVERIFY(settled);
        QCOMPARE(bench.prompts.Asked().size(), 1);
        const QString asked = bench.prompts.Asked().front();
        // What is wrong and what to do, not the tool's own words.
        QVERIFY2(asked.contains(QStringLiteral("plan.dxf"))
                     && asked.contains(QStringLiteral("The file is damaged or cut short. Open it in the CAD program"))
                     && !asked.contains(QStringLiteral("libredwg")),
                 qPrintable(asked));
        // A drawing read with errors is never cached, whether or not a polyline came through.
        QVERIFY(!QFileInfo::exists(drawing + QStringLiteral(".kvlines")));
        if (withLine) {
            QVERIFY2(asked.startsWith(QStringLiteral("CAD Drawing Incomplete: plan.dxf was read with errors: some of "
                                                     "its entities may be missing.")),
                     qPrintable(asked));
            QCOMPARE(bench.prompts.AskedIcons().front(), QMessageBox::Warning);
            // With some lines read, the load counts as successful: there is no error, the cloud is
            // shown and it is framed once.
            QVERIFY2(bench.Error(id).isEmpty(), qPrintable(bench.Error(id)));
            QVERIFY(FindLoadedCloud(bench.clouds, id));
            QCOMPARE(bench.framed.size(), std::size_t(1));
        } else {
            // With no line read, the warning becomes a load error, and nothing is loaded or
            // framed.
            const QString error = bench.Error(id);
            QVERIFY2(error.startsWith(QStringLiteral("Failed to convert CAD file:\nplan.dxf\n\nNo polyline could be "
                                                     "read from the drawing. The file is damaged or cut short.")),
                     qPrintable(error));
            QVERIFY(!FindLoadedCloud(bench.clouds, id));
            QVERIFY(bench.framed.empty());
        }
    }

    // The cache is written after the drawing, so it counts as fresh and is read without
    // conversion. Its unreadable contents must be reported as a read error while the file itself
    // is left in place.
    void aCorruptFreshCacheIsReportedAndKept()
    {
        CadBench bench;
        const QString drawing = bench.Drawing(QStringLiteral("plan.dxf"));
        QFile cache(drawing + QStringLiteral(".kvlines"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write("KVLINES1 but nothing after");
        cache.close();
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::string id = bench.Add(drawing);
        // A fresh cache means no conversion starts, so the error is already recorded when Add
        // returns.
        QVERIFY(!bench.cad.IsConverting(id));
        QVERIFY2(bench.Error(id).startsWith(QStringLiteral("Failed to read converted CAD cache:\n")
                                            + cache.fileName()),
                 qPrintable(bench.Error(id)));
        QVERIFY(cache.exists());
    }

    void removingTheFileStopsItsConversion()
    {
        CadBench bench;
        const QString drawing = bench.Drawing(QStringLiteral("plan.dxf"));
        qputenv("FAKE_CAD_CONVERT_MODE", "hang");
        const std::string id = bench.Add(drawing);
        // With the converter hanging, the conversion is still running when the project closes.
        QVERIFY(bench.cad.IsConverting(id));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(bench.commands.CloseProject());
        qunsetenv("FAKE_CAD_CONVERT_MODE");
        QVERIFY(!bench.cad.IsConverting(id));
        // Closing in well under 10 s shows that the hanging converter is stopped, not waited for.
        QVERIFY(elapsed.elapsed() < 10000);
        QVERIFY(!QFileInfo::exists(drawing + QStringLiteral(".kvlines")));
        QTest::qWait(100); // a finished signal still queued must change nothing
        // Stopping because of a close records no load error.
        QVERIFY(bench.files.LoadErrors().isEmpty());
    }

    // A drawing that takes too long is stopped from the progress window: no
    // cache is left, no box asks anything, and the row says what happened.
    void cancelStopsAHangingConversion()
    {
        CadBench bench;
        const QString drawing = bench.Drawing(QStringLiteral("plan.dxf"));
        const QString other = bench.Drawing(QStringLiteral("site.dwg"));
        qputenv("FAKE_CAD_CONVERT_MODE", "hang");
        const std::string id = bench.Add(drawing);
        // Both drawings convert at the same time and are listed in one shared progress window.
        const std::string otherId = bench.Add(other);
        QVERIFY(bench.cad.IsConverting(id) && bench.cad.IsConverting(otherId));
        QProgressDialog* progress = bench.cad.ProgressWindow();
        QVERIFY(progress);
        QCOMPARE(progress->objectName(), QStringLiteral("dialog.cad-convert"));
        QVERIFY(progress->isVisible());
        // The window is not modal, so the main window stays usable during long conversions.
        QVERIFY(!progress->isModal());
        QVERIFY2(progress->labelText().contains(QStringLiteral("plan.dxf"))
                     && progress->labelText().contains(QStringLiteral("site.dwg")),
                 qPrintable(progress->labelText()));
        auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("dialog.cad-convert.cancel"));
        QVERIFY(cancel);
        QElapsedTimer elapsed;
        elapsed.start();
        // A single click stops every running conversion, not only the first.
        cancel->click();
        qunsetenv("FAKE_CAD_CONVERT_MODE");
        QVERIFY(elapsed.elapsed() < 10000);
        QVERIFY(!bench.cad.IsConverting(id) && !bench.cad.IsConverting(otherId));
        // The window may close only after queued events run, so the test polls for it.
        QVERIFY(QTest::qWaitFor([&] { return !bench.cad.ProgressWindow(); }));
        for (const QString& path : {drawing, other}) {
            QVERIFY(!QFileInfo::exists(path + QStringLiteral(".kvlines")));
            QVERIFY(!QFileInfo::exists(path + QStringLiteral(".kvlines.partial")));
        }
        QVERIFY2(bench.Error(id).contains(QStringLiteral("The conversion of plan.dxf was cancelled")),
                 qPrintable(bench.Error(id)));
        QVERIFY(bench.files.FileProgress().isEmpty());
        // A cancel is reported only in the file's row; no message box is raised.
        QVERIFY(bench.prompts.Asked().isEmpty());
        QVERIFY(!FindLoadedCloud(bench.clouds, id));

        // A later conversion runs normally and closes its window when done.
        QVERIFY(QFile::remove(drawing));
        QVERIFY(QFile::copy(other, drawing));
        bench.files.UnloadAll();
        // Load is called directly, and true means the conversion was accepted.
        QVERIFY(bench.cad.Load(id, drawing, QStringLiteral("dxf")));
        QVERIFY(bench.cad.ProgressWindow());
        QVERIFY(bench.WaitUntilSettled(id));
        QVERIFY(FindLoadedCloud(bench.clouds, id));
        QVERIFY(QTest::qWaitFor([&] { return !bench.cad.ProgressWindow(); }));
    }
};

KORVANE_TEST(CadEntriesTest)

} // namespace korvane::test

#include "CadEntriesTest.moc"
