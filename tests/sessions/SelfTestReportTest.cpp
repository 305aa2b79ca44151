/*
 * Writes self-test results to a JSON report and reads them back. The report is an object whose
 * "results" array holds one object per SelfTestResult, and every member is written even when it
 * has its default value. Reading is lenient about elements: a missing field or a non-object
 * element yields a result with default values, which means not passed and index -1. A read that
 * fails at the file or document level leaves the caller's list as it was, and a failed write
 * leaves no file behind.
 */
#include "sessions/SelfTestReport.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

class SelfTestReportTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/self-test-report.json");
        // Aggregate initialisation fills all twelve members in declaration order.
        SelfTestResult failed{"b.kvsession", "/s/b.kvsession", false, "State diff", 5, "geometry.vertices", "as recorded",
                              "different", "drew a wall", "Forward: 5.50.0 → 5.60.0", 5, 2};
        SelfTestResult passed;
        passed.sessionName = QStringLiteral("a.kvsession");
        passed.pass = true;
        const QList<SelfTestResult> written{failed, passed};
        QVERIFY(WriteSelfTestReport(path, written, nullptr));
        // The second result has mostly default values, yet its object still has 12 keys, so the
        // writer does not drop defaults.
        QCOMPARE(QJsonDocument::fromJson(ReadBytes(path)).object().value("results").toArray().at(1).toObject().size(), 12);
        QList<SelfTestResult> read;
        QVERIFY(ReadSelfTestReport(path, &read, nullptr));
        QCOMPARE(read, written);
        // An empty list round-trips, and the read replaces the two results already in the list.
        QVERIFY(WriteSelfTestReport(path, {}, nullptr));
        QVERIFY(ReadSelfTestReport(path, &read, nullptr));
        QVERIFY(read.isEmpty());
    }

    void lenientElements_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::newRow("empty object") << QByteArray("{}") << 0;
        QTest::newRow("results not an array") << QByteArray("{\"results\":3}") << 0;
        QTest::newRow("element without pass") << QByteArray("{\"results\":[{\"sessionName\":\"x\"}]}") << 1;
        // A non-object element still counts as one result, filled with defaults.
        QTest::newRow("element a number") << QByteArray("{\"results\":[7]}") << 1;
    }
    void lenientElements()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/r.json");
        QVERIFY(WriteBytes(path, content));
        // The list starts with one passing result, so each row shows that a successful read
        // replaces the list rather than appending to it.
        QList<SelfTestResult> read{SelfTestResult{}};
        read[0].pass = true;
        QVERIFY(ReadSelfTestReport(path, &read, nullptr));
        QCOMPARE(read.size(), count);
        for (const SelfTestResult& result : read) {
            QVERIFY(!result.pass);
            QCOMPARE(result.firstFailingEventIndex, -1);
        }
    }

    void failuresKeepTheList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // "[]" is valid JSON, so the parser's own message reads "no error occurred", yet the
        // document is rejected because it is not an object.
        QTest::newRow("array") << QByteArray("[]") << "Invalid JSON in '%1': no error occurred";
        QTest::newRow("cut off") << QByteArray("{\"results\":[") << "Invalid JSON in '%1': unterminated array";
        QTest::newRow("missing") << QByteArray() << "Cannot open '%1': No such file or directory";
    }
    void failuresKeepTheList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/r.json");
        if (!content.isEmpty())
            QVERIFY(WriteBytes(path, content));
        QList<SelfTestResult> read{SelfTestResult{}};
        read[0].sessionName = QStringLiteral("kept");
        QString message;
        QVERIFY(!ReadSelfTestReport(path, &read, &message));
        QCOMPARE(message, error.arg(path));
        QCOMPARE(read.size(), 1);
        // The failed read left the caller's single entry in place.
        QCOMPARE(read[0].sessionName, QStringLiteral("kept"));
        const QString nowhere = temp.path() + QStringLiteral("/none/r.json");
        QVERIFY(!WriteSelfTestReport(nowhere, {}, &message));
        QVERIFY(message.startsWith(QStringLiteral("Cannot open '%1': ").arg(nowhere)));
        // Writing into a folder that does not exist fails, and no file is created.
        QVERIFY(!QFileInfo::exists(nowhere));
    }
};

KORVANE_TEST(SelfTestReportTest)

#include "SelfTestReportTest.moc"
