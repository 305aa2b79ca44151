#include "ShapefileFixtures.h"

#include <QFile>

#include <shapefil.h>

#include <cstdlib>

namespace korvane::test {

bool WriteShapefile(const std::string& base, int shapeType, const std::vector<FixtureShape>& shapes,
                    const std::vector<FixtureField>& fields, const std::vector<std::vector<std::string>>& rows)
{
    SHPHandle shp = SHPCreate((base + ".shp").c_str(), shapeType);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    if (!shp || !dbf)
        return false;
    bool ok = true;
    for (const FixtureField& field : fields)
        ok = ok && DBFAddField(dbf, field.name, static_cast<DBFFieldType>(field.type), field.width, field.decimals) >= 0;
    for (const FixtureShape& shape : shapes) {
        std::vector<double> xs, ys, zs;
        for (std::size_t i = 0; i + 2 < shape.xyz.size(); i += 3) {
            xs.push_back(shape.xyz[i]);
            ys.push_back(shape.xyz[i + 1]);
            zs.push_back(shape.xyz[i + 2]);
        }
        const int n = static_cast<int>(xs.size());
        SHPObject* object = SHPCreateObject(shape.type, -1, static_cast<int>(shape.partStarts.size()),
                                            shape.partStarts.empty() ? nullptr : shape.partStarts.data(), nullptr, n,
                                            n ? xs.data() : nullptr, n ? ys.data() : nullptr,
                                            n ? zs.data() : nullptr, nullptr);
        ok = ok && object && SHPWriteObject(shp, -1, object) >= 0;
        SHPDestroyObject(object);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t f = 0; f < rows[r].size() && f < fields.size(); ++f) {
            const int row = static_cast<int>(r);
            const int column = static_cast<int>(f);
            const std::string& text = rows[r][f];
            switch (fields[f].type) {
            case FTInteger:
                ok = ok && DBFWriteIntegerAttribute(dbf, row, column, std::atoi(text.c_str()));
                break;
            case FTDouble:
                ok = ok && DBFWriteDoubleAttribute(dbf, row, column, std::atof(text.c_str()));
                break;
            default:
                ok = ok && DBFWriteStringAttribute(dbf, row, column, text.c_str());
            }
        }
    }
    DBFClose(dbf);
    SHPClose(shp);
    return ok;
}

const std::vector<FixtureField>& SlotFrameworkFields()
{
    static const std::vector<FixtureField> fields = {{"ID", FTInteger, 10, 0},    {"LAYER", FTInteger, 10, 0},
                                                     {"KIND", FTInteger, 10, 0},  {"LNAME", FTString, 80, 0},
                                                     {"LTYPE", FTInteger, 10, 0}, {"LCOLOR", FTString, 9, 0}};
    return fields;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::vector<std::string> DbfLayout(const std::string& base)
{
    std::vector<std::string> layout;
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    if (!dbf)
        return layout;
    for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
        char name[12] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        layout.push_back(std::string(name) + ":" + DBFGetNativeFieldType(dbf, i) + ":" + std::to_string(width) + ":"
                         + std::to_string(decimals));
    }
    DBFClose(dbf);
    return layout;
}

int DbfRecordCount(const std::string& base)
{
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    if (!dbf)
        return -1;
    const int count = DBFGetRecordCount(dbf);
    DBFClose(dbf);
    return count;
}

int ShpRecordCount(const std::string& base)
{
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    if (!shp)
        return -1;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    SHPClose(shp);
    return count;
}

std::string DbfString(const std::string& base, int row, const char* field)
{
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    if (!dbf)
        return "<no dbf>";
    const int index = DBFGetFieldIndex(dbf, field);
    std::string value = index < 0 ? "<no field>" : DBFReadStringAttribute(dbf, row, index);
    DBFClose(dbf);
    return value;
}

int DbfInteger(const std::string& base, int row, const char* field)
{
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    if (!dbf)
        return -99999;
    const int index = DBFGetFieldIndex(dbf, field);
    const int value = index < 0 ? -99999 : DBFReadIntegerAttribute(dbf, row, index);
    DBFClose(dbf);
    return value;
}

double DbfDouble(const std::string& base, int row, const char* field)
{
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    if (!dbf)
        return -99999.0;
    const int index = DBFGetFieldIndex(dbf, field);
    const double value = index < 0 ? -99999.0 : DBFReadDoubleAttribute(dbf, row, index);
    DBFClose(dbf);
    return value;
}

std::vector<double> ShpVertices(const std::string& base, int record, int* shapeType)
{
    std::vector<double> xyz;
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    if (!shp)
        return xyz;
    SHPObject* object = SHPReadObject(shp, record);
    if (object) {
        if (shapeType)
            *shapeType = object->nSHPType;
        for (int i = 0; i < object->nVertices; ++i) {
            xyz.push_back(object->padfX[i]);
            xyz.push_back(object->padfY[i]);
            xyz.push_back(object->padfZ ? object->padfZ[i] : 0.0);
        }
        SHPDestroyObject(object);
    }
    SHPClose(shp);
    return xyz;
}

} // namespace korvane::test
