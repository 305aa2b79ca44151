#include "analysis/EdgeJob.h"

#include "analysis/AnalysisWorkers.h"
#include "analysis/EdgeTracer.h"
#include "analysis/ProfileQuery.h"
#include "core/logging/LogStream.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvane {

using logging::LogDebug;

namespace {

constexpr double kPieceLength = 20.0;
constexpr double kDenseEnough = 1000.0; // points per square metre at which the tree walk stops
constexpr auto kSnapshotPeriod = std::chrono::milliseconds(100);

EdgePoint Lerp(const EdgePoint& a, const EdgePoint& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

ProfileBand CorridorBand(const EdgeCorridorPiece& piece, double searchWidth)
{
    const double length = std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
    const double dx = (piece.end.x - piece.start.x) / length;
    const double dy = (piece.end.y - piece.start.y) / length;
    const double back = piece.first ? 1.5 : 0.75;
    const double ahead = piece.last ? 1.5 : 0.75;
    ProfileBand band;
    band.startX = piece.start.x - dx * back;
    band.startY = piece.start.y - dy * back;
    band.startZ = piece.start.z;
    band.endX = piece.end.x + dx * ahead;
    band.endY = piece.end.y + dy * ahead;
    band.endZ = piece.end.z;
    band.width = 2.0 * (searchWidth + 0.5);
    return band;
}

struct ListedNode {
    size_t source;
    const OctreeNode* node;
};

std::vector<ListedNode> ListCorridorNodes(const ProfileBand& band, const std::vector<OctreeQuerySource>& sources)
{
    std::vector<ListedNode> listed;
    for (size_t s = 0; s < sources.size(); ++s) {
        const OctreeQuerySource& source = sources[s];
        if (!source.hierarchy || !source.loader || !source.hierarchy->Root())
            continue;
        std::vector<const OctreeNode*> stack{source.hierarchy->Root()};
        while (!stack.empty()) {
            const OctreeNode* node = stack.back();
            stack.pop_back();
            if (!BandOverlapsBox(band, node->box))
                continue;
            listed.push_back({s, node});
            const double area = std::max((node->box.maxX - node->box.minX) * (node->box.maxY - node->box.minY), 1e-6);
            if (double(node->numPoints) / area * 4.0 / 3.0 >= kDenseEnough)
                continue;
            // Reversed, so the children come off the stack in child order.
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
                if (*child)
                    stack.push_back(*child);
            }
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ListedNode& a, const ListedNode& b) {
        return a.source != b.source ? a.source < b.source : a.node->byteOffset < b.node->byteOffset;
    });
    return listed;
}

} // namespace

std::vector<EdgeCorridorPiece> CutCorridorPieces(const std::vector<EdgePoint>& guide)
{
    const std::vector<EdgePoint> kept = RemoveRepeatedVertices(guide);
    std::vector<EdgeCorridorPiece> pieces;
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        const double length = std::hypot(kept[i + 1].x - kept[i].x, kept[i + 1].y - kept[i].y);
        if (length < 1e-9)
            continue;
        const int count = std::max(1, int(std::ceil(length / kPieceLength)));
        for (int j = 0; j < count; ++j) {
            EdgeCorridorPiece piece;
            piece.segment = int(i);
            piece.start = Lerp(kept[i], kept[i + 1], double(j) / count);
            piece.end = Lerp(kept[i], kept[i + 1], double(j + 1) / count);
            piece.first = i == 0 && j == 0;
            piece.last = i + 2 == kept.size() && j == count - 1;
            pieces.push_back(piece);
        }
    }
    return pieces;
}

bool ReadEdgeCorridor(const ProfileBand& band, const std::vector<OctreeQuerySource>& sources, EdgeJobControl& control,
                      EdgeCorridorNodeMap& nodes, std::vector<EdgePoint>& out)
{
    QElapsedTimer timer;
    timer.start();
    const std::vector<ListedNode> listed = ListCorridorNodes(band, sources);
    EdgeCorridorNodeMap read;
    long diskReads = 0, reused = 0;
    unsigned long long pointsRead = 0, kept = 0;
    for (const ListedNode& entry : listed) {
        if (!control.WaitWhilePaused())
            return false;
        if (control.accepted)
            return true;
        const OctreeQuerySource& source = sources[entry.source];
        NodeMeshDataPtr mesh;
        const auto cached = source.cachedNodes.find(entry.node->name);
        if (cached != source.cachedNodes.end() && cached->second) {
            mesh = cached->second;
        } else if (const auto previous = nodes.find(entry.node); previous != nodes.end()) {
            mesh = previous->second;
            ++reused;
        } else {
            mesh = source.loader->LoadNode(*entry.node);
            ++diskReads;
        }
        if (!mesh)
            continue;
        read[entry.node] = mesh;
        pointsRead += mesh->pointCount;
        const bool classified = mesh->classifications.size() >= mesh->pointCount;
        if (!classified && !source.classVisible.test(0))
            continue;
        for (size_t i = 0; i < mesh->pointCount; ++i) {
            if (classified && !source.classVisible.test(mesh->classifications[i]))
                continue;
            const double* p = &mesh->positions[3 * i];
            if (!band.Contains(p[0], p[1]))
                continue;
            out.push_back({p[0], p[1], p[2]});
            ++kept;
        }
    }
    nodes = std::move(read);
    LogDebug().noquote() << "[Edge] corridor:" << qulonglong(listed.size()) << "nodes," << diskReads << "disk reads,"
                         << reused << "reused," << pointsRead << "points read," << kept << "kept in"
                         << timer.elapsed() << "ms";
    return true;
}

std::shared_ptr<const EdgeProgress> MakeEdgeProgress(const EdgeTracer& tracer, bool finished, bool stoppedEarly,
                                                     double radius)
{
    auto progress = std::make_shared<EdgeProgress>();
    progress->result = finished ? tracer.FinalResult() : tracer.PartialResult();
    progress->profilesDone = tracer.ProfilesDone();
    progress->profilesTotal = tracer.Profiles().size();
    progress->finished = finished;
    progress->stoppedEarly = stoppedEarly;
    progress->radius = radius;
    const std::vector<EdgeProfile>& profiles = tracer.Profiles();
    progress->profileCircles.reserve(size_t(tracer.ProfilesDone()) * 5);
    for (size_t i = 0; i < tracer.ProfilesDone(); ++i) {
        const EdgeProfile& p = profiles[i];
        progress->profileCircles.insert(progress->profileCircles.end(), {p.x, p.y, p.z, p.nx, p.ny});
    }
    if (!finished && tracer.ProfilesDone() > 0) {
        const EdgeProfile& p = profiles[size_t(tracer.ProfilesDone() - 1)];
        progress->sectionStart = {p.x - radius * p.nx, p.y - radius * p.ny, p.z};
        progress->sectionEnd = {p.x + radius * p.nx, p.y + radius * p.ny, p.z};
        progress->hasSection = true;
    }
    return progress;
}

void RunEdgeDetection(std::vector<EdgePoint> guide, EdgeDetectionParams params,
                      std::vector<OctreeQuerySource> sources, std::shared_ptr<EdgeJobControl> control,
                      EdgeProgressCallback callback)
{
    const auto reportFailure = [&](const std::string& message) {
        if (control->cancelled)
            return;
        auto failure = std::make_shared<EdgeProgress>();
        failure->finished = true;
        failure->message = message;
        callback(std::move(failure));
    };
    const double searchWidth = params.EffectiveSearchWidth();
    const std::vector<EdgeCorridorPiece> pieces = CutCorridorPieces(guide);
    if (pieces.empty()) {
        reportFailure("The guide polyline is too short.");
        return;
    }
    EdgeTracer tracer(params);
    bool setUp = false;
    EdgeCorridorNodeMap nodes;
    auto lastSnapshot = std::chrono::steady_clock::now();

    for (const EdgeCorridorPiece& piece : pieces) {
        if (!control->WaitWhilePaused())
            return;
        if (control->accepted)
            break;
        const ProfileBand band = CorridorBand(piece, searchWidth);
        std::vector<EdgePoint> points;
        if (!ReadEdgeCorridor(band, sources, *control, nodes, points))
            return;
        if (!setUp) {
            const double density = double(points.size()) / std::max(1e-6, band.Length() * band.width);
            std::string error;
            if (!tracer.Init(guide, density, error)) {
                reportFailure(error);
                return;
            }
            setUp = true;
        }
        tracer.AddCorridorPoints(points, piece.segment);

        const std::vector<double>& stations = tracer.GuideStations();
        const EdgePoint& segmentStart = tracer.Guide()[size_t(piece.segment)];
        const double reach = piece.last ? tracer.GuideLength()
                                        : stations[size_t(piece.segment)]
                                              + std::hypot(piece.end.x - segmentStart.x, piece.end.y - segmentStart.y);
        const std::vector<EdgeProfile>& profiles = tracer.Profiles();
        while (tracer.ProfilesDone() < profiles.size()
               && (piece.last || reach >= profiles[size_t(tracer.ProfilesDone())].station + 1.5)) {
            if (!control->WaitWhilePaused())
                return;
            if (control->accepted)
                break;
            tracer.Step();
            const auto now = std::chrono::steady_clock::now();
            if (now - lastSnapshot >= kSnapshotPeriod) {
                callback(MakeEdgeProgress(tracer, false, false, searchWidth));
                lastSnapshot = now;
            }
        }
        if (control->accepted)
            break;
    }
    if (control->cancelled)
        return;
    if (!setUp) {
        reportFailure("No point cloud data around the guide polyline.");
        return;
    }
    callback(MakeEdgeProgress(tracer, true, tracer.ProfilesDone() < tracer.Profiles().size(), searchWidth));
}

bool StartEdgeDetectionJob(AnalysisWorkers& workers, std::vector<EdgePoint>& guide, EdgeDetectionParams params,
                           std::vector<OctreeQuerySource>& sources, std::shared_ptr<EdgeJobControl>& control,
                           EdgeProgressCallback& callback, std::string* error)
{
    if (!control || !callback) {
        if (error)
            *error = "An edge-detection job needs its control and its progress callback.";
        return false;
    }
    std::shared_ptr<EdgeJobControl> jobControl = std::move(control);
    auto body = [guide = std::move(guide), params, sources = std::move(sources), jobControl,
                 callback = std::move(callback)]() mutable {
        RunEdgeDetection(std::move(guide), params, std::move(sources), std::move(jobControl), std::move(callback));
    };
    guide.clear();
    sources.clear();
    callback = nullptr;
    return workers.Start(std::move(body), [jobControl] { jobControl->Cancel(); }, error);
}

} // namespace korvane
