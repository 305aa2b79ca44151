// Serialisation of the project document into the *.KVP JSON text.

#include "project/ProjectDocument.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

namespace {

// Always three numbers in x, y, z order, which is what ReadVectorExact requires.
QJsonArray VectorJson(const Vec3d& v)
{
    return QJsonArray{v.x, v.y, v.z};
}

QString ColorText(const QColor& color)
{
    // Written as #rrggbb, so alpha is not stored and a colour reads back opaque.
    return color.name(QColor::HexRgb);
}

// Digit i holds classes 4i..4i+3, least significant bit first.
QString MaskText(const ClassificationMask& mask)
{
    // This is the inverse of ReadMask. For example, with classes 0 and 2 visible and 1 and 3
    // hidden, digit 0 is binary 0101, written '5'.
    QString text;
    text.reserve(64);
    for (std::size_t i = 0; i < 64; ++i) {
        int digit = 0;
        for (std::size_t bit = 0; bit < 4; ++bit)
            if (mask.test(4 * i + bit))
                digit |= 1 << bit;
        // Lower-case digits, always exactly 64 of them, so ReadMask accepts the result.
        text += QChar::fromLatin1("0123456789abcdef"[digit]);
    }
    return text;
}

QString GcpShapeText(GcpShape shape)
{
    switch (shape) {
    case GcpShape::Triangle: return QStringLiteral("triangle");
    case GcpShape::Rhombus: return QStringLiteral("rhombus");
    default: return QStringLiteral("circle");
    }
}

QString GcpLabelText(GcpLabelMode mode)
{
    switch (mode) {
    case GcpLabelMode::Id: return QStringLiteral("id");
    case GcpLabelMode::Z: return QStringLiteral("z");
    case GcpLabelMode::IdAndZ: return QStringLiteral("idz");
    default: return QStringLiteral("none");
    }
}

// Keys at their default values are left out, and the reader's fallbacks restore them: colorMode
// when negative, orthoOpacity at 100, and the splat block at scale 1 with no target.
QJsonObject FileJson(const ProjectFileEntry& e)
{
    QJsonObject o;
    o["id"] = QString::fromStdString(e.id);
    o["path"] = QString::fromStdString(e.path);
    o["localName"] = QString::fromStdString(e.localName);
    o["format"] = QString::fromStdString(e.format);
    o["visible"] = e.visible;
    if (!e.shapeSetId.empty())
        o["shapeSetId"] = QString::fromStdString(e.shapeSetId);
    if (e.colorMode >= 0)
        o["colorMode"] = e.colorMode;
    // GCP size and shape are stored only for control-point entries; data entries read back as size
    // 3 and Circle.
    if (e.role == kRoleControlPoints) {
        o["role"] = QStringLiteral("controlPoints");
        o["gcpSize"] = e.gcpSize;
        o["gcpShape"] = GcpShapeText(e.gcpShape);
    }
    // The camera is written only when hasCamera is set, because the reader sets that flag from the
    // key's presence alone.
    if (e.hasCamera)
        o["camera"] = QJsonObject{{"position", VectorJson(e.position)},
                                  {"focalPoint", VectorJson(e.focalPoint)},
                                  {"viewUp", VectorJson(e.viewUp)},
                                  {"viewAngle", e.viewAngle}};
    if (e.hasOrthoZOverride)
        o["orthoZOverride"] = e.orthoZOverride;
    if (e.orthoOpacity != 100)
        o["orthoOpacity"] = e.orthoOpacity;
    // The splat block is written when either part differs from its default, and it then always
    // includes the scale.
    if (e.splatScale != 1 || e.hasSplatTarget) {
        QJsonObject splat{{"scale", e.splatScale}};
        if (e.hasSplatTarget)
            splat["target"] = VectorJson(e.splatTarget);
        o["splatTransform"] = splat;
    }
    if (e.hasElevationRange)
        o["elevationRange"] = QJsonObject{{"min", e.elevationMin}, {"max", e.elevationMax}};
    if (e.hasLayerCode)
        o["layerCode"] = e.layerCode;
    // The four columns travel together, because the reader sets hasTextColumns from xColumn alone.
    if (e.hasTextColumns) {
        o["xColumn"] = e.xColumn;
        o["yColumn"] = e.yColumn;
        o["zColumn"] = e.zColumn;
        o["idColumn"] = e.idColumn;
    }
    return o;
}

QJsonObject FenceJson(const ProjectFence& f)
{
    // All eight footprint values are written, which matches the fixed count ReadFence takes back.
    QJsonArray footprint;
    for (const double v : f.footprint)
        footprint.append(v);
    return {{"id", QString::fromStdString(f.id)}, {"name", f.name},           {"bottomZ", f.bottomZ},
            {"topZ", f.topZ},                     {"enabled", f.enabled},     {"boxVisible", f.boxVisible},
            {"footprint", footprint}};
}

QString SinkKindText(CurrentSinkKind kind)
{
    switch (kind) {
    case CurrentSinkKind::External: return QStringLiteral("external");
    case CurrentSinkKind::Set: return QStringLiteral("set");
    default: return QStringLiteral("bundle");
    }
}

} // namespace

// Each call stamps "created" with the current UTC time, which Load never reads.
QByteArray ProjectDocument::ToJson() const
{
    QJsonObject root;
    root["version"] = kFormatVersion;
    root["name"] = m_Name;
    root["created"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    QJsonArray layers;
    // Each layer is written with the four keys that ReadProjectFile checks, and the type mask goes
    // out as a plain integer.
    for (const LayerDefinition& layer : m_LayerCatalog.Layers())
        layers.append(QJsonObject{{"name", layer.name},
                                  {"type", int(layer.typeMask)},
                                  {"code", layer.code},
                                  {"color", ColorText(layer.color)}});
    root["layerCatalog"] = layers;
    root["layerCatalogSourcePath"] = m_LayerCatalogSourcePath;
    // A negative current layer code is left out, and the reader's -1 fallback restores it.
    if (m_CurrentLayerCode >= 0)
        root["currentLayerCode"] = m_CurrentLayerCode;
    if (!m_HiddenLayers.empty()) {
        QJsonArray hidden;
        for (const int code : m_HiddenLayers)
            hidden.append(code);
        root["hiddenLayers"] = hidden;
    }

    QJsonArray schema;
    for (const QString& column : m_AttributeSchema)
        schema.append(column);
    // The schema is always written, even when it is empty, so an empty schema stays empty on load
    // instead of becoming the default one.
    root["attributeSchema"] = schema;

    // Non-empty paths are stored relative to the project; empty ones stay empty.
    const auto stored = [this](const std::string& path) {
        return path.empty() ? QString() : RelativePath(QString::fromStdString(path));
    };
    root["geometryBundle"] = QJsonObject{{"lines", stored(m_BundlePaths.lines)},
                                         {"polygons", stored(m_BundlePaths.polygons)},
                                         {"points", stored(m_BundlePaths.points)},
                                         {"visible", m_GeometryBundleVisible}};

    QJsonObject sink{{"kind", SinkKindText(m_CurrentSinkKind)}};
    // externalFileId is written only for an external sink that has an id; without a usable id the
    // reader falls back to the bundle.
    if (m_CurrentSinkKind == CurrentSinkKind::External && !m_CurrentSinkExternalFileId.empty())
        sink["externalFileId"] = QString::fromStdString(m_CurrentSinkExternalFileId);
    if (m_CurrentSinkKind == CurrentSinkKind::Set)
        sink["setId"] = QString::fromStdString(m_CurrentSinkSetId);
    root["currentSink"] = sink;

    // Omitted when there are no sets; the reader treats a missing list as empty.
    if (!m_ShapeSets.empty()) {
        QJsonArray sets;
        for (const ProjectShapeSet& set : m_ShapeSets)
            sets.append(QJsonObject{{"id", QString::fromStdString(set.id)}, {"name", set.name}});
        root["shapeSets"] = sets;
    }

    QJsonArray files;
    for (const ProjectFileEntry& entry : m_Files)
        files.append(FileJson(entry));
    root["files"] = files;

    // The camera is always written, so a saved project reloads all of its fields.
    root["camera"] = QJsonObject{{"position", VectorJson(m_Camera.position)},
                                 {"focalPoint", VectorJson(m_Camera.focalPoint)},
                                 {"viewUp", VectorJson(m_Camera.viewUp)},
                                 {"viewAngle", m_Camera.viewAngle},
                                 {"clipNear", m_Camera.clipNear},
                                 {"clipFar", m_Camera.clipFar},
                                 {"orthographic", m_Camera.orthographic}};
    // Float settings are widened to double for JSON and narrowed again on load.
    root["stereo"] = QJsonObject{{"eyeAngle", double(m_EyeAngle)}};
    root["drawSettings"] = QJsonObject{{"lineWidth", double(m_LineWidth)},
                                       {"vertexRadius", double(m_VertexRadius)},
                                       {"pointRadius", double(m_PointRadius)},
                                       {"fillPolygons", m_FillPolygons},
                                       {"fillOpacity", m_FillOpacity},
                                       {"editAttributes", m_EditAttributes}};
    root["editing"] = QJsonObject{{"snapElementsMask", int(m_SnapElementsMask)},
                                  {"snapMode", int(m_SnapMode)},
                                  {"snapRadiusPx", m_SnapRadiusPx},
                                  {"vertexCoincidenceToleranceM", m_VertexCoincidenceToleranceM},
                                  {"conformingSnapInsert", m_ConformingSnapInsert},
                                  {"labelAttrPoint", m_LabelAttrPoint},
                                  {"labelAttrPolyline", m_LabelAttrPolyline},
                                  {"labelAttrPolygon", m_LabelAttrPolygon},
                                  {"labelTextSize", m_LabelTextSize},
                                  {"labelGcp", GcpLabelText(m_LabelGcp)}};

    QJsonArray fences;
    for (const ProjectFence& fence : m_Fences)
        fences.append(FenceJson(fence));
    root["fences"] = fences;

    // The mask is always written, so a reload never falls back to all-visible.
    root["classificationMask"] = MaskText(m_ClassificationMask);
    const korvane::ClassificationPalette defaults = DefaultClassificationPalette();
    QJsonObject colours;
    // Only classes whose colour differs from the default palette are written, keyed by their
    // decimal number, which the reader parses back as 0..255.
    for (std::size_t c = 0; c < defaults.size(); ++c)
        if (m_ClassificationColors[c] != defaults[c])
            colours[QString::number(c)] = ColorText(m_ClassificationColors[c]);
    if (!colours.isEmpty())
        root["classificationColors"] = colours;
    // Left out at the default colour, which the reader restores.
    if (m_ProfileBackgroundColor != QColor(24, 24, 32))
        root["profileBackgroundColor"] = ColorText(m_ProfileBackgroundColor);

    // Indented text, which the reader parses the same as compact text.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace korvane
