#include "ProjectFixtures.h"

#include "core/PendingEdits.h"
#include "project/ProjectDocument.h"
#include "vectorstore/PendingAppend.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

class ProjectDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void freshDocumentDefaults()
    {
        ProjectDocument doc;
        QVERIFY(!doc.IsOpen());
        QVERIFY(!doc.IsDirty());
        QVERIFY(doc.LayerCatalog().IsEmpty());
        QVERIFY(doc.ClassificationMask().all());
        QCOMPARE(doc.ClassificationPalette(), DefaultClassificationPalette());
        QCOMPARE(doc.CurrentLayerCode(), -1);
        QVERIFY(doc.IsCurrentSinkBundle());
        QVERIFY(doc.GeometryBundleVisible());
        QCOMPARE(doc.Camera(), ProjectCamera{});
        QCOMPARE(doc.Camera().position, (Vec3d{0, 100, 0}));
        QCOMPARE(doc.ProfileBackgroundColor(), QColor(24, 24, 32));
    }

    void createWritesSlotsAndProjectFile()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir) + QStringLiteral("/new/sub");
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        QVERIFY(doc.IsOpen());
        QVERIFY(!doc.IsDirty());
        QCOMPARE(doc.ProjectFilePath(), folder + QStringLiteral("/site.KVP"));
        QVERIFY(QFileInfo::exists(doc.ProjectFilePath()));
        const GeometryBundlePaths paths = doc.BundlePaths();
        QCOMPARE(QString::fromStdString(paths.lines), folder + QStringLiteral("/site_polylines.shp"));
        QCOMPARE(QString::fromStdString(paths.polygons), folder + QStringLiteral("/site_polygons.shp"));
        QCOMPARE(QString::fromStdString(paths.points), folder + QStringLiteral("/site_points.shp"));
        for (const char* suffix : {"_polylines", "_polygons", "_points"})
            for (const char* ext : {".shp", ".shx", ".dbf"})
                QVERIFY(QFileInfo::exists(folder + "/site" + suffix + ext));
        QCOMPARE(doc.AttributeSchema(),
                 (std::vector<QString>{"ATRIBUT1", "ATRIBUT2", "ATRIBUT3"}));
        // Layers got their default colours.
        QCOMPARE(doc.LayerCatalog().Layers()[0].color, QColor(QColor::fromHsvF(0.1f, 0.70f, 0.95f, 1.0f).rgb()));
    }

    void createRefusals()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QString error;
        QCOMPARE(doc.Create("site", folder, LayerTable{}, {}, {}, &error), ProjectDocument::CreateResult::Failed);
        QVERIFY(!doc.IsOpen());
        for (const char* name : {"../escape", "a/b", "a\\b", "..", ""}) {
            error.clear();
            QCOMPARE(doc.Create(name, folder, SmallCatalog(), {}, {}, &error), ProjectDocument::CreateResult::Failed);
            QVERIFY2(error.contains(QStringLiteral("cannot be used")), qPrintable(error));
            QVERIFY(!doc.IsOpen());
            QVERIFY(doc.LayerCatalog().IsEmpty());
        }
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(!QFileInfo::exists(QFileInfo(folder).absolutePath() + QStringLiteral("/escape.KVP")));
    }

    void createOverExistingProjectAsksAndKeepsDrawings()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        {
            ProjectDocument first;
            QVERIFY(CreateProject(first, folder));
        }
        const QString kvp = folder + QStringLiteral("/site.KVP");
        // Stand-in for drawings already in the slot: its bytes must survive.
        const QString shp = folder + QStringLiteral("/site_points.shp");
        QByteArray drawn = ReadAll(shp);
        drawn.append("recorded-geometry");
        WriteAll(shp, drawn);
        const QByteArray before = ReadAll(kvp);

        ProjectDocument doc;
        QString error;
        QCOMPARE(doc.Create("site", folder, SmallCatalog(), {}, {}, &error),
                 ProjectDocument::CreateResult::ProjectFileExists);
        QVERIFY(!doc.IsOpen());
        QCOMPARE(ReadAll(kvp), before);

        QCOMPARE(doc.Create("site", folder, SmallCatalog(), {}, {}, &error, true),
                 ProjectDocument::CreateResult::Created);
        QCOMPARE(ReadAll(shp), drawn);
    }

    void createRefusesIncompleteSlot()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QByteArray orphan("geometry without its table");
        WriteAll(folder + QStringLiteral("/site_polygons.shp"), orphan);
        ProjectDocument doc;
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("creating project failed")));
        QCOMPARE(doc.Create("site", folder, SmallCatalog(), {}, {}, &error), ProjectDocument::CreateResult::Failed);
        QVERIFY2(error.contains(QStringLiteral("site_polygons.shp")), qPrintable(error));
        QCOMPARE(ReadAll(folder + QStringLiteral("/site_polygons.shp")), orphan);
        QVERIFY(!doc.IsOpen());
        QVERIFY(doc.LayerCatalog().IsEmpty());
        QVERIFY(doc.AttributeSchema().empty());
        QCOMPARE(doc.BundlePaths(), GeometryBundlePaths{});
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/site.KVP")));
        // Checked before anything was created.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/site_polylines.shp")));
    }

    void closeRestoresDefaultsButKeepsWelcome()
    {
        QTemporaryDir dir;
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, MakeTempDir(dir)));
        ProjectFileEntry welcome;
        welcome.id = "welcome";
        doc.SetWelcomeEntry(welcome);
        doc.SetLineWidth(7.0f);
        doc.SetClassVisible(3, false);
        doc.AddFence({"f1", "Fence", {}, 0, 1, true, true});
        doc.SetCamera({{1, 2, 3}, {}, {0, 0, 1}, 45, 1, 2, true});
        doc.SetCurrentLayerCode(10);
        doc.SetPendingAttributeEdit("/x.shp", 1, {"a"});
        QVERIFY(doc.IsDirty());
        QSignalSpy dirty(&doc, &ProjectDocument::DirtyChanged);
        doc.Close();
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(dirty.at(0).at(0).toBool(), false);
        QVERIFY(!doc.IsOpen());
        QVERIFY(doc.Name().isEmpty() && doc.FolderPath().isEmpty() && doc.ProjectFilePath().isEmpty());
        QVERIFY(doc.LayerCatalog().IsEmpty());
        QVERIFY(doc.Fences().empty());
        QCOMPARE(doc.LineWidth(), 2.0f);
        QVERIFY(doc.ClassificationMask().all());
        QCOMPARE(doc.Camera(), ProjectCamera{});
        QCOMPARE(doc.CurrentLayerCode(), -1);
        QVERIFY(doc.TakePendingAttributeEdits().empty());
        QVERIFY(doc.HasWelcomeEntry());
        QVERIFY(doc.FindFile("welcome"));
    }

    void addFileRules()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder + QStringLiteral("/p")));
        QSignalSpy added(&doc, &ProjectDocument::FileAdded);
        QVERIFY(doc.AddFile(folder + QStringLiteral("/missing.las"), 0).empty());
        QCOMPARE(added.count(), 0);
        QVERIFY(doc.Files().empty());

        const QString csv = folder + QStringLiteral("/p/points.CSV");
        WriteAll(csv, "1,2,3\n");
        const std::string data = doc.AddFile(csv, kRoleData);
        const std::string gcp = doc.AddFile(csv, kRoleControlPoints, [](ProjectFileEntry& e) { e.gcpSize = 50; });
        const std::string small = doc.AddFile(csv, kRoleControlPoints, [](ProjectFileEntry& e) { e.gcpSize = 0; });
        QCOMPARE(added.count(), 3);
        QCOMPARE(QString::fromStdString(data).size(), 36); // UUID text without braces
        const ProjectFileEntry* entry = doc.FindFile(data);
        QCOMPARE(entry->format, std::string("csv"));
        QCOMPARE(entry->path, std::string("points.CSV"));
        QCOMPARE(entry->localName, std::string("points.CSV"));
        QCOMPARE(entry->colorMode, 2);
        QCOMPARE(doc.FindFile(gcp)->colorMode, -1);
        QCOMPARE(doc.FindFile(gcp)->gcpSize, 20);
        QCOMPARE(doc.FindFile(small)->gcpSize, 1);
        // Each addition is in the project file at once.
        QVERIFY(ReadAll(doc.ProjectFilePath()).contains(small.c_str()));
    }

    void shapeSets()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        GeometryBundlePaths set;
        set.points = (folder + QStringLiteral("/imp_points.shp")).toStdString();
        set.lines = (folder + QStringLiteral("/imp_polylines.shp")).toStdString();
        set.polygons = (folder + QStringLiteral("/imp_polygons.shp")).toStdString();
        for (const std::string* p : {&set.points, &set.lines, &set.polygons})
            WriteAll(QString::fromStdString(*p), "shp");

        GeometryBundlePaths incomplete = set;
        incomplete.polygons.clear();
        QSignalSpy added(&doc, &ProjectDocument::FileAdded);
        QVERIFY(doc.AddShapeSet("Imported", incomplete).empty());
        QVERIFY(doc.ShapeSets().empty() && doc.Files().empty());

        const std::string id = doc.AddShapeSet("Imported", set);
        QVERIFY(!id.empty());
        QCOMPARE(added.count(), 3);
        QCOMPARE(doc.Files()[0].localName, std::string("imp_points.shp"));
        QCOMPARE(doc.Files()[1].localName, std::string("imp_polylines.shp"));
        QCOMPARE(doc.Files()[2].localName, std::string("imp_polygons.shp"));
        QCOMPARE(doc.ShapeSetPaths(id), set);
        QVERIFY(doc.IsShapeSetVisible(id));

        QVERIFY(doc.SetCurrentSinkShapeSet(id));
        QCOMPARE(doc.CurrentSinkPaths(), set);
        QVERIFY(!doc.RemoveShapeSet(id));
        QCOMPARE(doc.Files().size(), std::size_t(3));
        doc.SetCurrentSinkBundle();
        QSignalSpy removed(&doc, &ProjectDocument::FileRemoved);
        QVERIFY(doc.RemoveShapeSet(id));
        QCOMPARE(removed.count(), 3);
        QVERIFY(doc.Files().empty());
        QVERIFY(!doc.RemoveShapeSet(id));
    }

    void setterClamps()
    {
        ProjectDocument doc;
        doc.SetSnapRadiusPx(2);
        QCOMPARE(doc.SnapRadiusPx(), 4);
        doc.SetSnapRadiusPx(100);
        QCOMPARE(doc.SnapRadiusPx(), 64);
        doc.SetVertexCoincidenceToleranceM(1.0);
        QCOMPARE(doc.VertexCoincidenceToleranceM(), 0.01);
        doc.SetSnapElementsMask(0);
        QCOMPARE(doc.SnapElementsMask(), std::uint8_t(4));
        doc.SetFillPolygons(true, 150);
        QCOMPARE(doc.FillOpacity(), 100);
        QSignalSpy mask(&doc, &ProjectDocument::ClassificationMaskChanged);
        doc.SetClassVisible(300, false);
        QVERIFY(!doc.ClassificationMask().test(44));
        QCOMPARE(mask.count(), 1);
    }

    void setterKindsWithoutProject()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        WriteAll(folder + QStringLiteral("/a.las"), "x");
        const std::string id = doc.AddFile(folder + QStringLiteral("/a.las"), 0);
        QVERIFY(!doc.IsDirty());

        // Autosave setters only save while a project is open.
        QSignalSpy visibility(&doc, &ProjectDocument::FileVisibilityChanged);
        doc.SetFileVisible(id, false);
        QCOMPARE(visibility.count(), 1);
        QVERIFY(!doc.IsDirty());

        QSignalSpy layers(&doc, &ProjectDocument::LayerVisibilityChanged);
        doc.SetLayerVisible(5, false);
        doc.SetLayerVisible(5, false);
        QCOMPARE(layers.count(), 1);

        doc.SetLineWidth(3.5f);
        QVERIFY(doc.IsDirty());
    }

    void fileCameraTolerance()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        WriteAll(folder + QStringLiteral("/a.las"), "x");
        const std::string id = doc.AddFile(folder + QStringLiteral("/a.las"), 0);
        QVERIFY(!doc.IsDirty());
        // Equal to the entry's defaults, but the first camera always counts.
        doc.SetFileCamera(id, {}, {}, {0, 0, 1}, 30);
        QVERIFY(doc.IsDirty());
        QVERIFY(doc.SaveNow());
        doc.SetFileCamera(id, {5e-7, 0, 0}, {}, {0, 0, 1}, 30 + 5e-7);
        QVERIFY(!doc.IsDirty());
        QCOMPARE(doc.FindFile(id)->position.x, 5e-7);
        doc.SetFileCamera(id, {1e-5, 0, 0}, {}, {0, 0, 1}, 30);
        QVERIFY(doc.IsDirty());
    }

    void sinkRules()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        WriteAll(folder + QStringLiteral("/a.dbf"), "x");
        WriteAll(folder + QStringLiteral("/b.shp"), "x");
        const std::string dbf = doc.AddFile(folder + QStringLiteral("/a.dbf"), 0);
        const std::string shp = doc.AddFile(folder + QStringLiteral("/b.shp"), 0);
        QSignalSpy changed(&doc, &ProjectDocument::CurrentSinkChanged);
        QVERIFY(!doc.SetCurrentSinkExternal(dbf));
        QVERIFY(doc.IsCurrentSinkBundle());
        QVERIFY(!doc.SetCurrentSinkShapeSet("nope"));
        QVERIFY(doc.SetCurrentSinkExternal(shp));
        QVERIFY(doc.SetCurrentSinkExternal(shp));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(doc.CurrentSinkExternalFileId(), shp);
        QVERIFY(!doc.IsCurrentSinkInternal());
        QVERIFY(doc.CurrentSinkSetId().empty());
        doc.SetCurrentSinkBundle();
        QVERIFY(doc.CurrentSinkExternalFileId().empty());
        QCOMPARE(changed.count(), 2);
    }

    void welcomeEntryLookups()
    {
        ProjectDocument doc;
        ProjectFileEntry welcome;
        welcome.id = "demo";
        doc.SetWelcomeEntry(welcome);
        QVERIFY(doc.FindFile("demo"));
        QSignalSpy removed(&doc, &ProjectDocument::FileRemoved);
        doc.RemoveFile("demo");
        QCOMPARE(removed.count(), 0);
        QVERIFY(doc.HasWelcomeEntry());
        doc.ClearWelcomeEntry();
        QVERIFY(!doc.FindFile("demo"));
    }

    void pathFunctions()
    {
        QTemporaryDir dir;
        const QString root = MakeTempDir(dir);
        ProjectDocument doc;
        QCOMPARE(doc.RelativePath(root + QStringLiteral("/x.las")), root + QStringLiteral("/x.las"));
        QVERIFY(CreateProject(doc, root + QStringLiteral("/proj")));
        WriteAll(root + QStringLiteral("/proj/data/a.las"), "x");
        WriteAll(root + QStringLiteral("/sibling/b.las"), "x");
        QCOMPARE(doc.RelativePath(root + QStringLiteral("/proj/data/a.las")), QStringLiteral("data/a.las"));
        QCOMPARE(doc.RelativePath(root + QStringLiteral("/sibling/b.las")), root + QStringLiteral("/sibling/b.las"));
        QVERIFY(doc.IsInsideProjectFolder(root + QStringLiteral("/proj/data/a.las")));
        QVERIFY(!doc.IsInsideProjectFolder(root + QStringLiteral("/sibling/b.las")));
        QCOMPARE(doc.AbsolutePath("data/a.las"), root + QStringLiteral("/proj/data/a.las"));
        QCOMPARE(doc.AbsolutePath("/abs/c.las"), QStringLiteral("/abs/c.las"));

        doc.AddFile(root + QStringLiteral("/proj/data/a.las"), 0);
        doc.AddFile(root + QStringLiteral("/sibling/b.las"), 0);
        QVERIFY(doc.ContainsFilePath(root + QStringLiteral("/proj/data/../data/a.las")));
        QVERIFY(doc.ContainsFilePath(root + QStringLiteral("/proj/../sibling/b.las")));
        QVERIFY(!doc.ContainsFilePath(root + QStringLiteral("/proj/data/c.las")));
    }

    void layerOperations()
    {
        ProjectDocument doc;
        QSignalSpy changed(&doc, &ProjectDocument::LayerCatalogChanged);
        QCOMPARE(doc.AddLayer("  ", 1, Qt::red), -1);
        QCOMPARE(doc.AddLayer("Roads", 0, Qt::red), -1);
        QCOMPARE(doc.AddLayer(" Roads ", 2, QColor()), 1);
        QCOMPARE(doc.LayerCatalog().FindByCode(1)->name, QStringLiteral("Roads"));
        QCOMPARE(doc.LayerCatalog().FindByCode(1)->color, QColor(255, 255, 255));
        QCOMPARE(doc.AddLayer("Dup", 2, Qt::red, 1), -1);
        QCOMPARE(doc.AddLayer("Zero", 2, Qt::red, 0), -1);
        QCOMPARE(doc.AddLayer("Ten", 2, Qt::red, 10), 10);
        QCOMPARE(doc.AddLayer("Next", 1, Qt::red), 11);
        QCOMPARE(changed.count(), 3);
        QVERIFY(doc.IsDirty());
        doc.SetLayerVisible(10, false);
        doc.SetCurrentLayerCode(10);
        QVERIFY(doc.RemoveLayer(10));
        QVERIFY(!doc.RemoveLayer(10));
        // Hidden layers and the current layer belong to the caller.
        QCOMPARE(doc.HiddenLayers(), std::set<int>{10});
        QCOMPARE(doc.CurrentLayerCode(), 10);
        QVERIFY(!doc.RenameLayer(1, " "));
        QVERIFY(doc.SetLayerTypeMask(1, 7));
        QCOMPARE(changed.count(), 5);
    }

    void recreateMissingSlots()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        QVERIFY(doc.RecreateMissingBundleSlots().empty());
        for (const char* ext : {".shp", ".shx", ".dbf"})
            QFile::remove(folder + QStringLiteral("/site_polylines") + ext);
        // A slot that lost only its index still holds geometry: left alone.
        QFile::remove(folder + QStringLiteral("/site_points.shx"));
        const QByteArray points = ReadAll(folder + QStringLiteral("/site_points.shp"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to recreate bundle slot .*site_points.shp")));
        const std::vector<std::string> recreated = doc.RecreateMissingBundleSlots();
        QCOMPARE(recreated, std::vector<std::string>{doc.BundlePaths().lines});
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/site_polylines.dbf")));
        QCOMPARE(ReadAll(folder + QStringLiteral("/site_points.shp")), points);
    }

    // A slot that lost its .shp is made anew only when its .dbf has no
    // records: drawn attributes are never replaced by an empty table.
    void aSlotWithoutItsShpIsRecreatedOnlyWhenItsDbfIsEmpty_data()
    {
        QTest::addColumn<bool>("drawn");
        QTest::newRow("empty dbf left") << false;
        QTest::newRow("dbf with records left") << true;
    }

    void aSlotWithoutItsShpIsRecreatedOnlyWhenItsDbfIsEmpty()
    {
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        if (drawn) {
            PendingEdits edits;
            edits.points.push_back(PendingPoint{1, {}, 0, -1, 1, 2, 3});
            QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(doc.BundlePaths(), edits, {}, doc.AttributeSchema()).ok);
        }
        const QString dbf = folder + QStringLiteral("/site_points.dbf");
        const QByteArray attributes = ReadAll(dbf);
        QVERIFY(QFile::remove(folder + QStringLiteral("/site_points.shp")));
        if (drawn)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to recreate bundle slot .*site_points.shp")));
        const std::vector<std::string> recreated = doc.RecreateMissingBundleSlots();
        QCOMPARE(recreated.size(), std::size_t(drawn ? 0 : 1));
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/site_points.shp")), !drawn);
        if (drawn)
            QCOMPARE(ReadAll(dbf), attributes);
        else
            QCOMPARE(recreated.front(), doc.BundlePaths().points);
    }
};

KORVANE_TEST(ProjectDocumentTest)
#include "ProjectDocumentTest.moc"
