#include "mcp/LoopbackClient.h"

#include "McpWindowFixture.h"
#include "ProjectBench.h"
#include "support/TestRegistry.h"

#include "mainwindow/files/FileLoading.h"
#include "octree/LodRenderManagerGL.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QImage>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

// One tool call as an agent's client makes it: over the window's endpoint,
// so that the call runs in the socket's read handler on the GUI thread.
ToolOutcome CallOverSocket(quint16 port, const QString& session, const QString& tool, const QJsonObject& arguments)
{
    const HttpReply reply = Exchange(
        port, PostJson(RpcBody("tools/call", QJsonObject{{"name", tool}, {"arguments", arguments}}), session));
    return OutcomeOf(reply.Json().value("result").toObject());
}

// The share of the pixels of a capture that differ from the same pixels of
// a capture of the bare background.
double CoveredShare(const QByteArray& png, const QByteArray& backgroundPng)
{
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    const QImage background = QImage::fromData(backgroundPng, "PNG").convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.size() != background.size())
        return -1.0;
    qint64 covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* bare = reinterpret_cast<const QRgb*>(background.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int difference = std::abs(qRed(row[x]) - qRed(bare[x])) + std::abs(qGreen(row[x]) - qGreen(bare[x]))
                                   + std::abs(qBlue(row[x]) - qBlue(bare[x]));
            covered += difference > 24 ? 1 : 0;
        }
    }
    return double(covered) / (double(image.width()) * double(image.height()));
}

} // namespace

class McpCaptureWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }
    void cleanup() { qunsetenv("KORVANE_DEBUG_NODE_LOAD_DELAY_MS"); }

    void aCaptureRightAfterACameraChangeShowsTheCloud_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QByteArray>("loadDelayMs");
        QTest::addColumn<bool>("seenBefore");
        // Every node takes a while to arrive, as from a slow disk on a busy
        // machine.
        QTest::newRow("slow disk") << 300000 << QByteArray("15") << false;
        // A view of hundreds of nodes, read before and so all at hand. How
        // soon they all reach the GPU depends on the build and the machine;
        // once they have, the view must count as settled, so that a capture
        // does not wait out its limit over a view that is fully drawn.
        QTest::newRow("millions of points seen before") << 2500000 << QByteArray() << true;
    }

    // An agent sets the camera and captures at once, while the nodes of the
    // new view are still on their way: the capture must wait until the view
    // the camera now has is drawn, show it as it shows once everything
    // arrived, and its pixels must lead to the ground.
    void aCaptureRightAfterACameraChangeShowsTheCloud()
    {
        QFETCH(int, points);
        QFETCH(QByteArray, loadDelayMs);
        QFETCH(bool, seenBefore);
        if (!loadDelayMs.isEmpty())
            qputenv("KORVANE_DEBUG_NODE_LOAD_DELAY_MS", loadDelayMs);
        QTemporaryDir dir;
        const auto window = MakeMcpWindow(true);
        QVERIFY(CreateProject(*window, QStringLiteral("survey"), dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), size_t(points), 7)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        const quint16 port = window->McpServerHost().Port();
        const QString session = OpenSession(port);
        QVERIFY(!session.isEmpty());
        const auto streamed = [&] {
            for (const auto& cloud : window->Files().Clouds()) {
                if (cloud->lod)
                    return cloud->lod->PendingNodes().empty()
                           && cloud->lod->ResidentNodes() == cloud->lod->SelectedNodes();
            }
            return false;
        };
        PointCloudGLWidget& viewport = *window->Viewer()->GlWidget();
        const auto viewSettled = [&] {
            if (viewport.PendingUploadCount() != 0)
                return false;
            for (const auto& cloud : window->Files().Clouds()) {
                if (cloud->lod && !cloud->lod->IsSettled())
                    return false;
            }
            return true;
        };
        if (seenBefore) {
            QVERIFY(CallOverSocket(port, session, "set_camera", {{"preset", "top"}}).ok);
            QVERIFY(QTest::qWaitFor(streamed, 120000));
        }

        // The bare background: a view far from the survey.
        const QJsonObject away{{"min", QJsonArray{0, 0, 0}}, {"max", QJsonArray{10, 10, 2}}};
        QVERIFY(CallOverSocket(port, session, "set_camera", {{"preset", "top"}, {"fitBox", away}}).ok);
        const ToolOutcome background = CallOverSocket(port, session, "capture_viewport", {});
        QVERIFY2(background.ok, qPrintable(background.text));

        // The survey from above, captured at once.
        const ToolOutcome top = CallOverSocket(port, session, "set_camera", {{"preset", "top"}});
        QVERIFY2(top.ok, qPrintable(top.text));
        if (seenBefore) {
            QVERIFY(QTest::qWaitFor(streamed, 120000));
            QVERIFY(QTest::qWaitFor(viewSettled, 30000));
        }
        const ToolOutcome capture = CallOverSocket(port, session, "capture_viewport", {});
        QVERIFY2(capture.ok, qPrintable(capture.text));
        const double atOnce = CoveredShare(capture.image, background.image);
        // The capture found the view drawn rather than giving up on it.
        QVERIFY(streamed());

        // The same view once every node of it has long arrived.
        QVERIFY(QTest::qWaitFor(streamed, 60000));
        const ToolOutcome later = CallOverSocket(port, session, "capture_viewport", {});
        QVERIFY2(later.ok, qPrintable(later.text));
        const double settled = CoveredShare(later.image, background.image);
        QVERIFY2(settled > 0.1, qPrintable(QString::number(settled)));
        QVERIFY2(atOnce > 0.9 * settled, qPrintable(QStringLiteral("%1 of the pixels at once, %2 settled")
                                                         .arg(atOnce)
                                                         .arg(settled)));

        // Where the capture shows the cloud, an agent finds the ground: the
        // survey's points lie between 100 and 120 m.
        const int id = capture.structured.value("data")["captureId"].toInt();
        const int width = capture.structured.value("data")["width"].toInt();
        const int height = capture.structured.value("data")["height"].toInt();
        QJsonArray pixels;
        for (int dy = -20; dy <= 20; dy += 4) {
            for (int dx = -20; dx <= 20; dx += 4)
                pixels.append(QJsonArray{width / 2 + dx, height / 2 + dy});
        }
        const ToolOutcome picked = CallOverSocket(port, session, "pixels_to_world", {{"captureId", id}, {"pixels", pixels}});
        QVERIFY2(picked.ok, qPrintable(picked.text));
        int hits = 0;
        for (const QJsonValue& point : picked.structured.value("data")["points"].toArray()) {
            if (!point["hit"].toBool())
                continue;
            ++hits;
            QVERIFY2(point["z"].toDouble() > 99.0 && point["z"].toDouble() < 121.0,
                     qPrintable(QString::number(point["z"].toDouble())));
        }
        QVERIFY2(hits > pixels.size() / 4, qPrintable(picked.text));
    }
};

KORVANE_TEST(McpCaptureWindowTest)

} // namespace korvane::test

#include "McpCaptureWindowTest.moc"
