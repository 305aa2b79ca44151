#include "CadTestSupport.h"
#include "DrawingOracles.h"
#include "cadconvert/CadColors.h"
#include "cadconvert/KvlinesForCad.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <limits>

#include <sys/resource.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// What GDAL's ogrinfo reports of a drawing: per layer, its features as
// vertex lists (a point is one vertex).
struct OgrFeature {
    bool m_Point = false;
    QString m_Color; // "#RRGGBBAA" of the layer's colour index
    std::vector<double> m_Coords;
};
using OgrLayers = std::map<QString, std::vector<OgrFeature>>;

QString ResolveEscapes(QString name)
{
    static const QRegularExpression escape(R"(\\U\+([0-9A-Fa-f]{4}))");
    QRegularExpressionMatch match;
    while ((match = escape.match(name)).hasMatch())
        name.replace(match.capturedStart(), match.capturedLength(), QChar(match.captured(1).toUShort(nullptr, 16)));
    return name;
}

bool ReadWithOgr(const QString& path, OgrLayers& layers, QString& error)
{
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (ogrinfo.isEmpty()) {
        error = "ogrinfo (gdal-bin) is not installed";
        return false;
    }
    QProcess process;
    process.start(ogrinfo, {"-al", path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        error = "ogrinfo failed: " + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression layerLine(R"(^Layer name: (.*)$)");
    static const QRegularExpression geometryLine(R"(^\s+(POINT|LINESTRING) Z \((.*)\)$)");
    static const QRegularExpression colorLine(R"(^\s+color \(String\) = (#[0-9A-F]+)$)");
    QString current;
    QString color;
    for (const QString& line : text.split('\n')) {
        if (const auto match = layerLine.match(line); match.hasMatch()) {
            current = ResolveEscapes(match.captured(1));
            layers[current];
        } else if (const auto colorMatch = colorLine.match(line); colorMatch.hasMatch()) {
            color = colorMatch.captured(1);
        } else if (const auto geometry = geometryLine.match(line); geometry.hasMatch()) {
            OgrFeature feature;
            feature.m_Color = color;
            feature.m_Point = geometry.captured(1) == "POINT";
            for (const QString& vertex : geometry.captured(2).split(',')) {
                for (const QString& value : vertex.split(' ', Qt::SkipEmptyParts))
                    feature.m_Coords.push_back(value.toDouble());
            }
            layers[current].push_back(feature);
        }
    }
    return true;
}

// A survey drawing: several layers, flat and 3D polylines, open and closed,
// and points.
CadDocument SurveyDocument()
{
    CadDocument document;
    document.m_Layers.Append("Ground", 0xFFFF0000u);
    document.m_Layers.Append("Kerb", 0xFF00FF00u);
    document.m_Layers.Append("Survey points", 0xFFFFFF00u);
    document.m_Layers.Append("Țarc", 0xFF0000FFu);
    auto add = [&document](std::uint32_t layer, std::uint8_t closed, std::vector<double> coords) {
        document.m_Polylines.Add(layer, closed).m_Coords = std::move(coords);
    };
    add(0, 0, {500100.125, 4400200.25, 101.5, 500110.5, 4400205.75, 102.25, 500120.0, 4400190.0, 99.875,
               500130.25, 4400185.5, 100.0, 500140.0, 4400200.0, 103.125});
    add(1, 1, {500000.0, 4400000.0, 0.0, 500050.0, 4400000.0, 0.0, 500050.0, 4400030.0, 0.0, 500000.0, 4400030.0, 0.0});
    add(1, 0, {500000.0, 4400040.0, 0.0, 500050.0, 4400040.0, 0.0});
    for (double x : {500010.5, 500020.25, 500030.125})
        add(2, 1, {x, 4400010.0, 98.5, x, 4400010.0, 98.5});
    add(3, 1, {0.0, 0.0, 5.0, 10.0, 0.0, 6.0, 10.0, 10.0, 7.0});
    return document;
}

// What every reader should take from a written drawing, in model-space
// order: the document's polylines on the layers of the names they are
// written with.
std::vector<OracleEntity> WrittenEntities(const CadDocument& document, const QStringList& names)
{
    std::vector<OracleEntity> entities;
    for (const CadPolyline& polyline : document.m_Polylines.Polylines()) {
        OracleEntity entity;
        entity.m_Layer = names[int(polyline.m_Layer)];
        entity.m_Point = polyline.m_Closed && polyline.VertexCount() == 2;
        entity.m_Closed = polyline.m_Closed && !entity.m_Point;
        entity.m_Coords = entity.m_Point ? std::vector<double>(polyline.m_Coords.begin(), polyline.m_Coords.begin() + 3)
                                         : polyline.m_Coords;
        entities.push_back(entity);
    }
    return entities;
}

QString Describe(const OracleEntity& entity)
{
    QStringList coords;
    for (double value : entity.m_Coords)
        coords << QString::number(value, 'g', 17);
    return QString("%1 on '%2'%3 (%4)")
        .arg(entity.m_Point ? "point" : "polyline", entity.m_Layer, entity.m_Closed ? " closed" : "", coords.join(' '));
}

// Compares a reader's entities with the expected ones, coordinates exactly.
bool SameEntities(const std::vector<OracleEntity>& got, const std::vector<OracleEntity>& wanted, QString& difference)
{
    for (std::size_t i = 0; i < std::max(got.size(), wanted.size()); ++i) {
        const QString a = i < got.size() ? Describe(got[i]) : QString("nothing");
        const QString b = i < wanted.size() ? Describe(wanted[i]) : QString("nothing");
        if (a != b) {
            difference = QString("entity %1: read %2, wanted %3").arg(i).arg(a, b);
            return false;
        }
    }
    return true;
}

// Every wanted layer with its colour index, and no other layer.
bool SameLayers(const OracleDrawing& drawing, const std::map<QString, int>& wanted, QString& difference)
{
    for (const auto& [name, color] : wanted) {
        const auto found = drawing.m_LayerColors.find(name);
        if (found == drawing.m_LayerColors.end() || found->second != color) {
            difference = QString("layer '%1' with colour %2 is %3").arg(name).arg(color).arg(
                found == drawing.m_LayerColors.end() ? QString("missing") : QString::number(found->second));
            return false;
        }
    }
    if (drawing.m_LayerColors.size() != wanted.size()) {
        difference = QString("%1 layers read, %2 written").arg(drawing.m_LayerColors.size()).arg(wanted.size());
        return false;
    }
    return true;
}

// LibreDWG, libdxfrw (and ezdxf on libdxfrw's DXF conversion) and GDAL take
// the same layers, entities and coordinates from a written drawing; the
// first difference is reported.
bool OpensInEveryReader(const QString& dwg, const std::map<QString, int>& layers,
                        const std::vector<OracleEntity>& wanted, QString& error, OracleDrawing* libredwgRead = nullptr,
                        OracleDrawing* libdxfrwRead = nullptr)
{
    OracleDrawing libredwg;
    OracleDrawing libdxfrw;
    const QString dxf = dwg + ".dxf";
    if (!ReadWithDwgOracles(dwg, dxf, libredwg, libdxfrw, error))
        return false;
    if (libredwgRead)
        *libredwgRead = libredwg;
    if (libdxfrwRead)
        *libdxfrwRead = libdxfrw;
    if (libredwg.m_ErrorCode != 0) {
        error = QString("LibreDWG reports error bits %1").arg(libredwg.m_ErrorCode);
        return false;
    }
    // LibreDWG's JavaScript conversion lists the vertices of an AutoCAD
    // 2000 3D polyline up to the one its last-vertex reference names,
    // that one left out: it reads AutoCAD's own example_2000.dwg the same
    // way (its 3D polyline with 3 of the 4 vertices every other reader
    // finds). Its vertex lists are compared without their last vertex.
    std::vector<OracleEntity> wantedByLibredwg = wanted;
    for (OracleEntity& entity : wantedByLibredwg) {
        if (!entity.m_Point)
            entity.m_Coords.resize(entity.m_Coords.size() - 3);
    }
    OracleDrawing ezdxf;
    QString difference;
    const bool same = (SameLayers(libredwg, layers, difference) || (difference.prepend("LibreDWG: "), false))
                      && (SameEntities(libredwg.m_Entities, wantedByLibredwg, difference)
                          || (difference.prepend("LibreDWG: "), false))
                      && (SameLayers(libdxfrw, layers, difference) || (difference.prepend("libdxfrw: "), false))
                      && (SameEntities(libdxfrw.m_Entities, wanted, difference) || (difference.prepend("libdxfrw: "), false));
    if (!same) {
        error = difference;
        return false;
    }
    if (!ReadWithEzdxf(dxf, ezdxf, error))
        return false;
    // ezdxf adds the layer every drawing it loads has for dimension points.
    if (!layers.count("Defpoints"))
        ezdxf.m_LayerColors.erase("Defpoints");
    if (!SameLayers(ezdxf, layers, difference) || !SameEntities(ezdxf.m_Entities, wanted, difference)) {
        error = "ezdxf: " + difference;
        return false;
    }
    OgrLayers gdal;
    if (!ReadWithOgr(dwg, gdal, error))
        return false;
    std::map<QString, std::vector<std::vector<double>>> gdalWanted;
    for (const OracleEntity& entity : wanted)
        gdalWanted[entity.m_Layer].push_back(entity.m_Coords);
    if (gdal.size() != gdalWanted.size()) {
        error = QString("GDAL: %1 layers with features, %2 written").arg(gdal.size()).arg(gdalWanted.size());
        return false;
    }
    for (const auto& [layer, features] : gdalWanted) {
        std::vector<std::vector<double>> got;
        for (const OgrFeature& feature : gdal[layer])
            got.push_back(feature.m_Coords);
        if (got != features) {
            error = "GDAL: the features of layer '" + layer + "' differ";
            return false;
        }
    }
    return true;
}

} // namespace

class DwgWriterTest : public QObject {
    Q_OBJECT

private slots:
    // GDAL, written without our code, reads the drawing back: the layers
    // with unique names, one feature per point or polyline, every vertex
    // exactly once.
    void writtenDrawingOpensInGdal()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), SampleDocument()), 0);
        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"});
        QCOMPARE(run.m_Stderr, QByteArray());
        QCOMPARE(run.m_ExitCode, 0);

        OgrLayers layers;
        QString error;
        QVERIFY2(ReadWithOgr(folder + "/out.dwg", layers, error), qPrintable(error));
        // GDAL lists only layers with features; "0" has none.
        QCOMPARE(layers.size(), std::size_t(4));
        QVERIFY(layers.count("Țarc") && layers.count("A (2)"));

        QCOMPARE(layers["A"].size(), std::size_t(1));
        QVERIFY(layers["A"][0].m_Point);
        QCOMPARE(layers["A"][0].m_Coords, (std::vector<double>{500000.25, 4400000.5, 12.75}));
        // Red stays index 1, green 128 becomes index 3 (full green), white 7.
        QCOMPARE(layers["A"][0].m_Color, QString("#FF0000FF"));
        QCOMPARE(layers["B"][0].m_Color, QString("#00FF00FF"));
        QCOMPARE(layers["B"].size(), std::size_t(1));
        QCOMPARE(layers["B"][0].m_Coords, (std::vector<double>{1, 2, 3, 4, 5, 6, 7.5, 8.5, 9.5}));
        QCOMPARE(layers["A (2)"].size(), std::size_t(1));
        QCOMPARE(layers["A (2)"][0].m_Color, QString("#FFFFFFFF"));
        QCOMPARE(layers["A (2)"][0].m_Coords, (std::vector<double>{0, 0, 0, 10, 0, 0, 10, 10, 1, 0, 10, 1}));
        QCOMPARE(layers["Țarc"].size(), std::size_t(1));
        QVERIFY(!layers["Țarc"][0].m_Point);
        QCOMPARE(layers["Țarc"][0].m_Coords, (std::vector<double>{6, 6, 6, 6, 6, 6}));
    }

    // The drawing opens in the general readers a CAD partner uses, which
    // refuse drawings without the classes, layouts and plot style every
    // CAD-written drawing holds: LibreDWG, libdxfrw (and ezdxf on libdxfrw's
    // DXF conversion of it) and GDAL take the same layers, entities and
    // coordinates from it.
    void writtenDrawingOpensInEveryReader()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const CadDocument document = SurveyDocument();
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), document), 0);
        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"});
        QCOMPARE(run.m_Stderr, QByteArray());
        QCOMPARE(run.m_ExitCode, 0);
        const std::map<QString, int> layers = {{"Ground", 1}, {"Kerb", 3}, {"Survey points", 2}, {"Țarc", 5}, {"0", 7}};
        const std::vector<OracleEntity> wanted =
            WrittenEntities(document, {"Ground", "Kerb", "Survey points", "Țarc"});
        QString error;
        OracleDrawing libredwg;
        OracleDrawing libdxfrw;
        QVERIFY2(OpensInEveryReader(folder + "/out.dwg", layers, wanted, error, &libredwg, &libdxfrw),
                 qPrintable(error));
        QCOMPARE(libredwg.m_Layouts, (QStringList{"Model", "Layout1"}));
        QCOMPARE(libredwg.m_Classes, (QStringList{"ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "LAYOUT", "DICTIONARYVAR"}));
        libdxfrw.m_Layouts.sort(); // in no particular order
        QCOMPARE(libdxfrw.m_Layouts, (QStringList{"Layout1", "Model"}));
    }

    // A table of 256 entries or more: the readers take the layer table's
    // count as a bit-long, which a bit-short reads the same only below 256.
    // Every layer of 300 arrives with its colour and its own entity.
    void drawingOfManyLayersOpensInEveryReader()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        CadDocument document;
        QStringList names;
        std::map<QString, int> layers = {{"0", 7}};
        for (int i = 0; i < 300; ++i) {
            const QString name = QString("Catalogue %1").arg(i, 3, 10, QChar('0'));
            const std::uint32_t argb = AciToArgb(1 + i % 15);
            document.m_Layers.Append(name.toStdString(), argb);
            names << name;
            layers[name] = NearestAciColor(argb);
            const double x = 500000.0 + i * 1.25;
            if (i % 2 == 0)
                document.m_Polylines.Add(i, 1).m_Coords = {x, 4400000.5, 100.0 + i, x, 4400000.5, 100.0 + i};
            else
                document.m_Polylines.Add(i, 0).m_Coords = {x, 4400000.0, 1.0, x + 0.5, 4400001.0, 2.0, x, 4400002.0, 3.0};
        }
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), document), 0);
        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"});
        QCOMPARE(run.m_Stderr, QByteArray());
        QCOMPARE(run.m_ExitCode, 0);
        QString error;
        QVERIFY2(OpensInEveryReader(folder + "/out.dwg", layers, WrittenEntities(document, names), error),
                 qPrintable(error));
    }

    // CAD programs compare layer names without regard to letter case, so
    // names equal but for case are written apart (the later with a number,
    // said on the error stream) and no reader merges two layers.
    void layerNamesEqualButForCaseStayApart()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        CadDocument document;
        for (const char* name : {"Road", "ROAD", "Kerb", "road", "ROAD (2)"})
            document.m_Layers.Append(name, 0xFFFF0000u);
        for (std::uint32_t i = 0; i < 5; ++i)
            document.m_Polylines.Add(i, 1).m_Coords = {10.0 * i, 1, 2, 10.0 * i, 1, 2};
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), document), 0);
        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"});
        QCOMPARE(run.m_ExitCode, 0);
        const QStringList names = {"Road", "ROAD (2)", "Kerb", "road (3)", "ROAD (2) (2)"};
        std::map<QString, int> layers = {{"0", 7}};
        for (const QString& name : names)
            layers[name] = 1;
        QString error;
        QVERIFY2(OpensInEveryReader(folder + "/out.dwg", layers, WrittenEntities(document, names), error),
                 qPrintable(error));
        const QString reason = "CAD programs compare layer names without regard to letter case, and ";
        QCOMPARE(run.m_Stderr, ToolLine("layer \"ROAD\" is written as \"ROAD (2)\": " + reason + "\"Road\" comes before it")
                                   + ToolLine("layer \"road\" is written as \"road (3)\": " + reason
                                              + "\"Road\" comes before it")
                                   + ToolLine("layer \"ROAD (2)\" is written as \"ROAD (2) (2)\": " + reason
                                              + "\"ROAD (2)\" comes before it"));
    }

    // Layer names CAD programs refuse and coordinates that are no numbers
    // stop the export with a message naming the fault, and no drawing is
    // left behind; the longest accepted name and a 255-character name with
    // letters beyond ASCII pass.
    void refusedNamesAndCoordinatesStopTheExport_data()
    {
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<QList<double>>("coords");
        QTest::addColumn<QString>("message"); // empty: the export succeeds

        const QList<double> line = {0, 0, 0, 1, 1, 1};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("empty name") << QStringList{"A", ""} << line << "layer 1 has an empty name, which CAD programs refuse";
        for (const QChar c : QString("<>/\\\":;?*|=`")) {
            QTest::addRow("name with %s", qPrintable(QString(c)))
                << QStringList{QString("Kerb") + c + "east"} << line
                << QString("layer name \"Kerb%1east\" holds the character %1, which CAD programs refuse in layer names").arg(c);
        }
        QTest::newRow("256 characters") << QStringList{QString(256, 'L')} << line
                                        << QString("layer name \"%1...\" is 256 characters long, CAD programs accept at "
                                                   "most 255").arg(QString(32, 'L'));
        QTest::newRow("255 characters") << QStringList{QString(255, 'L')} << line << QString();
        QTest::newRow("255 letters beyond ASCII") << QStringList{QString(255, QChar(0x021A))} << line << QString();
        QTest::newRow("renamed past 255") << QStringList{QString(253, 'L'), QString(253, 'L')} << line
                                          << QString("layer name \"%1...\" is 257 characters long, CAD programs accept "
                                                     "at most 255").arg(QString(32, 'L'));
        QTest::newRow("NaN x") << QStringList{"A"} << QList<double>{0, 0, 0, nan, 1, 1}
                               << "polyline 0 vertex 1 has a coordinate that is not a finite number";
        QTest::newRow("infinite z") << QStringList{"A"} << QList<double>{0, 0, inf, 1, 1, 1}
                                    << "polyline 0 vertex 0 has a coordinate that is not a finite number";
        QTest::newRow("point at minus infinity") << QStringList{"A"} << QList<double>{-inf, 0, 0, -inf, 0, 0}
                                                 << "polyline 0 vertex 0 has a coordinate that is not a finite number";
    }

    void refusedNamesAndCoordinatesStopTheExport()
    {
        QFETCH(QStringList, layers);
        QFETCH(QList<double>, coords);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        CadDocument document;
        for (const QString& name : layers)
            document.m_Layers.Append(name.toStdString(), 0xFFFFFFFFu);
        // Two equal vertices travel as a closed polyline: a point.
        const bool point = coords.mid(0, 3) == coords.mid(3, 3);
        document.m_Polylines.Add(0, point ? 1 : 0).m_Coords = {coords.begin(), coords.end()};
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), document), 0);

        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"});
        QVERIFY(!run.m_Crashed);
        if (message.isEmpty()) {
            QCOMPARE(run.m_Stderr, QByteArray());
            QCOMPARE(run.m_ExitCode, 0);
            OgrLayers gdal;
            QString error;
            QVERIFY2(ReadWithOgr(folder + "/out.dwg", gdal, error), qPrintable(error));
            QCOMPARE(gdal.size(), std::size_t(1));
            QCOMPARE(gdal.begin()->first, layers[0]);
            return;
        }
        QCOMPARE(run.m_Stderr, ToolLine("cannot write output: " + folder + "/out.dwg (" + message + ")"));
        QCOMPARE(run.m_ExitCode, 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"in.kvlines"});
    }

    void emptyExchangeFileGivesAnEmptyDrawing()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/in.kvlines", KvlinesBytes().Header(0, 0).data));
        QCOMPARE(RunTool({folder + "/in.kvlines", folder + "/out.dwg"}).m_ExitCode, 0);
        OgrLayers layers;
        QString error;
        QVERIFY2(ReadWithOgr(folder + "/out.dwg", layers, error), qPrintable(error));
        QVERIFY(layers.empty());
    }

    void writeFailingPartWayLeavesNoDrawing()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        CadDocument document;
        document.m_Layers.Append("A", 0xFFFF0000u);
        CadPolyline& polyline = document.m_Polylines.Add(0, 0);
        for (int i = 0; i < 20000; ++i)
            polyline.AddVertex(i, i, i);
        QCOMPARE(WriteKvlinesForCad((folder + "/in.kvlines").toLocal8Bit().constData(), document), 0);
        const ToolRun run = RunTool({folder + "/in.kvlines", folder + "/out.dwg"}, [] {
            rlimit size{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &size);
        });
        QVERIFY(!run.m_Crashed);
        QCOMPARE(run.m_ExitCode, 1);
        QCOMPARE(run.m_Stderr, ToolLine("cannot write output: " + folder + "/out.dwg"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"in.kvlines"});
    }
};

KORVANE_TEST(DwgWriterTest)
#include "DwgWriterTest.moc"
