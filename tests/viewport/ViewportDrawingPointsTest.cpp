#include "ViewportFixture.h"
#include "support/TestRegistry.h"
#include "vectorstore/Kvlines.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr QRgb kRed = 0xFFFF2020u;
constexpr QRgb kBlue = 0xFF2040FFu;
constexpr QRgb kGreen = 0xFF20E020u;

// A converted drawing as korvane-cad-convert leaves it: POINT entities on
// two layers (closed records of two equal vertices) and one LINE on a third.
LineGeometry SurveyMarks()
{
    LineGeometry geometry;
    geometry.m_Styles = {{"MARKS_RED", kRed, 1}, {"MARKS_BLUE", kBlue, 1}, {"KERB", kGreen, 2}};
    const auto point = [&](int style, double dx, double dy) {
        LinePolyline record;
        record.m_StyleIndex = style;
        record.m_Closed = true;
        const Vec3d p{kSiteCenter.x + dx, kSiteCenter.y + dy, kSiteCenter.z};
        record.m_Coords = {p.x, p.y, p.z, p.x, p.y, p.z};
        geometry.m_Polylines.push_back(record);
    };
    point(0, -4, 3);
    point(0, 4, 3);
    point(1, -4, -3);
    point(1, 4, -3);
    LinePolyline kerb;
    kerb.m_StyleIndex = 2;
    kerb.m_Coords = {kSiteCenter.x - 5, kSiteCenter.y, kSiteCenter.z, kSiteCenter.x + 5, kSiteCenter.y,
                     kSiteCenter.z};
    geometry.m_Polylines.push_back(kerb);
    ComputeKvlinesBounds(geometry, geometry.m_BoundsMin, geometry.m_BoundsMax);
    return geometry;
}

bool Near(const QColor& seen, QRgb wanted)
{
    return ColorDistance(seen, QColor::fromRgb(wanted)) < 40;
}

} // namespace

// The points of a converted drawing are shown as markers in their layer's
// colour, beside its lines.
class ViewportDrawingPointsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;
    QTemporaryDir m_Dir;
    LineGeometry m_Drawing;

    QImage Shot()
    {
        const ViewportCapture capture = CaptureFrame(*m_Window);
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            capture.image.save(QString::fromLocal8Bit(dir) + "/" + QTest::currentTestFunction() + ".png");
        return capture.image;
    }

    // The logical pixel of a world point.
    QPointF PixelOf(const Vec3d& p) const
    {
        const SnapProjector view(m_Window->GetCamera(), m_Window->ReferenceOrigin(), m_Window->width(),
                                 m_Window->height(), m_Window->devicePixelRatio());
        float clip[4];
        view.Clip(p, clip);
        float x = 0;
        float y = 0;
        view.ToScreen(clip, x, y);
        return {x, y};
    }

    // The captured colour at a world point, offset by logical pixels.
    static QColor ColorAt(const QImage& image, const PointCloudGLWidget& window, QPointF logical)
    {
        const double scale = double(image.width()) / window.width();
        return image.pixelColor(std::clamp(int(logical.x() * scale), 0, image.width() - 1),
                                std::clamp(int(logical.y() * scale), 0, image.height() - 1));
    }

    static Vec3d PointOf(const LinePolyline& record) { return {record.m_Coords[0], record.m_Coords[1], record.m_Coords[2]}; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        // Through the exchange file, as a drawing reaches the window.
        const std::string path = m_Dir.filePath(QStringLiteral("marks.dxf.kvlines")).toStdString();
        std::string error;
        QVERIFY2(WriteKvlines(path, SurveyMarks(), &error), error.c_str());
        QVERIFY2(ReadKvlines(path, m_Drawing, &error), error.c_str());
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->SetBackgroundMode(1);
        m_Window->SetLineGeometry("marks", m_Drawing);
        QVERIFY(m_Window->HasLineGeometry("marks"));
    }

    void init()
    {
        LookDown(m_Window->GetCamera(), kSiteCenter, 30.0);
        m_Window->SetPointRadius(5.0f);
        m_Window->SetVertexRadius(3.0f);
        m_Window->SetLineWidth(2.0f);
        m_Window->SetCloudVisible("marks", true);
    }

    void cleanupTestCase()
    {
        if (m_Window)
            QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));
        m_Window.reset();
    }

    void pointsShowAsMarkersInTheirLayerColour_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("built at once") << false;
        // As a drawing of tens of thousands of points is: built on a worker
        // and its buffers, the point indices among them, filled apart.
        QTest::newRow("built on a worker") << true;
    }

    void pointsShowAsMarkersInTheirLayerColour()
    {
        QFETCH(bool, onWorker);
        if (onWorker) {
            m_Window->SetLineGeometryWorkerThreshold(0);
            m_Window->SetLineGeometry("marks", m_Drawing);
            m_Window->SetLineGeometryWorkerThreshold(5000);
            QVERIFY(m_Window->IsLineGeometryPending("marks"));
            QVERIFY(QTest::qWaitFor([&] { return !m_Window->IsLineGeometryPending("marks"); }, 30000));
        }
        const QImage image = Shot();
        QVERIFY(!image.isNull());
        const QRgb colours[] = {kRed, kRed, kBlue, kBlue};
        for (int i = 0; i < 4; ++i) {
            const QPointF at = PixelOf(PointOf(m_Drawing.m_Polylines[size_t(i)]));
            // The centre and pixels two framebuffer pixels off it (the
            // radius counts in those): a marker with its radius, not a dot.
            const double px = 1.0 / m_Window->devicePixelRatio();
            for (const QPointF offset : {QPointF(0, 0), QPointF(2 * px, 0), QPointF(0, -2 * px)}) {
                const QColor seen = ColorAt(image, *m_Window, at + offset);
                QVERIFY2(Near(seen, colours[i]),
                         qPrintable(QStringLiteral("point %1 at %2,%3: %4")
                                        .arg(i)
                                        .arg(at.x() + offset.x())
                                        .arg(at.y() + offset.y())
                                        .arg(seen.name())));
            }
            // Nothing beyond the marker's radius.
            QVERIFY(!Near(ColorAt(image, *m_Window, at + QPointF(9 * px, 0)), colours[i]));
        }
        // The line beside them is still a line: coloured along its length,
        // nothing above it.
        for (const double dx : {-3.0, -1.0, 2.0}) {
            const QPointF on = PixelOf({kSiteCenter.x + dx, kSiteCenter.y, kSiteCenter.z});
            // Two framebuffer pixels wide: looked for a few pixels up and down.
            bool green = false;
            for (int dy = -3; dy <= 3; ++dy)
                green = green || Near(ColorAt(image, *m_Window, on + QPointF(0, dy / m_Window->devicePixelRatio())), kGreen);
            QVERIFY2(green, qPrintable(QStringLiteral("line at %1,%2").arg(on.x()).arg(on.y())));
            QVERIFY(!Near(ColorAt(image, *m_Window, on + QPointF(0, -8)), kGreen));
        }
    }

    void markersFollowThePointRadiusAndHiding()
    {
        const QPointF at = PixelOf(PointOf(m_Drawing.m_Polylines[0]));
        m_Window->SetPointRadius(10.0f);
        QVERIFY(Near(ColorAt(Shot(), *m_Window, at + QPointF(7 / m_Window->devicePixelRatio(), 0)), kRed));
        m_Window->SetCloudVisible("marks", false);
        QVERIFY(!Near(ColorAt(Shot(), *m_Window, at), kRed));
    }

    // Snapping and picking take a point for a point: the snap lands on its
    // position, not on a segment of no length.
    void snapLandsOnThePoint()
    {
        const Vec3d point = PointOf(m_Drawing.m_Polylines[2]);
        const QPointF at = PixelOf(point);
        m_Window->SetSnapElementsMask(SnapVectorVertices);
        m_Window->SetSnapMode(1);
        QTest::mouseMove(m_Window.get(), (at + QPointF(4, 3)).toPoint());
        QVERIFY(QTest::qWaitFor([&] { return m_Window->IsCursor3DValid(); }, 30000));
        QVERIFY(m_Window->Cursor().snapped);
        QVERIFY2(Length(m_Window->Cursor().position - point) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(m_Window->Cursor().position.x - point.x).arg(
                     m_Window->Cursor().position.y - point.y)));
    }
};

KORVANE_TEST(ViewportDrawingPointsTest)
#include "ViewportDrawingPointsTest.moc"
