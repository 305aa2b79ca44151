// Orthophotos: an overview texture over the whole image and native tiles,
// read on each orthophoto's own thread, where the view is close enough. At
// most four tiles become textures per frame and at most kOrthoTileBudget stay
// resident per orthophoto.
#include "viewport/PointCloudGLWidget.h"

#include "core/logging/LogStream.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Creates a 2D texture from tightly packed RGBA8 pixels, which must hold at least width*height*4
// bytes. It uses linear filtering and clamps edges so a tile's border never samples from its
// opposite side. The texture is unbound before returning, and the caller owns the returned name
// and frees it with glDeleteTextures. A GL context must be current.
GLuint CreateRgbaTexture(QOpenGLFunctions_3_3_Core& gl, int width, int height, const uint8_t* pixels)
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Each RGBA8 row is a multiple of 4 bytes, so any width is read without row padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

// Replaces any orthophoto already registered for cloudId. The world extent comes from the
// georeference, whose origin is the image's top-left corner, with Y falling as rows go down. For
// example, origin (1000, 2000), a 4000x3000 image and scale 0.5 give x 1000..3000 and y 500..2000.
void PointCloudGLWidget::SetCloudOrthoTiles(const std::string& cloudId, const std::string& tiffPath,
                                            const OrthoGeoreference& georeference,
                                            const std::vector<uint8_t>& overviewPixels, int overviewWidth,
                                            int overviewHeight, double z)
{
    // Without a usable context nothing is stored, so the cloud has no orthophoto at all.
    if (!m_GlReady || !isValid())
        return;
    // Removing first stops the old loader and frees its textures before the map slot is reused
    // under the same id.
    RemoveCloudOrtho(cloudId);
    OrthophotoEntry entry;
    entry.georeference = georeference;
    entry.path = tiffPath;
    entry.z = z;
    entry.minX = georeference.originWorldX;
    entry.maxX = georeference.originWorldX + georeference.imageWidth * georeference.pixelScaleX;
    entry.maxY = georeference.originWorldY;
    entry.minY = georeference.originWorldY - georeference.imageHeight * georeference.pixelScaleY;
    WithContext([&] {
        // A short or empty overview buffer leaves entry.overview at 0, and only native tiles are
        // drawn.
        if (overviewWidth > 0 && overviewHeight > 0
            && overviewPixels.size() >= size_t(overviewWidth) * size_t(overviewHeight) * 4)
            entry.overview = CreateRgbaTexture(*this, overviewWidth, overviewHeight, overviewPixels.data());
        // One unit square, with corners from 0 to 1, is shared by every orthophoto. It is created
        // on first use, and RenderOrthophotos places it for each draw through the OriginXY and
        // SizeXY uniforms.
        if (!m_OrthoQuadArray) {
            const float corners[] = {0, 0, 1, 0, 1, 1, 0, 1};
            glGenVertexArrays(1, &m_OrthoQuadArray);
            glGenBuffers(1, &m_OrthoQuadBuffer);
            glBindVertexArray(m_OrthoQuadArray);
            glBindBuffer(GL_ARRAY_BUFFER, m_OrthoQuadBuffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    });
    entry.loader = std::make_unique<OrthoTileLoader>(tiffPath, georeference);
    // The QPointer guards queued tile signals that arrive after the widget is gone. The cloud id
    // is captured by value, so a tile for a cloud removed in the meantime finds no entry and is
    // ignored.
    QPointer<PointCloudGLWidget> self(this);
    connect(entry.loader.get(), &OrthoTileLoader::TileLoaded, this,
            [self, cloudId](uint32_t tileX, uint32_t tileY, OrthoTileDataPtr data) {
                if (self)
                    self->OnOrthoTileReady(cloudId, tileX, tileY, std::move(data));
            },
            Qt::QueuedConnection);
    // The loader lives behind a unique_ptr, so moving the entry into the map keeps the connected
    // sender's address valid.
    entry.loader->Start();
    m_Orthophotos[cloudId] = std::move(entry);
}

// Frees the overview and every resident tile inside the widget's context, then zeroes the handles
// and empties the tile map so no stale name is drawn or deleted twice.
void PointCloudGLWidget::DeleteOrthoTextures(OrthophotoEntry& entry)
{
    WithContext([&] {
        if (entry.overview)
            glDeleteTextures(1, &entry.overview);
        for (const auto& [key, texture] : entry.tiles) {
            if (texture)
                glDeleteTextures(1, &texture);
        }
    });
    entry.overview = 0;
    entry.tiles.clear();
}

// Stops the loader and drops this cloud's queued tiles before freeing textures. Without the purge,
// tiles read by the old loader would be uploaded into a new entry registered under the same id.
void PointCloudGLWidget::RemoveCloudOrtho(const std::string& cloudId)
{
    const auto it = m_Orthophotos.find(cloudId);
    if (it == m_Orthophotos.end())
        return;
    logging::LogDebug() << "[ortho] RemoveCloudOrtho" << QString::fromStdString(cloudId);
    if (it->second.loader)
        it->second.loader->Stop();
    std::erase_if(m_PendingOrthoTiles, [&](const auto& pending) { return pending.first == cloudId; });
    DeleteOrthoTextures(it->second);
    m_Orthophotos.erase(it);
}

// Only the drawing height changes; the X/Y extent and the tile grid stay as they are.
void PointCloudGLWidget::SetCloudOrthoZ(const std::string& cloudId, double z)
{
    const auto it = m_Orthophotos.find(cloudId);
    if (it == m_Orthophotos.end() || it->second.z == z)
        return;
    it->second.z = z;
    update();
}

void PointCloudGLWidget::SetCloudOpacity(const std::string& cloudId, float opacity)
{
    const auto it = m_Orthophotos.find(cloudId);
    if (it == m_Orthophotos.end())
        return;
    const float clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
    if (it->second.opacity == clamped)
        return;
    it->second.opacity = clamped;
    update();
}

// An id without an orthophoto reports full opacity.
float PointCloudGLWidget::CloudOpacity(const std::string& cloudId) const
{
    const auto it = m_Orthophotos.find(cloudId);
    return it == m_Orthophotos.end() ? 1.0f : it->second.opacity;
}

// Collects one box per shown, non-empty line geometry and one flat box per shown orthophoto, whose
// minimum and maximum z are both the orthophoto's z.
std::vector<BoundingBox> PointCloudGLWidget::VectorAndOrthoBounds() const
{
    std::vector<BoundingBox> bounds;
    for (const auto& [id, record] : m_LineGeometries) {
        if (record.geometry && !record.geometry->m_Polylines.empty() && !m_HiddenClouds.contains(id)) {
            const LineGeometry& g = *record.geometry;
            bounds.push_back({g.m_BoundsMin[0], g.m_BoundsMin[1], g.m_BoundsMin[2], g.m_BoundsMax[0],
                              g.m_BoundsMax[1], g.m_BoundsMax[2]});
        }
    }
    for (const auto& [id, entry] : m_Orthophotos) {
        if (!m_HiddenClouds.contains(id))
            bounds.push_back({entry.minX, entry.minY, entry.z, entry.maxX, entry.maxY, entry.z});
    }
    return bounds;
}

// Counts resident tile textures only; the overview and tiles still waiting for upload are not
// included.
size_t PointCloudGLWidget::OrthoTileTextureCount(const std::string& cloudId) const
{
    const auto it = m_Orthophotos.find(cloudId);
    return it == m_Orthophotos.end() ? 0 : it->second.tiles.size();
}

// A non-null tile is queued for upload. A null tile means the loader could not read that tile.
void PointCloudGLWidget::OnOrthoTileReady(const std::string& cloudId, uint32_t tileX, uint32_t tileY,
                                          OrthoTileDataPtr tile)
{
    const auto it = m_Orthophotos.find(cloudId);
    if (it == m_Orthophotos.end())
        return;
    if (tile) {
        // Still counted as requested until it is a texture, so that it is not
        // read again while it waits for its upload.
        m_PendingOrthoTiles.emplace_back(cloudId, std::move(tile));
        update();
        return;
    }
    // Moving the key from requested to failed makes UpdateOrthoTileRequests skip it. The failed
    // set belongs to the entry, so only a new SetCloudOrthoTiles call clears it.
    it->second.requested.erase(OrthoTileLoader::TileKey(tileX, tileY));
    // A tile that cannot be read (file moved or damaged) is not asked for
    // again; the overview stays in its place.
    it->second.failed.insert(OrthoTileLoader::TileKey(tileX, tileY));
    // Warns once per orthophoto however many tiles fail.
    if (!it->second.warnedFailed) {
        it->second.warnedFailed = true;
        qWarning().noquote() << QStringLiteral("[ortho] tiles of %1 cannot be read; its overview is shown instead")
                                    .arg(QString::fromStdString(it->second.path));
    }
}

// Runs once per frame before drawing. For each orthophoto it casts the four viewport corners onto
// the orthophoto's plane at z and takes their X/Y bounds. VisibleOrthoTiles turns those bounds
// into a tile range. Resident tiles in range are touched so they stay loaded, and missing ones are
// requested up to the room that recency allows.
void PointCloudGLWidget::UpdateOrthoTileRequests()
{
    if (m_Orthophotos.empty())
        return;
    // Device pixels are used, since VisibleOrthoTiles judges the level of detail against the real
    // pixel width.
    const double ratio = devicePixelRatio();
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);
    if (deviceWidth < 1 || deviceHeight < 1)
        return;
    for (auto& [id, entry] : m_Orthophotos) {
        // The frame is begun and seenNow reset for every entry, including hidden ones and ones
        // without a loader.
        entry.recency.BeginFrame();
        entry.seenNow = 0;
        if (!entry.loader)
            continue;
        // Requests dropped from the loader's queue are asked for again when
        // they are next in view.
        const auto clear = [&entry] {
            entry.loader->ClearRequests();
            entry.requested.clear();
        };
        // A hidden orthophoto drops all of its queued reads.
        if (m_HiddenClouds.contains(id)) {
            clear();
            continue;
        }
        // The viewport corners in device pixels, going around the screen.
        const int corners[4][2] = {{0, 0}, {deviceWidth, 0}, {deviceWidth, deviceHeight}, {0, deviceHeight}};
        double x0 = std::numeric_limits<double>::max();
        double y0 = x0;
        double x1 = -x0;
        double y1 = -x0;
        bool planeSeen = true;
        for (const auto& corner : corners) {
            double x = 0.0;
            double y = 0.0;
            // If any corner ray misses the plane, for example above the horizon, the bounds would
            // be unbounded. In that case nothing is requested and the queue is dropped.
            if (!IntersectOrthoPlane(corner[0], corner[1], deviceWidth, deviceHeight, entry.z, x, y)) {
                planeSeen = false;
                break;
            }
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        if (!planeSeen) {
            clear();
            continue;
        }
        const OrthoTileRange range = VisibleOrthoTiles(entry.georeference, x0, x1, y0, y1, deviceWidth);
        // Only the Clear outcome drops queued reads. Any other outcome that is not Tiles leaves
        // both the queue and requested as they are.
        if (range.outcome == OrthoTileRange::Outcome::Clear) {
            clear();
            continue;
        }
        if (range.outcome != OrthoTileRange::Outcome::Tiles)
            continue;
        std::vector<uint64_t> missing;
        for (uint32_t row = range.r0; row <= range.r1; ++row) {
            for (uint32_t column = range.c0; column <= range.c1; ++column) {
                // The key packs the column into the high 32 bits and the row into the low 32 bits,
                // as the unpacking below and in RenderOrthophotos shows.
                const uint64_t key = OrthoTileLoader::TileKey(column, row);
                if (entry.tiles.contains(key)) {
                    entry.recency.Touch(key);
                    ++entry.seenNow;
                } else if (!entry.failed.contains(key) && !entry.requested.contains(key)) {
                    missing.push_back(key);
                }
            }
        }
        // Only as many as fit beside the tiles in view: more would evict
        // visible tiles and be read again, frame after frame.
        const size_t waiting = entry.requested.size();
        // Tiles in view and reads still outstanding both count against the room, so at most room
        // new reads are issued this frame.
        const size_t room = entry.recency.Room(entry.seenNow + waiting);
        for (size_t i = 0; i < missing.size() && i < room; ++i) {
            // Unpacks the column from the high half and the row from the low half.
            entry.loader->RequestTile(uint32_t(missing[i] >> 32), uint32_t(missing[i] & 0xffffffffu));
            entry.requested.insert(missing[i]);
        }
    }
}

// Uploads at most kOrthoTilesPerFrame queued tiles per call, in arrival order. Tiles whose
// orthophoto is gone are dropped. If any remain queued, another frame is scheduled, so the queue
// drains over several frames.
void PointCloudGLWidget::ProcessPendingOrthoTiles()
{
    for (int i = 0; i < kOrthoTilesPerFrame && !m_PendingOrthoTiles.empty(); ++i) {
        auto [cloudId, tile] = std::move(m_PendingOrthoTiles.front());
        m_PendingOrthoTiles.pop_front();
        const auto it = m_Orthophotos.find(cloudId);
        if (it != m_Orthophotos.end() && tile) {
            // The key leaves requested only now, at upload, matching the rule in OnOrthoTileReady.
            it->second.requested.erase(OrthoTileLoader::TileKey(tile->tileX, tile->tileY));
            UploadOrthoTile(it->second, *tile);
        }
    }
    if (!m_PendingOrthoTiles.empty())
        update();
}

// Ignores a tile already resident and one whose buffer is smaller than width*height*4. Otherwise
// it makes the texture, registers the key with recency and trims the entry back to its budget.
void PointCloudGLWidget::UploadOrthoTile(OrthophotoEntry& entry, const OrthoTileData& tile)
{
    const uint64_t key = OrthoTileLoader::TileKey(tile.tileX, tile.tileY);
    if (entry.tiles.contains(key) || tile.width <= 0 || tile.height <= 0
        || tile.pixels.size() < size_t(tile.width) * size_t(tile.height) * 4)
        return;
    entry.tiles[key] = CreateRgbaTexture(*this, tile.width, tile.height, tile.pixels.data());
    entry.recency.Insert(key);
    ++m_OrthoTilesUploaded;
    EvictOrthoTiles(entry);
}

// Deletes the textures of the keys that recency gives up and ignores keys with no texture. It
// relies on the context already being current, as the texture creation in UploadOrthoTile does.
void PointCloudGLWidget::EvictOrthoTiles(OrthophotoEntry& entry)
{
    for (const uint64_t key : entry.recency.Evict()) {
        const auto it = entry.tiles.find(key);
        if (it == entry.tiles.end())
            continue;
        if (it->second)
            glDeleteTextures(1, &it->second);
        entry.tiles.erase(it);
    }
}

// Draws each shown orthophoto with alpha blending: first its overview over the whole image, then
// each resident native tile on top. Positions are made relative to m_ReferenceOrigin in double
// before the cast to float, so large world coordinates keep their precision.
void PointCloudGLWidget::RenderOrthophotos(const float viewProj[16])
{
    const GlProgram& program = m_Programs[size_t(ProgramId::Orthophoto)];
    if (m_Orthophotos.empty() || !program.id || !m_OrthoQuadArray)
        return;
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform1i(program.Loc(Uniform::Tex), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_OrthoQuadArray);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Vec3d& o = m_ReferenceOrigin;
    for (const auto& [id, entry] : m_Orthophotos) {
        if (m_HiddenClouds.contains(id))
            continue;
        // For example, z 350.25 with an origin z of 300 sends 50.25.
        glUniform1f(program.Loc(Uniform::Z), float(entry.z - o.z));
        glUniform1f(program.Loc(Uniform::Opacity), entry.opacity);
        if (entry.overview) {
            // The overview quad spans the full image extent computed in SetCloudOrthoTiles.
            glUniform2f(program.Loc(Uniform::OriginXY), float(entry.minX - o.x), float(entry.minY - o.y));
            glUniform2f(program.Loc(Uniform::SizeXY), float(entry.maxX - entry.minX), float(entry.maxY - entry.minY));
            glBindTexture(GL_TEXTURE_2D, entry.overview);
            // Without depth writes, native tiles at the same height draw over
            // it and points below stay visible through it.
            glDepthMask(GL_FALSE);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
            glDepthMask(GL_TRUE);
        }
        const OrthoGeoreference& g = entry.georeference;
        // Tile size in world units; for example, 256 pixels at a scale of 0.5 gives 128.
        const double tileW = g.tileWidth * g.pixelScaleX;
        const double tileH = g.tileHeight * g.pixelScaleY;
        for (const auto& [key, texture] : entry.tiles) {
            if (!texture)
                continue;
            const double column = double(key >> 32);
            const double row = double(key & 0xffffffffu);
            // The quad origin is the tile's bottom-left corner, with rows counted down from the
            // image's top edge. For example, with origin (1000, 2000) and tiles 128 units wide and
            // tall, column 3 and row 2 give x 1384 and y 2000-256-128 = 1616, so the tile spans y
            // 1616..1744.
            glUniform2f(program.Loc(Uniform::OriginXY), float(g.originWorldX + column * tileW - o.x),
                        float(g.originWorldY - row * tileH - tileH - o.y));
            glUniform2f(program.Loc(Uniform::SizeXY), float(tileW), float(tileH));
            glBindTexture(GL_TEXTURE_2D, texture);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
    }
    // Unbinds the quad and texture so later passes do not draw with them by accident.
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace korvane
