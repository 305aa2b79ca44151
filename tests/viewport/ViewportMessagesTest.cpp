// The transient message and the banner over the viewport: a message goes
// after its time on the window's clock, whether frames were painted or not;
// long texts wrap inside the viewport and the message never lies on the
// banner.
#include "ViewportFixture.h"
#include "support/TestRegistry.h"

#include <QFontMetrics>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kLongMessage = QStringLiteral(
    "Exported 12 layers to /home/surveyor/projects/road-survey-2026/exports/final_delivery_shapefiles "
    "with 48,213 features; 3 features without a layer code were left out");
const QString kLongBanner = QStringLiteral(
    "2 point file(s) lie more than 100 km from the rest and may not display correctly — likely a different "
    "coordinate system: north_section_block_A_2026-03-14_merged.laz, south_section_block_B.laz.");

bool Near(const QColor& a, const QColor& b)
{
    return ColorDistance(a, b) <= 12;
}

} // namespace

class ViewportMessagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;
    qint64 m_Now = 1'000'000;

private slots:
    void initTestCase()
    {
        m_Window = MakeShownWindow(600, 720);
        QVERIFY(m_Window);
        m_Window->SetMillisecondClock([this] { return m_Now; });
        // White, so every dark box shows.
        m_Window->SetBackgroundMode(2);
    }

    void init()
    {
        m_Window->ClearViewportMessage();
        m_Window->SetBannerText(QString());
    }

    void aMessageGoesAfterItsTimeEvenWithoutAFrame()
    {
        m_Window->ShowViewportMessage(QStringLiteral("Project saved"), 2);
        QTRY_VERIFY(m_Window->IsViewportMessageVisible());
        QCOMPARE(m_Window->ViewportMessageText(), QStringLiteral("Project saved"));
        m_Now += 4499;
        QVERIFY(m_Window->IsViewportMessageVisible());
        m_Now += 1;
        QVERIFY(!m_Window->IsViewportMessageVisible());
        QCOMPARE(m_Window->ViewportMessageText(), QString());
        QVERIFY(!m_Window->ViewportOverlayBoxes().message.shown);

        // A newer message has a time of its own.
        m_Window->ShowViewportMessage(QStringLiteral("first"), 1);
        QTRY_VERIFY(m_Window->IsViewportMessageVisible());
        m_Now += 3000;
        m_Window->ShowViewportMessage(QStringLiteral("second"), 0);
        QTRY_COMPARE(m_Window->ViewportMessageText(), QStringLiteral("second"));
        m_Now += 3000;
        QVERIFY(m_Window->IsViewportMessageVisible());
        m_Now += 1500;
        QVERIFY(!m_Window->IsViewportMessageVisible());
    }

    void longTextsWrapInsideTheViewportAndNeverOverlap()
    {
        const QImage before = ShownFrame(*m_Window);
        QVERIFY(!before.isNull());

        m_Window->SetBannerText(kLongBanner);
        m_Window->ShowViewportMessage(kLongMessage, 0);
        QTRY_VERIFY(m_Window->IsViewportMessageVisible());
        m_Window->SetBusyMessage(true, QStringLiteral("Loading north_section_block_A_2026-03-14_merged.laz …"));

        const QRect view(QPoint(0, 0), m_Window->size());
        const OverlayBoxes boxes = m_Window->ViewportOverlayBoxes();
        const struct {
            const char* name;
            const OverlayBox& laid;
            QFont font;
        } shown[] = {{"message", boxes.message, OverlayMessageFont()},
                     {"banner", boxes.banner, OverlayBannerFont()},
                     {"busy", boxes.busy, OverlayBusyFont()}};
        for (const auto& [name, laid, font] : shown) {
            QVERIFY2(laid.shown, name);
            QVERIFY2(view.contains(laid.box), name);
            QVERIFY2(laid.box.contains(laid.text), name);
            QVERIFY2(laid.wrapped.lines.size() > 1, name);
            for (const QString& line : laid.wrapped.lines)
                QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= laid.text.width(), name);
            // Nothing of the text is lost to the wrapping.
            QString words = laid.wrapped.lines.join(QString());
            QVERIFY2(words.remove(QLatin1Char(' ')).size() > 40, name);
        }
        QVERIFY(!boxes.message.box.intersects(boxes.banner.box));
        QVERIFY(!boxes.message.box.intersects(boxes.busy.box));
        QVERIFY(!boxes.banner.box.intersects(boxes.busy.box));

        // On screen: the viewport's edges beside the message and the gap
        // between message and banner keep the scene's own pixels.
        const QImage after = ShownFrame(*m_Window);
        QVERIFY(!after.isNull());
        const double h = m_Window->height();
        const double w = m_Window->width();
        const double messageRow = boxes.message.box.center().y() / h;
        const double gapRow = (boxes.message.box.bottom() + boxes.banner.box.top()) / 2.0 / h;
        for (const auto& [fx, fy] : {std::pair{3 / w, messageRow}, std::pair{1 - 3 / w, messageRow},
                                     std::pair{0.5, gapRow}}) {
            QVERIFY2(Near(PixelAt(after, fx, fy), PixelAt(before, fx, fy)),
                     qPrintable(QStringLiteral("at %1, %2").arg(fx).arg(fy)));
        }
        // And the boxes are drawn where they were laid out.
        const QPoint inMessage(boxes.message.box.left() + 3, boxes.message.box.center().y());
        QVERIFY(!Near(PixelAt(after, inMessage.x() / w, inMessage.y() / h),
                      PixelAt(before, inMessage.x() / w, inMessage.y() / h)));
        m_Window->SetBusyMessage(false, QString());
    }

    // A failure that reaches the viewport as a message keeps the line breaks
    // of its sentences: each starts a line of its own, the blank line stays,
    // and nothing of the text is drawn outside its box or over another line.
    void lineBreaksInAMessageStartLinesOfTheirOwn()
    {
        const QString text = QStringLiteral(
            "Save failed: the drawn features could not be written into the project's shapefiles.\n\n"
            "They are kept as unsaved features.\r\nFree space on the disk or make the project folder writable.");
        const QImage before = ShownFrame(*m_Window);
        QVERIFY(!before.isNull());
        m_Window->ShowViewportMessage(text, 0);
        QTRY_VERIFY(m_Window->IsViewportMessageVisible());

        const OverlayBox laid = m_Window->ViewportOverlayBoxes().message;
        QVERIFY(laid.shown);
        const QStringList& lines = laid.wrapped.lines;
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), qPrintable(line));
        }
        const qsizetype blank = lines.indexOf(QString());
        QVERIFY2(blank > 0, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.at(blank - 1).endsWith(QLatin1String("shapefiles.")));
        QVERIFY(lines.at(blank + 1).startsWith(QLatin1String("They are kept")));
        QVERIFY(lines.contains(QStringLiteral("They are kept as unsaved features.")));
        const QFontMetrics metrics(OverlayMessageFont());
        QCOMPARE(laid.text.height(), metrics.height() + int(lines.size() - 1) * metrics.lineSpacing());
        QVERIFY(laid.box.contains(laid.text));

        // On screen the text stays in its box: just above and below it the
        // scene shows as it did without the message.
        const QImage after = ShownFrame(*m_Window);
        QVERIFY(!after.isNull());
        const double w = m_Window->width();
        const double h = m_Window->height();
        const QRect around = laid.box.adjusted(0, -24, 0, 24);
        QVERIFY(QRect(QPoint(0, 40), m_Window->size()).contains(around));
        for (int y : {around.top(), around.top() + 12, laid.box.top() - 3, laid.box.bottom() + 3, around.bottom() - 12,
                      around.bottom()}) {
            for (int x = laid.text.left(); x <= laid.text.right(); x += 3) {
                QVERIFY2(Near(PixelAt(after, x / w, y / h), PixelAt(before, x / w, y / h)),
                         qPrintable(QStringLiteral("text drawn outside its box at %1, %2").arg(x).arg(y)));
            }
        }
    }

    // A narrow viewport still keeps both inside from side to side.
    void aNarrowViewportKeepsTheBannerInside()
    {
        for (const int width : {200, 260, 330}) {
            const OverlayBoxes boxes = LayOutOverlayBoxes(QSize(width, 400), {kLongMessage, kLongBanner, QString()});
            QVERIFY2(boxes.banner.box.left() >= 0 && boxes.banner.box.right() < width,
                     qPrintable(QString::number(width)));
            QVERIFY2(boxes.message.box.left() >= 0 && boxes.message.box.right() < width,
                     qPrintable(QString::number(width)));
        }
    }
};

KORVANE_TEST(ViewportMessagesTest)

#include "ViewportMessagesTest.moc"
