/*
 * Copies the layer name, colour and low byte of the type mask from the catalogue into each style
 * row that the store's polylines point at. Rows are visited in polyline order, and a row already
 * handled is skipped.
 */
#include "editing/StylePalette.h"

#include "core/LineGeometry.h"
#include "project/LayerTable.h"

#include <unordered_set>

namespace korvane {

bool PaletteFromLayerCatalog(LineGeometry& store, const LayerTable& catalog)
{
    std::unordered_set<std::uint32_t> handled;
    bool written = false;
    for (const LinePolyline& record : store.m_Polylines) {
        const auto slot = static_cast<std::uint32_t>(record.m_StyleIndex);
        // A slot is marked handled before its layer code is looked up. A later record with the
        // same slot therefore never writes it, even when this record's code is missing from the
        // catalogue.
        if (record.m_LayerCode == 0 || slot >= store.m_Styles.size() || !handled.insert(slot).second)
            continue;
        const LayerDefinition* layer = catalog.FindByCode(record.m_LayerCode);
        if (!layer)
            continue;
        LineStyle& style = store.m_Styles[slot];
        style.m_LayerName = layer->name.toUtf8().toStdString();
        style.m_Color = layer->color.rgba();
        style.m_TypeMask = static_cast<std::uint8_t>(layer->typeMask & 0xFF);
        written = true;
    }
    return written;
}

} // namespace korvane
