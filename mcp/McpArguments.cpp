/*
 * Turns the JSON arguments of tool calls into geometry references, points, three-element vectors
 * and view preset indices, and checks shape point counts and reference lists. Parsing is lenient:
 * a missing or mistyped field becomes a default (empty id, index -1, coordinate 0) rather than an
 * error. ShapeKindPointRule, CheckGeometryRefs and the caller judge what was given. Both array
 * parsers go through one template that converts each element, as an object, in order.
 */
#include "mcp/McpArguments.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

#include <cmath>
#include <limits>

namespace korvane::mcp {

namespace {

// Every element of an array, taken as an object, in order; nothing for a
// value that is no array.
template <typename Convert>
auto ConvertEach(const QJsonValue& value, Convert convert)
{
    // toArray yields an empty array for a non-array, so the result is empty; a non-object element
    // becomes an empty object and so a default-filled entry, not a skipped one.
    const QJsonArray array = value.toArray();
    // The element type is whatever `convert` returns, so the same template builds both reference
    // and point vectors.
    std::vector<decltype(convert(QJsonObject()))> converted;
    converted.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array)
        converted.push_back(convert(element.toObject()));
    return converted;
}

} // namespace

McpGeometryRef ParseGeometryRef(const QJsonObject& object)
{
    McpGeometryRef ref;
    ref.cloudId = object.value(QLatin1String("cloudId")).toString();
    const QJsonValue index = object.value(QLatin1String("polylineIndex"));
    // Only a JSON number is taken: a string such as "3" or a missing key leaves the index at -1.
    if (index.isDouble()) {
        const double number = index.toDouble();
        // Whole numbers within int range only, so 2.5 or 1e12 leave -1; the range test keeps the
        // cast below defined.
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max()) {
            ref.polylineIndex = static_cast<int>(number);
        }
    }
    return ref;
}

QJsonObject GeometryRefJson(const McpGeometryRef& ref)
{
    return QJsonObject{{QStringLiteral("cloudId"), ref.cloudId}, {QStringLiteral("polylineIndex"), ref.polylineIndex}};
}

std::vector<McpGeometryRef> ParseGeometryRefArray(const QJsonValue& array)
{
    return ConvertEach(array, &ParseGeometryRef);
}

std::vector<McpGeometryRef> ParseGeometryRefs(const QJsonValue& arguments)
{
    return ParseGeometryRefArray(arguments.toObject().value(QLatin1String("ids")));
}

McpPoint ParsePoint(const QJsonObject& object)
{
    // Missing or non-numeric coordinates read as 0, so {"x": 1} gives (1, 0, 0).
    return McpPoint{object.value(QLatin1String("x")).toDouble(), object.value(QLatin1String("y")).toDouble(),
                    object.value(QLatin1String("z")).toDouble()};
}

std::vector<McpPoint> ParsePointArray(const QJsonValue& array)
{
    return ConvertEach(array, &ParsePoint);
}

std::vector<McpPoint> ParsePoints(const QJsonValue& arguments)
{
    return ParsePointArray(arguments.toObject().value(QLatin1String("points")));
}

bool ParseVec3(const QJsonValue& value, Vec3& out)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 3)
        return false;
    // Elements are written only after the size check, which is why `out` is untouched on false.
    for (qsizetype i = 0; i < 3; ++i)
        out[static_cast<std::size_t>(i)] = array.at(i).toDouble();
    return true;
}

// Kinds are matched case-sensitively. Example: "arc" with 2 points gives "needs exactly 3 points
// (start, end, a point on the arc), got 2"; "curve" with 5 passes; "polygon-auto-complete" with 2
// gives "needs at least 3 points, got 2".
QString ShapeKindPointRule(const QString& kind, qsizetype count)
{
    struct Rule {
        const char* kind;
        qsizetype points;
        bool exact;
        const char* order;
    };
    static constexpr Rule kRules[] = {
        {"circle", 2, true, "centre, a point on the circle"},
        {"arc", 3, true, "start, end, a point on the arc"},
        {"rectangle", 3, true, "two corners of one edge, then a point on the opposite side"},
        {"curve", 2, false, nullptr},
        {"polygon-auto-complete", 3, false, nullptr},
    };
    for (const Rule& rule : kRules) {
        if (kind != QLatin1String(rule.kind))
            continue;
        // Every exact rule has an `order` text, so QLatin1String never receives the null pointer
        // here.
        if (rule.exact && count != rule.points) {
            return QStringLiteral("needs exactly %1 points (%2), got %3")
                .arg(QString::number(rule.points), QLatin1String(rule.order), QString::number(count));
        }
        if (!rule.exact && count < rule.points)
            return QStringLiteral("needs at least %1 points, got %2").arg(rule.points).arg(count);
        // The first rule whose kind matches decides; no later rule is consulted.
        return QString();
    }
    return QStringLiteral("unknown kind '%1'").arg(kind);
}

bool ViewPreset(const QString& name, int& index)
{
    static const QLatin1String kPresets[] = {QLatin1String("top"),  QLatin1String("front"), QLatin1String("back"),
                                             QLatin1String("left"), QLatin1String("right"), QLatin1String("iso")};
    // " Top " and "TOP" both give index 0.
    const QString wanted = name.trimmed().toLower();
    // 6 is the table length; the order of the table is the preset numbering used by
    // McpCameraRequest and PresetCameraPose.
    for (int i = 0; i < 6; ++i) {
        if (wanted == kPresets[i]) {
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace korvane::mcp

namespace korvane::mcp {

QString CheckGeometryRefs(const std::vector<McpGeometryRef>& refs,
                          const std::function<QString(const McpGeometryRef&)>& validator)
{
    QStringList problems;
    for (std::size_t j = 0; j < refs.size(); ++j) {
        const McpGeometryRef& ref = refs[j];
        // A reference without an index shows as "cloud[-1]".
        const QString label = QStringLiteral("%1[%2]").arg(ref.cloudId).arg(ref.polylineIndex);
        // Only earlier entries are scanned, so the first occurrence goes to the validator and each
        // later copy is a repeat: [a[1], a[1], a[1]] yields two "listed more than once" problems.
        // The cost grows with the square of the list length.
        const bool repeated = std::any_of(refs.begin(), refs.begin() + static_cast<std::ptrdiff_t>(j),
                                          [&ref](const McpGeometryRef& earlier) {
                                              return earlier.cloudId == ref.cloudId &&
                                                     earlier.polylineIndex == ref.polylineIndex;
                                          });
        if (repeated) {
            problems.append(QStringLiteral("%1: listed more than once").arg(label));
            continue;
        }
        // The validator is never called for a repeat, because of the continue above.
        const QString problem = validator ? validator(ref) : QString();
        if (!problem.isEmpty())
            problems.append(QStringLiteral("%1: %2").arg(label, problem));
    }
    return problems.join(QStringLiteral("; "));
}

} // namespace korvane::mcp
