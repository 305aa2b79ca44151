#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// The four layer-code catalogs shipped with the program, in offer order.
const QStringList& BundledLayerCatalogs();

// "Layers_RO.csv" when the interface language setting is "ro", else
// "Layers_EN.csv".
QString DefaultLayerCatalogForLanguage();

// The folder of the bundled catalogs: the first existing candidate around the
// program's folder (installed, build tree, bundle, test binaries), or the
// first candidate when none exists.
QString FindLayersResourceDir();

// A parent folder for a new project: the given folder, or the nearest folder
// above it that holds no project file, so that a new project never lands
// inside an existing one. Missing folders come back unchanged.
QString SuggestParentDirectory(const QString& folder);

} // namespace korvane
