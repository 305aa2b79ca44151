/*
 * Tests for InputDeviceRoleStore, which keeps device-role assignments and input preferences in a
 * QSettings store it is given. They check the defaults, and how stored sensitivities are checked
 * on load, with invalid values falling back to the defaults. They also check that setters write
 * and signal only on a real change, that a device can hold at most one role, and that HID deltas
 * are routed by the assigned device id. Each test writes its own INI file in a temporary
 * directory.
 */
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "viewport/InputDeviceRoleStore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace korvane;

class InputDeviceRoleStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;

    std::unique_ptr<QSettings> Settings(const QString& name)
    {
        // Each name gets its own INI file, so no test or data row sees another's stored values.
        return std::make_unique<QSettings>(test::MakeTempDir(m_Dir) + "/" + name + ".ini", QSettings::IniFormat);
    }

private slots:
    void defaultsWhenNothingIsStored()
    {
        auto settings = Settings("defaults");
        InputDeviceRoleStore store(settings.get());
        QVERIFY(store.DeviceIdForRole(PrimaryMouseRole).isEmpty());
        QVERIFY(store.DeviceIdForRole(TrackballRole).isEmpty());
        // With nothing stored, the trackball Z sensitivity is 0.01, the primary mouse sensitivity
        // is 1.0 and both stereo flags are true.
        QCOMPARE(store.TrackballZSensitivity(), 0.01);
        QCOMPARE(store.PrimaryMouseSensitivity(), 1.0);
        QVERIFY(store.PrimaryMouseRawInput());
        QVERIFY(store.HideOsCursorInStereo());
        // An id asked for with role number 2 comes back empty.
        QVERIFY(store.DeviceIdForRole(2).isEmpty());
    }

    void loadsStoredValues_data()
    {
        QTest::addColumn<QVariant>("trackball");
        QTest::addColumn<QVariant>("primary");
        QTest::addColumn<double>("expectedTrackball");
        QTest::addColumn<double>("expectedPrimary");
        // Each row gives the stored values and the expected loaded ones. Anything that is not a
        // positive finite number loads as the default: 0.01 for the trackball and 1.0 for the
        // primary mouse.
        QTest::newRow("positive") << QVariant(0.25) << QVariant(3.5) << 0.25 << 3.5;
        QTest::newRow("zero") << QVariant(0.0) << QVariant(0.0) << 0.01 << 1.0;
        QTest::newRow("negative") << QVariant(-1.0) << QVariant(-2.0) << 0.01 << 1.0;
        QTest::newRow("not a number") << QVariant("fast") << QVariant("") << 0.01 << 1.0;
        // The text forms of NaN and infinity are rejected as well.
        QTest::newRow("nan text") << QVariant("nan") << QVariant("inf") << 0.01 << 1.0;
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity())
                                  << QVariant(std::numeric_limits<double>::quiet_NaN()) << 0.01 << 1.0;
    }
    void loadsStoredValues()
    {
        QFETCH(QVariant, trackball);
        QFETCH(QVariant, primary);
        QFETCH(double, expectedTrackball);
        QFETCH(double, expectedPrimary);
        auto settings = Settings(QTest::currentDataTag());
        settings->setValue("controls/devices/primaryMouseId", "Mouse::a");
        settings->setValue("controls/devices/trackballId", "Ball::b");
        settings->setValue("controls/devices/trackballZSensitivity", trackball);
        settings->setValue("controls/devices/primaryMouseSensitivity", primary);
        settings->setValue("stereo/primaryMouseRawInput", false);
        settings->setValue("stereo/hideOsCursorOverViewport", false);
        // After sync, a second QSettings reads the file back, so the values pass through their INI
        // text form as they would on the next start.
        settings->sync();
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        InputDeviceRoleStore store(&reread);
        QCOMPARE(store.DeviceIdForRole(PrimaryMouseRole), QString("Mouse::a"));
        QCOMPARE(store.DeviceIdForRole(TrackballRole), QString("Ball::b"));
        QCOMPARE(store.TrackballZSensitivity(), expectedTrackball);
        QCOMPARE(store.PrimaryMouseSensitivity(), expectedPrimary);
        QVERIFY(!store.PrimaryMouseRawInput());
        QVERIFY(!store.HideOsCursorInStereo());
    }

    void aDeviceHoldsOneRole()
    {
        auto settings = Settings("roles");
        InputDeviceRoleStore store(settings.get());
        QSignalSpy changes(&store, &InputDeviceRoleStore::roleAssignmentChanged);
        store.AssignDevice(TrackballRole, "Ball::1");
        store.AssignDevice(TrackballRole, "Ball::1"); // unchanged: no signal
        // Giving Ball::1 the primary role first clears it from the trackball, which emits a signal
        // with an empty id. That is why there are three signals, in the order checked below.
        store.AssignDevice(PrimaryMouseRole, "Ball::1");
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[0], (QVariantList{int(TrackballRole), "Ball::1"}));
        QCOMPARE(changes[1], (QVariantList{int(TrackballRole), ""}));
        QCOMPARE(changes[2], (QVariantList{int(PrimaryMouseRole), "Ball::1"}));
        // A cleared role is stored as an empty string.
        QCOMPARE(settings->value("controls/devices/trackballId").toString(), QString());
        QCOMPARE(settings->value("controls/devices/primaryMouseId").toString(), QString("Ball::1"));

        // Role number 5 is not accepted: nothing changes and no signal is sent.
        store.AssignDevice(5, "Other::x");
        QCOMPARE(changes.size(), 3);

        store.AssignDevice(TrackballRole, "Ball::2");
        // Only the role held by Ball::1 is cleared; Ball::2 keeps the trackball.
        store.ClearRoleIfDevice("Ball::1");
        QVERIFY(store.DeviceIdForRole(PrimaryMouseRole).isEmpty());
        QCOMPARE(store.DeviceIdForRole(TrackballRole), QString("Ball::2"));
        QCOMPARE(changes.last(), (QVariantList{int(PrimaryMouseRole), ""}));
        // An empty id does not touch the trackball's assignment.
        store.ClearRoleIfDevice("");
        QCOMPARE(store.DeviceIdForRole(TrackballRole), QString("Ball::2"));
    }

    void autoAssignsASingleMouseOnlyOnce()
    {
        auto settings = Settings("auto");
        InputDeviceRoleStore store(settings.get());
        // A single device is assigned as primary mouse only while that role is empty. Two devices
        // assign nothing, and a later lone device does not replace the first one.
        store.AutoAssignSingleDevice({"A::1", "B::2"});
        QVERIFY(store.DeviceIdForRole(PrimaryMouseRole).isEmpty());
        store.AutoAssignSingleDevice({"A::1"});
        QCOMPARE(store.DeviceIdForRole(PrimaryMouseRole), QString("A::1"));
        store.AutoAssignSingleDevice({"C::3"});
        QCOMPARE(store.DeviceIdForRole(PrimaryMouseRole), QString("A::1"));
    }

    void settersStoreChangesOnly()
    {
        auto settings = Settings("setters");
        InputDeviceRoleStore store(settings.get());
        QSignalSpy trackball(&store, &InputDeviceRoleStore::trackballZSensitivityChanged);
        QSignalSpy primary(&store, &InputDeviceRoleStore::primaryMouseSensitivityChanged);
        QSignalSpy raw(&store, &InputDeviceRoleStore::primaryMouseRawInputChanged);
        QSignalSpy hide(&store, &InputDeviceRoleStore::hideOsCursorInStereoChanged);

        // The count of 1 comes from 0.0 alone. The default is no change, and NaN and infinity are
        // rejected without a signal.
        store.SetTrackballZSensitivity(0.01); // the default: no change
        store.SetTrackballZSensitivity(0.0);  // stored as given; the cursor applies its own minimum
        store.SetTrackballZSensitivity(std::numeric_limits<double>::quiet_NaN());
        store.SetTrackballZSensitivity(std::numeric_limits<double>::infinity());
        QCOMPARE(trackball.size(), 1);
        QCOMPARE(store.TrackballZSensitivity(), 0.0);

        store.SetPrimaryMouseSensitivity(2.5);
        // -2.0 is replaced by the default 1.0, which is a change from 2.5 and signals. NaN and
        // -infinity then leave 1.0 in place with no further signal.
        store.SetPrimaryMouseSensitivity(-2.0);
        store.SetPrimaryMouseSensitivity(std::numeric_limits<double>::quiet_NaN());
        store.SetPrimaryMouseSensitivity(-std::numeric_limits<double>::infinity());
        QCOMPARE(primary.size(), 2);
        QCOMPARE(primary.last().first().toDouble(), 1.0);
        QCOMPARE(store.PrimaryMouseSensitivity(), 1.0);

        // Both flags default to true, so only the first false for each one is a change that
        // signals.
        store.SetPrimaryMouseRawInput(true);
        store.SetPrimaryMouseRawInput(false);
        store.SetHideOsCursorInStereo(false);
        store.SetHideOsCursorInStereo(false);
        QCOMPARE(raw.size(), 1);
        QCOMPARE(hide.size(), 1);

        settings->sync();
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        QCOMPARE(reread.value("controls/devices/trackballZSensitivity").toDouble(), 0.0);
        QCOMPARE(reread.value("controls/devices/primaryMouseSensitivity").toDouble(), 1.0);
        QCOMPARE(reread.value("stereo/primaryMouseRawInput").toBool(), false);
        QCOMPARE(reread.value("stereo/hideOsCursorOverViewport").toBool(), false);
        // A stored zero trackball sensitivity loads as the default again.
        InputDeviceRoleStore again(&reread);
        // A stored zero loads as 0.01 again.
        QCOMPARE(again.TrackballZSensitivity(), 0.01);
    }

    void routesDeltasByRole_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("trackballSignals");
        QTest::addColumn<int>("mouseSignals");
        QTest::newRow("trackball") << "Ball::t" << 1 << 0;
        QTest::newRow("primary mouse") << "Mouse::m" << 0 << 1;
        QTest::newRow("no role") << "Pad::p" << 0 << 0;
        // Device ids are matched with case, so "mouse::m" matches no role.
        QTest::newRow("case differs") << "mouse::m" << 0 << 0;
        QTest::newRow("empty id") << "" << 0 << 0;
    }
    void routesDeltasByRole()
    {
        QFETCH(QString, device);
        QFETCH(int, trackballSignals);
        QFETCH(int, mouseSignals);
        auto settings = Settings("routing");
        InputDeviceRoleStore store(settings.get());
        store.AssignDevice(TrackballRole, "Ball::t");
        store.AssignDevice(PrimaryMouseRole, "Mouse::m");
        QSignalSpy trackball(&store, &InputDeviceRoleStore::trackballDelta);
        QSignalSpy mouse(&store, &InputDeviceRoleStore::mouseDelta);
        // The delta goes out unchanged, as (3, -4), on the signal of the role that the device
        // holds.
        store.OnHidDelta(device, 3, -4);
        QCOMPARE(trackball.size(), trackballSignals);
        QCOMPARE(mouse.size(), mouseSignals);
        for (const QSignalSpy* spy : {&trackball, &mouse}) {
            if (!spy->isEmpty())
                QCOMPARE(spy->first(), (QVariantList{3, -4}));
        }
    }

    void unassignedRolesRouteNothing()
    {
        auto settings = Settings("unassigned");
        InputDeviceRoleStore store(settings.get());
        QSignalSpy trackball(&store, &InputDeviceRoleStore::trackballDelta);
        QSignalSpy mouse(&store, &InputDeviceRoleStore::mouseDelta);
        // With no roles assigned, even an empty id matches nothing and routes no delta.
        store.OnHidDelta("", 1, 1);
        store.OnHidDelta("Mouse::m", 1, 1);
        QVERIFY(trackball.isEmpty());
        QVERIFY(mouse.isEmpty());
    }
};

KORVANE_TEST(InputDeviceRoleStoreTest)
#include "InputDeviceRoleStoreTest.moc"
