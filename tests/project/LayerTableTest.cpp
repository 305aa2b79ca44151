#include "project/LayerTable.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QtTest>

using namespace korvane;

namespace {

LayerTable Table(std::initializer_list<std::pair<int, int>> codeAndMask)
{
    LayerTable table;
    for (const auto& [code, mask] : codeAndMask)
        table.Add({QStringLiteral("L%1").arg(code), static_cast<std::uint8_t>(mask), code, QColor(Qt::white)});
    return table;
}

QString WriteFile(const QString& folder, const QByteArray& bytes)
{
    const QString path = folder + QStringLiteral("/layers.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

} // namespace

class LayerTableTest : public QObject
{
    Q_OBJECT

private slots:
    void nextFreeCode_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<int>{} << 1;
        QTest::newRow("unordered") << QList<int>{3, 10, 7} << 11;
        QTest::newRow("non-positive") << QList<int>{-4, 0} << 1;
        // Past the largest code there is no room: the smallest free positive
        // code is taken, never one already in use.
        QTest::newRow("largest is int max") << QList<int>{2147483647, 1, 2, 4} << 3;
        QTest::newRow("int max alone") << QList<int>{2147483647} << 1;
        QTest::newRow("int max, 1..3 used") << QList<int>{3, 2147483647, 2, 1, -5} << 4;
    }
    void nextFreeCode()
    {
        QFETCH(QList<int>, codes);
        LayerTable table;
        for (const int code : codes)
            table.Add({QStringLiteral("x"), 1, code, {}});
        QFETCH(int, expected);
        QCOMPARE(table.NextFreeCode(), expected);
    }

    void indexFollowsAddRemoveAndRepeatedCodes()
    {
        LayerTable table = Table({{1, 1}, {2, 2}, {3, 4}});
        table.Add({QStringLiteral("again"), 1, 2, {}});
        QCOMPARE(table.FindByCode(2)->name, QStringLiteral("again"));
        QCOMPARE(table.Count(), 4);

        LayerTable three = Table({{1, 1}, {2, 2}, {3, 4}});
        QVERIFY(three.Remove(2));
        QCOMPARE(three.Count(), 2);
        QCOMPARE(three.Layers()[0].code, 1);
        QCOMPARE(three.Layers()[1].code, 3);
        QCOMPARE(three.FindByCode(3)->code, 3);
        QCOMPARE(three.FindByCode(1)->code, 1);
        QVERIFY(!three.FindByCode(2));
        QVERIFY(!three.Remove(2));

        // A project file may repeat a code: the later row wins.
        three.Assign({{QStringLiteral("a"), 1, 5, {}}, {QStringLiteral("b"), 2, 5, {}}});
        QCOMPARE(three.FindByCode(5)->name, QStringLiteral("b"));
    }

    void renameAndMaskRefuseEmptyValues()
    {
        LayerTable table = Table({{1, 1}});
        QVERIFY(table.Rename(1, QStringLiteral("  Roads  ")));
        QCOMPARE(table.FindByCode(1)->name, QStringLiteral("Roads"));
        QVERIFY(!table.Rename(1, QStringLiteral("   ")));
        QVERIFY(!table.Rename(9, QStringLiteral("x")));
        QVERIFY(!table.SetTypeMask(1, 0));
        QVERIFY(!table.SetTypeMask(1, 256));
        QVERIFY(table.SetTypeMask(1, 6));
        QCOMPARE(table.FindByCode(1)->typeMask, std::uint8_t(6));
    }

    void typeQueries()
    {
        const LayerTable table = Table({{1, 1}, {2, 2}, {3, 4}});
        QCOMPARE(table.FirstWithType(4)->code, 3);
        QCOMPARE(table.FirstWithType(6)->code, 2);
        QVERIFY(table.HasType(2, 2));
        QVERIFY(!table.HasType(2, 1));
        QVERIFY(!table.HasType(99, 7));
        QCOMPARE(TypeMaskLetters(7), QStringLiteral("P\\L\\A"));
        QCOMPARE(TypeMaskLetters(6), QStringLiteral("L\\A"));
        QCOMPARE(TypeMaskLetters(8), QString());
    }

    void defaultColorsStepTheHueByTheGoldenRatio()
    {
        LayerTable table = Table({{1, 1}, {2, 1}, {3, 1}});
        table.AssignDefaultColors();
        const auto& l = table.Layers();
        QCOMPARE(l[0].color, QColor(QColor::fromHsvF(0.1f, 0.70f, 0.95f, 1.0f).rgb()));
        QCOMPARE(l[1].color, QColor(QColor::fromHsvF(float(0.7180339887498949), 0.85f, 0.85f, 1.0f).rgb()));
        QCOMPARE(l[2].color, QColor(QColor::fromHsvF(float(0.3360679774997898), 0.70f, 0.95f, 1.0f).rgb()));
    }

    void importAcceptsRows()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(test::MakeTempDir(dir),
                                       "\xEF\xBB\xBFRoads,l/a, 12\r\n\r\nTrees,P\\L,5\r\nZero, p ,0\r\nNeg,A,-5\r\n");
        LayerTable table;
        QString error;
        QVERIFY2(LayerTable::ImportLayerCodesCsv(path, &table, &error), qPrintable(error));
        QCOMPARE(table.Count(), 4);
        QCOMPARE(table.Layers()[0].name, QStringLiteral("Roads"));
        QCOMPARE(table.Layers()[0].typeMask, std::uint8_t(6));
        QCOMPARE(table.Layers()[0].code, 12);
        QCOMPARE(table.Layers()[1].typeMask, std::uint8_t(3));
        QCOMPARE(table.Layers()[3].code, -5);
        QCOMPARE(table.Layers()[0].color, QColor(Qt::white));
    }

    void importErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("header") << QByteArray("Name,Type,Code\nRoads,L,1\n") << "Row 1: unknown type letter 'T'";
        QTest::newRow("fields") << QByteArray("Kerb,L,7,extra\n") << "Row 1: expected 3 fields, got 4";
        QTest::newRow("blank counted") << QByteArray("A,L,1\n\nB,L,2\nC,X,3\n") << "Row 4: unknown type letter 'X'";
        QTest::newRow("no letters") << QByteArray("A,\\/,1\n") << "Row 1: type field is empty or contains no recognized letters";
        QTest::newRow("empty name") << QByteArray(" ,L,1\n") << "Row 1: layer name field is empty";
        QTest::newRow("empty type") << QByteArray("A, ,1\n") << "Row 1: layer type field is empty";
        QTest::newRow("empty code") << QByteArray("A,L,\n") << "Row 1: layer code field is empty";
        QTest::newRow("bad code") << QByteArray("A,L,1.5\n") << "Row 1: layer code '1.5' is not a valid integer";
        QTest::newRow("duplicate") << QByteArray("A,L,12\nB,P,3\nC,A,12\n")
                                   << "Row 3: duplicate layer code 12 (first seen on row 1)";
        QTest::newRow("only blank") << QByteArray("\n  \r\n\n") << "Layer codes file is empty";
    }
    void importErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = WriteFile(test::MakeTempDir(dir), content);
        LayerTable table = Table({{42, 1}});
        QString error;
        QVERIFY(!LayerTable::ImportLayerCodesCsv(path, &table, &error));
        QCOMPARE(error, message);
        // The target keeps what it had.
        QCOMPARE(table.Count(), 1);
        QCOMPARE(table.Layers()[0].code, 42);
    }

    void importMissingFileNamesIt()
    {
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + QStringLiteral("/none.csv");
        LayerTable table;
        QString error;
        QVERIFY(!LayerTable::ImportLayerCodesCsv(path, &table, &error));
        QCOMPARE(error, QStringLiteral("Layer codes file not found: %1").arg(QDir::toNativeSeparators(path)));
    }

    void exportReadsBack()
    {
        LayerTable table;
        table.Add({QStringLiteral("Kerb, high"), 2, 7, {}});
        table.Add({QStringLiteral("Tree"), 5, 3, {}});
        table.Add({QStringLiteral("Odd"), 8, 9, {}}); // no known bit: not exported
        const QByteArray csv = LayerCodesCsv(table);
        QCOMPARE(csv, QByteArray("Kerb  high,L,7\nTree,P\\A,3\n"));
        QTemporaryDir dir;
        LayerTable back;
        QVERIFY(LayerTable::ImportLayerCodesCsv(WriteFile(test::MakeTempDir(dir), csv), &back));
        QCOMPARE(back.Count(), 2);
        QCOMPARE(back.Layers()[1].typeMask, std::uint8_t(5));
    }

    void bundledCatalogsImport_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"Layers_EN.csv", "Layers_RO.csv", "InteriorLayers_EN.csv", "InteriorLayers_RO.csv"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void bundledCatalogsImport()
    {
        QFETCH(QString, file);
        const QString path = qEnvironmentVariable("KORVANE_TEST_SOURCE_DIR") + QStringLiteral("/../../resources/layers/") + file;
        LayerTable table;
        QString error;
        QVERIFY2(LayerTable::ImportLayerCodesCsv(path, &table, &error), qPrintable(error));
        QVERIFY(table.Count() >= 20);
        // The English and Romanian catalogs name the same codes.
        const QString other = file.endsWith(QStringLiteral("_EN.csv")) ? QString(file).replace(QStringLiteral("_EN"), QStringLiteral("_RO"))
                                                                        : QString(file).replace(QStringLiteral("_RO"), QStringLiteral("_EN"));
        LayerTable translated;
        QVERIFY(LayerTable::ImportLayerCodesCsv(QFileInfo(path).dir().filePath(other), &translated));
        QCOMPARE(translated.Count(), table.Count());
        for (int i = 0; i < table.Count(); ++i) {
            QCOMPARE(translated.Layers()[i].code, table.Layers()[i].code);
            QCOMPARE(translated.Layers()[i].typeMask, table.Layers()[i].typeMask);
        }
    }

    void displayOrder()
    {
        LayerTable table;
        for (const auto& [name, code] : std::initializer_list<std::pair<const char*, int>>{
                 {"Layer 10", 1}, {"Beta", 2}, {"Layer 2", 3}, {"alpha", 4}, {"Same", 9}, {"Same", 5}})
            table.Add({QString::fromLatin1(name), 1, code, {}});
        QCOMPARE(SortedLayerOrder(table, true), (std::vector<int>{3, 1, 2, 0, 5, 4}));
        QCOMPARE(SortedLayerOrder(table, false), (std::vector<int>{0, 1, 2, 3, 5, 4}));
    }
};

KORVANE_TEST(LayerTableTest)
#include "LayerTableTest.moc"
