#include "dialogs/ControlsDialog.h"

#include "support/TestRegistry.h"
#include "viewport/InputDeviceRoleStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QSettings settings{dir.path() + QStringLiteral("/devices.ini"), QSettings::IniFormat};
    InputDeviceRoleStore store{&settings};
    ControlsDialog dialog{true, false, true, false};
};

const InputDeviceList kDevices{{"dev-a1", "Ball"}, {"dev-a2", "Ball"}, {"dev-m", "Mouse"}};

QGroupBox* Section(ControlsDialog& dialog, const QString& title)
{
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

QList<QComboBox*> CombosIn(QWidget* section)
{
    return section->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly);
}

} // namespace

class ControlsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void sensitivityMapsLogarithmically_data()
    {
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<int>("position");
        QTest::newRow("0.01") << 0.01 << 333;
        QTest::newRow("floor") << 0.001 << 0;
        QTest::newRow("below floor") << 0.0001 << 0;
        QTest::newRow("ceiling") << 1.0 << 1000;
        QTest::newRow("above ceiling") << 5.0 << 1000;
    }
    void sensitivityMapsLogarithmically()
    {
        QFETCH(double, sensitivity);
        QFETCH(int, position);
        QCOMPARE(ControlsDialog::SensitivityToSlider(sensitivity), position);
        QCOMPARE(QString::number(ControlsDialog::SliderToSensitivity(500), 'f', 3), QStringLiteral("0.032"));
    }

    void sameProductNamesAreNumbered()
    {
        QCOMPARE(ControlsDialog::DeviceDisplayNames(kDevices), QStringList({"Ball #1", "Ball #2", "Mouse"}));
        QCOMPARE(ControlsDialog::DeviceDisplayNames({}), QStringList());
    }

    void baseDialogHasFourRowsAndEmitsPerBox()
    {
        ControlsDialog dialog(true, false, true, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Controls"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.layout()->count(), 4);
        QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 4);
        QSignalSpy focal(&dialog, &ControlsDialog::displayFocalPointAxisChanged);
        QSignalSpy names(&dialog, &ControlsDialog::toolbarNamesVisibleChanged);
        dialog.SetDisplayFocalPointAxis(false);
        QCOMPARE(focal.count(), 0);
        for (QCheckBox* box : boxes) {
            if (box->text() == QLatin1String("Display Focal Point Axis"))
                box->click();
            if (box->text() == QLatin1String("Show toolbar names when docked horizontally"))
                box->click();
        }
        QCOMPARE(focal.count(), 1);
        QCOMPARE(focal.first().first().toBool(), true);
        QCOMPARE(names.first().first().toBool(), true);
    }

    void devicesFollowTheRoleStore()
    {
        Fixture f;
        f.store.AssignDevice(TrackballRole, "dev-a2");
        f.store.SetTrackballZSensitivity(0.01);
        f.dialog.AttachDeviceRoles(&f.store, kDevices);
        QGroupBox* devices = Section(f.dialog, "Devices");
        QVERIFY(devices);
        QList<QComboBox*> combos = CombosIn(devices);
        QCOMPARE(combos.size(), 2);
        QComboBox* mouse = combos[0];
        QComboBox* ball = combos[1];
        QCOMPARE(mouse->currentText(), QStringLiteral("(None)"));
        QCOMPARE(ball->currentText(), QStringLiteral("Ball #2"));
        auto* slider = devices->findChild<QSlider*>();
        QCOMPARE(slider->value(), 333);
        QLabel* value = slider->parentWidget()->findChildren<QLabel*>().value(0);
        QVERIFY(value);
        QCOMPARE(value->text(), QStringLiteral("0.010"));

        // Choosing in one box the device the other shows clears the other.
        mouse->setCurrentIndex(mouse->findData("dev-a2"));
        QCOMPARE(f.store.DeviceIdForRole(PrimaryMouseRole), QStringLiteral("dev-a2"));
        QCOMPARE(ball->currentText(), QStringLiteral("(None)"));
        mouse->setCurrentIndex(0);
        QVERIFY(f.store.DeviceIdForRole(PrimaryMouseRole).isEmpty());

        slider->setValue(500);
        QCOMPARE(QString::number(f.store.TrackballZSensitivity(), 'f', 3), QStringLiteral("0.032"));
        QCOMPARE(value->text(), QStringLiteral("0.032"));

        // A refill never assigns, even when the chosen device has gone.
        f.store.AssignDevice(TrackballRole, "dev-m");
        QSignalSpy assigned(&f.store, &InputDeviceRoleStore::roleAssignmentChanged);
        f.dialog.SetDevices({{"dev-a1", "Ball"}});
        QCOMPARE(assigned.count(), 0);
        QCOMPARE(ball->currentText(), QStringLiteral("(None)"));
        QCOMPARE(f.store.DeviceIdForRole(TrackballRole), QStringLiteral("dev-m"));

        // The section is added once; the layout keeps the button box last.
        f.dialog.AttachDeviceRoles(&f.store, kDevices);
        QCOMPARE(f.dialog.findChildren<QGroupBox*>().size(), 2);
        QVERIFY(qobject_cast<QDialogButtonBox*>(f.dialog.layout()->itemAt(f.dialog.layout()->count() - 1)->widget()));
    }

    void identifyShowsTheLastMovedDevice()
    {
        Fixture f;
        f.dialog.OnDeviceMoved("dev-a1");  // no section yet: nothing
        f.dialog.AttachDeviceRoles(&f.store, kDevices);
        QLabel* identify = nullptr;
        for (QLabel* label : Section(f.dialog, "Devices")->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Move a device to identify it…"))
                identify = label;
        }
        QVERIFY(identify && !identify->isEnabled());
        f.dialog.OnDeviceMoved("unknown");
        QVERIFY(!identify->isEnabled());
        f.dialog.OnDeviceMoved("dev-a2");
        QVERIFY(identify->isEnabled());
        QCOMPARE(identify->text(), QStringLiteral("Last moved: Ball #2"));
    }

    void labelSectionReportsAllThreeAttributes()
    {
        ControlsDialog dialog(false, false, false, false);
        QSignalSpy attributes(&dialog, &ControlsDialog::labelAttributesChanged);
        QSignalSpy size(&dialog, &ControlsDialog::labelTextSizeChanged);
        QSignalSpy gcp(&dialog, &ControlsDialog::gcpLabelModeChanged);
        dialog.SetLabelSettings({"KIND", "OWNER"}, "$Z", "MISSING", "OWNER", 4, GcpLabelMode::Id);
        QCOMPARE(attributes.count() + size.count() + gcp.count(), 0);
        QGroupBox* labels = Section(dialog, "Geometry labels (attribute shown in 3D view)");
        QVERIFY(labels);
        auto* gcpCombo = dialog.findChild<QComboBox*>(QStringLiteral("controls.labels.gcp"));
        QCOMPARE(gcpCombo->currentText(), QStringLiteral("ID"));
        QList<QComboBox*> combos = CombosIn(labels);
        QCOMPARE(combos.size(), 4);
        QCOMPARE(combos[1]->currentText(), QStringLiteral("Z coordinate"));
        QCOMPARE(combos[2]->currentText(), QStringLiteral("(none)"));
        QCOMPARE(combos[3]->currentText(), QStringLiteral("OWNER"));
        QCOMPARE(labels->findChild<QSlider*>()->value(), 6);

        combos[3]->setCurrentIndex(1);
        QCOMPARE(attributes.count(), 1);
        QCOMPARE(attributes.first(), (QList<QVariant>{"$Z", "", "KIND"}));
        dialog.SetGcpLabelMode(GcpLabelMode::IdAndZ);
        QCOMPARE(gcp.count(), 0);
        QCOMPARE(gcpCombo->currentIndex(), 3);
        gcpCombo->setCurrentIndex(2);
        QCOMPARE(gcp.count(), 1);
        labels->findChild<QSlider*>()->setValue(12);
        QCOMPARE(size.first().first().toInt(), 12);

        dialog.SetLabelSettings({}, {}, {}, {}, 20, GcpLabelMode::None);
        QCOMPARE(dialog.findChildren<QGroupBox*>().size(), 2);
        int named = 0;
        for (QObject* child : dialog.findChildren<QObject*>())
            named += child->objectName().startsWith(QLatin1String("controls.")) ? 1 : 0;
        QCOMPARE(named, 1);
    }
};

KORVANE_TEST(ControlsDialogTest)
#include "ControlsDialogTest.moc"
