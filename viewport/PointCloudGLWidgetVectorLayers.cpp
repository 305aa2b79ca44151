// Buffers of the loaded vector files and of the drawn, not yet written
// features: vertices, instanced segments, vertex dots, point sprites and
// fills, all relative to the reference origin.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/SnapSearch.h"

#include <QTimer>

namespace korvane {

void PointCloudGLWidget::DeleteFillMesh(FillMesh& fill)
{
    if (fill.buffer)
        glDeleteBuffers(1, &fill.buffer);
    if (fill.vertexArray)
        glDeleteVertexArrays(1, &fill.vertexArray);
    fill.buffer = 0;
    fill.vertexArray = 0;
}

void PointCloudGLWidget::RemoveLineGeometry(const std::string& cloudId, bool quiet)
{
    // A build still on its way would bring the file back after its removal.
    DropPendingLineBuild(cloudId);
    const auto it = m_LineGeometries.find(cloudId);
    if (it == m_LineGeometries.end())
        return;
    WithContext([&] { DeleteLineGeometryObjects(it->second); });
    m_LineGeometries.erase(it);
    if (!quiet && m_SelectedShapeSet == cloudId) {
        m_SelectedShapeSet.clear();
        m_SelectedPolyline = -1;
    }
}

void PointCloudGLWidget::DeleteLineGeometryObjects(LineGeometryGpu& record)
{
    const GLuint buffers[] = {record.positionBuffer, record.colorBuffer, record.segmentBuffer,
                              record.pointIndexBuffer};
    for (GLuint buffer : buffers) {
        if (buffer)
            glDeleteBuffers(1, &buffer);
    }
    if (record.vertexArray)
        glDeleteVertexArrays(1, &record.vertexArray);
    if (record.segmentArray)
        glDeleteVertexArrays(1, &record.segmentArray);
    DeleteFillMesh(record.fill);
}

size_t PointCloudGLWidget::LineSegmentCount(const std::string& cloudId) const
{
    const auto it = m_LineGeometries.find(cloudId);
    return it == m_LineGeometries.end() ? 0 : size_t(it->second.segmentCount);
}

const LineGeometry* PointCloudGLWidget::InstalledLineGeometry(const std::string& cloudId) const
{
    const auto it = m_LineGeometries.find(cloudId);
    return it == m_LineGeometries.end() ? nullptr : it->second.geometry.get();
}

void PointCloudGLWidget::SetVectorLayers(const PendingEdits* edits, const LayerTable* layers)
{
    if (!m_GlReady || !isValid())
        return;
    m_VectorLayerSource.edits = edits;
    m_VectorLayerSource.layers = layers;
    WithContext([&] { UploadVectorLayers(); });
}

void PointCloudGLWidget::UploadVectorLayers()
{
    VectorLayerBuffers& buffers = m_VectorLayerBuffers;
    buffers.lines.clear();
    buffers.dots.clear();
    buffers.points.clear();
    buffers.vertexCount = 0;
    if (!m_VectorLayerSource.edits) {
        m_VectorLayerFill.Clear();
        return;
    }
    VectorLayerArrays arrays = BuildVectorLayerArrays(*m_VectorLayerSource.edits, m_VectorLayerSource.layers,
                                                      m_ReferenceOrigin, m_VectorLayerFill);
    buffers.lines = std::move(arrays.lines);
    buffers.dots = std::move(arrays.dots);
    buffers.points = std::move(arrays.points);
    buffers.vertexCount = arrays.total;
    if (arrays.total <= 0)
        return;
    if (!buffers.vertexArray) {
        glGenVertexArrays(1, &buffers.vertexArray);
        GLuint names[3];
        glGenBuffers(3, names);
        buffers.positionBuffer = names[0];
        buffers.colorBuffer = names[1];
        buffers.classBuffer = names[2];
        glBindVertexArray(buffers.vertexArray);
        for (GLuint attribute = 0; attribute < 2; ++attribute) {
            glBindBuffer(GL_ARRAY_BUFFER, names[attribute]);
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffers.classBuffer);
        glEnableVertexAttribArray(2);
        glVertexAttribIPointer(2, 1, GL_UNSIGNED_BYTE, 0, nullptr);
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers.positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.positions.size() * sizeof(float)), arrays.positions.data(),
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.colorBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.colors.size() * sizeof(float)), arrays.colors.data(),
                 GL_DYNAMIC_DRAW);
    const std::vector<uint8_t> classes(size_t(arrays.total), 0);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.classBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(classes.size()), classes.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PointCloudGLWidget::SetHiddenLayers(const std::unordered_set<int>& codes)
{
    if (codes == m_HiddenLayerCodes)
        return;
    m_HiddenLayerCodes = codes;
    // A file whose build is on its way is rebuilt when that build arrives:
    // its installed record holds an older geometry that must not win.
    std::vector<std::pair<std::string, std::shared_ptr<LineGeometry>>> snapshot;
    for (const auto& [id, record] : m_LineGeometries) {
        if (!m_PendingLineBuilds.contains(id))
            snapshot.emplace_back(id, record.geometry);
    }
    for (const auto& [id, geometry] : snapshot) {
        if (geometry)
            SetLineGeometry(id, *geometry);
    }
}

void PointCloudGLWidget::MoveLineVertex(const std::string& shapeSetId, int polylineIndex, int vertexIndex, double x,
                                        double y, double z)
{
    if (const auto pending = m_PendingLineBuilds.find(shapeSetId); pending != m_PendingLineBuilds.end()) {
        // The move belongs to the geometry on its way; the installed record
        // may have another shape. It is replayed once the build arrives.
        pending->second.moves.push_back({polylineIndex, vertexIndex, {x, y, z}});
        return;
    }
    const auto it = m_LineGeometries.find(shapeSetId);
    if (it == m_LineGeometries.end() || polylineIndex < 0)
        return;
    LineGeometryGpu& record = it->second;
    if (size_t(polylineIndex) >= record.ranges.size())
        return;
    const auto [first, visible] = record.ranges[size_t(polylineIndex)];
    if (vertexIndex < 0 || vertexIndex >= visible)
        return;
    WithContext([&] {
        const float p[3] = {float(x - m_ReferenceOrigin.x), float(y - m_ReferenceOrigin.y),
                            float(z - m_ReferenceOrigin.z)};
        glBindBuffer(GL_ARRAY_BUFFER, record.positionBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first + vertexIndex) * 12), 12, p);
        if (record.segmentBuffer && visible > 1) {
            const auto closes = [&record](size_t i) { return i < record.closing.size() && record.closing[i] != 0; };
            // Segments of the earlier polylines come first in the buffer.
            GLint before = 0;
            for (size_t i = 0; i < size_t(polylineIndex); ++i)
                before += SegmentsOfRange(record.ranges[i].second, closes(i));
            const GLintptr instance = GLintptr(vertexIndex + before) * 12;
            glBindBuffer(GL_ARRAY_BUFFER, record.segmentBuffer);
            if (vertexIndex > 0)
                glBufferSubData(GL_ARRAY_BUFFER, (instance - 6) * 4, 12, p);
            if (vertexIndex < visible - 1)
                glBufferSubData(GL_ARRAY_BUFFER, instance * 4, 12, p);
            // The closing segment runs from the last vertex back to the first.
            if (ClosesRange(visible, closes(size_t(polylineIndex)))) {
                const GLintptr closing = GLintptr(before + visible - 1) * 12;
                if (vertexIndex == 0)
                    glBufferSubData(GL_ARRAY_BUFFER, (closing + 6) * 4, 12, p);
                if (vertexIndex == visible - 1)
                    glBufferSubData(GL_ARRAY_BUFFER, closing * 4, 12, p);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    if (record.geometry && size_t(polylineIndex) < record.geometry->m_Polylines.size()) {
        std::vector<double>& coords = record.geometry->m_Polylines[size_t(polylineIndex)].m_Coords;
        if (size_t(vertexIndex) * 3 + 2 < coords.size()) {
            coords[size_t(vertexIndex) * 3] = x;
            coords[size_t(vertexIndex) * 3 + 1] = y;
            coords[size_t(vertexIndex) * 3 + 2] = z;
            if (record.recordBoxes && size_t(polylineIndex) < record.recordBoxes->size())
                (*record.recordBoxes)[size_t(polylineIndex)] =
                    RecordBound(record.geometry->m_Polylines[size_t(polylineIndex)]);
        }
    }
}

void PointCloudGLWidget::RebuildLineGeometryPositions(LineGeometryGpu& record)
{
    const std::vector<float> positions = RelativePositions(*record.geometry, m_ReferenceOrigin);
    glBindBuffer(GL_ARRAY_BUFFER, record.positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
    if (record.segmentBuffer && record.segmentCount > 0) {
        const std::vector<float> segments =
            BuildSegmentInstances(positions, StyleColors(*record.geometry), record.ranges, record.closing);
        glBindBuffer(GL_ARRAY_BUFFER, record.segmentBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(segments.size() * sizeof(float)), segments.data(),
                     GL_STATIC_DRAW);
    }
}

// --- Appearance, selection and edit target

void PointCloudGLWidget::SetLineWidth(float pixels)
{
    m_LineWidth = pixels;
    update();
}

void PointCloudGLWidget::SetPointRadius(float pixels)
{
    m_PointRadius = pixels;
    update();
}

void PointCloudGLWidget::SetVertexRadius(float pixels)
{
    m_VertexRadius = pixels;
    update();
}

void PointCloudGLWidget::SetDrawingColor(const QColor& color)
{
    m_DrawingColor = color;
    update();
}

void PointCloudGLWidget::SetPolygonFill(bool fill, float opacity)
{
    m_PolygonFill = fill;
    m_FillOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    update();
}

void PointCloudGLWidget::SetSelectedPolyline(const std::string& shapeSetId, int polylineIndex)
{
    if (shapeSetId == m_SelectedShapeSet && polylineIndex == m_SelectedPolyline)
        return;
    m_SelectedShapeSet = shapeSetId;
    m_SelectedPolyline = polylineIndex;
    if (polylineIndex >= 0 && !shapeSetId.empty()) {
        m_SelectionBlinkClock.restart();
        m_SelectionBlinkTimer->start();
    } else {
        m_SelectionBlinkTimer->stop();
    }
    update();
}

void PointCloudGLWidget::RestartSelectionBlink()
{
    if (m_SelectedPolyline < 0 || m_SelectedShapeSet.empty())
        return;
    m_SelectionBlinkClock.restart();
    m_SelectionBlinkTimer->start();
    update();
}

bool PointCloudGLWidget::IsSelectionBlinkRunning() const
{
    return m_SelectionBlinkTimer->isActive();
}

bool PointCloudGLWidget::IsMarkerAnimationRunning() const
{
    return m_MarkerAnimationTimer->isActive();
}

void PointCloudGLWidget::SetSelectionBlink(bool enabled)
{
    if (enabled == m_SelectionBlink)
        return;
    m_SelectionBlink = enabled;
    if (enabled) {
        m_SelectionBlinkClock.restart();
        m_SelectionBlinkTimer->start();
    } else {
        m_SelectionBlinkTimer->stop();
    }
    update();
}

void PointCloudGLWidget::SetEditTargetFeature(const std::string& shapeSetId, int polylineIndex)
{
    m_EditTarget = {shapeSetId, polylineIndex, -1, true, true};
}

void PointCloudGLWidget::SetEditTargetVertex(const std::string& shapeSetId, int polylineIndex, int vertexIndex)
{
    m_EditTarget = {shapeSetId, polylineIndex, vertexIndex, false, true};
}

void PointCloudGLWidget::ClearEditTarget()
{
    m_EditTarget = {};
}

void PointCloudGLWidget::SetGcpMarkers(const std::string& cloudId, std::vector<double> xyz, const QColor& color,
                                       int sizePx, int shape)
{
    // No markers means the file no longer shows as a control-point file: a
    // set left behind would keep hiding the cloud's points from the draw
    // list, also after the id is loaded again as an ordinary cloud.
    if (xyz.empty()) {
        const auto it = m_GcpMarkers.find(cloudId);
        if (it == m_GcpMarkers.end())
            return;
        WithContext([&] { it->second.buffer.Release(*this); });
        m_GcpMarkers.erase(it);
        InvalidateNodeDrawList();
        update();
        return;
    }
    GcpMarkerSet& set = m_GcpMarkers[cloudId];
    set.xyz = std::move(xyz);
    set.color = color;
    set.size = sizePx;
    set.shape = shape;
    set.buffer.MarkDirty();
    InvalidateNodeDrawList();
    update();
}

void PointCloudGLWidget::SetGcpStyle(const std::string& cloudId, const QColor& color, int sizePx, int shape)
{
    const auto it = m_GcpMarkers.find(cloudId);
    if (it == m_GcpMarkers.end())
        return;
    GcpMarkerSet& set = it->second;
    // The colour is a constant attribute of the draw; nothing to upload.
    if (color.isValid())
        set.color = color;
    set.size = sizePx;
    set.shape = shape;
    update();
}

std::optional<PointCloudGLWidget::GcpGlyphStyle> PointCloudGLWidget::GcpMarkerStyle(const std::string& cloudId) const
{
    const auto it = m_GcpMarkers.find(cloudId);
    if (it == m_GcpMarkers.end())
        return std::nullopt;
    return GcpGlyphStyle{it->second.color, it->second.size, it->second.shape};
}

} // namespace korvane
