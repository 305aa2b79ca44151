#include "editing/VertexPicking.h"

#include "geometry/ScreenProjection.h"

#include <algorithm>

namespace korvane {

namespace {

struct Winner {
    float best;
    std::optional<VertexPick> pick;

    void Offer(float distance, const VertexPick& candidate)
    {
        if (distance < best) {
            best = distance;
            pick = candidate;
        }
    }
};

bool Project(const ScreenView& view, const std::vector<double>& coords, std::size_t vertex, float& sx, float& sy)
{
    const double ratio = view.devicePixelRatio > 0.0 ? view.devicePixelRatio : 1.0;
    const int deviceWidth = static_cast<int>(view.logicalWidth * ratio);
    const int deviceHeight = static_cast<int>(view.logicalHeight * ratio);
    return WorldToScreen(view.viewProjection, coords[vertex * 3], coords[vertex * 3 + 1], coords[vertex * 3 + 2],
                         view.origin, deviceWidth, deviceHeight, ratio, sx, sy);
}

template <class Visit>
std::optional<VertexPick> PickBest(int radius, const std::vector<PickFile>& files, const std::string& selectedId,
                                   int selectedPosition, Visit visit)
{
    const float r2 = static_cast<float>(radius) * static_cast<float>(radius);
    Winner overall{r2, {}};
    Winner selected{r2, {}};
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!files[f].geometry)
            continue;
        const auto& records = files[f].geometry->m_Polylines;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const bool isSelected =
                !selectedId.empty() && files[f].id == selectedId && static_cast<int>(r) == selectedPosition;
            visit(records[r].m_Coords, [&](float distance, int vertex, double t) {
                const VertexPick candidate{f, static_cast<int>(r), vertex, t};
                overall.Offer(distance, candidate);
                if (isSelected)
                    selected.Offer(distance, candidate);
            });
        }
    }
    return selected.pick ? selected.pick : overall.pick;
}

} // namespace

std::optional<VertexPick> PickVertex(const ScreenView& view, QPoint click, int radius,
                                     const std::vector<PickFile>& files, const std::string& selectedId,
                                     int selectedPosition)
{
    const auto cx = static_cast<float>(click.x());
    const auto cy = static_cast<float>(click.y());
    return PickBest(radius, files, selectedId, selectedPosition, [&](const std::vector<double>& coords, auto offer) {
        for (std::size_t v = 0; v < coords.size() / 3; ++v) {
            float sx = 0.0f, sy = 0.0f;
            if (!Project(view, coords, v, sx, sy))
                continue;
            offer((sx - cx) * (sx - cx) + (sy - cy) * (sy - cy), static_cast<int>(v), 0.0);
        }
    });
}

std::optional<VertexPick> PickSegment(const ScreenView& view, QPoint click, int radius,
                                      const std::vector<PickFile>& files, const std::string& selectedId,
                                      int selectedPosition)
{
    const auto cx = static_cast<float>(click.x());
    const auto cy = static_cast<float>(click.y());
    return PickBest(radius, files, selectedId, selectedPosition, [&](const std::vector<double>& coords, auto offer) {
        const std::size_t count = coords.size() / 3;
        for (std::size_t j = 0; j + 1 < count; ++j) {
            float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
            if (!Project(view, coords, j, ax, ay) || !Project(view, coords, j + 1, bx, by))
                continue;
            const float ex = bx - ax, ey = by - ay;
            const float length2 = ex * ex + ey * ey;
            float t = 0.0f;
            if (length2 >= 1e-6f)
                t = std::clamp(((cx - ax) * ex + (cy - ay) * ey) / length2, 0.0f, 1.0f);
            const float px = ax + t * ex - cx, py = ay + t * ey - cy;
            offer(px * px + py * py, static_cast<int>(j), t);
        }
    });
}

Vec3d PointOnSegment(const std::vector<double>& coords, int j, double t)
{
    const auto a = static_cast<std::size_t>(j) * 3;
    const auto b = a + 3;
    return {coords[a] + t * (coords[b] - coords[a]), coords[a + 1] + t * (coords[b + 1] - coords[a + 1]),
            coords[a + 2] + t * (coords[b + 2] - coords[a + 2])};
}

} // namespace korvane
