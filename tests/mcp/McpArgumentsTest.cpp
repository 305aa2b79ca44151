/*
 * Table-driven Qt Test cases pin down how mcp tool arguments are read and checked. They cover the
 * point-count rule for each shape kind, camera requests built from either a preset or an explicit
 * pose, pose finiteness, preset name lookup, and the lenient readers for geometry references,
 * points and 3-vectors. Each *_data function feeds rows to the slot of the same name, and an empty
 * expected message means the input must be accepted. JSON text reaches the parsers as objects
 * through the local Parse helper.
 */
#include "mcp/McpArguments.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <limits>

using namespace korvane::mcp;

namespace {

// Turns JSON text into an object for the parsers under test. Text that fails to parse, or whose
// top level is not an object, yields an empty QJsonObject, because QJsonDocument::object() returns
// one in both cases.
QJsonObject Parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class McpArgumentsTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows pair a shape kind and a point count with the message ShapeKindPointRule must return,
    // where an empty string means the count is allowed. By the messages, circles take exactly 2
    // points, arcs and rectangles exactly 3, curves at least 2 and polygon-auto-complete at least
    // 3.
    void shapeRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("rule");
        QTest::newRow("circle 2") << "circle" << 2 << QString();
        QTest::newRow("circle 3") << "circle" << 3
                                  << "needs exactly 2 points (centre, a point on the circle), got 3";
        QTest::newRow("arc 3") << "arc" << 3 << QString();
        QTest::newRow("arc 4") << "arc" << 4 << "needs exactly 3 points (start, end, a point on the arc), got 4";
        QTest::newRow("rectangle 4")
            << "rectangle" << 4
            << "needs exactly 3 points (two corners of one edge, then a point on the opposite side), got 4";
        QTest::newRow("curve 1") << "curve" << 1 << "needs at least 2 points, got 1";
        QTest::newRow("curve 9") << "curve" << 9 << QString();
        QTest::newRow("auto-complete 2") << "polygon-auto-complete" << 2 << "needs at least 3 points, got 2";
        QTest::newRow("auto-complete 3") << "polygon-auto-complete" << 3 << QString();
        // Kind names are matched case-sensitively: 'Circle' is unknown even though 'circle' is
        // accepted.
        QTest::newRow("capital") << "Circle" << 2 << "unknown kind 'Circle'";
        // The unknown kind is echoed verbatim, '%1%2' included, rather than being expanded as
        // QString::arg placeholders.
        QTest::newRow("percent kind") << "%1%2" << 2 << "unknown kind '%1%2'";
    }

    void shapeRules()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(QString, rule);
        QCOMPARE(ShapeKindPointRule(kind, count), rule);
    }

    // Each row holds raw JSON arguments, the error ParseCameraRequest must return (empty for
    // success), and the orthographic flag and viewUp expected on success. An empty viewUp list
    // means the vector is not checked, and on error rows the last two columns are ignored.
    void cameraRequests_data()
    {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("orthographic");
        QTest::addColumn<QList<double>>("viewUp");

        const QString ortho = "orthographic is only available for straight-down views (preset 'top' or a pose looking "
                              "down -Z): Korvane's orthographic mode is its 2D plan view";
        const QList<double> none;
        // The top preset turns orthographic on when the arguments say nothing, and an explicit
        // false in the next row overrides that.
        QTest::newRow("top") << QByteArray(R"({"preset":"top"})") << QString() << true << none;
        QTest::newRow("top not ortho") << QByteArray(R"({"preset":"top","orthographic":false})") << QString()
                                       << false << none;
        // Any other preset that asks for orthographic is refused with the plan-view message.
        QTest::newRow("front ortho") << QByteArray(R"({"preset":"front","orthographic":true})") << ortho << true
                                     << none;
        // With a preset, viewUp is not read at all, so even a string there is accepted.
        QTest::newRow("front") << QByteArray(R"({"preset":"front","viewUp":"ignored"})") << QString() << false
                               << none;
        // A preset combined with either half of a pose is refused, whichever half it is.
        QTest::newRow("preset and pose") << QByteArray(R"({"preset":"iso","position":[0,0,10]})")
                                         << "give either 'preset' or an explicit pose, not both" << false << none;
        QTest::newRow("preset and focal") << QByteArray(R"({"preset":"iso","focalPoint":[0,0,10]})")
                                          << "give either 'preset' or an explicit pose, not both" << false << none;
        QTest::newRow("unknown preset") << QByteArray(R"({"preset":"side"})") << "unknown preset" << false << none;
        QTest::newRow("nothing") << QByteArray("{}") << "give either 'preset' or both 'position' and 'focalPoint'"
                                 << false << none;
        QTest::newRow("position only") << QByteArray(R"({"position":[0,0,10]})")
                                       << "give either 'preset' or both 'position' and 'focalPoint'" << false << none;
        // A pose looking straight down with no viewUp gets +Y as its up vector, while the oblique
        // pose below keeps +Z. Here +Z would lie along the view direction, as the 'parallel up'
        // row shows. Poses default to perspective.
        QTest::newRow("straight down") << QByteArray(R"({"position":[0,0,10],"focalPoint":[0,0,0]})") << QString()
                                       << false << QList<double>{0, 1, 0};
        QTest::newRow("straight down ortho")
            << QByteArray(R"({"position":[0,0,10],"focalPoint":[0,0,0],"orthographic":true})") << QString() << true
            << QList<double>{0, 1, 0};
        QTest::newRow("oblique keeps z up") << QByteArray(R"({"position":[0,-10,10],"focalPoint":[0,0,0]})")
                                            << QString() << false << QList<double>{0, 0, 1};
        // The view direction here is (0,0,-10) and the given up (0,0,1) lies along it, so no
        // camera roll can be derived.
        QTest::newRow("parallel up")
            << QByteArray(R"({"position":[0,0,10],"focalPoint":[0,0,0],"viewUp":[0,0,1]})")
            << "viewUp must not be parallel to the view direction" << false << none;
        QTest::newRow("zero up") << QByteArray(R"({"position":[0,0,10],"focalPoint":[0,0,0],"viewUp":[0,0,0]})")
                                 << "viewUp must not be zero" << false << none;
        // viewUp, like position and focalPoint, needs exactly three numbers.
        QTest::newRow("short up") << QByteArray(R"({"position":[0,0,10],"focalPoint":[0,0,0],"viewUp":[0,1]})")
                                  << "'viewUp' must be [x, y, z]" << false << none;
        QTest::newRow("same points") << QByteArray(R"({"position":[1,2,3],"focalPoint":[1,2,3]})")
                                     << "position and focalPoint must differ" << false << none;
        QTest::newRow("two numbers") << QByteArray(R"({"position":[0,0],"focalPoint":[0,0,0]})")
                                     << "'position' and 'focalPoint' must be [x, y, z]" << false << none;
        QTest::newRow("four numbers") << QByteArray(R"({"position":[0,0,1],"focalPoint":[0,0,0,0]})")
                                      << "'position' and 'focalPoint' must be [x, y, z]" << false << none;
        // d.z / |d| = -0.99 and about -0.9995.
        QTest::newRow("angled ortho")
            << QByteArray(R"({"position":[0,0,0],"focalPoint":[0.141067359797,0,-0.99],"orthographic":true})")
            << ortho << true << none;
        // This row is accepted where the row above is refused, so the straight-down threshold on
        // the normalised z component lies between -0.99 and -0.9995.
        QTest::newRow("nearly down ortho")
            << QByteArray(R"({"position":[0,0,0],"focalPoint":[0.0316188,0,-0.9995],"orthographic":true})")
            << QString() << true << none;
        // Equal min and max on an axis (a flat box at z = 5) is allowed; only max below min fails,
        // as the next row shows.
        QTest::newRow("flat fit box")
            << QByteArray(R"({"preset":"top","fitBox":{"min":[0,0,5],"max":[10,10,5]}})") << QString() << true
            << none;
        QTest::newRow("inverted fit box")
            << QByteArray(R"({"preset":"top","fitBox":{"min":[0,0,5],"max":[10,10,4]}})")
            << "'fitBox' max must be >= min on every axis" << true << none;
        QTest::newRow("fit box missing max") << QByteArray(R"({"preset":"top","fitBox":{"min":[0,0,5]}})")
                                             << "'fitBox' needs 'min' and 'max' as [x, y, z]" << true << none;
    }

    // Runs one row through ParseCameraRequest; the checks after the early return apply only when
    // parsing succeeded.
    void cameraRequests()
    {
        QFETCH(QByteArray, arguments);
        QFETCH(QString, error);
        QFETCH(bool, orthographic);
        QFETCH(QList<double>, viewUp);
        McpCameraRequest request;
        QCOMPARE(ParseCameraRequest(Parse(arguments), request), error);
        if (!error.isEmpty())
            return;
        // A successful request carries exactly one of a preset and a pose, never both and never
        // neither.
        QVERIFY(request.hasPreset != request.hasPose);
        QCOMPARE(request.orthographic, orthographic);
        // The requested mode lives in request.orthographic; the pose's own flag stays false
        // whatever was asked.
        QVERIFY(!request.pose.orthographic);
        // Only rows that name an expected up vector check it, component by component.
        if (!viewUp.isEmpty()) {
            QCOMPARE(request.pose.viewUp[0], viewUp[0]);
            QCOMPARE(request.pose.viewUp[1], viewUp[1]);
            QCOMPARE(request.pose.viewUp[2], viewUp[2]);
        }
    }

    // Validate rejects a non-finite component with a fixed message. Once the pose is valid again
    // it returns true without writing to the error string.
    void poseNumbersMustBeFinite()
    {
        McpCameraPose pose;
        pose.position[1] = std::numeric_limits<double>::infinity();
        QString error;
        QVERIFY(!pose.Validate(error));
        QCOMPARE(error, QStringLiteral("camera values must be finite numbers"));
        pose.position[1] = 0.0;
        error = "untouched";
        QVERIFY(pose.Validate(error));
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    // Checks the lenient readers: a bad field falls back to a default instead of failing the whole
    // argument set.
    void presetsAndReferences()
    {
        int index = -7;
        // Preset names are trimmed and matched without regard to case, so ' ISO \t' finds index 5.
        // Starting from -7 shows the index is written on success.
        QVERIFY(ViewPreset(" ISO \t", index));
        QCOMPARE(index, 5);
        // A failed lookup leaves the index as it was.
        QVERIFY(!ViewPreset("isometric", index));
        QCOMPARE(index, 5);

        QCOMPARE(ParseGeometryRef(Parse(R"({"cloudId":"a"})")).polylineIndex, -1);
        // A polylineIndex that is fractional, or 3000000000 (above the int maximum of 2147483647),
        // is treated as absent (-1) rather than truncated or wrapped.
        QCOMPARE(ParseGeometryRef(Parse(R"({"cloudId":"a","polylineIndex":2.5})")).polylineIndex, -1);
        QCOMPARE(ParseGeometryRef(Parse(R"({"cloudId":"a","polylineIndex":3000000000})")).polylineIndex, -1);
        // A cloudId that is not a string reads as an empty string.
        QCOMPARE(ParseGeometryRef(Parse(R"({"cloudId":7,"polylineIndex":4})")).cloudId, QString());
        // With no 'ids' array the result is empty.
        QVERIFY(ParseGeometryRefs(Parse(R"({"other":[]})")).empty());
        // Every array element yields a reference: the bare number becomes an empty default and the
        // repeated object is kept, so three elements give three entries.
        const auto refs = ParseGeometryRefs(Parse(R"({"ids":[{"cloudId":"x","polylineIndex":1},3,{"cloudId":"x","polylineIndex":1}]})"));
        QCOMPARE(refs.size(), std::size_t(3));
        QCOMPARE(refs[1].cloudId, QString());
        QCOMPARE(refs[2].polylineIndex, 1);

        // Points follow the same rule: a non-numeric y reads as 0, and the non-object entry still
        // produces a point.
        const auto points = ParsePoints(Parse(R"({"points":[{"x":1.5,"y":"2"},"junk"]})"));
        QCOMPARE(points.size(), std::size_t(2));
        QCOMPARE(points[0].x, 1.5);
        QCOMPARE(points[0].y, 0.0);

        Vec3 v{9, 9, 9};
        // A wrong-length array fails and leaves v untouched at 9.
        QVERIFY(!ParseVec3(QJsonArray{1, 2}, v));
        QCOMPARE(v[0], 9.0);
        // A non-number element inside a three-element array does not fail the parse; it reads as
        // 0.
        QVERIFY(ParseVec3(QJsonArray{1, "x", 3}, v));
        QCOMPARE(v[1], 0.0);
        // A string that looks like a list is not an array and fails.
        QVERIFY(!ParseVec3(QJsonValue("1,2,3"), v));
    }
};

KORVANE_TEST(McpArgumentsTest)
#include "McpArgumentsTest.moc"
