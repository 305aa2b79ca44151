#include "mcp/McpSettings.h"
#include "support/TestRegistry.h"

#include <QSettings>
#include <QtTest>

using namespace korvane;

// A stored "enabled" that is absent or mistyped keeps the server off; the port
// keeps its low 16 bits, and 0 or text that is no number lets the system
// choose a free port.
class McpSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void enabledSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
        QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << false;
        QTest::newRow("number") << QVariant(7) << false;
    }
    void enabledSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("mcp/enabled"), stored);
        QCOMPARE(mcp::IsEnabledInSettings(), enabled);
    }

    void enabledRoundTrips()
    {
        mcp::SetEnabledInSettings(true);
        QVERIFY(mcp::IsEnabledInSettings());
        mcp::SetEnabledInSettings(false);
        QVERIFY(!mcp::IsEnabledInSettings());
    }

    void port_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("port");
        QTest::newRow("absent") << QVariant() << 47891;
        QTest::newRow("valid") << QVariant(8080) << 8080;
        QTest::newRow("text") << QVariant(QStringLiteral(" 9000 ")) << 9000;
        QTest::newRow("zero") << QVariant(0) << 0;
        QTest::newRow("low 16 bits") << QVariant(70000) << 4464;
        QTest::newRow("not a number") << QVariant(QStringLiteral("http")) << 0;
        QTest::newRow("negative") << QVariant(-5) << 0;
    }
    void port()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, port);
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("mcp/port"), stored);
        QCOMPARE(int(mcp::ConfiguredPort()), port);
    }
};

KORVANE_TEST(McpSettingsTest)

#include "McpSettingsTest.moc"
