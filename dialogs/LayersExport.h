#pragma once

#include <QColor>
#include <QString>

namespace korvane {

class LayerTable;

// The colour offered for the next layer of a catalog of `layerCount` layers:
// golden-ratio hues, alternating two saturation/value pairs.
QColor ProposedLayerColor(int layerCount);

// `<folder or home>/<name or "layers">_layers.csv`.
QString ProposedLayersCsvPath(const QString& folder, const QString& projectName);

// The chosen name with ".csv" appended unless it already ends so (any case).
QString WithCsvSuffix(const QString& path);

struct LayersCsvExport {
    enum Status { Written, OpenFailed, WriteFailed };
    Status status = Written;
    int layersWritten = 0;
    // Layers whose name held at least one comma (written with spaces).
    int namesWithCommas = 0;
};

// Writes the catalog as a layer-codes CSV that a new project can read back.
// The file is replaced only when the whole text was written.
LayersCsvExport ExportLayersCsv(const LayerTable& table, const QString& path);

} // namespace korvane
