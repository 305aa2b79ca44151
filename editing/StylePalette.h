#pragma once

namespace korvane {

class LayerTable;
struct LineGeometry;

// Refreshes the style rows the store's records use from the layer catalogue:
// the first record (in store order) with a layer code and a valid slot
// decides that slot; a code the catalogue lacks leaves the slot as it is.
// True when at least one row was written.
bool PaletteFromLayerCatalog(LineGeometry& store, const LayerTable& catalog);

} // namespace korvane
