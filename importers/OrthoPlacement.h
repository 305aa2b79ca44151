#pragma once

#include "core/OrthoGeoreference.h"

#include <QString>

#include <optional>

namespace korvane {

// What made ReadOrthoGeoreference refuse a file: a strip-organised image is
// refused for its layout, whatever its placement; every other refusal is
// about the placement (or a file that does not open).
enum class OrthoRefusal { Placement, NotTiled };

// Placement of a tiled GeoTIFF orthophoto from its GeoTIFF tags or, failing
// those, from a sibling .tfw world file; only north-up, unrotated images.
bool ReadOrthoGeoreference(const QString& path, OrthoGeoreference& out, QString* error,
                           OrthoRefusal* refusal = nullptr);

// The first entry beside `imagePath` with the same stem and the extension
// `extension` (no dot), both compared without regard to ASCII case.
std::optional<QString> FindSiblingFile(const QString& imagePath, const QString& extension);

// Reads the six numbers A, D, B, E, C, F of a world file. The origin handed
// out is C, F as written: the centre of the upper-left pixel, not its corner.
bool ReadWorldFile(const QString& worldPath, double& xScale, double& yScale, double& originX, double& originY,
                   double& secondTerm, double& thirdTerm, QString* error);

// Registers the GeoTIFF placement tags with libtiff; safe to call repeatedly.
void InstallGeoTiffTagExtender();

} // namespace korvane
