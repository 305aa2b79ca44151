#include "core/StoredSettings.h"
#include "support/TestRegistry.h"

#include <QSettings>
#include <QtTest>

using namespace korvane;

class StoredSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void storedSwitchFallsBackUnlessItIsABoolean_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("read");
        QTest::newRow("absent") << QVariant() << true << true;
        QTest::newRow("bool false") << QVariant(false) << true << false;
        QTest::newRow("bool true") << QVariant(true) << false << true;
        QTest::newRow("text false") << QVariant(QStringLiteral(" False ")) << true << false;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << false << true;
        QTest::newRow("typo") << QVariant(QStringLiteral("maybe")) << false << false;
        QTest::newRow("typo keeps a true fallback") << QVariant(QStringLiteral("maybe")) << true << true;
        QTest::newRow("number") << QVariant(5) << false << false;
        QTest::newRow("list") << QVariant(QStringList{"true", "false"}) << false << false;
    }
    void storedSwitchFallsBackUnlessItIsABoolean()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, fallback);
        QFETCH(bool, read);
        QSettings settings;
        settings.remove(QStringLiteral("test/switch"));
        if (stored.isValid())
            settings.setValue(QStringLiteral("test/switch"), stored);
        QCOMPARE(StoredBool(settings, QStringLiteral("test/switch"), fallback), read);
        // As an INI file gives it back to a later run.
        settings.sync();
        QCOMPARE(StoredBool(QSettings(), QStringLiteral("test/switch"), fallback), read);
    }

    void splatBudgetFallsBackUnlessItIsAPositiveWholeNumber_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qulonglong>("read");
        QTest::newRow("absent") << QVariant() << qulonglong(3000000);
        QTest::newRow("number") << QVariant(qulonglong(2500000)) << qulonglong(2500000);
        QTest::newRow("text number") << QVariant(QStringLiteral(" 1234567 ")) << qulonglong(1234567);
        QTest::newRow("zero") << QVariant(0) << qulonglong(3000000);
        QTest::newRow("negative") << QVariant(-5) << qulonglong(3000000);
        QTest::newRow("text") << QVariant(QStringLiteral("lots")) << qulonglong(3000000);
        QTest::newRow("fraction") << QVariant(QStringLiteral("2.5")) << qulonglong(3000000);
    }
    void splatBudgetFallsBackUnlessItIsAPositiveWholeNumber()
    {
        QFETCH(QVariant, stored);
        QFETCH(qulonglong, read);
        QSettings settings;
        settings.remove(QStringLiteral("rendering/splatBudget"));
        if (stored.isValid())
            settings.setValue(QStringLiteral("rendering/splatBudget"), stored);
        settings.sync();
        QCOMPARE(qulonglong(StoredSplatBudget(QSettings())), read);
    }
};

KORVANE_TEST(StoredSettingsTest)

#include "StoredSettingsTest.moc"
