#include "CadTestSupport.h"
#include "cadconvert/KvlinesForCad.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace korvane;
using namespace korvane::test;

class KvlinesForCadTest : public QObject {
    Q_OBJECT

private slots:
    // Every defect of an exchange file read for export gives its message and
    // exit code 1, before any count in the file is trusted for allocation.
    void defectsGiveTheirMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        using B = KvlinesBytes;
        QTest::newRow("7 bytes") << QByteArray("KVLINES") << "not an .kvlines file: %1";
        QTest::newRow("wrong magic") << B().Header(0, 0).data.replace(0, 8, "KVLINES2") << "not an .kvlines file: %1";
        QTest::newRow("header") << B().Raw("KVLINES1").U32(1).data << "truncated .kvlines header: %1";
        QTest::newRow("bounds") << B().Raw("KVLINES1").U32(0).U32(0).F64(1).data << "truncated .kvlines AABB: %1";
        QTest::newRow("second layer missing") << B().Header(2, 0).Layer("A", 1).data << "truncated .kvlines layer table";
        QTest::newRow("huge layer count") << B().Header(0xFFFFFFFFu, 0).data << "truncated .kvlines layer table";
        QTest::newRow("huge name length") << B().Header(1, 0).U32(0xFFFFFFFFu).Raw("abc").data
                                          << "truncated .kvlines layer name";
        QTest::newRow("colour") << B().Header(1, 0).U32(1).Raw("A").U8(0).data << "truncated .kvlines layer color";
        QTest::newRow("polyline header") << B().Header(1, 1).Layer("A", 1).U32(0).U8(0).data
                                         << "truncated .kvlines polyline header";
        QTest::newRow("huge polyline count") << B().Header(1, 0xFFFFFFFFu).Layer("A", 1).data
                                             << "truncated .kvlines polyline header";
        QTest::newRow("unknown layer") << B().Header(5, 1).Layer("", 0).Layer("", 0).Layer("", 0).Layer("", 0)
                                               .Layer("", 0).U32(5).U8(0).U32(0).data
                                       << "polyline references unknown layer 5";
        QTest::newRow("huge vertex count") << B().Header(1, 1).Layer("A", 1).U32(0).U8(0).U32(0xFFFFFFFFu).F64(1).data
                                           << "truncated .kvlines polyline vertices";
        QTest::newRow("cut vertex") << B().Header(1, 1).Layer("A", 1).U32(0).U8(0).U32(1).F64(1).F64(2).data
                                    << "truncated .kvlines polyline vertices";
    }
    void defectsGiveTheirMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString input = folder + "/in.kvlines";
        QVERIFY(WriteFile(input, bytes));
        const ToolRun run = RunTool({input, folder + "/out.dwg"});
        QVERIFY(!run.m_Crashed);
        QCOMPARE(run.m_ExitCode, 1);
        QCOMPARE(run.m_Stderr, ToolLine(message.contains("%1") ? message.arg(input) : message));
        QVERIFY(!QFile::exists(folder + "/out.dwg"));
    }

    void missingInputCannotBeOpened()
    {
        const ToolRun run = RunTool({"/nonexistent/in.kvlines", "/nonexistent/out.dwg"});
        QCOMPARE(run.m_ExitCode, 1);
        QCOMPARE(run.m_Stderr, ToolLine("cannot open input: /nonexistent/in.kvlines"));
    }

    void roundTripKeepsRecordsAsStored()
    {
        CadDocument document;
        QCOMPARE(document.m_Layers.Add("Road", 0xFF102030u), 0u);
        QCOMPARE(document.m_Layers.Add("", 0x80FFFFFFu), 1u);
        QCOMPARE(document.m_Layers.Add("Road", 0xFF000000u), 0u); // the first colour wins
        CadPolyline& line = document.m_Polylines.Add(0, 2); // a closed byte of 2 stays 2
        line.AddVertex(1, 2, 3);
        line.AddVertex(-4, 5, std::numeric_limits<double>::quiet_NaN());
        document.m_Polylines.Add(1, 0);

        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + "/a.kvlines";
        QCOMPARE(WriteKvlinesForCad(path.toLocal8Bit().constData(), document), 0);
        const QByteArray bytes = ReadFile(path);
        // Magic, counts, bounds, "Road" record, empty-name record (no name bytes).
        QCOMPARE(bytes.left(16), KvlinesBytes().Raw("KVLINES1").U32(2).U32(2).data);
        QCOMPARE(bytes.mid(64, 20), KvlinesBytes().Layer("Road", 0xFF102030u).Layer("", 0x80FFFFFFu).data);

        CadDocument back;
        QVERIFY(ReadDocument(path, back));
        QCOMPARE(back.m_Layers.Count(), std::size_t(2));
        QCOMPARE(back.m_Layers[0].m_Name, std::string("Road"));
        QCOMPARE(back.m_Layers[0].m_Color, 0xFF102030u);
        QCOMPARE(back.m_Layers[1].m_Name, std::string());
        QCOMPARE(back.m_Polylines.Count(), std::size_t(2));
        QCOMPARE(back.m_Polylines[0].m_Closed, std::uint8_t(2));
        QCOMPARE(back.m_Polylines[0].VertexCount(), std::size_t(2));
        QCOMPARE(back.m_Polylines[0].m_Coords[3], -4.0);
        QVERIFY(std::isnan(back.m_Polylines[0].m_Coords[5]));
        QCOMPARE(back.m_Polylines[1].VertexCount(), std::size_t(0));
    }

    void repeatedLayerNamesStaySeparateLayers()
    {
        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + "/a.kvlines";
        QVERIFY(WriteFile(path, KvlinesBytes().Header(2, 0).Layer("A", 1).Layer("A", 2).data));
        CadDocument document;
        QVERIFY(ReadDocument(path, document));
        QCOMPARE(document.m_Layers.Count(), std::size_t(2));
        QCOMPARE(document.m_Layers[1].m_Color, 2u);
    }

    void boundsCoverVerticesOrKeepStartValues_data()
    {
        QTest::addColumn<int>("polylines");
        QTest::addColumn<bool>("withVertex");
        QTest::addColumn<double>("minimumX");
        QTest::addColumn<double>("maximumX");
        QTest::newRow("no polylines") << 0 << false << 0.0 << 0.0;
        QTest::newRow("only empty polylines") << 1 << false << 1e300 << -1e300;
        QTest::newRow("vertices") << 2 << true << -7.0 << 9.0;
    }
    void boundsCoverVerticesOrKeepStartValues()
    {
        QFETCH(int, polylines);
        QFETCH(bool, withVertex);
        QFETCH(double, minimumX);
        QFETCH(double, maximumX);
        CadDocument document;
        document.m_Layers.Add("0", 0xFFFFFFFFu);
        for (int i = 0; i < polylines; ++i)
            document.m_Polylines.Add(0, 0);
        if (withVertex) {
            document.m_Polylines[0].AddVertex(9, 1, 2);
            document.m_Polylines[1].AddVertex(-7, 1, 2);
        }
        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + "/a.kvlines";
        QCOMPARE(WriteKvlinesForCad(path.toLocal8Bit().constData(), document), 0);
        const QByteArray bytes = ReadFile(path);
        double minimum = 0;
        double maximum = 0;
        std::memcpy(&minimum, bytes.constData() + 16, 8);
        std::memcpy(&maximum, bytes.constData() + 40, 8);
        QCOMPARE(minimum, minimumX);
        QCOMPARE(maximum, maximumX);
    }
};

KORVANE_TEST(KvlinesForCadTest)
#include "KvlinesForCadTest.moc"
