/*
 * Checks geometry digests and the comparison of a recorded state snapshot with an observed one. A
 * digest comes from feeding points, polylines and polygons to GeometryDigestBuilder, and its hash
 * must match SHA-256 over a little-endian stream of 64-bit integers with coordinates in
 * thousandths. DiffStateSnapshots reports the first differing field as a path with both values as
 * text. It checks fields in a fixed order with per-field tolerances and leaves some fields out.
 * DiffCameraAndGeometry looks only at camera and geometry.
 */
#include "sessions/GeometryDigestBuilder.h"
#include "sessions/SnapshotDiff.h"
#include "support/TestRegistry.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <vector>

using namespace korvane;

namespace {

using Edit = std::function<void(StateSnapshot& recorded, StateSnapshot& observed)>;

// Both sides start from this camera so it counts as set; an unset recorded camera is not compared,
// as the "unset recorded camera" row shows.
StateSnapshot WithCamera()
{
    StateSnapshot s;
    s.camera.position[0] = 10.0;
    s.camera.focalPoint[1] = 5.0;
    s.camera.viewAngleRad = 0.5;
    return s;
}

GeometryDigest DigestOf(const std::function<void(GeometryDigestBuilder&)>& feed)
{
    GeometryDigestBuilder builder;
    feed(builder);
    return builder.Finish();
}

// One open polyline with vertices (x,0,0) and (1,1,1), so only x varies between digests.
GeometryDigest OnePolyline(double x)
{
    return DigestOf([x](GeometryDigestBuilder& b) {
        const double xyz[6] = {x, 0.0, 0.0, 1.0, 1.0, 1.0};
        b.AddPolyline(1, false, xyz, 6);
    });
}

} // namespace

// Lets an Edit be stored in a QTest data column, so each row carries its own change to the two
// snapshots.
Q_DECLARE_METATYPE(Edit)

class SnapshotDiffTest : public QObject
{
    Q_OBJECT

private slots:
    void pointDigestMatchesItsByteStream()
    {
        // The expected stream is the items 3, 7 and 1, then each coordinate times 1000: 1.0, -2.0
        // and 0.25 become 1000, -2000 and 250.
        const GeometryDigest point = DigestOf([](GeometryDigestBuilder& b) { b.AddPoint(7, 1.0, -2.0, 0.25); });
        QByteArray bytes;
        for (qint64 item : {3LL, 7LL, 1LL, 1000LL, -2000LL, 250LL}) {
            const qint64 little = qToLittleEndian(item);
            bytes.append(reinterpret_cast<const char*>(&little), 8);
        }
        // Confirms little-endian order: the 8 bytes of the value 3 start with 03.
        QCOMPARE(bytes.toHex().left(16), QByteArray("0300000000000000"));
        QCOMPARE(point.sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        // Fixed ends of the hash still fail if the builder and the byte list above were changed
        // together.
        QVERIFY(point.sha256.startsWith(QStringLiteral("e4852f42")));
        QVERIFY(point.sha256.endsWith(QStringLiteral("d197ee")));
        QCOMPARE(point.points, 1);
        const GeometryDigest none = DigestOf([](GeometryDigestBuilder&) {});
        // A builder fed nothing still yields a present digest, with zero counts and a fixed hash.
        QCOMPARE(none, (GeometryDigest{true, 0, 0, 0, QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")}));
    }

    void digestDistinguishes()
    {
        // Rounding to millimetres: 0.3 mm and 0.7 mm fall apart, 0.1 mm and 0.4 mm do not.
        QVERIFY(OnePolyline(0.0003) != OnePolyline(0.0007));
        QCOMPARE(OnePolyline(0.0001), OnePolyline(0.0004));
        const double xyz[6] = {1, 2, 3, 4, 5, 6};
        const auto open = DigestOf([&](GeometryDigestBuilder& b) { b.AddPolyline(1, false, xyz, 6); });
        const auto closed = DigestOf([&](GeometryDigestBuilder& b) { b.AddPolyline(1, true, xyz, 6); });
        const auto polygon = DigestOf([&](GeometryDigestBuilder& b) { b.AddPolygon(1, xyz, 6); });
        // Closing a polyline, or making it a polygon, changes the hash while the coordinates stay
        // the same.
        QVERIFY(open.sha256 != closed.sha256);
        QVERIFY(open.sha256 != polygon.sha256);
        // Seven doubles: two vertices, the seventh is not hashed.
        const double seven[7] = {1, 2, 3, 4, 5, 6, 99};
        QCOMPARE(DigestOf([&](GeometryDigestBuilder& b) { b.AddPolyline(1, false, seven, 7); }), open);
        // Order matters, counts do not show it.
        const double other[3] = {9, 9, 9};
        // Both orders give the same counts, so the difference shows only in the hash, reported as
        // geometry.vertices.
        const auto ab = DigestOf([&](GeometryDigestBuilder& b) { b.AddPolygon(1, xyz, 6); b.AddPolygon(1, other, 3); });
        const auto ba = DigestOf([&](GeometryDigestBuilder& b) { b.AddPolygon(1, other, 3); b.AddPolygon(1, xyz, 6); });
        StateSnapshot recorded;
        StateSnapshot observed;
        recorded.geometry = ab;
        observed.geometry = ba;
        QCOMPARE(DiffStateSnapshots(recorded, observed).fieldPath, QStringLiteral("geometry.vertices"));
    }

    // Each row gives an edit applied to both snapshots, then the expected field path and value
    // texts; an empty path means equal.
    void firstDifference_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("observed");
        QTest::newRow("equal") << Edit([](StateSnapshot&, StateSnapshot&) {}) << "" << "" << "";
        // The cloud count is checked before the mode, so only clouds.length is reported although
        // both differ.
        QTest::newRow("cloud count before all else") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.clouds.resize(2);
            o.clouds.resize(3);
            o.mode = QStringLiteral("edit");
        }) << "clouds.length" << "2" << "3";
        // Path and hash differ in the same cloud, and the hash is compared first.
        QTest::newRow("cloud sha before path") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.clouds = {{"c", "/a", "1", true}};
            o.clouds = {{"c", "/b", "2", true}};
        }) << "clouds[0].sha256" << "1" << "2";
        QTest::newRow("position within 1e-6") << Edit([](StateSnapshot&, StateSnapshot& o) { o.camera.position[0] += 5e-7; })
                                              << "" << "" << "";
        // Values are printed with 17 significant digits, so 2e-6 shows as 1.9999999999999999e-06.
        QTest::newRow("position beyond 1e-6") << Edit([](StateSnapshot&, StateSnapshot& o) { o.camera.position[2] += 2e-6; })
                                              << "camera.position[2]" << "0" << "1.9999999999999999e-06";
        // viewUp is held to 1e-9, much tighter than the 1e-6 allowed for position.
        QTest::newRow("viewUp beyond 1e-9") << Edit([](StateSnapshot&, StateSnapshot& o) { o.camera.viewUp[1] = 2e-9; })
                                            << "camera.viewUp[1]" << "0" << "2.0000000000000001e-09";
        // A NaN angle compares equal to the recorded 0.5.
        QTest::newRow("NaN never differs") << Edit([](StateSnapshot&, StateSnapshot& o) { o.camera.viewAngleRad = std::nan(""); })
                                           << "" << "" << "";
        // With the recorded camera reset to its default, the camera is skipped even when the
        // observed position moves by 1234.
        QTest::newRow("unset recorded camera") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.camera = SnapshotCamera{};
            o.camera.position[0] = 1234.0;
        }) << "" << "" << "";
        // Both sides agree, yet index 2 with stereoMode false is flagged as an inconsistent pair.
        QTest::newRow("inconsistent stereo pair") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.stereoModeIndex = o.stereoModeIndex = 2;
        }) << "stereoModeIndex/stereoMode" << "index 2 with flag false" << "a consistent index/flag pair";
        // The cursor depth is compared only in stereo mode, as the next row shows.
        QTest::newRow("cursor z ignored in mono") << Edit([](StateSnapshot&, StateSnapshot& o) { o.stereoCursorZ = 4.0; })
                                                  << "" << "" << "";
        QTest::newRow("cursor z in stereo") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.stereoMode = o.stereoMode = true;
            r.stereoModeIndex = o.stereoModeIndex = 1;
            o.stereoCursorZ = 4.0;
        }) << "stereoCursorZ" << "0" << "4";
        // Colours are reported as lowercase 8-digit ARGB hex.
        QTest::newRow("layer colour in hex") << Edit([](StateSnapshot& r, StateSnapshot& o) {
            r.layers = {{1, "L", 0xFF00FF00u}};
            o.layers = {{1, "L", 0xFF0000FFu}};
        }) << "layers[0].argb" << "ff00ff00" << "ff0000ff";
        QTest::newRow("not compared") << Edit([](StateSnapshot&, StateSnapshot& o) {
            o.ts = 5;
            o.eventIndex = 9;
            o.controlPanelTabIndex = 3;
            o.camera.clippingFar = 77.0;
            o.camera.aspectRatio = 2.0;
        }) << "" << "" << "";
        // An observed digest is ignored when none was recorded.
        QTest::newRow("digest absent when recorded absent") << Edit([](StateSnapshot&, StateSnapshot& o) {
            o.geometry = OnePolyline(3.0);
        }) << "" << "" << "";
        // An absent observed digest counts as zeros, so the first count that differs is reported.
        QTest::newRow("observed digest absent") << Edit([](StateSnapshot& r, StateSnapshot&) { r.geometry = OnePolyline(3.0); })
                                                << "geometry.polylines" << "1" << "0";
        // All counts are zero on both sides, so the mismatch falls to the hash and is described in
        // words rather than shown as hashes.
        QTest::newRow("empty recorded digest vs absent") << Edit([](StateSnapshot& r, StateSnapshot&) {
            r.geometry = DigestOf([](GeometryDigestBuilder&) {});
        }) << "geometry.vertices" << "as recorded" << "different (moved by more than 1 mm)";
        QTest::newRow("project dirty") << Edit([](StateSnapshot&, StateSnapshot& o) { o.projectDirty = true; })
                                       << "projectDirty" << "false" << "true";
    }
    void firstDifference()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, path);
        QFETCH(QString, recorded);
        QFETCH(QString, observed);
        StateSnapshot r = WithCamera();
        StateSnapshot o = WithCamera();
        edit(r, o);
        const SnapshotDiff diff = DiffStateSnapshots(r, o);
        QCOMPARE(diff.equal, path.isEmpty());
        QCOMPARE(diff.fieldPath, path);
        QCOMPARE(diff.recordedValue, recorded);
        QCOMPARE(diff.observedValue, observed);
    }

    void cameraAndGeometryOnly()
    {
        StateSnapshot r = WithCamera();
        StateSnapshot o = WithCamera();
        o.mode = QStringLiteral("edit");
        // The mode differs but lies outside this comparison.
        QVERIFY(DiffCameraAndGeometry(r, o).equal);
        o.camera.viewAngleRad = 0.6;
        QCOMPARE(DiffCameraAndGeometry(r, o).fieldPath, QStringLiteral("camera.viewAngleRad"));
        r.geometry = OnePolyline(1.0);
        o.geometry = OnePolyline(2.0);
        // The angle still differs, yet geometry.vertices is reported, so here geometry is compared
        // before the camera.
        QCOMPARE(DiffCameraAndGeometry(r, o).fieldPath, QStringLiteral("geometry.vertices"));
    }
};

KORVANE_TEST(SnapshotDiffTest)

#include "SnapshotDiffTest.moc"
