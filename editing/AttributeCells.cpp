/*
 * Produces the header texts, kind labels, colour strings, swatches and measure values that the
 * attribute tables put into their cells. Texts are translated under the "korvane::AttributeCells"
 * context, and measures are optional so that a cell without one shows a dash for display and stays
 * empty for editing.
 */
#include "editing/AttributeCells.h"

#include "project/FeatureMeasures.h"

#include <QCoreApplication>

namespace korvane::AttributeCells {

namespace {

// Must equal the context in every QT_TRANSLATE_NOOP below, or Tr finds no translation and returns
// the English text.
constexpr char kContext[] = "korvane::AttributeCells";

// The order matches the Column enum values 0 to 6, since FixedHeader indexes this array by column
// number.
const char* const kHeaders[] = {
    QT_TRANSLATE_NOOP("korvane::AttributeCells", "ID"),     QT_TRANSLATE_NOOP("korvane::AttributeCells", "LTYPE"),
    QT_TRANSLATE_NOOP("korvane::AttributeCells", "LCODE"),  QT_TRANSLATE_NOOP("korvane::AttributeCells", "LNAME"),
    QT_TRANSLATE_NOOP("korvane::AttributeCells", "LCOLOR"), QT_TRANSLATE_NOOP("korvane::AttributeCells", "AREA"),
    QT_TRANSLATE_NOOP("korvane::AttributeCells", "LENGTH"),
};

QString Tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

} // namespace

QString FixedHeader(int column)
{
    if (column >= 0 && column < FirstAttribute)
        return Tr(kHeaders[column]);
    return Tr(QT_TRANSLATE_NOOP("korvane::AttributeCells", "Coords"));
}

QString KindText(FeatureKind kind)
{
    switch (kind) {
    case FeatureKind::Point: return Tr(QT_TRANSLATE_NOOP("korvane::AttributeCells", "Point"));
    case FeatureKind::Polygon: return Tr(QT_TRANSLATE_NOOP("korvane::AttributeCells", "Polygon"));
    // Polyline falls through to the return after the switch, which also covers any value not
    // listed.
    case FeatureKind::Polyline: break;
    }
    return Tr(QT_TRANSLATE_NOOP("korvane::AttributeCells", "Polyline"));
}

QString TotalText()
{
    return Tr(QT_TRANSLATE_NOOP("korvane::AttributeCells", "Total"));
}

QString Dash()
{
    return QStringLiteral("\u2014");
}

QString ColorText(const QColor& color)
{
    // rgb() carries alpha in the top byte; the mask keeps RGB only, and padding to six digits
    // keeps leading zeros: QColor(0, 10, 255) gives 0x000AFF, printed "#000AFF".
    return QStringLiteral("#%1").arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QPixmap Swatch(const QColor& color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

std::optional<double> AreaOf(const std::vector<double>& coords, bool closed)
{
    if (!closed)
        return std::nullopt;
    const double area = PolygonArea(coords);
    // An area of zero or less counts as no area, so the cell shows a dash.
    return area > 0.0 ? std::optional<double>(area) : std::nullopt;
}

std::optional<double> LengthOf(const std::vector<double>& coords, bool closed)
{
    const double length = closed ? PolygonPerimeter(coords) : PolylineLength2D(coords);
    return length > 0.0 ? std::optional<double>(length) : std::nullopt;
}

QVariant MeasureDisplay(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(Dash());
}

QVariant MeasureEdit(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QString());
}

std::optional<std::uint8_t> TypeBitOf(const std::vector<double>& coords, bool closed)
{
    return LayerTypeBitForFeatureKind(static_cast<int>(FeatureKindOfVertices(coords, closed)));
}

} // namespace korvane::AttributeCells
