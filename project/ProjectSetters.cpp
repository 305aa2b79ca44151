// The setters of the project document. Each compares first and does
// nothing for an unchanged value; a change then autosaves, marks the project
// dirty, saves at once or is only stored, as suits how often it happens and
// how much it matters.

#include "project/ProjectDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

bool Within(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

bool Within(const Vec3d& a, const Vec3d& b, double tolerance)
{
    return Within(a.x, b.x, tolerance) && Within(a.y, b.y, tolerance) && Within(a.z, b.z, tolerance);
}

template <typename T>
bool Assign(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

// ------------------------------------------------------------ autosave setters

void ProjectDocument::SetGeometryBundleVisible(bool visible)
{
    if (m_GeometryBundleVisible == visible)
        return;
    m_GeometryBundleVisible = visible;
    RequestAutosave();
}

void ProjectDocument::SetFileVisible(const std::string& id, bool visible)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry || entry->visible == visible)
        return;
    entry->visible = visible;
    RequestAutosave();
    emit FileVisibilityChanged(id, visible);
}

void ProjectDocument::SetShapeSetVisible(const std::string& setId, bool visible)
{
    std::vector<std::string> changed;
    for (ProjectFileEntry& entry : m_Files) {
        if (entry.shapeSetId != setId || entry.visible == visible)
            continue;
        entry.visible = visible;
        changed.push_back(entry.id);
    }
    for (const std::string& id : changed) {
        RequestAutosave();
        emit FileVisibilityChanged(id, visible);
    }
}

void ProjectDocument::SetFileColorMode(const std::string& id, int mode)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry || entry->colorMode == mode)
        return;
    entry->colorMode = mode;
    RequestAutosave();
    emit FileColorModeChanged(id, mode);
}

void ProjectDocument::SetClassVisible(int cls, bool visible)
{
    const auto bit = static_cast<std::size_t>(((cls % 256) + 256) % 256);
    if (m_ClassificationMask.test(bit) == visible)
        return;
    m_ClassificationMask.set(bit, visible);
    RequestAutosave();
    emit ClassificationMaskChanged(m_ClassificationMask);
}

void ProjectDocument::SetClassificationPalette(const korvane::ClassificationPalette& palette)
{
    if (m_ClassificationColors == palette)
        return;
    m_ClassificationColors = palette;
    RequestAutosave();
    emit ClassificationPaletteChanged(m_ClassificationColors);
}

void ProjectDocument::SetLayerVisible(int code, bool visible)
{
    const bool hidden = m_HiddenLayers.count(code) != 0;
    if (hidden == !visible)
        return;
    if (visible)
        m_HiddenLayers.erase(code);
    else
        m_HiddenLayers.insert(code);
    RequestAutosave();
    emit LayerVisibilityChanged(m_HiddenLayers);
}

void ProjectDocument::SetProfileBackgroundColor(const QColor& color)
{
    if (!color.isValid() || color == m_ProfileBackgroundColor)
        return;
    m_ProfileBackgroundColor = color;
    RequestAutosave();
    emit ProfileBackgroundColorChanged(color);
}

// ---------------------------------------------------------- mark-dirty setters

void ProjectDocument::SetStereoEyeAngle(float angle)
{
    if (Assign(m_EyeAngle, angle))
        MarkDirty();
}

void ProjectDocument::SetLineWidth(float width)
{
    if (Assign(m_LineWidth, width))
        MarkDirty();
}

void ProjectDocument::SetVertexRadius(float radius)
{
    if (Assign(m_VertexRadius, radius))
        MarkDirty();
}

void ProjectDocument::SetPointRadius(float radius)
{
    if (Assign(m_PointRadius, radius))
        MarkDirty();
}

void ProjectDocument::SetFillPolygons(bool fill, int opacity)
{
    opacity = std::clamp(opacity, 0, 100);
    if (m_FillPolygons == fill && m_FillOpacity == opacity)
        return;
    m_FillPolygons = fill;
    m_FillOpacity = opacity;
    MarkDirty();
}

void ProjectDocument::SetEditAttributes(bool on)
{
    if (Assign(m_EditAttributes, on))
        MarkDirty();
}

void ProjectDocument::SetSnapElementsMask(std::uint8_t mask)
{
    if (Assign(m_SnapElementsMask, static_cast<std::uint8_t>(mask == 0 ? 4 : mask)))
        MarkDirty();
}

void ProjectDocument::SetSnapMode(std::uint8_t mode)
{
    if (Assign(m_SnapMode, mode))
        MarkDirty();
}

void ProjectDocument::SetSnapRadiusPx(int px)
{
    if (Assign(m_SnapRadiusPx, std::clamp(px, 4, 64)))
        MarkDirty();
}

void ProjectDocument::SetVertexCoincidenceToleranceM(double metres)
{
    if (Assign(m_VertexCoincidenceToleranceM, std::clamp(metres, 0.00005, 0.01)))
        MarkDirty();
}

void ProjectDocument::SetConformingSnapInsert(bool on)
{
    if (Assign(m_ConformingSnapInsert, on))
        MarkDirty();
}

void ProjectDocument::SetLabelAttributes(const QString& point, const QString& polyline, const QString& polygon)
{
    if (m_LabelAttrPoint == point && m_LabelAttrPolyline == polyline && m_LabelAttrPolygon == polygon)
        return;
    m_LabelAttrPoint = point;
    m_LabelAttrPolyline = polyline;
    m_LabelAttrPolygon = polygon;
    MarkDirty();
}

void ProjectDocument::SetLabelTextSize(int size)
{
    if (Assign(m_LabelTextSize, size))
        MarkDirty();
}

void ProjectDocument::SetGcpLabelMode(korvane::GcpLabelMode mode)
{
    if (Assign(m_LabelGcp, mode))
        MarkDirty();
}

void ProjectDocument::SetCurrentSinkBundle()
{
    if (m_CurrentSinkKind == CurrentSinkKind::Bundle && m_CurrentSinkExternalFileId.empty())
        return;
    m_CurrentSinkKind = CurrentSinkKind::Bundle;
    m_CurrentSinkExternalFileId.clear();
    m_CurrentSinkSetId.clear();
    MarkDirty();
    emit CurrentSinkChanged();
}

bool ProjectDocument::SetCurrentSinkExternal(const std::string& fileId)
{
    const ProjectFileEntry* entry = FindFile(fileId);
    if (!entry || entry->format != "shp")
        return false;
    if (m_CurrentSinkKind == CurrentSinkKind::External && m_CurrentSinkExternalFileId == fileId)
        return true;
    m_CurrentSinkKind = CurrentSinkKind::External;
    m_CurrentSinkExternalFileId = fileId;
    m_CurrentSinkSetId.clear();
    MarkDirty();
    emit CurrentSinkChanged();
    return true;
}

bool ProjectDocument::SetCurrentSinkShapeSet(const std::string& setId)
{
    if (!FindShapeSet(setId))
        return false;
    if (m_CurrentSinkKind == CurrentSinkKind::Set && m_CurrentSinkSetId == setId)
        return true;
    m_CurrentSinkKind = CurrentSinkKind::Set;
    m_CurrentSinkSetId = setId;
    m_CurrentSinkExternalFileId.clear();
    MarkDirty();
    emit CurrentSinkChanged();
    return true;
}

void ProjectDocument::SetFenceName(const std::string& id, const QString& name)
{
    if (ProjectFence* fence = MutableFence(id); fence && Assign(fence->name, name))
        MarkDirty();
}

void ProjectDocument::SetFenceEnabled(const std::string& id, bool enabled)
{
    if (ProjectFence* fence = MutableFence(id); fence && Assign(fence->enabled, enabled))
        MarkDirty();
}

void ProjectDocument::SetFenceBoxVisible(const std::string& id, bool visible)
{
    if (ProjectFence* fence = MutableFence(id); fence && Assign(fence->boxVisible, visible))
        MarkDirty();
}

void ProjectDocument::SetFenceZRange(const std::string& id, double bottom, double top)
{
    ProjectFence* fence = MutableFence(id);
    if (!fence || (fence->bottomZ == bottom && fence->topZ == top))
        return;
    fence->bottomZ = bottom;
    fence->topZ = top;
    MarkDirty();
}

void ProjectDocument::SetFenceFootprint(const std::string& id, const std::array<double, 8>& footprint)
{
    if (ProjectFence* fence = MutableFence(id); fence && Assign(fence->footprint, footprint))
        MarkDirty();
}

void ProjectDocument::SetFileCamera(const std::string& id, const Vec3d& position, const Vec3d& focalPoint,
                                    const Vec3d& viewUp, double viewAngle)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return;
    // Camera round trips through float GPU math jitter in the last digits;
    // such noise must not make the project dirty.
    const bool same = entry->hasCamera && Within(entry->position, position, 1e-6)
                      && Within(entry->focalPoint, focalPoint, 1e-6) && Within(entry->viewUp, viewUp, 1e-6)
                      && Within(entry->viewAngle, viewAngle, 1e-6);
    entry->hasCamera = true;
    entry->position = position;
    entry->focalPoint = focalPoint;
    entry->viewUp = viewUp;
    entry->viewAngle = viewAngle;
    if (!same)
        MarkDirty();
}

void ProjectDocument::SetFileElevationRange(const std::string& id, double min, double max)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return;
    const bool same = entry->hasElevationRange && Within(entry->elevationMin, min, 1e-6)
                      && Within(entry->elevationMax, max, 1e-6);
    entry->hasElevationRange = true;
    entry->elevationMin = min;
    entry->elevationMax = max;
    if (!same)
        MarkDirty();
}

void ProjectDocument::SetFileOrthoZOverride(const std::string& id, bool has, double z)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return;
    const bool same = entry->hasOrthoZOverride == has && Within(entry->orthoZOverride, z, 1e-6);
    entry->hasOrthoZOverride = has;
    entry->orthoZOverride = z;
    if (!same)
        MarkDirty();
}

void ProjectDocument::SetFileOrthoOpacity(const std::string& id, int percent)
{
    ProjectFileEntry* entry = MutableFile(id);
    percent = std::clamp(percent, 0, 100);
    if (!entry || entry->orthoOpacity == percent)
        return;
    entry->orthoOpacity = percent;
    MarkDirty();
}

void ProjectDocument::SetFileLayerCode(const std::string& id, bool has, int code)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry || (entry->hasLayerCode == has && entry->layerCode == code))
        return;
    entry->hasLayerCode = has;
    entry->layerCode = code;
    MarkDirty();
}

void ProjectDocument::SetFileGcpStyle(const std::string& id, int size, GcpShape shape)
{
    size = std::clamp(size, 1, 20);
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry || (entry->gcpSize == size && entry->gcpShape == shape))
        return;
    entry->gcpSize = size;
    entry->gcpShape = shape;
    MarkDirty();
}

void ProjectDocument::SetFileTextColumns(const std::string& id, int x, int y, int z, int idColumn)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return;
    const bool same = entry->hasTextColumns && entry->xColumn == x && entry->yColumn == y
                      && entry->zColumn == z && entry->idColumn == idColumn;
    entry->hasTextColumns = true;
    entry->xColumn = x;
    entry->yColumn = y;
    entry->zColumn = z;
    entry->idColumn = idColumn;
    if (!same)
        MarkDirty();
}

// ------------------------------------------------------- immediate-save setters

void ProjectDocument::SetFilePath(const std::string& id, const QString& newPath)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return;
    const QFileInfo info(newPath);
    entry->path = RelativePath(info.absoluteFilePath()).toStdString();
    entry->localName = info.fileName().toStdString();
    SaveImmediately();
    emit FilePathChanged(id);
}

bool ProjectDocument::SetFileSplatTransform(const std::string& id, int scale, bool hasTarget, const Vec3d& target)
{
    ProjectFileEntry* entry = MutableFile(id);
    if (!entry)
        return false;
    scale = std::clamp(scale, 1, 10);
    const Vec3d storedTarget = hasTarget ? target : Vec3d{};
    if (entry->splatScale == scale && entry->hasSplatTarget == hasTarget
        && (!hasTarget || entry->splatTarget == storedTarget))
        return false;
    entry->splatScale = scale;
    entry->hasSplatTarget = hasTarget;
    entry->splatTarget = storedTarget;
    SaveImmediately();
    return true;
}

} // namespace korvane
