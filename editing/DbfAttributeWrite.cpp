/*
 * Writes one string value into one record of a shapefile's DBF and returns false with a translated
 * reason at the first step that fails: the path, the open, the column, the record range or the
 * write itself.
 */
#include "editing/DbfAttributeWrite.h"

#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>

namespace korvane {

namespace {

namespace exporter = EditedGeometryShapeExporter;

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString Tr(const char* text)
{
    // The context matches the QT_TRANSLATE_NOOP markers, so the texts marked there are found under
    // it when the program runs.
    return QCoreApplication::translate("korvane::ShapeDataModel", text);
}

} // namespace

bool WriteDbfStringAttribute(const QString& shpPath, int recordIndex, const QString& columnName,
                             const QString& value, QString* error)
{
    const std::string base = exporter::ShapefileBasePath(shpPath.toStdString());
    if (base.empty())
        return Fail(error, Tr(QT_TRANSLATE_NOOP("korvane::ShapeDataModel", "Invalid shapefile path.")));
    // Any earlier shapelib error is cleared before the DBF is opened.
    exporter::ClearShapelibError();
    // Opened for reading and updating an existing file.
    DbfPtr dbf = exporter::OpenDbf(base, "rb+");
    if (!dbf)
        return Fail(error, Tr(QT_TRANSLATE_NOOP("korvane::ShapeDataModel", "Could not open DBF for writing.")));
    // The column is looked up by name, and a missing one is named in the message.
    const int column = exporter::FindUserColumn(dbf.get(), columnName);
    if (column < 0)
        return Fail(error, Tr(QT_TRANSLATE_NOOP("korvane::ShapeDataModel", "DBF has no %1 column.")).arg(columnName));
    // shapelib appends a record when asked to write one past the end; a
    // record the DBF does not hold is refused instead.
    if (recordIndex < 0 || recordIndex >= DBFGetRecordCount(dbf.get()))
        return Fail(error, Tr(QT_TRANSLATE_NOOP("korvane::ShapeDataModel", "DBF has no record %1."))
                               .arg(recordIndex + 1));
    if (!exporter::WriteClampedString(dbf.get(), recordIndex, column, value.toUtf8().constData()))
        return Fail(error, Tr(QT_TRANSLATE_NOOP("korvane::ShapeDataModel", "DBFWriteStringAttribute failed.")));
    return true;
}

} // namespace korvane
