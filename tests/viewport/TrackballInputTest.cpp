/*
 * Tests TrackballInput, which turns raw per-device mouse events into rawDelta, deviceAdded and
 * deviceRemoved signals keyed by string ids. Most tests inject a FakeSource whose Shared state
 * stays with the test, so the test can reach the listener given to Start and then announce
 * devices, remove them or send motion directly. The expected ids show the naming rule: the product
 * name, or "Mouse" when it is empty, then "::" and the device path. A "#n" suffix is added when
 * that id is already taken. Under X11 two more tests drive a real server through XCB, using XTEST
 * fake motion and XInput hierarchy changes.
 */
#include "platform/RawMouseInput.h"
#include "support/TestRegistry.h"
#include "viewport/TrackballInput.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#ifndef Q_OS_WIN
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>
#endif

#include <cstring>
#include <map>

using namespace korvane;
using platform::RawMouseDevice;

namespace {

// A raw-mouse source driven by the test.
class FakeSource : public platform::RawMouseSource
{
public:
    // This state stays with the test after the source is moved into TrackballInput. The source
    // holds only a reference, so Shared must outlive the input.
    struct Shared {
        platform::RawMouseListener* listener = nullptr;
        std::vector<RawMouseDevice> present; // reported by Start
        std::map<quint64, RawMouseDevice> known; // what Describe finds
        // Counts every Start call, failed ones included.
        int starts = 0;
        bool failStart = false;
    };

    explicit FakeSource(Shared& shared)
        : m_Shared(shared)
    {
    }

    // Acts like a source that reports the devices already present during Start. The listener is
    // stored only on success, so after a failed start shared.listener stays null.
    bool Start(platform::RawMouseListener* listener) override
    {
        ++m_Shared.starts;
        if (m_Shared.failStart)
            return false;
        m_Shared.listener = listener;
        for (const RawMouseDevice& device : m_Shared.present)
            listener->OnDeviceArrived(device);
        return true;
    }

    // Lets the input identify a handle it has not seen announced. It fails for any handle missing
    // from known, and motion from such a handle is then dropped, as handle 99 shows below.
    bool Describe(quint64 handle, RawMouseDevice& device) override
    {
        const auto it = m_Shared.known.find(handle);
        if (it == m_Shared.known.end())
            return false;
        device = it->second;
        return true;
    }

private:
    Shared& m_Shared;
};

using DeviceList = QList<QPair<QString, QString>>;

#ifndef Q_OS_WIN
// Sends one hierarchy change (a header and its 4-byte-aligned body) and waits
// for the server to have applied it.
bool ChangeHierarchy(xcb_connection_t* connection, QByteArray change)
{
    // Pads to a multiple of 4 bytes. The outer modulo turns an already aligned size into zero
    // padding: 20 bytes gets 0, and 21 bytes gets 3.
    change.append(QByteArray((4 - change.size() % 4) % 4, '\0'));
    // The length field sits at bytes 2–3, after the 16-bit type, and counts header and body in
    // 4-byte words. It is written after padding so the count includes the padding.
    const std::uint16_t words = std::uint16_t(change.size() / 4);
    std::memcpy(change.data() + 2, &words, 2);
    // The checked request followed by xcb_request_check waits for the server's answer, so the
    // change has been applied or rejected by the time this returns.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_input_xi_change_hierarchy_checked(
                        connection, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(change.constData())));
    // Only the pointer value is compared after free, and free of a null pointer does nothing.
    free(error);
    return error == nullptr;
}

// A new master pointer and keyboard pair: the server gives each an XTEST
// slave, which arrives like a plugged-in mouse.
bool AddMaster(xcb_connection_t* connection, const QByteArray& name)
{
    // An add-master change holds type (2 bytes), length (2), name length (2), send-core flag (1)
    // and enable flag (1), followed by the name.
    QByteArray change(8, '\0');
    const std::uint16_t type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER;
    const std::uint16_t nameLength = std::uint16_t(name.size());
    std::memcpy(change.data(), &type, 2);
    std::memcpy(change.data() + 4, &nameLength, 2);
    change[6] = 1; // send core events
    change[7] = 1; // enable
    change.append(name);
    return ChangeHierarchy(connection, change);
}

// Returns the id of the master pointer named name plus " pointer", or -1 when no such master
// exists or the query failed. The reply is tested in the loop condition, so a null reply simply
// yields -1.
int MasterPointerId(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL_MASTER), nullptr);
    int id = -1;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); reply && it.rem; xcb_input_xi_device_info_next(&it)) {
        const QByteArray deviceName(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER && deviceName == name + " pointer")
            id = it.data->deviceid;
    }
    free(reply);
    return id;
}

bool RemoveMaster(xcb_connection_t* connection, int masterId)
{
    // A remove-master change holds type, length, device id (2 bytes), return mode (1), one pad
    // byte, and two 2-byte return-device fields that stay zero. Float mode leaves the removed
    // master's slaves unattached rather than moving them to another master.
    QByteArray change(12, '\0');
    const std::uint16_t type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER;
    const std::uint16_t id = std::uint16_t(masterId);
    std::memcpy(change.data(), &type, 2);
    std::memcpy(change.data() + 4, &id, 2);
    change[6] = XCB_INPUT_CHANGE_MODE_FLOAT;
    return ChangeHierarchy(connection, change);
}
#endif

} // namespace

class TrackballInputTest : public QObject
{
    Q_OBJECT

private slots:
    // Eight devices cover the naming cases. Different paths under one product keep separate ids.
    // An empty product yields the "Mouse" prefix, with the path, or "Mouse" when there is no path,
    // as the display name. Repeated ids get #2 and #3 in arrival order.
    void namesDevicesWithStableIds()
    {
        FakeSource::Shared shared;
        shared.present = {
            {1, "\\\\?\\HID#VID_1&PID_2#a", "SpaceBall"},
            {2, "\\\\?\\HID#VID_1&PID_2#b", "SpaceBall"}, // same model, other port
            {3, "/dev/input/event5", ""},                 // no product string
            {4, "", ""},                                  // nothing readable
            {5, "", ""},                                  // the same again
            {6, "", "Pad"},
            {7, "", "Pad"},
            {8, "", "Pad"},
        };
        TrackballInput input(std::make_unique<FakeSource>(shared));
        QSignalSpy added(&input, &TrackballInput::deviceAdded);
        QVERIFY(input.Start());
        const DeviceList expected{
            {"SpaceBall::\\\\?\\HID#VID_1&PID_2#a", "SpaceBall"},
            {"SpaceBall::\\\\?\\HID#VID_1&PID_2#b", "SpaceBall"},
            {"Mouse::/dev/input/event5", "/dev/input/event5"},
            {"Mouse::", "Mouse"},
            {"Mouse::#2", "Mouse"},
            {"Pad::", "Pad"},
            {"Pad::#2", "Pad"},
            {"Pad::#3", "Pad"},
        };
        QCOMPARE(input.ListDevices(), expected);
        QCOMPARE(added.size(), expected.size());
        // Each deviceAdded carries the id and the display name; index 4 is the second device with
        // nothing readable.
        QCOMPARE(added[4], (QVariantList{"Mouse::#2", "Mouse"}));

        // Announcing a listed handle again changes nothing.
        shared.listener->OnDeviceArrived({1, "other", "Other"});
        QCOMPARE(input.ListDevices(), expected);
    }

    // A failed Start leaves the input stopped and can be retried. Once the input is running, Start
    // returns true without starting the source again, so the source counts only two starts.
    void startsOnce()
    {
        FakeSource::Shared shared;
        shared.failStart = true;
        TrackballInput input(std::make_unique<FakeSource>(shared));
        QVERIFY(!input.Start());
        QVERIFY(!input.IsRunning());
        shared.failStart = false;
        QVERIFY(input.Start());
        QVERIFY(input.Start());
        QCOMPARE(shared.starts, 2);
    }

    // Wayland or the offscreen platform: one warning, and the system mouse
    // works alone.
    void withoutRawInputStartFails()
    {
        // No usable source exists for this platform. ignoreMessage also fails the test if the
        // expected warning never arrives.
        TrackballInput input(platform::CreateRawMouseSource("wayland"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TrackballInput: raw mouse input is not available on "
                                                              "the \"wayland\" platform"));
        QVERIFY(!input.Start());
        QVERIFY(input.ListDevices().isEmpty());
    }

    // Motion from handle 12, which was never announced, is resolved through Describe. That device
    // is added once and its delta reported. Zero motion and undescribable handles emit nothing.
    void reportsMotionPerDevice()
    {
        FakeSource::Shared shared;
        shared.present = {{10, "p1", "Ball"}, {11, "p2", "Mouse A"}};
        shared.known = {{12, {12, "p3", "Late"}}};
        TrackballInput input(std::make_unique<FakeSource>(shared));
        QVERIFY(input.Start());
        QSignalSpy deltas(&input, &TrackballInput::rawDelta);
        QSignalSpy added(&input, &TrackballInput::deviceAdded);
        shared.listener->OnRawMotion(10, 4, 0);
        shared.listener->OnRawMotion(11, -2, 7);
        shared.listener->OnRawMotion(11, 0, 0);  // no motion: dropped
        shared.listener->OnRawMotion(12, 1, 1);  // moved before it was announced
        shared.listener->OnRawMotion(99, 5, 5);  // unknown to the system: dropped
        QCOMPARE(deltas.size(), 3);
        QCOMPARE(deltas[0], (QVariantList{"Ball::p1", 4, 0}));
        QCOMPARE(deltas[1], (QVariantList{"Mouse A::p2", -2, 7}));
        QCOMPARE(deltas[2], (QVariantList{"Late::p3", 1, 1}));
        QCOMPARE(added.size(), 1);
        // The late device is appended at the end of the list.
        QCOMPARE(input.ListDevices().last().first, QString("Late::p3"));
    }

    // Both devices share product and path, so they start as Ball::p and Ball::p#2.
    void tracksDevicesComingAndGoing()
    {
        FakeSource::Shared shared;
        shared.present = {{1, "p", "Ball"}, {2, "p", "Ball"}};
        TrackballInput input(std::make_unique<FakeSource>(shared));
        QVERIFY(input.Start());
        QSignalSpy added(&input, &TrackballInput::deviceAdded);
        QSignalSpy removed(&input, &TrackballInput::deviceRemoved);
        QSignalSpy deltas(&input, &TrackballInput::rawDelta);

        shared.listener->OnDeviceRemoved(1);
        shared.listener->OnDeviceRemoved(1); // already gone
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0], (QVariantList{"Ball::p"}));
        // Plugged in again under a new handle: the free id is reused.
        shared.listener->OnDeviceArrived({3, "p", "Ball"});
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0], (QVariantList{"Ball::p", "Ball"}));
        shared.listener->OnRawMotion(1, 1, 0); // the old handle means nothing now
        shared.listener->OnRawMotion(3, 1, 0);
        QCOMPARE(deltas.size(), 1);
        QCOMPARE(deltas[0].first().toString(), QString("Ball::p"));
        // A re-added device goes after the devices still present, so list order follows arrival,
        // not the id suffix.
        QCOMPARE(input.ListDevices(), (DeviceList{{"Ball::p#2", "Ball"}, {"Ball::p", "Ball"}}));
    }

#ifndef Q_OS_WIN
    // The X11 back end under Xvfb: the virtual pointers are listed, and
    // relative XTEST motion arrives as rawDelta of the XTEST pointer.
    void xinputReportsTheVirtualPointers()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("this test needs the xcb platform under an X server (run through ctest under xvfb-run)");
        // Without a source argument the input uses the platform back end, here X11.
        TrackballInput input;
        QSignalSpy added(&input, &TrackballInput::deviceAdded);
        QVERIFY(input.Start());
        const DeviceList devices = input.ListDevices();
        QVERIFY2(!devices.isEmpty(), "no pointer listed");
        QString xtestId;
        // Each listed id must begin with its display name and "::", and the server's XTEST slave
        // pointer must be among the listed devices.
        for (const auto& [id, name] : devices) {
            QVERIFY(id.startsWith(name + "::"));
            if (name.contains("XTEST"))
                xtestId = id;
        }
        QVERIFY2(!xtestId.isEmpty(), "the XTEST pointer is not listed");
        QCOMPARE(added.size(), devices.size());

        QSignalSpy deltas(&input, &TrackballInput::rawDelta);
        // A separate client connection drives the server, apart from Qt's own connection.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // detail 1: motion relative to the current position.
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, root, 7, -3, 0);
        xcb_flush(connection);
        // A GetInputFocus round trip makes sure the server has processed the fake motion before
        // the test starts waiting.
        xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        free(sync);
        // The spy waits up to 5 seconds in the event loop. The connection is closed before the
        // verdict because QVERIFY2 returns early on failure.
        const bool arrived = deltas.wait(5000);
        xcb_disconnect(connection);
        QVERIFY2(arrived, "relative XTEST motion did not arrive as rawDelta");
        QCOMPARE(deltas[0], (QVariantList{xtestId, 7, -3}));
    }

    // Hierarchy changes reach the device list: a new master's XTEST pointer
    // arrives, and leaves with its master.
    void xinputFollowsTheDeviceHierarchy()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("this test needs the xcb platform under an X server (run through ctest under xvfb-run)");
        TrackballInput input;
        QVERIFY(input.Start());
        QSignalSpy added(&input, &TrackballInput::deviceAdded);
        QSignalSpy removed(&input, &TrackballInput::deviceRemoved);
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        const QByteArray name = "korvane-test";
        // The new master pair brings its own XTEST slave, which the input must report under the
        // name "korvane-test XTEST pointer".
        QVERIFY(AddMaster(connection, name));
        const int master = MasterPointerId(connection, name);
        QVERIFY(master > 0);
        // QTRY_VERIFY keeps the event loop running until the arrival reaches the input.
        QTRY_VERIFY(!added.isEmpty());
        const QString id = added.first().first().toString();
        QCOMPARE(added.first().at(1).toString(), QString("korvane-test XTEST pointer"));
        QVERIFY(input.ListDevices().contains({id, "korvane-test XTEST pointer"}));

        // The removal must come back as deviceRemoved carrying the same id that deviceAdded gave.
        QVERIFY(RemoveMaster(connection, master));
        xcb_disconnect(connection);
        QTRY_VERIFY(!removed.isEmpty());
        QCOMPARE(removed.first().first().toString(), id);
        QVERIFY(!input.ListDevices().contains({id, "korvane-test XTEST pointer"}));
    }
#endif
};

KORVANE_TEST(TrackballInputTest)
#include "TrackballInputTest.moc"
