#pragma once

#include <QString>

#include <vector>

namespace korvane {

// The user attribute columns of a project, in DBF column order.
std::vector<QString> DefaultAttributeSchema();

// Trimmed, upper case, at most 10 bytes of UTF-8 (the dBASE column-name
// limit), cut at a character boundary.
QString NormalizeDbfFieldName(const QString& name);

// The user columns of an existing shapefile's DBF, framework columns left out.
std::vector<QString> ReadAttributeSchemaFromDbf(const QString& shpPath, QString* error = nullptr);

// Column names from a CSV file: comma-separated cells over any number of
// lines, "#" comment lines and blank lines skipped. Any bad name fails the
// whole import.
std::vector<QString> ImportAttributeSchemaCsv(const QString& csvPath, QString* error = nullptr);

// The six framework column names every slot carries.
const std::vector<QString>& ReservedDbfColumns();

} // namespace korvane
