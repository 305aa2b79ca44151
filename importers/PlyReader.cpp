#include "importers/PlyReader.h"

#include "importers/SampleValues.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvane::splat {

namespace {

constexpr std::uint64_t kBlockRecords = 65536;
constexpr double kShC0 = 0.28209479177387814;

template <typename T>
T LoadLe(const std::uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

bool ParseCount(const std::string& text, std::uint64_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

bool ParsePlyType(const std::string& name, PlyType& type)
{
    static const struct {
        const char* name;
        PlyType type;
    } names[] = {{"char", PlyInt8},     {"int8", PlyInt8},       {"uchar", PlyUInt8},    {"uint8", PlyUInt8},
                 {"short", PlyInt16},   {"int16", PlyInt16},     {"ushort", PlyUInt16},  {"uint16", PlyUInt16},
                 {"int", PlyInt32},     {"int32", PlyInt32},     {"uint", PlyUInt32},    {"uint32", PlyUInt32},
                 {"float", PlyFloat32}, {"float32", PlyFloat32}, {"double", PlyFloat64}, {"float64", PlyFloat64}};
    for (const auto& entry : names) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

int PlyTypeSize(PlyType type)
{
    static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return sizes[type];
}

bool ParsePlyHeader(std::istream& stream, PlyHeader& header, QString& error)
{
    header = PlyHeader{};
    std::string line;
    if (!std::getline(stream, line) || line.compare(0, 3, "ply") != 0) {
        error = QStringLiteral("Not a PLY file (missing 'ply' magic).");
        return false;
    }
    bool sawFormat = false;
    while (true) {
        if (!std::getline(stream, line)) {
            error = QStringLiteral("PLY header is not terminated by 'end_header'.");
            return false;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty())
            continue;
        const std::string& keyword = tokens[0];
        if (keyword == "format") {
            const std::string format = tokens.size() > 1 ? tokens[1] : std::string();
            if (format == "ascii") {
                header.format = 0;
            } else if (format == "binary_little_endian") {
                header.format = 1;
            } else if (format == "binary_big_endian") {
                error = QStringLiteral(
                    "Unsupported PLY encoding: binary_big_endian (only binary_little_endian and ascii are supported).");
                return false;
            } else {
                error = QStringLiteral("Unknown PLY format '%1'.").arg(Text(format));
                return false;
            }
            sawFormat = true;
        } else if (keyword == "element") {
            PlyElement element;
            if (tokens.size() < 3 || !ParseCount(tokens[2], element.count)) {
                error = QStringLiteral("Malformed PLY element line: ") + Text(line);
                return false;
            }
            element.name = tokens[1];
            header.elements.push_back(element);
        } else if (keyword == "property") {
            if (header.elements.empty()) {
                error = QStringLiteral("PLY property before any element.");
                return false;
            }
            PlyProperty property;
            const std::string kind = tokens.size() > 1 ? tokens[1] : std::string();
            if (kind == "list") {
                if (tokens.size() < 4 || !ParsePlyType(tokens[2], property.countType)
                    || !ParsePlyType(tokens[3], property.type)) {
                    error = QStringLiteral("Unknown PLY list type in: ") + Text(line);
                    return false;
                }
                property.isList = true;
                property.name = tokens.size() > 4 ? tokens[4] : std::string();
            } else {
                if (!ParsePlyType(kind, property.type)) {
                    error = QStringLiteral("Unknown PLY property type '%1'.").arg(Text(kind));
                    return false;
                }
                property.name = tokens.size() > 2 ? tokens[2] : std::string();
            }
            if (property.name.empty()) {
                error = QStringLiteral("Malformed PLY property line: ") + Text(line);
                return false;
            }
            header.elements.back().properties.push_back(property);
        } else if (keyword == "end_header") {
            if (!sawFormat) {
                error = QStringLiteral("PLY header has no 'format' line.");
                return false;
            }
            for (std::size_t e = 0; e < header.elements.size(); ++e) {
                PlyElement& element = header.elements[e];
                std::uint64_t offset = 0;
                for (PlyProperty& property : element.properties) {
                    property.offset = offset;
                    offset += property.isList ? 0 : std::uint64_t(PlyTypeSize(property.type));
                }
                element.stride = offset;
                if (header.vertexIndex < 0 && element.name == "vertex")
                    header.vertexIndex = int(e);
            }
            if (header.vertexIndex < 0) {
                error = QStringLiteral("PLY file has no 'vertex' element.");
                return false;
            }
            return true;
        }
    }
}

PlyRoles MapPlyRoles(const PlyElement& element)
{
    PlyRoles roles;
    const struct {
        const char* name;
        int PlyRoles::*role;
    } table[] = {{"x", &PlyRoles::x},
                 {"y", &PlyRoles::y},
                 {"z", &PlyRoles::z},
                 {"red", &PlyRoles::red},
                 {"green", &PlyRoles::green},
                 {"blue", &PlyRoles::blue},
                 {"intensity", &PlyRoles::intensity},
                 {"scalar_intensity", &PlyRoles::intensity},
                 {"f_dc_0", &PlyRoles::dc0},
                 {"f_dc_1", &PlyRoles::dc1},
                 {"f_dc_2", &PlyRoles::dc2},
                 {"opacity", &PlyRoles::opacity},
                 {"scale_0", &PlyRoles::scale0},
                 {"scale_1", &PlyRoles::scale1},
                 {"scale_2", &PlyRoles::scale2},
                 {"rot_0", &PlyRoles::rot0},
                 {"rot_1", &PlyRoles::rot1},
                 {"rot_2", &PlyRoles::rot2},
                 {"rot_3", &PlyRoles::rot3}};
    for (std::size_t i = 0; i < element.properties.size(); ++i) {
        for (const auto& entry : table) {
            if (element.properties[i].name == entry.name)
                roles.*(entry.role) = int(i);
        }
    }
    return roles;
}

bool CheckPlyVertexElement(const PlyElement& element, const PlyRoles& roles, QString& error)
{
    if (std::any_of(element.properties.begin(), element.properties.end(),
                    [](const PlyProperty& property) { return property.isList; })) {
        error = QStringLiteral("PLY vertex element has list properties (unsupported).");
        return false;
    }
    if (roles.x < 0 || roles.y < 0 || roles.z < 0) {
        error = QStringLiteral("PLY vertex element has no x / y / z properties.");
        return false;
    }
    return true;
}

std::uint16_t ScalePlyChannel(double value, PlyType type)
{
    if (type == PlyInt8 || type == PlyUInt8)
        return ClampToChannel(value * 257.0);
    if ((type == PlyFloat32 || type == PlyFloat64) && value <= 1.0)
        return UnitToChannel(value);
    return ClampToChannel(value);
}

double ReadPlyValue(const std::uint8_t* bytes, PlyType type)
{
    switch (type) {
    case PlyInt8: return double(LoadLe<std::int8_t>(bytes));
    case PlyUInt8: return double(bytes[0]);
    case PlyInt16: return double(LoadLe<std::int16_t>(bytes));
    case PlyUInt16: return double(LoadLe<std::uint16_t>(bytes));
    case PlyInt32: return double(LoadLe<std::int32_t>(bytes));
    case PlyUInt32: return double(LoadLe<std::uint32_t>(bytes));
    case PlyFloat32: return double(LoadLe<float>(bytes));
    case PlyFloat64: return LoadLe<double>(bytes);
    }
    return 0.0;
}

bool MakePlyPoint(const std::vector<double>& values, const PlyElement& element, const PlyRoles& roles, OutPoint& point)
{
    point.x = values[std::size_t(roles.x)];
    point.y = values[std::size_t(roles.y)];
    point.z = values[std::size_t(roles.z)];
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return false;
    auto value = [&values](int role) { return values[std::size_t(role)]; };
    if (roles.IsGaussian()) {
        const double a = 1.0 / (1.0 + std::exp(-value(roles.opacity)));
        if (!(a >= 0.1))
            return false;
        point.red = UnitToChannel(0.5 + kShC0 * value(roles.dc0));
        point.green = UnitToChannel(0.5 + kShC0 * value(roles.dc1));
        point.blue = UnitToChannel(0.5 + kShC0 * value(roles.dc2));
        point.alpha = UnitToChannel(a);
        if (roles.scale0 >= 0 && roles.scale1 >= 0 && roles.scale2 >= 0) {
            const double s0 = std::exp(value(roles.scale0));
            const double s1 = std::exp(value(roles.scale1));
            const double s2 = std::exp(value(roles.scale2));
            point.maxScale = std::max({s0, s1, s2});
            if (roles.rot0 >= 0 && roles.rot1 >= 0 && roles.rot2 >= 0 && roles.rot3 >= 0)
                SetCovariance(point, value(roles.rot0), value(roles.rot1), value(roles.rot2), value(roles.rot3), s0,
                              s1, s2);
        }
        ToZUp(point);
        return true;
    }
    const auto& properties = element.properties;
    if (roles.red >= 0 && roles.green >= 0 && roles.blue >= 0) {
        point.red = ScalePlyChannel(value(roles.red), properties[std::size_t(roles.red)].type);
        point.green = ScalePlyChannel(value(roles.green), properties[std::size_t(roles.green)].type);
        point.blue = ScalePlyChannel(value(roles.blue), properties[std::size_t(roles.blue)].type);
    }
    if (roles.intensity >= 0)
        point.alpha = ScalePlyChannel(value(roles.intensity), properties[std::size_t(roles.intensity)].type);
    return true;
}

bool SkipPlyElement(std::istream& stream, const PlyElement& element, QString& error)
{
    const bool hasList = std::any_of(element.properties.begin(), element.properties.end(),
                                     [](const PlyProperty& property) { return property.isList; });
    auto truncated = [&]() {
        error = QStringLiteral("PLY file is truncated (element '%1').").arg(Text(element.name));
        return false;
    };
    if (element.count == 0)
        return true;
    if (!hasList) {
        // Seeking past the end succeeds silently, so the length is checked.
        const std::streamoff here = stream.tellg();
        stream.seekg(0, std::ios::end);
        const std::streamoff end = stream.tellg();
        if (here < 0 || end < here || (element.stride > 0 && element.count > std::uint64_t(end - here) / element.stride))
            return truncated();
        stream.seekg(here + std::streamoff(element.stride * element.count));
        return stream.good() ? true : truncated();
    }
    std::uint8_t prefix[8];
    for (std::uint64_t row = 0; row < element.count; ++row) {
        for (const PlyProperty& property : element.properties) {
            std::uint64_t skip = std::uint64_t(PlyTypeSize(property.type));
            if (property.isList) {
                if (!stream.read(reinterpret_cast<char*>(prefix), PlyTypeSize(property.countType)))
                    return truncated();
                const double length = ReadPlyValue(prefix, property.countType);
                if (!(length >= 0))
                    return truncated();
                skip *= std::uint64_t(length);
            }
            if (!stream.ignore(std::streamsize(skip)) || std::uint64_t(stream.gcount()) != skip)
                return truncated();
        }
    }
    return true;
}

bool StreamPly(const QString& path, const PointCallback& callback, QString& error)
{
    std::ifstream stream(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!stream) {
        error = QStringLiteral("Cannot open file: ") + path;
        return false;
    }
    PlyHeader header;
    if (!ParsePlyHeader(stream, header, error))
        return false;
    const PlyElement& vertex = header.elements[std::size_t(header.vertexIndex)];
    const PlyRoles roles = MapPlyRoles(vertex);
    if (!CheckPlyVertexElement(vertex, roles, error))
        return false;
    const std::size_t propertyCount = vertex.properties.size();
    std::vector<double> values(propertyCount, 0.0);
    const QString truncated = QStringLiteral("PLY file is truncated: expected %1 vertices.").arg(vertex.count);

    if (header.format == 1) {
        for (int e = 0; e < header.vertexIndex; ++e) {
            if (!SkipPlyElement(stream, header.elements[std::size_t(e)], error))
                return false;
        }
        std::vector<int> used;
        for (std::size_t i = 0; i < propertyCount; ++i) {
            const PlyRoles& r = roles;
            const int index = int(i);
            const int all[] = {r.x,      r.y,      r.z,      r.red,    r.green, r.blue,
                               r.intensity, r.dc0, r.dc1,    r.dc2,    r.opacity, r.scale0,
                               r.scale1, r.scale2, r.rot0,   r.rot1,   r.rot2,  r.rot3};
            if (std::find(std::begin(all), std::end(all), index) != std::end(all))
                used.push_back(index);
        }
        std::vector<std::uint8_t> block(std::size_t(kBlockRecords * std::max<std::uint64_t>(vertex.stride, 1)));
        std::uint64_t remaining = vertex.count;
        while (remaining > 0) {
            const std::uint64_t records = std::min(remaining, kBlockRecords);
            const std::streamsize bytes = std::streamsize(records * vertex.stride);
            if (!stream.read(reinterpret_cast<char*>(block.data()), bytes)) {
                error = truncated;
                return false;
            }
            for (std::uint64_t r = 0; r < records; ++r) {
                const std::uint8_t* record = block.data() + r * vertex.stride;
                for (int index : used) {
                    const PlyProperty& property = vertex.properties[std::size_t(index)];
                    values[std::size_t(index)] = ReadPlyValue(record + property.offset, property.type);
                }
                OutPoint point;
                if (MakePlyPoint(values, vertex, roles, point))
                    callback(point);
            }
            remaining -= records;
        }
        return true;
    }

    std::string line;
    for (int e = 0; e < header.vertexIndex; ++e) {
        const PlyElement& element = header.elements[std::size_t(e)];
        for (std::uint64_t row = 0; row < element.count; ++row) {
            if (!std::getline(stream, line)) {
                error = QStringLiteral("PLY file is truncated (element '%1').").arg(Text(element.name));
                return false;
            }
        }
    }
    for (std::uint64_t n = 1; n <= vertex.count; ++n) {
        if (!std::getline(stream, line)) {
            error = truncated;
            return false;
        }
        const char* cursor = line.data();
        const char* end = line.data() + line.size();
        for (std::size_t i = 0; i < propertyCount; ++i) {
            while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor)))
                ++cursor;
            const auto result = std::from_chars(cursor, end, values[i]);
            if (result.ec != std::errc()) {
                error = QStringLiteral("Malformed PLY vertex line %1.").arg(n);
                return false;
            }
            cursor = result.ptr;
        }
        OutPoint point;
        if (MakePlyPoint(values, vertex, roles, point))
            callback(point);
    }
    return true;
}

} // namespace korvane::splat
