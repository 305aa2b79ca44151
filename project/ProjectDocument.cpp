#include "project/ProjectDocument.h"

#include "core/logging/LogStream.h"
#include "project/BackgroundWriter.h"
#include "project/ProjectPaths.h"
#include "project/RecentProjects.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// Texts shown to the user, filed in the catalogue under this context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::ProjectDocument)
};

std::string NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// A project name becomes file names inside the chosen folder; a name that
// would place them elsewhere is refused.
bool IsSafeProjectName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\');
}

// Which of a slot's three files exist; a slot is usable only with all three.
struct SlotFiles {
    QString stem;
    bool shp = false;
    bool shx = false;
    bool dbf = false;
    // The .dbf has records, or could not be read to tell.
    bool dbfRecords = false;

    bool Complete() const { return shp && shx && dbf; }
    // A .dbf left without records keeps nothing that an empty slot would lose.
    bool HoldsData() const { return shp || dbfRecords; }
};

SlotFiles FindSlotFiles(const QString& slotPath)
{
    QString stem = slotPath;
    if (stem.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive))
        stem.chop(4);
    SlotFiles files{stem, QFileInfo::exists(slotPath), QFileInfo::exists(stem + QStringLiteral(".shx")),
                    QFileInfo::exists(stem + QStringLiteral(".dbf"))};
    if (files.dbf) {
        const DbfPtr dbf = EditedGeometryShapeExporter::OpenDbf(stem.toStdString(), "rb");
        files.dbfRecords = !dbf || DBFGetRecordCount(dbf.get()) > 0;
    }
    return files;
}

} // namespace

ProjectDocument::ProjectDocument(QObject* parent)
    : QObject(parent)
    , m_SaveTimer(this)
    , m_Writer(std::make_unique<BackgroundWriter>())
    , m_ClassificationColors(DefaultClassificationPalette())
    , m_ProfileBackgroundColor(24, 24, 32)
{
    m_ClassificationMask.set();
    m_SaveTimer.setSingleShot(true);
    m_SaveTimer.setInterval(300);
    connect(&m_SaveTimer, &QTimer::timeout, this, &ProjectDocument::OnSaveTimer);
}

ProjectDocument::~ProjectDocument()
{
    FlushPendingSave();
}

void ProjectDocument::SetDirty(bool dirty)
{
    if (m_Dirty == dirty)
        return;
    m_Dirty = dirty;
    emit DirtyChanged(dirty);
}

void ProjectDocument::ResetToDefaults()
{
    m_DiskStamp.Clear();
    m_Name.clear();
    m_Folder.clear();
    m_ProjectFilePath.clear();
    m_Open = false;
    m_SavePending = false;
    m_Files.clear();
    m_ShapeSets.clear();
    m_Fences.clear();
    m_Camera = ProjectCamera{};
    m_EyeAngle = 6.0f;
    m_LineWidth = 2.0f;
    m_VertexRadius = 3.0f;
    m_PointRadius = 3.0f;
    m_FillPolygons = false;
    m_FillOpacity = 25;
    m_EditAttributes = true;
    m_SnapElementsMask = 4;
    m_SnapMode = 1;
    m_LabelAttrPoint.clear();
    m_LabelAttrPolyline.clear();
    m_LabelAttrPolygon.clear();
    m_LabelTextSize = 10;
    m_LabelGcp = GcpLabelMode::None;
    m_SnapRadiusPx = 12;
    m_VertexCoincidenceToleranceM = 0.0005;
    m_ConformingSnapInsert = true;
    m_ClassificationMask.set();
    m_ClassificationColors = DefaultClassificationPalette();
    m_ProfileBackgroundColor = QColor(24, 24, 32);
    m_LayerCatalog = LayerTable{};
    m_LayerCatalogSourcePath.clear();
    m_CurrentLayerCode = -1;
    m_HiddenLayers.clear();
    m_AttributeSchema.clear();
    m_BundlePaths = GeometryBundlePaths{};
    m_GeometryBundleVisible = true;
    m_CurrentSinkKind = CurrentSinkKind::Bundle;
    m_CurrentSinkExternalFileId.clear();
    m_CurrentSinkSetId.clear();
    m_PendingAttributeEdits.clear();
}

// ---------------------------------------------------------------- lifecycle

bool ProjectDocument::CreateBundleSlots(QString* error)
{
    using namespace EditedGeometryShapeExporter;
    const std::string folder = m_Folder.toStdString();
    const std::string base = m_Name.toStdString();
    const std::array<std::string, 3> slotPaths = {SlotPath(folder, base, kSlotPolylines),
                                                  SlotPath(folder, base, kSlotPolygons),
                                                  SlotPath(folder, base, kSlotPoints)};
    // Every slot is checked before any is created: an incomplete slot may be
    // the remains of drawings and must not be replaced by an empty one.
    for (const std::string& slot : slotPaths) {
        const QString slotPath = QString::fromStdString(slot);
        const SlotFiles present = FindSlotFiles(slotPath);
        if (!present.Complete() && (present.shp || present.shx || present.dbf)) {
            if (error)
                *error = Text::tr("The shapefile '%1' is incomplete (its .shp, .shx or .dbf is missing). "
                            "It was left untouched; restore or remove it and try again.")
                             .arg(QDir::toNativeSeparators(slotPath));
            return false;
        }
    }
    for (const int kind : {kSlotPolylines, kSlotPolygons, kSlotPoints}) {
        const std::string& slot = slotPaths[static_cast<std::size_t>(kind)];
        const QString slotPath = QString::fromStdString(slot);
        if (FindSlotFiles(slotPath).Complete()) {
            // A slot left by an earlier project of this name keeps its drawings.
            logging::LogInfo().noquote() << "[project] keeping existing bundle slot" << slotPath;
        } else {
            std::string reason;
            if (!CreateSlotShapefile(slot, m_AttributeSchema, kind, &reason)) {
                if (error)
                    *error = Text::tr("Cannot create the shapefile '%1': %2")
                                 .arg(QDir::toNativeSeparators(slotPath), QString::fromStdString(reason));
                return false;
            }
        }
        switch (kind) {
        case kSlotPolylines: m_BundlePaths.lines = slot; break;
        case kSlotPolygons: m_BundlePaths.polygons = slot; break;
        default: m_BundlePaths.points = slot; break;
        }
    }
    return true;
}

ProjectDocument::CreateResult ProjectDocument::Create(const QString& name, const QString& folder,
                                                      LayerTable catalog, const QString& catalogSourcePath,
                                                      std::vector<QString> schema, QString* error,
                                                      bool overwriteExisting)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return CreateResult::Failed;
    };
    if (catalog.IsEmpty())
        return fail(Text::tr("The project needs at least one layer."));
    if (!IsSafeProjectName(name))
        return fail(Text::tr("The project name '%1' cannot be used: it must not be empty, \".\" or \"..\", "
                       "and must not contain \"/\" or \"\\\".")
                        .arg(name));
    const QString absoluteFolder = QDir(folder).absolutePath();
    const QString filePath = absoluteFolder + u'/' + name + QStringLiteral(".KVP");
    if (!overwriteExisting && QFileInfo::exists(filePath)) {
        if (error)
            *error = Text::tr("A project file '%1' already exists.").arg(QDir::toNativeSeparators(filePath));
        return CreateResult::ProjectFileExists;
    }
    if (!QDir().mkpath(absoluteFolder))
        return fail(Text::tr("Cannot create the project folder '%1'.").arg(QDir::toNativeSeparators(absoluteFolder)));

    m_Name = name;
    m_Folder = absoluteFolder;
    m_ProjectFilePath = filePath;
    m_DiskStamp.Clear(); // replacing an existing file here is the user's choice
    m_Files.clear();
    m_ShapeSets.clear();
    m_BundlePaths = GeometryBundlePaths{};
    m_GeometryBundleVisible = true;
    m_CurrentSinkKind = CurrentSinkKind::Bundle;
    m_CurrentSinkExternalFileId.clear();
    m_CurrentSinkSetId.clear();
    m_Camera = ProjectCamera{};
    m_LayerCatalog = std::move(catalog);
    m_LayerCatalog.AssignDefaultColors();
    m_LayerCatalogSourcePath = catalogSourcePath;
    m_AttributeSchema = schema.empty() ? DefaultAttributeSchema() : std::move(schema);
    m_Open = true;
    SetDirty(false);

    QString reason;
    bool ok = CreateBundleSlots(&reason);
    if (ok && !WriteNow(&reason))
        ok = false;
    if (!ok) {
        m_Open = false;
        m_Name.clear();
        m_Folder.clear();
        m_ProjectFilePath.clear();
        m_LayerCatalog = LayerTable{};
        m_AttributeSchema.clear();
        m_BundlePaths = GeometryBundlePaths{};
        m_CurrentSinkKind = CurrentSinkKind::Bundle;
        qWarning().noquote() << "[project] creating project failed:" << reason;
        return fail(reason);
    }
    AddRecentProject(m_ProjectFilePath);
    logging::LogInfo().noquote() << "[project] created" << m_ProjectFilePath;
    return CreateResult::Created;
}

void ProjectDocument::Close()
{
    FlushPendingSave();
    ResetToDefaults();
    SetDirty(false);
}

// ------------------------------------------------------ files, sets, fences

std::string ProjectDocument::AddFile(const QString& path, int role, const FileInitializer& init)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    ProjectFileEntry entry;
    entry.id = NewId();
    entry.path = RelativePath(info.absoluteFilePath()).toStdString();
    entry.localName = info.fileName().toStdString();
    entry.format = info.suffix().toLower().toStdString();
    entry.visible = true;
    entry.role = role;
    if ((entry.format == "txt" || entry.format == "csv") && role != kRoleControlPoints)
        entry.colorMode = 2; // Elevation: text clouds seldom carry colour
    if (init) {
        init(entry);
        entry.gcpSize = std::clamp(entry.gcpSize, 1, 20);
    }
    const std::string id = entry.id;
    m_Files.push_back(std::move(entry));
    SaveImmediately();
    emit FileAdded(id);
    return id;
}

std::string ProjectDocument::AddShapeSet(const QString& name, const GeometryBundlePaths& paths)
{
    for (const std::string* p : {&paths.points, &paths.lines, &paths.polygons})
        if (p->empty() || !QFileInfo::exists(QString::fromStdString(*p)))
            return {};
    const std::string setId = NewId();
    m_ShapeSets.push_back({setId, name});
    const auto bindToSet = [&setId](ProjectFileEntry& entry) { entry.shapeSetId = setId; };
    for (const std::string* p : {&paths.points, &paths.lines, &paths.polygons})
        AddFile(QString::fromStdString(*p), kRoleData, bindToSet);
    return setId;
}

void ProjectDocument::RemoveFile(const std::string& id)
{
    const auto it = std::find_if(m_Files.begin(), m_Files.end(),
                                 [&id](const ProjectFileEntry& e) { return e.id == id; });
    if (it == m_Files.end())
        return;
    m_Files.erase(it);
    SaveImmediately();
    emit FileRemoved(id);
}

bool ProjectDocument::RemoveShapeSet(const std::string& setId)
{
    const auto set = std::find_if(m_ShapeSets.begin(), m_ShapeSets.end(),
                                  [&setId](const ProjectShapeSet& s) { return s.id == setId; });
    if (set == m_ShapeSets.end())
        return false;
    if (m_CurrentSinkKind == CurrentSinkKind::Set && m_CurrentSinkSetId == setId)
        return false;
    std::vector<std::string> members;
    for (const ProjectFileEntry& entry : m_Files)
        if (entry.shapeSetId == setId)
            members.push_back(entry.id);
    m_ShapeSets.erase(set);
    for (const std::string& id : members)
        RemoveFile(id);
    return true;
}

void ProjectDocument::AddFence(ProjectFence fence)
{
    m_Fences.push_back(std::move(fence));
    MarkDirty();
}

void ProjectDocument::RemoveFence(const std::string& id)
{
    const auto it = std::find_if(m_Fences.begin(), m_Fences.end(),
                                 [&id](const ProjectFence& f) { return f.id == id; });
    if (it == m_Fences.end())
        return;
    m_Fences.erase(it);
    MarkDirty();
}

void ProjectDocument::SetWelcomeEntry(ProjectFileEntry entry)
{
    m_WelcomeEntry = std::move(entry);
}

void ProjectDocument::ClearWelcomeEntry()
{
    m_WelcomeEntry.reset();
}

// -------------------------------------------------------------------- layers

int ProjectDocument::AddLayer(const QString& name, std::uint8_t typeMask, const QColor& color, int code)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || typeMask == 0)
        return -1;
    if (code == -1)
        code = m_LayerCatalog.NextFreeCode();
    else if (code <= 0 || m_LayerCatalog.FindByCode(code))
        return -1;
    m_LayerCatalog.Add({trimmed, typeMask, code, color.isValid() ? color : QColor(255, 255, 255)});
    MarkDirty();
    emit LayerCatalogChanged();
    return code;
}

bool ProjectDocument::RemoveLayer(int code)
{
    if (!m_LayerCatalog.Remove(code))
        return false;
    MarkDirty();
    emit LayerCatalogChanged();
    return true;
}

bool ProjectDocument::RenameLayer(int code, const QString& name)
{
    if (!m_LayerCatalog.Rename(code, name))
        return false;
    MarkDirty();
    emit LayerCatalogChanged();
    return true;
}

bool ProjectDocument::SetLayerTypeMask(int code, std::uint8_t mask)
{
    if (!m_LayerCatalog.SetTypeMask(code, mask))
        return false;
    MarkDirty();
    emit LayerCatalogChanged();
    return true;
}

void ProjectDocument::SetLayerColor(int code, const QColor& color)
{
    if (!m_LayerCatalog.SetColor(code, color))
        return;
    MarkDirty();
    emit LayerCatalogChanged();
}

// ------------------------------------------------- bundle, lookups, paths

std::vector<std::string> ProjectDocument::RecreateMissingBundleSlots()
{
    using namespace EditedGeometryShapeExporter;
    std::vector<std::string> recreated;
    if (m_Folder.isEmpty() || m_Name.isEmpty())
        return recreated;
    const std::string folder = m_Folder.toStdString();
    const std::string base = m_Name.toStdString();
    m_BundlePaths = {SlotPath(folder, base, kSlotPolylines), SlotPath(folder, base, kSlotPolygons),
                     SlotPath(folder, base, kSlotPoints)};
    for (const int kind : {kSlotPolylines, kSlotPolygons, kSlotPoints}) {
        const std::string slot = SlotPath(folder, base, kind);
        const QString slotPath = QString::fromStdString(slot);
        const SlotFiles present = FindSlotFiles(slotPath);
        if (present.Complete())
            continue;
        if (present.HoldsData()) {
            // Recreating would replace drawn geometry or attributes with an
            // empty slot; the user has to repair such a slot.
            qWarning().noquote() << "Failed to recreate bundle slot" << slotPath + u':'
                                 << "the slot is incomplete and still holds data; it was left untouched";
            continue;
        }
        // The creation refuses to replace a table; this one is empty.
        if (present.dbf)
            QFile::remove(present.stem + QStringLiteral(".dbf"));
        std::string reason;
        if (CreateSlotShapefile(slot, m_AttributeSchema, kind, &reason))
            recreated.push_back(slot);
        else
            qWarning().noquote() << "Failed to recreate bundle slot" << slotPath + u':'
                                 << QString::fromStdString(reason);
    }
    return recreated;
}

ProjectFileEntry* ProjectDocument::MutableFile(const std::string& id)
{
    for (ProjectFileEntry& entry : m_Files)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

ProjectFence* ProjectDocument::MutableFence(const std::string& id)
{
    for (ProjectFence& fence : m_Fences)
        if (fence.id == id)
            return &fence;
    return nullptr;
}

const ProjectFileEntry* ProjectDocument::FindFile(const std::string& id) const
{
    for (const ProjectFileEntry& entry : m_Files)
        if (entry.id == id)
            return &entry;
    if (m_WelcomeEntry && m_WelcomeEntry->id == id)
        return &*m_WelcomeEntry;
    return nullptr;
}

const ProjectShapeSet* ProjectDocument::FindShapeSet(const std::string& id) const
{
    for (const ProjectShapeSet& set : m_ShapeSets)
        if (set.id == id)
            return &set;
    return nullptr;
}

const ProjectFence* ProjectDocument::FindFence(const std::string& id) const
{
    for (const ProjectFence& fence : m_Fences)
        if (fence.id == id)
            return &fence;
    return nullptr;
}

GeometryBundlePaths ProjectDocument::ShapeSetPaths(const std::string& setId) const
{
    using namespace EditedGeometryShapeExporter;
    GeometryBundlePaths paths;
    if (setId.empty())
        return paths;
    for (const ProjectFileEntry& entry : m_Files) {
        if (entry.shapeSetId != setId)
            continue;
        const auto kind = ParseSlotPath(QString::fromStdString(entry.localName));
        if (!kind)
            continue;
        const std::string absolute = AbsolutePath(entry.path).toStdString();
        switch (*kind) {
        case kSlotPolylines: paths.lines = absolute; break;
        case kSlotPolygons: paths.polygons = absolute; break;
        case kSlotPoints: paths.points = absolute; break;
        }
    }
    return paths;
}

GeometryBundlePaths ProjectDocument::CurrentSinkPaths() const
{
    if (m_CurrentSinkKind == CurrentSinkKind::Set)
        return ShapeSetPaths(m_CurrentSinkSetId);
    return m_BundlePaths;
}

bool ProjectDocument::IsShapeSetVisible(const std::string& setId) const
{
    return std::any_of(m_Files.begin(), m_Files.end(), [&setId](const ProjectFileEntry& e) {
        return e.shapeSetId == setId && e.visible;
    });
}

std::string ProjectDocument::CurrentSinkExternalFileId() const
{
    return m_CurrentSinkKind == CurrentSinkKind::External ? m_CurrentSinkExternalFileId : std::string();
}

std::string ProjectDocument::CurrentSinkSetId() const
{
    return m_CurrentSinkKind == CurrentSinkKind::Set ? m_CurrentSinkSetId : std::string();
}

QString ProjectDocument::RelativePath(const QString& path) const
{
    if (m_Folder.isEmpty())
        return path;
    const QString relative = QDir(m_Folder).relativeFilePath(path);
    if (relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative))
        return path;
    return relative;
}

QString ProjectDocument::AbsolutePath(const std::string& storedPath) const
{
    const QString stored = QString::fromStdString(storedPath);
    if (stored.isEmpty() || QDir::isAbsolutePath(stored) || m_Folder.isEmpty())
        return stored;
    return QDir::cleanPath(QDir(m_Folder).absoluteFilePath(stored));
}

bool ProjectDocument::IsInsideProjectFolder(const QString& path) const
{
    return !m_Folder.isEmpty() && QDir::isRelativePath(RelativePath(path));
}

bool ProjectDocument::ContainsFilePath(const QString& path) const
{
    const QString target = CanonicalOrAbsolutePath(path);
    return std::any_of(m_Files.begin(), m_Files.end(), [&](const ProjectFileEntry& entry) {
        return CanonicalOrAbsolutePath(AbsolutePath(entry.path)) == target;
    });
}

void ProjectDocument::SetPendingAttributeEdit(const std::string& shapefilePath, int recordIndex,
                                              std::vector<QString> values)
{
    m_PendingAttributeEdits[{shapefilePath, recordIndex}] = std::move(values);
}

PendingAttributeEdits ProjectDocument::TakePendingAttributeEdits()
{
    return std::exchange(m_PendingAttributeEdits, {});
}

} // namespace korvane
