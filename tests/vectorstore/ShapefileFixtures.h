#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace korvane::test {

struct FixtureField {
    const char* name;
    int type; // DBFFieldType
    int width;
    int decimals;
};

struct FixtureShape {
    int type = 0; // shapelib shape type, 0 for a NULL record
    std::vector<int> partStarts;
    std::vector<double> xyz; // x, y, z per vertex
};

// The columns of a slot's DBF before the user columns: ID, LAYER, KIND,
// LNAME, LTYPE, LCOLOR with the program's own types and widths.
const std::vector<FixtureField>& SlotFrameworkFields();

// Writes base.shp/.shx/.dbf with the given shapes and one DBF row per shape;
// rows[i][f] is the text written into field f (integers and doubles parsed).
bool WriteShapefile(const std::string& base, int shapeType, const std::vector<FixtureShape>& shapes,
                    const std::vector<FixtureField>& fields, const std::vector<std::vector<std::string>>& rows);

QByteArray ReadAll(const QString& path);
inline QByteArray ReadAll(const std::string& path) { return ReadAll(QString::fromStdString(path)); }
bool WriteAll(const QString& path, const QByteArray& bytes);

// The DBF fields as "NAME:type:width:decimals", in column order.
std::vector<std::string> DbfLayout(const std::string& base);
int DbfRecordCount(const std::string& base);
int ShpRecordCount(const std::string& base);
std::string DbfString(const std::string& base, int row, const char* field);
int DbfInteger(const std::string& base, int row, const char* field);
double DbfDouble(const std::string& base, int row, const char* field);
// The vertices of one record as x, y, z per vertex, and its shape type.
std::vector<double> ShpVertices(const std::string& base, int record, int* shapeType = nullptr);

} // namespace korvane::test
