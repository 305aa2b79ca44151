// A DXF drawing with POINT entities, converted by the real korvane-cad-convert,
// shows its points in the window's viewport as markers in their layers'
// colours beside its lines.
#include "support/TestRegistry.h"
#include "DxfFixture.h"
#include "ViewportPixels.h"
#include "WindowFixture.h"

#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/SnapSearch.h"
#include "viewport/ViewerWidget.h"
#include "viewport/ViewportCapture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

struct Mark {
    double x, y;
    const char* layer;
};

// Two points on layer RED (colour index 1), two on BLUE (5), a LINE on
// GREEN (3) between them; everything at height 5.
constexpr Mark kMarks[] = {{10, 30, "RED"}, {50, 30, "RED"}, {10, 10, "BLUE"}, {50, 10, "BLUE"}};

// The marks and the line in a DXF of the three layers.
QByteArray MarksDxf()
{
    QByteArray entities;
    const auto group = [&entities](int code, const QByteArray& value) { AppendDxfGroup(entities, code, value); };
    for (const Mark& mark : kMarks) {
        group(0, "POINT");
        group(8, mark.layer);
        group(10, QByteArray::number(mark.x));
        group(20, QByteArray::number(mark.y));
        group(30, "5");
    }
    group(0, "LINE");
    group(8, "GREEN");
    group(10, "0");
    group(20, "20");
    group(30, "5");
    group(11, "60");
    group(21, "20");
    group(31, "5");
    return SmallDxf({{"RED", 1}, {"BLUE", 5}, {"GREEN", 3}}, entities);
}

} // namespace

class DrawingPointsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void aDxfsPointsAreDrawnAsMarkers()
    {
        QTemporaryDir dir;
        const QString drawing = dir.filePath(QStringLiteral("marks.dxf"));
        QFile file(drawing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(MarksDxf());
        file.close();
        // The real tool converts it; the stand-in beside this test would only
        // copy the bytes. The fresh cache is what the window then reads.
        QProcess convert;
        convert.start(QStringLiteral(KORVANE_CAD_CONVERT_PATH), {drawing, drawing + QStringLiteral(".kvlines")});
        QVERIFY(convert.waitForFinished(60000));
        QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());

        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const std::vector<std::string> ids = window->Files().AddFiles({drawing});
        QCOMPARE(ids.size(), std::size_t(1));
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return gl.HasLineGeometry(ids.front()); }, 30000));
        QVERIFY2(window->Files().LoadErrors().isEmpty(),
                 qPrintable(window->Files().LoadErrors().values().join('\n')));
        const LoadedCloud* cloud = FindLoadedCloud(window->Files().Clouds(), ids.front());
        QVERIFY(cloud && cloud->geometry);
        QCOMPARE(cloud->geometry->m_Polylines.size(), std::size_t(5));

        ViewportCapture capture;
        QString error;
        QVERIFY2(gl.CaptureViewport(false, capture, error), qPrintable(error));
        if (const QByteArray shots = qgetenv("KORVANE_VIEWPORT_SHOTS"); !shots.isEmpty())
            capture.image.save(QString::fromLocal8Bit(shots) + QStringLiteral("/drawing-points-window.png"));
        const QColor red(255, 0, 0);
        const QColor blue(0, 0, 255);
        for (const Mark& mark : kMarks) {
            const QColor wanted = QByteArray(mark.layer) == "RED" ? red : blue;
            const Vec3d at{mark.x, mark.y, 5};
            for (const QPointF offset : {QPointF(0, 0), QPointF(2, 0), QPointF(0, 2)}) {
                const QColor seen = ColorAt(capture.image, gl, at, offset);
                QVERIFY2(Near(seen, wanted), qPrintable(QStringLiteral("%1 point at %2,%3 shows %4")
                                                            .arg(mark.layer)
                                                            .arg(mark.x)
                                                            .arg(mark.y)
                                                            .arg(seen.name())));
            }
        }
        // The line keeps its layer's colour along its length.
        for (const double x : {5.0, 30.0, 55.0}) {
            const QColor seen = ColorAt(capture.image, gl, {x, 20, 5});
            QVERIFY2(Near(seen, QColor(0, 255, 0)), qPrintable(seen.name()));
        }
        window->Files().UnloadAll();
    }
};

KORVANE_TEST(DrawingPointsWindowTest)

} // namespace korvane::test

#include "DrawingPointsWindowTest.moc"
