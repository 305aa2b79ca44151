/*
 * Tests how orthophotos are loaded, placed and given a height, with OrthoEntries wired into
 * FileLoading and no viewer. OrthoBench creates a project in a temporary folder and registers
 * OrthoEntries::Load as a kind loader, so files added through FileLoading reach it; it also
 * collects toast texts. Its Orthophoto helper writes a tiled GeoTIFF with gdal_create, and
 * AddCloud inserts a loaded cloud that has only an id, a path, metadata and a height range. Tests
 * wait until Shown finds the entry with its overview finished, or until LoadErrors holds an error,
 * then check the bounds, the OrthoZEdited edits and how failures are reported.
 */
#include "../vectorstore/Oracles.h"
#include "support/DamagedTiff.h"
#include "support/TestRegistry.h"

#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/OrthoEntries.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// A project whose file loading hands orthophotos to their loader; no viewer.
struct OrthoBench {
    // Owns the project folder; declared first, it is destroyed last and so outlives everything
    // built inside it.
    QTemporaryDir dir;
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    // Built without a parent widget; boxes are answered from queued answers and recorded in Asked.
    WindowPrompts prompts{nullptr};
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};
    QStringList toasts;
    // The notify callback appends each text to toasts, so tests can compare the exact messages.
    OrthoEntries orthos{document, clouds, files, {{}, [this](const QString& text) { toasts << text; }}};

    OrthoBench()
    {
        // Added files reach OrthoEntries::Load through this loader, together with their id, path
        // and suffix.
        files.AddKindLoader([this](const std::string& id, const QString& path, const QString& suffix) {
            return orthos.Load(id, path, suffix);
        });
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 7, 1, QColor(255, 200, 0)});
        // Without a project every later step would be meaningless, so a failure here aborts the
        // run.
        if (!commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                 DefaultAttributeSchema()))
            qFatal("the project could not be created");
    }
    // Unloads the files while the document and clouds they use still exist.
    ~OrthoBench() { files.UnloadAll(); }

    // A 256 × 128 tiled GeoTIFF of 1 m pixels whose upper-left corner is at
    // (500000, 400128), made by GDAL.
    QString Orthophoto(const QString& name)
    {
        // The fixture needs the external gdal_create program; without it the run aborts instead of
        // skipping.
        const QString program = FindProgram(QStringLiteral("gdal_create"));
        if (program.isEmpty())
            qFatal("gdal_create (gdal-bin) is needed to make orthophoto fixtures");
        const QString path = dir.filePath(name);
        QString err;
        // Three bands burned to 200, corners set by -a_ullr, and 64×64 tiles; these corner numbers
        // are the bounds the first test expects.
        if (!RunProgram(program,
                        {"-of", "GTiff", "-outsize", "256", "128", "-bands", "3", "-burn", "200", "-a_srs",
                         "EPSG:3844", "-a_ullr", "500000", "400128", "500256", "400000", "-co", "TILED=YES", "-co",
                         "BLOCKXSIZE=64", "-co", "BLOCKYSIZE=64", path},
                        nullptr, &err))
            qFatal("gdal_create failed: %s", qPrintable(err));
        return path;
    }

    // A loaded octree stand-in with the given height range.
    void AddCloud(const std::string& id, double minZ, double maxZ)
    {
        // bounds holds the x, y, z minimums at 0–2 and the maximums at 3–5, as the first test's
        // checks show, so only the z pair is set here.
        auto cloud = std::make_unique<LoadedCloud>();
        cloud->id = id;
        cloud->path = id + ".las";
        cloud->metadata = std::make_unique<OctreeMetadata>();
        cloud->bounds[2] = minZ;
        cloud->bounds[5] = maxZ;
        clouds.push_back(std::move(cloud));
    }

    LoadedCloud* Shown(const std::string& id)
    {
        for (const auto& cloud : clouds) {
            // An entry counts as shown only once its overview builder is gone, so Shown stays null
            // while the preview is still being built.
            if (cloud->id == id && cloud->ortho && !cloud->ortho->overviewBuilder)
                return cloud.get();
        }
        return nullptr;
    }

    // Empty when FileLoading recorded no error for the id.
    QString Error(const std::string& id) const { return files.LoadErrors().value(QString::fromStdString(id)); }
};

} // namespace

class OrthoEntriesTest : public QObject
{
    Q_OBJECT

private slots:
    void anOrthophotoIsPlacedAndItsHeightChangesWithUndo()
    {
        OrthoBench bench;
        const QString image = bench.Orthophoto(QStringLiteral("photo.tif"));
        const std::string id = bench.files.AddFiles({image}).front();
        // The file is listed in progress right after AddFiles, while its load is still running.
        QVERIFY(bench.files.FileProgress().contains(QString::fromStdString(id)));
        QVERIFY(QTest::qWaitFor([&] { return bench.Shown(id) || !bench.Error(id).isEmpty(); }, 30000));
        QVERIFY2(bench.Error(id).isEmpty(), qPrintable(bench.Error(id)));
        LoadedCloud* photo = bench.Shown(id);
        // The bounds come from the -a_ullr corners: x runs from 500000 to 500256 and y from 400000
        // to 400128.
        QCOMPARE(photo->bounds[0], 500000.0);
        QCOMPARE(photo->bounds[1], 400000.0);
        QCOMPARE(photo->bounds[3], 500256.0);
        QCOMPARE(photo->bounds[4], 400128.0);
        QCOMPARE(photo->bounds[2], 0.0); // no cloud, no override
        QVERIFY(QFileInfo::exists(bench.dir.filePath(QStringLiteral("photo_ortho/overview.rgba"))));
        QVERIFY(bench.files.FileProgress().isEmpty());

        // The automatic height is the mean of the clouds' centres.
        bench.AddCloud("low", 10.0, 10.0);
        bench.AddCloud("high", 5.0, 25.0);
        // The centres are (10+10)/2 = 10 and (5+25)/2 = 15, and their mean is 12.5.
        QCOMPARE(bench.orthos.AutomaticZ(), 12.5);

        QSignalSpy edits(&bench.orthos, &OrthoEntries::OrthoZEdited);
        bench.orthos.OnZeroZ(id);
        QCOMPARE(edits.count(), 1);
        const OrthoZEdit zero = edits.at(0).at(0).value<OrthoZEdit>();
        // Zeroing from the automatic height has no before value, so undoing it removes the
        // override.
        QVERIFY(!zero.m_HasBeforeZ);
        QVERIFY(zero.m_HasAfterZ);
        QCOMPARE(zero.m_AfterZ, 0.0);
        QVERIFY(bench.document.FindFile(id)->hasOrthoZOverride);

        bench.orthos.OnAdjustZ(id, "high");
        const OrthoZEdit adjust = edits.at(1).at(0).value<OrthoZEdit>();
        QVERIFY(adjust.m_HasBeforeZ);
        QCOMPARE(adjust.m_BeforeZ, 0.0);
        // Adjust takes the minimum z of the chosen cloud: 5 for "high".
        QCOMPARE(photo->bounds[2], 5.0); // the lowest point of "high"
        QCOMPARE(bench.document.FindFile(id)->orthoZOverride, 5.0);
        // An unknown cloud id gives one toast and no edit, as the edit count still at 2 shows.
        bench.orthos.OnAdjustZ(id, "gone");
        QCOMPARE(bench.toasts, QStringList{QStringLiteral("Adjust Z: the selected point cloud is no longer loaded.")});
        QCOMPARE(edits.count(), 2);

        // Undoing both (the undo history applies the before values): the
        // first undo goes back to 0, the second to the automatic height at
        // once, and the project keeps no override.
        bench.orthos.ApplyOrthoZ(id, adjust.m_HasBeforeZ, adjust.m_BeforeZ);
        // Applying a height moves the top z bound as well as the bottom, so the flat image has
        // both at 0.
        QCOMPARE(photo->bounds[5], 0.0);
        bench.orthos.ApplyOrthoZ(id, zero.m_HasBeforeZ, zero.m_BeforeZ);
        QCOMPARE(photo->bounds[2], 12.5);
        QVERIFY(!bench.document.FindFile(id)->hasOrthoZOverride);
        // Redoing the zero edit applies its after value and restores the override at 0.
        bench.orthos.ApplyOrthoZ(id, zero.m_HasAfterZ, zero.m_AfterZ);
        QCOMPARE(photo->bounds[2], 0.0);

        // Loaded again, the fresh overview is shown at once at the override.
        bench.document.SetFileOrthoZOverride(id, true, 7.5);
        bench.files.LoadCloudEntry(id, image);
        // The progress list is empty right after the call, so this load completed without waiting.
        QVERIFY(bench.files.FileProgress().isEmpty());
        QCOMPARE(bench.Shown(id)->bounds[2], 7.5);
    }

    void badPlacementsAndCachesAreReportedByName()
    {
        OrthoBench bench;
        QFile bad(bench.dir.filePath(QStringLiteral("bad.tif")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Content that is not a TIFF makes placement fail when it is read.
        bad.write("not a tiff");
        bad.close();
        // An OK is queued before each failing load, so any box the load raises is answered.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::string badId = bench.files.AddFiles({bad.fileName()}).front();
        QVERIFY2(bench.Error(badId).startsWith(
                     QStringLiteral("Failed to read orthophoto placement:\nbad.tif\n\n")),
                 qPrintable(bench.Error(badId)));

        const QString image = bench.Orthophoto(QStringLiteral("photo.tif"));
        const std::string id = bench.files.AddFiles({image}).front();
        QVERIFY(QTest::qWaitFor([&] { return bench.Shown(id) != nullptr; }, 30000));
        // One byte short of the size its metadata gives.
        QFile overview(bench.dir.filePath(QStringLiteral("photo_ortho/overview.rgba")));
        // The reload checks the cache size, so the error is there as soon as the call returns,
        // with no waiting.
        QVERIFY(overview.resize(overview.size() - 1));
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.files.LoadCloudEntry(id, image);
        QCOMPARE(bench.Error(id),
                 QStringLiteral("The cached orthophoto preview for photo.tif is corrupt or incomplete"));
    }

    // Placed from its tags, but none of its tiles is in the file: the
    // overview fails after the load has returned. Added by the user, the failure is told in
    // a box; whenever the project opens it is a quiet failed row, like every
    // other file that fails then.
    void aFailedOverviewIsToldOnceNotOnEveryOpen()
    {
        OrthoBench bench;
        const QString image = bench.Orthophoto(QStringLiteral("cut.tif"));
        // Marks tiles missing from index 0 upward until the call returns false; tiles ends as the
        // number of tiles damaged.
        std::uint32_t tiles = 0;
        while (DamageTiffTile(image, tiles, TileDamage::Missing))
            ++tiles;
        QVERIFY(tiles > 0);
        // Counted before the add, so the checks below see exactly one new box.
        const qsizetype asked = bench.prompts.Asked().size();
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::string id = bench.files.AddFiles({image}).front();
        QTRY_VERIFY_WITH_TIMEOUT(!bench.Error(id).isEmpty(), 30000);
        QCOMPARE(bench.prompts.Asked().size(), asked + 1);
        QVERIFY2(bench.prompts.Asked().last().startsWith(
                     QStringLiteral("Orthophoto Preview Error: Failed to build orthophoto preview:\ncut.tif")),
                 qPrintable(bench.prompts.Asked().last()));

        for (int open = 0; open < 2; ++open) {
            bench.prompts.QueueAnswer(QMessageBox::Ok); // a box would be answered, and counted
            // Reopening the project reloads the file from the project, which is the case that must
            // fail quietly.
            QVERIFY(bench.commands.OpenProjectAtPath(bench.document.ProjectFilePath(), false));
            QTRY_VERIFY_WITH_TIMEOUT(bench.Error(id).startsWith(QStringLiteral("Failed to build orthophoto preview")),
                                     30000);
            // Still only the one box from the add.
            QCOMPARE(bench.prompts.Asked().size(), asked + 1);
        }
    }
};

KORVANE_TEST(OrthoEntriesTest)

} // namespace korvane::test

#include "OrthoEntriesTest.moc"
