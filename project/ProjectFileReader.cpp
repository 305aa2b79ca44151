// Reading and validating a *.KVP project file into the project document.

#include "project/ProjectDocument.h"
#include "project/ProjectFileCheck.h"

#include "core/logging/LogStream.h"
#include "platform/AtomicWrite.h"
#include "project/RecentProjects.h"
#include "vectorstore/AttributeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane {

namespace {

// Texts shown to the user, filed in the catalogue under this context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::ProjectDocument)
};

// An integer key: a JSON number with an integral value that fits 32 bits.
int ReadInt(const QJsonValue& v, int fallback)
{
    // Anything but a JSON number yields the fallback, so a numeric string such as "5" is refused
    // too.
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    // Non-finite values, fractions and values outside int are refused before the cast, because
    // casting such a double to int is undefined; 2.5 or 3e9 give the fallback, while -7.0 gives
    // -7.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(d);
}

double ReadDouble(const QJsonValue& v, double fallback)
{
    // Any JSON number is taken as it is, with no range check; callers clamp where a range matters.
    return v.isDouble() ? v.toDouble() : fallback;
}

bool ReadBool(const QJsonValue& v, bool fallback)
{
    // Only a JSON true or false counts; the numbers 0 and 1 take the fallback.
    return v.isBool() ? v.toBool() : fallback;
}

QString ReadString(const QJsonValue& v, const QString& fallback = {})
{
    // A missing key, null and any non-text value all give the fallback, so with the default
    // fallback an empty text and an absent key look the same to callers.
    return v.isString() ? v.toString() : fallback;
}

std::string ReadStdString(const QJsonValue& v)
{
    return ReadString(v).toStdString();
}

// Exactly three numbers (file cameras and splat targets).
bool ReadVectorExact(const QJsonValue& v, Vec3d* out)
{
    // A non-array gives an empty array here, so taking a before the kind check is harmless; the
    // isArray test below still decides.
    const QJsonArray a = v.toArray();
    // On refusal *out keeps what it held. hasSplatTarget uses the result, while the file-camera
    // callers ignore it and keep the entry's own values.
    if (!v.isArray() || a.size() != 3)
        return false;
    *out = {ReadDouble(a[0], 0.0), ReadDouble(a[1], 0.0), ReadDouble(a[2], 0.0)};
    return true;
}

// The first three of at least three numbers (the project camera).
void ReadVectorAtLeast(const QJsonValue& v, Vec3d* out)
{
    // Elements past the third are ignored.
    const QJsonArray a = v.toArray();
    // A shorter list or a non-array leaves the camera value that was already there.
    if (v.isArray() && a.size() >= 3)
        *out = {ReadDouble(a[0], 0.0), ReadDouble(a[1], 0.0), ReadDouble(a[2], 0.0)};
}

QColor ParseColor(const QString& text)
{
    // A text that cannot be parsed gives an invalid QColor; the classification and background
    // readers test isValid before using it.
    return QColor::fromString(text);
}

// Every key is optional, and a missing or wrongly typed key takes the default in its line, so no
// entry can make the load fail.
ProjectFileEntry ReadFileEntry(const QJsonObject& o)
{
    ProjectFileEntry e;
    e.id = ReadStdString(o["id"]);
    e.path = ReadStdString(o["path"]);
    // path falls back to originalPath when it is missing or empty; the writer only ever emits
    // path.
    if (e.path.empty())
        e.path = ReadStdString(o["originalPath"]);
    e.localName = ReadStdString(o["localName"]);
    e.format = ReadStdString(o["format"]);
    e.visible = ReadBool(o["visible"], true);
    e.shapeSetId = ReadStdString(o["shapeSetId"]);
    // -1 stands for no colour mode, and the writer leaves colorMode out whenever it is negative.
    e.colorMode = ReadInt(o["colorMode"], -1);
    // Any role other than exactly "controlPoints", including a missing one, becomes data.
    e.role = ReadString(o["role"]) == u"controlPoints" ? kRoleControlPoints : kRoleData;
    // The key's presence alone sets hasCamera. A non-object value reads as an empty object, so the
    // vectors keep their values and viewAngle becomes 30.
    if (o.contains("camera")) {
        const QJsonObject camera = o["camera"].toObject();
        e.hasCamera = true;
        ReadVectorExact(camera["position"], &e.position);
        ReadVectorExact(camera["focalPoint"], &e.focalPoint);
        ReadVectorExact(camera["viewUp"], &e.viewUp);
        e.viewAngle = ReadDouble(camera["viewAngle"], 30.0);
    }
    // Clamped to a percentage, so 150 becomes 100 and -5 becomes 0. The writer leaves out 100, so
    // a missing key reads back as that value.
    e.orthoOpacity = std::clamp(ReadInt(o["orthoOpacity"], 100), 0, 100);
    // Presence alone sets the flag, as with camera; a value that is not a number gives an override
    // of 0.0.
    if (o.contains("orthoZOverride")) {
        e.hasOrthoZOverride = true;
        e.orthoZOverride = ReadDouble(o["orthoZOverride"], 0.0);
    }
    if (o["splatTransform"].isObject()) {
        const QJsonObject splat = o["splatTransform"].toObject();
        // A missing scale gives 1, and 25 is clamped to 10.
        e.splatScale = std::clamp(ReadInt(splat["scale"], 1), 1, 10);
        e.hasSplatTarget = ReadVectorExact(splat["target"], &e.splatTarget);
    }
    if (o["elevationRange"].isObject()) {
        const QJsonObject range = o["elevationRange"].toObject();
        // Both bounds must be present. Nothing here orders min against max.
        if (range.contains("min") && range.contains("max")) {
            e.hasElevationRange = true;
            e.elevationMin = ReadDouble(range["min"], 0.0);
            e.elevationMax = ReadDouble(range["max"], 0.0);
        }
    }
    // Presence sets hasLayerCode; a value that is not a whole number reads as -1.
    if (o.contains("layerCode")) {
        e.hasLayerCode = true;
        e.layerCode = ReadInt(o["layerCode"], -1);
    }
    // gcpSize and gcpShape are read for every entry, but the writer stores them only for
    // control-point entries, so data entries come back as 3 and Circle.
    e.gcpSize = std::clamp(ReadInt(o["gcpSize"], 3), 1, 20);
    const QString shape = ReadString(o["gcpShape"]);
    // An unknown or missing shape text falls back to Circle, as the writer's default case does.
    e.gcpShape = shape == u"triangle" ? GcpShape::Triangle
                 : shape == u"rhombus" ? GcpShape::Rhombus
                                       : GcpShape::Circle;
    // xColumn alone decides hasTextColumns; any of the other three columns that is missing reads
    // as -1.
    if (o.contains("xColumn")) {
        e.hasTextColumns = true;
        e.xColumn = ReadInt(o["xColumn"], -1);
        e.yColumn = ReadInt(o["yColumn"], -1);
        e.zColumn = ReadInt(o["zColumn"], -1);
        e.idColumn = ReadInt(o["idColumn"], -1);
    }
    return e;
}

// Every key falls back to a default, so a malformed fence still loads.
ProjectFence ReadFence(const QJsonObject& o)
{
    ProjectFence f;
    f.id = ReadStdString(o["id"]);
    f.name = ReadString(o["name"]);
    f.bottomZ = ReadDouble(o["bottomZ"], 0.0);
    f.topZ = ReadDouble(o["topZ"], 0.0);
    f.enabled = ReadBool(o["enabled"], true);
    f.boxVisible = ReadBool(o["boxVisible"], true);
    const QJsonArray footprint = o["footprint"].toArray();
    // The footprint always gets exactly eight values: a shorter list is padded with 0.0 and any
    // extra elements are dropped.
    for (qsizetype i = 0; i < 8; ++i)
        f.footprint[static_cast<std::size_t>(i)] = i < footprint.size() ? ReadDouble(footprint[i], 0.0) : 0.0;
    return f;
}

// Digit i holds classes 4i..4i+3, least significant bit first. Anything but
// 64 hex digits leaves every class visible.
ClassificationMask ReadMask(const QJsonObject& root)
{
    ClassificationMask mask;
    // The mask starts all-visible, and every refusal below returns it untouched.
    mask.set();
    if (!root.contains("classificationMask"))
        return mask;
    // Surrounding whitespace and upper-case hex digits are accepted.
    const QString text = ReadString(root["classificationMask"]).trimmed().toLower();
    if (text.size() != 64) {
        qWarning("ProjectDocument: classificationMask has length %lld, expected 64. Falling back to all-visible.",
                 static_cast<long long>(text.size()));
        return mask;
    }
    // Digits are decoded into a separate mask, so a bad character halfway through leaves no
    // partial result behind.
    ClassificationMask decoded;
    for (qsizetype i = 0; i < 64; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else {
            qWarning("ProjectDocument: classificationMask contains a non-hex character. Falling back to all-visible.");
            return mask;
        }
        // For example, 'a' (10, binary 1010) at i = 1 sets classes 5 and 7 and leaves classes 4
        // and 6 hidden.
        for (std::size_t bit = 0; bit < 4; ++bit)
            decoded.set(static_cast<std::size_t>(4 * i) + bit, (digit >> bit) & 1);
    }
    return decoded;
}

// What a JSON value is, in words, for a message that says what is wrong.
QString JsonKind(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return Text::tr("null");
    case QJsonValue::Bool: return Text::tr("true or false");
    case QJsonValue::Double: return Text::tr("a number");
    case QJsonValue::String: return Text::tr("a text");
    case QJsonValue::Array: return Text::tr("a list");
    case QJsonValue::Object: return Text::tr("an object");
    // An undefined value, which is what an absent key gives, is reported as missing.
    default: return Text::tr("missing");
    }
}

// The value as it is written in the file, cut short.
QString JsonShown(const QJsonValue& v)
{
    // Wrapping the value in a one-element array lets QJsonDocument write out a bare scalar; the
    // brackets are then stripped, so a text keeps its quotes.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    // Anything over 40 characters keeps 37 and gains three dots, so the result never exceeds 40.
    return text.size() > 40 ? text.left(37) + QStringLiteral("...") : text;
}

QString WrongValue(const QString& key, const QJsonValue& v, const QString& expected)
{
    return Text::tr("The project file is damaged: \"%1\" is %2 (%3), where %4 is expected.")
        .arg(key, JsonKind(v), JsonShown(v), expected);
}

bool IsWholeNumber(const QJsonValue& v)
{
    // True only for a number that ReadInt takes unchanged: 3.0 passes, while 3.5, 1e10 and "3"
    // fail.
    return v.isDouble() && ReadInt(v, 0) == v.toDouble();
}

// A present key of the wrong kind: the text that says so, else empty. A
// missing key takes its default.
QString CheckEntryKey(const QJsonObject& o, const char* key, bool number, qsizetype entry)
{
    // An absent key passes, but a present null fails because it is neither a number nor a text.
    if (!o.contains(QLatin1String(key)))
        return {};
    const QJsonValue v = o[QLatin1String(key)];
    if (number ? IsWholeNumber(v) : v.isString())
        return {};
    // entry counts from 0, and the message shows it counting from 1.
    return Text::tr("Project layer catalog entry %1: \"%2\" is %3 (%4), where %5 is expected.")
        .arg(entry + 1)
        .arg(QLatin1String(key), JsonKind(v), JsonShown(v), number ? Text::tr("a whole number") : Text::tr("a text"));
}

// The message for a project file that is not JSON text. The parser stops
// where the text goes wrong: at its very end the file was cut short (a copy
// or a save that never finished), anywhere else it is damaged or another
// kind of file. Neither touches the files beside it, which the user most
// needs to hear before deciding what to do.
QString UnreadableProjectFile(const QString& path, const QByteArray& bytes, const QJsonParseError& parseError)
{
    const QString file = QDir::toNativeSeparators(path);
    // Trailing whitespace is ignored, so a file of nothing but blanks counts as empty. A parse
    // stop inside trailing whitespace still counts as the end. For example, 100 bytes ending in
    // two newlines give end 98.
    qsizetype end = bytes.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(bytes[end - 1])))
        --end;
    // The empty test must come first, because with end 0 any offset is at least end and the file
    // would be reported as cut short.
    QString cause;
    if (end == 0)
        cause = Text::tr("The project file %1 is empty.").arg(file);
    else if (parseError.offset >= end)
        cause = Text::tr("The project file %1 is cut short: it ends at byte %2, in the middle of the project.")
                    .arg(file)
                    .arg(bytes.size());
    else
        // The parser stops just past the byte it could not take: counted
        // from 1, as the user counts, that is the byte's own number.
        cause = Text::tr("The project file %1 is damaged at byte %2, or it is not a Korvane project file.")
                    .arg(file)
                    .arg(parseError.offset);
    // The advice and the parser's own error text follow every cause.
    return cause + QStringLiteral("\n\n")
        + Text::tr("The shapefiles, point clouds and other files in its folder are untouched. Restore the project "
                   "file from a backup, or create a new project and add those files to it.\n\nTechnical details: %1")
              .arg(parseError.errorString());
}

// A project file as read and checked, before it is taken over.
struct ProjectFileContent {
    // The exact bytes read, which Load passes to the disk stamp.
    QByteArray bytes;
    // Parsed once here and read again by Load without a second parse.
    QJsonObject root;
    // Already validated, and moved into the document by Load.
    std::vector<LayerDefinition> layers;
};

// Everything that can reject a project file, read before the document is
// touched: a rejected file leaves the document, and the window, as it was.
bool ReadProjectFile(const QString& path, ProjectFileContent& out, QString* error)
{
    // The message is written only when the caller asked for one. The lambda always returns false,
    // so each check is a single return.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Text::tr("Cannot open file: %1\n%2").arg(path, file.errorString()));
    // The whole file is read into memory before anything is parsed.
    out.bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(out.bytes, &parseError);
    // fromJson gives a null document on any parse error.
    if (json.isNull())
        return fail(UnreadableProjectFile(path, out.bytes, parseError));
    // A file that is a project in the wrong shape says what is wrong with
    // it, not that an older program made it.
    if (!json.isObject())
        return fail(Text::tr("The project file is damaged: it holds %1 where a project object is expected.")
                        .arg(JsonKind(json.array())));
    out.root = json.object();
    const QJsonObject& root = out.root;
    // A missing version passes this check, but it reads as 0 below and is refused as too old. Only
    // a present value that is not a whole number gets the damaged-file message.
    if (root.contains("version") && !IsWholeNumber(root["version"]))
        return fail(WrongValue(QStringLiteral("version"), root["version"], Text::tr("a whole number")));
    const int version = ReadInt(root["version"], 0);
    // Only a version exactly equal to kFormatVersion is accepted.
    if (version < ProjectDocument::kFormatVersion)
        return fail(Text::tr("This project was created by an older version of Korvane and cannot be opened by this "
                       "build. The current version stores drawn geometry as three separate shapefiles (one for "
                       "polylines, one for polygons, one for points), which is incompatible with the previous "
                       "single-file layout. Please recreate the project."));
    if (version > ProjectDocument::kFormatVersion)
        return fail(Text::tr("Unsupported project version: %1. This application supports version %2.")
                        .arg(version)
                        .arg(ProjectDocument::kFormatVersion));

    // A missing catalogue and one of the wrong kind share the first sentence; only a present key
    // of the wrong kind adds the detail.
    if (!root["layerCatalog"].isArray()) {
        QString message = Text::tr("Project is missing the layer catalog. The file may be corrupt or created by an "
                             "unsupported version.");
        if (root.contains("layerCatalog"))
            message += QLatin1Char('\n') + WrongValue(QStringLiteral("layerCatalog"), root["layerCatalog"], Text::tr("a list"));
        return fail(message);
    }
    const QJsonArray catalog = root["layerCatalog"].toArray();
    if (catalog.isEmpty())
        return fail(Text::tr("Project is missing the layer catalog (layerCatalog is empty)."));
    std::vector<LayerDefinition>& layers = out.layers;
    layers.clear();
    layers.reserve(static_cast<std::size_t>(catalog.size()));
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        // Entries are checked in order, and the first bad one stops the read.
        if (!catalog[i].isObject())
            return fail(Text::tr("Project layer catalog entry %1 is %2, where an object is expected.")
                            .arg(i + 1)
                            .arg(JsonKind(catalog[i])));
        const QJsonObject o = catalog[i].toObject();
        // Only these four keys are type-checked, and each only when it is present: name and color
        // must be text, type and code whole numbers.
        for (const auto& [key, number] : {std::pair{"name", false}, std::pair{"type", true},
                                          std::pair{"code", true}, std::pair{"color", false}}) {
            if (const QString wrong = CheckEntryKey(o, key, number, i); !wrong.isEmpty())
                return fail(wrong);
        }
        LayerDefinition layer;
        layer.name = ReadString(o["name"]);
        // Only the low 8 bits of type are kept: 257 becomes 1, and 256 becomes 0 and is refused
        // below.
        layer.typeMask = static_cast<std::uint8_t>(ReadInt(o["type"], 0) & 0xff);
        layer.code = ReadInt(o["code"], 0);
        const QString colour = ReadString(o["color"]);
        // A missing or empty colour means white.
        layer.color = colour.isEmpty() ? QColor(255, 255, 255) : ParseColor(colour);
        // A missing name reads as empty and is refused, so in practice name is required; likewise
        // a missing type reads as 0 and fails the mask test.
        if (layer.name.isEmpty())
            return fail(Text::tr("Project layer catalog entry %1 has an empty name.").arg(i + 1));
        if (layer.typeMask == 0)
            return fail(Text::tr("Project layer catalog entry %1 has an invalid type mask.").arg(i + 1));
        layers.push_back(std::move(layer));
    }

    return true;
}

} // namespace

// Does exactly the reading Load does, whole file and catalogue, into content that is then thrown
// away.
bool CheckProjectFile(const QString& path, QString* error)
{
    ProjectFileContent content;
    return ReadProjectFile(path, content, error);
}

bool ProjectDocument::Load(const QString& path, QString* error, bool addToRecent)
{
    // The file is checked whole before anything is taken over, so a rejected
    // file leaves the document exactly as it was, and no later save can
    // overwrite the file it came from.
    ProjectFileContent content;
    if (!ReadProjectFile(path, content, error))
        return false;
    // No step after this can fail: every later key that is missing or malformed falls back to a
    // default.
    const QJsonObject& root = content.root;
    const QByteArray& bytes = content.bytes;
    std::vector<LayerDefinition>& layers = content.layers;

    // A missing or non-text name becomes "Untitled".
    m_Name = ReadString(root["name"], QStringLiteral("Untitled"));
    m_ProjectFilePath = path;
    // The stamp is taken from the very bytes that were parsed.
    m_DiskStamp.Take(path, bytes);
    m_Folder = QFileInfo(path).absolutePath();
    // The validated catalogue is moved in, which leaves content.layers moved-from.
    m_LayerCatalog.Assign(std::move(layers));
    m_LayerCatalogSourcePath = ReadString(root["layerCatalogSourcePath"]);
    // -1 matches the writer, which leaves out a negative current layer code.
    m_CurrentLayerCode = ReadInt(root["currentLayerCode"], -1);

    // Each collection is cleared before it is filled, so no entry of a previously loaded project
    // survives.
    m_HiddenLayers.clear();
    // A missing list gives no hidden layers, and a non-number element is inserted as code 0.
    for (const QJsonValue& code : root["hiddenLayers"].toArray())
        m_HiddenLayers.insert(ReadInt(code, 0));

    // A present list replaces the schema, minus reserved DBF columns. A missing or non-list value
    // gives the default schema, while an empty list stays empty.
    if (root["attributeSchema"].isArray()) {
        m_AttributeSchema.clear();
        const std::vector<QString>& reserved = ReservedDbfColumns();
        for (const QJsonValue& v : root["attributeSchema"].toArray()) {
            const QString column = ReadString(v);
            // Columns are compared in normalised form against the reserved list, and a non-text
            // element is compared as an empty name.
            if (std::find(reserved.begin(), reserved.end(), NormalizeDbfFieldName(column)) == reserved.end())
                m_AttributeSchema.push_back(column);
        }
    } else {
        m_AttributeSchema = DefaultAttributeSchema();
    }

    m_Files.clear();
    // A non-object element becomes an entry read from an empty object, so every field takes its
    // default.
    for (const QJsonValue& v : root["files"].toArray())
        m_Files.push_back(ReadFileEntry(v.toObject()));

    const QJsonObject bundle = root["geometryBundle"].toObject();
    // An empty path stays empty; any other is made absolute, the inverse of the writer's relative
    // form.
    const auto absolute = [this](const QJsonValue& v) {
        const QString text = ReadString(v);
        return text.isEmpty() ? std::string() : AbsolutePath(text.toStdString()).toStdString();
    };
    // The three slots are filled in the order lines, polygons, points.
    m_BundlePaths = {absolute(bundle["lines"]), absolute(bundle["polygons"]), absolute(bundle["points"])};
    m_GeometryBundleVisible = ReadBool(bundle["visible"], true);

    // A set counts only when its files still provide all three slots.
    m_ShapeSets.clear();
    // A set is dropped when its id is empty, repeats an id already taken (FindShapeSet searches
    // the sets kept so far) or lacks any of its three paths.
    for (const QJsonValue& v : root["shapeSets"].toArray()) {
        const QJsonObject o = v.toObject();
        ProjectShapeSet set{ReadStdString(o["id"]), ReadString(o["name"])};
        if (set.id.empty() || FindShapeSet(set.id))
            continue;
        const GeometryBundlePaths paths = ShapeSetPaths(set.id);
        if (paths.lines.empty() || paths.polygons.empty() || paths.points.empty())
            continue;
        m_ShapeSets.push_back(std::move(set));
    }
    // This runs once the sets are settled, so a file that points to a dropped set loses the link
    // instead of keeping an id with nothing behind it.
    for (ProjectFileEntry& entry : m_Files)
        if (!entry.shapeSetId.empty() && !FindShapeSet(entry.shapeSetId))
            entry.shapeSetId.clear();

    // The sink starts as the bundle. A requested external or set sink replaces it only when its
    // target exists, so this step must come after the files and sets are loaded.
    m_CurrentSinkKind = CurrentSinkKind::Bundle;
    m_CurrentSinkExternalFileId.clear();
    m_CurrentSinkSetId.clear();
    const QJsonObject sink = root["currentSink"].toObject();
    // A missing or unknown kind leaves the bundle sink.
    const QString kind = ReadString(sink["kind"], QStringLiteral("bundle"));
    if (kind == u"external") {
        const std::string fileId = ReadStdString(sink["externalFileId"]);
        const ProjectFileEntry* entry = fileId.empty() ? nullptr : FindFile(fileId);
        // Only an existing file entry in "shp" format can be the external sink.
        if (entry && entry->format == "shp") {
            m_CurrentSinkKind = CurrentSinkKind::External;
            m_CurrentSinkExternalFileId = fileId;
        }
    } else if (kind == u"set") {
        const std::string setId = ReadStdString(sink["setId"]);
        if (!setId.empty() && FindShapeSet(setId)) {
            m_CurrentSinkKind = CurrentSinkKind::Set;
            m_CurrentSinkSetId = setId;
        }
    }

    m_Fences.clear();
    for (const QJsonValue& v : root["fences"].toArray())
        m_Fences.push_back(ReadFence(v.toObject()));

    const QJsonObject camera = root["camera"].toObject();
    // A missing or empty camera object keeps the current m_Camera values.
    if (!camera.isEmpty()) {
        ReadVectorAtLeast(camera["position"], &m_Camera.position);
        ReadVectorAtLeast(camera["focalPoint"], &m_Camera.focalPoint);
        ReadVectorAtLeast(camera["viewUp"], &m_Camera.viewUp);
        m_Camera.viewAngle = ReadDouble(camera["viewAngle"], 30.0);
        m_Camera.clipNear = ReadDouble(camera["clipNear"], 0.1);
        m_Camera.clipFar = ReadDouble(camera["clipFar"], 10000.0);
        m_Camera.orthographic = ReadBool(camera["orthographic"], false);
    }

    // A missing stereo section or eyeAngle gives 6.
    m_EyeAngle = static_cast<float>(ReadDouble(root["stereo"].toObject()["eyeAngle"], 6.0));

    const QJsonObject draw = root["drawSettings"].toObject();
    m_LineWidth = static_cast<float>(ReadDouble(draw["lineWidth"], 2.0));
    const double vertexRadius = ReadDouble(draw["vertexRadius"], 3.0);
    m_VertexRadius = static_cast<float>(vertexRadius);
    // A missing pointRadius takes the vertex radius just read, not a fixed number.
    m_PointRadius = static_cast<float>(ReadDouble(draw["pointRadius"], vertexRadius));
    m_FillPolygons = ReadBool(draw["fillPolygons"], false);
    m_FillOpacity = std::clamp(ReadInt(draw["fillOpacity"], 25), 0, 100);
    m_EditAttributes = ReadBool(draw["editAttributes"], true);

    const QJsonObject editing = root["editing"].toObject();
    // Default 4 is the mask the warning below calls Vertex.
    m_SnapElementsMask = 4;
    if (editing.contains("snapElementsMask")) {
        const int raw = ReadInt(editing["snapElementsMask"], 4);
        // Only the low 4 bits count: 20 gives 4, while 16 gives 0 and is reset to 4 with a
        // warning.
        m_SnapElementsMask = static_cast<std::uint8_t>(raw & 0x0f);
        if (m_SnapElementsMask == 0) {
            qWarning("ProjectDocument: editing.snapElementsMask=%d coerced to default (Vertex). Empty mask is invalid.",
                     raw);
            m_SnapElementsMask = 4;
        }
    }
    m_SnapMode = 1;
    if (editing.contains("snapMode")) {
        // The value is masked to a byte and then limited to 0..2: 3 gives 1, and 258 gives 2.
        const int mode = ReadInt(editing["snapMode"], 1) & 0xff;
        m_SnapMode = static_cast<std::uint8_t>(mode <= 2 ? mode : 1);
    }
    m_LabelAttrPoint = ReadString(editing["labelAttrPoint"]);
    m_LabelAttrPolyline = ReadString(editing["labelAttrPolyline"]);
    m_LabelAttrPolygon = ReadString(editing["labelAttrPolygon"]);
    m_LabelTextSize = ReadInt(editing["labelTextSize"], 10);
    const QString labelGcp = ReadString(editing["labelGcp"]);
    // An unknown or missing text means None, which the writer stores as "none".
    m_LabelGcp = labelGcp == u"id"    ? GcpLabelMode::Id
                 : labelGcp == u"z"   ? GcpLabelMode::Z
                 : labelGcp == u"idz" ? GcpLabelMode::IdAndZ
                                      : GcpLabelMode::None;
    m_SnapRadiusPx = std::clamp(ReadInt(editing["snapRadiusPx"], 12), 4, 64);
    // Clamped to 0.00005..0.01 metres, so 0.1 becomes 0.01.
    m_VertexCoincidenceToleranceM =
        std::clamp(ReadDouble(editing["vertexCoincidenceToleranceM"], 0.0005), 0.00005, 0.01);
    m_ConformingSnapInsert = ReadBool(editing["conformingSnapInsert"], true);

    m_ClassificationMask = ReadMask(root);

    // Loading starts from the default palette, since the file lists only the classes that differ.
    m_ClassificationColors = DefaultClassificationPalette();
    const QJsonObject colours = root["classificationColors"].toObject();
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        bool ok = false;
        // Keys must parse as decimal integers from 0 to 255; others, such as "300", are skipped,
        // and an invalid colour keeps the default.
        const int cls = it.key().toInt(&ok, 10);
        if (!ok || cls < 0 || cls > 255)
            continue;
        const QColor colour = ParseColor(ReadString(it.value()));
        if (colour.isValid())
            m_ClassificationColors[static_cast<std::size_t>(cls)] = colour;
    }

    // The same constant the writer compares against before storing the background.
    m_ProfileBackgroundColor = QColor(24, 24, 32);
    if (root.contains("profileBackgroundColor")) {
        const QColor colour = ParseColor(ReadString(root["profileBackgroundColor"]));
        if (colour.isValid())
            m_ProfileBackgroundColor = colour;
    }

    // The project is marked open and clean only after every field has been filled.
    m_Open = true;
    SetDirty(false);
    if (addToRecent)
        AddRecentProject(m_ProjectFilePath);
    logging::LogInfo().noquote() << "[project] opened" << m_ProjectFilePath;
    // Saves killed mid-write leave their temporary beside the file; a save of
    // this project that is still writing holds its own and keeps it.
    if (const int stale = platform::RemoveStaleTemporaries(m_ProjectFilePath))
        logging::LogInfo().noquote() << "[project] removed" << stale << "unfinished save(s) of" << m_ProjectFilePath;
    return true;
}

} // namespace korvane
