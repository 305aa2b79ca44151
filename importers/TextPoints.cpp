#include "importers/TextPoints.h"

#include "core/logging/LogStream.h"
#include "importers/ImportGuard.h"
#include "importers/LasOutput.h"

#include <QFile>
#include <QTextStream>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvane {

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString DelimiterLabel(const QString& delimiter)
{
    return delimiter.isEmpty() ? QStringLiteral("<whitespace>") : delimiter;
}

// Hands out the lines that carry data: trimmed, neither empty nor comments,
// with the physical line number of each.
class TextLineSource
{
public:
    bool Open(const QString& path, QString* error)
    {
        m_File.setFileName(path);
        if (!m_File.open(QIODevice::ReadOnly | QIODevice::Text)) {
            SetError(error, QStringLiteral("Failed to open file: ") + path);
            return false;
        }
        m_Stream.setDevice(&m_File);
        m_Stream.setAutoDetectUnicode(true);
        return true;
    }

    bool Next(QString& line)
    {
        while (!m_Stream.atEnd()) {
            line = m_Stream.readLine().trimmed();
            ++m_LineNumber;
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            return true;
        }
        return false;
    }

    int LineNumber() const { return m_LineNumber; }

private:
    QFile m_File;
    QTextStream m_Stream;
    int m_LineNumber = 0;
};

void ClearPoints(TextPoints& out)
{
    out = TextPoints{};
}

void AppendPoint(TextPoints& out, double x, double y, double z, QString name)
{
    if (out.x.empty()) {
        out.minX = out.maxX = x;
        out.minY = out.maxY = y;
        out.minZ = out.maxZ = z;
    } else {
        out.minX = std::min(out.minX, x);
        out.maxX = std::max(out.maxX, x);
        out.minY = std::min(out.minY, y);
        out.maxY = std::max(out.maxY, y);
        out.minZ = std::min(out.minZ, z);
        out.maxZ = std::max(out.maxZ, z);
    }
    out.x.push_back(x);
    out.y.push_back(y);
    out.z.push_back(z);
    out.names.push_back(std::move(name));
}

using FieldViews = QVarLengthArray<QStringView, 16>;

// The fields of a line as views into it: large files are read without a
// string allocation per field.
void SplitFieldViews(QStringView line, const QString& delimiter, FieldViews& fields)
{
    fields.clear();
    if (delimiter.isEmpty()) {
        qsizetype start = -1;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            const bool space = i == line.size() || line[i].isSpace();
            if (space && start >= 0) {
                fields.append(line.mid(start, i - start));
                start = -1;
            } else if (!space && start < 0) {
                start = i;
            }
        }
        return;
    }
    // Detected delimiters are single characters; searching for the character
    // is several times faster than a substring search.
    const bool single = delimiter.size() == 1;
    const QChar separator = delimiter.front();
    qsizetype start = 0;
    while (true) {
        const qsizetype at = single ? line.indexOf(separator, start) : line.indexOf(delimiter, start);
        if (at < 0) {
            fields.append(line.mid(start).trimmed());
            return;
        }
        fields.append(line.mid(start, at - start).trimmed());
        start = at + delimiter.size();
    }
}

// C-locale decimal number filling the whole (trimmed) field; done by hand
// because Qt's locale-aware conversion dominates the reading of large files.
bool ParseNumber(QStringView field, double* value)
{
    field = field.trimmed();
    char text[64];
    if (field.isEmpty() || field.size() >= qsizetype(sizeof text))
        return false;
    qsizetype length = 0;
    for (QChar c : field) {
        if (c.unicode() > 127)
            return false;
        text[length++] = char(c.unicode());
    }
    const char* begin = text;
    const char* end = text + length;
    if (*begin == '+' && length > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    if (value)
        *value = parsed;
    return true;
}

QString PointName(const FieldViews& fields, int nameIndex, const TextPoints& out)
{
    if (nameIndex >= 0 && nameIndex < fields.size() && !fields[nameIndex].isEmpty())
        return fields[nameIndex].toString();
    return QString::number(out.x.size() + 1);
}

// Adds the point of one row. A first row that is not numeric is a header
// and is skipped; a later one fails the whole read.
bool AddRowPoint(const FieldViews& fields, const int (&xyz)[3], int nameIndex, bool& first, int lineNumber,
                 const QString& path, TextPoints& out, QString* error)
{
    double v[3];
    const bool numeric = ParseNumber(fields[xyz[0]], &v[0]) && ParseNumber(fields[xyz[1]], &v[1])
                         && ParseNumber(fields[xyz[2]], &v[2]);
    const bool header = first;
    first = false;
    if (!numeric) {
        if (header)
            return true;
        SetError(error, QStringLiteral("Line %1 does not contain 3 numeric values in: %2").arg(lineNumber).arg(path));
        ClearPoints(out);
        return false;
    }
    AppendPoint(out, v[0], v[1], v[2], PointName(fields, nameIndex, out));
    return true;
}

} // namespace

QString DetectTextDelimiter(const QString& trimmedLine)
{
    if (trimmedLine.contains(QLatin1Char(',')))
        return QStringLiteral(",");
    if (trimmedLine.contains(QLatin1Char(';')))
        return QStringLiteral(";");
    if (trimmedLine.contains(QLatin1Char('\t')))
        return QStringLiteral("\t");
    return {};
}

QStringList SplitTextFields(const QString& line, const QString& delimiter)
{
    FieldViews views;
    SplitFieldViews(line, delimiter, views);
    QStringList fields;
    fields.reserve(views.size());
    for (QStringView view : views)
        fields.append(view.toString());
    return fields;
}

bool ParseTextNumber(const QString& field, double* value)
{
    return ParseNumber(field, value);
}

namespace {

bool ReadAutomaticColumns(const QString& path, TextPoints& out, QString* error)
{
    ClearPoints(out);
    TextLineSource source;
    if (!source.Open(path, error))
        return false;
    const bool debug = logging::IsDebugRecordingEnabled();

    QString line;
    QString delimiter;
    FieldViews fields;
    bool first = true;
    bool layoutLogged = false;
    while (source.Next(line)) {
        if (first)
            delimiter = DetectTextDelimiter(line);
        SplitFieldViews(line, delimiter, fields);
        const int count = static_cast<int>(fields.size());
        if (count < 3) {
            qWarning().noquote() << "[load][txt]" << path << "line" << source.LineNumber() << "has" << count
                                 << "field(s) with delimiter=" << DelimiterLabel(delimiter) << "- need >= 3; aborting";
            SetError(error, QStringLiteral("Line %1 has fewer than 3 values in: %2").arg(source.LineNumber()).arg(path));
            ClearPoints(out);
            return false;
        }
        const int nameIndex = count == 3 ? -1 : 0;
        const int xi = count == 3 ? 0 : 1;
        if (debug && !layoutLogged) {
            logging::LogDebug().noquote() << "[load][txt]" << path << "delimiter=" << DelimiterLabel(delimiter)
                                          << "fields=" << count << "-> xi=" << xi << "yi=" << xi + 1
                                          << "zi=" << xi + 2 << "nameIdx=" << nameIndex;
        }
        layoutLogged = true;
        if (!AddRowPoint(fields, {xi, xi + 1, xi + 2}, nameIndex, first, source.LineNumber(), path, out, error))
            return false;
    }
    if (out.x.empty()) {
        qWarning().noquote() << "[load][txt]" << path << "produced 0 points after" << source.LineNumber() << "lines";
        SetError(error, QStringLiteral("No point rows found in: ") + path);
        return false;
    }
    if (debug) {
        logging::LogDebug().noquote() << "[load][txt]" << path << "parsed" << out.x.size() << "points; X["
                                      << out.minX << "," << out.maxX << "] Y[" << out.minY << "," << out.maxY
                                      << "] Z[" << out.minZ << "," << out.maxZ << "]";
    }
    return true;
}

bool ReadChosenColumns(const QString& path, int xColumn, int yColumn, int zColumn, int nameColumn, TextPoints& out,
                       QString* error)
{
    ClearPoints(out);
    if (xColumn < 0 || yColumn < 0 || zColumn < 0) {
        SetError(error, QStringLiteral("Invalid coordinate columns for: ") + path);
        return false;
    }
    TextLineSource source;
    if (!source.Open(path, error))
        return false;
    const int largest = std::max({xColumn, yColumn, zColumn, nameColumn});

    QString line;
    QString delimiter;
    FieldViews fields;
    bool first = true;
    while (source.Next(line)) {
        if (first)
            delimiter = DetectTextDelimiter(line);
        SplitFieldViews(line, delimiter, fields);
        if (fields.size() <= largest) {
            SetError(error, QStringLiteral("Line %1 has fewer than %2 values in: %3")
                                .arg(source.LineNumber())
                                .arg(largest + 1)
                                .arg(path));
            ClearPoints(out);
            return false;
        }
        if (!AddRowPoint(fields, {xColumn, yColumn, zColumn}, nameColumn, first, source.LineNumber(), path, out, error))
            return false;
    }
    if (out.x.empty()) {
        SetError(error, QStringLiteral("No point rows found in: ") + path);
        return false;
    }
    return true;
}

bool ReadPreviewRows(const QString& path, int maxRows, TextPreview& out, QString* error)
{
    out = TextPreview{};
    TextLineSource source;
    if (!source.Open(path, error))
        return false;
    QString line;
    QString delimiter;
    bool first = true;
    while (static_cast<int>(out.rows.size()) < maxRows && source.Next(line)) {
        if (first)
            delimiter = DetectTextDelimiter(line);
        const QStringList fields = SplitTextFields(line, delimiter);
        const bool anyNumeric = std::any_of(fields.begin(), fields.end(),
                                            [](const QString& field) { return ParseTextNumber(field, nullptr); });
        if (first && !anyNumeric) {
            out.header.assign(fields.begin(), fields.end());
        } else {
            if (out.rows.empty())
                out.columnCount = static_cast<int>(fields.size());
            out.rows.emplace_back(fields.begin(), fields.end());
        }
        first = false;
    }
    if (out.rows.empty()) {
        SetError(error, QStringLiteral("No point rows found in: ") + path);
        return false;
    }
    return true;
}

// Whole files are held in memory, so a large one can exhaust it; that ends
// the read with a message like any damaged line.
const QString kReadFailed = QStringLiteral("Error reading text file %1: %2");

} // namespace

bool ReadTextPoints(const QString& path, TextPoints& out, QString* error)
{
    if (GuardImport(kReadFailed, path, error, [&]() { return ReadAutomaticColumns(path, out, error); }))
        return true;
    ClearPoints(out);
    return false;
}

bool ReadTextPointsWithColumns(const QString& path, int xColumn, int yColumn, int zColumn, int nameColumn,
                               TextPoints& out, QString* error)
{
    if (GuardImport(kReadFailed, path, error, [&]() {
            return ReadChosenColumns(path, xColumn, yColumn, zColumn, nameColumn, out, error);
        }))
        return true;
    ClearPoints(out);
    return false;
}

bool ReadTextPreview(const QString& path, int maxRows, TextPreview& out, QString* error)
{
    return GuardImport(kReadFailed, path, error, [&]() { return ReadPreviewRows(path, maxRows, out, error); });
}

bool GuessTextColumns(const QString& path, int& xColumn, int& yColumn, int& zColumn, int& nameColumn)
{
    TextPreview preview;
    if (!ReadTextPreview(path, 1, preview, nullptr) || preview.columnCount < 3)
        return false;
    const bool named = preview.columnCount >= 4;
    nameColumn = named ? 0 : -1;
    xColumn = named ? 1 : 0;
    yColumn = xColumn + 1;
    zColumn = xColumn + 2;
    return true;
}

bool WriteTextPointsToLas(const TextPoints& points, const QString& outputPath, QString* error)
{
    if (points.x.empty()) {
        SetError(error, QStringLiteral("No points to write"));
        return false;
    }
    const LasPointBounds bounds = LasPointBounds::FromExtent(points, points.x.size());
    double scale = 0.001;
    if (!FitLasScale(0.001, bounds, outputPath, &scale, error))
        return false;
    LasPointWriter writer;
    if (!writer.Open(outputPath, MakeLasHeader(bounds, scale, false), error))
        return false;
    for (std::size_t i = 0; i < points.x.size(); ++i) {
        if (!writer.Write(points.x[i], points.y[i], points.z[i], 0, 0, 0, 0, "Failed to write point: ", error)) {
            writer.Abort();
            return false;
        }
    }
    return writer.Close(error);
}

} // namespace korvane
