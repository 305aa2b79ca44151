/*
 * Drives EditedAttribsInspector with one LinePolyline record and a two-layer table, and reads the
 * results through its EditedAttribsModel. Each test calls SetAttributeSchema before
 * ShowShapefileRecord, which fills the model's single row from the record and the layers. Calls to
 * setData on the model come back out as dock signals that carry the record's cloud id and polyline
 * index. Two tests show the dock so that cell rectangles and table heights come from a real
 * layout.
 */
#include "support/TestRegistry.h"

#include "core/LineGeometry.h"
#include "editing/EditedAttribsInspector.h"
#include "editing/EditedAttribsModel.h"
#include "project/LayerTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace korvane;

namespace {

// Builds a record with fixed coordinates as x, y, z triples. The open line runs from (0,0) to
// (3,4), length 5. The closed one is the triangle (0,0), (4,0), (4,3) repeated back to (0,0), with
// area 6 and perimeter 4 + 3 + 5 = 12.
LinePolyline Record(std::int32_t objectId, int layer, std::vector<QString> attributes, bool closed = false)
{
    LinePolyline record;
    record.m_ObjectId = objectId;
    record.m_LayerCode = layer;
    record.m_Attributes = std::move(attributes);
    record.m_Closed = closed;
    record.m_Coords = closed ? std::vector<double>{0, 0, 1, 4, 0, 1, 4, 3, 1, 0, 0, 1}
                             : std::vector<double>{0, 0, 1, 3, 4, 1};
    record.m_RecordIndex = 2;
    return record;
}

// Roads has layer code 5 and colour #FF8000, and Roofs has code 7, so a record on layer 9 matches
// neither.
LayerTable Layers()
{
    LayerTable layers;
    layers.Add(LayerDefinition{QStringLiteral("Roads"), kLayerTypePolyline, 5, QColor(255, 128, 0)});
    layers.Add(LayerDefinition{QStringLiteral("Roofs"), kLayerTypePolygon, 7, QColor(0, 0, 255)});
    return layers;
}

QString Cell(const EditedAttribsModel& model, int column, int role = Qt::DisplayRole)
{
    return model.index(0, column).data(role).toString();
}

} // namespace

class AttribsInspectorTest : public QObject
{
    Q_OBJECT

private slots:
    // The single row shows the record's copy: "(unassigned)" for id 0, the
    // values cut or padded to the schema, a missing layer light grey.
    void singleRowCells()
    {
        EditedAttribsInspector dock;
        const LayerTable layers = Layers();
        dock.SetAttributeSchema({"NAME", "SURFACE", "LANES"});
        EditedAttribsModel& model = *dock.Model();
        QCOMPARE(model.rowCount(), 0);
        // With the three-name schema, the model reports 12 columns before any record is shown.
        QCOMPARE(model.columnCount(), 12);

        struct Case {
            LinePolyline record;
            QString id, kind, name, color, area, length;
            std::vector<QString> values;
        };
        // Case 1 has id 0 and four values, so it reads "(unassigned)" and keeps only three values;
        // as an open line it has no area. Case 2 is on layer 9, which has no match, so its name is
        // empty and its colour is grey; its single value is padded with two empty strings.
        const Case cases[] = {
            {Record(0, 5, {"A1", "asphalt", "2", "extra"}), "(unassigned)", "Polyline", "Roads", "#FF8000",
             "\u2014", "5", {"A1", "asphalt", "2"}},
            {Record(12, 9, {"roof"}, true), "12", "Polygon", "", "#C0C0C0", "6", "12", {"roof", "", ""}},
        };
        for (const Case& c : cases) {
            dock.ShowShapefileRecord("roads", 4, c.record, layers);
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(Cell(model, 0), c.id);
            QCOMPARE(Cell(model, 1), c.kind);
            QCOMPARE(Cell(model, 3), c.name);
            QCOMPARE(Cell(model, 4), c.color);
            QCOMPARE(Cell(model, 5), c.area);
            QCOMPARE(Cell(model, 6), c.length);
            QCOMPARE(model.Values(), c.values);
        }
        // After the second case, the area cell's edit role also reads "6".
        QCOMPARE(Cell(model, 5, Qt::EditRole), QStringLiteral("6"));
        QCOMPARE(dock.CloudId(), std::string("roads"));
        QCOMPARE(dock.PolylineIndex(), 4);
        QVERIFY(dock.Shows("roads", 4));

        // Clear leaves no row; the record stays named.
        dock.Clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!dock.Shows("roads", 4));
        // After Clear, Shows is false, but the polyline index is kept.
        QCOMPARE(dock.PolylineIndex(), 4);
    }

    // Edits leave as signals with the dock's record; the same value again
    // emits nothing; a layer edit of a non-number is refused.
    void editsBecomeSignals()
    {
        EditedAttribsInspector dock;
        dock.SetAttributeSchema({"NAME", "SURFACE"});
        dock.ShowShapefileRecord("roads", 3, Record(7, 5, {"A1", "asphalt"}), Layers());
        QSignalSpy attributes(&dock, &EditedAttribsInspector::ShapefileAttribsEdited);
        QSignalSpy layer(&dock, &EditedAttribsInspector::ShapefileLayerEdited);
        QSignalSpy coords(&dock, &EditedAttribsInspector::ShowCoordsRequested);
        EditedAttribsModel& model = *dock.Model();

        QVERIFY(model.setData(model.index(0, 8), QStringLiteral("gravel"), Qt::EditRole));
        // The second, identical edit is accepted but must not emit again.
        QVERIFY(model.setData(model.index(0, 8), QStringLiteral("gravel"), Qt::EditRole));
        QCOMPARE(attributes.count(), 1);
        QCOMPARE(attributes.at(0).at(0).value<std::string>(), std::string("roads"));
        QCOMPARE(attributes.at(0).at(1).toInt(), 3);
        // The signal carries the cloud id, the polyline index and the whole value list with
        // SURFACE replaced.
        QCOMPARE(attributes.at(0).at(2).toStringList(), (QStringList{"A1", "gravel"}));

        // Column 2 accepts the number 7 and reports it as the new layer. Column 3 refuses text and
        // column 5 refuses any edit, so exactly one layer signal is emitted.
        QVERIFY(model.setData(model.index(0, 2), 7, Qt::EditRole));
        QVERIFY(!model.setData(model.index(0, 3), QStringLiteral("seven"), Qt::EditRole));
        QVERIFY(!model.setData(model.index(0, 5), 1.0, Qt::EditRole));
        QCOMPARE(layer.count(), 1);
        QCOMPARE(layer.at(0).at(2).toInt(), 7);
        // The Coords cell is only enabled: it is neither editable nor selectable.
        QCOMPARE(model.flags(model.index(0, 9)), Qt::ItemIsEnabled);
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

        // The Coords button: a click on its cell asks for the coordinates.
        dock.resize(900, 200);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        QTableView* table = dock.Table();
        const QRect cell = table->visualRect(model.index(0, 9));
        QVERIFY(cell.isValid());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(coords.count(), 1);
        // The coordinates request carries polyline index 3 as its second argument.
        QCOMPARE(coords.at(0).at(1).toInt(), 3);
    }

    // The table is exactly one row high, and grows by the scroll bar's
    // height when many columns need one.
    void tableFitsOneRow()
    {
        EditedAttribsInspector dock;
        // At 1600 wide, a single attribute column fits without a horizontal scroll bar, so oneRow
        // is measured without one.
        dock.resize(1600, 200);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        dock.SetAttributeSchema({"NAME"});
        dock.ShowShapefileRecord("roads", 0, Record(1, 5, {"A1"}), Layers());
        QTableView* table = dock.Table();
        const int oneRow = table->height();
        // Expected height: the header's hinted height, plus one row, plus the frame above and
        // below.
        QCOMPARE(oneRow, table->horizontalHeader()->sizeHint().height() + table->rowHeight(0)
                             + 2 * table->frameWidth());
        std::vector<QString> many;
        for (int i = 0; i < 30; ++i)
            many.push_back(QStringLiteral("ATTRIBUTE_%1").arg(i));
        dock.SetAttributeSchema(many);
        dock.ShowShapefileRecord("roads", 0, Record(1, 5, {"A1"}), Layers());
        // The scroll bar's visibility changes through the event loop, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(table->horizontalScrollBar()->isVisible());
        // FitTableHeight is called again once the bar is visible, so the table grows by exactly
        // the bar's height.
        dock.FitTableHeight();
        QCOMPARE(table->height(), oneRow + table->horizontalScrollBar()->height());
    }
};

KORVANE_TEST(AttribsInspectorTest)
#include "AttribsInspectorTest.moc"
