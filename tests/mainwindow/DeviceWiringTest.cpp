/*
 * Each test builds a fresh ini file, role store and viewport, joins them with WireRolesToViewport,
 * feeds per-device counts through OnHidDelta(device, dx, dy) and reads the result back from the
 * viewport's virtual cursor, stereo cursor height and trackball timestamp. The ini names
 * "Mouse::a" as primary mouse at sensitivity 2 and "Ball::b" as trackball at 0.5 world units per
 * count, so expected values are counts times those factors. Every check after init runs against
 * stereo mode entered at a known window position.
 */
#include "mainwindow/wiring/DeviceWiring.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "viewport/InputDeviceRoleStore.h"
#include "viewport/PointCloudGLWidget.h"

#include <QSettings>
#include <QtTest>

using namespace korvane;

// Raw motion of the assigned devices reaches the viewport window through
// the role store: trackball counts the stereo cursor height, primary-mouse
// counts the virtual stereo cursor; other devices reach nothing.
class DeviceWiringTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    std::unique_ptr<QSettings> m_Settings;
    std::unique_ptr<InputDeviceRoleStore> m_Roles;
    // Declared settings, store, viewport, so the store's settings outlive it; cleanup releases
    // them in reverse order.
    std::unique_ptr<PointCloudGLWidget> m_Gl;

    // Stereo entered with the system cursor at (x, y) of the window.
    void EnterStereoAt(int x, int y)
    {
        // The system cursor is placed first so stereo mode starts its virtual cursor at (x, y) of
        // the window.
        QCursor::setPos(m_Gl->screen(), m_Gl->mapToGlobal(QPoint(x, y)));
        m_Gl->SetStereoMode(1);
    }

private slots:
    void init()
    {
        // One ini file per test function keeps settings from one test out of the next.
        m_Settings = std::make_unique<QSettings>(test::MakeTempDir(m_Dir) + "/" + QTest::currentTestFunction() + ".ini",
                                                 QSettings::IniFormat);
        m_Settings->setValue("controls/devices/primaryMouseId", "Mouse::a");
        m_Settings->setValue("controls/devices/trackballId", "Ball::b");
        m_Settings->setValue("controls/devices/trackballZSensitivity", 0.5);
        m_Settings->setValue("controls/devices/primaryMouseSensitivity", 2.0);
        m_Roles = std::make_unique<InputDeviceRoleStore>(m_Settings.get());
        m_Gl = std::make_unique<PointCloudGLWidget>();
        m_Gl->resize(200, 150);
        // Wiring is done after the ini is filled, so the viewport takes the stored sensitivities
        // from the start.
        WireRolesToViewport(m_Roles.get(), m_Gl.get());
    }

    void cleanup()
    {
        m_Gl.reset();
        m_Roles.reset();
        m_Settings.reset();
    }

    void storedSettingsReachTheViewport()
    {
        // Stored values reach the viewport at wiring, and later setter calls on the store reach it
        // too.
        QCOMPARE(m_Gl->GetStereoCursorZ().WorldPerCount(), 0.5);
        QCOMPARE(m_Gl->PrimaryMouseSensitivity(), 2.0);
        m_Roles->SetTrackballZSensitivity(0.25);
        QCOMPARE(m_Gl->GetStereoCursorZ().WorldPerCount(), 0.25);
        m_Roles->SetPrimaryMouseSensitivity(3.0);
        QCOMPARE(m_Gl->PrimaryMouseSensitivity(), 3.0);
    }

    void trackballCountsMoveTheCursorHeight()
    {
        EnterStereoAt(20, 20);
        m_Roles->OnHidDelta("Ball::b", 10, 99);
        // 10 counts at 0.5 world units each raise the height to 5; the second count of 99 is not
        // used for height.
        QCOMPARE(m_Gl->GetStereoCursorZ().Z(), 5.0);
        QVERIFY(m_Gl->LastTrackballMotionMs() > 0);
        QVERIFY(m_Gl->IsRawCursorInUse());
        // Its counts never move the pointer.
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(20, 20));
    }

    void primaryMouseCountsMoveTheStereoCursor()
    {
        EnterStereoAt(20, 20);
        m_Roles->OnHidDelta("Mouse::a", 3, 4);
        // Each count moves 2 pixels at sensitivity 2: (20 + 3 x 2, 20 + 4 x 2) = (26, 28).
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(26, 28));
        QCOMPARE(m_Gl->GetStereoCursorZ().Z(), 0.0);
    }

    void devicesWithoutARoleReachNothing()
    {
        EnterStereoAt(20, 20);
        m_Roles->OnHidDelta("Other::c", 30, 40);
        m_Roles->OnHidDelta("", 30, 40);
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(20, 20));
        QCOMPARE(m_Gl->GetStereoCursorZ().Z(), 0.0);
        // An unknown or empty device id moves nothing and leaves the trackball timestamp at zero.
        QCOMPARE(m_Gl->LastTrackballMotionMs(), qint64(0));
    }

    void onlyThePrimaryRoleDecidesTheAssignment()
    {
        EnterStereoAt(20, 20);
        // The trackball's role changing leaves the primary mouse working.
        m_Roles->AssignDevice(TrackballRole, "");
        m_Roles->OnHidDelta("Mouse::a", 1, 0);
        // One count of x at sensitivity 2 moves the cursor from 20 to 22.
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(22, 20));
        // Taking the mouse as trackball unassigns the primary mouse: its
        // counts now move the height, and nothing moves the pointer.
        m_Roles->AssignDevice(TrackballRole, "Mouse::a");
        m_Roles->OnHidDelta("Mouse::a", 4, 0);
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(22, 20));
        // The 4 counts now go to height at 0.5 each, giving 2, while the cursor stays at (22, 20).
        QCOMPARE(m_Gl->GetStereoCursorZ().Z(), 2.0);
        m_Roles->AssignDevice(PrimaryMouseRole, "Mouse::b");
        m_Roles->OnHidDelta("Mouse::b", 1, 1);
        // Assigning a new primary mouse makes its counts move the cursor again: (22 + 2, 20 + 2).
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(24, 22));
    }

    void rawInputAndCursorOptionsFollowTheStore()
    {
        m_Gl->setCursor(Qt::ArrowCursor);
        EnterStereoAt(20, 20);
        m_Roles->SetPrimaryMouseRawInput(false);
        m_Roles->OnHidDelta("Mouse::a", 5, 5);
        // With raw input off, primary-mouse counts do not move the virtual cursor.
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(20, 20));
        m_Roles->SetPrimaryMouseRawInput(true);
        m_Roles->OnHidDelta("Mouse::a", 5, 5);
        QCOMPARE(m_Gl->VirtualCursorPosition(), QPointF(30, 30));
        // In stereo the system cursor is hidden until the store's hide option is turned off.
        QCOMPARE(m_Gl->cursor().shape(), Qt::BlankCursor);
        m_Roles->SetHideOsCursorInStereo(false);
        QCOMPARE(m_Gl->cursor().shape(), Qt::ArrowCursor);
    }
};

KORVANE_TEST(DeviceWiringTest)
#include "DeviceWiringTest.moc"
