#include "mcp/McpUiControls.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace korvane;

Q_DECLARE_METATYPE(QJsonValue)

namespace {

QJsonObject EntryNamed(const QJsonObject& capabilities, const QString& name)
{
    for (const QJsonValue& entry : capabilities.value("capabilities").toArray()) {
        if (entry.toObject().value("name").toString() == name)
            return entry.toObject();
    }
    return {};
}

} // namespace

// What an agent may set and how each refusal reads: the texts are part of the
// agent's interface and are compared exactly.
class McpUiControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void kinds()
    {
        QWidget root;
        QAction action(&root);
        QSlider slider(&root);
        QComboBox combo(&root);
        QLineEdit edit(&root);
        QCheckBox check(&root);
        QRadioButton radio(&root);
        QSpinBox spin(&root);
        QDoubleSpinBox dspin(&root);
        QLabel label(&root);
        QCOMPARE(mcp::ControlKind(&action), QStringLiteral("action"));
        QCOMPARE(mcp::ControlKind(&slider), QStringLiteral("slider"));
        QCOMPARE(mcp::ControlKind(&combo), QStringLiteral("combo"));
        QCOMPARE(mcp::ControlKind(&edit), QStringLiteral("lineedit"));
        QCOMPARE(mcp::ControlKind(&check), QStringLiteral("checkbox"));
        QCOMPARE(mcp::ControlKind(&radio), QStringLiteral("radio"));
        QCOMPARE(mcp::ControlKind(&spin), QStringLiteral("spinbox"));
        QCOMPARE(mcp::ControlKind(&dspin), QStringLiteral("doublespinbox"));
        QCOMPARE(mcp::ControlKind(&label), QString());
        QCOMPARE(mcp::ControlKind(nullptr), QString());
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("inside") << QJsonValue(5) << QString();
        QTest::newRow("bounds") << QJsonValue(100) << QString();
        QTest::newRow("fraction") << QJsonValue(2.5) << QStringLiteral("expects a whole number");
        QTest::newRow("text") << QJsonValue("3") << QStringLiteral("expects a whole number");
        QTest::newRow("bool") << QJsonValue(true) << QStringLiteral("expects a whole number");
        QTest::newRow("infinite") << QJsonValue(std::numeric_limits<double>::infinity())
                                  << QStringLiteral("expects a whole number");
        QTest::newRow("above") << QJsonValue(1000) << QStringLiteral("expects a value from 0 to 100");
        QTest::newRow("below") << QJsonValue(-1) << QStringLiteral("expects a value from 0 to 100");
    }
    void wholeNumbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, problem);
        QCOMPARE(mcp::CheckWholeNumber(value, 0, 100), problem);
    }

    void valueChecksChangeNothing()
    {
        QWidget root;
        QAction action(&root);
        QSlider slider(&root);
        slider.setRange(0, 100);
        slider.setValue(40);
        QComboBox empty(&root);
        QComboBox combo(&root);
        combo.addItems({"a", "b"});
        QLineEdit readOnly(&root);
        readOnly.setReadOnly(true);
        QLineEdit edit(&root);
        QCheckBox check(&root);
        QRadioButton radio(&root);
        QDoubleSpinBox dspin(&root);
        dspin.setRange(0.5, 2.5);
        QLabel label(&root);

        const struct {
            QObject* control;
            QJsonValue value;
            const char* problem;
        } cases[] = {
            {&action, QJsonValue(true), "is a command, not a value; use arm_tool to run it"},
            {&slider, QJsonValue(2.5), "expects a whole number"},
            {&slider, QJsonValue(1000), "expects a value from 0 to 100"},
            {&slider, QJsonValue(7), ""},
            {&empty, QJsonValue(0), "has no items"},
            {&combo, QJsonValue(2), "expects a value from 0 to 1"},
            {&combo, QJsonValue(1), ""},
            {&readOnly, QJsonValue("x"), "is read-only"},
            {&edit, QJsonValue(3), "expects a string"},
            {&edit, QJsonValue("x"), ""},
            {&check, QJsonValue(1), "expects true or false"},
            {&check, QJsonValue(false), ""},
            {&radio, QJsonValue(false), "can only be turned on; turn on another option of the same group instead"},
            {&radio, QJsonValue("on"), "expects true"},
            {&radio, QJsonValue(true), ""},
            {&dspin, QJsonValue("1"), "expects a number"},
            {&dspin, QJsonValue(3.0), "expects a value from 0.5 to 2.5"},
            {&dspin, QJsonValue(1.25), ""},
            {&label, QJsonValue(1), "has a widget type generic dispatch can't set"},
        };
        for (const auto& c : cases)
            QCOMPARE(mcp::SetControlValue(c.control, c.value), QString::fromUtf8(c.problem));
        QCOMPARE(slider.value(), 40);
        QCOMPARE(edit.text(), QString());
        QVERIFY(!radio.isChecked());
    }

    // file.* and project.* open dialogs; modal commands would make the agent
    // wait on a user; the MCP switches would stop the server mid-request.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file") << "file.save-project"
                              << "'file.save-project' is refused: 'file.*' and 'project.*' commands are not "
                                 "available through generic dispatch";
        QTest::newRow("project") << "project.info"
                                 << "'project.info' is refused: 'file.*' and 'project.*' commands are not "
                                    "available through generic dispatch";
        QTest::newRow("about") << "help.about" << "'help.about' is refused: it opens a window that waits for the user";
        QTest::newRow("mcp") << "settings.mcp-enabled"
                             << "'settings.mcp-enabled' is refused: it switches the MCP server itself";
        QTest::newRow("tool") << "object.polyline" << "";
        QTest::newRow("case") << "File.save-project" << "";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QCOMPARE(mcp::RefusalReason(name, QStringLiteral("commands")), reason);
        QCOMPARE(mcp::IsRefusedName(name), !reason.isEmpty());
    }

    void capabilities()
    {
        QWidget root;
        root.setObjectName("root");
        auto* open = new QAction("&Open", &root);
        open->setObjectName("file.open");
        open->setCheckable(true);
        auto* slider = new QSlider(&root);
        slider->setObjectName("a.slider");
        slider->setRange(2, 9);
        slider->setValue(3);
        auto* hidden = new QSlider(&root);
        hidden->setObjectName("qt_internal");
        // The first object of this name is no control: the name is skipped.
        auto* shadow = new QLabel(&root);
        shadow->setObjectName("shared");
        auto* shared = new QCheckBox(&root);
        shared->setObjectName("shared");
        auto* combo = new QComboBox(&root);
        combo->setObjectName("b.combo");
        combo->addItems({"one", "two"});
        combo->setEnabled(false);
        auto* box = new QCheckBox(" &Fill ", &root);
        box->setObjectName("c.check");

        const QJsonObject caps = mcp::BuildUiCapabilities(&root);
        QStringList names;
        for (const QJsonValue& entry : caps.value("capabilities").toArray())
            names.append(entry.toObject().value("name").toString());
        QCOMPARE(names, (QStringList{"a.slider", "b.combo", "c.check", "file.open"}));

        const QJsonObject action = EntryNamed(caps, "file.open");
        QCOMPARE(action.value("label").toString(), QStringLiteral("Open"));
        QCOMPARE(action.value("deniable").toBool(), true);
        QCOMPARE(action.value("checked").toBool(), false);
        QVERIFY(!action.contains("value"));
        const QJsonObject sliderEntry = EntryNamed(caps, "a.slider");
        QCOMPARE(sliderEntry.value("value").toInt(), 3);
        QCOMPARE(sliderEntry.value("min").toInt(), 2);
        QCOMPARE(sliderEntry.value("max").toInt(), 9);
        QVERIFY(!sliderEntry.contains("label"));
        const QJsonObject comboEntry = EntryNamed(caps, "b.combo");
        QCOMPARE(comboEntry.value("enabled").toBool(), false);
        QCOMPARE(comboEntry.value("items").toArray(), (QJsonArray{"one", "two"}));
        QCOMPARE(EntryNamed(caps, "c.check").value("label").toString(), QStringLiteral("Fill"));
        QCOMPARE(mcp::BuildUiCapabilities(nullptr), (QJsonObject{{"capabilities", QJsonArray()}}));
    }
};

KORVANE_TEST(McpUiControlsTest)
#include "McpUiControlsTest.moc"
