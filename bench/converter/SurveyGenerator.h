#pragma once

#include <QString>

#include <cstdint>

namespace korvane::bench {

// Writes a LAS/LAZ file (point format 3) of a generated survey: rolling
// terrain, buildings with roofs and walls, and trees, in flight-line order
// like an airborne scan. Returns false with *error set on failure.
// The survey's square lies `shiftX`, `shiftY` metres east and north of the
// usual origin, so that tiles can be laid side by side.
bool WriteSurvey(const QString& path, std::uint64_t points, bool compressed, QString* error, double shiftX = 0.0,
                 double shiftY = 0.0);
// The side in metres of the square a survey of `points` covers.
double SurveySide(std::uint64_t points);

} // namespace korvane::bench
