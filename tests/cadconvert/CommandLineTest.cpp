#include "CadTestSupport.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/CadConvertLauncher.h"
#include "vectorstore/Kvlines.h"

#include <QDir>
#include <QTest>

#include <sys/resource.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A drawing of many lines, so that its exchange file is far larger than a
// few kilobytes.
QByteArray ManyLines(int count)
{
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i)
        dxf += "0\nLINE\n8\nA\n10\n" + QByteArray::number(i) + "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

QByteArray Usage()
{
    const QString tool = ToolPath();
    return ToolLine("Usage: " + tool + " <input.dxf|.dwg> <output.kvlines>")
           + ToolLine("   or: " + tool + " <input.kvlines> <output.dwg>");
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsChooseVersionOrUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("-V") << QStringList{"-V"} << 0 << QByteArray("0.1.0\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("0.1.0\n");
        QTest::newRow("-v is not the version") << QStringList{"-v"} << 2 << QByteArray();
        QTest::newRow("no argument") << QStringList{} << 2 << QByteArray();
        QTest::newRow("one path") << QStringList{"a.dxf"} << 2 << QByteArray();
        QTest::newRow("three arguments") << QStringList{"a.dxf", "b.kvlines", "c"} << 2 << QByteArray();
    }
    void argumentsChooseVersionOrUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        const ToolRun run = RunTool(arguments);
        QVERIFY(!run.m_Crashed);
        QCOMPARE(run.m_ExitCode, exitCode);
        QCOMPARE(run.m_Stdout, out);
        if (exitCode == 2)
            QCOMPARE(run.m_Stderr, Usage());
        if (exitCode == 0)
            QVERIFY(run.m_Stderr.isEmpty());
    }

    // The direction and the reader follow the names' suffixes; what each
    // reader says about a file it cannot read shows which one ran.
    void suffixesChooseDirectionAndReader_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("upper-case export") << "IN.KVLINES" << "OUT.DWG" << 1 << "cannot open input: %1";
        QTest::newRow("exchange file to dxf is an import") << "in.kvlines" << "out.dxf" << 3 << "%1: not a DWG drawing";
        QTest::newRow("upper-case DXF") << "in.DXF" << "out.kvlines" << 3 << "%1: not an ASCII DXF file";
        QTest::newRow("dwg") << "in.dwg" << "out.kvlines" << 3 << "%1: not a DWG drawing";
        QTest::newRow("one-letter name") << "d" << "out.kvlines" << 3 << "%1: not a DWG drawing";
        QTest::newRow("bare suffix") << ".kvlines" << ".dwg" << 1 << "cannot open input: %1";
    }
    void suffixesChooseDirectionAndReader()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString in = folder + "/" + input;
        if (!message.startsWith("cannot open input"))
            QVERIFY(WriteFile(in, "this is neither a drawing nor an exchange file\n"));
        const ToolRun run = RunTool({in, folder + "/" + output});
        QCOMPARE(run.m_ExitCode, exitCode);
        QVERIFY2(run.m_Stderr.startsWith(ToolLine(message.arg(in))), run.m_Stderr.constData());
        if (exitCode == 3)
            QVERIFY(run.m_Stderr.endsWith(ToolLine(QString("I/O error reading %1 (libredwg err=4096)").arg(in))));
        QVERIFY(!QFile::exists(folder + "/" + output));
    }

    void drawingWithoutObjectsCreatesNoOutput()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/empty.dxf", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nEOF\n"));
        const ToolRun run = RunTool({folder + "/empty.dxf", folder + "/out.kvlines"});
        QCOMPARE(run.m_ExitCode, 3);
        QCOMPARE(run.m_Stderr, ToolLine(QString("no objects in %1 (libredwg err=0)").arg(folder + "/empty.dxf")));
        QVERIFY(!QFile::exists(folder + "/out.kvlines"));
    }

    void damagedDrawingWarnsAndKeepsTheRest()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QByteArray dxf = ManyLines(2);
        dxf.chop(QByteArray("0\nENDSEC\n0\nEOF\n").size());
        dxf += "0\nLINE\n10\nnan\n0\nENDSEC\n0\nEOF\n";
        QVERIFY(WriteFile(folder + "/d.dxf", dxf));
        const ToolRun run = RunTool({folder + "/d.dxf", folder + "/d.kvlines"});
        QCOMPARE(run.m_ExitCode, 0);
        QCOMPARE(run.m_Stderr, ToolLine(QString("warning: %1 loaded with errors (libredwg err=128), proceeding with "
                                                "partial data").arg(folder + "/d.dxf")));
        CadDocument document;
        QVERIFY(ReadDocument(folder + "/d.kvlines", document));
        QCOMPARE(document.m_Polylines.Count(), std::size_t(2));
    }

    void outputThatCannotBeOpenedFails()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/a.dxf", ManyLines(1)));
        const QString output = folder + "/missing/a.kvlines";
        const ToolRun run = RunTool({folder + "/a.dxf", output});
        QCOMPARE(run.m_ExitCode, 1);
        QCOMPARE(run.m_Stderr, ToolLine("cannot open output: " + output));
    }

    // A file-size limit makes a write fail part-way: the tool says so, exits
    // with 1 and leaves neither a cut file nor its temporary file, and an
    // earlier output stays as it was.
    void writeFailingPartWayLeavesNoCutFile()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/big.dxf", ManyLines(20000)));
        QVERIFY(WriteFile(folder + "/kept.kvlines", "earlier output"));
        const auto limit = [] {
            rlimit size{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &size);
        };
        for (const QString name : {"new.kvlines", "kept.kvlines"}) {
            const ToolRun run = RunTool({folder + "/big.dxf", folder + "/" + name}, limit);
            QVERIFY(!run.m_Crashed);
            QCOMPARE(run.m_ExitCode, 1);
            QCOMPARE(run.m_Stderr, ToolLine("cannot write output: " + folder + "/" + name));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"big.dxf", "kept.kvlines"}));
        QCOMPARE(ReadFile(folder + "/kept.kvlines"), QByteArray("earlier output"));
        // Without the limit the same conversion succeeds.
        QCOMPARE(RunTool({folder + "/big.dxf", folder + "/new.kvlines"}).m_ExitCode, 0);
        CadDocument document;
        QVERIFY(ReadDocument(folder + "/new.kvlines", document));
        QCOMPARE(document.m_Polylines.Count(), std::size_t(20000));
    }

    // Korvane's launcher and exchange-file reader work with the real tool:
    // the About probe, a drawing import and an export with its error text.
    void launcherDrivesTheRealTool()
    {
        QCOMPARE(CadConvertVersionOf(ToolPath().toStdString()), std::string("0.1.0"));
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteFile(folder + "/site.dxf", ManyLines(3)));
        const std::string drawing = (folder + "/site.dxf").toStdString();
        std::string error;
        QVERIFY2(RunCadConvertProgram(ToolPath().toStdString(), drawing, KvlinesPathFor(drawing), &error), error.c_str());
        LineGeometry geometry;
        QVERIFY2(ReadKvlines(KvlinesPathFor(drawing), geometry, &error), error.c_str());
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(3));
        QCOMPARE(geometry.m_Styles.at(1).m_LayerName, std::string("A"));

        QVERIFY2(WriteKvlines((folder + "/export.kvlines").toStdString(), geometry, &error), error.c_str());
        QVERIFY2(RunCadConvertProgram(ToolPath().toStdString(), (folder + "/export.kvlines").toStdString(),
                                      (folder + "/export.dwg").toStdString(), &error),
                 error.c_str());
        QVERIFY(QFile::exists(folder + "/export.dwg"));
        QVERIFY(!RunCadConvertProgram(ToolPath().toStdString(), (folder + "/missing.kvlines").toStdString(),
                                      (folder + "/x.dwg").toStdString(), &error));
        QCOMPARE(error, "Sidecar failed (exit code 1): korvane-cad-convert v0.1.0: cannot open input: "
                            + (folder + "/missing.kvlines").toStdString() + "\n");
    }
};

KORVANE_TEST(CommandLineTest)
#include "CommandLineTest.moc"
