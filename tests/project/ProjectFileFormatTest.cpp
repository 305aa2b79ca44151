#include "ProjectFixtures.h"

#include "project/ProjectDocument.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace korvane;
using namespace korvane::test;

namespace {

QJsonObject Root(const ProjectDocument& doc)
{
    return QJsonDocument::fromJson(doc.ToJson()).object();
}

QStringList Keys(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// A minimal valid file, with `extra` merged into the root.
QByteArray MinimalFile(const QJsonObject& extra = {})
{
    QJsonObject root{{"version", 6},
                     {"name", "site"},
                     {"layerCatalog", QJsonArray{QJsonObject{{"name", "Roads"}, {"type", 2}, {"code", 1}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root[it.key()] = it.value();
    return QJsonDocument(root).toJson();
}

} // namespace

class ProjectFileFormatTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString Fixture(const QByteArray& bytes, const QString& name = QStringLiteral("fixture.KVP"))
    {
        const QString path = MakeTempDir(m_Dir) + u'/' + name;
        WriteAll(path, bytes);
        return path;
    }

    // Loads a file, failing the test on a refusal.
    bool LoadInto(ProjectDocument& doc, const QByteArray& bytes)
    {
        QString error;
        const bool ok = doc.Load(Fixture(bytes), &error, false);
        if (!ok)
            qWarning("Load failed: %s", qPrintable(error));
        return ok;
    }

private slots:
    void defaultDocumentOmitsOptionalKeys()
    {
        QTemporaryDir dir;
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, MakeTempDir(dir)));
        const QJsonObject root = Root(doc);
        QCOMPARE(Keys(root), (QStringList{"attributeSchema", "camera", "classificationMask", "created",
                                          "currentSink", "drawSettings", "editing", "fences", "files",
                                          "geometryBundle", "layerCatalog", "layerCatalogSourcePath", "name",
                                          "stereo", "version"}));
        for (const char* absent :
             {"currentLayerCode", "hiddenLayers", "shapeSets", "classificationColors", "profileBackgroundColor"})
            QVERIFY2(!root.contains(absent), absent);
        QCOMPARE(root["files"], QJsonValue(QJsonArray{}));
        QCOMPARE(root["fences"], QJsonValue(QJsonArray{}));
        QCOMPARE(root["classificationMask"].toString(), QString(64, u'f'));
        QCOMPARE(root["currentSink"].toObject(), (QJsonObject{{"kind", "bundle"}}));
        QCOMPARE(root["geometryBundle"].toObject()["lines"].toString(), QStringLiteral("site_polylines.shp"));
        QVERIFY(QDateTime::fromString(root["created"].toString(), Qt::ISODate).isValid());
        QVERIFY(root["created"].toString().endsWith(u'Z'));
    }

    void textFormOfNumbersAndKeys()
    {
        ProjectDocument doc;
        doc.SetLineWidth(0.1f);
        const QByteArray text = doc.ToJson();
        QVERIFY(text.contains("\"lineWidth\": 0.10000000149011612"));
        QVERIFY(text.contains("\"viewAngle\": 30,"));
        QVERIFY(text.contains("\"clipFar\": 10000,"));
        QVERIFY(text.contains("\n    \"version\": 6\n}"));
        // Four-space indentation, keys sorted in every object.
        QVERIFY(text.contains("\n    \"drawSettings\": {\n        \"editAttributes\": true,"));
        QVERIFY(text.indexOf("\"labelAttrPolygon\"") < text.indexOf("\"labelAttrPolyline\""));
        QVERIFY(text.indexOf("\"layerCatalog\"") < text.indexOf("\"layerCatalogSourcePath\""));
        doc.SetClassificationPalette([] {
            auto p = DefaultClassificationPalette();
            p[3] = QColor(1, 2, 3);
            return p;
        }());
        const QByteArray withColours = doc.ToJson();
        QVERIFY(withColours.indexOf("\"classificationColors\"") < withColours.indexOf("\"classificationMask\""));
        QVERIFY(withColours.contains("\"3\": \"#010203\""));
    }

    void classificationMaskDigits_data()
    {
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QString>("mask");
        QTest::newRow("class 0") << 0 << QStringLiteral("e") + QString(63, u'f');
        QTest::newRow("class 2") << 2 << QStringLiteral("b") + QString(63, u'f');
        QTest::newRow("class 255") << 255 << QString(63, u'f') + QStringLiteral("7");
        QTest::newRow("class 5") << 5 << QStringLiteral("fd") + QString(62, u'f');
    }
    void classificationMaskDigits()
    {
        QFETCH(int, hidden);
        QFETCH(QString, mask);
        ProjectDocument doc;
        doc.SetClassVisible(hidden, false);
        QCOMPARE(Root(doc)["classificationMask"].toString(), mask);
        // And back.
        ProjectDocument loaded;
        QVERIFY(LoadInto(loaded, MinimalFile({{"classificationMask", mask.toUpper()}})));
        QCOMPARE(loaded.ClassificationMask(), doc.ClassificationMask());
    }

    void fileEntryKeys()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        WriteAll(folder + QStringLiteral("/a.las"), "x");
        WriteAll(folder + QStringLiteral("/s.splat"), "x");
        doc.AddFile(folder + QStringLiteral("/a.las"), kRoleData);
        doc.AddFile(folder + QStringLiteral("/a.las"), kRoleControlPoints);
        const std::string splat = doc.AddFile(folder + QStringLiteral("/s.splat"), kRoleData);
        const QJsonArray files = Root(doc)["files"].toArray();
        QCOMPARE(Keys(files[0].toObject()), (QStringList{"format", "id", "localName", "path", "visible"}));
        QCOMPARE(Keys(files[1].toObject()),
                 (QStringList{"format", "gcpShape", "gcpSize", "id", "localName", "path", "role", "visible"}));
        QCOMPARE(files[1].toObject()["role"].toString(), QStringLiteral("controlPoints"));
        QCOMPARE(files[1].toObject()["gcpShape"].toString(), QStringLiteral("circle"));
        QVERIFY(!files[2].toObject().contains("splatTransform"));

        QVERIFY(doc.SetFileSplatTransform(splat, 3, false, {}));
        QCOMPARE(Root(doc)["files"].toArray()[2].toObject()["splatTransform"].toObject(),
                 (QJsonObject{{"scale", 3}}));
        QVERIFY(doc.SetFileSplatTransform(splat, 1, true, {1, 2, 3}));
        QCOMPARE(Root(doc)["files"].toArray()[2].toObject()["splatTransform"].toObject(),
                 (QJsonObject{{"scale", 1}, {"target", QJsonArray{1, 2, 3}}}));
        QVERIFY(!doc.SetFileSplatTransform(splat, 1, true, {1, 2, 3}));
        QVERIFY(!doc.SetFileSplatTransform("unknown", 2, false, {}));
    }

    void bundlePathsInsideAreRelative()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QByteArray file = MinimalFile(
            {{"geometryBundle", QJsonObject{{"lines", "site_polylines.shp"},
                                             {"polygons", "/elsewhere/x_polygons.shp"},
                                             {"points", ""}}}});
        ProjectDocument doc;
        QVERIFY(LoadInto(doc, file));
        QCOMPARE(QString::fromStdString(doc.BundlePaths().lines), doc.FolderPath() + "/site_polylines.shp");
        QCOMPARE(doc.BundlePaths().polygons, std::string("/elsewhere/x_polygons.shp"));
        QVERIFY(doc.BundlePaths().points.empty());
        const QJsonObject bundle = Root(doc)["geometryBundle"].toObject();
        QCOMPARE(bundle["lines"].toString(), QStringLiteral("site_polylines.shp"));
        QCOMPARE(bundle["polygons"].toString(), QStringLiteral("/elsewhere/x_polygons.shp"));
    }

    void saveLoadSaveIsByteStable()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        QVERIFY(CreateProject(doc, folder));
        WriteAll(folder + QStringLiteral("/data/cloud.laz"), "x");
        WriteAll(QFileInfo(folder).absolutePath() + QStringLiteral("/outside-") + QFileInfo(folder).fileName()
                     + QStringLiteral(".tif"),
                 "x");
        const QString outside = QFileInfo(folder).absolutePath() + QStringLiteral("/outside-")
                                + QFileInfo(folder).fileName() + QStringLiteral(".tif");
        const std::string cloud = doc.AddFile(folder + QStringLiteral("/data/cloud.laz"), kRoleData,
                                              [](ProjectFileEntry& e) {
                                                  e.colorMode = 5;
                                                  e.hasCamera = true;
                                                  e.position = {1.5, -2.25, 3};
                                                  e.focalPoint = {0.1, 0.2, 0.3};
                                                  e.viewUp = {0, 1, 0};
                                                  e.viewAngle = 42.5;
                                                  e.hasElevationRange = true;
                                                  e.elevationMin = -3.5;
                                                  e.elevationMax = 812.125;
                                                  e.hasLayerCode = true;
                                                  e.layerCode = 20;
                                                  e.hasTextColumns = true;
                                                  e.xColumn = 0;
                                                  e.yColumn = 1;
                                                  e.zColumn = 2;
                                                  e.idColumn = 3;
                                                  e.splatScale = 4;
                                                  e.hasSplatTarget = true;
                                                  e.splatTarget = {7, 8, 9};
                                                  e.visible = false;
                                              });
        doc.AddFile(outside, kRoleControlPoints, [](ProjectFileEntry& e) {
            e.gcpSize = 7;
            e.gcpShape = GcpShape::Rhombus;
            e.hasOrthoZOverride = true;
            e.orthoZOverride = 101.75;
        });
        GeometryBundlePaths set{(folder + "/imp_polylines.shp").toStdString(),
                                (folder + "/imp_polygons.shp").toStdString(),
                                (folder + "/imp_points.shp").toStdString()};
        for (const std::string* p : {&set.lines, &set.polygons, &set.points})
            WriteAll(QString::fromStdString(*p), "x");
        const std::string setId = doc.AddShapeSet("Imported", set);
        QVERIFY(doc.SetCurrentSinkShapeSet(setId));
        doc.AddFence({"fence-1", "Kerb", {0, 0, 1, 0, 1, 1, 0, 1}, -1.5, 30.25, false, true});
        doc.SetCamera({{10.5, 20, 30}, {1, 2, 3}, {0, 0, 1}, 55, 0.5, 5000, true});
        doc.SetStereoEyeAngle(4.3f);
        doc.SetLineWidth(0.1f);
        doc.SetVertexRadius(5.5f);
        doc.SetPointRadius(6.0f);
        doc.SetFillPolygons(true, 40);
        doc.SetEditAttributes(false);
        doc.SetSnapElementsMask(11);
        doc.SetSnapMode(2);
        doc.SetSnapRadiusPx(20);
        doc.SetVertexCoincidenceToleranceM(0.002);
        doc.SetConformingSnapInsert(false);
        doc.SetLabelAttributes("ATRIBUT1", "ATRIBUT2", "ATRIBUT3");
        doc.SetLabelTextSize(14);
        doc.SetGcpLabelMode(GcpLabelMode::IdAndZ);
        doc.SetClassVisible(2, false);
        doc.SetClassVisible(200, false);
        auto palette = DefaultClassificationPalette();
        palette[6] = QColor(10, 20, 30);
        palette[250] = QColor(255, 0, 255);
        doc.SetClassificationPalette(palette);
        doc.SetProfileBackgroundColor(QColor(1, 2, 3));
        doc.SetLayerVisible(30, false);
        doc.SetCurrentLayerCode(20);
        doc.SetGeometryBundleVisible(false);
        QVERIFY(doc.SaveNow());

        const QByteArray first = ReadAll(doc.ProjectFilePath());
        ProjectDocument loaded;
        QString error;
        QVERIFY2(loaded.Load(doc.ProjectFilePath(), &error, false), qPrintable(error));
        QVERIFY(loaded.IsOpen());
        QVERIFY(!loaded.IsDirty());
        QVERIFY(loaded.SaveNow());
        QCOMPARE(WithoutCreated(ReadAll(loaded.ProjectFilePath())), WithoutCreated(first));

        QCOMPARE(loaded.Files(), doc.Files());
        QCOMPARE(loaded.ShapeSets(), doc.ShapeSets());
        QCOMPARE(loaded.Fences(), doc.Fences());
        QCOMPARE(loaded.Camera(), doc.Camera());
        QCOMPARE(loaded.LayerCatalog(), doc.LayerCatalog());
        QCOMPARE(loaded.ClassificationMask(), doc.ClassificationMask());
        QCOMPARE(loaded.ClassificationPalette(), doc.ClassificationPalette());
        QCOMPARE(loaded.BundlePaths(), doc.BundlePaths());
        QCOMPARE(loaded.CurrentSinkSetId(), setId);
        QCOMPARE(loaded.LineWidth(), 0.1f);
        QCOMPARE(loaded.StereoEyeAngle(), 4.3f);
        QCOMPARE(loaded.SnapElementsMask(), std::uint8_t(11));
        QCOMPARE(loaded.GcpLabelMode(), GcpLabelMode::IdAndZ);
        QCOMPARE(loaded.HiddenLayers(), std::set<int>{30});
        QCOMPARE(loaded.CurrentLayerCode(), 20);
        QCOMPARE(loaded.ProfileBackgroundColor(), QColor(1, 2, 3));
        QVERIFY(!loaded.GeometryBundleVisible());
        QVERIFY(loaded.FindFile(cloud));
        QCOMPARE(loaded.FindFile(cloud)->path, std::string("data/cloud.laz"));
    }

    void loadRefusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QString older = QStringLiteral("This project was created by an older version of Korvane and cannot be "
                                             "opened by this build.");
        QTest::newRow("no version") << QByteArray("{\"layerCatalog\": []}") << older;
        // Values of the wrong kind are named, not blamed on an older program.
        QTest::newRow("string version")
            << QByteArray("{\"version\": \"6\"}")
            << "The project file is damaged: \"version\" is a text (\"6\"), where a whole number is expected.";
        QTest::newRow("fraction version")
            << QByteArray("{\"version\": 6.5}")
            << "The project file is damaged: \"version\" is a number (6.5), where a whole number is expected.";
        QTest::newRow("array root") << QByteArray("[6]")
                                    << "The project file is damaged: it holds a list where a project object is "
                                       "expected.";
        QTest::newRow("catalog of the wrong kind")
            << QByteArray("{\"version\": 6, \"layerCatalog\": \"roads\"}")
            << "\"layerCatalog\" is a text (\"roads\"), where a list is expected.";
        QTest::newRow("text code")
            << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": \"a\", \"type\": 1, \"code\": \"5\"}]}")
            << "Project layer catalog entry 1: \"code\" is a text (\"5\"), where a whole number is expected.";
        QTest::newRow("number name")
            << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": 7, \"type\": 1}]}")
            << "Project layer catalog entry 1: \"name\" is a number (7), where a text is expected.";
        QTest::newRow("entry not an object")
            << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": \"a\", \"type\": 1}, 3]}")
            << "Project layer catalog entry 2 is a number, where an object is expected.";
        QTest::newRow("version 7") << QByteArray("{\"version\": 7}")
                                   << "Unsupported project version: 7. This application supports version 6.";
        QTest::newRow("not json") << QByteArray("{ nope") << "Technical details: ";
        QTest::newRow("no catalog") << QByteArray("{\"version\": 6, \"layerCatalog\": {}}")
                                    << "Project is missing the layer catalog. The file may be corrupt or created "
                                       "by an unsupported version.";
        QTest::newRow("empty catalog") << QByteArray("{\"version\": 6.0, \"layerCatalog\": []}")
                                       << "Project is missing the layer catalog (layerCatalog is empty).";
        QTest::newRow("bad mask")
            << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": \"a\", \"type\": 1}, {\"name\": \"b\", "
                          "\"type\": 2}, {\"name\": \"c\", \"type\": 256}]}")
            << "Project layer catalog entry 3 has an invalid type mask.";
        QTest::newRow("empty name") << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": \"\", \"type\": 0}]}")
                                    << "Project layer catalog entry 1 has an empty name.";
    }
    void loadRefusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = Fixture(content);
        ProjectDocument doc;
        QString error;
        QVERIFY(!doc.Load(path, &error, false));
        QVERIFY2(error.startsWith(message) || error.contains(message), qPrintable(error));
        QVERIFY(!doc.IsOpen());
        QVERIFY(doc.Name().isEmpty());
        QVERIFY(doc.ProjectFilePath().isEmpty());
        QVERIFY(doc.FolderPath().isEmpty());
        QVERIFY(doc.LayerCatalog().IsEmpty());
    }

    // A file that is not JSON text says where it goes wrong, in words that
    // tell a cut-short file from a damaged one, names it, and says that the
    // files beside it are untouched and what to do.
    void unreadableFilesSayWhyAndWhatToDo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        const QByteArray whole = MinimalFile();
        QTest::newRow("empty") << QByteArray() << "The project file <path> is empty.";
        QTest::newRow("only blanks") << QByteArray(" \n\t\n") << "The project file <path> is empty.";
        QTest::newRow("cut inside the layer catalog")
            << whole.left(whole.indexOf("Roads"))
            << QString("The project file <path> is cut short: it ends at byte %1, in the middle of the project.")
                   .arg(whole.indexOf("Roads"));
        QTest::newRow("cut before its last brace, then a line break")
            << whole.left(whole.lastIndexOf('}')) + "\n"
            << QString("The project file <path> is cut short: it ends at byte %1, in the middle of the project.")
                   .arg(whole.lastIndexOf('}') + 1);
        QByteArray flipped = whole;
        const qsizetype damage = whole.indexOf("\"name\"");
        flipped[damage] = '\x01';
        // Bytes are counted from 1, as a user counts them.
        QTest::newRow("a damaged byte") << flipped
                                        << QString("The project file <path> is damaged at byte %1, or it is not a "
                                                   "Korvane project file.")
                                               .arg(damage + 1);
        QTest::newRow("another kind of file")
            << QByteArray("<?xml version=\"1.0\"?>\n<project/>\n")
            << "The project file <path> is damaged at byte 1, or it is not a Korvane project file.";
    }
    void unreadableFilesSayWhyAndWhatToDo()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        const QString path = Fixture(content, QStringLiteral("site.KVP"));
        ProjectDocument doc;
        QString error;
        QVERIFY(!doc.Load(path, &error, false));
        const QStringList parts = error.split(QStringLiteral("\n\n"));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], cause.replace(QStringLiteral("<path>"), QDir::toNativeSeparators(path)));
        QCOMPARE(parts[1], QStringLiteral("The shapefiles, point clouds and other files in its folder are untouched. "
                                          "Restore the project file from a backup, or create a new project and add "
                                          "those files to it."));
        QVERIFY2(parts[2].startsWith(QStringLiteral("Technical details: ")) && parts[2].size() > 19,
                 qPrintable(parts[2]));
        QVERIFY(!doc.IsOpen());
    }

    void missingFileNamesThePath()
    {
        ProjectDocument doc;
        QString error;
        const QString path = MakeTempDir(m_Dir) + QStringLiteral("/gone.KVP");
        QVERIFY(!doc.Load(path, &error, false));
        // The system's reason follows the path.
        QCOMPARE(error, QStringLiteral("Cannot open file: %1\n%2").arg(path, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }

    void failedLoadThenSaveLeavesTheFileAlone()
    {
        const QByteArray rejected("{\"version\": 6, \"name\": \"x\", \"layerCatalog\": []}");
        const QString path = Fixture(rejected, QStringLiteral("rejected.KVP"));
        WriteAll(MakeTempDir(m_Dir) + QStringLiteral("/a.las"), "x");
        ProjectDocument doc;
        QVERIFY(!doc.Load(path));
        QVERIFY(!doc.SaveNow());
        doc.AddFile(MakeTempDir(m_Dir) + QStringLiteral("/a.las"), 0);
        doc.SetLineWidth(5.0f);
        doc.Close();
        QCOMPARE(ReadAll(path), rejected);
    }

    void loadRepairs()
    {
        ProjectDocument doc;
        QTest::ignoreMessage(QtWarningMsg,
                             "ProjectDocument: editing.snapElementsMask=16 coerced to default (Vertex). Empty mask "
                             "is invalid.");
        QTest::ignoreMessage(QtWarningMsg,
                             "ProjectDocument: classificationMask has length 63, expected 64. Falling back to "
                             "all-visible.");
        QVERIFY(LoadInto(doc, MinimalFile({
                                  {"attributeSchema", QJsonArray{" id ", "Height", "lname"}},
                                  {"editing", QJsonObject{{"snapElementsMask", 16},
                                                          {"snapMode", 3},
                                                          {"snapRadiusPx", 2},
                                                          {"vertexCoincidenceToleranceM", 1}}},
                                  {"drawSettings", QJsonObject{{"vertexRadius", 5}, {"fillOpacity", -5}}},
                                  {"classificationMask", QString(63, u'0')},
                                  {"classificationColors", QJsonObject{{"300", "#ff0000"}, {"4", "nonsense"},
                                                                       {"5", "#00ff00"}}},
                                  {"camera", QJsonObject{{"position", QJsonArray{1, 2, 3, 4}},
                                                         {"focalPoint", QJsonArray{1, 2}}}},
                              })));
        QCOMPARE(doc.AttributeSchema(), std::vector<QString>{"Height"});
        QCOMPARE(doc.SnapElementsMask(), std::uint8_t(4));
        QCOMPARE(doc.SnapMode(), std::uint8_t(1));
        QCOMPARE(doc.SnapRadiusPx(), 4);
        QCOMPARE(doc.VertexCoincidenceToleranceM(), 0.01);
        QCOMPARE(doc.PointRadius(), 5.0f);
        QCOMPARE(doc.FillOpacity(), 0);
        QVERIFY(doc.ClassificationMask().all());
        auto palette = DefaultClassificationPalette();
        palette[5] = QColor(0, 255, 0);
        QCOMPARE(doc.ClassificationPalette(), palette);
        QCOMPARE(doc.Camera().position, (Vec3d{1, 2, 3}));
        QCOMPARE(doc.Camera().focalPoint, (Vec3d{0, 0, 0}));
        QCOMPARE(doc.Camera().viewAngle, 30.0);

        ProjectDocument other;
        QTest::ignoreMessage(QtWarningMsg,
                             "ProjectDocument: editing.snapElementsMask=0 coerced to default (Vertex). Empty mask "
                             "is invalid.");
        QTest::ignoreMessage(QtWarningMsg,
                             "ProjectDocument: classificationMask contains a non-hex character. Falling back to "
                             "all-visible.");
        QVERIFY(LoadInto(other, MinimalFile({{"editing", QJsonObject{{"snapElementsMask", 0}, {"snapRadiusPx", 100}}},
                                             {"classificationMask", QStringLiteral("0g") + QString(62, u'0')},
                                             {"attributeSchema", QJsonArray{}}})));
        QVERIFY(other.AttributeSchema().empty());
        QCOMPARE(other.SnapRadiusPx(), 64);
        QVERIFY(other.ClassificationMask().all());
        QCOMPARE(other.Camera(), ProjectCamera{});

        ProjectDocument defaults;
        QVERIFY(LoadInto(defaults, MinimalFile()));
        QCOMPARE(defaults.AttributeSchema(), (std::vector<QString>{"ATRIBUT1", "ATRIBUT2", "ATRIBUT3"}));
        QCOMPARE(defaults.SnapElementsMask(), std::uint8_t(4));
        QCOMPARE(defaults.LayerCatalog().Layers()[0].color, QColor(255, 255, 255));
    }

    void catalogRepeatsAndFileEntries()
    {
        ProjectDocument doc;
        const QJsonArray files{
            QJsonObject{{"id", "f1"}, {"originalPath", "old.las"}, {"camera", QJsonObject{{"position", QJsonArray{1, 2}}}}},
            QJsonObject{{"id", "f2"}, {"path", "a.SHP"}, {"format", "SHP"}, {"gcpSize", 99}, {"gcpShape", "Triangle"}},
        };
        QVERIFY(LoadInto(doc, MinimalFile({{"layerCatalog", QJsonArray{QJsonObject{{"name", "a"}, {"type", 1}, {"code", 5}},
                                                                        QJsonObject{{"name", "b"}, {"type", 258}, {"code", 5}}}},
                                           {"files", files},
                                           {"currentSink", QJsonObject{{"kind", "external"}, {"externalFileId", "f2"}}}})));
        QCOMPARE(doc.LayerCatalog().Count(), 2);
        QCOMPARE(doc.LayerCatalog().FindByCode(5)->name, QStringLiteral("b"));
        QCOMPARE(doc.LayerCatalog().FindByCode(5)->typeMask, std::uint8_t(2));
        const ProjectFileEntry* f1 = doc.FindFile("f1");
        QCOMPARE(f1->path, std::string("old.las"));
        QVERIFY(f1->hasCamera);
        QCOMPARE(f1->position, (Vec3d{0, 0, 0}));
        const ProjectFileEntry* f2 = doc.FindFile("f2");
        QCOMPARE(f2->gcpSize, 20);
        QCOMPARE(f2->gcpShape, GcpShape::Circle);
        // "SHP" is not "shp": the sink falls back to the bundle.
        QVERIFY(doc.IsCurrentSinkBundle());
    }

    void shapeSetsAndSinkFallbacks()
    {
        const auto member = [](const char* id, const char* name, const char* set) {
            return QJsonObject{{"id", id}, {"path", name}, {"localName", name}, {"format", "shp"}, {"shapeSetId", set}};
        };
        const QJsonArray files{member("a", "s1_polylines.shp", "S1"), member("b", "s1_points.shp", "S1"),
                               member("c", "s2_polylines.shp", "S2"), member("d", "s2_polygons.shp", "S2"),
                               member("e", "S2_POINTS.SHP", "S2")};
        const QJsonArray sets{QJsonObject{{"id", "S1"}, {"name", "incomplete"}},
                              QJsonObject{{"id", "S2"}, {"name", "complete"}},
                              QJsonObject{{"id", "S2"}, {"name", "repeat"}}, QJsonObject{{"id", ""}, {"name", "none"}}};
        ProjectDocument doc;
        QVERIFY(LoadInto(doc, MinimalFile({{"files", files},
                                           {"shapeSets", sets},
                                           {"currentSink", QJsonObject{{"kind", "set"}, {"setId", "S1"}}}})));
        QCOMPARE(doc.ShapeSets().size(), std::size_t(1));
        QCOMPARE(doc.ShapeSets()[0].name, QStringLiteral("complete"));
        QVERIFY(doc.FindFile("a")->shapeSetId.empty());
        QVERIFY(doc.FindFile("b")->shapeSetId.empty());
        QCOMPARE(doc.FindFile("e")->shapeSetId, std::string("S2"));
        QVERIFY(doc.IsCurrentSinkBundle());

        ProjectDocument toSet;
        QVERIFY(LoadInto(toSet, MinimalFile({{"files", files},
                                             {"shapeSets", sets},
                                             {"currentSink", QJsonObject{{"kind", "set"}, {"setId", "S2"}}}})));
        QCOMPARE(toSet.CurrentSinkSetId(), std::string("S2"));
        QCOMPARE(QFileInfo(QString::fromStdString(toSet.CurrentSinkPaths().points)).fileName(),
                 QStringLiteral("S2_POINTS.SHP"));

        ProjectDocument unknown;
        QVERIFY(LoadInto(unknown, MinimalFile({{"files", files},
                                               {"currentSink", QJsonObject{{"kind", "external"}, {"externalFileId", "zz"}}}})));
        QVERIFY(unknown.IsCurrentSinkBundle());
    }

    void loadEmitsOnlyDirtyChanged()
    {
        ProjectDocument doc;
        doc.SetLineWidth(8.0f);
        QSignalSpy dirty(&doc, &ProjectDocument::DirtyChanged);
        QSignalSpy catalog(&doc, &ProjectDocument::LayerCatalogChanged);
        QVERIFY(LoadInto(doc, MinimalFile()));
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(catalog.count(), 0);
    }
};

KORVANE_TEST(ProjectFileFormatTest)
#include "ProjectFileFormatTest.moc"
