/*
 * Compares FitColumnsToFirstRows with QTableView::resizeColumnsToContents on a model that records
 * the highest row whose data is read. Fill puts 80 'W's in one row's NOTE cell. The sampled width
 * of column 2 therefore depends on whether that row falls inside the rows the fit reads.
 */
#include "support/TestRegistry.h"

#include "editing/AttributeDelegates.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace korvane;

namespace {

// Counts the rows whose cells are read, so a test sees how far a fit reads.
class CountingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // This is mutable because data() is const. Tests reset it to -1 right before the call they
    // measure.
    mutable int highestRowRead = -1;

    QVariant data(const QModelIndex& index, int role) const override
    {
        highestRowRead = std::max(highestRowRead, index.row());
        return QStandardItemModel::data(index, role);
    }
};

void Fill(CountingModel& model, int rows, int wideRow)
{
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels({"ID", "A rather long header", "NOTE"});
    for (int row = 0; row < rows; ++row) {
        QList<QStandardItem*> items{new QStandardItem(QString::number(row)), new QStandardItem("x"),
                                    new QStandardItem(row == wideRow ? QString(80, QLatin1Char('W')) : "short")};
        model.appendRow(items);
    }
}

} // namespace

class ColumnFitTest : public QObject
{
    Q_OBJECT

private slots:
    // Within the sample, the widths are the ones Qt's own fit gives.
    void smallTablesFitAsQtFitsThem()
    {
        // Both fits are compared with the tables hidden and again with them shown.
        for (const bool shown : {false, true}) {
            CountingModel model;
            // The wide row is row 12 of 30, well inside a 400-row sample, so both fits see it and
            // column 2 ends up wider than column 0.
            Fill(model, 30, 12);
            QTableView ours, qt;
            for (QTableView* table : {&ours, &qt}) {
                table->setModel(&model);
                table->resize(600, 400);
                if (shown)
                    table->show();
            }
            FitColumnsToFirstRows(ours, 400);
            qt.resizeColumnsToContents();
            for (int column = 0; column < 3; ++column)
                QCOMPARE(ours.columnWidth(column), qt.columnWidth(column));
            QVERIFY(ours.columnWidth(2) > ours.columnWidth(0));
        }
    }

    // Only the first rows are read, however long the table.
    void largeTablesReadOnlyTheFirstRows()
    {
        CountingModel model;
        // The wide row is row 700, beyond the 400 rows the fit is given.
        Fill(model, 5000, 700);
        QTableView table;
        table.setModel(&model);
        // Reset after setModel so that only reads made by the fit are counted.
        model.highestRowRead = -1;
        FitColumnsToFirstRows(table, 400);
        // 399 as the highest row means rows 0 through 399 were read: exactly 400, and no more.
        QCOMPARE(model.highestRowRead, 399);
        const int sampled = table.columnWidth(2);
        table.resizeColumnsToContents(); // reads further and meets the wide row
        QVERIFY(model.highestRowRead > 700);
        QVERIFY(table.columnWidth(2) > sampled);
        // With a sample of zero rows, only the header decides the width, so column 1 takes its
        // section size hint.
        FitColumnsToFirstRows(table, 0);
        QCOMPARE(table.columnWidth(1), table.horizontalHeader()->sectionSizeHint(1));
    }
};

KORVANE_TEST(ColumnFitTest)
#include "ColumnFitTest.moc"
