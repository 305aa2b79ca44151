#include "resources/IconNames.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using korvane::IconRegistry;

namespace {

constexpr char kFreshRun[] = "KORVANE_ICON_REGISTRY_FRESH_RUN";

QString Name(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QImage Normalized(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage IconImage(const QIcon& icon, int pixels)
{
    return Normalized(icon.pixmap(QSize(pixels, pixels)).toImage());
}

void InitWithWindowText(const QColor& color)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::WindowText, color);
    QGuiApplication::setPalette(palette);
    IconRegistry::Init();
}

} // namespace

class IconRegistryTest : public QObject {
    Q_OBJECT

private slots:
    // The registry is process-wide and nothing un-initialises it, so the state
    // before Init is checked in a fresh run of this program that runs only
    // this function, whichever test classes ran before in this one.
    void iconBeforeInitWarnsAndUsesLightTheme()
    {
        if (!qEnvironmentVariableIsSet(kFreshRun)) {
            QProcess fresh;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFreshRun), QStringLiteral("1"));
            fresh.setProcessEnvironment(env);
            fresh.setProcessChannelMode(QProcess::MergedChannels);
            fresh.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("-class"), QStringLiteral("IconRegistryTest"),
                         QString::fromLatin1(QTest::currentTestFunction())});
            QVERIFY(fresh.waitForFinished(120000));
            const QByteArray output = fresh.readAll();
            QVERIFY2(fresh.exitStatus() == QProcess::NormalExit && fresh.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("Totals: 3 passed, 0 failed"), output.constData());
            return;
        }
        QVERIFY(!IconRegistry::IsInitialized());
        const QString warning = QStringLiteral("IconRegistry::Icon(object.polyline) called before "
                                               "Init() — defaulting to light theme");
        QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(warning));
        const QIcon icon = IconRegistry::Icon(QStringLiteral("object.polyline"));
        QCOMPARE(IconImage(icon, 96), Normalized(QImage(":/icons/light/object.polyline.png")));

        // Every call before Init warns, also for a cached icon.
        QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(warning));
        IconRegistry::Icon(QStringLiteral("object.polyline"));
    }

    void init() { m_Palette = QGuiApplication::palette(); }
    void cleanup() { QGuiApplication::setPalette(m_Palette); }

    void themeFollowsWindowTextLightness_data()
    {
        QTest::addColumn<QColor>("windowText");
        QTest::addColumn<QString>("folder");
        QTest::newRow("white text: dark interface") << QColor(Qt::white) << "dark";
        QTest::newRow("black text: light interface") << QColor(Qt::black) << "light";
        QTest::newRow("lightness 128: dark") << QColor::fromHsl(0, 0, 128) << "dark";
        QTest::newRow("lightness 127: light") << QColor::fromHsl(0, 0, 127) << "light";
        // A second switch proves Init drops icons cached under the other theme.
        QTest::newRow("white again") << QColor(Qt::white) << "dark";
    }

    void themeFollowsWindowTextLightness()
    {
        QFETCH(QColor, windowText);
        QFETCH(QString, folder);
        InitWithWindowText(windowText);
        QCOMPARE(IconRegistry::ThemeFolder(), folder);
        const QIcon icon = IconRegistry::Icon(QStringLiteral("snap.vertex"));
        QCOMPARE(IconImage(icon, 96),
                 Normalized(QImage(QStringLiteral(":/icons/%1/snap.vertex.png").arg(folder))));
    }

    void everyIconExistsInBothThemesAtItsSize()
    {
        for (const std::string_view name : korvane::icons::kIconNames) {
            const int pixels = korvane::icons::IconPixels(name);
            QImage byTheme[2];
            for (int t = 0; t < 2; ++t) {
                const QString path = QStringLiteral(":/icons/%1/%2.png")
                                         .arg(Name(korvane::icons::kThemeFolders[std::size_t(t)]),
                                              Name(name));
                byTheme[t] = Normalized(QImage(path));
                QVERIFY2(!byTheme[t].isNull(), qUtf8Printable(path));
                QCOMPARE(byTheme[t].size(), QSize(pixels, pixels));
                QVERIFY2(byTheme[t].pixelColor(0, 0).alpha() == 0,
                         qUtf8Printable(path + " has no transparent margin"));
            }
            QVERIFY2(byTheme[0] != byTheme[1],
                     qUtf8Printable(Name(name) + " looks the same in both themes"));
        }
        QCOMPARE(korvane::icons::IconPixels("cursorglyph.dot"), 88);
        QCOMPARE(korvane::icons::IconPixels("nav.top"), 96);
    }

    void iconsAreLoadedOnceAndCached()
    {
        InitWithWindowText(Qt::black);
        const QIcon first = IconRegistry::Icon(QStringLiteral("draw.fence"));
        const QIcon second = IconRegistry::Icon(QStringLiteral("draw.fence"));
        QCOMPARE(first.cacheKey(), second.cacheKey());
        QVERIFY(!first.isNull());
    }

    void missingIconWarnsOnceAndGivesThePlaceholder()
    {
        InitWithWindowText(Qt::black);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QTest::ignoreMessage(QtWarningMsg,
                             "IconRegistry: missing or unreadable icon 'no.such-icon' (expected at "
                             ":/icons/light/no.such-icon.png) — using fallback placeholder");
        const QImage placeholder = Normalized(IconRegistry::PlaceholderIcon().toImage());
        for (int request = 0; request < 2; ++request) {
            const QIcon icon = IconRegistry::Icon(QStringLiteral("no.such-icon"));
            QCOMPARE(IconImage(icon, 24), placeholder);
        }
    }

    void placeholderIsARedFramedQuestionMark()
    {
        const QImage image = Normalized(IconRegistry::PlaceholderIcon().toImage());
        QCOMPARE(image.size(), QSize(24, 24));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(23, 23).alpha(), 0);
        // The 2-pixel frame centred on 2.5 .. 21.5 fully covers columns 2 and 21.
        for (const QPoint& onFrame : {QPoint(2, 12), QPoint(21, 12), QPoint(12, 2), QPoint(12, 21)})
            QCOMPARE(image.pixelColor(onFrame), QColor(220, 60, 60));
        QCOMPARE(image.pixelColor(5, 5).alpha(), 0);
        int markPixels = 0;
        for (int y = 6; y < 18; ++y) {
            for (int x = 8; x < 16; ++x)
                markPixels += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        }
        QVERIFY2(markPixels > 6, "the question mark is missing");
    }

    void cursorsAre64PixelsWithACentredHotSpot()
    {
        InitWithWindowText(Qt::black);
        for (const std::string_view name : korvane::icons::kCursorNames) {
            const QCursor cursor = IconRegistry::Cursor(Name(name));
            QCOMPARE(cursor.shape(), Qt::BitmapCursor);
            QCOMPARE(cursor.pixmap().size(), QSize(64, 64));
            QCOMPARE(cursor.hotSpot(), QPoint(32, 32));
            // The hot spot pixel belongs to the glyph or is framed by it, never
            // to a glyph drawn off-centre: some opaque ink lies within 8 pixels.
            const QImage image = cursor.pixmap().toImage();
            bool inkNearHotSpot = false;
            for (int y = 24; y <= 40 && !inkNearHotSpot; ++y) {
                for (int x = 24; x <= 40 && !inkNearHotSpot; ++x)
                    inkNearHotSpot = image.pixelColor(x, y).alpha() > 200;
            }
            QVERIFY2(inkNearHotSpot, qUtf8Printable(Name(name)));
        }
    }

    void missingCursorWarnsAndGivesTheArrow()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             "IconRegistry: missing or unreadable cursor 'cursor.none' (expected "
                             "at :/icons/cursors/cursor.none.png) — using the default arrow "
                             "cursor");
        QCOMPARE(IconRegistry::Cursor(QStringLiteral("cursor.none")).shape(), Qt::ArrowCursor);
        // Cached: no second warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QCOMPARE(IconRegistry::Cursor(QStringLiteral("cursor.none")).shape(), Qt::ArrowCursor);
    }

    void waitCursorIsTheStandardShape()
    {
        QCOMPARE(IconRegistry::WaitCursor().shape(), Qt::WaitCursor);
    }

private:
    QPalette m_Palette;
};

KORVANE_TEST(IconRegistryTest)
#include "IconRegistryTest.moc"
