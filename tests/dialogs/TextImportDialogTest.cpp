/*
 * Exercises the text-point import dialog by writing small delimited files into a temporary folder,
 * opening the dialog on each, and checking the column roles, import mode, layer choice and button
 * state it derives from them. The helpers reach the dialog's widgets through findChild: the role
 * combos sit in row 0 of its table, OK comes from its button box, and the error label is picked
 * out by its style sheet. initTestCase must run first, because every test writes under m_Root.
 * Each test builds its own dialog, so no dialog state carries from one test to the next.
 */
#include "dialogs/TextImportDialog.h"

#include "panels/GcpShapeSizeWidget.h"
#include "project/LayerTable.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

using namespace korvane;

namespace {

// Writes the bytes to folder/name, replacing any earlier file of that name, and returns the path.
// The QFile closes when it leaves scope at the return, so the data is on disk before a dialog
// reads the path. A file that cannot be opened aborts the whole run through qFatal instead of
// failing a single test.
QString WriteText(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    return path;
}

// Takes each column's cell widget in row 0, where the tests expect the role selectors. A column
// without a combo adds a null entry, and a dialog that built no table gives an empty list.
QList<QComboBox*> RoleCombos(TextImportDialog& dialog)
{
    QList<QComboBox*> combos;
    if (auto* table = dialog.findChild<QTableWidget*>()) {
        for (int c = 0; c < table->columnCount(); ++c)
            combos << qobject_cast<QComboBox*>(table->cellWidget(0, c));
    }
    return combos;
}

QPushButton* Ok(TextImportDialog& dialog)
{
    // QDialogButtonBox::button returns null when the box has no OK button, as with an unreadable
    // file, so callers use this only on dialogs that previewed a file.
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Finds the error label by its exact style sheet string, so a change to that colour in the dialog
// breaks every check that uses this. A matching label that is hidden gives an empty string;
// isVisibleTo works even though the dialog is never shown. When no label matches, a sentinel is
// returned, so a missing label fails comparisons against both an empty string and a message.
QString ErrorText(TextImportDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->styleSheet() == QLatin1String("color: #c0392b;"))
            return label->isVisibleTo(&dialog) ? label->text() : QString();
    }
    return QStringLiteral("<no error label>");
}

LayerTable Catalog(std::vector<LayerDefinition> layers)
{
    LayerTable table;
    table.Assign(std::move(layers));
    return table;
}

} // namespace

class TextImportDialogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // The folder that test::MakeTempDir returns for m_Dir; every file written by these tests lives
    // under it.
    QString m_Root;

private slots:
    void initTestCase() { m_Root = test::MakeTempDir(m_Dir); }

    // The header row name,east,north,elev is expected to give ID 0, X 1, Y 2 and Z 3, and the
    // presence of an ID column switches on control-point import.
    void headerNamesGuessRolesAndControlPoints()
    {
        const QString path =
            WriteText(m_Root, "named.csv", "name,east,north,elev\nP1,500.5,200.25,10.0\nP2,501.5,201.25,11.0\n");
        // Road is listed first and is item 0 of the layer combo, yet the expected LayerCode is 9,
        // the code of Marks.
        const LayerTable layers = Catalog({{"Road", 2, 7, QColor(Qt::red)}, {"Marks", 1, 9, QColor(Qt::blue)}});
        TextImportDialog dialog(path, XYExtent{}, &layers);
        QCOMPARE(dialog.objectName(), QStringLiteral("textimport.dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Text Points — named.csv"));
        QCOMPARE(dialog.IdColumn(), 0);
        QCOMPARE(dialog.XColumn(), 1);
        QCOMPARE(dialog.YColumn(), 2);
        QCOMPARE(dialog.ZColumn(), 3);
        QCOMPARE(dialog.IsControlPointImport(), 1);
        QVERIFY(Ok(dialog)->isEnabled());
        // The first point layer is preselected; its code is the item data.
        QCOMPARE(dialog.LayerCode(), 9);
        auto* layer = dialog.findChild<QComboBox*>(QStringLiteral("textimport.layer"));
        QCOMPARE(layer->itemText(0), QStringLiteral("7 — Road"));
        QVERIFY(layer->isEnabled());
        // With no user choice, the glyph size is expected to be 3 and the shape 0.
        QCOMPARE(dialog.GcpSize(), 3);
        QCOMPARE(dialog.GcpShape(), 0);
        for (const char* name : {"textimport.mode-normal", "textimport.mode-control-points", "textimport.gcp.size",
                                 "textimport.gcp.circle", "textimport.gcp.triangle", "textimport.gcp.rhombus"})
            QVERIFY2(dialog.findChild<QWidget*>(QLatin1String(name)), name);
        // The table shows the data rows below the role row; the header is not shown.
        auto* table = dialog.findChild<QTableWidget*>();
        // Three rows: the role row plus the two data rows. The header line is used for guessing
        // and is not shown as data.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("P1"));
        QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("Role"));
        QVERIFY(!(table->item(1, 1)->flags() & Qt::ItemIsEditable));
    }

    void aRoleMovesAwayFromItsOldColumn()
    {
        // With no header line there are four columns and no names to guess roles from.
        const QString path = WriteText(m_Root, "plain.txt", "1 2 3 4\n5 6 7 8\n");
        TextImportDialog dialog(path, XYExtent{}, nullptr);
        QList<QComboBox*> roles = RoleCombos(dialog);
        QCOMPARE(roles.size(), 4);
        // Every column is first reset to index 0 so that roles guessed by the dialog cannot
        // interfere with the moves below.
        for (QComboBox* combo : roles)
            combo->setCurrentIndex(0);
        // A combo's index is the role value itself, so ColumnRoleX selects X.
        roles[3]->setCurrentIndex(ColumnRoleX);
        // Trace: X goes on column 3, then on column 1, and column 3 drops back to 0 with XColumn
        // 1. Moving X back to column 3 resets column 1 in the same way, so only one column holds a
        // role at a time.
        roles[1]->setCurrentIndex(ColumnRoleX);
        QCOMPARE(roles[3]->currentIndex(), 0);
        QCOMPARE(dialog.XColumn(), 1);
        roles[3]->setCurrentIndex(ColumnRoleX);
        QCOMPARE(roles[1]->currentIndex(), 0);
        QCOMPARE(dialog.XColumn(), 3);
        // Y and Z are still unassigned, so the dialog shows the missing-roles message and OK stays
        // disabled.
        QCOMPARE(ErrorText(dialog), QStringLiteral("Assign a column to X, Y, and Z before importing."));
        QVERIFY(!Ok(dialog)->isEnabled());
    }

    // Only the all-numeric file passes. A short row, "nan", "inf" and a "3m" unit suffix in an
    // assigned column are each expected to be rejected.
    void coordinatesMustBeNumbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("numbers") << QByteArray("1,2,3\n4,5,6\n") << true;
        QTest::newRow("short row") << QByteArray("1,2,3\n4,5\n") << false;
        QTest::newRow("nan") << QByteArray("1,2,3\n4,nan,6\n") << false;
        QTest::newRow("inf") << QByteArray("1,2,inf\n4,5,6\n") << false;
        QTest::newRow("unit suffix") << QByteArray("1,2,3m\n4,5,6\n") << false;
    }
    void coordinatesMustBeNumbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        // Every data row reuses xyz.csv, and WriteText overwrites it each time.
        TextImportDialog dialog(WriteText(m_Root, "xyz.csv", text), XYExtent{}, nullptr);
        QList<QComboBox*> roles = RoleCombos(dialog);
        // The roles are set explicitly so that the result does not depend on what the dialog
        // guesses from the first line.
        roles[0]->setCurrentIndex(ColumnRoleX);
        roles[1]->setCurrentIndex(ColumnRoleY);
        roles[2]->setCurrentIndex(ColumnRoleZ);
        QCOMPARE(Ok(dialog)->isEnabled(), ok);
        QCOMPARE(ErrorText(dialog),
                 ok ? QString() : QStringLiteral("The columns assigned to X, Y, or Z contain values that are not numbers."));
    }

    void droppingTheIdFallsBackToAPointCloud()
    {
        const QString path = WriteText(m_Root, "ids.csv", "id,x,y,z\nA,1,2,3\n");
        // Neither layer is a point layer, as the comment below says, so the first layer's code, 7,
        // stays current.
        const LayerTable layers = Catalog({{"Road", 2, 7, QColor(Qt::red)}, {"Wall", 4, 8, QColor(Qt::green)}});
        TextImportDialog dialog(path, XYExtent{}, &layers);
        QCOMPARE(dialog.IsControlPointImport(), 1);
        // No point layer: the first layer stays current and colours the glyphs.
        QCOMPARE(dialog.LayerCode(), 7);
        // Clearing the ID column's role should take away control-point mode entirely.
        RoleCombos(dialog)[0]->setCurrentIndex(0);
        auto* controlPoints = dialog.findChild<QRadioButton*>(QStringLiteral("textimport.mode-control-points"));
        QVERIFY(!controlPoints->isEnabled());
        QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("textimport.mode-normal"))->isChecked());
        QCOMPARE(dialog.IsControlPointImport(), 0);
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("textimport.layer"))->isEnabled());
        // The check is on the widget that contains the shape and size control, so the whole group
        // is disabled, not just the control.
        QVERIFY(!dialog.findChild<GcpShapeSizeWidget*>()->parentWidget()->isEnabled());
    }

    void anEmptyCatalogLeavesNoLayer()
    {
        const QString path = WriteText(m_Root, "ids2.csv", "id,x,y,z\nA,1,2,3\n");
        const LayerTable empty;
        // An empty table and a null table (checked below) must both report -1.
        TextImportDialog dialog(path, XYExtent{}, &empty);
        QCOMPARE(dialog.LayerCode(), -1);
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("textimport.layer"))->isEnabled());
        TextImportDialog noCatalog(path, XYExtent{}, nullptr);
        QCOMPARE(noCatalog.LayerCode(), -1);
    }

    void changingTheLayerRecoloursTheGlyphs()
    {
        const QString path = WriteText(m_Root, "ids3.csv", "id,x,y,z\nA,1,2,3\n");
        const LayerTable layers = Catalog({{"Red", 1, 1, QColor(Qt::red)}, {"Blue", 1, 2, QColor(Qt::blue)}});
        TextImportDialog dialog(path, XYExtent{}, &layers);
        auto* circle = dialog.findChild<QRadioButton*>(QStringLiteral("textimport.gcp.circle"));
        // Pixel (9, 9) is the centre of the 18×18 icon, so the glyph drawn for the circle must
        // cover the centre for the sampled colour to be the layer colour.
        const QImage red = circle->icon().pixmap(18, 18).toImage();
        // Selecting index 1 (Blue) should repaint the icons with the new layer's colour.
        dialog.findChild<QComboBox*>(QStringLiteral("textimport.layer"))->setCurrentIndex(1);
        const QImage blue = circle->icon().pixmap(18, 18).toImage();
        QCOMPARE(QColor(red.pixel(9, 9)), QColor(Qt::red));
        QCOMPARE(QColor(blue.pixel(9, 9)), QColor(Qt::blue));
    }

    void anUnreadableFileOffersOnlyCancel_data()
    {
        QTest::addColumn<QString>("name");
        // missing.csv is never written, so this row depends on no such file existing under m_Root.
        QTest::newRow("missing") << "missing.csv";
        QTest::newRow("empty") << "empty.csv";
    }
    void anUnreadableFileOffersOnlyCancel()
    {
        QFETCH(QString, name);
        if (name == QLatin1String("empty.csv"))
            WriteText(m_Root, name, "");
        TextImportDialog dialog(m_Root + u'/' + name, XYExtent{}, nullptr);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // Without a readable preview the box offers Cancel alone.
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Cancel));
        QVERIFY(!ErrorText(dialog).isEmpty());
        QVERIFY(!dialog.findChild<QTableWidget*>());
        // Every role value from 1 through 4 reports no column.
        for (int role = 1; role <= 4; ++role)
            QCOMPARE(dialog.ColumnForRole(role), -1);
        // The getters must still return their defaults when nothing was previewed.
        QCOMPARE(dialog.IsControlPointImport(), 0);
        QCOMPARE(dialog.LayerCode(), -1);
        QCOMPARE(dialog.GcpSize(), 3);
        QCOMPARE(dialog.GcpShape(), 0);
        bool captioned = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            captioned = captioned || label->text() == QStringLiteral("Could not preview \"%1\":").arg(name);
        QVERIFY(captioned);
    }
};

KORVANE_TEST(TextImportDialogTest)
#include "TextImportDialogTest.moc"
