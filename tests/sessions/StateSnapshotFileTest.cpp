/*
 * Checks that state snapshots survive a write and read through JSON files, and what the reader
 * fills in for missing members. It checks that failed reads and writes report an error and leave
 * the caller's data and disk alone. It also checks which camera members make a snapshot count as
 * having a camera, and widget screenshots. FullSnapshot gives every member a non-default value, so
 * a round trip exposes any member that is lost.
 */
#include "sessions/StateSnapshotFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

StateSnapshot FullSnapshot()
{
    StateSnapshot s;
    // The current time makes ts a value beyond 32 bits.
    s.ts = QDateTime::currentMSecsSinceEpoch();
    s.eventIndex = 12;
    s.clouds = {{QStringLiteral("c1"), QStringLiteral("/d/a.las"), QStringLiteral("abc"), false},
                {QStringLiteral("c2"), QStringLiteral("/d/b.las"), QStringLiteral("def"), true}};
    s.camera.position[0] = 1.25;
    s.camera.focalPoint[2] = -3.5;
    s.camera.viewUp[1] = 0.5;
    s.camera.viewAngleRad = 0.5235987755982988;
    s.camera.clippingNear = 0.01;
    s.camera.clippingFar = 5000.0;
    s.camera.aspectRatio = 1.6;
    s.armedTool = QStringLiteral("select.polyline");
    s.selectedCloudId = QStringLiteral("c2");
    s.selectedIndex = 4;
    s.mode = QStringLiteral("edit");
    s.controlPanelTabIndex = 2;
    s.stereoMode = true;
    s.stereoModeIndex = 3;
    s.stereoCursorZ = 101.125;
    s.projectPath = QStringLiteral("/d/p.kvp");
    s.projectDirty = true;
    s.attributeSchema = {QStringLiteral("NAME"), QStringLiteral("HEIGHT")};
    s.layers = {{7, QStringLiteral("Walls"), 0xFF00FF00u}, {8, QStringLiteral("Roads"), 0x80FFFFFFu}};
    // Present, with three counts and a 64-character hash string.
    s.geometry = {true, 3, 1, 2, QString(64, QLatin1Char('e'))};
    return s;
}

} // namespace

class StateSnapshotFileTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryMember()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/evt-0012.json");
        StateSnapshot written = FullSnapshot();
        QVERIFY(WriteStateSnapshot(path, written, nullptr));
        StateSnapshot read;
        QVERIFY(ReadStateSnapshot(path, &read, nullptr));
        // The comparison is exact, so doubles such as the angle and 101.125 must come back
        // unchanged.
        QCOMPARE(read, written);

        written.geometry = GeometryDigest{};
        QVERIFY(WriteStateSnapshot(path, written, nullptr));
        // A digest that is not present is left out of the file entirely and reads back as not
        // present.
        QVERIFY(!QJsonDocument::fromJson(ReadBytes(path)).object().contains("geometry"));
        QVERIFY(ReadStateSnapshot(path, &read, nullptr));
        QVERIFY(!read.geometry.present);
    }

    void readerDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("check");
        // The three camera arrays are the least a file needs to be accepted.
        const QByteArray camera = R"("camera":{"position":[1,2,3],"focalPoint":[0,0,0],"viewUp":[0,0,1]})";
        QTest::newRow("camera arrays only") << "{" + camera + "}" << "cameraDefaults";
        QTest::newRow("empty geometry object") << "{" + camera + ",\"geometry\":{}}" << "emptyDigest";
        QTest::newRow("null geometry") << "{" + camera + ",\"geometry\":null}" << "noDigest";
        QTest::newRow("cloud without visible") << "{" + camera + ",\"clouds\":[{\"cloudId\":\"x\"}]}" << "visible";
        // Fractional timestamps are truncated toward zero: 1.9 gives 1 and -1.9 gives -1.
        QTest::newRow("ts 1.9") << "{" + camera + ",\"ts\":1.9}" << "ts1";
        QTest::newRow("ts -1.9") << "{" + camera + ",\"ts\":-1.9}" << "tsMinus1";
    }
    void readerDefaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, check);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/s.json");
        QVERIFY(WriteBytes(path, content));
        StateSnapshot s;
        QVERIFY(ReadStateSnapshot(path, &s, nullptr));
        // A missing selection index and tab index read as -1 in every row.
        QCOMPARE(s.selectedIndex, -1);
        QCOMPARE(s.controlPanelTabIndex, -1);
        if (check == QLatin1String("cameraDefaults")) {
            QCOMPARE(s.camera.viewAngleRad, 0.0);
            QCOMPARE(s.camera.clippingFar, 0.0);
            // A missing aspect ratio reads as 1, while angle and far plane read as 0.
            QCOMPARE(s.camera.aspectRatio, 1.0);
            // The position [1,2,3] is non-zero, which is enough for the camera to count as set.
            QVERIFY(s.HasCameraOrGeometry());
        } else if (check == QLatin1String("emptyDigest")) {
            // An empty object gives a present digest with zero counts and no hash, unlike null.
            QCOMPARE(s.geometry, (GeometryDigest{true, 0, 0, 0, QString()}));
        } else if (check == QLatin1String("noDigest")) {
            QVERIFY(!s.geometry.present);
        } else if (check == QLatin1String("visible")) {
            QVERIFY(s.clouds.at(0).visible);
        } else {
            QCOMPARE(s.ts, check == QLatin1String("ts1") ? 1 : -1);
        }
    }

    void readFailuresKeepTheCallersRecord_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // A missing camera, or a viewUp of two numbers, fails the whole read.
        QTest::newRow("no camera") << QByteArray("{\"ts\":5}") << "'%1' has malformed camera";
        QTest::newRow("viewUp of two")
            << QByteArray(R"({"camera":{"position":[1,2,3],"focalPoint":[0,0,0],"viewUp":[0,1]}})") << "'%1' has malformed camera";
        // Qt's parse error text is appended; a top-level array parses without error yet is still
        // rejected.
        QTest::newRow("array") << QByteArray("[]") << "'%1' is not a JSON object (no error occurred)";
        QTest::newRow("cut off") << QByteArray("{\"camera\":{") << "'%1' is not a JSON object (unterminated object)";
    }
    void readFailuresKeepTheCallersRecord()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/s.json");
        QVERIFY(WriteBytes(path, content));
        // Pre-filled, so the final comparison shows a failed read leaves the caller's snapshot
        // untouched.
        StateSnapshot s = FullSnapshot();
        const StateSnapshot before = s;
        QString message;
        QVERIFY(!ReadStateSnapshot(path, &s, &message));
        QCOMPARE(message, error.arg(path));
        QCOMPARE(s, before);
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir temp;
        // The writer does not create the missing folder and leaves no file behind.
        const QString path = MakeTempDir(temp) + QStringLiteral("/none/s.json");
        QString message;
        QVERIFY(!WriteStateSnapshot(path, FullSnapshot(), &message));
        QVERIFY(message.startsWith(QStringLiteral("Cannot open '%1' for write: ").arg(path)));
        QVERIFY(!QFileInfo::exists(path));
    }

    void cameraCountsAsSetOnlyByPositionFocalPointOrAngle()
    {
        StateSnapshot s;
        QVERIFY(!s.HasCameraOrGeometry());
        // viewUp and clipping planes do not make the camera count as set; the angle does.
        s.camera.viewUp[0] = 1.0;
        s.camera.clippingFar = 10.0;
        QVERIFY(!s.HasCameraOrGeometry());
        s.camera.viewAngleRad = 0.1;
        QVERIFY(s.HasCameraOrGeometry());
        StateSnapshot withDigest;
        // A present digest counts on its own, with the camera unset.
        withDigest.geometry.present = true;
        QVERIFY(withDigest.HasCameraOrGeometry());
    }

    void screenshots()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/evt-0000.png");
        // A null widget returns false and writes nothing.
        QVERIFY(!SaveWidgetScreenshot(nullptr, path));
        QVERIFY(!QFileInfo::exists(path));
        QLabel label(QStringLiteral("shown"));
        label.resize(120, 40);
        // The label is never shown, yet the saved image has its resized size.
        QVERIFY(SaveWidgetScreenshot(&label, path));
        QCOMPARE(QImage(path).size(), QSize(120, 40));
    }
};

KORVANE_TEST(StateSnapshotFileTest)

#include "StateSnapshotFileTest.moc"
