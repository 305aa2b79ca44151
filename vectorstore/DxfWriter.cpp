#include "vectorstore/DxfWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <unordered_map>

namespace korvane {

namespace {

bool Fail(std::string* error, const char* message)
{
    if (error)
        *error = message;
    return false;
}

bool Text(std::FILE* file, int code, const char* value)
{
    return std::fprintf(file, "%d\n%s\n", code, value) > 0;
}

bool Integer(std::FILE* file, int code, int value)
{
    return std::fprintf(file, "%d\n%d\n", code, value) > 0;
}

// The shortest digits that read back as the same double, in the C locale
// whatever the process locale is: projected coordinates need all of theirs
// (a fixed ten would round 32431234.567 to centimetres), and a decimal comma
// would make the drawing unreadable.
bool Real(std::FILE* file, int code, double value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    *result.ptr = '\0';
    return std::fprintf(file, "%d\n%s\n", code, digits) > 0;
}

bool Vertex(std::FILE* file, const double* xyz)
{
    return Real(file, 10, xyz[0]) && Real(file, 20, xyz[1]) && Real(file, 30, xyz[2]);
}

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

bool IsDxfNameByte(unsigned char c)
{
    return c == '$' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')
           || (c >= 'a' && c <= 'z');
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string WithSuffix(const std::string& cleaned, const std::string& suffix)
{
    const std::size_t room = suffix.size() >= 31 ? 0 : 31 - suffix.size();
    return cleaned.substr(0, room) + suffix;
}

} // namespace

void MarkPointPolylines(LineGeometry& geometry)
{
    for (LinePolyline& record : geometry.m_Polylines) {
        if (record.m_Coords.size() == 3) {
            const std::vector<double> first = record.m_Coords;
            record.m_Coords.insert(record.m_Coords.end(), first.begin(), first.end());
            record.m_Closed = true;
        } else if (IsPointFeature(record)) {
            record.m_Closed = true;
        }
    }
}

std::vector<std::string> DxfLayerNames(const LineGeometry& geometry)
{
    const std::size_t styles = geometry.m_Styles.size();
    std::vector<int> codes(styles, 0);
    std::vector<bool> seen(styles, false);
    for (const LinePolyline& record : geometry.m_Polylines) {
        const auto index = static_cast<std::uint32_t>(record.m_StyleIndex);
        if (index < styles && !seen[index]) {
            seen[index] = true;
            codes[index] = record.m_LayerCode;
        }
    }

    std::vector<std::string> names;
    names.reserve(styles);
    std::unordered_map<std::string, bool> taken;
    for (std::size_t i = 0; i < styles; ++i) {
        std::string cleaned = geometry.m_Styles[i].m_LayerName;
        if (cleaned.empty())
            cleaned = "0";
        for (char& c : cleaned) {
            if (!IsDxfNameByte(static_cast<unsigned char>(c)))
                c = '_';
        }
        std::string candidate = cleaned.substr(0, 31);
        if (taken.count(Upper(candidate))) {
            candidate = WithSuffix(cleaned, "_" + std::to_string(codes[i]));
            if (taken.count(Upper(candidate)))
                candidate = WithSuffix(cleaned, "_" + std::to_string(i));
        }
        taken[Upper(candidate)] = true;
        names.push_back(std::move(candidate));
    }
    return names;
}

int NearestAciColor(std::uint32_t color)
{
    static const std::array<std::array<int, 3>, 15> palette = {{
        {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255},
        {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},
        {255, 170, 170}, {189, 0, 0}, {189, 126, 126}, {129, 0, 0}, {129, 86, 86},
    }};
    const int r = static_cast<int>((color >> 16) & 0xFFu);
    const int g = static_cast<int>((color >> 8) & 0xFFu);
    const int b = static_cast<int>(color & 0xFFu);
    int best = 1;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

bool WriteDxfLinetypeTable(std::FILE* file, std::string* error)
{
    const bool ok = Text(file, 0, "TABLE") && Text(file, 2, "LTYPE") && Integer(file, 70, 1) && Text(file, 0, "LTYPE")
                    && Text(file, 2, "CONTINUOUS") && Integer(file, 70, 0) && Text(file, 3, "Solid line")
                    && Integer(file, 72, 65) && Integer(file, 73, 0) && Real(file, 40, 0.0) && Text(file, 0, "ENDTAB");
    return ok || Fail(error, "Failed to write DXF LTYPE table");
}

bool WriteDxfTables(std::FILE* file, const LineGeometry& geometry, const std::vector<std::string>& layerNames,
                    std::string* error)
{
    if (!Text(file, 0, "SECTION") || !Text(file, 2, "TABLES"))
        return Fail(error, "Failed to write DXF TABLES section header");
    if (!WriteDxfLinetypeTable(file, error))
        return false;
    if (!Text(file, 0, "TABLE") || !Text(file, 2, "LAYER")
        || !Integer(file, 70, static_cast<int>(geometry.m_Styles.size())))
        return Fail(error, "Failed to write DXF LAYER table header");
    for (std::size_t i = 0; i < geometry.m_Styles.size(); ++i) {
        if (!Text(file, 0, "LAYER") || !Text(file, 2, layerNames[i].c_str()) || !Integer(file, 70, 0)
            || !Integer(file, 62, NearestAciColor(geometry.m_Styles[i].m_Color)) || !Text(file, 6, "CONTINUOUS"))
            return Fail(error, "Failed to write DXF LAYER entry");
    }
    if (!Text(file, 0, "ENDTAB") || !Text(file, 0, "ENDSEC"))
        return Fail(error, "Failed to write DXF LAYER table trailer");
    return true;
}

bool WriteDxfPoint(std::FILE* file, const std::string& layer, const LinePolyline& record, std::string* error)
{
    const bool ok = Text(file, 0, "POINT") && Text(file, 8, layer.c_str()) && Vertex(file, record.m_Coords.data());
    return ok || Fail(error, "Failed to write DXF POINT entity");
}

bool WriteDxfPolyline(std::FILE* file, const std::string& layer, const LinePolyline& record, std::string* error)
{
    if (!Text(file, 0, "POLYLINE") || !Text(file, 8, layer.c_str()) || !Integer(file, 66, 1)
        || !Integer(file, 70, record.m_Closed ? 9 : 8))
        return Fail(error, "Failed to write DXF POLYLINE header");
    for (std::size_t i = 0; i + 2 < record.m_Coords.size(); i += 3) {
        if (!Text(file, 0, "VERTEX") || !Text(file, 8, layer.c_str()) || !Vertex(file, record.m_Coords.data() + i)
            || !Integer(file, 70, 32))
            return Fail(error, "Failed to write DXF VERTEX entity");
    }
    return Text(file, 0, "SEQEND") || Fail(error, "Failed to write DXF SEQEND");
}

bool WriteDxfEntities(std::FILE* file, const LineGeometry& geometry, const std::vector<std::string>& layerNames,
                      const std::unordered_set<int>& excludedLayers, std::string* error)
{
    if (!Text(file, 0, "SECTION") || !Text(file, 2, "ENTITIES"))
        return Fail(error, "Failed to write DXF ENTITIES section header");
    for (const LinePolyline& record : geometry.m_Polylines) {
        if (excludedLayers.count(record.m_LayerCode))
            continue;
        const auto style = static_cast<std::uint32_t>(record.m_StyleIndex);
        if (style >= geometry.m_Styles.size())
            return Fail(error, "Polyline references an out-of-range layer");
        const std::string& layer = layerNames[style];
        if (record.m_Closed && IsPointFeature(record)) {
            if (!WriteDxfPoint(file, layer, record, error))
                return false;
        } else if (record.VertexCount() >= 2) {
            if (!WriteDxfPolyline(file, layer, record, error))
                return false;
        }
    }
    return Text(file, 0, "ENDSEC") || Fail(error, "Failed to write DXF ENTITIES section trailer");
}

bool WriteDxfR12(const std::string& path, const LineGeometry& geometry, std::string* error,
                 const std::unordered_set<int>& excludedLayers)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error)
            *error = "Could not create DXF file: " + path;
        return false;
    }
    std::FILE* f = file.get();
    if (!Text(f, 0, "SECTION") || !Text(f, 2, "HEADER") || !Text(f, 9, "$ACADVER") || !Text(f, 1, "AC1009")
        || !Text(f, 0, "ENDSEC"))
        return Fail(error, "Failed to write DXF HEADER section");
    const std::vector<std::string> layerNames = DxfLayerNames(geometry);
    if (!WriteDxfTables(f, geometry, layerNames, error) || !WriteDxfEntities(f, geometry, layerNames, excludedLayers, error))
        return false;
    if (!Text(f, 0, "EOF"))
        return Fail(error, "Failed to write DXF EOF marker");
    // Bytes still buffered count as written only once they reach the file.
    if (std::fclose(file.release()) != 0)
        return Fail(error, "Failed to write DXF EOF marker");
    return true;
}

} // namespace korvane
