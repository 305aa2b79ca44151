#pragma once

#include "core/LineGeometry.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// The cells that the Shape DBF Data table and the Edit Attributes dock share:
// seven fixed columns, then the user attributes, then the Coords button.
namespace AttributeCells {

enum Column : int {
    Id = 0,
    Kind = 1,
    LayerCode = 2,
    LayerName = 3,
    LayerColor = 4,
    Area = 5,
    Length = 6,
    FirstAttribute = 7,
};

// "ID", "LTYPE", … "LENGTH" translated, for columns 0 to 6; "Coords" for any
// other column (the caller asks for it only at the Coords column).
QString FixedHeader(int column);
// "Point", "Polyline" or "Polygon", translated.
QString KindText(FeatureKind kind);
QString TotalText();
// "—": a cell without a measure or without a style.
QString Dash();
// "#RRGGBB", upper case.
QString ColorText(const QColor& color);
// A size × size square of the colour.
QPixmap Swatch(const QColor& color, int size);

// Planar area of a closed ring above 0, else nothing.
std::optional<double> AreaOf(const std::vector<double>& coords, bool closed);
// Perimeter of a closed ring, length of an open one; nothing when not above 0.
std::optional<double> LengthOf(const std::vector<double>& coords, bool closed);
// The display value of a measure ("—" without one) and its edit value
// (empty without one).
QVariant MeasureDisplay(const std::optional<double>& value);
QVariant MeasureEdit(const std::optional<double>& value);

// The layer type bit of the record's kind (point 1, polyline 2, polygon 4).
std::optional<std::uint8_t> TypeBitOf(const std::vector<double>& coords, bool closed);

} // namespace AttributeCells
} // namespace korvane
