#include "mcp/McpSettings.h"
#include "support/TestRegistry.h"

#include <QSettings>
#include <QtTest>

using namespace korvane;

// Stored values that are absent, mistyped or out of range fall back to the
// server off and the default port.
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
        QTest::newRow("zero") << QVariant(0) << 47891;
        QTest::newRow("too large") << QVariant(70000) << 47891;
        QTest::newRow("not a number") << QVariant(QStringLiteral("http")) << 47891;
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
