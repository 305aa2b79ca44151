#pragma once

#include <QString>

namespace korvane {

// Writes one attribute value of one record into the DBF beside `shpPath`
// (base name + ".dbf", so "survey.2024.shp" writes "survey.2024.dbf"). The
// value goes in as UTF-8, cut to the column's width at a character boundary.
// On failure `error` (when given) says why, in words a user can act on.
bool WriteDbfStringAttribute(const QString& shpPath, int recordIndex, const QString& columnName,
                             const QString& value, QString* error);

} // namespace korvane
