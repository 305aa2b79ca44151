#include "vectorstore/AttributeSchema.h"

#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>

namespace korvane {

namespace {

// Texts shown to the user, filed in the catalogue under this context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::AttributeSchema)
};

bool Contains(const std::vector<QString>& names, const QString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

const std::vector<QString>& ReservedDbfColumns()
{
    static const std::vector<QString> names = {"ID", "LAYER", "KIND", "LNAME", "LTYPE", "LCOLOR"};
    return names;
}

std::vector<QString> DefaultAttributeSchema()
{
    return {"ATRIBUT1", "ATRIBUT2", "ATRIBUT3"};
}

QString NormalizeDbfFieldName(const QString& name)
{
    // The 10 are bytes of the stored UTF-8 name: ÜBERPRÜFT has nine letters
    // but eleven bytes.
    return QString::fromStdString(EditedGeometryShapeExporter::DbfFieldName(name.trimmed().toUpper()));
}

std::vector<QString> ReadAttributeSchemaFromDbf(const QString& shpPath, QString* error)
{
    const QFileInfo info(shpPath);
    const std::string base = (info.absolutePath() + "/" + info.completeBaseName()).toStdString();
    DbfPtr dbf = EditedGeometryShapeExporter::OpenDbf(base, "rb");
    if (!dbf) {
        if (error)
            *error = Text::tr("Cannot open DBF sidecar for %1 \u2014 make sure .dbf exists next to the .shp.")
                         .arg(info.fileName());
        return {};
    }
    std::vector<QString> names;
    for (int i = 0; i < DBFGetFieldCount(dbf.get()); ++i) {
        char raw[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf.get(), i, raw, nullptr, nullptr);
        const QString name = NormalizeDbfFieldName(QString::fromUtf8(raw));
        if (name.isEmpty() || Contains(ReservedDbfColumns(), name) || Contains(names, name))
            continue;
        names.push_back(name);
    }
    return names;
}

std::vector<QString> ImportAttributeSchemaCsv(const QString& csvPath, QString* error)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = Text::tr("Cannot open attribute schema CSV: %1").arg(csvPath);
        return {};
    }
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::vector<QString>{};
    };
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    std::vector<QString> names;
    QString line;
    while (stream.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        for (const QString& rawCell : line.split(',')) {
            const QString cell = rawCell.trimmed();
            if (cell.isEmpty())
                continue;
            if (std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); }))
                return fail(Text::tr("Attribute name \"%1\" contains whitespace. Shapefile DBF column names cannot contain "
                               "spaces \u2014 please replace them with an underscore (e.g. \"my_field\") and try again.")
                                .arg(cell));
            if (cell.size() > 10)
                return fail(Text::tr("Attribute name \"%1\" is %2 characters long. Shapefile DBF column names are limited "
                               "to 10 characters \u2014 please shorten this name in the CSV and try again.")
                                .arg(cell)
                                .arg(cell.size()));
            const qsizetype bytes = cell.toUtf8().size();
            if (bytes > XBASE_FLDNAME_LEN_WRITE)
                return fail(Text::tr("Attribute name \"%1\" takes %2 bytes. Shapefile DBF column names are limited to 10 "
                               "bytes, and letters such as \u00dc take two \u2014 please shorten this name in the CSV "
                               "and try again.")
                                .arg(cell)
                                .arg(bytes));
            const QString name = NormalizeDbfFieldName(cell);
            if (Contains(names, name))
                return fail(Text::tr("Duplicate attribute name in CSV after normalisation: \"%1\"").arg(name));
            names.push_back(name);
        }
    }
    return names;
}

} // namespace korvane
