/*
 * Tests splat loading and control-point markers against a project created in a temporary folder.
 * The loading, command, splat and control-point parts are wired together without a viewer. Each
 * test builds its own Bench, and the texts the parts report through their callbacks are collected
 * in its toasts list. Splat tests write the generated .splat fixture and wait on SplatsLoaded or
 * on the loading state, because loading finishes after LoadSplats returns. Control-point tests
 * write small text files and read the markers back after RefreshGcpMarkers.
 */
#include "support/TestRegistry.h"
#include "SplatFixture.h"
#include "converter/OctreeFreshness.h"
#include "importers/SplatTransformFile.h"

#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/ControlPoints.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/SplatEntries.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>


namespace korvane::test {

namespace {

// A project with the splat and control-point parts over it; no viewer.
struct Bench {
    // Holds the project and every fixture; QTemporaryDir removes it when the Bench is destroyed.
    QTemporaryDir dir;
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    // Given a null pointer here; tests queue answers for any message box it would show.
    WindowPrompts prompts{nullptr};
    // Members are built in declaration order, and each takes members declared above it. Moving one
    // above its arguments would hand it objects not yet built.
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};
    QStringList toasts;
    // Both text callbacks append to toasts, so a test sees every message either one reports in a
    // single list.
    SplatEntries splats{document, clouds, files, prompts,
                        {[this](const QString& t) { toasts << t; }, [this](const QString& t) { toasts << t; }, {}}};
    ControlPoints gcps{document, files,
                       {[this](const QString& t) { toasts << t; }, [this](const QString& t) { toasts << t; }, {}, {}}};

    // A Bench given an empty catalogue gets the single Lines layer. Failing to create the project
    // stops the whole run through qFatal.
    explicit Bench(LayerTable catalog = {})
    {
        if (catalog.IsEmpty())
            catalog.Add(LayerDefinition{QStringLiteral("Lines"), 2, 1, QColor(255, 0, 0)});
        if (!commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                 DefaultAttributeSchema()))
            qFatal("the project could not be created");
    }
    // Unloads every file while the parts it was loaded through still exist, since members are
    // destroyed only after this body runs.
    ~Bench() { files.UnloadAll(); }

    // Each splat takes 32 bytes, so 5000 splats make a 160000-byte file.
    QString SplatFile(const QString& name, int count)
    {
        const QString path = dir.filePath(name);
        if (!WriteSplatFixture(path, count))
            qFatal("the splat fixture could not be written");
        return path;
    }

    // A short write fails the same way as a file that cannot be opened.
    QString TextFile(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("the text fixture could not be written");
        return path;
    }
};

} // namespace

class SplatAndControlPointsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so the splat budget one test sets does not reach the next.
    void init() { QSettings().clear(); }

    // With a budget of 1000 and 5000 splats written, the signal's second argument must equal the
    // budget. Its third argument must stay above 4000.
    void splatsAreKeptWithinTheBudget()
    {
        Bench bench;
        QSettings().setValue(QStringLiteral("rendering/splatBudget"), 1000);
        const QString source = bench.SplatFile(QStringLiteral("scan.splat"), 5000);
        const QString folder = bench.dir.filePath(QStringLiteral("scan_octree"));
        QVERIFY(QDir().mkpath(folder));
        QSignalSpy loaded(&bench.splats, &SplatEntries::SplatsLoaded);
        QVERIFY(bench.splats.LoadSplats("scan", source, folder));
        QVERIFY(bench.splats.IsLoading("scan"));
        // Waits up to 30 seconds, because LoadSplats returns true while loading still runs.
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000));
        QCOMPARE(loaded.first().at(1).toULongLong(), 1000ull);
        // The converter drops the nearly transparent ones; the rest is cached.
        QVERIFY(loaded.first().at(2).toULongLong() > 4000ull);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/splats.kvs")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/splats.kvs.partial")));

        // Glb files and other suffixes never get splats.
        QVERIFY(!bench.splats.LoadSplats("model", bench.dir.filePath(QStringLiteral("model.glb")), folder));
    }

    // A hand-written cache that does not hold a full cache is placed before loading. Loading must
    // then end with no SplatsLoaded signal and no toast.
    void anUnreadableCacheLeavesAPointCloud()
    {
        Bench bench;
        const QString source = bench.SplatFile(QStringLiteral("scan.splat"), 10);
        const QString folder = bench.dir.filePath(QStringLiteral("scan_octree"));
        QVERIFY(QDir().mkpath(folder));
        QFile cache(folder + QStringLiteral("/splats.kvs"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write("KVSPLAT but broken");
        cache.close();
        QSignalSpy loaded(&bench.splats, &SplatEntries::SplatsLoaded);
        QVERIFY(bench.splats.LoadSplats("scan", source, folder));
        QVERIFY(QTest::qWaitFor([&] { return !bench.splats.IsLoading("scan"); }, 30000));
        // A 50 ms wait after loading ends lets a late queued signal arrive before it is counted.
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(bench.toasts.isEmpty()); // logged only
    }

    // A scale of 1 changes nothing and reports nothing. A request of 15 re-imports the file and is
    // stored as 10, and an unknown id returns false.
    void unchangedTransformsAreNoRebuild()
    {
        Bench bench;
        const QString source = bench.SplatFile(QStringLiteral("scan.splat"), 10);
        const std::string id = bench.document.AddFile(source, kRoleData);
        QVERIFY(bench.splats.OnSplatScaleRequested(id, 1));
        QVERIFY(bench.toasts.isEmpty());
        bench.prompts.QueueAnswer(QMessageBox::Ok); // a re-import report, if any
        QVERIFY(bench.splats.OnSplatScaleRequested(id, 15));
        QCOMPARE(bench.document.FindFile(id)->splatScale, 10);
        QCOMPARE(bench.toasts, QStringList{QStringLiteral("Re-importing scan.splat…")});
        QVERIFY(!bench.splats.OnSplatScaleRequested("unknown", 2));
    }

    // The capture is scaled by 2 and moved to (1000, 2000, 50). The fixture's x values, i % 100,
    // run from 0 to 99, so the stored capture centre is near 49.5. Doubling that span of 99 gives
    // about 198, above 150.
    void aMovedSplatCaptureMovesItsPointsToo()
    {
        Bench bench;
        const QString source = bench.SplatFile(QStringLiteral("scan.splat"), 2000);
        // Added as the user adds it: an entry in the document alone loads nothing.
        const std::vector<std::string> added = bench.files.AddFiles({source});
        QCOMPARE(added.size(), std::size_t(1));
        const std::string id = added.front();
        // Also ends on a recorded load error for this id, so a failed load stops the wait early
        // instead of running to the two-minute limit. Callers then check LoadErrors.
        const auto opened = [&] {
            return QTest::qWaitFor([&] {
                return FindLoadedOctree(bench.clouds, id)
                       || bench.files.LoadErrors().contains(QString::fromStdString(id));
            }, 120000);
        };
        QVERIFY(opened());
        QVERIFY(bench.files.LoadErrors().isEmpty());

        QVERIFY(bench.splats.ApplySplatTransform(id, 2, true, Vec3d{1000.0, 2000.0, 50.0}));
        QVERIFY(opened());
        QVERIFY(bench.files.LoadErrors().isEmpty());
        // The points snapping, picking and framing use sit where the splats
        // are drawn: centred on the target, twice as wide.
        const LoadedCloud* cloud = FindLoadedOctree(bench.clouds, id);
        // The centre checks pair index 0 with 3 and index 1 with 4, as the minimum and maximum of
        // x and y.
        const double* b = cloud->bounds;
        QVERIFY2(std::abs((b[0] + b[3]) / 2.0 - 1000.0) < 1.0 && std::abs((b[1] + b[4]) / 2.0 - 2000.0) < 1.0,
                 qPrintable(QStringLiteral("%1..%2 %3..%4").arg(b[0]).arg(b[3]).arg(b[1]).arg(b[4])));
        QVERIFY2(b[3] - b[0] > 150.0, qPrintable(QString::number(b[3] - b[0])));
        // The folder remembers the transform and where the capture was.
        SplatTransform stored;
        double centre[3] = {};
        QVERIFY(ReadSplatTransform(QString::fromStdString(OctreeFolderForSource(source.toStdString())), stored,
                                   centre));
        QCOMPARE(stored.factor, 2.0);
        QVERIFY(stored.hasTarget);
        QVERIFY2(std::abs(centre[0] - 49.5) < 1.0, qPrintable(QString::number(centre[0])));
    }

    // Points A and B are read as id, x, y and z. A switch sets the x and y columns to 2 and 1 and
    // swaps the marker coordinates, and a second switch restores the first order.
    void controlPointsAreMarkedAndTheirAxesSwitchBack()
    {
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Lines"), 2, 1, QColor(255, 0, 0)});
        catalog.Add(LayerDefinition{QStringLiteral("Marks"), 1, 2, QColor(0, 0, 255)});
        Bench bench(std::move(catalog));
        const QString path = bench.TextFile(QStringLiteral("gcp.txt"), "A 100 200 10\nB 110 210 11\n");
        const std::string id = bench.document.AddFile(path, kRoleControlPoints);
        bench.gcps.RefreshGcpMarkers(id);
        const GcpPointData& before = bench.gcps.Points().value(QString::fromStdString(id));
        QCOMPARE(before.xyz, (std::vector<double>{100, 200, 10, 110, 210, 11}));
        QCOMPARE(before.names, (std::vector<QString>{"A", "B"}));
        // Without a layer of its own: the first point layer's colour.
        QCOMPARE(bench.gcps.MarkerColor(*bench.document.FindFile(id)),
                 bench.document.LayerCatalog().FindByCode(2)->color);

        bench.prompts.QueueAnswer(QMessageBox::Ok); // a re-import report, if any
        bench.gcps.SwitchGcpXy(id);
        const ProjectFileEntry* file = bench.document.FindFile(id);
        QVERIFY(file->hasTextColumns);
        QCOMPARE((std::vector<int>{file->idColumn, file->xColumn, file->yColumn, file->zColumn}),
                 (std::vector<int>{0, 2, 1, 3}));
        bench.gcps.RefreshGcpMarkers(id);
        QCOMPARE(bench.gcps.Points().value(QString::fromStdString(id)).xyz,
                 (std::vector<double>{200, 100, 10, 210, 110, 11}));
        QVERIFY(bench.toasts.contains(QStringLiteral("X and Y switched for gcp.txt.")));

        // Each switch may show a report, so an answer is queued again.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.gcps.SwitchGcpXy(id);
        bench.gcps.RefreshGcpMarkers(id);
        QCOMPARE(bench.gcps.Points().value(QString::fromStdString(id)).xyz,
                 (std::vector<double>{100, 200, 10, 110, 210, 11}));

        // A plain text point file gets no markers.
        const std::string plain = bench.document.AddFile(bench.TextFile(QStringLiteral("pts.txt"), "1 2 3\n"), kRoleData);
        bench.gcps.RefreshGcpMarkers(plain);
        QVERIFY(!bench.gcps.Points().contains(QString::fromStdString(plain)));
    }

    // Markers read once stay when a later refresh cannot open the removed file.
    void anUnreadableControlPointFileKeepsItsMarkers()
    {
        Bench bench;
        const QString path = bench.TextFile(QStringLiteral("gcp.txt"), "A 1 2 3\n");
        const std::string id = bench.document.AddFile(path, kRoleControlPoints);
        bench.gcps.RefreshGcpMarkers(id);
        QVERIFY(QFile::remove(path));
        bench.gcps.RefreshGcpMarkers(id);
        QCOMPARE(bench.gcps.Points().value(QString::fromStdString(id)).xyz, (std::vector<double>{1, 2, 3}));
        // No point layer at all: white markers.
        QCOMPARE(bench.gcps.MarkerColor(*bench.document.FindFile(id)), QColor(Qt::white));
    }
};

KORVANE_TEST(SplatAndControlPointsTest)

} // namespace korvane::test

#include "SplatAndControlPointsTest.moc"
