#include "importers/GltfReader.h"

#include "importers/SampleValues.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane::splat {

namespace {

constexpr int kMaxDepth = 64;
// Shared subtrees are walked once per reference; this bounds a graph whose
// nodes list the same children many times over.
constexpr std::uint64_t kMaxNodeVisits = 1u << 20;

constexpr Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

QString NoPointsMessage(const Doc& doc)
{
    return doc.json.value(QStringLiteral("meshes")).toArray().isEmpty()
               ? QStringLiteral("This glTF file contains no point data.")
               : QStringLiteral("This glTF file contains a mesh, not a point cloud (no POINTS primitives).");
}

} // namespace

Matrix4 NodeLocalMatrix(const QJsonObject& node)
{
    const QJsonArray matrix = node.value(QStringLiteral("matrix")).toArray();
    if (matrix.size() == 16) {
        Matrix4 m;
        for (int i = 0; i < 16; ++i)
            m[std::size_t(i)] = matrix.at(i).toDouble(0.0);
        return m;
    }
    const QJsonArray translation = node.value(QStringLiteral("translation")).toArray();
    const QJsonArray rotation = node.value(QStringLiteral("rotation")).toArray();
    const QJsonArray scale = node.value(QStringLiteral("scale")).toArray();
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
    if (translation.size() == 3)
        for (int i = 0; i < 3; ++i)
            t[i] = translation.at(i).toDouble(0.0);
    if (rotation.size() == 4)
        for (int i = 0; i < 4; ++i)
            q[i] = rotation.at(i).toDouble(0.0);
    if (scale.size() == 3)
        for (int i = 0; i < 3; ++i)
            s[i] = scale.at(i).toDouble(0.0);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {s[0] * (1 - 2 * (y * y + z * z)), s[0] * 2 * (x * y + w * z), s[0] * 2 * (x * z - w * y), 0,
            s[1] * 2 * (x * y - w * z), s[1] * (1 - 2 * (x * x + z * z)), s[1] * 2 * (y * z + w * x), 0,
            s[2] * 2 * (x * z + w * y), s[2] * 2 * (y * z - w * x), s[2] * (1 - 2 * (x * x + y * y)), 0,
            t[0], t[1], t[2], 1};
}

Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b)
{
    Matrix4 result{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[std::size_t(k * 4 + row)] * b[std::size_t(column * 4 + k)];
            result[std::size_t(column * 4 + row)] = sum;
        }
    return result;
}

void ForEachPointPrimitive(const Doc& doc, const std::function<void(const QJsonObject&, const Matrix4&)>& handler)
{
    const QJsonArray nodes = doc.json.value(QStringLiteral("nodes")).toArray();
    const QJsonArray meshes = doc.json.value(QStringLiteral("meshes")).toArray();
    const QJsonArray scenes = doc.json.value(QStringLiteral("scenes")).toArray();

    auto visitMesh = [&](int m, const Matrix4& world) {
        if (m < 0 || m >= meshes.size())
            return;
        for (const QJsonValue& primitive : meshes.at(m).toObject().value(QStringLiteral("primitives")).toArray()) {
            const QJsonObject object = primitive.toObject();
            if (object.value(QStringLiteral("mode")).toInt(4) == 0)
                handler(object, world);
        }
    };
    if (scenes.isEmpty()) {
        for (int m = 0; m < meshes.size(); ++m)
            visitMesh(m, kIdentity);
        return;
    }
    std::vector<char> onPath(std::size_t(nodes.size()), 0);
    std::uint64_t visits = 0;
    std::function<void(int, const Matrix4&, int)> visitNode = [&](int n, const Matrix4& parent, int depth) {
        // A node that is its own ancestor would only repeat the same points.
        if (n < 0 || n >= nodes.size() || depth > kMaxDepth || onPath[std::size_t(n)] || ++visits > kMaxNodeVisits)
            return;
        const QJsonObject node = nodes.at(n).toObject();
        const Matrix4 world = MultiplyMatrices(parent, NodeLocalMatrix(node));
        if (node.contains(QStringLiteral("mesh")))
            visitMesh(node.value(QStringLiteral("mesh")).toInt(0), world);
        onPath[std::size_t(n)] = 1;
        for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray())
            visitNode(child.toInt(0), world, depth + 1);
        onPath[std::size_t(n)] = 0;
    };
    const int sceneIndex = std::clamp(doc.json.value(QStringLiteral("scene")).toInt(0), 0, int(scenes.size()) - 1);
    for (const QJsonValue& node : scenes.at(sceneIndex).toObject().value(QStringLiteral("nodes")).toArray())
        visitNode(node.toInt(0), kIdentity, 0);
}

bool ReadGltfInfo(const QString& path, ReaderInfo& info, QString& error)
{
    Doc doc;
    if (!LoadGltfDoc(path, doc, false, error))
        return false;
    const int accessorCount = int(doc.json.value(QStringLiteral("accessors")).toArray().size());
    const QJsonArray accessors = doc.json.value(QStringLiteral("accessors")).toArray();
    info = ReaderInfo{};
    bool found = false;
    ForEachPointPrimitive(doc, [&](const QJsonObject& primitive, const Matrix4&) {
        const QJsonObject attributes = primitive.value(QStringLiteral("attributes")).toObject();
        const int position = attributes.value(QStringLiteral("POSITION")).toInt(-1);
        if (position < 0 || position >= accessorCount)
            return;
        found = true;
        info.count += JsonUnsigned(accessors.at(position).toObject().value(QStringLiteral("count")), 0);
        if (attributes.contains(QStringLiteral("COLOR_0")))
            info.hasColor = true;
    });
    if (!found) {
        error = NoPointsMessage(doc);
        return false;
    }
    return true;
}

bool StreamGltf(const QString& path, const PointCallback& callback, QString& error)
{
    Doc doc;
    if (!LoadGltfDoc(path, doc, true, error))
        return false;
    bool found = false;
    bool failed = false;
    OutPoint point;
    ForEachPointPrimitive(doc, [&](const QJsonObject& primitive, const Matrix4& w) {
        if (failed)
            return;
        const QJsonObject attributes = primitive.value(QStringLiteral("attributes")).toObject();
        if (!attributes.contains(QStringLiteral("POSITION")))
            return;
        found = true;
        AccessorView positions;
        if (!ResolveAccessor(doc, attributes.value(QStringLiteral("POSITION")).toInt(0), positions, error)) {
            failed = true;
            return;
        }
        if (positions.components != 3) {
            error = QStringLiteral("glTF POSITION must be VEC3.");
            failed = true;
            return;
        }
        AccessorView colours;
        const bool hasColour = attributes.contains(QStringLiteral("COLOR_0"));
        double colourFactor = 1.0;
        if (hasColour) {
            if (!ResolveAccessor(doc, attributes.value(QStringLiteral("COLOR_0")).toInt(0), colours, error)) {
                failed = true;
                return;
            }
            if (colours.count < positions.count) {
                error = QStringLiteral("glTF COLOR_0 has fewer entries than POSITION.");
                failed = true;
                return;
            }
            if (colours.componentType != 5126 && !colours.normalized)
                colourFactor = 1.0 / 255.0;
        }
        for (std::uint64_t i = 0; i < positions.count; ++i) {
            const double x = ReadComponent(positions, i, 0);
            const double y = ReadComponent(positions, i, 1);
            const double z = ReadComponent(positions, i, 2);
            const double tx = w[0] * x + w[4] * y + w[8] * z + w[12];
            const double ty = w[1] * x + w[5] * y + w[9] * z + w[13];
            const double tz = w[2] * x + w[6] * y + w[10] * z + w[14];
            if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tz))
                continue;
            point = OutPoint{};
            if (hasColour) {
                point.red = UnitToChannel(ReadComponent(colours, i, 0) * colourFactor);
                point.green = UnitToChannel(ReadComponent(colours, i, 1) * colourFactor);
                point.blue = UnitToChannel(ReadComponent(colours, i, 2) * colourFactor);
            }
            point.x = tx;
            point.y = -tz;
            point.z = ty;
            callback(point);
        }
    });
    if (failed)
        return false;
    if (!found) {
        error = NoPointsMessage(doc);
        return false;
    }
    return true;
}

} // namespace korvane::splat
