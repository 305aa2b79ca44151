/*
 * Checks that PaletteFromLayerCatalog rewrites a store's style slots from the layer catalogue.
 * Each slot takes the layer of the first record that points at it with a nonzero layer code and an
 * in-range slot. A code missing from the catalogue still claims the slot but keeps its old style.
 * The call returns false when nothing is rewritten.
 */
#include "support/TestRegistry.h"

#include "editing/StylePalette.h"
#include "core/LineGeometry.h"
#include "project/LayerTable.h"

#include <QTest>

using namespace korvane;

namespace {

// Builds a record that points at style slot `style` and layer `layer`; with withVertices false it
// has no coordinates, the form these tests use for a deleted record.
LinePolyline Record(int style, int layer, bool withVertices = true)
{
    LinePolyline r;
    r.m_StyleIndex = style;
    r.m_LayerCode = layer;
    if (withVertices)
        r.m_Coords = {0, 0, 0, 1, 1, 1};
    return r;
}

} // namespace

class StylePaletteTest : public QObject
{
    Q_OBJECT

private slots:
    void refresh()
    {
        LayerTable catalog;
        // The fields go to the style as name, type mask, code and colour; the ARGB value with
        // alpha 0x80 checks that alpha reaches m_Color unchanged.
        catalog.Add(LayerDefinition{"Road", 6, 1, QColor::fromRgba(0x80112233)});
        catalog.Add(LayerDefinition{"Kerb", 2, 2, QColor(1, 2, 3)});
        const LineStyle old{"old", 0xFF000000u, 7};

        LineGeometry empty;
        // A store with no records has nothing to rewrite, so the call returns false.
        QVERIFY(!PaletteFromLayerCatalog(empty, catalog));

        LineGeometry store;
        store.m_Styles = {old, old, old, old};
        store.m_Polylines = {
            Record(0, 0),        // no layer: skipped
            Record(-1, 1),       // invalid slot
            Record(4, 1),        // slot equal to the table size
            Record(0, 1, false), // deleted records still count
            Record(0, 2),        // slot 0 already decided by layer 1
            Record(1, 9),        // code not in the catalogue: slot 1 kept ...
            Record(1, 2),        // ... also for a later known code
            Record(2, 2),
        };
        // Trace: slot 0 is claimed by the deleted layer-1 record (Road), slot 1 by the code-9
        // record (the old style stays), slot 2 by Kerb, and slot 3 by no record.
        QVERIFY(PaletteFromLayerCatalog(store, catalog));
        QCOMPARE(store.m_Styles[0].m_LayerName, std::string("Road"));
        QCOMPARE(store.m_Styles[0].m_Color, 0x80112233u);
        QCOMPARE(store.m_Styles[0].m_TypeMask, std::uint8_t(6));
        QCOMPARE(store.m_Styles[1].m_LayerName, std::string("old"));
        QCOMPARE(store.m_Styles[2].m_LayerName, std::string("Kerb"));
        QCOMPARE(store.m_Styles[3].m_LayerName, std::string("old"));

        LineGeometry unlayered;
        unlayered.m_Styles = {old};
        unlayered.m_Polylines = {Record(0, 0)};
        // A store holding only layer-0 records changes nothing, so the call returns false and the
        // style stays as it was.
        QVERIFY(!PaletteFromLayerCatalog(unlayered, catalog));
        QCOMPARE(unlayered.m_Styles[0].m_LayerName, std::string("old"));
    }
};

KORVANE_TEST(StylePaletteTest)
#include "StylePaletteTest.moc"
