#include "app/WidgetValues.h"
#include "core/FindObjectByName.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace korvane;

class WidgetValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void readAndApplyEveryKind()
    {
        QWidget root;
        auto* slider = new QSlider(&root);
        slider->setRange(0, 100);
        auto* dial = new QDial(&root);
        dial->setRange(0, 10);
        auto* bar = new QScrollBar(&root);
        auto* combo = new QComboBox(&root);
        combo->addItems({"a", "b", "c"});
        auto* edit = new QLineEdit(&root);
        auto* check = new QCheckBox(&root);
        auto* radio = new QRadioButton(&root);
        auto* spin = new QSpinBox(&root);
        auto* doubleSpin = new QDoubleSpinBox(&root);

        struct Row {
            QObject* object;
            QJsonValue applied;
            QJsonValue read;
            const char* signal;
        };
        const Row rows[] = {
            {slider, 42, 42, SIGNAL(valueChanged(int))},
            // Conversions as QJsonValue makes them: a fraction is no integer.
            {slider, 7.9, 0, nullptr},
            {dial, 3, 3, SIGNAL(valueChanged(int))},
            {bar, 5, 5, SIGNAL(valueChanged(int))},
            {combo, 2, 2, SIGNAL(currentIndexChanged(int))},
            {edit, "Profil ăâ", "Profil ăâ", SIGNAL(textChanged(QString))},
            {edit, 12, "", nullptr},
            {check, true, true, SIGNAL(toggled(bool))},
            {radio, true, true, SIGNAL(toggled(bool))},
            {check, "yes", false, nullptr},
            {spin, 17, 17, SIGNAL(valueChanged(int))},
            {doubleSpin, 2.5, 2.5, SIGNAL(valueChanged(double))},
        };
        for (const Row& row : rows) {
            const QString label = row.object->metaObject()->className() + QStringLiteral(" <- ")
                                  + QString::fromUtf8(QJsonDocument(QJsonArray{row.applied}).toJson(QJsonDocument::Compact));
            std::unique_ptr<QSignalSpy> spy;
            if (row.signal)
                spy = std::make_unique<QSignalSpy>(row.object, row.signal);
            QVERIFY2(ApplyWidgetValue(row.object, row.applied), qPrintable(label));
            QVERIFY2(ReadWidgetValue(row.object) == row.read, qPrintable(label));
            if (spy)
                QVERIFY2(spy->count() == 1, qPrintable(label));
        }
    }

    void otherObjectsAreNotHandled()
    {
        QPushButton button;
        button.setCheckable(true);
        QAction action(nullptr);
        QObject plain;
        const QList<QObject*> objects{&button, &action, &plain, nullptr};
        for (QObject* object : objects) {
            QVERIFY(ReadWidgetValue(object).isUndefined());
            QVERIFY(!ApplyWidgetValue(object, true));
        }
        QVERIFY(!button.isChecked());
    }

    void findsInPreOrder()
    {
        QWidget root;
        root.setObjectName("root");
        auto* first = new QWidget(&root);
        auto* deep = new QSpinBox(first);
        deep->setObjectName("twin");
        auto* second = new QCheckBox(&root);
        second->setObjectName("twin");
        auto* action = new QAction(second);
        action->setObjectName("snap.3d");

        QCOMPARE(FindObjectByName(&root, "root"), &root);
        // A grandchild of the first child comes before the second child.
        QCOMPARE(FindObjectByName(&root, "twin"), static_cast<QObject*>(deep));
        QCOMPARE(FindObjectByName(&root, "snap.3d"), static_cast<QObject*>(action));
        QCOMPARE(FindObjectByName(&root, "Twin"), nullptr);
        QCOMPARE(FindObjectByName(&root, ""), nullptr);
        QCOMPARE(FindObjectByName(nullptr, "root"), nullptr);
    }
};

KORVANE_TEST(WidgetValuesTest)
#include "WidgetValuesTest.moc"
