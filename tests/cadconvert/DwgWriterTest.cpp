#include "CadTestSupport.h"
#include "cadconvert/KvlinesForCad.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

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
